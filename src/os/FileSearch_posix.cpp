/*
 * Lists the names in a folder below a book's root that match a wildcard pattern, with ASCII
 * letters compared without case, and prints refusals on standard error. The folder is opened
 * through OpenBeneath so that it stays below its root, and each entry's name is tested by
 * MatchesWildcard.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <memory>

#include "os/FileSystemPath.h"
#include "os/OpenBeneath_posix.h"
#include "os/Ports_posix.h"

namespace vellix {
namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

bool MatchesWildcard(const Text& name, const Text& pattern) {
  // Left to right; on a mismatch the last "*" takes one more character.
  std::size_t n = 0, p = 0;
  std::size_t starAt = Text::npos, starName = 0;
  while (n < name.size()) {
    // "*" notes where it stands and where in the name it began, taking no characters at first.
    if (p < pattern.size() && pattern[p] == u'*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != Text::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // An empty name matches only a pattern made of "*" alone, or an empty one.
  return p == pattern.size();
}

std::vector<Text> LinuxFileSearch::Find(const ConfinedPath& folder, const Text& pattern) {
  std::vector<Text> names;
  NativeBeneath native = NativeBeneathOf(folder);
  if (native.root.empty()) return names;
  int fd = posix::OpenBeneath(native.root, native.below, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) {
    // Only a failure that LeadsOut picks out is reported; any other failure just gives no names.
    if (posix::LeadsOut(errno)) SayLeadsOut(folder);
    return names;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    // fdopendir failed, so the descriptor is still ours to close; on success closedir closes it.
    close(fd);
    return names;
  }
  // Every kind of entry, in the order the file system keeps them.
  while (dirent* entry = readdir(dir.get())) {
    Text name = FromUtf8(entry->d_name);
    if (name == u"." || name == u"..") continue;
    if (MatchesWildcard(name, pattern)) names.push_back(name);
  }
  return names;
}

void StderrRefusals::Refused(const Text& what) {
  std::fprintf(stderr, "vellix-viewer: refused: %s\n", ToUtf8(what).c_str());
}

}  // namespace vellix
