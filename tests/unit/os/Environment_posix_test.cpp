/*
 * Checks that LinuxEnvironment::FromCommandLine takes the book's argument 1 from the third entry
 * of argv.
 */
#include <gtest/gtest.h>

#include "os/Ports_posix.h"

namespace vellix {
namespace {

// vellix-viewer <path> [argument]: the book's argument 1 is the viewer's
// second.
TEST(LinuxEnvironment, TheBooksArgumentFollowsItsPath) {
  // Each array ends in nullptr, as argv does; the fourth entry is expected to be ignored.
  const char* withArgument[] = {"vellix-viewer", "/books/Sample.exe", "\xEC\xAA\xBD 12", "ignored", nullptr};
  const char* withoutArgument[] = {"vellix-viewer", "/books/Sample.exe", nullptr};
  const char* emptyArgument[] = {"vellix-viewer", "/books/Sample.exe", "", nullptr};
  EXPECT_EQ(LinuxEnvironment::FromCommandLine(4, withArgument).Argument1(), u"\uCABD 12");
  EXPECT_EQ(LinuxEnvironment::FromCommandLine(2, withoutArgument).Argument1(), u"");
  EXPECT_EQ(LinuxEnvironment::FromCommandLine(3, emptyArgument).Argument1(), u"");
  // A zero count with a null argv also gives an empty argument rather than reading past it.
  EXPECT_EQ(LinuxEnvironment::FromCommandLine(0, nullptr).Argument1(), u"");
}

}  // namespace
}  // namespace vellix
