"""Books that try to make the Linux viewer read what it must not, or wait
for ever: memo folders of a medium that lead out of it by links, popup
movies that are a device or a FIFO, a command whose path has 131,072
names, and a hundred popups asked for in one frame. Each time the viewer
goes on serving the book; what it refuses is a missing file to the movie,
and one line on standard error."""

import os
import re
import time
import unittest

import harness
from harness import fetch, fs, load_variables, pause, poll, report, set_variable, wait

CLOSE = fs("function_close")
# The scheme's refusals (the core's own say what the book asked for).
REFUSED = re.compile(r"^vellix-viewer: refused: (the page[^:]*): (.*)$")


def refusals(run):
    """(path, reason) of each file the viewer refused to serve."""
    return [tuple(reversed(m.groups())) for m in map(REFUSED.match, run.stderr.splitlines()) if m]


def let_go(book):
    harness.write(os.path.join(book.folder, "go.txt"), b"&go=1&")


@unittest.skipUnless(harness.can_mount_media(), "no mount namespaces with tmpfs here (needs root)")
class MemoFolderLinks(harness.TestCase):
    """The movie reads the memo folder of a medium by its address (the memo
    folder's path and a name, as loadTxt gives it), with LoadVars and with
    loadVariablesNum. A link in the memo folder, or a memo folder that is
    itself a link, leading out of it: the load fails as that of a missing
    memo does."""

    def read_memos(self, medium, rows):
        """Runs a book that loads each name below the medium's memo folder;
        the run and {name: text or "~failed"}."""
        prefix = medium.point + "/TxtData/"
        steps = [set_variable("memo", prefix)]
        for i, name in enumerate(rows):
            steps += [load_variables(name, "memo"), fetch("raw%d" % i, name, "memo")]
        steps += [wait("raw%d" % i, 120) for i in range(len(rows))]
        steps += [pause(0.5), report("leak")] + [report("raw%d" % i) for i in range(len(rows))] + [CLOSE]
        book = harness.make_book(os.path.join(self.tmp, medium.name), "Memo", steps=steps)
        with harness.Session() as session:
            run = session.run_viewer(book.exe, medium=medium, timeout=90)
        self.assertCleanExit(run)
        values = run.values()
        return run, {name: values.get("raw%d" % i) for i, name in enumerate(rows)}, values

    def test_links_inside_the_memo_folder(self):
        medium = harness.Medium(name="LINKS", files={"TxtData/memo.txt": b"&v=memo&", "secret.txt": b"&leak=secret&"},
                                links={"TxtData/passwd.txt": "/etc/passwd", "TxtData/up.txt": "../secret.txt"})
        run, texts, values = self.read_memos(medium, ["memo.txt", "none.txt", "passwd.txt", "up.txt"])
        self.assertEqual(texts, {"memo.txt": "&v=memo&", "none.txt": "~failed", "passwd.txt": "~failed",
                                 "up.txt": "~failed"}, run.describe())
        self.assertIsNone(values["leak"])
        # Each refused load said so once; the missing memo is no refusal.
        refused = sorted(os.path.basename(path) for path, _ in refusals(run))
        self.assertEqual(refused, ["passwd.txt", "passwd.txt", "up.txt", "up.txt"], run.stderr)

    def test_memo_folder_that_is_a_link_to_the_root(self):
        medium = harness.Medium(name="ROOTLINK", links={"TxtData": "/"})
        run, texts, _ = self.read_memos(medium, ["etc/passwd", "none.txt"])
        self.assertEqual(texts, {"etc/passwd": "~failed", "none.txt": "~failed"}, run.describe())
        # Nothing is read through such a memo folder, not even a memo.
        self.assertEqual(sorted(path for path, _ in refusals(run)),
                         [medium.point + "/TxtData/etc/passwd"] * 2 + [medium.point + "/TxtData/none.txt"] * 2,
                         run.stderr)


