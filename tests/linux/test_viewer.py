"""The Linux viewer's book window as the X server shows it: title and
geometry from the settings file on two screens, the settings errors, the
paths it opens books by and the ones it refuses, the first page from the
command line, the window commands, an ActionScript 3 book, and bad input."""

import os
import re
import shutil
import signal
import stat
import subprocess
import time
import unittest

import harness
import tables  # noqa: E402
from harness import fs, pause, poll, report, wait

CLOSE = fs("function_close")
# The movie's first report: it plays, with whatever firstIndex it got (the
# variable comes with the movie's load).
READY = [report("ready", "vx_id"), report("firstIndex")]
# Until the test has looked: it writes go.txt into the book folder.
HOLD = [poll("go", "go.txt")]


def let_go(book):
    harness.write(os.path.join(book.folder, "go.txt"), b"&go=1&")


def half(value):
    """Halving that truncates toward zero, as the window code does."""
    return int(value / 2)


def settle(run, seconds=0.6):
    """The book window once the window manager has had time to apply what
    the viewer asked for."""
    time.sleep(seconds)
    return run.book_window(5)


def dialog_title_and_text(dialogs):
    return [(d["kind"], d["title"], d.get("text")) for d in dialogs]


class TitleAndGeometry(harness.TestCase):
    """Each row: a book, the screen it runs on, what the window must be.
    The window's size before the settings apply is the designed client area
    of 800 x 600 in the frame the window manager draws: the explicit
    geometry is centred on that size, and the screen is compared with it."""

    CASES = tables.rows_for(tables.TITLE_AND_GEOMETRY, tables.LINUX)

    def test_cases(self):
        for i, (name, exe, settings, screen, title, geometry) in enumerate(self.CASES):
            with self.subTest(name):
                book = harness.make_book(os.path.join(self.tmp, "geometry%d" % i), exe, settings=settings,
                                         steps=READY + HOLD + [CLOSE])
                with harness.Session(screen=screen) as session:
                    run = session.start_viewer(book.exe)
                    run.wait_report("ready")
                    w = settle(run)
                    # The close button ends the book as its command does.
                    if w:
                        session.close_window(w.id)
                    else:
                        let_go(book)
                    run.wait(30)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertIsNotNone(w, run.describe())
                self.assertEqual(w.title, title)
                if geometry == "maximised":
                    self.assertTrue(w.maximized, w)
                    self.assertEqual(w.outer, (0, 0) + screen, w)
                    continue
                self.assertFalse(w.maximized, w)
                left, right, top, bottom = w.extents
                designed = (800 + left + right, 600 + top + bottom)
                expected = screen if geometry == "screen" else geometry
                if geometry == "screen":
                    # The designed window does not fit: the window takes the
                    # screen's size, whatever the settings ask for.
                    self.assertTrue(designed[0] > screen[0] and designed[1] > screen[1])
                self.assertEqual(w.outer[2:], expected, w)
                x, y = half(screen[0] - designed[0]), half(screen[1] - designed[1])
                if x >= 0 and y >= 0 and x + expected[0] <= screen[0] and y + expected[1] <= screen[1]:
                    # (A window the screen cannot hold is placed by the window manager.)
                    self.assertEqual(w.outer[:2], (x, y), w)


class SettingsErrors(harness.TestCase):
    """A width or height that is not a number: the error box with the
    application title, then the window at the designed place and size, not
    maximised, and the movie plays with its first page."""

    ROWS = [(b"&title=Bad&\r\n&width=abc&\r\n&height=600&\r\n", "abc"),
            (b"&title=Bad&\r\n&width=640&\r\n&height=12px&\r\n", "12px"),
            (b"&title=Bad&\r\n", "")]

    def test_bad_numbers(self):
        for settings, shown in self.ROWS:
            with self.subTest(settings=settings):
                book = harness.make_book(os.path.join(self.tmp, "bad-%s" % (shown or "empty")), "Sample",
                                         settings=settings, steps=READY + HOLD + [CLOSE])
                with harness.Session(a11y=True) as session:
                    bot = harness.DialogBot(session, [harness.OK])
                    run = session.start_viewer(book.exe, "3")
                    dialogs = bot.wait(60)
                    run.wait_report("ready")
                    w = settle(run, 0.3)
                    let_go(book)
                    run.wait(30)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertEqual(dialog_title_and_text(dialogs),
                                 [("message", "Sample", "''%s'' is not a valid integer value." % shown)],
                                 bot.describe())
                self.assertEqual(w.title, "Bad")
                self.assertFalse(w.maximized)
                self.assertEqual(w.client[2:], (800, 600), w)
                self.assertEqual(w.outer[:2], (0, 0), w)
                self.assertEqual(run.values()["firstIndex"], "3")


