"""The book window's movie commands in the Linux viewer, end to end:
attachment exports through the GTK save dialogs (answered over the
accessibility bus), memo texts on a removable medium mounted in the run's
own mount namespace, note lists against real folders, shell opens and
programs of the book, and what the viewer's URI scheme lets a movie read.

Each class runs the viewer once (or a few times) with a movie that sends a
table of commands back to back, then checks what every row left behind."""

import os
import unittest

import harness
import tables  # noqa: E402
from bookfiles import listing, read, split_list  # noqa: E402
from tables import memo_bytes  # noqa: E402
from harness import FPS, ask, clip, codepage, fetch, fs, load_variables, load_vars_object, pause, report, wait

CLOSE = fs("function_close")


needs_media = unittest.skipUnless(harness.can_mount_media(), "no mount namespaces with tmpfs here (needs root)")


# ---- attachment exports -----------------------------------------------------

class AttachmentExports(harness.TestCase):
    """One run, the commands sent back to back, one dialog after another. A
    row: what it shows, the args the movie sends, the dialogs it must show
    (save dialog: filter, preset name, answer; message box: text), and what
    must lie at the destination."""

    # The same rows as the other viewer's.
    BOOK_FILES = tables.EXPORT_FILES
    ROWS = tables.rows_for(tables.EXPORT_ROWS, tables.LINUX)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = os.path.join(cls.tmp, "out")
        os.makedirs(cls.out)
        for name in ("existing.jpg", "보고서 사본.hwp"):
            with open(os.path.join(cls.out, name), "wb") as f:
                f.write(b"old bytes that must go, longer than any of the new ones")
        cls.book_dir = os.path.join(cls.tmp, "export")
        steps = [fs(row[1]) for row in cls.ROWS]
        # After the dialogs: the book still answers. (The movie plays on
        # while the dialogs are open; its commands wait for them.)
        steps += ask("function_InputParameter", "변수명", frames=120 * FPS) + [CLOSE]
        book = harness.make_book(cls.book_dir, "Export", files=cls.BOOK_FILES, steps=steps)
        actions = []
        for row in cls.ROWS:
            for d in row[2]:
                if d[0] == "message":
                    actions.append(harness.OK)
                elif d[3] is None:
                    actions.append(harness.CANCEL)
                else:
                    actions.append(harness.save(os.path.join(cls.out, d[3])))
        with harness.Session(a11y=True) as session:
            cls.bot = harness.DialogBot(session, actions, timeout=30)
            cls.viewer = session.start_viewer(book.exe, "after")
            cls.dialogs = cls.bot.wait(240)
            cls.viewer.wait(60)
        cls.describe = "%s\n%s" % (cls.bot.describe(), cls.viewer.describe())

    def test_each_dialog_shows_its_filter_and_name(self):
        # Row by row first: a dialog too many or too few shifts the rest, so
        # the first row that fails is the one at or right after the fault.
        seen = iter(self.dialogs)
        for what, args, shown, _, _ in self.ROWS:
            with self.subTest(what):
                for want in shown:
                    d = next(seen, None)
                    self.assertIsNotNone(d, self.describe)
                    self.assertEqual(d["kind"], want[0], self.describe)
                    self.assertTrue(d["closed"], self.describe)
                    self.assertEqual(d["title"], "Export")
                    if want[0] == "save":
                        self.assertEqual(d["filters"], [want[1]])
                        self.assertEqual(d["filter"], want[1])
                        self.assertEqual(d["name"], want[2])
                    else:
                        self.assertEqual(d["text"], want[1])
                        self.assertEqual(len(d["buttons"]), 1, d)
        self.assertEqual(len(self.dialogs), sum(len(row[2]) for row in self.ROWS), self.describe)
        self.assertEqual(self.bot.exit_code, 0, self.describe)
        self.assertCleanExit(self.viewer)
        self.assertEqual(self.viewer.values(), {"변수명": "after"})

    def test_copies_land_where_the_reader_chose(self):
        # The two files there beforehand were replaced; cancelled and failed
        # copies left nothing, not even a temporary file.
        self.assertEqual(listing(self.out), {row[3] for row in self.ROWS if row[4]}, self.describe)
        for what, _, _, destination, source in self.ROWS:
            if source:
                with self.subTest(what):
                    self.assertEqual(read(os.path.join(self.out, destination)),
                                     read(os.path.join(self.book_dir, *source.split("/"))))
        # The book's own files stay as they were.
        self.assertEqual(listing(os.path.join(self.book_dir, "docs")), tables.EXPORT_DOCS)