class HostilePopupMovies(harness.TestCase):
    """Popup movies that never end or never come: a FIFO, a link to
    /dev/zero, and /dev/zero itself by climbing out of the book. The
    viewer reads none of them: the book's next command is answered, each
    popup window closes, and the viewer's memory stays that of a book."""

    def test_fifo_and_devices(self):
        climb = "..\\" * 24 + "dev\\zero"
        popups = ["p.swf", "zero.swf", climb]
        steps = [report("ready", "vx_id")]
        for i, movie in enumerate(popups):
            steps += [fs("PopUpForm@@@%s@@@%d" % (movie, i), "function"), pause(0.5),
                      *harness.ask("function_InputParameter", "변수명"), report("after%d" % i, "변수명")]
        steps += [poll("go", "go.txt"), CLOSE]
        book = harness.make_book(os.path.join(self.tmp, "popups"), "Hostile", steps=steps)
        os.mkfifo(os.path.join(book.contents, "p.swf"))
        os.symlink("/dev/zero", os.path.join(book.contents, "zero.swf"))
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "on")
            answers = [run.wait_report("after%d" % i) for i in range(len(popups))]
            windows = harness.wait_until(lambda: len(run.popups()) == len(popups) and run.popups(), 10) or run.popups()
            time.sleep(2)  # what a read of /dev/zero would have filled by now
            memory = harness.tree_memory(run.pid)
            for window in windows:
                session.close_window(window.id)
            left = harness.wait_until(lambda: not run.popups(), 15)
            let_go(book)
            run.wait(40)
        self.assertCleanExit(run)
        self.assertEqual(answers, ["on"] * len(popups))
        # The FIFO's window opens; the core may refuse the others before.
        self.assertTrue(1 <= len(windows) <= len(popups), run.describe())
        self.assertTrue(left, "a popup window did not close: %s" % run.describe())
        # The viewer itself (not its web process) holds what a book needs,
        # far from the gigabytes a read of /dev/zero took.
        viewer_mb = memory["pss_by"].get("vellix-viewer", 0) // 1024
        self.assertLess(viewer_mb, 1000, harness.describe_memory(memory))
        print("\nbook with its hostile popups open: %s" % harness.describe_memory(memory))
        # Each was refused, by the core for the popup request or by the
        # viewer for the page's request; nothing else went wrong.
        lines = run.stderr.splitlines()
        self.assertTrue(all(line.startswith("vellix-viewer: refused: ") for line in lines), run.stderr)
        self.assertIn((os.path.join(book.contents, "p.swf"), "the page reads only plain files, not this one"),
                      refusals(run))
        self.assertTrue(any("zero.swf" in line for line in lines), run.stderr)


class LongCommandPath(harness.TestCase):
    """A command whose path has 131,072 names, once going down and once
    going down and up: the book's next command is answered as usual."""

    def test_next_command_is_answered(self):
        steps = [report("ready", "vx_id"),
                 fs("function_searchList@@@" + "a\\" * 131072),
                 fs("function_searchList@@@" + "a\\..\\" * 65536 + "notes"),
                 *harness.ask("function_InputParameter", "변수명"), CLOSE]
        book = harness.make_book(os.path.join(self.tmp, "long"), "Long", steps=steps)
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "next")
            run.wait_report("ready")
            self.assertEqual(run.wait_report("변수명"), "next")
            run.wait(30)
        self.assertCleanExit(run)


class HundredPopupsInOneFrame(harness.TestCase):
    """A hundred popup requests in one frame: at most eight windows open,
    the book's later commands are answered, and the viewer with its web
    process stays within what a book with eight popups takes (a hundred
    pages took gigabytes)."""

    def test_at_most_eight_popups(self):
        steps = [fs("PopUpForm@@@p.swf@@@%d" % i, "function") for i in range(100)]
        steps += [report("asked", "vx_id"), pause(1), *harness.ask("function_InputParameter", "변수명"),
                  poll("go", "go.txt"), CLOSE]
        book = harness.make_book(os.path.join(self.tmp, "hundred"), "Hundred", steps=steps,
                                 popups={"p.swf": [wait("BOOKLOAD_FIRSTPAGE", 60),
                                                   report("page", "BOOKLOAD_FIRSTPAGE"), pause(600)]})
        with harness.Session() as session:
            run = session.start_viewer(book.exe, "later")
            answer = run.wait_report("변수명", timeout=60)
            pages = harness.wait_until(lambda: len(run.reports("p.swf")) >= 8 and run.reports("p.swf"), 60)
            time.sleep(2)  # any page beyond the eighth would have come by now
            windows = run.popups()
            memory = harness.tree_memory(run.pid)
            let_go(book)
            run.wait(60)
        self.assertCleanExit(run)
        self.assertEqual(answer, "later")
        self.assertEqual(sorted(int(r.value) for r in pages or []), list(range(8)), run.describe())
        self.assertEqual(len(run.reports("p.swf")), 8)
        self.assertEqual(len(windows), 8, run.describe())
        self.assertEqual(memory["processes"].get("WebKitWebProces"), 1, memory)
        # The book with eight popups takes some 1.5 GB here (the sanitizers'
        # build); a hundred pages took 3.8 GB in the web process alone.
        self.assertLess(memory["pss"] // 1024, 3000, harness.describe_memory(memory))
        print("\nbook after a hundred popup requests: %s" % harness.describe_memory(memory))


if __name__ == "__main__":
    unittest.main()
