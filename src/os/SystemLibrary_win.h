#pragma once
// Libraries of the system that the program loads when it first needs them
// rather than at its start: each one loaded with the program adds to the time
// before its window shows.
#include <windows.h>

namespace vellix::win {

// The library `name` (say L"shell32.dll") from the system folder, never from
// the program's own folder or the current one. The library stays loaded for
// the life of the process; callers keep the handle. Null, with the error in
// GetLastError, when it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* name);

// The function `name` of `library` as a pointer of type Function; null when
// the library or the function is missing.
template <class Function>
Function SystemFunction(HMODULE library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace vellix::win
