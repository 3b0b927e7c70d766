#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "os/FileSystemPath.h"
#include "os/OpenBeneath_posix.h"
#include "os/Ports_posix.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

// The Linux name of an ANSI program path; empty when it cannot name a file
// (a zero character would cut the name short and address another file).
std::string NativePath(const std::string& ansi) {
  std::string path = FileSystemPath(FromAnsi(ansi));
  if (path.find('\0') != std::string::npos) return std::string();
  return path;
}

// A descriptor closed at the end of its scope unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now; false when the close reports an error (a deferred write
  // error of some file systems surfaces only here).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes the file to its medium. Files that cannot be synced at all (a
// device or pipe given as the path) are not held against the write.
bool Sync(int fd) {
  if (fsync(fd) == 0) return true;
  return errno == EINVAL || errno == EROFS;
}

}  // namespace

namespace {

std::string FolderPart(const std::string& below) {
  std::size_t slash = below.rfind('/');
  return slash == std::string::npos ? std::string() : below.substr(0, slash);
}

std::string NamePart(const std::string& below) { return below.substr(below.rfind('/') + 1); }

// The folder of a confined path, opened below its root; `name` is the last
// name of the path. -1 when there is no such folder below the root.
int OpenFolderOf(const ConfinedPath& path, std::string& name) {
  NativeBeneath native = NativeBeneathOf(path);
  if (native.root.empty() || native.below.empty()) return -1;
  name = NamePart(native.below);
  return posix::OpenBeneath(native.root, FolderPart(native.below), O_PATH | O_DIRECTORY);
}

// Creates a new, empty file in `folder` that no one else uses; its name is
// short and hidden, whatever the destination is called. The kernel applies
// the umask to `mode`.
int CreateTemporaryIn(int folder, mode_t mode, std::string& name) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = ".vellix-new-" + std::to_string(entropy()) + ".tmp";
    int fd;
    do fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Replaces the regular file `name` of `folder` (or creates it) with what
// `fill` writes into a temporary file beside it: the destination is either
// the old file or the whole new one, never a part. A new file is readable
// and writable as the umask allows, plus `extraMode`; a replaced one keeps
// its permissions. Anything else than a regular file of that name (a
// folder, a link, a device) is left alone and the write fails.
bool ReplaceFile(int folder, const std::string& name, mode_t extraMode, const std::function<bool(int)>& fill) {
  if (folder < 0 || name.empty()) return false;
  struct stat toInfo;
  bool replacing = fstatat(folder, name.c_str(), &toInfo, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing && !S_ISREG(toInfo.st_mode)) return false;
  std::string temporary;
  Descriptor out(CreateTemporaryIn(folder, 0666 | extraMode, temporary));
  if (!out) return false;
  bool ok = fill(out.Get());
  // Some file systems (FAT on a memo stick) have no permissions to set.
  if (ok && replacing) (void)fchmod(out.Get(), toInfo.st_mode & 07777);
  ok = ok && Sync(out.Get());
  ok = out.Close() && ok;
  ok = ok && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
  if (!ok) unlinkat(folder, temporary.c_str(), 0);
  return ok;
}

}  // namespace

NativeBeneath NativeBeneathOf(const ConfinedPath& path) {
  std::string root = FileSystemPath(path.root);
  std::string full = FileSystemPath(path.Full());
  if (root.empty() || root.find('\0') != std::string::npos || full.find('\0') != std::string::npos) return {};
  if (root.back() != '/') root += '/';
  if (full.back() != '/') full += '/';
  // The names below the root are plain names: the whole path starts with
  // the root as the file system spells it.
  if (full.compare(0, root.size(), root) != 0) return {};
  std::string below = full.substr(root.size());
  if (!below.empty()) below.pop_back();
  return NativeBeneath{root, below};
}

void SayLeadsOut(const ConfinedPath& path) {
  StderrRefusals().Refused(path.Full() + u" leads out of " + path.root + u" through a link");
}

bool LinuxFiles::Copy(const ConfinedPath& source, const std::string& destination) {
  NativeBeneath from = NativeBeneathOf(source);
  std::string to = NativePath(destination);
  if (from.root.empty() || to.empty() || to.back() == '/') return false;
  // Without blocking: a pipe of that name must not hold the viewer.
  Descriptor in(posix::OpenBeneath(from.root, from.below, O_RDONLY | O_NONBLOCK));
  if (!in) {
    if (posix::LeadsOut(errno)) SayLeadsOut(source);
    return false;
  }
  struct stat fromInfo;
  // Only a regular file is copied: a device or a pipe could be read forever.
  if (fstat(in.Get(), &fromInfo) != 0 || !S_ISREG(fromInfo.st_mode)) return false;
  // The destination is the reader's choice: a link there is followed, and
  // the file it leads to replaced.
  if (char* real = realpath(to.c_str(), nullptr)) {
    to = real;
    std::free(real);
  }
  const std::size_t slash = to.rfind('/');
  const std::string folderName = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
  Descriptor folder(OpenRetrying(folderName.c_str(), O_PATH | O_DIRECTORY));
  return ReplaceFile(folder.Get(), to.substr(slash + 1), fromInfo.st_mode & 0111, [&in](int out) {
    char buffer[64 * 1024];
    for (;;) {
      ssize_t n = read(in.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) return false;
    }
  });
}

bool LinuxFiles::CreateFolder(const ConfinedPath& path) {
  std::string name;
  Descriptor folder(OpenFolderOf(path, name));
  if (!folder) {
    if (posix::LeadsOut(errno)) SayLeadsOut(path);
    return false;
  }
  return mkdirat(folder.Get(), name.c_str(), 0777) == 0;
}

bool LinuxFiles::Write(const ConfinedPath& path, const std::string& bytes) {
  std::string name;
  Descriptor folder(OpenFolderOf(path, name));
  if (!folder) {
    if (posix::LeadsOut(errno)) SayLeadsOut(path);
    return false;
  }
  return ReplaceFile(folder.Get(), name, 0, [&bytes](int out) { return WriteAll(out, bytes.data(), bytes.size()); });
}

bool LinuxFiles::Leaves(const ConfinedPath& path) {
  NativeBeneath native = NativeBeneathOf(path);
  if (native.root.empty()) return false;
  Descriptor found(posix::OpenBeneath(native.root, native.below, O_PATH));
  return !found && posix::LeadsOut(errno);
}

}  // namespace vellix