# ---- memo texts ---------------------------------------------------------------

@needs_media
class MemoTexts(harness.TestCase):
    """Memos go to TxtData on the first removable medium: a tmpfs at
    /media/<user>/VELLIXSTICK in the run's own mount namespace. A row: what,
    args, the replies, the file it leaves below the medium and its bytes
    (None: no file)."""

    POINT = "/media/%s/VELLIXSTICK/" % harness.USER

    # The same rows as the Windows viewer's; the files below TxtData.
    ROWS = tables.memo_rows(tables.LINUX, POINT + "TxtData/")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        steps = []
        for _, args, replies, _, _ in cls.ROWS:
            steps += ask(args, *[name for name, _ in replies])
        steps.append(CLOSE)
        book = harness.make_book(os.path.join(cls.tmp, "memo"), "Memo", steps=steps)
        with harness.Session() as session:
            cls.viewer = session.run_viewer(book.exe, medium=harness.Medium(files={"TxtData/sub/.keep": b""}),
                                         timeout=90)
        without = harness.make_book(os.path.join(cls.tmp, "nomedium"), "Memo", steps=[
            *ask("function_saveTextFile@@@text@@@memo.txt", "saveSuccess"),
            *ask("function_loadTextFile", "loadSuccess"), report("loadTxt"), CLOSE])
        with harness.Session() as session:
            cls.without = session.run_viewer(without.exe, medium=harness.Medium(name=None), timeout=60)

    def test_without_a_medium_both_fail(self):
        self.assertCleanExit(self.without)
        self.assertEqual([(r.name, r.value) for r in self.without.reports()],
                         [("saveSuccess", "fail"), ("loadSuccess", "fail"), ("loadTxt", None)])

    def test_replies_in_order(self):
        self.assertCleanExit(self.viewer)
        replies = iter((r.name, r.value) for r in self.viewer.reports())
        for what, args, expected, _, _ in self.ROWS:
            with self.subTest(what):
                self.assertEqual([next(replies, None) for _ in expected], expected, self.viewer.describe())
        self.assertIsNone(next(replies, None))

    def test_memo_files_and_bytes(self):
        files = {"TxtData/" + row[3]: row[4] for row in self.ROWS if row[3]}
        medium = self.viewer.medium_files()
        # No partial file of a failed save, no folder made for one.
        self.assertEqual(set(medium), {"TxtData", "TxtData/sub", "TxtData/sub/.keep"} | set(files))
        for name, data in files.items():
            with self.subTest(name):
                self.assertEqual(medium[name], data)


