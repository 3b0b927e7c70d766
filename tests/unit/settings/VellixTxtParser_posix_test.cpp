#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "settings/VellixTxtParser.h"
#include "support/TempFolder.h"

namespace vellix {
namespace {

// A book's settings file that is not a settings file reads as no file: a
// pipe of that name does not hold the viewer (opening it for reading would
// wait for a writer), a device or a folder is not read, nor a file larger
// than any settings file.
TEST(VellixTxtParser, WhatIsNoSettingsFileReadsAsNone) {
  testing::TempFolder dir;
  const std::filesystem::path pipe = dir.Path() / "pipe" / "Page_Var.txt";
  std::filesystem::create_directories(pipe.parent_path());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::filesystem::path folder = dir.Path() / "folder" / "Page_Var.txt";
  std::filesystem::create_directories(folder);
  const std::filesystem::path big = dir.Write("big/Page_Var.txt", "&title=Big&");
  ASSERT_EQ(truncate(big.c_str(), 16L * 1024 * 1024 + 1), 0);  // sparse
  const std::filesystem::path fits = dir.Write("fits/Page_Var.txt", "&title=Fits&");
  ASSERT_EQ(truncate(fits.c_str(), 16L * 1024 * 1024), 0);

  for (const std::filesystem::path& path : {pipe, folder, big, std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    VellixTxtParser parser;
    EXPECT_EQ(parser.Parse(FromUtf8(path.string())), -1);
    EXPECT_TRUE(parser.Values().empty());
  }
  VellixTxtParser parser;
  EXPECT_EQ(parser.Parse(FromUtf8(fits.string())), 0);
  EXPECT_EQ(parser.GetValue(u"title"), u"Fits");
}

}  // namespace
}  // namespace vellix
