#pragma once
// What the viewer's URI scheme serves to the page, and how the viewer reads
// a file itself. A book is untrusted: the page gets the viewer's own files,
// files below the book folder, the Korean font and, read-only, the files
// below the memo folder of each removable medium; nothing else. Every file
// is opened below the folder it belongs to, so that no name and no link in
// its path leads out of that folder; it must be a regular file, and it is
// read only up to a limit. No GTK here: all of it is tested natively.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "linux/MovieRequests.h"

namespace vellix::engine {

// The largest file served. Ruffle holds every file it loads whole in the web
// process, in JavaScript and again in its WebAssembly memory (4 GB at most);
// a disc's video or sound can run to a few hundred MB, and past half a GB a
// file would exhaust the web process rather than play. The movie reader's
// largest body is the same.
constexpr std::uint64_t kServedFileLimit = 512u << 20;

// The most of a movie file that the viewer reads to decide how to load it:
// the header and the first frame's tags. That is usually a few KB; the
// check reads the file in growing steps from 64 KB and gives up here, on a
// first frame of pictures and sounds larger than any book's cover page. The
// movie then goes to Ruffle as it is.
constexpr std::size_t kMovieCheckLimit = 16u << 20;

// Where the page may read from. Folders and files are absolute paths as
// FileSystemPath gives them; a trailing "/" does not matter.
struct ServedRoots {
  std::string viewer;  // the viewer's own files (share/vellix)
  std::string book;    // the book folder
  std::string font;    // the Korean font file; empty when there is none
  struct Memo {
    std::string medium;  // the medium's root
    std::string folder;  // its memo folder, below the root
  };
  std::vector<Memo> memos;
};

// The folder a file is opened below, and its path there.
struct ServedFile {
  enum class Root { kNone, kViewer, kBook, kFont, kMemo };
  Root root = Root::kNone;
  // The folder to open below. For the font: the font file itself, which the
  // viewer chose and the book cannot name otherwise.
  std::string folder;
  // For a memo: its memo folder's path below the medium's root
  // ("TxtData"), found there without leading out of the medium; the file is
  // then opened below the memo folder. Empty for the other roots.
  std::string within;
  // The path below `within` (or `folder`): names joined by "/", none of
  // them empty, "." or "..".
  std::string below;
  bool ok() const { return root != Root::kNone; }
};

// Which root serves the file at `path` (absolute, as FileSystemPath gives
// it: no "." or "..", no doubled "/"), and its path below that root. kNone
// for anything else: a path outside every root, a root itself, a path that
// is not absolute, not clean, or ends in "/".
ServedFile FindServedFile(const std::string& path, const ServedRoots& roots);

// A file opened to be read: a regular file of at most `size` bytes, or why
// not. Closes its descriptor unless released.
class OpenedFile {
 public:
  OpenedFile() = default;
  OpenedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  static OpenedFile Refused(std::string why);
  ~OpenedFile();
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // Why the viewer refused the file; empty for a file that is not there
  // (or cannot be read), which is no refusal.
  const std::string& refusal() const { return refusal_; }
  // The descriptor, now the caller's.
  int Release();

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string refusal_;
};

// Opens the file at `path` (as FileSystemPath gives it) as the scheme
// serves it: below its root, without blocking (a FIFO or a device is never
// waited for), a regular file of at most kServedFileLimit bytes.
OpenedFile OpenServed(const std::string& path, const ServedRoots& roots);

// The file a request of the page names: `requestPath` is the path part of a
// vellix://local/ address, still percent-encoded; its names are found as a
// book written on Windows spells them. `named` is set to the file system
// path it came to.
OpenedFile OpenRequest(const std::string& requestPath, const ServedRoots& roots, std::string& named);

// What decides how the movie in `file` is loaded, from the start of the file
// alone (at most kMovieCheckLimit bytes): not playable when that start does
// not hold the movie's first frame.
MovieKind CheckMovie(const OpenedFile& file);

// The line the viewer writes on standard error for a refused file, without
// its "vellix-viewer: " prefix: "refused: <why>: <path>", the path with its
// control bytes escaped and cut to a readable length.
std::string RefusalLine(const std::string& path, const std::string& why);

}  // namespace vellix::engine