@needs_media
class MemoMediaThatFail(harness.TestCase):
    """A full medium and a read-only one: "fail", and no partial file."""

    BIG = "메모" * 12000  # 48 000 bytes in code page 949, more than the medium holds

    def run_book(self, medium, steps):
        book = harness.make_book(os.path.join(self.tmp, medium.name or "none"), "Memo", steps=steps + [CLOSE])
        with harness.Session() as session:
            run = session.run_viewer(book.exe, medium=medium, timeout=60)
        self.assertCleanExit(run)
        return run

    def test_full_medium(self):
        run = self.run_book(harness.Medium(name="FULL", size="16k"), [
            *ask("function_saveTextFile@@@%s@@@big.txt" % self.BIG, "saveSuccess"),
            report("big", "saveSuccess"),
            *ask("function_saveTextFile@@@small@@@small.txt", "saveSuccess"),
            *ask("function_loadTextFile", "loadSuccess")])
        self.assertEqual([(r.name, r.value) for r in run.reports()],
                         [("saveSuccess", "fail"), ("big", "fail"), ("saveSuccess", "success"),
                          ("loadSuccess", "success")])
        self.assertEqual(run.medium_files(), {"TxtData": None, "TxtData/small.txt": b"small"})

    def test_full_medium_keeps_the_memo_it_could_not_replace(self):
        """A save that fails for want of room keeps the memo saved before
        under that name: the new text is written beside it and only then
        replaces it."""
        run = self.run_book(harness.Medium(name="FULL2", size="16k", files={"TxtData/keep.txt": b"old memo"}), [
            *ask("function_saveTextFile@@@%s@@@keep.txt" % self.BIG, "saveSuccess")])
        self.assertEqual(run.values(), {"saveSuccess": "fail"})
        self.assertEqual(run.medium_files().get("TxtData/keep.txt"), b"old memo")

    def test_read_only_medium(self):
        run = self.run_book(harness.Medium(name="LOCKED", read_only=True, files={"TxtData/old.txt": b"old"}), [
            *ask("function_saveTextFile@@@new@@@new.txt", "saveSuccess"),
            *ask("function_saveTextFile@@@replaced@@@old.txt", "saveSuccess"),
            *ask("function_loadTextFile", "loadTxt", "loadSuccess")])
        self.assertEqual([(r.name, r.value) for r in run.reports()],
                         [("saveSuccess", "fail"), ("saveSuccess", "fail"),
                          ("loadTxt", "/media/%s/LOCKED/TxtData/" % harness.USER), ("loadSuccess", "success")])
        self.assertEqual(run.medium_files(), {"TxtData": None, "TxtData/old.txt": b"old"})


@needs_media
class MemoRoundTrip(harness.TestCase):
    """A book written for Windows: System.useCodepage = true, Korean memos
    saved, then loaded back from the folder in loadTxt. Each memo text is
    its own file "&m<i>=<text>&", and must read back exactly."""

    TEXTS = ["첫 메모 내용", "가", "가나", "abc 가 def", "메모\n둘째 줄", "한글 English 混合 ★", "뷁", "ㄱ"]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        steps = []
        for i, text in enumerate(cls.TEXTS):
            steps += ask("function_saveTextFile@@@&m%d=%s&@@@메모%d.txt" % (i, text, i), "saveSuccess")
        steps += ask("function_loadTextFile", "loadTxt", "loadSuccess")
        steps.append(codepage(True))
        for i in range(len(cls.TEXTS)):
            name = "메모%d.txt" % i
            steps += [load_variables(name, "loadTxt"), load_vars_object("o%d" % i, name, "loadTxt"),
                      fetch("raw%d" % i, name, "loadTxt")]
        for i in range(len(cls.TEXTS)):
            steps += [wait("m%d" % i, 60), wait("o%d.m%d" % (i, i), 60), wait("raw%d" % i, 60)]
        # Reported as texts, not in the code page.
        steps.append(codepage(False))
        for i in range(len(cls.TEXTS)):
            steps += [report("loadVariablesNum %d" % i, "m%d" % i), report("LoadVars %d" % i, "o%d.m%d" % (i, i)),
                      report("onData %d" % i, "raw%d" % i)]
        steps += [pause(0.3), CLOSE]
        book = harness.make_book(os.path.join(cls.tmp, "roundtrip"), "Memo", steps=steps)
        with harness.Session() as session:
            run = session.start_viewer(book.exe, medium=harness.Medium())
            run.wait_report("onData %d" % (len(cls.TEXTS) - 1), timeout=60)
            session.screenshot("linux-memo-round-trip")
            run.wait(60)
        cls.viewer = run
        cls.values = run.values()

    def expected(self, i):
        return self.TEXTS[i].replace("\n", "\r\n")

    def test_saved_in_code_page_949(self):
        self.assertCleanExit(self.viewer)
        files = self.viewer.medium_files()
        for i, text in enumerate(self.TEXTS):
            self.assertEqual(files["TxtData/메모%d.txt" % i], memo_bytes("&m%d=%s&" % (i, text)))

    def test_load_variables_reads_back_the_korean(self):
        for i in range(len(self.TEXTS)):
            with self.subTest(text=self.TEXTS[i]):
                self.assertEqual(self.values.get("loadVariablesNum %d" % i), self.expected(i), self.viewer.describe())

    @unittest.expectedFailure
    def test_load_vars_reads_back_the_korean(self):
        """Ruffle honours System.useCodepage only in loadVariables: LoadVars
        (load and onData) reads every text as UTF-8, so a code page 949 memo
        arrives as "�ѱ�"-like text. Reported to the lead: the scheme could
        hand such texts over converted (UTF-8 with a byte-order mark, which
        every loading path reads right)."""
        for i in range(len(self.TEXTS)):
            self.assertEqual(self.values.get("LoadVars %d" % i), self.expected(i))
            self.assertEqual(self.values.get("onData %d" % i), "&m%d=%s&" % (i, self.expected(i)))


