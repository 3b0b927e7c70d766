#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits.h>

#include <filesystem>
#include <string>

#include "os/FileSystemPath.h"
#include "support/TempFolder.h"

namespace vellix {
namespace {

// Books name their files as Windows finds them: any letter case, "\"
// between names, "." and ".." read from the text alone.
TEST(FileSystemPath, FindsWindowsNamesOnLinux) {
  testing::TempFolder dir;
  dir.Write("Sample_Page_Img/Contents/Pic.JPG", "p");
  dir.Write("OTHER/x.txt", "x");
  dir.Write("\xEA\xB0\x80\xEB\x82\x98/Memo.txt", "k");  // 가나/Memo.txt
  std::filesystem::create_directory(dir.Path() / "TxtData");
  const std::string root = dir.Path().string();
  const Text base = dir.TextPath();

  const struct {
    const char* name;
    Text path;
    std::string expected;
  } cases[] = {
      {"every component in another case", base + u"\\sample_page_img\\contents\\pic.jpg",
       root + "/Sample_Page_Img/Contents/Pic.JPG"},
      {"slashes and backslashes mixed", base + u"/SAMPLE_PAGE_IMG\\Contents/PIC.jpg",
       root + "/Sample_Page_Img/Contents/Pic.JPG"},
      {"Korean names in UTF-8, Latin part in another case", base + u"\\\uAC00\uB098\\MEMO.TXT",
       root + "/\xEA\xB0\x80\xEB\x82\x98/Memo.txt"},
      {"a missing name and what follows stay as spelled", base + u"\\Missing\\Pic.jpg", root + "/Missing/Pic.jpg"},
      {"a new file in an existing folder of another case", base + u"\\txtdata\\memo1.txt",
       root + "/TxtData/memo1.txt"},
      {".. climbs out of a folder that does not exist", base + u"\\NoSuchFolder\\..\\other\\X.TXT",
       root + "/OTHER/x.txt"},
      {".. climbs out of a folder found in another case", base + u"\\txtdata\\..\\other\\x.txt",
       root + "/OTHER/x.txt"},
      {".. beyond the book folder", base + u"\\Other\\..\\..\\" + FromUtf8(dir.Path().filename().string()) +
                                        u"\\other\\x.txt",
       root + "/OTHER/x.txt"},
      {"\".\" and doubled separators vanish", base + u"\\.\\\\other\\\\.\\x.txt", root + "/OTHER/x.txt"},
      {"a trailing separator is kept", base + u"\\TXTDATA\\", root + "/TxtData/"},
      {"the folder itself with a trailing \"\\.\"", base + u"\\TxtData\\.", root + "/TxtData"},
      {".. of the root is the root", u"\\..\\..\\", "/"},
      {"a relative path may start above its folder", u"..\\..\\NoSuchName", "../../NoSuchName"},
      {"a relative path that climbs back to its start", u"NoSuchName\\..", "."},
      {"empty", u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileSystemPath(c.path), c.expected);
  }
}

// Two names that differ only in case: the one spelled as asked wins, even
// when the other comes first in the folder.
TEST(FileSystemPath, ExactSpellingWinsOverAnotherCase) {
  testing::TempFolder dir;
  dir.Write("memo.txt", "lower");
  dir.Write("MEMO.txt", "upper");
  const std::string root = dir.Path().string();
  EXPECT_EQ(FileSystemPath(dir.TextPath(u"MEMO.txt")), root + "/MEMO.txt");
  EXPECT_EQ(FileSystemPath(dir.TextPath(u"memo.txt")), root + "/memo.txt");
  std::string other = FileSystemPath(dir.TextPath(u"Memo.TXT"));
  EXPECT_TRUE(other == root + "/memo.txt" || other == root + "/MEMO.txt") << other;
}

// A mounted file system is what a drive is on Windows: ".." stops at its
// root, so a memo name cannot climb off its medium. /proc is mounted on
// every Linux system.
TEST(FileSystemPath, DotDotStopsWhereAFileSystemIsMounted) {
  struct stat proc, root;
  ASSERT_EQ(stat("/proc", &proc), 0);
  ASSERT_EQ(stat("/", &root), 0);
  if (proc.st_dev == root.st_dev) GTEST_SKIP() << "/proc is not a file system of its own here";
  EXPECT_EQ(FileSystemPath(u"\\proc\\self\\..\\..\\..\\etc"), "/proc/etc");
  EXPECT_EQ(FileSystemPath(u"/proc/sys/../SELF"), "/proc/self");
}

// Paths a command can make as long as it likes: once a folder is missing,
// what follows stays as spelled; ".." still climbs back to folders that
// exist, whose names are then found again; a path longer than the system
// allows names no file, so nothing in it is corrected.
TEST(FileSystemPath, LongPathsKeepTheRules) {
  testing::TempFolder dir;
  dir.Write("Deep/Inner/File.txt", "x");
  const std::string root = dir.Path().string();
  const Text base = dir.TextPath();

  Text missing = base;
  std::string missingOut = root;
  for (int i = 0; i < 131072; ++i) {
    missing += u"\\a";
    missingOut += "/a";
  }
  EXPECT_EQ(FileSystemPath(missing + u"\\"), missingOut + "/");

  // Down and up again many times, each step found without regard to case.
  Text climbing = base;
  for (int i = 0; i < 65536; ++i) climbing += u"\\deep\\..";
  EXPECT_EQ(FileSystemPath(climbing + u"\\deep\\inner\\file.TXT"), root + "/Deep/Inner/File.txt");

  // Missing names far down, then back to the folder: found again.
  Text back = base + u"\\deep";
  for (int i = 0; i < 1000; ++i) back += u"\\x";
  for (int i = 0; i < 1000; ++i) back += u"\\..";
  EXPECT_EQ(FileSystemPath(back + u"\\INNER"), root + "/Deep/Inner");

  // A name past PATH_MAX is not looked up; climbing back below it, names are.
  const Text tooLong(PATH_MAX, u'y');
  EXPECT_EQ(FileSystemPath(base + u"\\" + tooLong + u"\\..\\deep"), root + "/Deep");
  EXPECT_EQ(FileSystemPath(base + u"\\" + Text(PATH_MAX, u'/') + u"deep"), root + "/Deep")
      << "doubled separators count as one";
}

}  // namespace
}  // namespace vellix
