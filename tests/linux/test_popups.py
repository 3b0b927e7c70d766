"""Popup page windows of the Linux viewer: what the window manager shows of
them (maximised, owned by the book window, a fixed frame without minimise
and maximise buttons), the movie and first page they get, the ways they
close (their movie's command, Enter, the close button, the book window
going), several at once, their shell opens; and screenshots of a book, a
popup and the demo book's cover, to look at."""

import os
import signal
import time

import harness
from harness import FPS, ask, fs, pause, poll, report, wait

CLOSE = fs("function_close")
# _MOTIF_WM_HINTS: flags, functions, decorations, ...
MOTIF_FUNCTIONS, MOTIF_DECORATIONS = 1, 2  # flags: which fields the hints give
FUNC_MINIMIZE, FUNC_CLOSE = 8, 32
DECOR_RESIZEH, DECOR_TITLE, DECOR_MINIMIZE, DECOR_MAXIMIZE = 4, 8, 32, 64


def popup_steps(then):
    return [wait("BOOKLOAD_FIRSTPAGE", 60), report("page", "BOOKLOAD_FIRSTPAGE")] + then


class Popups(harness.TestCase):
    """One book, four popups; the test closes two of them from outside,
    one closes itself, and one is still open when the book closes."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        book = harness.make_book(
            os.path.join(cls.tmp, "popups"), "Demo", settings=b"&title=Book&\r\n&width=700&\r\n&height=500&\r\n",
            files={"docs/pop doc.txt": b"opened from a popup"},
            steps=[
                report("ready", "vx_id"),
                fs("PopUpForm@@@pop1.swf@@@12", "function"),
                pause(0.2),
                fs("PopUpForm@@@sub/pop2.swf@@@a/b", "function"),
                fs("popupform@@@pop1.swf@@@1", "function"),   # other case: nothing opens
                fs("function_full", "function"),              # a popup request, not a window command
                fs("PopUpForm", "function"),                   # no separator: nothing
                pause(0.2),
                fs("PopUpForm@@@pop3.swf@@@", "function"),
                pause(0.2),
                fs("PopUpForm@@@pop4.swf@@@4", "function"),
                report("opened", "vx_id"),
                poll("go", "go.txt"),
                *ask("function_InputParameter", "변수명"),
                pause(0.3), CLOSE],
            popups={
                "pop1.swf": popup_steps([
                    fs("docs/pop doc.txt", "x"),
                    fs("http://example.com/p/q", "function_close"),  # a command named so: the shell's
                    poll("close1", "close1.txt"), fs("function_close", "any")]),
                "sub/pop2.swf": popup_steps([pause(600)]),
                "pop3.swf": popup_steps([pause(600)]),
                "pop4.swf": popup_steps([pause(600)]),
            })
        cls.book = book
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "go on")
            cls.run_ = run
            run.wait_report("opened")
            book_window = run.book_window()
            cls.pages = {m: run.wait_report("page", movie=m) for m in ("pop1.swf", "pop2.swf", "pop3.swf", "pop4.swf")}
            cls.four = harness.wait_until(lambda: len(run.popups()) == 4 and run.popups(), 15) or run.popups()
            # pop1 closes itself when told.
            harness.write(os.path.join(book.folder, "close1.txt"), b"&close1=1&")
            cls.three = harness.wait_until(lambda: len(run.popups()) == 3 and run.popups(), 15)
            session.screenshot("linux-popup-over-book")
            cls.three = cls.three or run.popups()
            # Closed from outside: pop2 by its close button, pop3 by Enter.
            session.close_window(cls.three[0].id)
            cls.after_close = harness.wait_until(lambda: len(run.popups()) == 2 and run.popups(), 10) or run.popups()
            time.sleep(0.3)
            session.key(cls.three[1].id, "Return")
            cls.after_enter = harness.wait_until(lambda: len(run.popups()) == 1 and run.popups(), 10) or run.popups()
            cls.book_after = run.book_window()
            harness.write(os.path.join(book.folder, "go.txt"), b"&go=1&")
            run.wait(40)
            cls.windows_at_end = session.windows()
        cls.book_window = book_window
        cls.session = session
        cls.describe = run.describe()

    def test_book_closes_with_a_popup_open(self):
        self.assertCleanExit(self.run_)
        self.assertEqual(self.run_.values("Demo.swf"), {"ready": "Demo.swf", "opened": "Demo.swf", "변수명": "go on"})
        self.assertEqual(self.windows_at_end, [])

    def test_each_popup_gets_its_movie_and_first_page(self):
        # pop2 is sub/pop2.swf below contents; "/" in the page became "\".
        self.assertEqual(self.pages, {"pop1.swf": "12", "pop2.swf": "a\\b", "pop3.swf": "", "pop4.swf": "4"})
        # Exactly four popups: the other requests opened nothing.
        self.assertEqual(len(self.four), 4, self.describe)

    def test_popup_windows(self):
        for w in self.four:
            with self.subTest(window=hex(w.id)):
                self.assertEqual(w.transient_for, self.book_window.id, w)
                self.assertTrue(w.maximized, w)
                self.assertEqual(w.title, "")
                self.assertEqual(w.outer, (0, 0, 1024, 768), w)
                # A fixed frame with a title and a close button: no resize
                # handles, no minimise or maximise buttons.
                # (openbox still offers minimising in its window menu,
                # whatever the hints say; they are what the viewer asks for.)
                self.assertTrue(len(w.motif) >= 3 and w.motif[0] & MOTIF_FUNCTIONS and w.motif[0] & MOTIF_DECORATIONS,
                                w.motif)
                functions, decorations = w.motif[1], w.motif[2]
                self.assertEqual(functions & (FUNC_MINIMIZE | FUNC_CLOSE), FUNC_CLOSE, functions)
                self.assertTrue(decorations & DECOR_TITLE, decorations)
                self.assertFalse(decorations & (DECOR_RESIZEH | DECOR_MINIMIZE | DECOR_MAXIMIZE), decorations)
                self.assertIn("_NET_WM_ACTION_CLOSE", w.allowed)
        # The book window itself keeps its own frame and stays as it was.
        self.assertFalse(self.book_after.maximized, self.book_after)
        self.assertEqual(self.book_after.outer[2:], (700, 500))

    def test_closing_by_command_close_button_and_enter(self):
        ids = [w.id for w in self.four]
        # pop1 went by its own command; then the close button took pop2 and
        # Enter pop3; pop4 stayed until the book closed.
        self.assertEqual([w.id for w in self.three], ids[1:], self.describe)
        self.assertEqual([w.id for w in self.after_close], ids[2:], self.describe)
        self.assertEqual([w.id for w in self.after_enter], ids[3:], self.describe)

    def test_popup_commands_go_to_the_shell(self):
        opened = sorted(o.uri for o in self.session.opens())
        self.assertEqual(opened, sorted([os.path.join(self.book.folder, "docs", "pop doc.txt"),
                                         "http://example.com/p/q"]))


class ManyPopupsAtOnce(harness.TestCase):
    def test_ten_requests_eight_popups_then_the_book_window_goes(self):
        # A book opens at most eight popups at once: the last two requests of
        # the frame are refused, each with a line on stderr.
        steps = [fs("PopUpForm@@@p.swf@@@%d" % i, "function") for i in range(10)]
        steps += [report("opened", "vx_id"), poll("go", "go.txt"), CLOSE]
        book = harness.make_book(os.path.join(self.tmp, "many"), "Many", steps=steps,
                                 popups={"p.swf": popup_steps([pause(600)])})
        with harness.Session() as session:
            run = session.start_viewer(book.exe)
            pages = harness.wait_until(lambda: len(run.reports("p.swf")) >= 8 and run.reports("p.swf"), 60)
            popups = run.popups()
            memory = harness.tree_memory(run.pid)
            harness.write(os.path.join(book.folder, "go.txt"), b"&go=1&")
            run.wait(40)
            left = session.windows()
        self.assertCleanExit(run)
        self.assertEqual(sorted(int(r.value) for r in pages or []), list(range(8)), run.describe())
        self.assertEqual(len(popups), 8)
        self.assertEqual(run.stderr.count("refused: PopUpForm: 8 popup windows are open already"), 2, run.stderr)
        self.assertEqual(left, [])
        # One web process for the book and all its popups.
        self.assertEqual(memory["processes"].get("WebKitWebProces"), 1, memory)
        print("\nbook with 8 popups open: %s" % harness.describe_memory(memory))


class EngineCrashWithPopups(harness.TestCase):
    """The web process that plays the book and its popups ends under them:
    the popups close, only the book's page starts again (one web process
    at a time, never one page each), and the book, playing again, opens
    popups again."""

    def web_processes(self, run):
        return [p for p in harness.process_tree(run.pid) if harness.command_name(p).startswith("WebKitWebProc")]

    def test_popups_close_and_the_book_plays_again(self):
        steps = [report("ready", "vx_id"), poll("pop", "pop.txt")]
        steps += [fs("PopUpForm@@@p.swf@@@%d" % i, "function") for i in range(3)]
        steps += [report("opened", "vx_id"), poll("go", "go.txt"), CLOSE]
        book = harness.make_book(os.path.join(self.tmp, "crash"), "Crash", steps=steps,
                                 popups={"p.swf": popup_steps([pause(600)])})
        pop = os.path.join(book.folder, "pop.txt")
        with harness.Session() as session:
            run = session.start_viewer(book.exe)
            run.wait_report("ready")
            harness.write(pop, b"&pop=1&")
            run.wait_report("opened")
            before = harness.wait_until(lambda: len(run.popups()) == 3 and run.popups(), 20) or run.popups()
            harness.wait_until(lambda: len(run.reports("p.swf")) >= 3, 30)
            os.remove(pop)  # the book, started again, waits before its popups
            killed = self.web_processes(run)
            self.assertEqual(len(killed), 1, run.describe())
            os.kill(killed[0], signal.SIGKILL)
            # Until the book plays again: how many web processes there are.
            counts = []

            def played_again():
                counts.append(len([p for p in self.web_processes(run) if p not in killed]))
                return len([r for r in run.reports() if r.name == "ready"]) >= 2

            again = harness.wait_until(played_again, 60, interval=0.05)
            closed = harness.wait_until(lambda: run.popups() == [], 5)
            # The book goes on in the new process: popups open again.
            harness.write(pop, b"&pop=1&")
            run.wait_report("opened", count=2, timeout=60)
            reopened = harness.wait_until(lambda: len(run.popups()) == 3 and run.popups(), 20) or run.popups()
            processes = self.web_processes(run)
            harness.write(os.path.join(book.folder, "go.txt"), b"&go=1&")
            run.wait(40)
        self.assertCleanExit(run)
        self.assertEqual(len(before), 3, run.describe())
        self.assertTrue(again, "the book did not play again: %s" % run.describe())
        self.assertTrue(closed, "the popups of the ended process stayed open: %s" % run.describe())
        self.assertLessEqual(max(counts), 1, counts)
        self.assertEqual(len(reopened), 3, run.describe())
        self.assertEqual(len(processes), 1, run.describe())
        self.assertEqual(run.stderr.splitlines(),
                         ["vellix-viewer: the movie player crashed; starting it again on a new page"], run.describe())


class Screenshots(harness.TestCase):
    """Screenshots to look at (build/native/linux-e2e-screenshots): the demo
    book's cover and popup, and a test book with its popup. Korean text must
    be legible in them."""

    def test_demo_book(self):
        if not os.path.exists(os.path.join(harness.DEMO_BOOK, "VellixDemo.swf")):
            self.skipTest("the demo book is not built")
        with harness.Session() as session:
            run = session.start_viewer(harness.DEMO_BOOK, "7")
            window = run.book_window()
            self.assertIsNotNone(window, run.describe())
            time.sleep(5)  # the engine starting and the cover's first frame
            cover = session.screenshot("linux-demo-cover")
            session.close_window(window.id)
            run.wait(20)
        self.assertCleanExit(run)
        self.assertTrue(os.path.getsize(cover) > 10000)

    def test_book_with_popup(self):
        book = harness.make_book(os.path.join(self.tmp, "shots"), "한글책",
                                 settings="&title=한글 제목 %26 시험&\r\n&width=900&\r\n&height=640&\r\n".encode("cp949"),
                                 steps=[*ask("function_InputParameter", "변수명"), poll("pop", "pop.txt"),
                                        fs("PopUpForm@@@pop.swf@@@둘째 쪽", "function"), poll("go", "go.txt"), CLOSE],
                                 popups={"pop.swf": popup_steps([report("shown", "vx_id"), pause(600)])})
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "제7장")
            run.wait_report("변수명")
            time.sleep(1)
            session.screenshot("linux-test-book")
            harness.write(os.path.join(book.folder, "pop.txt"), b"&pop=1&")
            run.wait_report("shown", movie="pop.swf")
            time.sleep(1)
            session.screenshot("linux-test-popup")
            harness.write(os.path.join(book.folder, "go.txt"), b"&go=1&")
            run.wait(30)
        self.assertCleanExit(run)


if __name__ == "__main__":
    import unittest
    unittest.main()
