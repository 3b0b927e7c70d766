#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/Fakes.h"
#include "os/Beneath.h"

namespace vellix {
namespace {

using testing::ShowText;

// Every spelling a book may use for a file of its own resolves below the
// root; ".." never climbs above it.
TEST(ResolveBeneath, NamesBelowTheRoot) {
  const struct {
    Text named;
    const char* below;
  } cases[] = {
      {u"docs\\a.pdf", "docs\\a.pdf"},
      {u"docs/a.pdf", "docs\\a.pdf"},
      {u"\\docs\\\\a.pdf\\", "docs\\a.pdf"},  // separators around and doubled count as one
      {u".\\docs\\.\\a.pdf", "docs\\a.pdf"},
      {u"docs\\old\\..\\a.pdf", "docs\\a.pdf"},
      {u"..\\a.pdf", "a.pdf"},
      {u"..\\..\\..\\..\\etc\\passwd", "etc\\passwd"},
      {u"docs\\..\\..\\..\\outside\\x.jpg", "outside\\x.jpg"},
      {u"TxtList\\..\\..\\victim.doc", "victim.doc"},
      {u"", ""},
      {u"..", ""},
      {u"a\\..", ""},
      {u"a..b\\.x\\x.", "a..b\\.x\\x."},  // dots inside names are names
      {u"@@@\\function_show@@@x", "@@@\\function_show@@@x"},
      {u"\uAC00\uB098\\\uB2E4.hwp", "\uAC00\uB098\\\uB2E4.hwp"},
      {u"console.txt\\comet\\lpt", "console.txt\\comet\\lpt"},  // not device names
      {u"COM0\\LPT10", "COM0\\LPT10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ShowText(c.named));
    std::optional<ConfinedPath> path = ResolveBeneath(u"D:\\Books\\", c.named);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(ShowText(path->root), "D:\\Books\\");
    EXPECT_EQ(ShowText(path->below), c.below);
  }
}

// Texts that Windows would read as another drive, a stream, a device or a
// trimmed "..": no book names a file of its own so.
TEST(ResolveBeneath, RefusesWhatWindowsReadsAsSomethingElse) {
  const Text refused[] = {
      u"C:\\Windows\\notepad.exe", u"docs\\C:x", u"a.txt:secret", u"a.txt::$DATA",
      u"CON", u"con.txt", u"docs\\Nul", u"AUX.pdf", u"prn", u"COM1", u"lpt9.txt", u"CON .txt",
      u"...", u"...\\x", u".. \\x", u". ", u"docs\\ ..",
      Text(u"a\0b", 3),
  };
  for (const Text& named : refused) {
    SCOPED_TRACE(ShowText(named));
    EXPECT_FALSE(ResolveBeneath(u"D:\\Books\\", named).has_value());
  }
}

TEST(ResolveBeneath, RootsKeepTheirOwnSeparator) {
  EXPECT_EQ(ResolveBeneath(u"/home/reader/Books", u"docs/a.pdf")->Full(), u"/home/reader/Books/docs\\a.pdf");
  EXPECT_EQ(ResolveBeneath(u"E:\\TxtData", u"m.txt")->Full(), u"E:\\TxtData\\m.txt");
  EXPECT_EQ(ResolveBeneath(u"E:\\", u"..\\m.txt")->Full(), u"E:\\m.txt");
  ConfinedPath path = *ResolveBeneath(u"D:\\Books\\", u"a\\b\\c.txt");
  EXPECT_EQ(path.Name(), u"c.txt");
  EXPECT_EQ(path.Parent().below, u"a\\b");
  EXPECT_EQ(path.Parent().Parent().Parent().below, u"");
  EXPECT_EQ(path.Parent().Child(u"d.txt").below, u"a\\b\\d.txt");
}

// A command may carry a very long path; it resolves in one pass.
TEST(ResolveBeneath, ManyParts) {
  Text named;
  for (int i = 0; i < 131072; ++i) named += u"a\\";
  for (int i = 0; i < 131072; ++i) named += u"..\\";
  named += u"x.txt";
  std::optional<ConfinedPath> path = ResolveBeneath(u"D:\\Books\\", named);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->below, u"x.txt");
}

}  // namespace
}  // namespace vellix
