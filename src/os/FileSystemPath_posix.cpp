#include "os/FileSystemPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace vellix {

namespace {

// ASCII letters only: the case rules of other scripts differ between
// systems, and the names books use are Latin.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A path taken apart name by name into the text it becomes and, beside it,
// the folders it passes through as the file system has them.
//
// Each folder found is held open (a descriptor of its own, opened from the
// one above), so that looking a name up costs the same at any depth: the
// work for a whole path grows with its length, however its names climb up
// and down. Once a folder is missing, nothing below it is looked up; the
// names there stay as spelled.
class PathWalk {
 public:
  // `names` and `length`: at most how many names and bytes the path has.
  PathWalk(bool absolute, std::size_t names, std::size_t length) : absolute_(absolute), out_(absolute ? "/" : "") {
    base_ = absolute ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    levels_.reserve(names);
    out_.reserve(length + 1);
  }
  ~PathWalk() {
    for (const Level& level : levels_)
      if (level.fd >= 0) close(level.fd);
    if (base_ >= 0) close(base_);
  }
  PathWalk(const PathWalk&) = delete;
  PathWalk& operator=(const PathWalk&) = delete;

  void Name(std::string_view name) {
    Level level;
    level.cut = out_.size();
    const int folder = Deepest();
    // A path longer than PATH_MAX names no file: the system refuses it.
    const bool fits = out_.size() + 1 + name.size() < PATH_MAX;
    if (folder != kMissing && fits) {
      std::string spelled(name);
      struct stat st;
      if (fstatat(folder, spelled.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        level.found = true;
      } else if (FindEntry(folder, name, spelled)) {
        level.found = true;
      }
      Append(spelled, level);
    } else {
      Append(name, level);
    }
    levels_.push_back(level);
  }

  // Windows reads "." and ".." in the text itself, before it looks at any
  // folder: "a\..\b" is "b" whether "a" exists or not, and ".." of a
  // drive's root is that root. A mounted file system stands where Windows
  // has a drive, so ".." does not leave it either: a memo name cannot climb
  // off its medium, nor a book at the root of a disc off the disc.
  void DotDot() {
    if (!levels_.empty() && !levels_.back().climb) {
      if (IsMountPoint(levels_.size() - 1)) return;
      Pop();
    } else if (!absolute_) {
      // A relative path may climb above its start.
      Level level;
      level.cut = out_.size();
      level.climb = true;
      level.found = Deepest() != kMissing;
      Append("..", level);
      levels_.push_back(level);
    }
  }

  const std::string& Text() const { return out_; }

 private:
  static constexpr int kMissing = -2;  // not AT_FDCWD, not a descriptor
  // Folders held open at once. A path written on Windows fits in 260
  // characters, some 130 folders; deeper than this, names count as missing
  // rather than use up the process's descriptors.
  static constexpr int kMaxOpenFolders = 256;

  struct Level {
    std::size_t cut = 0;    // the text's length before this name
    std::size_t at = 0;     // where the name starts in the text
    int fd = -1;            // the folder, once opened
    bool found = false;     // the name is there as the text now spells it
    bool climb = false;     // a ".." kept at the start of a relative path
    bool opened = false;    // fd tried: -1 then means no folder there
  };

  std::string NameAt(std::size_t i) const {
    const std::size_t end = i + 1 < levels_.size() ? levels_[i + 1].cut : out_.size();
    return out_.substr(levels_[i].at, end - levels_[i].at);
  }

  void Append(std::string_view name, Level& level) {
    if (!out_.empty() && out_.back() != '/') out_ += '/';
    level.at = out_.size();
    out_ += name;
  }

  void Pop() {
    if (levels_.back().fd >= 0) {
      close(levels_.back().fd);
      --open_;
    }
    out_.resize(levels_.back().cut);
    levels_.pop_back();
  }

  // The folder that names are looked up in now: the last level, opened
  // from the one above; kMissing when it or a folder above is not there.
  int Deepest() { return levels_.empty() ? base_ : FolderAt(levels_.size() - 1); }

  int FolderAt(std::size_t i) {
    Level& level = levels_[i];
    if (level.opened) return level.fd >= 0 ? level.fd : kMissing;
    level.opened = true;
    if (!level.found) return kMissing;
    const int above = i == 0 ? base_ : FolderAt(i - 1);
    if (above == kMissing || above == -1) return kMissing;
    const std::string name = NameAt(i);
    if (open_ >= kMaxOpenFolders) return kMissing;
    // Links are followed, as the whole path's text would follow them.
    level.fd = openat(above, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (level.fd < 0) return kMissing;
    ++open_;
    return level.fd;
  }

  // Whether the folder of level i is where a file system is mounted (or the
  // root of all): its ".." lies on another device, or is the folder itself.
  // Asked of the folder above by name, which opens nothing.
  bool IsMountPoint(std::size_t i) {
    const Level& level = levels_[i];
    if (!level.found) return false;
    const int above = i == 0 ? base_ : FolderAt(i - 1);
    if (above == kMissing || above == -1) return false;
    std::string name = NameAt(i);
    struct stat here, up;
    if (fstatat(above, name.c_str(), &here, 0) != 0) return false;
    name += "/..";
    if (fstatat(above, name.c_str(), &up, 0) != 0) return false;
    return here.st_dev != up.st_dev || here.st_ino == up.st_ino;
  }

  // The entry of `folder` named `name` without regard to case, into
  // `found`; false when there is none (or several would do: the first in
  // directory order).
  static bool FindEntry(int folder, std::string_view name, std::string& found) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return false;
    }
    bool any = false;
    while (dirent* entry = readdir(dir)) {
      if (SameIgnoringCase(entry->d_name, name)) {
        found = entry->d_name;
        any = true;
        break;
      }
    }
    closedir(dir);
    return any;
  }

  bool absolute_;
  int base_;
  std::string out_;
  std::vector<Level> levels_;
  int open_ = 0;
};

}  // namespace

std::string FileSystemPath(const Text& path) {
  std::string utf8 = ToUtf8(path);
  if (utf8.empty()) return utf8;
  for (char& c : utf8)
    if (c == '\\') c = '/';
  const bool absolute = utf8[0] == '/';
  const bool trailing = utf8.size() > 1 && utf8.back() == '/';

  // Doubled separators count as one.
  PathWalk walk(absolute, static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '/')) + 1, utf8.size());
  const std::string_view text(utf8);
  std::size_t at = absolute ? 1 : 0;
  while (at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view name = text.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..")
      walk.DotDot();
    else
      walk.Name(name);
  }

  std::string out = walk.Text();
  if (out.empty()) return ".";
  if (trailing && out.back() != '/') out += '/';
  return out;
}

std::FILE* OpenRegularFile(const Text& path) {
  const std::string name = FileSystemPath(path);
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  int fd;
  do fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat info;
  // Reads of a regular file never wait; the flag only kept the open from it.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

}  // namespace vellix
