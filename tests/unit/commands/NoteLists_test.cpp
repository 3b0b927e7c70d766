/*
 * Drives the head command entry point with searchList, TxtListSaveToFile and InputParameter
 * arguments against a fake world, then compares the journal of what it did, the files it wrote and
 * the variables it set. Every call goes through AfterShell, which removes the shell's first offer
 * so that only the command's own effects are compared. The fixture fills one fake search result.
 * Looping cases reuse one world, so each case overwrites the search entries and the list file
 * before checking them. Journal paths are written as the book's folder, a bar, then the part below
 * it.
 */
#include <gtest/gtest.h>

#include "commands/Dispatcher.h"
#include "commands/Fakes.h"

namespace vellix {
namespace {

using testing::FakeWorld;
using testing::Journal;

// Clears the journal first so that each call is judged alone, and passes an empty command with the
// whole text as its arguments.
Journal AfterShell(FakeWorld& world, const Text& args) {
  world.journal.clear();
  FlashPlayerFSCommand(world.Ports(), u"", args);
  // Every head command is first offered to the shell whole (where the text
  // can name a file at all).
  const bool opened = !world.journal.empty() && world.journal.front().rfind("shell.file owner=book ", 0) == 0;
  return Journal(world.journal.begin() + (opened ? 1 : 0), world.journal.end());
}

// D:\Books\Sample.exe beside a folder TxtData.
struct NoteLists : ::testing::Test {
  NoteLists() {
    // Three names in search order, with the list file's own name in the middle, so that tests see
    // it left out of the record but kept in resultList.
    world.search.entries[u"D:\\Books\\TxtData\\*.txt"] = {u"memo1.txt", u"TxtList.txt", u"memo2.txt"};
  }
  FakeWorld world;
};

TEST_F(NoteLists, ListsAndRecordsTheFolder) {
  // resultList ends every name with the separator, the last name included.
  EXPECT_EQ(AfterShell(world, u"function_searchList@@@TxtData"),
            (Journal{"search D:\\Books\\TxtData\\*.txt", "setvar resultList=memo1.txt@@@TxtList.txt@@@memo2.txt@@@"}));
  // The record leaves out TxtList.txt, drops each .txt ending and joins the remaining names with
  // commas.
  EXPECT_EQ(AfterShell(world, u"function_TxtListSaveToFile@@@TxtData@@@.txt"),
            (Journal{"search D:\\Books\\TxtData\\*.txt", "files.write D:\\Books\\|TxtData\\TxtList.txt [&name=memo1,memo2&]"}));
  // 18 bytes: 6 for &name=, 5 for memo1, 1 for the comma, 5 for memo2 and 1 for the closing &.
  EXPECT_EQ(world.files.contents["D:\\Books\\TxtData\\TxtList.txt"].size(), 18u);
}

TEST_F(NoteLists, Entries) {
  const struct {
    const char* name;
    std::vector<Text> entries;
    Text resultList;
    std::string record;
  } cases[] = {
      {"nothing found", {}, u"", "&name=&"},
      {"only the list file", {u"TxtList.txt"}, u"TxtList.txt@@@", "&name=&"},
      {"folders, unsorted, inner dots", {u"z.txt", u"old.txt", u"notes.backup.txt"},
       u"z.txt@@@old.txt@@@notes.backup.txt@@@", "&name=z,old,notes.backup&"},
      {"TxtList anywhere in the name, case-sensitive", {u"MyTxtList.txt", u"txtlist.txt", u"TxtListX.txt"},
       u"MyTxtList.txt@@@txtlist.txt@@@TxtListX.txt@@@", "&name=txtlist&"},
      {"Korean names in code page 949", {u"\uAC00.txt"}, u"\uAC00.txt@@@", "&name=\xB0\xA1&"},
      {"a name without a dot stays whole", {u"LONGNAME"}, u"LONGNAME@@@", "&name=LONGNAME&"},
      {"an empty base name still gets its comma", {u".txt", u"a.txt"}, u".txt@@@a.txt@@@", "&name=,a&"},
  };
  // Each case sets its own entries and reads the list file that its run just overwrote. The record
  // cuts each name at its last dot, keeps a name with no dot whole, and leaves out any name
  // containing TxtList in exactly that case. Names are written as code page 949 bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.search.entries[u"D:\\Books\\TxtData\\*.txt"] = c.entries;
    AfterShell(world, u"function_searchList@@@TxtData");
    // Only the last journal entry is compared, so the search line before it is not checked here.
    EXPECT_EQ(world.journal.back(), "setvar resultList=" + testing::ShowText(c.resultList));
    AfterShell(world, u"function_TxtListSaveToFile@@@TxtData@@@.txt");
    EXPECT_EQ(world.files.contents["D:\\Books\\TxtData\\TxtList.txt"], c.record);
  }
}

TEST_F(NoteLists, Paths) {
  const struct {
    const char* name;
    Text executable;
    Text args;
    Journal expected;
  } cases[] = {
      {"slashes of the folder", u"D:\\Books\\Sample.exe", u"function_searchList@@@TxtData/2010",
       {"search D:\\Books\\TxtData\\2010\\*.txt", "setvar resultList="}},
      {"empty folder", u"D:\\Books\\Sample.exe", u"function_searchList", {"search D:\\Books\\*.txt", "setvar resultList="}},
      {"a separator in the folder is part of it", u"D:\\Books\\Sample.exe", u"function_searchList@@@a@@@b",
       {"search D:\\Books\\a@@@b\\*.txt", "setvar resultList="}},
      {"three backslashes in the list file's path become one", u"E:\\Book.exe",
       u"function_TxtListSaveToFile@@@@@@.txt", {"search E:\\*.txt", "files.write E:\\|TxtList.txt [&name=&]"}},
      {"the suffix keeps its separators", u"D:\\Books\\Sample.exe", u"function_TxtListSaveToFile@@@d@@@a@@@b",
       {"search D:\\Books\\d\\*.txt", "files.write D:\\Books\\|d\\TxtLista@@@b [&name=&]"}},
      {"characters the code page cannot hold are lost before the search", u"D:\\Books\\Sample.exe",
       u"function_TxtListSaveToFile@@@\u0E01@@@.txt", {"search D:\\Books\\?\\*.txt", "files.write D:\\Books\\|?\\TxtList.txt [&name=&]"}},
      {"no suffix field: ignored", u"D:\\Books\\Sample.exe", u"function_TxtListSaveToFile@@@TxtData", {}},
  };
  // The executable's folder is the root of every path. Slashes become backslashes. searchList
  // takes all the text after the first separator as its folder, while TxtListSaveToFile splits the
  // folder from the suffix at the second separator and keeps any further separators in the suffix.
  // Without a suffix field, nothing is journaled at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.executable = c.executable;
    EXPECT_EQ(AfterShell(world, c.args), c.expected);
  }
}

