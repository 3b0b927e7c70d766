#include "os/Beneath.h"

#include <utility>
#include <vector>

namespace vellix {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every folder,
// whatever extension follows and in any letter case.
bool IsDeviceName(const Text& name) {
  std::size_t end = name.find(u'.');
  Text base = name.substr(0, end);
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t& c : base) c = UpperAscii(c);
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") return true;
  if (base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0))
    return base[3] >= u'1' && base[3] <= u'9';
  return false;
}

// Windows drops the dots and blanks at the end of a name: a name made of
// nothing else would become "." or ".." there.
bool IsOnlyDotsAndBlanks(const Text& name) {
  for (char16_t c : name)
    if (c != u'.' && c != u' ') return false;
  return true;
}

}  // namespace

ConfinedPath ConfinedPath::Child(const Text& name) const {
  return ConfinedPath{root, below.empty() ? name : below + u"\\" + name};
}

ConfinedPath ConfinedPath::Parent() const {
  std::size_t cut = below.rfind(u'\\');
  return ConfinedPath{root, cut == Text::npos ? Text() : below.substr(0, cut)};
}

Text ConfinedPath::Name() const {
  std::size_t cut = below.rfind(u'\\');
  return cut == Text::npos ? below : below.substr(cut + 1);
}

Text AsRoot(const Text& folder) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder;
  const bool slashes = folder.find(u'/') != Text::npos && folder.find(u'\\') == Text::npos;
  return folder + (slashes ? u'/' : u'\\');
}

std::optional<ConfinedPath> ResolveBeneath(const Text& root, const Text& named) {
  // The names kept so far, as start and length in `named`: one pass, and
  // ".." only drops the last of them.
  std::vector<std::pair<std::size_t, std::size_t>> names;
  std::size_t at = 0;
  while (at <= named.size()) {
    std::size_t end = at;
    while (end < named.size() && !IsSeparator(named[end])) ++end;
    const std::size_t length = end - at;
    const Text name = named.substr(at, length);
    at = end + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    if (name.find(u'\0') != Text::npos || name.find(u':') != Text::npos) return std::nullopt;
    if (IsOnlyDotsAndBlanks(name) || IsDeviceName(name)) return std::nullopt;
    names.emplace_back(at - length - 1, length);
  }
  ConfinedPath path{AsRoot(root), Text()};
  for (const auto& [start, length] : names) {
    if (!path.below.empty()) path.below += u'\\';
    path.below.append(named, start, length);
  }
  return path;
}

}  // namespace vellix