class BookPaths(harness.TestCase):
    """The book's .exe, its .swf or its folder, absolute or relative, open
    the book; every other path gives one message and exit code 1."""

    def test_paths_that_open_the_book(self):
        base = os.path.join(self.tmp, "paths")
        novel = harness.make_book(os.path.join(base, "Novel"), "Novel", steps=READY + [CLOSE])
        korean = harness.make_book(os.path.join(base, "내 책 모음"), "한글책", steps=READY + [CLOSE])
        # A folder with the book and a movie that is no book (no .exe, no
        # _Page_Img beside it).
        mixed = harness.make_book(os.path.join(base, "mixed"), "Real", steps=READY + [CLOSE])
        harness.write(os.path.join(mixed.folder, "intro.swf"), harness.movie_bytes("plain.swf"))
        # A folder with one bare movie, nothing else.
        bare = os.path.join(base, "bare")
        harness.write(os.path.join(bare, "Alone.swf"), harness.movie_bytes("book.swf"))
        harness.write(os.path.join(bare, "Alone.swf.steps"), harness.steps_file(READY + [CLOSE]))
        rows = [
            ("the .exe", novel.exe, None, "Novel.swf"),
            ("the .swf", novel.swf, None, "Novel.swf"),
            ("the folder", novel.folder, None, "Novel.swf"),
            ("the folder with a trailing slash", novel.folder + "/", None, "Novel.swf"),
            ("a relative .exe", "Novel/Novel.exe", base, "Novel.swf"),
            ("a relative folder", ".", novel.folder, "Novel.swf"),
            ("Korean names with a blank", korean.exe, None, "한글책.swf"),
            ("a folder with a book and another movie", mixed.folder, None, "Real.swf"),
            ("a folder with one movie only", bare, None, "Alone.swf"),
        ]
        for what, target, cwd, movie in rows:
            with self.subTest(what):
                with harness.Session() as session:
                    run = session.run_viewer(target, "2", cwd=cwd, timeout=60)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertEqual(run.values(), {"ready": movie, "firstIndex": "2"}, run.describe())

    def test_paths_that_open_nothing(self):
        base = os.path.join(self.tmp, "refused")
        harness.write(os.path.join(base, "nobook", "readme.txt"), b"no movie here")
        two = os.path.join(base, "two")
        harness.make_book(two, "One")
        harness.make_book(two, "Two")
        harness.write(os.path.join(base, "notes.txt"), b"text")
        rows = [
            ("a path that does not exist", os.path.join(base, "missing", "Book.exe"),
             "There is no file or folder %s." % os.path.join(base, "missing", "Book.exe")),
            ("a folder without a book", os.path.join(base, "nobook"),
             "The folder %s holds no book (no .swf movie)." % os.path.join(base, "nobook")),
            ("a folder with several books", two,
             "The folder %s holds several books; name the one to open:" % two),
            ("a file that is no book", os.path.join(base, "notes.txt"),
             "%s is not a book: name its .exe, its .swf or its folder." % os.path.join(base, "notes.txt")),
        ]
        for what, target, message in rows:
            for display in (True, False):
                with self.subTest(what, display=display):
                    with harness.Session(a11y=display, display=display) as session:
                        bot = harness.DialogBot(session, [harness.OK], timeout=20) if display else None
                        run = session.run_viewer(target, timeout=30)
                        dialogs = bot.wait(40) if bot else []
                    self.assertEqual(run.exit_code, 1, run.describe())
                    lines = run.stderr.splitlines()
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assertTrue(lines[0].startswith("vellix-viewer: " + message), run.stderr)
                    if display:
                        self.assertEqual(dialog_title_and_text(dialogs),
                                         [("message", "Vellix EBook Viewer", lines[0][len("vellix-viewer: "):])],
                                         bot.describe())
                    self.assertFalse(session.reports())

    def test_command_line_misuse(self):
        book = harness.make_book(os.path.join(self.tmp, "usage"), "Book", steps=READY + [CLOSE])
        usage = "usage: vellix-viewer [--timings] <book> [argument]"
        for args, code, start in [((), 1, usage), (("",), 1, "vellix-viewer: No book was named."),
                                  ((book.exe, "12", "34"), 1, usage),
                                  (("--fulscreen", book.exe), 2, "vellix-viewer: unknown option --fulscreen\n" + usage),
                                  ((book.exe, "--x"), 2, "vellix-viewer: unknown option --x\n")]:
            with self.subTest(args=args):
                with harness.Session(display=False) as session:
                    run = session.run_viewer(*args, timeout=20)
                self.assertEqual(run.exit_code, code, run.describe())
                self.assertTrue(run.stderr.startswith(start), run.stderr)
        # What was asked for goes to standard output, with or without a display.
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for args, pattern in [(("--help",), re.escape(usage) + "\n(.+\n)+$"),
                              (("--version",), r"^vellix-viewer [0-9]+\.[0-9]+\.[0-9]+\n$")]:
            with self.subTest(args=args):
                p = subprocess.run([harness.VIEWER, *args], env=env, capture_output=True, text=True, timeout=20)
                self.assertEqual((p.returncode, p.stderr), (0, ""), p.stdout)
                self.assertRegex(p.stdout, pattern)


