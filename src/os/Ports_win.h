#pragma once
// The Win32 implementations of the operating-system ports. Window handles are
// passed as void* so that this header stays free of <windows.h>.
#include <functional>
#include <utility>

#include "os/Ports.h"

namespace vellix {

// The full path of the running executable (GetModuleFileNameW, however
// long); empty when it cannot be had.
Text RunningExecutablePath();

// ShellExecuteA. The book window's handle is asked for on each call, so the
// shell can be made before the window.
class Win32Shell : public Shell {
 public:
  explicit Win32Shell(std::function<void*()> bookWindowHandle) : bookWindowHandle_(std::move(bookWindowHandle)) {}
  void OpenAddress(ShellOwner owner, const std::string& address) override;
  void OpenFile(ShellOwner owner, const ConfinedPath& file, const std::string& parameters) override;

 private:
  void Execute(ShellOwner owner, const std::string& file, const std::string& parameters);
  std::function<void*()> bookWindowHandle_;
};

// CopyFileA, CreateDirectoryA, the C runtime's binary streams. A path of
// the book is used only where the final path of what it names (links,
// junctions and mounted folders followed) is below its root.
class Win32Files : public Files {
 public:
  bool Copy(const ConfinedPath& source, const std::string& destination) override;
  bool CreateFolder(const ConfinedPath& path) override;
  bool Write(const ConfinedPath& path, const std::string& bytes) override;
  bool Leaves(const ConfinedPath& path) override;
};

// FindFirstFileW / FindNextFileW.
class Win32FileSearch : public FileSearch {
 public:
  std::vector<Text> Find(const ConfinedPath& folder, const Text& pattern) override;
};

// What the viewer refused a book, for a debugger: the program has no
// console.
class Win32Refusals : public Refusals {
 public:
  void Refused(const Text& what) override;
};

// GetDriveTypeA.
class Win32Drives : public Drives {
 public:
  int Type(const std::string& root) override;
};

// GetCommandLineW, split as the class library splits it.
class Win32Environment : public Environment {
 public:
  Text Argument1() override;
};

}  // namespace vellix
