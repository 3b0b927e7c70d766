/*
 * Runs RunViewer over fakes that write each step into one journal, and compares that journal with
 * the expected start-up order: the icon, initialization, the task bar, window creation with the
 * dialog filters, the settings, the movie, the run, firstIndex, show, and the end of the loop.
 * StartupRig wires a FakeBook and a FakeStartup, with its FakePlayerWindow, onto the book's
 * journal, so all steps share a single order. The tests also check that the PlayerForm global is
 * set while the viewer runs and cleared once its window is gone.
 */
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "support/FormFakes.h"

namespace vellix {
namespace {

using testing::FakeBook;
using testing::FakeStartup;
using testing::Journal;

struct StartupRig {
  FakeBook book;
  // The window fake writes into the book's journal too, so the window's lines interleave with the
  // book's in real order.
  FakeStartup startup{book.journal, std::make_unique<testing::FakePlayerWindow>(book.journal)};
  BookPaths paths = MakeBookPaths(u"D:\\Books\\Sample.exe");

  // RunViewer is expected to return 0 even in the failure cases below; the journal is returned as
  // a copy.
  Journal Run() {
    EXPECT_EQ(RunViewer(startup, paths, book.Ports()), 0);
    return book.journal;
  }
};

// The three lines the form's constructor writes; they follow "book window created" in a full
// start-up.
const char* const kFilters[] = {"dialog[img].filter=ImageFile|*.jpg;*.bmp", "dialog[file].filter=PDF 파일|*.pdf",
                                "dialog[open].filter=텍스트 파일|*.txt"};

TEST(Startup, IconWindowCreationThenTheLoop) {
  StartupRig rig;
  rig.book.world.environment.argument1 = u"12";
  Journal expected = {"icon of file type D:\\Books\\Sample.exe", "initialize", "task bar on",
                      "book window created: PlayerForm 800x600"};
  expected.insert(expected.end(), std::begin(kFilters), std::end(kFilters));
  // No settings file at D:\Books: titled after the executable, maximised.
  expected.insert(expected.end(), {"book.caption=Sample", "book.state=maximized", "movie.movie=D:\\Books\\Sample.swf",
                                   "run", "setvar firstIndex=12", "book.show", "loop ended"});
  EXPECT_EQ(rig.Run(), expected);
  EXPECT_EQ(PlayerForm, nullptr) << "the global goes with the window";
}

TEST(Startup, TheGlobalIsSetBeforeTheCreationHandlerRuns) {
  StartupRig rig;
  bool seen = false;
  // The hook runs inside the run, so it sees the global while the window exists, not after it has
  // been torn down.
  rig.startup.duringRun = [&] { seen = PlayerForm != nullptr && &PlayerForm->Form() == &rig.startup.created->form; };
  rig.Run();
  EXPECT_TRUE(seen);
}

TEST(Startup, AnIconFileBesideTheExecutableIsUsed) {
  StartupRig rig;
  rig.startup.existingFile = u"D:\\Books\\Sample.ico";
  Journal journal = rig.Run();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal[0], "icon from file D:\\Books\\Sample.ico");
  EXPECT_EQ(journal[1], "initialize");
}

// A failure before the loop leaves the exception as the journal's last line: there is no run, no
// show and no "loop ended".
TEST(Startup, FailuresBeforeTheLoopShowOneErrorAndEndTheProgram) {
  {
    SCOPED_TRACE("an icon file that holds no icon");
    StartupRig rig;
    rig.startup.existingFile = u"D:\\Books\\Sample.ico";
    // The icon file exists but is invalid, so start-up stops even before "initialize".
    rig.startup.iconInvalid = true;
    EXPECT_EQ(rig.Run(), (Journal{"icon from file D:\\Books\\Sample.ico",
                                  "exception Cannot load the icon file D:\\Books\\Sample.ico: it holds no valid icon"}));
  }
  {
    SCOPED_TRACE("the Flash control is not registered");
    StartupRig rig;
    rig.startup.controlMissing = true;
    EXPECT_EQ(rig.Run(), (Journal{"icon of file type D:\\Books\\Sample.exe", "initialize", "task bar on",
                                  "book window created: PlayerForm 800x600", "exception Class not registered"}));
  }
}

// An error inside the creation handler is shown; the window still opens.
// One of another type than the program's own shows no text.
TEST(Startup, AnErrorInsideTheCreationHandlerIsShownAndTheLoopRuns) {
  StartupRig rig;
  auto window = std::make_unique<testing::FakePlayerWindow>(rig.book.journal);
  window->flash.refuseMovies = true;
  // A second FakeStartup built on the rig's journal; the rig's own startup stays unused in this
  // test.
  FakeStartup startup(rig.book.journal, std::move(window));
  EXPECT_EQ(RunViewer(startup, rig.paths, rig.book.Ports()), 0);
  // refuseMovies makes setting the movie fail inside creation, so no "movie.movie" line appears;
  // the exception line takes its place, and run, show and the loop's end still follow.
  Journal tail(rig.book.journal.end() - 5, rig.book.journal.end());
  EXPECT_EQ(tail, (Journal{"book.state=maximized", "exception ", "run", "book.show", "loop ended"}));
}

}  // namespace
}  // namespace vellix
