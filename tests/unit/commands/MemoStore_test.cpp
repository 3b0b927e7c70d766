/*
 * Tests memo storage reached through the dispatcher's head commands function_saveTextFile and
 * function_loadTextFile. It also tests FindRemovableRoot's drive search and the line-feed
 * conversion of ToTextModeBytes. A memo is written below a TxtData folder on the first removable
 * root found, and the result is reported to the movie as saveSuccess or loadSuccess, with loadTxt
 * holding the memo folder. AfterShell removes the shell open that every head command causes first,
 * so expectations list only memo effects.
 */
#include <gtest/gtest.h>

#include "commands/Dispatcher.h"
#include "commands/Fakes.h"
#include "commands/MemoStore.h"
#include "commands/TextFile.h"

namespace vellix {
namespace {

using testing::FakeWorld;
using testing::Journal;

// Only the first entry is dropped, and only when it is a book-owned file open. A refusal or any
// other first line stays in the result.
Journal AfterShell(FakeWorld& world, const Text& args) {
  FlashPlayerFSCommand(world.Ports(), u"", args);
  // Every head command is first offered to the shell whole; a text that can
  // name no file (one with a ":") opens nothing there.
  const bool opened = !world.journal.empty() && world.journal.front().rfind("shell.file owner=book ", 0) == 0;
  return Journal(world.journal.begin() + (opened ? 1 : 0), world.journal.end());
}

// A "\n" always becomes "\r\n", even after an existing "\r", so "\r\n" becomes "\r\r\n". A lone
// "\r", zero, 0x1A and 0xFF bytes pass through unchanged.
TEST(TextFile, EveryLineFeedGainsACarriageReturn) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"\n", "\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\r\n", "\r\r\n"},
      {"\r", "\r"},
      {"\n\n", "\r\n\r\n"},
      {std::string("\0\x1A\xFF", 3), std::string("\0\x1A\xFF", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::ShowBytes(c.in));
    EXPECT_EQ(ToTextModeBytes(c.in), c.out);
  }
}

// In the default world C: and D: are fixed and E: is the first removable drive, so the memo goes
// to E:\TxtData. The folder is created before the write.
TEST(MemoStore, SavesOnTheFirstRemovableDriveAndLoadsItsFolder) {
  FakeWorld world;
  Journal saved = AfterShell(world, u"function_saveTextFile@@@Hello\nWorld@@@memo1.txt");
  Journal expected = {"files.mkdir E:\\|TxtData", "files.write E:\\|TxtData\\memo1.txt [Hello\\r\\nWorld]",
                      "setvar saveSuccess=success"};
  EXPECT_EQ(saved, expected);
  // FakeFiles keys its contents by the whole path in the code page, so this lookup is the bytes as
  // they were stored.
  EXPECT_EQ(world.files.contents["E:\\TxtData\\memo1.txt"],
            std::string("\x48\x65\x6C\x6C\x6F\x0D\x0A\x57\x6F\x72\x6C\x64", 12));

  world.journal.clear();
  // The load's field is not used; the answer is the memo folder with a trailing backslash.
  Journal loaded = AfterShell(world, u"function_loadTextFile@@@ignored/text");
  EXPECT_EQ(loaded, (Journal{"setvar loadTxt=E:\\TxtData\\", "setvar loadSuccess=success"}));
}

