/*
 * Builds the path to a library inside the system folder and loads it from there only.
 */
#include "os/SystemLibrary_win.h"

#include <cwchar>

namespace vellix::win {

HMODULE SystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
  const std::size_t length = std::wcslen(name);
  // The separator, the name and the terminating null must all fit in MAX_PATH, or nothing loads.
  if (folder == 0 || folder + 1 + length >= MAX_PATH) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  path[folder] = L'\\';
  std::wcscpy(path + folder + 1, name);
  return LoadLibraryW(path);
}

}  // namespace vellix::win