class IncompleteViewer(harness.TestCase):
    """A copy of the built viewer (bin and share) with one of its files
    removed: one message naming the file, exit code 1, no window left open."""

    def test_each_missing_file(self):
        book = harness.make_book(os.path.join(self.tmp, "book"), "Sample", steps=READY + [CLOSE])
        # Ruffle's files are the package's (their names change with it): as
        # the build lists them; the list itself and the bridge as well.
        ruffle = os.path.join(harness.SHARE, "ruffle")
        shipped = ["bridge.swf", "files.txt", "player.html", "player.js"]
        shipped += ["ruffle/" + n for n in sorted(os.listdir(ruffle)) if n.endswith((".js", ".wasm"))]
        with open(os.path.join(harness.SHARE, "files.txt")) as f:
            self.assertEqual(sorted(f.read().split()), sorted(set(shipped) - {"bridge.swf", "files.txt"}))
        for name in shipped:
            with self.subTest(name):
                prefix = os.path.join(self.tmp, "prefix")
                harness.copy_of_viewer(prefix)
                os.remove(os.path.join(prefix, "share", "vellix", *name.split("/")))
                with harness.Session(a11y=True) as session:
                    bot = harness.DialogBot(session, [harness.OK], timeout=20)
                    run = session.start_viewer(book.exe, program=os.path.join(prefix, "bin", "vellix-viewer"))
                    dialogs = bot.wait(40)
                    run.wait(30)
                self.assertEqual(run.exit_code, 1, run.describe())
                self.assertIn(os.path.join(prefix, "share", "vellix", *name.split("/")), run.stderr)
                self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                self.assertEqual([(d["kind"], d["title"]) for d in dialogs], [("message", "Vellix EBook Viewer")],
                                 bot.describe())
                self.assertFalse(session.reports(), "the book played without its engine")


