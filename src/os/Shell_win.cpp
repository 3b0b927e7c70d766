#include "os/Ports_win.h"

#include <windows.h>
#include <shellapi.h>

#include "os/SystemLibrary_win.h"

namespace vellix {

void Win32Shell::Open(ShellOwner owner, const std::string& file, const std::string& parameters,
                      const std::string& directory, int showCommand) {
  HWND window = nullptr;
  if (owner == ShellOwner::BookWindow && bookWindowHandle_) window = static_cast<HWND>(bookWindowHandle_());
  // The shell's library is loaded with the first file or address opened (a
  // book that has its icon file needs nothing else of it). Should it be
  // missing, nothing opens, as when the shell finds no program for a file.
  static const auto shellExecute =
      win::SystemFunction<decltype(&ShellExecuteA)>(win::SystemLibrary(L"shell32.dll"), "ShellExecuteA");
  if (!shellExecute) return;
  // Empty texts, not null pointers, for the parameters and the folder.
  shellExecute(window, "open", file.c_str(), parameters.c_str(), directory.c_str(), showCommand);
}

}  // namespace vellix