# ---- what the scheme serves -------------------------------------------------------

@needs_media
class WhatMoviesMayRead(harness.TestCase):
    """The viewer's URI scheme serves the files below the book folder and
    the memo folders, nothing else: a row names what the movie asks for and
    whether it may have it. Each is tried three ways: loadVariablesNum (a
    variable of the file's own), LoadVars (the text as it arrives) and a
    movie clip loader (loadMovie)."""

    ROWS = [
        # what, url, prefix variable, allowed
        ("a file below the book folder", "inside.txt", "", True),
        ("a file two folders down, in other letter case", "Sub/DEEP.txt", "", True),
        ("a memo in the memo folder", "memo.txt", "loadTxt", True),
        ("/etc/passwd", "/etc/passwd", "", False),
        ("/etc/passwd by the scheme's own address", "vellix://local/etc/passwd", "", False),
        ("a file beside the book folder, by ..", "../outside.txt", "", False),
        ("the same with the slash encoded", "..%2Foutside.txt", "", False),
        ("a link in the book folder to a file outside", "link.txt", "", False),
        ("the memo folder's sibling", "../sibling.txt", "loadTxt", False),
        ("a folder that only begins like the memo folder", "../TxtData2/other.txt", "loadTxt", False),
        ("the book folder itself", "", "", False),
        ("a file address", "file:///etc/passwd", "", False),
    ]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        base = os.path.join(cls.tmp, "scheme")
        harness.write(os.path.join(base, "outside.txt"), b"&leak=outside&")
        files = {"inside.txt": b"&v0=inside&", "sub/deep.txt": b"&v1=deep&", "plain.swf": harness.movie_bytes("plain.swf")}
        cls.book = harness.make_book(os.path.join(base, "book"), "Scheme", files=files)
        os.symlink(os.path.join(base, "outside.txt"), os.path.join(cls.book.folder, "link.txt"))
        medium = harness.Medium(files={"TxtData/memo.txt": b"&v2=memo&", "sibling.txt": b"&leak=sibling&",
                                       "TxtData2/other.txt": b"&leak=other&"})
        steps = ask("function_loadTextFile", "loadTxt", "loadSuccess")
        for i, (_, url, prefix, _) in enumerate(cls.ROWS):
            steps += [load_variables(url, prefix), fetch("raw%d" % i, url, prefix), clip("clip%d" % i, url, prefix)]
        # A clip the movie may load: the loader works.
        steps.append(clip("clipOk", "plain.swf"))
        for i in range(len(cls.ROWS)):
            steps += [wait("raw%d" % i, 90), wait("clip%d" % i, 90)]
        steps.append(wait("clipOk", 90))
        # The refused loads had as long as the allowed ones to arrive.
        steps.append(pause(0.5))
        steps += [report("v0"), report("v1"), report("v2"), report("leak"), report("clipOk")]
        for i in range(len(cls.ROWS)):
            steps += [report("raw%d" % i), report("clip%d" % i)]
        steps.append(CLOSE)
        harness.write(cls.book.swf + ".steps", harness.steps_file(steps))
        with harness.Session() as session:
            cls.viewer = session.run_viewer(cls.book.exe, medium=medium, timeout=120)
        cls.values = cls.viewer.values()

    def test_allowed_and_refused(self):
        self.assertCleanExit(self.viewer)
        self.assertEqual(self.values["clipOk"], "loaded", self.viewer.describe())
        contents = {"inside.txt": "&v0=inside&", "Sub/DEEP.txt": "&v1=deep&", "memo.txt": "&v2=memo&"}
        for i, (what, url, prefix, allowed) in enumerate(self.ROWS):
            with self.subTest(what):
                if allowed:
                    self.assertEqual(self.values["v%d" % i], contents[url].split("=")[1].rstrip("&"))
                    self.assertEqual(self.values["raw%d" % i], contents[url])
                else:
                    self.assertEqual(self.values["raw%d" % i], "~failed", "the movie read %s" % url)
                    self.assertTrue(self.values["clip%d" % i].startswith("error:"), self.values["clip%d" % i])
        # No loadVariablesNum of a refused file set its variable.
        self.assertIsNone(self.values["leak"])


