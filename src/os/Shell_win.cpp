#include "os/Ports_win.h"

#include <windows.h>
#include <shellapi.h>

#include "os/SystemLibrary_win.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

constexpr int kShowNormal = SW_SHOWNORMAL;

}  // namespace

void Win32Shell::Execute(ShellOwner owner, const std::string& file, const std::string& parameters) {
  HWND window = nullptr;
  if (owner == ShellOwner::BookWindow && bookWindowHandle_) window = static_cast<HWND>(bookWindowHandle_());
  // The shell's library is loaded with the first file or address opened (a
  // book that has its icon file needs nothing else of it). Should it be
  // missing, nothing opens, as when the shell finds no program for a file.
  static const auto shellExecute =
      win::SystemFunction<decltype(&ShellExecuteA)>(win::SystemLibrary(L"shell32.dll"), "ShellExecuteA");
  if (!shellExecute) return;
  // Empty texts, not null pointers, for the parameters and the folder.
  shellExecute(window, "open", file.c_str(), parameters.c_str(), "", kShowNormal);
}

void Win32Shell::OpenAddress(ShellOwner owner, const std::string& address) { Execute(owner, address, std::string()); }

void Win32Shell::OpenFile(ShellOwner owner, const ConfinedPath& file, const std::string& parameters) {
  // Only a file of the book's own: one that is missing, or whose final path
  // is elsewhere, opens nothing (the shell would otherwise look for a
  // program of that name on the system's path).
  const Text path = FromAnsi(ToAnsi(file.Full()));
  if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) == INVALID_FILE_ATTRIBUTES) return;
  if (Win32Files().Leaves(file)) return;
  Execute(owner, ToAnsi(file.Full()), parameters);
}

}  // namespace vellix
