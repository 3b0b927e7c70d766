/*
 * Opens a path below a folder so that names resolving outside that folder are refused. The
 * kernel's openat2 does it in one call with RESOLVE_BENEATH. When the kernel lacks that call or a
 * filter forbids it, a process-wide flag switches every later call to opening one name at a time
 * with no link followed. Failures leave errno for the caller, and LeadsOut tells the errors that
 * mean escaping apart from the others.
 */
#include "os/OpenBeneath_posix.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vellix::posix {
namespace {

int Retrying(int (*call)(int, const char*, int, mode_t), int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do fd = call(folder, name, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int PlainOpenAt(int folder, const char* name, int flags, mode_t mode) { return openat(folder, name, flags, mode); }

int OpenAt2(int folder, const char* name, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags);
  // openat2 rejects a nonzero mode unless the flags create a file.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  // Absolute names, ".." above the folder and links leading out fail with EXDEV; /proc-style links
  // fail with ELOOP.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, folder, name, &how, sizeof how));
}

// Without openat2: one name at a time, none of them a link.
int OpenNameByName(int folder, const std::string& below, int flags, mode_t mode) {
  int current = folder;
  std::size_t at = 0;
  for (;;) {
    std::size_t slash = below.find('/', at);
    const bool last = slash == std::string::npos;
    const std::string name = below.substr(at, last ? std::string::npos : slash - at);
    int fd = last ? Retrying(PlainOpenAt, current, name.c_str(), flags | O_NOFOLLOW, mode)
                  : Retrying(PlainOpenAt, current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    const int error = errno;
    // The caller's folder stays open; each intermediate one is closed once the next name has been
    // tried.
    if (current != folder) close(current);
    if (fd < 0) {
      // An intermediate link gives ENOTDIR with O_DIRECTORY | O_NOFOLLOW.
      errno = (error == ENOTDIR && !last) ? ELOOP : error;
      return -1;
    }
    if (last) {
      // O_PATH | O_NOFOLLOW opens a link itself instead of failing.
      struct stat info;
      if ((flags & O_PATH) && fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) {
        close(fd);
        errno = ELOOP;
        return -1;
      }
      return fd;
    }
    current = fd;
    at = slash + 1;
  }
}

}  // namespace

int OpenBeneathAt(int folder, const std::string& below, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  // An empty path opens the folder itself; the creating flags are dropped, as "." always exists.
  if (below.empty()) return Retrying(PlainOpenAt, folder, ".", flags & ~(O_CREAT | O_EXCL | O_TRUNC), 0);
  // EXDEV makes LeadsOut report these as leaving the root.
  if (below[0] == '/' || below.find('\0') != std::string::npos) {
    errno = EXDEV;
    return -1;
  }
  static std::atomic<bool> haveOpenat2{true};
  if (haveOpenat2) {
    int fd = Retrying(OpenAt2, folder, below.c_str(), flags, mode);
    // Also EAGAIN: the kernel asks for a new try when a rename raced it.
    for (int tries = 0; fd < 0 && errno == EAGAIN && tries < 8; ++tries)
      fd = Retrying(OpenAt2, folder, below.c_str(), flags, mode);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    haveOpenat2 = false;  // an older kernel, or a filter that forbids it
  }
  return OpenNameByName(folder, below, flags, mode);
}

int OpenBeneath(const std::string& root, const std::string& below, int flags, mode_t mode) {
  int folder = open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  int fd = OpenBeneathAt(folder, below, flags, mode);
  // close may overwrite errno, which callers read through LeadsOut.
  const int error = errno;
  close(folder);
  errno = error;
  return fd;
}

bool LeadsOut(int error) { return error == EXDEV || error == ELOOP; }

std::string PathOf(int fd) {
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  // A target that fills the buffer may be cut short, so it gives the empty text.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace vellix::posix