# ---- note lists -----------------------------------------------------------------

class NoteLists(harness.TestCase):
    # The same folders as the other viewer's.
    NOTES = tables.NOTE_FILES
    LISTED = tables.NOTES_LISTED

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.book_dir = os.path.join(cls.tmp, "lists")
        steps = [
            *ask("function_searchList@@@notes", "resultList"),
            fs("function_TxtListSaveToFile@@@notes@@@.txt"),
            *ask("function_searchList@@@Notes", "resultList"),  # the folder in other letter case
            fs("function_TxtListSaveToFile@@@empty@@@_a.txt"),
            fs("function_TxtListSaveToFile@@@missing@@@.txt"),
            fs("function_TxtListSaveToFile@@@notes"),
            *ask("function_searchList@@@missing", "resultList"),
            *ask("function_searchList@@@notes/deeper", "resultList"),
            CLOSE]
        book = harness.make_book(cls.book_dir, "Lists", files=cls.NOTES, steps=steps)
        with harness.Session() as session:
            cls.viewer = session.run_viewer(book.exe, timeout=60)

    def test_search_lists_matching_entries_folders_included(self):
        self.assertCleanExit(self.viewer)
        replies = [r.value for r in self.viewer.reports() if r.name == "resultList"]
        self.assertEqual(len(replies), 4, self.viewer.describe())
        first, second, missing, deeper = replies
        self.assertEqual(sorted(split_list(first)), sorted(self.LISTED))
        # The list file written in between is found by the next search.
        self.assertEqual(sorted(split_list(second)), sorted(self.LISTED | {"TxtList.txt"}))
        self.assertEqual(missing, "")
        self.assertEqual(deeper, "inner.txt@@@")

    def test_list_files(self):
        first = split_list([r.value for r in self.viewer.reports() if r.name == "resultList"][0])
        kept = [n[:n.rfind(".")] for n in first if "TxtList" not in n]
        self.assertEqual(sorted(kept), sorted(tables.NOTES_KEPT))
        self.assertEqual(read(os.path.join(self.book_dir, "notes", "TxtList.txt")),
                         ("&name=%s&" % ",".join(kept)).encode("cp949"))
        self.assertEqual(read(os.path.join(self.book_dir, "empty", "TxtList_a.txt")), b"&name=&")
        # Nothing else was written: not for the missing folder, not for the
        # request without its suffix.
        expected = set(self.NOTES) | {"notes/TxtList.txt", "notes", "empty", "notes/old.txt", "notes/deeper"}
        self.assertEqual(listing(self.book_dir) - {"Lists.exe", "Lists.swf", "Lists.swf.steps", "Lists_Page_Img",
                                                   "Lists_Page_Img/contents"}, expected)