// Folders and list files are the book's own: ".." stops at its folder, and
// one that is not the book's lists nothing and writes nothing.
TEST_F(NoteLists, FoldersAndListFilesStayInTheBooksFolder) {
  const struct {
    const char* name;
    Text args;
    Journal expected;
  } cases[] = {
      {"a search climbing out", u"function_searchList@@@../outside", {"search D:\\Books\\outside\\*.txt", "setvar resultList="}},
      {"a list file climbing out", u"function_TxtListSaveToFile@@@..\\outside@@@\\..\\victim.doc",
       {"search D:\\Books\\outside\\*.txt", "files.write D:\\Books\\|outside\\victim.doc [&name=&]"}},
      {"a list file on another drive", u"function_TxtListSaveToFile@@@C:\\Users@@@.txt",
       {"refused function_TxtListSaveToFile: no folder outside the book's folder is used: C:\\Users"}},
      {"a search through a link", u"function_searchList@@@linked",
       {"refused function_searchList: no folder outside the book's folder is used: linked", "setvar resultList="}},
      {"a list file through a link", u"function_TxtListSaveToFile@@@TxtData@@@\\..\\linked\\x.pth",
       {"refused function_TxtListSaveToFile: no folder outside the book's folder is used: "
        "TxtData\\TxtList\\..\\linked\\x.pth"}},
  };
  // A .. is resolved and stops at the book's folder. So ..\outside with the suffix \..\victim.doc
  // gives outside\TxtList\..\victim.doc, and that resolves to outside\victim.doc.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake marks these two paths as leading outside the book's folder. A refused search still
    // sets resultList empty. A refused list file stops before any search or write, and its refusal
    // shows the folder joined with TxtList and the suffix before .. is resolved.
    world.files.leaving = {u"D:\\Books\\linked", u"D:\\Books\\TxtData\\linked\\x.pth"};
    EXPECT_EQ(AfterShell(world, c.args), c.expected);
  }
}

TEST_F(NoteLists, AListFileThatCannotBeWrittenIsDropped) {
  // The fake's write to this path fails: the journal marks the failure, and no content is kept.
  world.files.failingWrites = {"D:\\Books\\TxtData\\TxtList.txt"};
  EXPECT_EQ(AfterShell(world, u"function_TxtListSaveToFile@@@TxtData@@@.txt"),
            (Journal{"search D:\\Books\\TxtData\\*.txt",
                     "files.write D:\\Books\\|TxtData\\TxtList.txt [&name=memo1,memo2&] (fails)"}));
  EXPECT_TRUE(world.files.contents.empty());
}

TEST_F(NoteLists, InputParameter) {
  // The value comes from the environment's first argument, which is empty by default; the x after
  // the separator does not appear in it.
  EXPECT_EQ(AfterShell(world, u"function_InputParameter"), Journal{"setvar 변수명="});
  world.environment.argument1 = u"12 34";
  EXPECT_EQ(AfterShell(world, u"function_InputParameter@@@x"), Journal{"setvar 변수명=12 34"});
}

}  // namespace
}  // namespace vellix
