/*
 * Tests FlashPlayerFSCommand by running it against a fresh FakeWorld for each case and comparing
 * the journal of effects, in order, with the expected lines. When the command is exactly
 * "function", the args go to the popup opener. Any other command text is matched whole against the
 * window commands, or else opened by the shell as a file of the book or as a web address. After
 * that shell open, the head before the first "@@@" may pick a further action. Paths outside the
 * book's folder and unwanted address schemes produce a refusal line instead of an open.
 */
#include <gtest/gtest.h>

#include "commands/Dispatcher.h"
#include "commands/Fakes.h"

namespace vellix {
namespace {

using testing::FakeWorld;
using testing::Journal;

// Ports() derives the book's paths from world.executable at the moment of the call, so a test that
// changes executable before dispatching sees the new folder. The journal is returned by value, as
// it stands after the one request.
Journal Dispatch(FakeWorld& world, const Text& command, const Text& args) {
  FlashPlayerFSCommand(world.Ports(), command, args);
  return world.journal;
}

// The default open of a text that names a file of the book, and of an
// address.
std::string ShellFile(const std::string& below) { return "shell.file owner=book D:\\Books\\|" + below; }
// Web addresses are journaled with the same book owner as files. The caller passes the address
// with its slashes already turned to backslashes, as the dispatcher emits it.
std::string ShellAddress(const std::string& address) { return "shell.address owner=book " + address; }

// One routed request: the name for SCOPED_TRACE, the command and args as the control's FSCommand
// event passes them, and the expected journal. An empty journal means the request had no effect at
// all.
struct Case {
  const char* name;
  Text command;
  Text args;
  Journal expected;
};

TEST(Dispatcher, RoutesEachRequest) {
  // The popup path gets the args with "/" turned to "\", separators kept. The exact window
  // commands act alone, with no shell open. A window command with a wrong case or a trailing "@@@"
  // is only opened as a file. Head commands such as function_show first open the whole text
  // through the shell, then start the program named in the second field with the rest as quoted
  // parameters. The InputParameter row relies on argument1 being "12".
  const Case cases[] = {
      {"popup request goes to the popup routine only", u"function", u"PopUpForm@@@sub/pop1.swf@@@3",
       {"popup PopUpForm@@@sub\\pop1.swf@@@3"}},
      {"function with a window command still only asks for a popup", u"function", u"function_full",
       {"popup function_full"}},
      {"function with empty args", u"function", u"", {"popup "}},
      {"command text other than function is ignored", u"Function", u"function_full", {"window.maximize"}},
      {"maximise with an empty command", u"", u"function_full", {"window.maximize"}},
      {"close", u"anything", u"function_close", {"window.close"}},
      {"forward raises the window and skips the shell", u"", u"function_forward", {"window.bring-to-front"}},
      {"window commands compare case-sensitively", u"", u"Function_Full", {ShellFile("Function_Full")}},
      {"window command followed by a separator is no window command", u"", u"function_full@@@",
       {ShellFile("function_full@@@")}},
      {"forward as a head does nothing after the shell", u"", u"function_forward@@@x",
       {ShellFile("function_forward@@@x")}},
      {"a command named function_close with other args", u"function_close", u"notes.pdf", {ShellFile("notes.pdf")}},
      {"slashes of a web address become backslashes", u"", u"http://example.com/a/b.html",
       {ShellAddress("http:\\\\example.com\\a\\b.html")}},
      {"a relative path names a file below the book's folder", u"", u"docs/a.pdf", {ShellFile("docs\\a.pdf")}},
      {"empty args open nothing", u"", u"", {}},
      {"args starting with the separator: empty head, nothing after the shell", u"", u"@@@function_show@@@x",
       {ShellFile("@@@function_show@@@x")}},
      {"Korean args", u"", u"\uAC00\uB098.hwp", {ShellFile("\uAC00\uB098.hwp")}},
      {"head commands are compared case-sensitively", u"", u"function_Show@@@a@@@b",
       {ShellFile("function_Show@@@a@@@b")}},
      {"show starts a program below the executable's folder, shell first", u"", u"function_show@@@bin/app.exe@@@12",
       {ShellFile("function_show@@@bin\\app.exe@@@12"), "shell.file owner=none D:\\Books\\|bin\\app.exe params=\"12\""}},
      {"show with an empty argument passes two quotes", u"", u"function_show@@@app.exe@@@",
       {ShellFile("function_show@@@app.exe@@@"), "shell.file owner=none D:\\Books\\|app.exe params=\"\""}},
      {"show keeps further separators in its argument", u"", u"function_show@@@app.exe@@@a@@@b",
       {ShellFile("function_show@@@app.exe@@@a@@@b"), "shell.file owner=none D:\\Books\\|app.exe params=\"a@@@b\""}},
      {"show without its second field is ignored", u"", u"function_show@@@app.exe",
       {ShellFile("function_show@@@app.exe")}},
      {"command-line argument handed to the movie", u"", u"function_InputParameter",
       {ShellFile("function_InputParameter"), "setvar 변수명=12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld world;
    // Set for every row, but only function_InputParameter reads it, producing the setvar line with
    // "12".
    world.environment.argument1 = u"12";
    EXPECT_EQ(Dispatch(world, c.command, c.args), c.expected);
  }
}

// At a drive root the program root stays "E:\", with one backslash, rather than being joined to an
// empty folder name.
TEST(Dispatcher, ShowFromAnExecutableAtADriveRoot) {
  FakeWorld world;
  world.executable = u"E:\\Book.exe";
  Dispatch(world, u"", u"function_show@@@app.exe@@@1");
  // Entry 0 is the shell open of the whole text as a book file; entry 1 is the program start.
  ASSERT_EQ(world.journal.size(), 2u);
  EXPECT_EQ(world.journal[1], "shell.file owner=none E:\\|app.exe params=\"1\"");
}

// A book opens only its own files: ".." stops at its folder, and a text
// that names something else (another drive, a network share, a local
// address, a device) opens nothing and is said.
TEST(Dispatcher, TheShellOpensOnlyTheBooksOwnFilesAndWebAddresses) {
  // ".." is clamped rather than refused. Worked example:
  // "function_show@@@../../../tmp/x/outside.exe@@@arg" splits into the parts "function_show@@@..",
  // "..", "..", "tmp", and so on. The first ".." removes the name "function_show@@@..", the second
  // stops at the folder, and the shell opens "tmp\x\outside.exe@@@arg". Absolute, rooted and share
  // paths, "file:" and program schemes are refused with a line saying so. A device name opens
  // nothing and journals nothing, and "mailto:" is opened as an address.
  const Case cases[] = {
      {"climbing out stops at the book's folder", u"", u"../../../outside/x.jpg", {ShellFile("outside\\x.jpg")}},
      {"an image export climbing out", u"", u"function_imgcopy@@@..\\..\\..\\outside\\x.jpg",
       {ShellFile("outside\\x.jpg"), "dialog[img].filename=..\\..\\..\\outside\\x.jpg",
        "dialog[img].execute filter=ImageFile|*.jpg;*.bmp -> ok",
        "files.copy D:\\Books\\|outside\\x.jpg -> C:\\Saved\\copy"}},
      {"another drive", u"", u"C:/Windows/notepad.exe",
       {"refused a path outside the book's folder is not opened: C:\\Windows\\notepad.exe"}},
      {"the drive's root", u"", u"/Windows/notepad.exe",
       {"refused a path outside the book's folder is not opened: \\Windows\\notepad.exe"}},
      {"a network share", u"", u"//server/share/x.doc",
       {"refused a path outside the book's folder is not opened: \\\\server\\share\\x.doc"}},
      {"a local file as an address", u"", u"file:///C:/Windows/notepad.exe",
       {"refused an address of the scheme \"file:\" is not opened: file:\\\\\\C:\\Windows\\notepad.exe"}},
      {"a program's protocol", u"", u"ms-settings:privacy",
       {"refused an address of the scheme \"ms-settings:\" is not opened: ms-settings:privacy"}},
      {"a device", u"", u"docs/CON", {}},
      {"a program outside the book", u"", u"function_show@@@../../../tmp/x/outside.exe@@@arg",
       {ShellFile("tmp\\x\\outside.exe@@@arg"),
        "shell.file owner=none D:\\Books\\|tmp\\x\\outside.exe params=\"arg\""}},
      {"a program on another drive", u"", u"function_show@@@C:\\Windows\\system32\\cmd.exe@@@/c",
       {"refused function_show: no program outside the book's folder is started: C:\\Windows\\system32\\cmd.exe"}},
      {"mail", u"", u"mailto:reader@example.com", {ShellAddress("mailto:reader@example.com")}},
  };
  // A default world leaves argument1 empty, which no row here reads.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld world;
    EXPECT_EQ(Dispatch(world, c.command, c.args), c.expected);
  }
}

// Texts with embedded zero characters, lone surrogates and separators alone
// are served like any other: they neither crash nor read past their ends.
TEST(Dispatcher, OddTextsAreServedByTheSameRules) {
  // Each text is checked three ways. With an empty command and with "fscommand" the same journal
  // is expected, because both are other than "function". With "function" the args reach the popup
  // unchanged, shown through ShowText escaping.
  const struct {
    const char* name;
    Text args;
    Journal journal;
  } cases[] = {
      {"zero characters name no file", Text(u"\0\0", 2), {}},
      {"one at", u"@", {ShellFile("@")}},
      {"a separator alone: empty head", u"@@@", {ShellFile("@@@")}},
      {"two separators", u"@@@@@@", {ShellFile("@@@@@@")}},
      {"show with a zero as its program", Text(u"function_show@@@") + char16_t(0) + u"@@@",
       {"refused function_show: no program outside the book's folder is started: \\x00"}},
      {"copyfile without fields", u"function_copyfile@@@", {ShellFile("function_copyfile@@@")}},
      {"memo and file name both empty: no file is named", u"function_saveTextFile@@@@@@",
       {ShellFile("function_saveTextFile@@@@@@"), "files.mkdir E:\\|TxtData", "setvar saveSuccess=fail"}},
      {"list file with empty folder and suffix", u"function_TxtListSaveToFile@@@@@@",
       {ShellFile("function_TxtListSaveToFile@@@@@@"), "search D:\\Books\\*.txt",
        "files.write D:\\Books\\|TxtList [&name=&]"}},
      {"a lone surrogate", Text(1, char16_t(0xD800)), {ShellFile("\uFFFD")}},
      {"a lone surrogate as the folder", u"function_searchList@@@\xDC00",
       {ShellFile("function_searchList@@@\uFFFD"), "search D:\\Books\\\uFFFD\\*.txt", "setvar resultList="}},
  };
  for (const auto& c : cases) {
    // Both commands must give identical journals, so routing cannot depend on which non-"function"
    // command text arrives.
    for (const Text& command : {Text(), Text(u"fscommand")}) {
      SCOPED_TRACE(std::string(c.name) + " / " + testing::ShowText(command));
      FakeWorld world;
      EXPECT_EQ(Dispatch(world, command, c.args), c.journal);
    }
    SCOPED_TRACE(std::string(c.name) + " / function");
    FakeWorld world;
    // The popup line is built from the args themselves, so zeros and lone surrogates appear as
    // ShowText renders them.
    EXPECT_EQ(Dispatch(world, u"function", c.args), Journal{"popup " + testing::ShowText(c.args)});
  }
}

}  // namespace
}  // namespace vellix
