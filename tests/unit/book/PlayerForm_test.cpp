/*
 * Drives TPlayerForm over the FakeBook's window, flash control, loop and ports, and reads back
 * what each step wrote to the shared journal. Since trims the journal to the lines after a mark
 * taken once the constructor's filter lines are written. The tests cover settings applied at
 * creation, argument one handed over at show, flash commands, closes posted to the loop, and
 * PopupTest's popup windows with their limit, their movie paths and the ways each one closes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "book/VellixViewerMainFormUnit.h"
#include "support/FormFakes.h"
#include "support/TempFolder.h"

namespace vellix {
namespace {

using testing::FakeBook;
using testing::Journal;

// The journal from `from` on.
Journal Since(const Journal& journal, std::size_t from) { return Journal(journal.begin() + from, journal.end()); }

TEST(PlayerForm, ConstructionGivesTheDialogsTheirFiltersAndBindsNothingElse) {
  FakeBook book;
  BookPaths paths = MakeBookPaths(u"D:\\Books\\Sample.exe");
  // The constructor writes only the three filter lines; FlashPlayer and Form() are references to
  // the fake window's own objects.
  TPlayerForm form(paths, book.window, book.Ports());
  EXPECT_EQ(book.journal, (Journal{"dialog[img].filter=ImageFile|*.jpg;*.bmp", "dialog[file].filter=PDF 파일|*.pdf",
                                  "dialog[open].filter=텍스트 파일|*.txt"}));
  EXPECT_EQ(&form.FlashPlayer, &book.window.flash);
  EXPECT_EQ(&form.Form(), &book.window.form);
}

// Creation over real settings files in a book folder of the test's own: the
// caption comes first, then the geometry, the state, an error, the movie.
TEST(PlayerForm, FormCreateAppliesTheSettingsThenSetsTheMovie) {
  struct Case {
    const char* name;
    const char* exe;
    const char* settings;  // nullptr: no settings file
    Size screen;
    Journal expected;  // "<movie>" stands for the book's movie path
  } cases[] = {
      {"no settings file: titled after the executable, maximised", "Sample.exe", nullptr, {1024, 768},
       {"book.caption=Sample", "book.state=maximized", "<movie>"}},
      {"launcher without settings", "launcher.exe", nullptr, {1024, 768},
       {"book.caption=Vellix EBook Viewer", "book.state=maximized", "<movie>"}},
      {"explicit size centres the window's current size", "Sample.exe", "&title=Tom %26 Jerry&\r\n&width=1024&\r\n&height=768&",
       {1920, 1080}, {"book.caption=Tom & Jerry", "book.bounds=552,221,1024x768", "<movie>"}},
      {"full screen after the geometry", "Sample.exe", "&fullscreen=true&\r\n&width=1024&\r\n&height=768&", {1920, 1080},
       {"book.caption=", "book.bounds=552,221,1024x768", "book.state=maximized", "<movie>"}},
      {"a width that is no integer is reported; the book still opens", "Sample.exe", "&title=T&&width=abc&", {1024, 768},
       {"book.caption=T", "exception ''abc'' is not a valid integer value", "<movie>"}},
      {"width 0 maximises", "Sample.exe", "&title=T&&width=0&&height=x&", {1024, 768},
       {"book.caption=T", "book.state=maximized", "<movie>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder dir;
    // The settings file sits in the executable's name without ".exe", followed by
    // "_Page_Img/Page_Var.txt".
    if (c.settings) dir.Write(std::string(c.exe, std::string(c.exe).size() - 4) + "_Page_Img/Page_Var.txt", c.settings);
    FakeBook book;
    book.screen.size = c.screen;
    BookPaths paths = MakeBookPaths(dir.TextPath(FromUtf8(c.exe)));
    TPlayerForm form(paths, book.window, book.Ports());
    const std::size_t before = book.journal.size();
    form.FormCreate();
    Journal expected = c.expected;
    // The movie line depends on the temporary folder's path, so it is filled in here.
    for (auto& line : expected)
      if (line == "<movie>") line = "movie.movie=" + testing::ShowText(paths.movie);
    EXPECT_EQ(Since(book.journal, before), expected);
  }
}

TEST(PlayerForm, FormShowHandsArgumentOneToTheMovie) {
  // An empty argument sends no setvar at all; the other two show a plain number and non-ASCII text
  // passed through as UTF-8.
  for (const Text& argument : {Text(), Text(u"12"), Text(u"\uCC45 3")}) {
    SCOPED_TRACE(ToUtf8(argument));
    FakeBook book;
    book.world.environment.argument1 = argument;
    BookPaths paths = MakeBookPaths(u"D:\\Books\\Sample.exe");
    TPlayerForm form(paths, book.window, book.Ports());
    const std::size_t before = book.journal.size();
    book.window.form.Show();
    Journal expected;
    if (!argument.empty()) expected.push_back("setvar firstIndex=" + ToUtf8(argument));
    expected.push_back("book.show");
    EXPECT_EQ(Since(book.journal, before), expected);
  }
}

TEST(PlayerForm, TheControlsEventGoesStraightToTheCommands) {
  FakeBook book;
  book.world.environment.argument1 = u"7";
  BookPaths paths = MakeBookPaths(u"D:\\Books\\Sample.exe");
  TPlayerForm form(paths, book.window, book.Ports());
  const std::size_t before = book.journal.size();
  book.window.flash.Fire(u"", u"function_InputParameter");
  book.window.flash.Fire(u"", u"function_full");
  book.window.flash.Fire(u"", u"function_forward");
  // Each command is first opened by the shell against the book's folder; then InputParameter hands
  // argument one to 변수명, full maximises, and forward brings the book to the front after a delay.
  EXPECT_EQ(Since(book.journal, before),
            (Journal{"shell.file owner=book D:\\Books\\|function_InputParameter", "setvar 변수명=7",
                     "book.state=maximized", "book.bring-to-front after 3000 ms"}));
}

TEST(PlayerForm, CloseAskedInsideTheEventHappensAfterIt) {
  FakeBook book;
  BookPaths paths = MakeBookPaths(u"D:\\Books\\Sample.exe");
  TPlayerForm form(paths, book.window, book.Ports());
  const std::size_t before = book.journal.size();
  // The close is only posted; it runs when the loop runs posted work.
  book.window.flash.OnFSCommand(u"", u"function_close");
  EXPECT_EQ(Since(book.journal, before), Journal{}) << "nothing closes inside the control's event";
  book.loop.RunPosted();
  EXPECT_EQ(Since(book.journal, before), Journal{"book.close"});
}

TEST(PlayerForm, ACloseStillQueuedWhenTheFormIsGoneDoesNothing) {
  FakeBook book;
  BookPaths paths = MakeBookPaths(u"D:\\Books\\Sample.exe");
  {
    TPlayerForm form(paths, book.window, book.Ports());
    // The form is destroyed while its close is still queued; running the queue afterwards writes
    // nothing.
    book.window.flash.Fire(u"", u"function_close");
  }
  const std::size_t before = book.journal.size();
  book.loop.RunPosted();
  EXPECT_EQ(Since(book.journal, before), Journal{});
}

// The popup routine, end to end over the fakes: request, window, movies,
// first page, show; then each way a popup closes.
class PopupTest : public ::testing::Test {
 protected:
  // The members are initialised in declaration order, book then paths then form, and the form uses
  // both, so that order must stay as it is.
  PopupTest() : paths(MakeBookPaths(u"D:\\Books\\Demo.exe")), form(paths, book.window, book.Ports()) {}

  std::size_t Mark() const { return book.journal.size(); }
  Journal From(std::size_t mark) const { return Since(book.journal, mark); }
  // Indexes follow creation order in the fake window's list, which keeps closed popups, so
  // Popup(2) is still the third popup after the second has closed.
  testing::FakeChildWindow& Popup(std::size_t i) { return *book.window.popups.at(i); }

  FakeBook book;
  BookPaths paths;
  TPlayerForm form;
};

TEST_F(PopupTest, ARequestOpensAWindowPlayingTheContentsMovieAtItsPage) {
  book.screen.size = Size{1024, 768};
  std::size_t mark = Mark();
  // A request is "PopUpForm@@@<movie>@@@<page>". The movie is resolved under the book's
  // "_Page_Img\contents" with slashes turned into backslashes, the control first gets about:blank,
  // and it is centred at (1024 − 545) / 2 = 239 and (768 − 376) / 2 = 196.
  book.window.flash.Fire(u"function", u"PopUpForm@@@sub/pop1.swf@@@12");
  EXPECT_EQ(From(mark), (Journal{
                            "popup1 created: 545x376 maximized single close only info-text panel",
                            "popup1.flash.movie=about:blank",
                            "popup1.flash.movie=D:\\Books\\Demo_Page_Img\\contents\\sub\\pop1.swf",
                            "popup1.flash.setvar _root.BOOKLOAD_FIRSTPAGE=12",
                            // The control is centred on the screen; its alignment then fills the panel.
                            "popup1.flash.bounds=239,196,545x376",
                            "popup1.show",
                        }));
  ASSERT_EQ(form.Popups().size(), 1u);
  // The popup's outer width is 6 more than the control's 545.
  EXPECT_EQ(form.Popups()[0]->Form().OuterSize().width, 551);
}

TEST_F(PopupTest, RequestsThatAreNoPopupOpenNothing) {
  std::size_t mark = Mark();
  // The command name is matched case-sensitively, and a bare "PopUpForm" with no fields opens
  // nothing.
  for (const Text& args : {Text(u"popupform@@@pop1.swf@@@1"), Text(u"PopUpForm"), Text(u"function_full")})
    book.window.flash.Fire(u"function", args);
  EXPECT_EQ(From(mark), Journal{});
  EXPECT_TRUE(form.Popups().empty());
}

TEST_F(PopupTest, AnyNumberAtOnceEachClosedOnItsOwn) {
  book.window.flash.Fire(u"function", u"PopUpForm@@@a.swf@@@1");
  book.window.flash.Fire(u"function", u"PopUpForm@@@b.swf@@@2");
  book.window.flash.Fire(u"function", u"PopUpForm@@@c.swf@@@3");
  ASSERT_EQ(form.Popups().size(), 3u);
  ASSERT_EQ(book.window.popupsAlive, 3);

  // The second one's movie asks to close: only once its event has returned.
  std::size_t mark = Mark();
  Popup(1).flash.Fire(u"x", u"function_close");
  EXPECT_EQ(From(mark), Journal{});
  book.loop.RunPosted();
  // Each close runs focus, destroy and hide, in that order.
  EXPECT_EQ(From(mark), (Journal{"popup2.flash.focus", "popup2.flash.destroy", "popup2.hide"}));
  EXPECT_EQ(book.window.popupsAlive, 2) << "the closed popup's window is gone once its event has returned";
  ASSERT_EQ(form.Popups().size(), 2u);

  // Enter on the first one, the close button on the third.
  mark = Mark();
  Popup(0).form.TypeKey(u'a');
  // 'a' does nothing, while 13 (Enter) and the close button close the popup at once, not through
  // the loop; the window itself is gone only after RunPosted.
  Popup(0).form.TypeKey(13);
  Popup(2).form.PressCloseButton();
  EXPECT_EQ(From(mark), (Journal{"popup1.flash.focus", "popup1.flash.destroy", "popup1.hide", "popup3.flash.focus",
                                 "popup3.flash.destroy", "popup3.hide"}));
  EXPECT_TRUE(form.Popups().empty());
  book.loop.RunPosted();
  EXPECT_EQ(book.window.popupsAlive, 0);
}

// A movie that asks for popups without end gets eight windows at a time;
// each one that closes makes room for another.
TEST_F(PopupTest, AtMostEightAreOpenAtOnce) {
  // Twelve requests give eight windows and four refusals.
  for (int i = 0; i < 12; ++i) book.window.flash.Fire(u"function", u"PopUpForm@@@p.swf@@@" + FromUtf8(std::to_string(i)));
  EXPECT_EQ(form.Popups().size(), kMaxOpenPopups);
  EXPECT_EQ(book.window.popupsAlive, 8);
  EXPECT_EQ(std::count(book.journal.begin(), book.journal.end(),
                       "refused PopUpForm: 8 popup windows are open already; no other opens: p.swf"),
            4);

  Popup(3).form.PressCloseButton();
  book.loop.RunPosted();
  std::size_t mark = Mark();
  // The freed slot goes to q.swf as popup9, because the numbers keep counting; r.swf finds the
  // limit again.
  book.window.flash.Fire(u"function", u"PopUpForm@@@q.swf@@@1");
  book.window.flash.Fire(u"function", u"PopUpForm@@@r.swf@@@1");
  EXPECT_EQ(form.Popups().size(), kMaxOpenPopups);
  const Journal since = From(mark);
  EXPECT_NE(std::find(since.begin(), since.end(), "popup9.flash.movie=D:\\Books\\Demo_Page_Img\\contents\\q.swf"),
            since.end());
  EXPECT_EQ(since.back(), "refused PopUpForm: 8 popup windows are open already; no other opens: r.swf");
}

// The movie of a popup is a file of the book: ".." stops at its folder, and
// a movie that is not the book's is not played (the window shows what it
// shows for a missing movie).
TEST_F(PopupTest, PopupMoviesAreTheBooksOwn) {
  // linked.swf is marked as a link that leads out of the book.
  book.world.files.leaving = {u"D:\\Books\\Demo_Page_Img\\contents\\linked.swf"};
  std::size_t mark = Mark();
  // The climb stops at the book's folder, D:\Books, not at contents. The two refused movies still
  // get a window with about:blank and their page, which is why three popups stay open.
  book.window.flash.Fire(u"function", u"PopUpForm@@@../../../dev/zero@@@1");
  book.window.flash.Fire(u"function", u"PopUpForm@@@C:/x.swf@@@2");
  book.window.flash.Fire(u"function", u"PopUpForm@@@linked.swf@@@3");
  Journal movies;
  for (const std::string& line : From(mark))
    if (line.find(".movie=") != std::string::npos || line.rfind("refused", 0) == 0 || line.find("setvar") != std::string::npos)
      movies.push_back(line);
  EXPECT_EQ(movies, (Journal{
                        "popup1.flash.movie=about:blank",
                        "popup1.flash.movie=D:\\Books\\dev\\zero",
                        "popup1.flash.setvar _root.BOOKLOAD_FIRSTPAGE=1",
                        "refused PopUpForm: no movie outside the book's folder is played: C:\\x.swf",
                        "popup2.flash.movie=about:blank",
                        "popup2.flash.setvar _root.BOOKLOAD_FIRSTPAGE=2",
                        "refused PopUpForm: no movie outside the book's folder is played: linked.swf",
                        "popup3.flash.movie=about:blank",
                        "popup3.flash.setvar _root.BOOKLOAD_FIRSTPAGE=3",
                    }));
  EXPECT_EQ(form.Popups().size(), 3u);
}

TEST_F(PopupTest, APopupClosesOnceAndHandsItsOtherCommandsToTheShell) {
  book.window.flash.Fire(u"function", u"PopUpForm@@@a.swf@@@1");
  testing::FakeChildWindow& popup = Popup(0);
  std::size_t mark = Mark();
  // Here the close word is the command, not the arguments, so the arguments go to the shell with
  // no owner; "Function_Close" differs in case and also goes to the shell.
  popup.flash.Fire(u"function_close", u"docs/a.pdf");
  popup.flash.Fire(u"", u"Function_Close");
  EXPECT_EQ(From(mark), (Journal{"shell.file owner=none D:\\Books\\|docs\\a.pdf",
                                 "shell.file owner=none D:\\Books\\|Function_Close"}));
  // Two closes in a row, then Enter before the window has gone.
  popup.flash.Fire(u"", u"function_close");
  // Two queued closes and then Enter still give a single close sequence.
  popup.flash.Fire(u"", u"function_close");
  mark = Mark();
  book.loop.RunPosted();
  EXPECT_EQ(From(mark), (Journal{"popup1.flash.focus", "popup1.flash.destroy", "popup1.hide"}));
  EXPECT_EQ(book.window.popupsAlive, 0);
}

TEST_F(PopupTest, PopupsStillOpenGoWithTheBookWithoutClosing) {
  FakeBook other;
  BookPaths demo = MakeBookPaths(u"D:\\Books\\Demo.exe");
  std::size_t mark;
  {
    TPlayerForm book2(demo, other.window, other.Ports());
    other.window.flash.Fire(u"function", u"PopUpForm@@@a.swf@@@1");
    other.window.flash.Fire(u"function", u"PopUpForm@@@b.swf@@@2");
    // This close is still in the queue when book2 is destroyed at the end of the block.
    other.window.popups[1]->flash.Fire(u"", u"function_close");  // still queued when the book goes
    mark = other.journal.size();
  }
  // Both popups' windows go with the book, and the queued close writes nothing when the queue runs
  // later.
  EXPECT_EQ(other.window.popupsAlive, 0);
  other.loop.RunPosted();
  EXPECT_EQ(Since(other.journal, mark), Journal{}) << "no close handler runs, now or later";
}

}  // namespace
}  // namespace vellix
