/*
 * Decides whether a page may read a requested file and opens it: the request is decoded into a
 * path, matched against the served roots, and opened beneath its root so that links cannot lead
 * out of it. A file that passes is handed on as an OpenedFile that owns its descriptor and knows
 * its size; anything else comes back as a refusal with its reason or as a missing file. CheckMovie
 * then reads the start of such a file, in growing steps, until the first frame's facts can be
 * read, and reports whether it plays, whether it is ActionScript 3 and its background colour.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "linux/ServedFiles.h"
#include "os/FileSystemPath.h"
#include "os/OpenBeneath_posix.h"
#include "swf/MovieFacts.h"

namespace vellix::engine {

OpenedFile OpenedFile::Refused(std::string why) {
  OpenedFile file;
  // A refused file has no descriptor, only the reason.
  file.refusal_ = std::move(why);
  return file;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) close(fd_);
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), refusal_(std::move(other.refusal_)) {
  // The moved-from object must not close the descriptor it no longer owns.
  other.fd_ = -1;
}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held until now before taking the other's.
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    refusal_ = std::move(other.refusal_);
    other.fd_ = -1;
  }
  return *this;
}

int OpenedFile::Release() {
  const int fd = fd_;
  // The caller now owns the descriptor; this object will not close it.
  fd_ = -1;
  return fd;
}

OpenedFile OpenServed(const std::string& path, const ServedRoots& roots) {
  const ServedFile file = FindServedFile(path, roots);
  if (!file.ok()) return OpenedFile::Refused("the page reads no file outside the book's folder, the memo folder and the viewer's own");
  // Without blocking: opening a FIFO for reading would wait for a writer.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd;
  if (file.root == ServedFile::Root::kFont) {
    // Font files are opened by their full path, without the beneath check used for the other
    // roots.
    fd = open(file.folder.c_str(), flags);
  } else if (!file.within.empty()) {
    // The memo folder below the medium's root, then the memo below it.
    const int folder = posix::OpenBeneath(file.folder, file.within, O_PATH | O_DIRECTORY);
    fd = folder < 0 ? -1 : posix::OpenBeneathAt(folder, file.below, flags);
    // errno is saved around close so that LeadsOut below sees the error of the open, not of the
    // close.
    const int error = errno;
    if (folder >= 0) close(folder);
    errno = error;
  } else {
    fd = posix::OpenBeneath(file.folder, file.below, flags);
  }
  if (fd < 0) {
    if (posix::LeadsOut(errno)) return OpenedFile::Refused("the page's file leads out of its folder through a link");
    return OpenedFile();  // not there, or not readable: a missing file
  }
  // Owns the descriptor from here, so each early return below closes it.
  OpenedFile opened(fd, 0);
  struct stat st;
  // A failed fstat counts as a missing file, not a refusal.
  if (fstat(fd, &st) != 0) return OpenedFile();
  if (!S_ISREG(st.st_mode)) return OpenedFile::Refused(S_ISDIR(st.st_mode) ? "the page reads no folder" : "the page reads only plain files, not this one");
  if (static_cast<std::uint64_t>(st.st_size) > kServedFileLimit)
    return OpenedFile::Refused("the page reads no file larger than " + std::to_string(kServedFileLimit >> 20) + " MB");
  return OpenedFile(opened.Release(), static_cast<std::uint64_t>(st.st_size));
}

OpenedFile OpenRequest(const std::string& requestPath, const ServedRoots& roots, std::string& named) {
  const std::string decoded = PathOfRequest(requestPath);
  // When the request does not decode, `named` keeps the raw request path so the caller can still
  // name what was asked for.
  named = decoded.empty() ? requestPath : FileSystemPath(FromUtf8(decoded));
  if (decoded.empty()) return OpenedFile::Refused("the page asked for no file");
  return OpenServed(named, roots);
}

namespace {

// Up to `want` bytes from `offset`; fewer only at the end of the file.
bool ReadAt(int fd, std::uint64_t offset, std::size_t want, std::vector<std::uint8_t>& into) {
  const std::size_t old = into.size();
  into.resize(old + want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = pread(fd, into.data() + old + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(old + got);
  return true;
}

}  // namespace

MovieKind CheckMovie(const OpenedFile& file) {
  MovieKind kind;
  if (!file.ok()) return kind;
  // Reads at most kMovieCheckLimit bytes, or the whole file if it is smaller.
  const std::uint64_t limit = std::min<std::uint64_t>(file.size(), kMovieCheckLimit);
  std::vector<std::uint8_t> start;
  std::size_t step = 64u << 10;
  for (;;) {
    // `start` grows across passes, so each pass reads only the bytes past what it already holds:
    // 64 KiB first, then up to 256 KiB in all, then up to 1 MiB, never past `limit`.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(step, limit)) - start.size();
    if (!ReadAt(file.fd(), start.size(), want, start)) return kind;
    const swf::MovieRead read = swf::ReadFirstFrameFacts({start.data(), start.size()}, file.size());
    if (read.ok()) {
      kind.playable = true;
      kind.actionScript3 = read.facts.actionScript3();
      if (read.facts.background) {
        const swf::Rgb c = *read.facts.background;
        // Packs the colour as 0xRRGGBB, so r=255, g=128, b=0 gives 0xFF8000.
        kind.background = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
      }
      return kind;
    }
    // Only a start too short for the first frame is worth a longer one.
    if (read.error != swf::MovieError::kTruncated || start.size() >= limit || start.size() < step) return kind;
    step *= 4;
  }
}

}  // namespace vellix::engine
