/*
 * Tests how GioShell opens what a book's text names, using a recording launcher, and then checks
 * the real GioLauncher against the system. The fixture builds a book folder on disk with
 * mixed-case names, a Korean folder, a Windows program, a folder named like a program, and two
 * symlinks that lead outside. Each helper gives the shell a launcher that appends to a local
 * journal, so what was launched or refused can be compared as a plain list of strings. The last
 * test runs real programs and waits for their output files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/Dispatcher.h"
#include "commands/Fakes.h"
#include "os/BookShell.h"
#include "os/Ports_posix.h"
#include "popup/ChildCommands.h"
#include "support/TempFolder.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

namespace fs = std::filesystem;

// Records what the shell would launch; wine is "installed" when `wine` is
// set.
class RecordingLauncher : public ShellLauncher {
 public:
  // The journal is held by reference, so it must outlive the launcher. The helpers below declare
  // the journal before the shell that owns the launcher.
  RecordingLauncher(std::vector<std::string>& journal, std::string wine) : journal_(journal), wine_(std::move(wine)) {}
  void OpenUri(const std::string& uri) override { journal_.push_back("uri " + uri); }
  void OpenFile(const std::string& path) override { journal_.push_back("file " + path); }
  // Each argument is bracketed, so an empty argument shows as "[]" and blanks stay inside one
  // argument. For example, {"a b"} gives "spawn [a b]", not two arguments.
  void Spawn(const std::vector<std::string>& argv, const std::string& folder) override {
    std::string line = "spawn";
    for (const std::string& argument : argv) line += " [" + argument + "]";
    journal_.push_back(line + " in " + folder);
  }
  // An empty result means the program was not found. Passing "" for `wine` therefore makes wine
  // count as not installed.
  std::string FindProgram(const std::string& name) override { return name == "wine" ? wine_ : std::string(); }

 private:
  std::vector<std::string>& journal_;
  std::string wine_;
};

// Used as the found wine program, so every expected spawn line starts with it.
const char kWine[] = "/opt/wine/bin/wine";

// A book folder with a document, a Windows program and a text beside it.
class GioShellTest : public ::testing::Test {
 protected:
  // Guide.PDF and Setup.EXE are stored in capitals so that lower-case lookups test
  // case-insensitive resolution. Folder.exe is a directory, not a program.
  GioShellTest() {
    dir_.Write("Book/Docs/Guide.PDF", "%PDF");
    dir_.Write("Book/\xEC\x9E\x90\xEB\xA3\x8C/\xEA\xB0\x80.hwp", "h");  // 자료/가.hwp
    dir_.Write("Book/Tools/Setup.EXE", "MZ");
    dir_.Write("Book/Tools/readme.txt", "r");
    fs::create_directories(dir_.Path() / "Book" / "Tools" / "Folder.exe");
    dir_.Write("outside/secret.txt", "s");
    dir_.Write("outside/outside.exe", "MZ");
    // Away is an absolute link to a whole folder outside, and Passwords.txt links to a single file
    // outside. Both must be treated as missing.
    fs::create_symlink(dir_.Path() / "outside", dir_.Path() / "Book" / "Away");
    fs::create_symlink(dir_.Path() / "outside" / "secret.txt", dir_.Path() / "Book" / "Docs" / "Passwords.txt");
  }
  // The book's folder as the core spells it in texts it builds.
  Text BookDir() const { return dir_.TextPath(u"Book"); }
  // The exact on-disk spelling below the book, which is what the launcher must receive.
  std::string Native(const std::string& below) const { return (dir_.Path() / "Book" / below).string(); }

  // What the book's own text opens: the core's decision, then GIO's.
  std::vector<std::string> OpenText(const Text& text, bool wineInstalled = true) {
    std::vector<std::string> journal;
    GioShell shell(std::make_unique<RecordingLauncher>(journal, wineInstalled ? kWine : ""));
    // Refusals are written to the same journal, so a refusal and a launch appear in one ordered
    // list.
    testing::FakeRefusals refusals(journal);
    // The root is given with a trailing "/", as ResolveBeneath expects a folder root.
    OpenForBook(shell, refusals, ShellOwner::BookWindow, BookDir() + u"/", text);
    return journal;
  }
  // A file below the book's folder, as function_show names its program.
  std::vector<std::string> OpenFile(const Text& below, const Text& parameters, bool wineInstalled) {
    std::vector<std::string> journal;
    GioShell shell(std::make_unique<RecordingLauncher>(journal, wineInstalled ? kWine : ""));
    // ResolveBeneath is dereferenced without a check, so only paths that resolve are passed here.
    // The parameters are converted to code page 949 bytes, as the core passes them.
    shell.OpenFile(ShellOwner::None, *ResolveBeneath(BookDir() + u"/", below), ToAnsi(parameters));
    return journal;
  }

  testing::TempFolder dir_;
};

// The default open and the popups' open: the whole command text, every "/"
// already turned into "\", no parameters.
TEST_F(GioShellTest, DefaultOpenOfAddressesAndFiles) {
  // The book's own absolute path in backslashes. This shows that an absolute path is refused even
  // when it points into the book.
  const Text bookInCoreSpelling = ReplaceAll(BookDir(), u"/", u"\\");
  // The shared prefix of each refusal for a path that is not below the book.
  const std::string outside = "refused a path outside the book's folder is not opened: ";
  const struct {
    const char* name;
    Text file;
    std::vector<std::string> launched;
  } cases[] = {
      {"web address", u"http:\\\\example.com\\a\\b?q=1&r=2", {"uri http://example.com/a/b?q=1&r=2"}},
      {"secure address, scheme in capitals", u"HTTPS:\\\\Example.com\\X", {"uri https://Example.com/X"}},
      {"mail address", u"mailto:reader@example.com?subject=hi", {"uri mailto:reader@example.com?subject=hi"}},
      {"file server", u"ftp:\\\\files.example.com\\x", {"uri ftp://files.example.com/x"}},
      {"blanks and Korean percent-encoded", u"http:\\\\example.com\\\uAC00 b", {"uri http://example.com/%EA%B0%80%20b"}},
      {"a local file as an address", u"file:\\\\\\etc\\passwd",
       {"refused an address of the scheme \"file:\" is not opened: file:\\\\\\etc\\passwd"}},
      {"another scheme", u"news:comp.lang", {"refused an address of the scheme \"news:\" is not opened: news:comp.lang"}},
      {"a drive", u"C:\\Books\\Docs\\Guide.pdf", {outside + "C:\\Books\\Docs\\Guide.pdf"}},
      {"file below the book folder, any case", u"docs\\guide.pdf", {"file " + Native("Docs/Guide.PDF")}},
      {"Korean file name", u"\uC790\uB8CC\\\uAC00.HWP", {"file " + Native("\xEC\x9E\x90\xEB\xA3\x8C/\xEA\xB0\x80.hwp")}},
      {"an absolute path, even to the book's own file", bookInCoreSpelling + u"\\DOCS\\GUIDE.pdf",
       {outside + ToUtf8(bookInCoreSpelling) + "\\DOCS\\GUIDE.pdf"}},
      {"a network share", u"\\\\server\\share\\Guide.PDF", {outside + "\\\\server\\share\\Guide.PDF"}},
      {"quoted file", u"\"Docs\\Guide.PDF\"", {"file " + Native("Docs/Guide.PDF")}},
      {"climbing stops at the book's folder", u"..\\..\\Book\\Docs\\Guide.PDF", {}},
      {"climbing inside it", u"Tools\\..\\Docs\\Guide.PDF", {"file " + Native("Docs/Guide.PDF")}},
      {"a folder", u"Docs", {"file " + Native("Docs")}},
      {"a Windows program without its argument goes to the default handler", u"tools\\setup.exe",
       {"file " + Native("Tools/Setup.EXE")}},
      {"missing file", u"Docs\\Missing.pdf", {}},
      {"empty text: not the book folder", u"", {}},
      {"empty quotes", u"\"\"", {}},
      {"a command text", u"function_copyfile@@@docs\\2010@@@report.hwp", {}},
      {"a command text with a colon in it", u"function_saveTextFile@@@note: a@@@m.txt", {}},
      {"a command without a separator", u"function_loadTextFile", {}},
      {"a link out of the book", u"Away\\secret.txt", {}},
      {"a link to a file outside", u"Docs\\Passwords.txt", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenText(c.file), c.launched);
  }
}

// function_show: a program below the book's folder with its quoted argument.
TEST_F(GioShellTest, ProgramsWithTheirArgument) {
  // The program's folder, which the spawned program must get as its working folder.
  const std::string tools = Native("Tools");
  const std::string setup = Native("Tools/Setup.EXE");
  const struct {
    const char* name;
    Text file;
    Text parameters;
    bool wine;
    std::vector<std::string> launched;
  } cases[] = {
      {"program under wine", u"tools\\setup.exe", u"\"12\"", true,
       {"spawn [" + std::string(kWine) + "] [" + setup + "] [12] in " + tools}},
      {"the argument stays one argument", u"Tools\\Setup.exe", u"\"a b \uAC00\"", true,
       {"spawn [" + std::string(kWine) + "] [" + setup + "] [a b \xEA\xB0\x80] in " + tools}},
      {"an empty argument is still passed", u"Tools\\Setup.exe", u"\"\"", true,
       {"spawn [" + std::string(kWine) + "] [" + setup + "] [] in " + tools}},
      {"climbing inside the book", u"docs\\..\\tools\\SETUP.EXE", u"\"1\"", true,
       {"spawn [" + std::string(kWine) + "] [" + setup + "] [1] in " + tools}},
      {"without wine the default handler", u"tools\\setup.exe", u"\"12\"", false, {"file " + setup}},
      {"another file: the default handler, without its argument", u"Tools\\README.TXT", u"\"12\"", true,
       {"file " + Native("Tools/readme.txt")}},
      {"a folder named like a program is no program", u"Tools\\folder.exe", u"\"12\"", true,
       {"file " + Native("Tools/Folder.exe")}},
      {"missing program", u"Tools\\absent.exe", u"\"12\"", true, {}},
      {"missing program, no wine", u"Tools\\absent.exe", u"\"12\"", false, {}},
      {"a program reached through a link out of the book", u"Away\\outside.exe", u"\"1\"", true, {}},
  };
  // With wine installed, only a regular .exe file is spawned under wine with its single argument.
  // Any other existing entry goes to the default handler without the argument.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenFile(c.file, c.parameters, c.wine), c.launched);
  }
}

// Through the dispatcher and the popups' command: the whole command text is
// offered to the shell first and opens nothing; the program starts once.
TEST_F(GioShellTest, CommandsReachTheShellAsOnWindows) {
  std::vector<std::string> journal;
  GioShell shell(std::make_unique<RecordingLauncher>(journal, kWine));
  testing::FakeWorld world;
  world.executable = BookDir() + u"/Sample.exe";
  CommandPorts fakes = world.Ports();
  // The real shell replaces fakes.shell and every other port stays fake. The braces list fields by
  // position, so their order must match CommandPorts.
  CommandPorts ports{fakes.book,          fakes.window,        fakes.movie,          fakes.popups,
                     shell,               fakes.imgSaveDialog, fakes.fileSaveDialog, fakes.messages,
                     fakes.files,         fakes.search,        fakes.drives,         fakes.environment,
                     fakes.refusals};

  // Expected trace: this line spawns once, the next opens a URI, the next opens a file. The fourth
  // climbs out of the book, so nothing reaches the launcher. RunChildCommand opens Guide.PDF a
  // second time.
  FlashPlayerFSCommand(ports, u"", u"function_show@@@tools/setup.exe@@@page 3");
  FlashPlayerFSCommand(ports, u"", u"http://example.com/a");
  FlashPlayerFSCommand(ports, u"", u"docs/guide.pdf");
  FlashPlayerFSCommand(ports, u"", u"function_show@@@../../../outside.exe@@@arg");
  // Command texts use "/", while the popup's text already uses "\". Both reach the same file.
  RunChildCommand(u"Docs\\Guide.PDF", shell, fakes.refusals, world.book.folder);
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "spawn [" + std::string(kWine) + "] [" + Native("Tools/Setup.EXE") + "] [page 3] in " +
                             Native("Tools"),
                         "uri http://example.com/a",
                         "file " + Native("Docs/Guide.PDF"),
                         "file " + Native("Docs/Guide.PDF"),
                     }));
}

// The real launcher: programs are found on PATH, started with their
// arguments in their folder, and failures stay quiet.
TEST(GioLauncher, SpawnsFindsAndFailsQuietly) {
  GioLauncher launcher;
  // Found through PATH. The test cannot go on without a shell.
  std::string sh = launcher.FindProgram("sh");
  ASSERT_FALSE(sh.empty());
  EXPECT_EQ(fs::path(sh).filename(), "sh");
  EXPECT_EQ(launcher.FindProgram("vellix-no-such-program"), "");

  testing::TempFolder dir;
  fs::create_directory(dir.Path() / "work");
  // The script writes to temporary names and then renames them. Once arg and folder exist, their
  // content is complete. "sh" becomes $0 and the Korean text becomes $1, which printf writes
  // without a newline.
  launcher.Spawn({sh, "-c", "printf %s \"$1\" > arg.tmp && pwd > folder.tmp && mv arg.tmp arg && mv folder.tmp folder",
                  "sh", "a b \xEA\xB0\x80"},
                 (dir.Path() / "work").string());
  // The program runs on its own; wait for what it writes.
  fs::path arg = dir.Path() / "work" / "arg", folder = dir.Path() / "work" / "folder";
  // Waits at most about ten seconds (1000 × 10 ms), because Spawn does not wait for the program to
  // finish.
  for (int i = 0; i < 1000 && !(fs::exists(arg) && fs::exists(folder)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testing::TempFolder::Read(arg), "a b \xEA\xB0\x80");
  // pwd ends its output with a newline. The folder is compared in canonical form, so a temporary
  // folder reached through a link still matches.
  EXPECT_EQ(testing::TempFolder::Read(folder), fs::canonical(dir.Path() / "work").string() + "\n");

  // Nothing to start, nothing to open: no crash, no message, no wait.
  launcher.Spawn({(dir.Path() / "absent").string()}, dir.Path().string());
  // An empty argument list and an empty folder must return quietly.
  launcher.Spawn({}, std::string());
  launcher.OpenUri("vellix-no-such-scheme://example");
  launcher.OpenFile((dir.Path() / "absent.vellix-no-such-type").string());
}

}  // namespace
}  // namespace vellix
