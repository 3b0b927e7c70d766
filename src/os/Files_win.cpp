#include "os/Ports_win.h"

#include <windows.h>

#include <cstdio>

#include "os/Handles_win.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

// The name the 8-bit calls use for a program path: what the code page
// cannot hold is lost, as it is for every such call.
std::string Ansi(const Text& path) { return ToAnsi(path); }
Text AsTheSystemSeesIt(const Text& path) { return FromAnsi(ToAnsi(path)); }

bool Exists(const Text& path) { return GetFileAttributesW(win::Wide(AsTheSystemSeesIt(path))) != INVALID_FILE_ATTRIBUTES; }

// The final path of an open file or folder (every link, junction and
// mounted folder followed), in one spelling for comparisons; empty when the
// system cannot tell.
Text FinalPathOf(HANDLE handle) {
  wchar_t buffer[1024];
  DWORD n = GetFinalPathNameByHandleW(handle, buffer, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= 1024) return Text();
  Text path = win::FromWide(buffer, n);
  // "\\?\C:\x" for local paths; "\\?\UNC\server\share\x" for shares.
  if (path.compare(0, 8, u"\\\\?\\UNC\\") == 0)
    path = u"\\\\" + path.substr(8);
  else if (path.compare(0, 4, u"\\\\?\\") == 0)
    path = path.substr(4);
  for (char16_t& c : path) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c == u'/') c = u'\\';
  }
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

// Opens a file or a folder only to ask where it is.
win::KernelHandle OpenToLookAt(const Text& path) {
  return win::KernelHandle(CreateFileW(win::Wide(AsTheSystemSeesIt(path)), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Whether the open `handle` lies below `root`, both compared by their
// final paths.
bool HandleIsBelow(HANDLE handle, const Text& root) {
  win::KernelHandle rootHandle = OpenToLookAt(root);
  if (rootHandle.Get() == INVALID_HANDLE_VALUE) return false;
  const Text top = FinalPathOf(rootHandle.Get());
  const Text here = FinalPathOf(handle);
  if (top.empty() || here.empty()) return false;
  return here == top || (here.size() > top.size() && here.compare(0, top.size(), top) == 0 && here[top.size()] == u'\\');
}

// Whether `path` exists but is not below its root once links are followed.
bool LeadsOut(const ConfinedPath& path) {
  if (!Exists(path.Full())) return false;
  win::KernelHandle found = OpenToLookAt(path.Full());
  return found.Get() == INVALID_HANDLE_VALUE || !HandleIsBelow(found.Get(), path.root);
}

}  // namespace

bool Win32Files::Copy(const ConfinedPath& source, const std::string& destination) {
  // The source is held open while it is copied: it is where its final path
  // says, and stays there. Only a file on a disk is copied.
  win::KernelHandle held(CreateFileW(win::Wide(AsTheSystemSeesIt(source.Full())), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (held.Get() == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(held.Get()) != FILE_TYPE_DISK || !HandleIsBelow(held.Get(), source.root)) {
    return false;
  }
  return CopyFileA(Ansi(source.Full()).c_str(), destination.c_str(), FALSE) != FALSE;
}

bool Win32Files::CreateFolder(const ConfinedPath& path) {
  if (path.below.empty() || LeadsOut(path.Parent())) return false;
  return CreateDirectoryA(Ansi(path.Full()).c_str(), nullptr) != FALSE;
}

bool Win32Files::Write(const ConfinedPath& target, const std::string& bytes) {
  // The new content goes to a file beside the old one first and takes its
  // place only once it is complete.
  if (target.below.empty() || LeadsOut(target.Parent()) || LeadsOut(target)) return false;
  const std::string path = Ansi(target.Full());
  // A read-only file is not written, as opening it for writing would refuse.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  const std::string temporary = path + ".vellix-new";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  bool closed = std::fclose(file) == 0;
  bool replaced = written && closed &&
                  MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) DeleteFileA(temporary.c_str());
  return replaced;
}

bool Win32Files::Leaves(const ConfinedPath& path) { return LeadsOut(path); }

void Win32Refusals::Refused(const Text& what) {
  // The program has no console; a debugger sees it.
  OutputDebugStringW(win::Wide(u"vellix: refused: " + what + u"\n"));
}

}  // namespace vellix
