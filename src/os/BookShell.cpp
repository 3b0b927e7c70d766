#include "os/BookShell.h"

#include "text/CodePage.h"

namespace vellix {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSchemeCharacter(char16_t c) {
  return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

Text Unquoted(const Text& text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

Text SchemeOf(const Text& text) {
  std::size_t colon = text.find(u':');
  if (colon == Text::npos || colon < 2 || !IsAsciiLetter(text[0])) return Text();
  for (std::size_t i = 1; i < colon; ++i)
    if (!IsSchemeCharacter(text[i])) return Text();
  return LowerCaseAscii(text.substr(0, colon));
}

bool IsBookAddressScheme(const Text& scheme) {
  return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto";
}

void OpenForBook(Shell& shell, Refusals& refusals, ShellOwner owner, const Text& bookFolder, const Text& text) {
  const Text target = Unquoted(text);
  if (target.empty()) return;
  const Text scheme = SchemeOf(target);
  if (!scheme.empty()) {
    if (IsBookAddressScheme(scheme))
      shell.OpenAddress(owner, ToAnsi(target));
    else
      refusals.Refused(u"an address of the scheme \"" + scheme + u":\" is not opened: " + target);
    return;
  }
  // "\x", "\\server\share" and "C:\x" name files elsewhere than the book.
  const bool drive = target.size() >= 2 && IsAsciiLetter(target[0]) && target[1] == u':';
  if (IsSeparator(target[0]) || drive) {
    refusals.Refused(u"a path outside the book's folder is not opened: " + target);
    return;
  }
  // A text that cannot name a file (a command's whole text with a ":" in
  // it, say) opens nothing, as a missing file does.
  std::optional<ConfinedPath> file = ResolveBeneath(bookFolder, target);
  if (file) shell.OpenFile(owner, *file, std::string());
}

}  // namespace vellix