class FirstPage(harness.TestCase):
    """firstIndex when the window is shown, and 변수명 on request."""

    ROWS = [
        ("no argument", [], "ko_KR.UTF-8", None, ""),
        ("one argument", ["12"], "ko_KR.UTF-8", "12", "12"),
        ("quoted with a blank", ["page 7"], "ko_KR.UTF-8", "page 7", "page 7"),
        ("Korean", ["제3장"], "ko_KR.UTF-8", "제3장", "제3장"),
        ("an empty argument counts as none", [""], "ko_KR.UTF-8", None, ""),
        ("a blank stays a blank", [" "], "ko_KR.UTF-8", " ", " "),
        ("under LANG=C", ["제3장"], "C", "제3장", "제3장"),
    ]

    def test_rows(self):
        book = harness.make_book(os.path.join(self.tmp, "first"), "First", steps=[
            wait("firstIndex", 30), report("firstIndex"),
            *harness.ask("function_InputParameter", "변수명"), CLOSE])
        for what, args, lang, first, parameter in self.ROWS:
            with self.subTest(what):
                with harness.Session(lang=lang) as session:
                    run = session.run_viewer(book.exe, *args, timeout=60)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertEqual(run.values(), {"firstIndex": first, "변수명": parameter}, run.describe())


class WindowCommands(harness.TestCase):
    def test_full_and_close(self):
        book = harness.make_book(
            os.path.join(self.tmp, "full"), "Full", settings=b"&title=Cmd&\r\n&width=640&\r\n&height=480&\r\n",
            steps=[report("before", "vx_id"), poll("go1", "go1.txt"),
                   fs("Function_full", "x"),        # other case: only the shell sees it
                   fs("function_full@@@"),          # more than the command: the shell too
                   fs("function_full", "function"),  # a popup request that opens nothing
                   pause(0.5), report("unchanged", "vx_id"), poll("go2", "go2.txt"),
                   fs("function_full", "any"), pause(0.5), report("after", "vx_id"), poll("go3", "go3.txt"), CLOSE])
        with harness.Session() as session:
            run = session.start_viewer(book.exe)
            samples = []
            for n, name in enumerate(["before", "unchanged", "after"], 1):
                run.wait_report(name)
                samples.append(settle(run, 0.3))
                harness.write(os.path.join(book.folder, "go%d.txt" % n), b"&go%d=1&" % n)
            before, unchanged, after = samples
            run.wait(30)
        self.assertEqual(run.exit_code, 0, run.describe())
        self.assertFalse(before.maximized, before)
        self.assertFalse(unchanged.maximized, unchanged)
        self.assertEqual(unchanged.outer, before.outer)
        self.assertTrue(after.maximized, after)
        self.assertEqual(after.outer, (0, 0, 1024, 768))
        self.assertEqual(session.opens(), [], "nothing of these names exists to be opened")
        self.assertEqual([w for w in session.windows() if w.transient_for], [])

    def test_forward_raises_the_book_after_three_seconds_without_blocking(self):
        book = harness.make_book(
            os.path.join(self.tmp, "forward"), "Front", settings=b"&title=Front&\r\n&width=500&\r\n&height=400&\r\n",
            steps=[report("ready", "vx_id"), poll("go1", "go1.txt"), report("forward", "vx_id"),
                   fs("function_forward"), *harness.ask("function_InputParameter", "변수명"), poll("go2", "go2.txt"),
                   CLOSE])
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "p")
            run.wait_report("ready")
            book_window = run.book_window()
            # Another program's window over the book, with the focus.
            other = subprocess.Popen(["xmessage", "-geometry", "700x500+0+0", "another program"], env=session.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            session.procs.append(other)
            other_window = harness.wait_until(
                lambda: next((w for w in session.windows() if w.id != book_window.id and w.viewable), None), 10)
            self.assertIsNotNone(other_window)
            session.xdotool("windowactivate", "--sync", other_window.id)
            self.assertEqual(session.x.active(), other_window.id)
            harness.write(os.path.join(book.folder, "go1.txt"), b"&go1=1&")
            run.wait_report("forward")
            # The time the movie asked, from the recorder's clock.
            asked = [r for r in run.reports() if r.name == "forward"][0].time / 1000.0
            raised = harness.wait_until(lambda: session.x.active() == book_window.id and time.time(), 10, 0.05)
            answered = [r for r in run.reports() if r.name == "변수명"]
            harness.write(os.path.join(book.folder, "go2.txt"), b"&go2=1&")
            run.wait(30)
        self.assertEqual(run.exit_code, 0, run.describe())
        self.assertTrue(raised, "the book window never got the focus back")
        self.assertGreaterEqual(raised - asked, 2.5, "raised before the three seconds were up")
        # The command after function_forward was served during the wait.
        self.assertEqual([r.value for r in answered], ["p"], run.describe())
        self.assertLess(answered[0].time / 1000.0, raised)
        self.assertEqual(session.opens(), [])


class ActionScript3(harness.TestCase):
    """An ActionScript 3 book gets firstIndex as FlashVar and its fscommand
    reaches the viewer: the movie sends "firstIndex=<value>", which the shell
    opens as a file of the book folder (one is there by that name)."""

    def test_as3_book(self):
        if not os.path.exists(harness.AS3_MOVIE):
            self.skipTest("no ActionScript 3 movie (haxe)")
        with open(harness.AS3_MOVIE, "rb") as f:
            movie = f.read()
        for args, name in [(["7"], "firstIndex=7"), ([], "firstIndex=")]:
            with self.subTest(args=args):
                book = harness.make_book(os.path.join(self.tmp, "as3-%d" % len(args)), "Three", movie=movie,
                                         files={name: b"opened by the movie's command\n"})
                with harness.Session() as session:
                    run = session.start_viewer(book.exe, *args)
                    opened = harness.wait_until(session.opens, 30)
                    window = run.book_window()
                    session.close_window(window.id)
                    run.wait(20)
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertEqual([o.uri for o in opened], [os.path.join(book.folder, name)])
                self.assertEqual(window.title, "Three")


class PlayerStartFailure(harness.TestCase):
    """Ruffle sometimes stops on an error of its own while it starts (a
    memory access fault inside its WebAssembly), and its player then waits
    for ever. A copy of the viewer whose page fails that way on purpose:
    the movie starts again on a new page with what the viewer had given the
    old one, once; a second failure leaves the window as it is."""

    # Put before the viewer's page script: the player's load fails as the
    # engine's fault does (an error nobody catches, a load that never ends),
    # on the first page only or on every page.
    FAULT = """
function vellixTestLoad(player, options) {
  const reloaded = performance.getEntriesByType("navigation")[0].type === "reload";
  if (ALWAYS || !reloaded) {
    setTimeout(() => { throw new RangeError("Out of bounds memory access (test)"); }, 0);
    return new Promise(() => {});
  }
  return player.ruffle().load(options);
}
"""

    def viewer_whose_page_fails(self, always):
        prefix = os.path.join(self.tmp, "always" if always else "once")
        program = harness.copy_of_viewer(prefix)
        script = os.path.join(prefix, "share", "vellix", "player.js")
        with open(script, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(text.count("player.ruffle().load("), 2, "the page script changed: change the fault too")
        text = text.replace("player.ruffle().load(", "vellixTestLoad(player, ")
        with open(script, "w", encoding="utf-8") as f:
            f.write("const ALWAYS = %s;\n" % ("true" if always else "false") + self.FAULT + text)
        return program

    def test_the_movie_starts_again_once(self):
        book = harness.make_book(os.path.join(self.tmp, "book"), "Sample", steps=READY + HOLD + [CLOSE])
        restarted = "vellix-viewer: the movie player did not start (RangeError: Out of bounds memory access (test))"
        again = "; starting it again on a new page"

        with harness.Session() as session:
            run = session.start_viewer(book.exe, "3", program=self.viewer_whose_page_fails(always=False))
            run.wait_report("ready", timeout=60)
            let_go(book)
            run.wait(30)
        self.assertCleanExit(run)
        # firstIndex was set on the first page, before it failed.
        self.assertEqual(run.values(), {"ready": "Sample.swf", "firstIndex": "3"}, run.describe())
        self.assertEqual(run.stderr.splitlines(), [restarted + again], run.describe())

        os.remove(os.path.join(book.folder, "go.txt"))
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "3", program=self.viewer_whose_page_fails(always=True))
            lines = harness.wait_until(lambda: len(run.stderr.splitlines()) >= 2 and run.stderr.splitlines(), 60)
            time.sleep(3)  # no third start
            self.assertTrue(run.running(), run.describe())
            window = run.book_window(5)
            self.assertIsNotNone(window, run.describe())
            session.close_window(window.id)
            run.wait(30)
        self.assertCleanExit(run)
        self.assertEqual(lines, [restarted + again, restarted], run.describe())
        self.assertEqual(run.stderr.splitlines(), lines)
        self.assertEqual(run.reports(), [])


class EngineCrash(harness.TestCase):
    """The web process that plays the book ends under it (the engine has
    crashed on its own, rarely): the book plays again on a new page, with
    its first page; when it ends a second time the viewer says so in one
    message and ends with exit code 0."""

    def kill_web_process(self, run):
        pids = [p for p in harness.process_tree(run.pid) if harness.command_name(p).startswith("WebKitWebProc")]
        self.assertEqual(len(pids), 1, run.describe())
        os.kill(pids[0], signal.SIGKILL)

    def test_the_book_plays_again_once_then_stops_with_a_message(self):
        book = harness.make_book(os.path.join(self.tmp, "crash"), "Sample", steps=READY + HOLD + [CLOSE])
        with harness.Session(a11y=True) as session:
            run = session.start_viewer(book.exe, "3")
            run.wait_report("ready")
            self.kill_web_process(run)
            run.wait_report("ready", count=2, timeout=60)
            bot = harness.DialogBot(session, [harness.OK])
            self.kill_web_process(run)
            dialogs = bot.wait(60)
            run.wait(30)
        self.assertCleanExit(run)
        self.assertEqual([r.value for r in run.reports() if r.name == "firstIndex"], ["3", "3"], run.describe())
        self.assertEqual(dialog_title_and_text(dialogs),
                         [("message", "Sample", "무비 플레이어가 멈췄습니다 (crashed). 책을 계속 볼 수 없습니다.")],
                         bot.describe())
        self.assertEqual(run.stderr.splitlines(),
                         ["vellix-viewer: the movie player crashed; starting it again on a new page"], run.describe())


class BadInput(harness.TestCase):
    """Broken and missing movies, a settings file that is a folder, book
    folders and files that cannot be read: a clear reaction, no crash, and
    the book's commands still served where a movie plays."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(harness.MOVIES, "book.swf"), "rb") as f:
            good = f.read()
        cls.BROKEN = {
            "not a movie": b"this is not a movie at all\n" * 20,
            "cut short": good[:60],
            "a damaged body": good[:8] + bytes(b ^ 0x5A for b in good[8:200]) + good[200:],
            "empty": b"",
        }

    def test_broken_book_movies_leave_the_window_open(self):
        rows = list(self.BROKEN.items()) + [("missing", None)]
        for i, (what, movie) in enumerate(rows):
            with self.subTest(what):
                folder = os.path.join(self.tmp, "broken%d" % i)
                book = harness.make_book(folder, "Broken", movie=movie or b"",
                                         settings=b"&title=Broken&\r\n&width=600&\r\n&height=400&\r\n")
                if movie is None:
                    os.remove(book.swf)
                with harness.Session() as session:
                    run = session.start_viewer(book.exe)
                    window = run.book_window()
                    time.sleep(2)
                    if i == 0:
                        session.screenshot("linux-broken-movie")
                    still = run.running()
                    windows = session.windows()
                    session.close_window(window.id)
                    run.wait(20)
                self.assertTrue(still, run.describe())
                self.assertEqual([(w.title, w.viewable) for w in windows], [("Broken", True)])
                self.assertEqual(run.exit_code, 0, run.describe())
                self.assertNotIn("runtime error", run.stderr)
                self.assertNotIn("AddressSanitizer", run.stderr)

    def test_broken_popup_movies_and_the_book_goes_on(self):
        steps = []
        for i, what in enumerate(list(self.BROKEN) + ["missing"]):
            steps += [fs("PopUpForm@@@broken%d.swf@@@%d" % (i, i), "function"), pause(0.3),
                      *harness.ask("function_InputParameter", "변수명"), report("after%d" % i, "변수명")]
        steps += [pause(1), report("popups", "vx_id")] + HOLD + [CLOSE]
        popups = {"broken%d.swf" % i: movie for i, movie in enumerate(self.BROKEN.values())}
        book = harness.make_book(os.path.join(self.tmp, "popups"), "Book", steps=steps, popups=popups)
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "ok")
            run.wait_report("popups", timeout=60)
            popup_windows = run.popups()
            let_go(book)
            run.wait(30)
        self.assertEqual(run.exit_code, 0, run.describe())
        self.assertEqual(len(popup_windows), len(self.BROKEN) + 1, popup_windows)
        self.assertEqual({k: v for k, v in run.values().items() if k.startswith("after")},
                         {"after%d" % i: "ok" for i in range(len(self.BROKEN) + 1)})

    def test_settings_file_that_is_a_folder(self):
        book = harness.make_book(os.path.join(self.tmp, "folder-settings"), "Odd", steps=READY + [
            *harness.ask("function_InputParameter", "변수명")] + HOLD + [CLOSE])
        os.makedirs(os.path.join(book.page_img, "Page_Var.txt"))
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "4")
            run.wait_report("변수명")
            window = settle(run, 0.2)
            let_go(book)
            run.wait(30)
        self.assertEqual(run.exit_code, 0, run.describe())
        self.assertEqual((window.title, window.maximized), ("Odd", True))
        self.assertEqual(run.values(), {"ready": "Odd.swf", "firstIndex": "4", "변수명": "4"})

    def test_unreadable_books(self):
        """Permission bits; root is held to them by running the viewer
        without the capabilities that override them."""
        rows = [
            # what, how, target, expected
            ("a book folder that cannot be entered", "folder 000", "exe", "message"),
            ("a book folder that cannot be listed, by its folder", "folder 300", "folder", "message"),
            ("a book folder that cannot be listed, by its .exe", "folder 300", "exe", "plays"),
            ("a settings folder that cannot be read", "page_img 000", "exe", "plays maximised"),
            ("a movie that cannot be read", "movie 000", "exe", "window"),
        ]
        drop = []
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                self.skipTest("root without setpriv: permission bits do not apply")
            drop = ["setpriv", "--inh-caps=-dac_override,-dac_read_search",
                    "--bounding-set=-dac_override,-dac_read_search", "--"]
        for i, (what, how, target, expected) in enumerate(rows):
            with self.subTest(what):
                book = harness.make_book(os.path.join(self.tmp, "locked%d" % i), "Locked", steps=READY + [CLOSE],
                                         settings=b"&title=Locked&\r\n&width=600&\r\n&height=400&\r\n")
                kind, mode = how.split()
                locked = {"folder": book.folder, "page_img": book.page_img, "movie": book.swf}[kind]
                os.chmod(locked, int(mode, 8))
                try:
                    path = book.exe if target == "exe" else book.folder
                    with harness.Session(a11y=expected == "message") as session:
                        bot = harness.DialogBot(session, [harness.OK]) if expected == "message" else None
                        run = session.start_viewer(path, "1", wrapper=drop)
                        dialogs = bot.wait(40) if bot else []
                        if expected == "window":
                            window = run.book_window()
                            time.sleep(2)
                            still = run.running()
                            session.close_window(window.id)
                        run.wait(40)
                        windows_seen = session.reports()
                finally:
                    os.chmod(locked, 0o755)
                if expected == "message":
                    self.assertEqual(run.exit_code, 1, run.describe())
                    self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                    self.assertEqual([d["text"] for d in dialogs], [run.stderr.strip()[len("vellix-viewer: "):]])
                    self.assertFalse(windows_seen)
                elif expected == "window":
                    self.assertTrue(still, run.describe())
                    self.assertEqual(window.title, "Locked")
                    self.assertEqual(run.exit_code, 0, run.describe())
                else:
                    self.assertEqual(run.exit_code, 0, run.describe())
                    self.assertEqual(run.values(), {"ready": "Locked.swf", "firstIndex": "1"}, run.describe())


if __name__ == "__main__":
    unittest.main()
