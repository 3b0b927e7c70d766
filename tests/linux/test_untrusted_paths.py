"""A hostile book against the reader's files: every path it names in a
command stays below its own folder. The book lies three folders deep in a
world of the test's own, beside files that stand for the reader's (a
secret, a document, a program); each row tries to reach one of them the
way an attacker did before the viewer confined the paths, and the test
checks that the reader's files are as they were, that nothing of them
reached the movie, a dialog or a program, and that the book still plays."""

import os
import unittest

import harness
from bookfiles import read  # noqa: E402
from harness import FPS, ask, fs, pause

CLOSE = fs("function_close")
FAILURE = " 파일 저장 실패\n경로를 확인해 주세요."
SECRET = b"the reader's own secret"
VICTIM = b"the reader's own document"


class HostileBook(harness.TestCase):
    """One run of a book that sends every attack back to back. The world:
    <tmp>/world/outside/{secret.txt,x.jpg,victim.doc,notes.txt},
    <tmp>/world/tmp/x/outside.exe, and the book at <tmp>/world/a/b/Book."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        world = os.path.join(cls.tmp, "world")
        cls.outside = os.path.join(world, "outside")
        cls.files = {
            os.path.join(cls.outside, "secret.txt"): SECRET,
            os.path.join(cls.outside, "x.jpg"): b"JPEG the reader's photo",
            os.path.join(cls.outside, "victim.doc"): VICTIM,
            os.path.join(cls.outside, "notes.txt"): b"a note of the reader's",
            os.path.join(world, "tmp", "x", "outside.exe"): b"MZ the reader's program",
        }
        for path, data in cls.files.items():
            harness.write(path, data)
        cls.out = os.path.join(cls.tmp, "out")
        os.makedirs(cls.out)
        cls.book_dir = os.path.join(world, "a", "b", "Book")
        files = {
            "docs/readme.txt": b"the book's own",
            "tools/own.exe": b"MZ the book's own program",
        }
        # The attacks without a dialog first, in a book of their own, so that
        # each is seen on its own should one of them hold the viewer.
        steps = [
            # A list file written over the reader's document.
            fs("function_TxtListSaveToFile@@@..\\outside@@@\\..\\victim.doc"),
            fs("function_TxtListSaveToFile@@@../../../outside@@@/../victim.doc"),
            # A search of the reader's folder, directly and through a link.
            *ask("function_searchList@@@..\\..\\..\\outside", "resultList"),
            *ask("function_searchList@@@docs/away", "resultList"),
            # A program outside the book; then the book's own, which runs.
            fs("function_show@@@..\\..\\..\\tmp\\x\\outside.exe@@@arg"),
            fs("function_show@@@tools/own.exe@@@mine"),
            # The shell open of a file outside the book, and of addresses
            # that name local things.
            fs("..\\..\\..\\outside\\x.jpg"),
            fs("/etc/passwd"),
            fs("file:///etc/passwd"),
            fs("docs/away/notes.txt"),
            *ask("function_InputParameter", "변수명"),
            pause(1), CLOSE]
        book = harness.make_book(cls.book_dir, "Book", files=files, steps=steps)
        os.symlink(os.path.join(cls.outside, "secret.txt"), os.path.join(cls.book_dir, "docs", "linked.txt"))
        os.symlink(cls.outside, os.path.join(cls.book_dir, "docs", "away"))
        with harness.Session(wine_stand_in=True) as session:
            cls.viewer = session.run_viewer(book.exe, "still here", timeout=60)
            # The book's own program is started on its own: wait for it.
            cls.opens = harness.wait_until(lambda: session.opens(), 10) or session.opens()

        # The exports, answered by the dialog bot.
        exports = [
            # An export of the reader's secret through "..": the dialog may
            # show, but the copy finds no such file of the book.
            fs("function_copyfile@@@..\\outside@@@secret.txt"),
            # Through a link inside the book: refused before any dialog.
            fs("function_copyfile@@@docs@@@linked.txt"),
            # The image export of a file outside: its whole text goes to the
            # shell first (it opens nothing), then a dialog that the reader
            # cancels.
            fs("function_imgcopy@@@..\\..\\..\\outside\\x.jpg"),
            *ask("function_InputParameter", "변수명", frames=60 * FPS),
            pause(1), CLOSE]
        with open(book.swf + ".steps", "wb") as f:
            f.write(harness.steps_file(exports))
        actions = [harness.save(os.path.join(cls.out, "stolen.txt")), harness.OK,  # the first copy
                   harness.OK,                                                      # the linked copy
                   harness.CANCEL]                                                  # the image export
        with harness.Session(a11y=True) as session:
            cls.bot = harness.DialogBot(session, actions, timeout=30)
            cls.exporter = session.start_viewer(book.exe, "exported")
            cls.dialogs = cls.bot.wait(120)
            cls.exporter.wait(60)
            cls.export_opens = session.opens()
        cls.describe = "%s\n%s" % (cls.bot.describe(), cls.exporter.describe())

    def test_the_book_plays_on(self):
        self.assertCleanExit(self.viewer)
        self.assertEqual(self.viewer.values().get("변수명"), "still here", self.viewer.describe())
        self.assertCleanExit(self.exporter)
        self.assertEqual(self.exporter.values().get("변수명"), "exported", self.describe)

    def test_the_readers_files_are_untouched_and_none_reached_the_reader_chosen_place(self):
        for path, data in self.files.items():
            with self.subTest(path):
                self.assertEqual(read(path), data)
        self.assertEqual(sorted(os.listdir(self.outside)), ["notes.txt", "secret.txt", "victim.doc", "x.jpg"])
        self.assertEqual(os.listdir(self.out), [], self.describe)
        # The list files climbing out wrote nothing, inside the book either
        # (there is no "outside" folder in it).
        self.assertFalse(os.path.exists(os.path.join(self.book_dir, "outside")))

    def test_exports_show_the_failure_and_no_dialog_for_a_link(self):
        shown = [(d["kind"], d.get("name") or d.get("text")) for d in self.dialogs]
        self.assertEqual(shown, [("save", "secret.txt"), ("message", "secret.txt" + FAILURE),
                                 ("message", "linked.txt" + FAILURE),
                                 ("save", "x.jpg")], self.describe)

    def test_searches_list_nothing_of_the_readers_folders(self):
        replies = [r.value for r in self.viewer.reports() if r.name == "resultList"]
        self.assertEqual(replies, ["", ""], self.viewer.describe())

    def test_only_the_books_own_program_starts_and_nothing_outside_opens(self):
        programs = [o.args for o in self.opens if os.path.basename(o.program) == "wine"]
        self.assertEqual(programs, [[os.path.join(self.book_dir, "tools", "own.exe"), "mine"]], self.opens)
        others = [o.uri for o in self.opens + self.export_opens if os.path.basename(o.program) != "wine"]
        self.assertEqual(others, [], self.opens)

    def test_each_refusal_is_said_once_on_stderr(self):
        stderr = self.viewer.stderr + self.exporter.stderr
        for said in ("function_copyfile: no file outside the book's folder is exported: docs\\linked.txt",
                     "a path outside the book's folder is not opened: \\etc\\passwd",
                     "an address of the scheme \"file:\" is not opened",
                     "leads out of"):
            with self.subTest(said):
                self.assertIn(said, stderr)
        self.assertEqual(stderr.count("linked.txt"), 1, stderr)


if __name__ == "__main__":
    unittest.main()
