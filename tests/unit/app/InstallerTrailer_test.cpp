/*
 * Checks the lookup of an installer appended to an executable and closed by a four-byte length
 * trailer, plus the file access it reads through. FileApis yields the C runtime streams and, on
 * Windows only, the start-up check's own file code, and every test loops over that list so each
 * case runs against each reader and writer. Cases are built as strings, written to a TempFolder,
 * reopened through the API under test, and then passed to FindAppendedInstaller with the length
 * that the file itself reports.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InstallerTrailer.h"
#include "app/StdioFile.h"
#include "support/TempFolder.h"
#ifdef _WIN32
#include "app/InstallerFiles_win.h"
#endif

namespace vellix {
namespace {

using namespace std::string_literals;
using testing::TempFolder;

// EncodeTrailer's bytes as a string, so a case can be put together by concatenation; the
// multi-byte case below pins the byte order of these four bytes.
std::string Trailer(std::uint32_t n) {
  auto t = EncodeTrailer(n);
  return std::string(t.begin(), t.end());
}

// Both ways of reading and writing the installer's files: C runtime streams
// (the book tool, native builds) and, on Windows, the start-up check's own.
struct FileApi {
  const char* name;
  std::function<std::unique_ptr<ReadableFile>(const std::string& path)> open;
  std::function<bool(const std::string& path, const std::string& bytes)> write;
};

// The C runtime entry is in the list on every platform; the second entry exists only in Windows
// builds, so elsewhere each loop runs once.
std::vector<FileApi> FileApis() {
  std::vector<FileApi> apis = {
      {"C runtime streams", [](const std::string& path) -> std::unique_ptr<ReadableFile> { return StdioFile::Open(path); },
       [](const std::string& path, const std::string& bytes) { return WriteWholeFile(path, bytes.data(), bytes.size()); }},
  };
#ifdef _WIN32
  apis.push_back({"start-up check's files",
                  [](const std::string& path) { return WinInstallerFiles().OpenForReading(path); },
                  [](const std::string& path, const std::string& bytes) {
                    return WinInstallerFiles().WriteWholeFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
                  }});
#endif
  return apis;
}

// A failed read is recorded through EXPECT_TRUE, but the buffer is still returned so that the
// comparison after it also reports.
std::string ReadBack(ReadableFile& file, std::uint64_t offset, std::uint32_t length) {
  std::string bytes(length, '\0');
  EXPECT_TRUE(file.ReadAt(offset, &bytes[0], length));
  return bytes;
}

TEST(InstallerTrailer, FindsTheInstallerInRealFiles) {
  // The s suffix keeps the embedded zero bytes; a plain literal would end the string at the first
  // \x00.
  const std::string program = "MZ viewer image\x00\x01\x02"s;
  const std::string installer = "MZ installer\x00\xFF\x10 body"s;
  std::string bigInstaller(0x1234, 'i');
  bigInstaller[0] = 'M';
  struct Case {
    const char* name;
    std::string file;
    std::uint64_t offset;
    std::string installer;
  } cases[] = {
      {"program, installer, trailer", program + installer + Trailer(installer.size()), program.size(), installer},
      {"installer fills the file", installer + Trailer(installer.size()), 0, installer},
      {"one-byte installer", program + "X" + Trailer(1), program.size(), "X"},
      // 0x00001234 read big-endian; little-endian it would be 0x34120000.
      {"multi-byte length", program + bigInstaller + Trailer(bigInstaller.size()), program.size(), bigInstaller},
  };
  TempFolder dir;
  for (const FileApi& api : FileApis()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(api.name) + ": " + c.name);
      // Every case rewrites the same file name, so each lookup sees only that case's bytes.
      auto file = api.open(dir.Write("book.exe", c.file).string());
      ASSERT_TRUE(file);
      std::optional<std::uint64_t> length = file->Length();
      ASSERT_TRUE(length);
      EXPECT_EQ(*length, c.file.size());
      // The file's length is passed separately from the file, and the lookup works from the end of
      // that length.
      AppendedInstaller found = FindAppendedInstaller(*length, *file);
      ASSERT_EQ(found.error, TrailerError::None);
      EXPECT_EQ(found.offset, c.offset);
      EXPECT_EQ(found.length, c.installer.size());
      EXPECT_EQ(ReadBack(*file, found.offset, found.length), c.installer);
    }
  }
}

// Files shorter than a trailer give FileTooShort; otherwise the trailer's value is checked against
// the bytes before it. "length one past the file" has 6 bytes ahead of a trailer of 7, and "only a
// trailer of 1" has none ahead of its 1, so both are LengthTooLarge.
TEST(InstallerTrailer, RejectsFilesWithoutAValidTrailer) {
  struct Case {
    const char* name;
    std::string file;
    TrailerError error;
  } cases[] = {
      {"empty file", "", TrailerError::FileTooShort},
      {"three bytes", "\x00\x00\x01"s, TrailerError::FileTooShort},
      {"length 0", "MZ viewer" + Trailer(0), TrailerError::ZeroLength},
      {"only a zero trailer", Trailer(0), TrailerError::ZeroLength},
      {"only a trailer of 1", Trailer(1), TrailerError::LengthTooLarge},
      {"length one past the file", "MZ" + std::string("inst") + Trailer(7), TrailerError::LengthTooLarge},
      {"largest length", "MZ viewer" + Trailer(0xFFFFFFFFu), TrailerError::LengthTooLarge},
      // An executable that was never packed ends in its own bytes.
      {"text tail", "MZ viewer image that ends in plain text abcd", TrailerError::LengthTooLarge},
  };
  TempFolder dir;
  for (const FileApi& api : FileApis()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(api.name) + ": " + c.name);
      auto file = api.open(dir.Write("book.exe", c.file).string());
      ASSERT_TRUE(file);
      AppendedInstaller found = FindAppendedInstaller(*file->Length(), *file);
      EXPECT_EQ(found.error, c.error);
      EXPECT_FALSE(found.found());
      // A rejected file reports found() false and a length of 0 as well as the error.
      EXPECT_EQ(found.length, 0u);
    }
  }
}

// A length that claims more than the file holds must not make the caller read
// past the end: the reads fail instead of inventing bytes.
TEST(InstallerTrailer, ReadsNeverPassTheEndOfTheFile) {
  TempFolder dir;
  // A six-byte file, so that reads can be placed exactly at and just beyond its end.
  const std::string path = dir.Write("short.exe", "abcdef").string();
  for (const FileApi& api : FileApis()) {
    SCOPED_TRACE(api.name);
    auto file = api.open(path);
    ASSERT_TRUE(file);
    char buffer[8] = {};
    // Offset 2 plus 4 bytes ends exactly at byte 6 and succeeds; the 5-byte read below would end
    // at 7 and must fail.
    EXPECT_TRUE(file->ReadAt(2, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    EXPECT_FALSE(file->ReadAt(2, buffer, 5));
    EXPECT_FALSE(file->ReadAt(100, buffer, 1));
    // Near the top of the 64-bit range, offset plus length wraps around; these reads are still
    // expected to fail rather than land at the file's start.
    EXPECT_FALSE(file->ReadAt(~std::uint64_t{0}, buffer, 1));
    EXPECT_FALSE(file->ReadAt(~std::uint64_t{0} - 1, buffer, 1));
    // Opening a missing path, or the empty one, gives no file object.
    EXPECT_FALSE(api.open((dir.Path() / "missing.exe").string()));
    EXPECT_FALSE(api.open(""));
  }
}

TEST(InstallerTrailer, WholeFileWritesReportFailure) {
  TempFolder dir;
  // The temporary folder's name taken by a file.
  dir.Write("temp", "not a folder");
  for (const FileApi& api : FileApis()) {
    SCOPED_TRACE(api.name);
    const std::string data = "installer bytes";
    std::string good = (dir.Path() / "flash10.exe").string();
    // The file is first given longer content, so that the length check proves the write replaces
    // the whole file rather than overwriting only its beginning.
    dir.Write("flash10.exe", "an older and longer installer left behind");
    EXPECT_TRUE(api.write(good, data));
    auto back = api.open(good);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->Length(), data.size());
    EXPECT_EQ(ReadBack(*back, 0, data.size()), data);

    // The parent of this path is a file, not a folder.
    EXPECT_FALSE(api.write((dir.Path() / "temp" / "flash10.exe").string(), data));
    EXPECT_FALSE(api.write("", data));
  }
}

}  // namespace
}  // namespace vellix
