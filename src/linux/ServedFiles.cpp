/*
 * Decides which root may serve an absolute path, and formats the line logged for a refused path.
 * FindServedFile rejects unclean paths and removes trailing slashes from each root through Folder.
 * It then tries the viewer folder, the book folder, the exact font file and each memo folder, and
 * the first match wins. A memo folder counts only when it lies strictly below its medium's root.
 */
#include "linux/ServedFiles.h"

#include <cstdio>
#include <optional>

namespace vellix::engine {

namespace {

// An absolute path of names, none of them empty, "." or "..", no NUL.
bool Clean(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
  if (path == "/") return true;
  // Each name between slashes is checked. For "/a//b", "a" passes and the empty name that follows
  // fails. A trailing "/" also ends on an empty name.
  std::size_t at = 1;
  for (;;) {
    const std::size_t end = path.find('/', at);
    const std::string name = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (name.empty() || name == "." || name == "..") return false;
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

// A root as given, without its trailing "/"; empty when it is no clean
// absolute path.
std::string Folder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // "/book//" becomes "/book" and "/" stays "/". A relative root becomes empty, which Below
  // refuses for every path.
  return Clean(folder) ? folder : std::string();
}

// `path` below `folder`, strictly: the part after the folder's "/".
std::optional<std::string> Below(const std::string& path, const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  // With folder "/book", skip is 6: "/book/x" gives "x", and "/bookx/y" fails at the "/" test.
  // "/book" itself fails the length test, so no root is served as a file.
  const std::size_t skip = folder == "/" ? 1 : folder.size() + 1;
  if (path.size() <= skip || path.compare(0, folder.size(), folder) != 0 || path[skip - 1] != '/')
    return std::nullopt;
  return path.substr(skip);
}

ServedFile Served(ServedFile::Root root, std::string folder, std::string below, std::string within = {}) {
  return ServedFile{root, std::move(folder), std::move(within), std::move(below)};
}

}  // namespace

ServedFile FindServedFile(const std::string& path, const ServedRoots& roots) {
  if (!Clean(path) || path == "/") return {};
  const std::string viewer = Folder(roots.viewer), book = Folder(roots.book);
  if (auto below = Below(path, viewer)) return Served(ServedFile::Root::kViewer, viewer, *below);
  if (auto below = Below(path, book)) return Served(ServedFile::Root::kBook, book, *below);
  const std::string font = Folder(roots.font);
  // The font matches only its own path, so nothing below it is served.
  if (!font.empty() && path == font) return Served(ServedFile::Root::kFont, font, std::string());
  for (const ServedRoots::Memo& memo : roots.memos) {
    const std::string medium = Folder(memo.medium), folder = Folder(memo.folder);
    // With medium "/media/usb" and folder "/media/usb/TxtData", name is "TxtData". A folder
    // outside its medium is skipped.
    const std::optional<std::string> name = Below(folder, medium);
    if (!name) continue;
    if (auto below = Below(path, folder)) return Served(ServedFile::Root::kMemo, medium, *below, *name);
  }
  return {};
}

std::string RefusalLine(const std::string& path, const std::string& why) {
  // A path can be as long as a movie makes it, and hold line breaks.
  constexpr std::size_t kShown = 200;
  std::string shown;
  for (std::size_t i = 0; i < path.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // Backslash is escaped as well, so a literal "\x0A" in a path cannot pass for an escaped line
    // break.
    if (c < 0x20 || c == 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  // A path of 250 bytes shows its first 200 followed by "... (250 bytes)".
  if (path.size() > kShown) shown += "... (" + std::to_string(path.size()) + " bytes)";
  return "refused: " + why + ": " + shown;
}

}  // namespace vellix::engine
