/*
 * Checks how popup requests are parsed into a movie path under the book's folder and a first page,
 * and which texts are refused outright. Also checks how a child window's commands either close the
 * window or go to a fake shell and refusal log. ParsePopupRequest is called directly with book
 * paths made from a fixed executable. RunChildCommand is given its shell, its refusals and the
 * root folder, and the shared journal records what each of them did.
 */
#include <gtest/gtest.h>

#include "commands/Fakes.h"
#include "popup/ChildCommands.h"
#include "popup/PopupRequest.h"

namespace vellix {
namespace {

TEST(PopupRequest, ServedRequests) {
  // Movie files are looked up below this folder under the book's root. With no movie file, the
  // folder itself, without its closing backslash, is the movie.
  const Text contents = u"Demo_Page_Img\\contents\\";
  const struct {
    const char* name;
    Text args;
    Text movieFile;
    Text firstPage;
  } cases[] = {
      {"movie and page", u"PopUpForm@@@pop1.swf@@@12", u"pop1.swf", u"12"},
      {"subfolder and a page with a backslash", u"PopUpForm@@@sub\\pop1.swf@@@a\\b", u"sub\\pop1.swf", u"a\\b"},
      {"empty first page", u"PopUpForm@@@pop1.swf@@@", u"pop1.swf", u""},
      {"the page keeps further separators", u"PopUpForm@@@pop1.swf@@@1@@@2", u"pop1.swf", u"1@@@2"},
      {"empty movie file", u"PopUpForm@@@@@@x", u"", u"x"},
      {"Korean texts survive the code page", u"PopUpForm@@@\uD31D\uC5C5.swf@@@\uAC00\uB098", u"\uD31D\uC5C5.swf",
       u"\uAC00\uB098"},
      {"characters the code page cannot hold are lost", u"PopUpForm@@@\u0E01.swf@@@1", u"?.swf", u"1"},
      {"no second separator: page from the third byte", u"PopUpForm@@@pop1.swf", u"", u"p1.swf"},
      {"no second separator, Korean: bytes, not characters", u"PopUpForm@@@\uAC00\uB098\uB2E4", u"", u"\uB098\uB2E4"},
      {"no second separator, short rest", u"PopUpForm@@@ab", u"", u""},
      {"nothing after the kind", u"PopUpForm@@@", u"", u""},
  };
  BookPaths book = MakeBookPaths(u"D:\\Books\\Demo.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind comes first, then the movie file up to the second separator, then the first page
    // after it, all passed through the code page. With no second separator the movie is empty and
    // the page is the rest from its third byte on. So pop1.swf gives p1.swf, and a Korean
    // character, two bytes in code page 949, is dropped whole.
    std::optional<PopupRequest> request = ParsePopupRequest(c.args, book);
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(request->movie.has_value());
    // The root stays the book's folder whatever the movie file names.
    EXPECT_EQ(testing::ShowText(request->movie->root), "D:\\Books\\");
    EXPECT_EQ(testing::ShowText(request->movie->Full()),
              testing::ShowText(u"D:\\Books\\" + (c.movieFile.empty() ? contents.substr(0, contents.size() - 1)
                                                                      : contents + c.movieFile)));
    EXPECT_EQ(testing::ShowText(request->firstPage), testing::ShowText(c.firstPage));
  }
}

// The movie file is found below the book's folder: ".." climbs inside it
// and stops at it; a drive or a device is no movie of the book.
TEST(PopupRequest, MovieFilesStayInTheBooksFolder) {
  const struct {
    Text args;
    const char* movie;  // below D:\Books\, or null for none
  } cases[] = {
      {u"PopUpForm@@@..\\pop1.swf@@@1", "Demo_Page_Img\\pop1.swf"},
      {u"PopUpForm@@@..\\..\\..\\dev\\zero@@@1", "dev\\zero"},
      {u"PopUpForm@@@..\\..\\..\\..\\..\\Windows\\x.swf@@@1", "Windows\\x.swf"},
      {u"PopUpForm@@@C:\\x.swf@@@1", nullptr},
      {u"PopUpForm@@@CON@@@1", nullptr},
      {u"PopUpForm@@@...\\x.swf@@@1", nullptr},
  };
  BookPaths book = MakeBookPaths(u"D:\\Books\\Demo.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::ShowText(c.args));
    // From contents, each .. climbs one folder and stops at the book's folder, so three or five of
    // them land in the same place. A drive, a device name or a ... segment leaves the request
    // without a movie but still with its first page.
    std::optional<PopupRequest> request = ParsePopupRequest(c.args, book);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(testing::ShowText(request->firstPage), "1");
    if (!c.movie) {
      EXPECT_FALSE(request->movie.has_value());
      continue;
    }
    ASSERT_TRUE(request->movie.has_value());
    EXPECT_EQ(testing::ShowText(request->movie->Full()), std::string("D:\\Books\\") + c.movie);
  }
}

TEST(PopupRequest, RefusedRequests) {
  // Only a text that starts with exactly PopUpForm followed by the separator is a request. A
  // different case, leading text or a space, a missing separator, the empty text, or a kind
  // character outside the code page all give no request.
  const Text refused[] = {u"popupform@@@pop1.swf@@@1", u"PopUpForm", u"PopUpForm pop1.swf", u"", u"@@@PopUpForm@@@x",
                          u" PopUpForm@@@x@@@1", u"PopUpForm\u0E01@@@x@@@1", u"function_full"};
  BookPaths book = MakeBookPaths(u"D:\\Books\\Demo.exe");
  for (const Text& args : refused) {
    SCOPED_TRACE(testing::ShowText(args));
    EXPECT_FALSE(ParsePopupRequest(args, book).has_value());
  }
}

TEST(ChildCommands, ClosesOnlyOnExactArgsAndHandsTheRestToTheShell) {
  const struct {
    Text args;
    ChildCommandResult result;
    testing::Journal journal;
  } cases[] = {
      {u"function_close", ChildCommandResult::CloseWindow, {}},
      {u"Function_Close", ChildCommandResult::Handled, {"shell.file owner=none D:\\Books\\|Function_Close"}},
      {u"http://example.com/a", ChildCommandResult::Handled, {"shell.address owner=none http://example.com/a"}},
      {u"\uAC00.hwp", ChildCommandResult::Handled, {"shell.file owner=none D:\\Books\\|\uAC00.hwp"}},
      {u"docs/a.pdf", ChildCommandResult::Handled, {"shell.file owner=none D:\\Books\\|docs\\a.pdf"}},
      {u"", ChildCommandResult::Handled, {}},
      {u"..\\..\\Windows\\notepad.exe", ChildCommandResult::Handled,
       {"shell.file owner=none D:\\Books\\|Windows\\notepad.exe"}},
      {u"C:\\Windows\\notepad.exe", ChildCommandResult::Handled,
       {"refused a path outside the book's folder is not opened: C:\\Windows\\notepad.exe"}},
      {u"file:///etc/passwd", ChildCommandResult::Handled,
       {"refused an address of the scheme \"file:\" is not opened: file:///etc/passwd"}},
  };
  // Only the exact text function_close closes the window, with nothing logged; every other text is
  // Handled. Addresses go to the shell as addresses. File names are joined under the root, with
  // slashes turned to backslashes and .. stopped at the root. The empty text does nothing. Another
  // drive or a file: address is only refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::ShowText(c.args));
    // Each case gets its own journal, shell and refusals, so nothing carries over between cases.
    testing::Journal journal;
    testing::FakeShell shell(journal);
    testing::FakeRefusals refusals(journal);
    EXPECT_EQ(RunChildCommand(c.args, shell, refusals, u"D:\\Books\\"), c.result);
    EXPECT_EQ(journal, c.journal);
  }
}

}  // namespace
}  // namespace vellix