// The memo ends at the first "@@@" after the head, and everything after it names the file. So
// "a@@@b@@@c.txt" stores "a" in "b@@@c.txt". Slashes become backslashes only in the file name,
// never in the memo text.
TEST(MemoStore, MemoBytes) {
  const struct {
    const char* name;
    Text args;
    std::string path;
    std::string bytes;
  } cases[] = {
      {"Korean in code page 949", u"function_saveTextFile@@@\uAC00\uB098@@@k.txt", "E:\\TxtData\\k.txt",
       "\xB0\xA1\xB3\xAA"},
      {"CR LF becomes CR CR LF", u"function_saveTextFile@@@a\r\nb@@@crlf.txt", "E:\\TxtData\\crlf.txt", "a\r\r\nb"},
      {"empty memo, empty file", u"function_saveTextFile@@@@@@empty.txt", "E:\\TxtData\\empty.txt", ""},
      {"the memo keeps its slashes, the file name does not", u"function_saveTextFile@@@1/2 and a\\b@@@sub/m.txt",
       "E:\\TxtData\\sub\\m.txt", "1/2 and a\\b"},
      {"a separator in the memo cuts it; the rest names the file", u"function_saveTextFile@@@a@@@b@@@c.txt",
       "E:\\TxtData\\b@@@c.txt", "a"},
      {"nothing in the name is interpreted", u"function_saveTextFile@@@x@@@100%.txt", "E:\\TxtData\\100%.txt", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld world;
    Journal journal = AfterShell(world, c.args);
    // Printing the journal on failure shows which path was written instead, or that a refusal was
    // journaled.
    ASSERT_EQ(world.files.contents.count(c.path), 1u) << ::testing::PrintToString(journal);
    EXPECT_EQ(world.files.contents[c.path], c.bytes);
    EXPECT_EQ(journal.back(), "setvar saveSuccess=success");
  }
}

// Drives are tried from C: in order, and A: and B: are never asked even when removable. With C:
// fixed, D: through F: absent (type 1) and G: of type 2, the search stops at G:. H: is never
// reached.
TEST(MemoStore, SearchesDrivesCToZAndTakesTheFirstRemovable) {
  FakeWorld world;
  world.drives.types = {{"A:\\", 2}, {"B:\\", 2}, {"C:\\", 3}, {"G:\\", 2}, {"H:\\", 2}};
  EXPECT_EQ(FindRemovableRoot(world.drives), Text(u"G:\\"));
  EXPECT_EQ(world.drives.asked, (std::vector<std::string>{"C:\\", "D:\\", "E:\\", "F:\\", "G:\\"}));

  world.drives.asked.clear();
  world.drives.types.erase("G:\\");
  world.drives.types.erase("H:\\");
  // With no removable drive, all 24 letters from C: to Z: are asked before giving up.
  EXPECT_EQ(FindRemovableRoot(world.drives), std::nullopt);
  ASSERT_EQ(world.drives.asked.size(), 24u);
  EXPECT_EQ(world.drives.asked.front(), "C:\\");
  EXPECT_EQ(world.drives.asked.back(), "Z:\\");
}

// Where the system lists its mounts instead of drive letters, the first
// removable one takes E:'s place and its own separator builds the paths.
TEST(MemoStore, MountRootsUseTheirOwnSeparator) {
  FakeWorld world;
  world.drives.mounts = {u"/media/reader/DISK/", u"/media/reader/\uBA54\uBAA8 STICK/"};
  // Drive types are keyed by std::string roots, so the removable mount is listed as bytes. The
  // first mount has no entry, answers type 1, and is skipped.
  world.drives.types = {{"/media/reader/\xB8\xDE\xB8\xF0 STICK/", Drives::kRemovable}};
  // The file part keeps backslashes ("TxtData\sub\m.txt"), while loadTxt joins with the mount's
  // own "/".
  EXPECT_EQ(AfterShell(world, u"function_saveTextFile@@@x@@@sub/m.txt"),
            (Journal{"files.mkdir /media/reader/메모 STICK/|TxtData",
                     "files.write /media/reader/메모 STICK/|TxtData\\sub\\m.txt [x]",
                     "setvar saveSuccess=success"}));
  world.journal.clear();
  EXPECT_EQ(AfterShell(world, u"function_loadTextFile"),
            (Journal{"setvar loadTxt=/media/reader/메모 STICK/TxtData/", "setvar loadSuccess=success"}));
}

TEST(MemoStore, AnswersFailWhenNothingWasStored) {
  {
    SCOPED_TRACE("only fixed drives");
    FakeWorld world;
    world.drives.types = {{"C:\\", 3}, {"D:\\", 3}};
    // With no removable root, the save fails before any folder is made or file written, and the
    // load fails as well.
    EXPECT_EQ(AfterShell(world, u"function_saveTextFile@@@memo@@@m.txt"), Journal{"setvar saveSuccess=fail"});
    world.journal.clear();
    EXPECT_EQ(AfterShell(world, u"function_loadTextFile"), Journal{"setvar loadSuccess=fail"});
  }
  {
    SCOPED_TRACE("the file cannot be written: the earlier memo stays, nothing is removed");
    FakeWorld world;
    world.files.contents["E:\\TxtData\\m.txt"] = "earlier";
    // The fake fails only this path's write and keeps its earlier bytes, so the test shows the
    // save reports "fail" without removing the old memo.
    world.files.failingWrites = {"E:\\TxtData\\m.txt"};
    Journal expected = {"files.mkdir E:\\|TxtData", "files.write E:\\|TxtData\\m.txt [memo] (fails)",
                        "setvar saveSuccess=fail"};
    EXPECT_EQ(AfterShell(world, u"function_saveTextFile@@@memo@@@m.txt"), expected);
    EXPECT_EQ(world.files.contents["E:\\TxtData\\m.txt"], "earlier");
  }
  {
    SCOPED_TRACE("no file name field: nothing written, no drive asked");
    FakeWorld world;
    // Without a file name field the save fails before the drive search, so no drive type is asked.
    EXPECT_EQ(AfterShell(world, u"function_saveTextFile@@@Hello"), Journal{"setvar saveSuccess=fail"});
    EXPECT_TRUE(world.drives.asked.empty());
  }
}

// A memo is a file of the memo folder: ".." stops there, and a name that is
// no file of it, or a link on the medium leading elsewhere, is refused with
// "fail" and nothing written.
TEST(MemoStore, MemosStayInTheMemoFolder) {
  const struct {
    const char* name;
    Text args;
    Journal journal;  // after the shell
  } cases[] = {
      {"climbing out stops at the memo folder", u"function_saveTextFile@@@x@@@..\\..\\home\\.bashrc",
       {"files.mkdir E:\\|TxtData", "files.write E:\\|TxtData\\home\\.bashrc [x]", "setvar saveSuccess=success"}},
      {"another drive", u"function_saveTextFile@@@x@@@C:\\autoexec.bat",
       {"refused function_saveTextFile: no memo outside the memo folder is written: C:\\autoexec.bat",
        "setvar saveSuccess=fail"}},
      {"a device", u"function_saveTextFile@@@x@@@com1",
       {"refused function_saveTextFile: no memo outside the memo folder is written: com1", "setvar saveSuccess=fail"}},
      {"a link on the medium", u"function_saveTextFile@@@x@@@linked.txt",
       {"refused function_saveTextFile: no memo outside the memo folder is written: linked.txt",
        "setvar saveSuccess=fail"}},
      {"the memo folder itself", u"function_saveTextFile@@@x@@@sub\\..", {"files.mkdir E:\\|TxtData", "setvar saveSuccess=fail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld world;
    // Leaves() compares whole paths as Text, so only this exact file counts as a link out of the
    // medium.
    world.files.leaving = {u"E:\\TxtData\\linked.txt"};
    EXPECT_EQ(AfterShell(world, c.args), c.journal);
  }
}

TEST(MemoStore, SavingTwiceKeepsTheSecondText) {
  FakeWorld world;
  AfterShell(world, u"function_saveTextFile@@@first text@@@m.txt");
  AfterShell(world, u"function_saveTextFile@@@second@@@m.txt");
  // The second, shorter text replaces the first entirely, leaving no bytes of "first text".
  EXPECT_EQ(world.files.contents["E:\\TxtData\\m.txt"], "second");
}

}  // namespace
}  // namespace vellix