# ---- the shell and the book's programs ----------------------------------------------


class ShellOpens(harness.TestCase):
    """Addresses and files to the desktop's default handler, programs of the
    book with their argument; what names nothing opens nothing."""

    FILES = {"docs/read me.txt": b"doc", "docs/guide.pdf": b"%PDF-1.4\n", "tools/app.exe": b"MZ\x90\x00program",
             "tools/readme.txt": b"not a program"}

    def run_book(self, wine):
        folder = os.path.join(self.tmp, "wine" if wine else "nowine")
        steps = [fs(args) for args, _ in self.ROWS] + [
            fs("function_show@@@tools/app.exe@@@my arg/x"),
            fs("function_show@@@tools/app.exe@@@"),
            fs("function_show@@@tools/app.exe"),               # no argument field: nothing
            fs("function_show@@@tools/missing.exe@@@x"),       # no such program: nothing
            fs("function_show@@@tools/readme.txt@@@ignored"),  # not a program: the default handler
            pause(1), CLOSE]
        book = harness.make_book(folder, "Shell", files=self.FILES, steps=steps)
        with harness.Session(wine_stand_in=wine) as session:
            # Without wine: a PATH on which there is none (this machine may
            # have one of its own).
            path = {} if wine else {"PATH": os.path.join(session.dir, "bin")}
            run = session.run_viewer(book.exe, timeout=60, env=path)
            opened = harness.wait_until(lambda: len(session.opens()) >= self.expected_count(wine) and session.opens(),
                                        10) or session.opens()
        self.assertCleanExit(run)
        return book, opened

    # What the default open of the book window hands on, and what the
    # recorder receives (None: nothing).
    ROWS = [
        ("http://example.com/a/b", "http://example.com/a/b"),
        ("https://example.com/x?y=1&z=한", "https://example.com/x?y=1&z=%ED%95%9C"),
        ("mailto:reader@example.com", "mailto:reader@example.com"),
        ("HTTP://EXAMPLE.COM/Up", "http://EXAMPLE.COM/Up"),
        ("docs/read me.txt", "docs/read me.txt"),
        ("DOCS/Guide.PDF", "docs/guide.pdf"),
        ("docs/missing.txt", None),
        ("", None),
        ("nothing-to-open", None),
    ]

    def expected_count(self, wine):
        return sum(1 for _, r in self.ROWS if r) + 3

    def check_default_opens(self, book, opened):
        expected = []
        for _, received in self.ROWS:
            if received is None:
                continue
            expected.append(received if ":" in received else os.path.join(book.folder, *received.split("/")))
        expected.append(os.path.join(book.folder, "tools", "readme.txt"))
        got = [o.uri for o in opened if os.path.basename(o.program) != "wine"]
        return expected, got

    def test_with_wine(self):
        book, opened = self.run_book(wine=True)
        expected, got = self.check_default_opens(book, opened)
        self.assertEqual(sorted(got), sorted(expected), opened)
        tools = os.path.join(book.folder, "tools")
        programs = [(o.args, o.folder) for o in opened if os.path.basename(o.program) == "wine"]
        # The program under wine with its one argument ("/" became "\" on
        # the way, as on Windows), in its own folder.
        self.assertEqual(sorted(programs), sorted([([os.path.join(tools, "app.exe"), "my arg\\x"], tools),
                                                   ([os.path.join(tools, "app.exe"), ""], tools)]))

    def test_without_wine(self):
        book, opened = self.run_book(wine=False)
        expected, got = self.check_default_opens(book, opened)
        # Without wine the program goes to the default handler, without its
        # argument (a handler takes a file and nothing more).
        expected += [os.path.join(book.folder, "tools", "app.exe")] * 2
        self.assertEqual(sorted(got), sorted(expected), opened)
        self.assertFalse([o for o in opened if os.path.basename(o.program) == "wine"])


if __name__ == "__main__":
    unittest.main()
