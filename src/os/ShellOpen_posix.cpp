#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/BookShell.h"
#include "os/FileSystemPath.h"
#include "os/OpenBeneath_posix.h"
#include "os/Ports_posix.h"

namespace vellix {
namespace {

Text Unquoted(const Text& text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') return text.substr(1, text.size() - 2);
  return text;
}

bool EndsWithExe(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return tail == ".exe";
}

// A relative book folder (the viewer started with a relative path) still
// names the same place for a program started elsewhere.
std::string Absolute(std::string path) {
  if (!path.empty() && path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return std::string();
  path = std::string(cwd) + "/" + path;
  std::free(cwd);
  return path;
}

}  // namespace

std::string AddressUri(const Text& address) {
  Text scheme = SchemeOf(address);
  std::string utf8 = ToUtf8(scheme + ReplaceAll(address.substr(scheme.size()), u"\\", u"/"));
  std::string uri;
  for (unsigned char c : utf8) {
    // Blanks, control characters, quotes, angle brackets and every non-ASCII
    // byte; a "%" already there is left alone.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

ShellAction DecideShellOpen(const ConfinedPath& file, const Text& parameters, const std::string& wine,
                            bool* leadsOut) {
  ShellAction action;
  if (leadsOut) *leadsOut = false;
  const NativeBeneath native = NativeBeneathOf(file);
  if (native.root.empty()) return action;

  // The file is found below the book's folder, links leading out of it
  // refused; what the desktop then opens is the path it was found at.
  const int fd = posix::OpenBeneath(native.root, native.below, O_PATH);
  if (fd < 0) {
    if (leadsOut) *leadsOut = posix::LeadsOut(errno);
    return action;
  }
  struct stat info;
  const bool ok = fstat(fd, &info) == 0;
  std::string path = posix::PathOf(fd);
  close(fd);
  if (!ok || path.empty()) return action;
  path = Absolute(path);

  // A program named with its argument (function_show): a Windows program
  // runs under wine, with the argument as one argument and its own folder as
  // the working folder.
  if (!parameters.empty() && S_ISREG(info.st_mode) && EndsWithExe(path) && !wine.empty()) {
    action.kind = ShellAction::Kind::StartProgram;
    action.argv = {wine, path, ToUtf8(Unquoted(parameters))};
    std::size_t slash = path.rfind('/');
    action.folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return action;
  }
  // Everything else, a Windows program without wine included, goes to the
  // desktop's default handler. A default handler takes a file and nothing
  // more: the argument of function_show cannot be passed on then.
  action.kind = ShellAction::Kind::OpenFile;
  action.target = path;
  return action;
}

}  // namespace vellix
