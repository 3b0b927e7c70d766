#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/Fakes.h"
#include "commands/NoteLists.h"
#include "commands/TextFile.h"
#include "os/Ports_posix.h"
#include "support/TempFolder.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's own; program paths into it are written as a
// book written for Windows names them: "\" between names, code page 949.
class InTempFolder : public ::testing::Test {
 protected:
  // `name` uses "\" below the folder, as the core builds paths.
  std::string Ansi(const Text& name) const { return ToAnsi(dir_.TextPath() + u"\\" + name); }
  // The same name as a book's path, resolved below the folder as its root.
  ConfinedPath In(const Text& name) const { return *ResolveBeneath(dir_.TextPath() + u"/", name); }
  fs::path Native(const std::string& utf8) const { return dir_.Path() / utf8; }
  void MakeFile(const std::string& utf8, const std::string& bytes = "x") const { dir_.Write(utf8, bytes); }
  void MakeFolder(const std::string& utf8) const { fs::create_directories(Native(utf8)); }
  std::optional<std::string> Read(const std::string& utf8) const {
    if (!fs::is_regular_file(Native(utf8))) return std::nullopt;
    return testing::TempFolder::Read(Native(utf8));
  }
  // The names in a folder, sorted.
  std::vector<std::string> Entries(const std::string& utf8 = std::string()) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(utf8.empty() ? dir_.Path() : Native(utf8)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  mode_t Mode(const std::string& utf8) const {
    struct stat st;
    EXPECT_EQ(stat(Native(utf8).c_str(), &st), 0) << utf8;
    return st.st_mode & 07777;
  }
  const testing::TempFolder& Dir() const { return dir_; }

 private:
  testing::TempFolder dir_;
};

// Makes every write past `bytes` fail as on a full medium, for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

using LinuxFilesTest = InTempFolder;
using LinuxFileSearchTest = InTempFolder;

TEST_F(LinuxFilesTest, WritesExactBytesUnderWindowsNames) {
  LinuxFiles files;
  MakeFolder("TxtData");
  MakeFile("TxtData/MEMO1.TXT", "an older and longer text");

  // The existing file is found in another case and replaced, not joined by a
  // second file of the same name.
  const std::string memo("Hello\r\nWorld", 12);
  ASSERT_TRUE(files.Write(In(u"txtdata\\memo1.txt"), memo));
  EXPECT_EQ(Read("TxtData/MEMO1.TXT"), memo);
  EXPECT_EQ(Entries("TxtData"), std::vector<std::string>{"MEMO1.TXT"});

  // A Korean name in code page 949 is stored as UTF-8; the content keeps
  // its code page bytes.
  ASSERT_TRUE(WriteTextFile(files, In(u"TxtData\\\uAC00\uB098.txt"), ToAnsi(u"\uAC00\uB098\n")));
  EXPECT_EQ(Read("TxtData/\xEA\xB0\x80\xEB\x82\x98.txt"), std::string("\xB0\xA1\xB3\xAA\r\n"));

  // Empty bytes give an empty file.
  ASSERT_TRUE(files.Write(In(u"TXTDATA\\Memo1.txt"), ""));
  EXPECT_EQ(Read("TxtData/MEMO1.TXT"), std::string());

  // A path that climbs with ".." through a folder that is not there.
  ASSERT_TRUE(files.Write(In(u"Nowhere\\..\\TxtData\\up.txt"), "u"));
  EXPECT_EQ(Read("TxtData/up.txt"), std::string("u"));
}

TEST_F(LinuxFilesTest, FailedWritesReportFalse) {
  LinuxFiles files;
  MakeFolder("folder.txt");
  MakeFile("plain.txt");
  const Text root = Dir().TextPath() + u"/";
  const struct {
    const char* name;
    ConfinedPath path;
  } cases[] = {
      {"missing folder", In(u"missing\\memo.txt")},
      {"a folder in the file's place", In(u"FOLDER.TXT")},
      {"a path through a regular file", In(u"plain.txt\\memo.txt")},
      {"a zero character in the name", ConfinedPath{root, u"plain.txt" + Text(1, u'\0') + u"x"}},
      {"the root itself", ConfinedPath{root, Text()}},
      // A device is no file to replace, not even one that takes every byte.
      {"a device", ConfinedPath{u"/dev/", u"null"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(files.Write(c.path, "memo"));
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.txt", "plain.txt"}));
  EXPECT_EQ(Read("plain.txt"), std::string("x"));
}

TEST_F(LinuxFilesTest, WriteOnAFullMediumFailsAndTheTextWriterLeavesNoFile) {
  LinuxFiles files;
  const std::string memo(64 * 1024, 'm');
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(files.Write(In(u"raw.txt"), memo));
    EXPECT_FALSE(WriteTextFile(files, In(u"memo.txt"), memo));
  }
  EXPECT_EQ(Read("memo.txt"), std::nullopt);
}

// A save that fails on a full medium leaves the earlier memo of that name
// whole, and no temporary file beside it.
TEST_F(LinuxFilesTest, AFailedWriteKeepsTheEarlierFile) {
  LinuxFiles files;
  MakeFile("TxtData/memo.txt", "the earlier memo");
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(WriteTextFile(files, In(u"TxtData\\memo.txt"), std::string(64 * 1024, 'm')));
  }
  EXPECT_EQ(Read("TxtData/memo.txt"), std::string("the earlier memo"));
  EXPECT_EQ(Entries("TxtData"), std::vector<std::string>{"memo.txt"});
  EXPECT_TRUE(files.Write(In(u"TxtData\\memo.txt"), "new"));
  EXPECT_EQ(Read("TxtData/memo.txt"), std::string("new"));
  EXPECT_EQ(Entries("TxtData"), std::vector<std::string>{"memo.txt"});
}

TEST_F(LinuxFilesTest, WriteIntoAReadOnlyFolderFails) {
  // Permission bits do not stop the superuser; the other failure tests do
  // not depend on them.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder is still writable";
  LinuxFiles files;
  MakeFolder("locked");
  fs::permissions(Native("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(files.Write(In(u"Locked\\memo.txt"), "m"));
  EXPECT_FALSE(files.CreateFolder(In(u"Locked\\sub")));
  EXPECT_EQ(Read("locked/memo.txt"), std::nullopt);
}

TEST_F(LinuxFilesTest, CopyReplacesTheDestination) {
  LinuxFiles files;
  MakeFile("Book_Page_Img/Contents/Report.HWP", "new");
  MakeFile("Saved/report.hwp", "the old and longer report");
  fs::permissions(Native("Saved/report.hwp"), fs::perms(0600));

  EXPECT_TRUE(files.Copy(In(u"book_page_img\\contents\\report.hwp"), Ansi(u"saved\\REPORT.hwp")));
  EXPECT_EQ(Read("Saved/report.hwp"), std::string("new"));
  EXPECT_EQ(Entries("Saved"), std::vector<std::string>{"report.hwp"});
  EXPECT_EQ(Mode("Saved/report.hwp"), 0600u) << "a replaced file keeps its permissions";

  // A new file: readable and writable as the umask allows; a program stays
  // executable.
  mode_t mask = umask(022);
  MakeFile("tool.sh", "#!/bin/sh\n");
  fs::permissions(Native("tool.sh"), fs::perms(0755));
  EXPECT_TRUE(files.Copy(In(u"Book_Page_Img\\Contents\\Report.HWP"), Ansi(u"Saved\\\uAC00.hwp")));
  EXPECT_TRUE(files.Copy(In(u"TOOL.SH"), Ansi(u"Saved\\tool.sh")));
  umask(mask);
  EXPECT_EQ(Read("Saved/\xEA\xB0\x80.hwp"), std::string("new"));
  EXPECT_EQ(Mode("Saved/\xEA\xB0\x80.hwp"), 0644u);
  EXPECT_EQ(Mode("Saved/tool.sh"), 0755u);

  // A file copied onto itself is still whole.
  EXPECT_TRUE(files.Copy(In(u"saved\\report.hwp"), Ansi(u"Saved\\report.hwp")));
  EXPECT_EQ(Read("Saved/report.hwp"), std::string("new"));
}

TEST_F(LinuxFilesTest, FailedCopyLeavesTheDestinationAsItWas) {
  LinuxFiles files;
  MakeFile("big.wmv", std::string(256 * 1024, 'v'));
  MakeFile("Saved/movie.wmv", "the reader's own file");
  MakeFolder("Saved/folder.wmv");
  MakeFolder("Source.wmv");
  ASSERT_EQ(mkfifo(Native("pipe.wmv").c_str(), 0600), 0);
  const struct {
    const char* name;
    ConfinedPath source;
    std::string destination;
  } cases[] = {
      {"missing source", In(u"absent.wmv"), Ansi(u"Saved\\movie.wmv")},
      {"source is a folder", In(u"source.wmv"), Ansi(u"Saved\\movie.wmv")},
      {"source is a device that never ends", ConfinedPath{u"/dev/", u"zero"}, Ansi(u"Saved\\movie.wmv")},
      // Refused at once: opening a pipe for reading would wait for a writer.
      {"source is a pipe", In(u"pipe.wmv"), Ansi(u"Saved\\movie.wmv")},
      {"destination folder missing", In(u"big.wmv"), Ansi(u"Nowhere\\movie.wmv")},
      {"destination is a folder", In(u"big.wmv"), Ansi(u"saved\\FOLDER.WMV")},
      {"destination names a folder", In(u"big.wmv"), Ansi(u"Saved\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(files.Copy(c.source, c.destination));
  }
  {
    // The medium fills up halfway through the copy.
    FileSizeLimit full(64 * 1024);
    EXPECT_FALSE(files.Copy(In(u"big.wmv"), Ansi(u"Saved\\movie.wmv")));
    EXPECT_FALSE(files.Copy(In(u"big.wmv"), Ansi(u"Saved\\new.wmv")));
  }
  EXPECT_EQ(Read("Saved/movie.wmv"), std::string("the reader's own file"));
  // No partial destination and no temporary file is left behind.
  EXPECT_EQ(Entries("Saved"), (std::vector<std::string>{"folder.wmv", "movie.wmv"}));
  EXPECT_TRUE(fs::is_empty(Native("Saved/folder.wmv")));
}

TEST_F(LinuxFilesTest, FoldersAreCreatedOneLevel) {
  LinuxFiles files;
  EXPECT_TRUE(files.CreateFolder(In(u"TxtData")));
  EXPECT_FALSE(files.CreateFolder(In(u"TXTDATA")));  // there already, in another case
  EXPECT_FALSE(files.CreateFolder(In(u"a\\b")));
  EXPECT_TRUE(files.CreateFolder(In(u"txtdata\\\uB178\uD2B8")));
  EXPECT_TRUE(fs::is_directory(Native("TxtData/\xEB\x85\xB8\xED\x8A\xB8")));
}

// Links inside a book's folder (or a memo folder) work while they stay
// inside it; one that leads out makes the file count as missing for every
// operation, reading and writing alike.
TEST_F(LinuxFilesTest, LinksThatLeadOutOfTheRootAreNotFollowed) {
  MakeFile("outside/secret.txt", "the reader's own file");
  MakeFile("Book/Docs/a.pdf", "pdf");
  MakeFolder("Book/TxtData");
  fs::create_symlink("Docs", Native("Book/Inner"));                 // stays inside
  fs::create_symlink(Native("outside"), Native("Book/Away"));       // absolute, out
  fs::create_symlink("../../outside", Native("Book/Docs/Up"));      // relative, out
  fs::create_symlink("/", Native("Book/Root"));                     // the whole system
  fs::create_symlink(Native("outside/secret.txt"), Native("Book/TxtData/memo.txt"));
  const Text root = Dir().TextPath() + u"/Book/";
  auto at = [&root](const Text& below) { return *ResolveBeneath(root, below); };

  LinuxFiles files;
  EXPECT_FALSE(files.Leaves(at(u"inner\\A.PDF")));
  EXPECT_FALSE(files.Leaves(at(u"absent\\x.pdf")));
  EXPECT_TRUE(files.Copy(at(u"Inner\\a.pdf"), Ansi(u"copied.pdf")));
  EXPECT_EQ(Read("copied.pdf"), std::string("pdf"));

  const Text leading[] = {u"Away\\secret.txt", u"docs\\up\\secret.txt", u"Root\\etc\\passwd", u"TxtData\\memo.txt"};
  for (const Text& below : leading) {
    SCOPED_TRACE(ToUtf8(below));
    EXPECT_TRUE(files.Leaves(at(below)));
    EXPECT_FALSE(files.Copy(at(below), Ansi(u"stolen.txt")));
    EXPECT_FALSE(files.Write(at(below), "overwritten"));
  }
  // A new file in a folder that a link leads out to.
  for (const Text& folder : {u"Away", u"Docs\\Up", u"Root\\tmp"}) {
    SCOPED_TRACE(ToUtf8(folder));
    EXPECT_FALSE(files.Write(at(Text(folder) + u"\\new.txt"), "n"));
  }
  EXPECT_FALSE(files.CreateFolder(at(u"Away\\made")));
  EXPECT_TRUE(LinuxFileSearch().Find(at(u"Away"), u"*").empty());
  EXPECT_TRUE(LinuxFileSearch().Find(at(u"Root\\etc"), u"*").empty());

  EXPECT_EQ(Read("outside/secret.txt"), std::string("the reader's own file"));
  EXPECT_EQ(Entries("outside"), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(Read("stolen.txt"), std::nullopt);
}

TEST(MatchesWildcard, WindowsPatterns) {
  const struct {
    Text pattern;
    Text name;
    bool matches;
  } cases[] = {
      {u"*.txt", u"memo.txt", true},
      {u"*.txt", u"MEMO.TXT", true},
      {u"*.TXT", u"memo.Txt", true},
      {u"*.txt", u".txt", true},
      {u"*.txt", u"notes.backup.txt", true},
      {u"*.txt", u"x.txtx", false},
      {u"*.txt", u"memo.txt.bak", false},
      {u"*.txt", u"txt", false},
      {u"*.txt", u"memo_txt", false},
      {u"memo?.txt", u"memo1.txt", true},
      {u"memo?.txt", u"memo.txt", false},
      {u"memo?.txt", u"memo12.txt", false},
      {u"?.txt", u"\uAC00.txt", true},  // one character, not one byte
      {u"*aab", u"aaab", true},         // the star gives back what it took
      {u"a*b*c", u"abxbxc", true},
      {u"a*b*c", u"abxbxcx", false},
      {u"*", u"anything", true},
      {u"**", u"x", true},
      {u"memo.txt", u"Memo.TXT", true},
      {u"memo.txt", u"memo.tx", false},
      {u"", u"memo.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern + u" ~ " + c.name));
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches);
  }
}

TEST_F(LinuxFileSearchTest, ListsMatchingEntriesInDirectoryOrder) {
  for (const char* name : {"a.txt", "B.TXT", "c.Txt", ".hidden.txt", "x.txtx", "memo.txt.bak", "txt", "notes.doc",
                           "\xEA\xB0\x80\xEB\x82\x98.txt", "Sub/inner.txt"})
    MakeFile(std::string("Notes/") + name);
  MakeFolder("Notes/old.txt");

  LinuxFileSearch search;
  std::vector<Text> found = search.Find(In(u"notes"), u"*.txt");
  // Nothing sorted: the order is the folder's own.
  std::vector<Text> inFolderOrder;
  for (const auto& entry : fs::directory_iterator(Native("Notes"))) {
    Text name = FromUtf8(entry.path().filename().string());
    if (MatchesWildcard(name, u"*.txt")) inFolderOrder.push_back(name);
  }
  EXPECT_EQ(found, inFolderOrder);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<Text>{u".hidden.txt", u"B.TXT", u"a.txt", u"c.Txt", u"old.txt", u"\uAC00\uB098.txt"}));

  // Every entry but "." and "..", through a folder reached by "..".
  std::vector<Text> all = search.Find(In(u"Nowhere\\..\\NOTES"), u"*");
  EXPECT_EQ(all.size(), 11u);
  EXPECT_EQ(std::count(all.begin(), all.end(), Text(u".")), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), Text(u"..")), 0);

  EXPECT_TRUE(search.Find(In(u"absent"), u"*.txt").empty());
  EXPECT_TRUE(search.Find(In(u"Notes\\a.txt"), u"*").empty());
}

// The list commands over the real file system: a folder of another case, a
// Korean folder, the list file in code page 949.
TEST_F(LinuxFileSearchTest, ListCommandsOverRealFolders) {
  MakeFile("TxtData/memo1.txt");
  MakeFile("TxtData/MEMO2.TXT");
  MakeFolder("TxtData/old.txt");
  MakeFile("\xEB\x85\xB8\xED\x8A\xB8/\xEA\xB0\x80.txt");  // 노트/가.txt

  testing::FakeWorld world;
  world.executable = Dir().TextPath(u"Sample.exe");
  LinuxFiles files;
  LinuxFileSearch search;
  CommandPorts fakes = world.Ports();
  CommandPorts ports{fakes.book,          fakes.window,         fakes.movie,    fakes.popups,
                     fakes.shell,         fakes.imgSaveDialog,  fakes.fileSaveDialog, fakes.messages,
                     files,               search,               fakes.drives,   fakes.environment,
                     fakes.refusals};

  TxtListSaveToFile(u"txtdata@@@.txt", ports);
  std::optional<std::string> record = Read("TxtData/TxtList.txt");
  ASSERT_TRUE(record.has_value());
  std::string names = record->substr(6, record->size() - 7);
  std::vector<std::string> listed;
  for (std::size_t at = 0; at <= names.size();) {
    std::size_t comma = std::min(names.find(',', at), names.size());
    listed.push_back(names.substr(at, comma - at));
    at = comma + 1;
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(record->substr(0, 6), "&name=");
  EXPECT_EQ(record->back(), '&');
  EXPECT_EQ(listed, (std::vector<std::string>{"MEMO2", "memo1", "old"}));

  TxtListSaveToFile(u"\uB178\uD2B8@@@.txt", ports);
  EXPECT_EQ(Read("\xEB\x85\xB8\xED\x8A\xB8/TxtList.txt"), std::string("&name=\xB0\xA1&"));

  world.journal.clear();
  SearchList(u"TXTDATA", ports);
  ASSERT_EQ(world.journal.size(), 1u);
  EXPECT_NE(world.journal[0].find("TxtList.txt@@@"), std::string::npos) << world.journal[0];

  // A list file for a missing folder is dropped without a trace.
  TxtListSaveToFile(u"absent@@@.txt", ports);
  EXPECT_FALSE(fs::exists(Native("absent")));
}

}  // namespace
}  // namespace vellix
