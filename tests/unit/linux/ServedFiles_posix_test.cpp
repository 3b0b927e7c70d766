/*
 * Tests, with GoogleTest, how served files are chosen and opened. FindServedFile sorts an already
 * normalised path under one root (book, viewer, font or a medium's memo folder) or under none.
 * OpenRequest takes a page request through to an open descriptor on real temporary folders; a
 * refusal carries a reason and a missing file carries none. CheckMovie reads only the start of a
 * movie opened by OpenServed, and is tested on sparse files built by Movie, BinaryTag and
 * WriteSparse. Where links are expected to follow kernel support, KernelHasOpenat2 is asked first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "linux/MovieRequests.h"
#include "linux/ServedFiles.h"
#include "support/TempFolder.h"

namespace vellix::engine {
namespace {

using Root = ServedFile::Root;

// The rule alone, on paths as FileSystemPath gives them.
TEST(FindServedFile, WhichRootAPathFallsUnder) {
  // Roots are given as viewer, book, font, then pairs of medium and memo folder, some with a
  // trailing slash and some without; the cases expect the folder back without it. The last pair's
  // memo folder does not lie on its medium.
  const ServedRoots roots{"/opt/vellix/share/vellix",
                          "/home/r/Books/Sample/",
                          "/usr/share/fonts/nanum/NanumGothic.ttf",
                          {{"/media/r/STICK/", "/media/r/STICK/TxtData/"},
                           {"/media/r/OTHER", "/media/r/OTHER/txtdata"},
                           {"/media/r/BAD/", "/media/r/ELSEWHERE/TxtData/"}}};
  // folder, within and below default to empty, so a refused case names only its path and kNone.
  const struct {
    const char* path;
    Root root;
    const char* folder = "";
    const char* within = "";
    const char* below = "";
  } cases[] = {
      {"/home/r/Books/Sample/Sample.swf", Root::kBook, "/home/r/Books/Sample", "", "Sample.swf"},
      {"/home/r/Books/Sample/Sample_Page_Img/contents/p.swf", Root::kBook, "/home/r/Books/Sample", "",
       "Sample_Page_Img/contents/p.swf"},
      {"/opt/vellix/share/vellix/ruffle/ruffle.js", Root::kViewer, "/opt/vellix/share/vellix", "", "ruffle/ruffle.js"},
      {"/usr/share/fonts/nanum/NanumGothic.ttf", Root::kFont, "/usr/share/fonts/nanum/NanumGothic.ttf", "", ""},
      {"/media/r/STICK/TxtData/memo1.txt", Root::kMemo, "/media/r/STICK", "TxtData", "memo1.txt"},
      {"/media/r/STICK/TxtData/sub/m.txt", Root::kMemo, "/media/r/STICK", "TxtData", "sub/m.txt"},
      {"/media/r/OTHER/txtdata/m.txt", Root::kMemo, "/media/r/OTHER", "txtdata", "m.txt"},
      // Refused: outside every root, a root itself, a name that only
      // begins like a root, and paths that are not as FileSystemPath
      // gives them.
      {"/etc/passwd", Root::kNone},
      {"/home/r/Books/Sample", Root::kNone},
      {"/home/r/Books/SampleX/a.txt", Root::kNone},
      {"/home/r/Books/a.txt", Root::kNone},
      {"/usr/share/fonts/nanum/Other.ttf", Root::kNone},
      {"/usr/share/fonts/nanum/NanumGothic.ttf/x", Root::kNone},
      {"/media/r/STICK/TxtData", Root::kNone},
      {"/media/r/STICK/sibling.txt", Root::kNone},
      {"/media/r/STICK/TxtData2/other.txt", Root::kNone},
      {"/media/r/ELSEWHERE/TxtData/m.txt", Root::kNone},  // a memo folder off its medium counts for nothing
      {"/proc/self/root/home/r/Books/Sample/a.txt", Root::kNone},
      {"/home/r/Books/Sample/../Other/a.txt", Root::kNone},
      {"/home/r/Books/Sample/./a.txt", Root::kNone},
      {"/home/r/Books/Sample//a.txt", Root::kNone},
      {"/home/r/Books/Sample/sub/", Root::kNone},
      {"/home/r/Books/Sample/..", Root::kNone},
      {"home/r/Books/Sample/a.txt", Root::kNone},
      {"", Root::kNone},
      {"/", Root::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ServedFile file = FindServedFile(c.path, roots);
    EXPECT_EQ(file.root, c.root);
    // A refused path's other fields are not compared.
    if (c.root == Root::kNone) continue;
    EXPECT_EQ(file.folder, c.folder);
    EXPECT_EQ(file.within, c.within);
    EXPECT_EQ(file.below, c.below);
  }
  // The length 24 is passed so that the NUL is kept: 21 bytes of folder, then 'a', NUL and 'b'. A
  // string built from the literal alone would stop at the NUL.
  EXPECT_FALSE(FindServedFile(std::string("/home/r/Books/Sample/a\0b", 24), roots).ok());
  // The font root is empty here, so the path that was a font above now falls under no root.
  EXPECT_FALSE(FindServedFile("/usr/share/fonts/nanum/NanumGothic.ttf", ServedRoots{"/v", "/b", "", {}}).ok());
  // With "/" as the book root, "/x/y" yields below "x/y" with no leading separator.
  EXPECT_EQ(FindServedFile("/x/y", ServedRoots{"", "/", "", {}}).below, "x/y") << "a book at the root of all";
}

// O_PATH opens without reading, and RESOLVE_BENEATH on "." cannot leave the working folder, so the
// call fails only where the kernel lacks openat2. The descriptor is closed at once, because only
// success matters.
bool KernelHasOpenat2() {
  open_how how{};
  how.flags = O_PATH;
  how.resolve = RESOLVE_BENEATH;
  const long fd = syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
  if (fd >= 0) close(static_cast<int>(fd));
  return fd >= 0;
}

// The whole way from a request of the page to an open file, on real
// folders: every trick that leads out is refused, what is not there is
// missing without a word, and what may be read is read.
TEST(OpenRequest, EveryWayOutIsRefused) {
  testing::TempFolder dir;
  namespace fs = std::filesystem;
  const std::string root = dir.Path().string();
  const std::string book = root + "/book", medium = root + "/stick", viewer = root + "/share";
  dir.Write("book/Sample.swf", "movie");
  dir.Write("book/inside.txt", "inside");
  dir.Write("book/Sub/Deep.txt", "deep");
  dir.Write("outside.txt", "outside");
  // book2 begins with the same letters as book, to catch a root matched as a bare prefix.
  dir.Write("book2/other.txt", "neighbour");
  dir.Write("stick/TxtData/memo.txt", "memo");
  dir.Write("stick/secret.txt", "not a memo");
  dir.Write("share/player.html", "page");
  fs::create_directory(book + "/folder");
  fs::create_symlink("inside.txt", book + "/link-in.txt");
  // This link leaves Sub by ".." but ends inside the book folder.
  fs::create_symlink("Sub/../inside.txt", book + "/link-around.txt");
  fs::create_symlink(book + "/inside.txt", book + "/link-absolute.txt");
  fs::create_symlink("../outside.txt", book + "/link-out.txt");
  fs::create_symlink("/etc/passwd", book + "/passwd");
  fs::create_symlink("/proc/self/root/etc/passwd", book + "/proc-passwd");
  fs::create_symlink("..", book + "/up");
  fs::create_symlink("/dev/zero", book + "/zero.swf");
  // Opening a FIFO for reading blocks until a writer appears, so it must be refused before it is
  // read.
  ASSERT_EQ(mkfifo((book + "/fifo.swf").c_str(), 0600), 0);
  {
    std::FILE* big = std::fopen((book + "/big.flv").c_str(), "wb");
    ASSERT_TRUE(big);
    // The file is one byte over kServedFileLimit, and ftruncate makes it without writing any data.
    ASSERT_EQ(ftruncate(fileno(big), static_cast<off_t>(kServedFileLimit + 1)), 0);  // sparse
    std::fclose(big);
  }
  fs::create_symlink("/etc/passwd", medium + "/TxtData/passwd.txt");
  fs::create_symlink("../secret.txt", medium + "/TxtData/up.txt");
  fs::create_directories(root + "/stick2");
  // The memo folder itself is a link to "/", and the link at 127 points into another medium.
  fs::create_symlink("/", root + "/stick2/TxtData");
  fs::create_directories(root + "/stick3");
  fs::create_symlink("../stick", root + "/stick3/TxtData");

  // The viewer root has no trailing slash and the book root has one; both are expected to work.
  const ServedRoots roots{viewer, book + "/", "", {{medium + "/", medium + "/TxtData/"},
                                                   {root + "/stick2/", root + "/stick2/TxtData/"},
                                                   {root + "/stick3/", root + "/stick3/TxtData/"}}};
  // These one-byte markers stand for an outcome rather than text, and no test file's text equals
  // either of them.
  const std::string missing = "\x01", refused = "\x02";
  // Links that stay in the book folder open only where openat2 exists; otherwise the cases expect
  // them refused.
  const bool beneathFollowsLinks = KernelHasOpenat2();
  const struct {
    const char* what;
    std::string request;
    std::string expected;  // the file's text, or missing or refused
  } cases[] = {
      {"a file of the book", book + "/inside.txt", "inside"},
      {"names in other letter case", book + "/SUB/deep.TXT", "deep"},
      {"a backslash, encoded", book + "/Sub%5CDeep.txt", "deep"},
      {"the viewer's page", viewer + "/player.html", "page"},
      {"a memo", medium + "/TxtData/memo.txt", "memo"},
      {"a memo in other letter case", medium + "/txtdata/MEMO.TXT", "memo"},
      {"a link that stays in the book folder", book + "/link-in.txt", beneathFollowsLinks ? "inside" : refused},
      {"a link that climbs and comes back", book + "/link-around.txt", beneathFollowsLinks ? "inside" : refused},
      {"a missing file", book + "/missing.txt", missing},
      {"a missing folder", book + "/nothing/here.txt", missing},
      {"a missing memo", medium + "/TxtData/none.txt", missing},
      {"/etc/passwd", "/etc/passwd", refused},
      {"a file beside the book folder", root + "/outside.txt", refused},
      {"a folder that begins like the book folder", root + "/book2/other.txt", refused},
      {"..", book + "/../outside.txt", refused},
      {".. encoded", book + "/%2E%2E/outside.txt", refused},
      {"a slash encoded", book + "/..%2Foutside.txt", refused},
      {"backslashes encoded", book + "/Sub%5C..%5C..%5Coutside.txt", refused},
      {"a NUL", book + "/inside.txt%00.swf", refused},
      {"not absolute", "inside.txt", refused},
      {"through /proc/self", "/proc/self/root" + book + "/inside.txt", refused},
      {"through /proc/self/cwd", "/proc/self/cwd/inside.txt", refused},
      {"the book folder itself", book, refused},
      {"a folder", book + "/folder", refused},
      {"a link to a file in the book folder by its absolute path", book + "/link-absolute.txt", refused},
      {"a link out", book + "/link-out.txt", refused},
      {"a link to /etc/passwd", book + "/passwd", refused},
      {"a link through /proc/self", book + "/proc-passwd", refused},
      {"a linked folder out", book + "/up/outside.txt", refused},
      {"a link to a device", book + "/zero.swf", refused},
      {"a FIFO", book + "/fifo.swf", refused},
      {"a file above the limit", book + "/big.flv", refused},
      {"a medium's file beside its memo folder", medium + "/secret.txt", refused},
      {"a link in the memo folder to /etc/passwd", medium + "/TxtData/passwd.txt", refused},
      {"a link in the memo folder to the medium's root", medium + "/TxtData/up.txt", refused},
      {"a memo folder that is a link to /", root + "/stick2/TxtData/etc/passwd", refused},
      {"a memo folder that is a link to another medium", root + "/stick3/TxtData/memo.txt", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string named;
    // named is passed by reference to OpenRequest, and this test does not check it.
    const OpenedFile file = OpenRequest(c.request, roots, named);
    if (c.expected == refused) {
      EXPECT_FALSE(file.ok());
      // A refused request and a missing file both fail ok(); only the refusal text tells them
      // apart, non-empty for the one and empty for the other.
      EXPECT_FALSE(file.refusal().empty()) << "refused without a reason";
    } else if (c.expected == missing) {
      EXPECT_FALSE(file.ok());
      EXPECT_EQ(file.refusal(), "") << "a missing file is no refusal";
    } else {
      ASSERT_TRUE(file.ok()) << file.refusal();
      EXPECT_EQ(file.size(), c.expected.size());
      std::string text(file.size(), '\0');
      // pread at offset 0 reads the whole file without moving the descriptor's offset.
      EXPECT_EQ(pread(file.fd(), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
      EXPECT_EQ(text, c.expected);
      // The descriptor must carry close-on-exec, so that a child started by exec does not inherit
      // it.
      EXPECT_EQ(fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
  }
}

// A movie file from its parts: "FWS", version 8, the file's length, a
// stage of nothing at 24 frames a second, one frame; `tags` after the
// background colour.
std::string Movie(const std::string& tags) {
  std::string body = std::string("\x00", 1) + std::string("\x00\x18\x01\x00", 4) + "\x43\x02\x12\x34\x56" + tags;
  // The 8 counts "FWS", the version byte and the four length bytes that follow them.
  const std::uint32_t length = static_cast<std::uint32_t>(8 + body.size());
  std::string m = "FWS\x08";
  // The length is written low byte first; for example, 300 becomes the bytes 0x2C, 0x01, 0, 0.
  for (int i = 0; i < 4; ++i) m += static_cast<char>((length >> (8 * i)) & 0xFF);
  return m + body;
}

std::string BinaryTag(std::uint32_t length) {
  std::string tag = "\xFF\x15";  // DefineBinaryData, long form
  for (int i = 0; i < 4; ++i) tag += static_cast<char>((length >> (8 * i)) & 0xFF);
  return tag;
}

// The explicit length 2 keeps the zero bytes, where a constructor taking a C string would stop at
// the first NUL.
const std::string kShowFrame("\x40\x00", 2), kEnd("\x00\x00", 2);

// A movie file as large as `size`: `start` and then zeros, none of them
// written.
std::string WriteSparse(const testing::TempFolder& dir, const std::string& name, const std::string& start,
                        std::uint64_t size) {
  const std::string path = dir.Write(name, start).string();
  // truncate extends the file with zeros that take no disk space, so a file hundreds of MiB long
  // costs almost nothing.
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
  return path;
}

// The movie check reads the start of a file, up to its limit, and never
// waits for anything that is not a regular file.
TEST(CheckMovie, FromTheStartOfTheFileOnly) {
  testing::TempFolder dir;
  const std::string root = dir.Path().string();
  const ServedRoots roots{"", root, "", {}};
  // 200 << 20 is 209,715,200 bytes.
  const std::uint64_t large = 200u << 20;
  // Frame 1 first, then a large tag: the check needs only the first bytes.
  const std::string early = Movie(kShowFrame + BinaryTag(static_cast<std::uint32_t>(large)));
  std::string earlyFile = early;
  {
    // The file length in the header is the file's own.
    const std::uint64_t total = early.size() + large + kEnd.size();
    // Bytes 4 to 7 of the header are overwritten so that the stated length equals the sparse
    // file's real size.
    for (int i = 0; i < 4; ++i) earlyFile[4 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    WriteSparse(dir, "early.swf", earlyFile, total);
  }
  // A first frame beyond what the check reads.
  const std::uint32_t past = static_cast<std::uint32_t>(kMovieCheckLimit + (1u << 20));
  std::string lateFile = Movie(BinaryTag(past));
  {
    // kShowFrame and kEnd are counted in the length but never written; the file ends in zeros.
    const std::uint64_t total = lateFile.size() + past + kShowFrame.size() + kEnd.size();
    for (int i = 0; i < 4; ++i) lateFile[4 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    WriteSparse(dir, "late.swf", lateFile, total);
  }
  dir.Write("small.swf", Movie(kShowFrame + kEnd));
  dir.Write("text.swf", "not a movie");
  ASSERT_EQ(mkfifo((root + "/fifo.swf").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root + "/zero.swf");

  const struct {
    const char* name;
    bool playable;
  } cases[] = {
      {"small.swf", true}, {"early.swf", true}, {"late.swf", false},  {"text.swf", false},
      {"fifo.swf", false}, {"zero.swf", false}, {"missing.swf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // OpenServed's result goes straight to CheckMovie, even for missing.swf, which must come back
    // not playable.
    const MovieKind kind = CheckMovie(OpenServed(root + "/" + c.name, roots));
    EXPECT_EQ(kind.playable, c.playable);
    if (c.playable) {
      EXPECT_FALSE(kind.actionScript3);
      // This matches the three colour bytes that Movie writes after the stage.
      EXPECT_EQ(kind.background, 0x123456u);
    }
  }
}

TEST(RefusalLine, NamesThePathReadably) {
  EXPECT_EQ(RefusalLine("/b/x.swf", "a FIFO"), "refused: a FIFO: /b/x.swf");
  // The newline, the backslash and the 0x7F byte are each shown as \x followed by two hex digits,
  // so the log line stays on one line.
  EXPECT_EQ(RefusalLine("/b/a\nb\\c\x7F", "why"), "refused: why: /b/a\\x0Ab\\x5Cc\\x7F");
  // The path is "/" plus 300000 letters, 300001 bytes in all; the line is expected to be cut under
  // 300 characters and to give that byte count.
  const std::string line = RefusalLine("/" + std::string(300000, 'a'), "why");
  EXPECT_LT(line.size(), 300u);
  EXPECT_NE(line.find("(300001 bytes)"), std::string::npos) << line;
}

}  // namespace
}  // namespace vellix::engine
