"""Hostile books under Wine: movies that name files outside their book, with
real files and folders around the book for them to reach.

Every test folder looks like this (the book's folder has a blank in its
name, as books on a disc often do):

    <tmp>/outside/           secrets, a program, documents, notes, a movie,
                             a file a list must not overwrite
    <tmp>/outside.swf        a movie that says so when it plays
    <tmp>/victim.doc         another file a list must not overwrite
    <tmp>/the book/          the book, with its own files and
    <tmp>/the book/linked -> ../outside   (a Unix link: Wine reports the
                             final path of a file through it as its target;
                             CreateSymbolicLinkW makes nothing under Wine 8)
    <tmp>/stick/TxtData/linked -> <tmp>/outside   (E:, for the memos)

A path climbs out either with ".." from the book's folder or with enough
".." to reach the drive's root and the outside folder's path below it. Each
class runs its book once and checks what the reader and the computer see:
the dialogs, the files at their destinations, the programs started (the
recorder's log) and the movies played (the stand-in's log)."""

import hashlib
import os
import unittest

import dialogs
import drives
import harness
from bookfiles import read, split_list  # noqa: E402
from harness import fscommand, script

CLOSE = fscommand("", "function_close")
BOOK = "the book"
NAME = "Hostile"
OUTSIDE_MOVIE = script(fscommand("outside", "the outside movie plays"), "wait 60000")


def snapshot(folder):
    """Every file and folder below folder: relative path -> a digest of its
    bytes (folders: "dir", links: their target)."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            if os.path.islink(path):
                out[rel] = "link " + os.readlink(path)
            elif os.path.isdir(path):
                out[rel] = "dir"
            else:
                with open(path, "rb") as f:
                    out[rel] = hashlib.sha256(f.read()).hexdigest()
    return out


def via_drive_root(start, path):
    """The text that climbs from the folder start to its drive's root and
    goes down to path: what the system makes of it without the book's rules.
    One ".." more than the folders above start."""
    above = harness.windows_path(start).rstrip("\\").count("\\") + 1
    return "..\\" * above + harness.windows_path(path)[3:]


class HostileBook(harness.WineTestCase):
    """Lays out the book, the folder outside it and the link between them."""

    VICTIMS = {"outside/victim.doc": b"a document of the reader's, outside any book",
               "victim.doc": b"another document of the reader's"}

    @classmethod
    def make_world(cls, book_files, movie, popups=None):
        cls.book_dir = os.path.join(cls.tmp, BOOK)
        cls.outside = os.path.join(cls.tmp, "outside")
        files = {
            "outside/secret.txt": b"outside secret text",
            "outside/secret.pdf": b"%PDF outside secret",
            "outside/x.jpg": b"outside picture",
            "outside/outside.exe": read(os.path.join(harness.BIN, "recorder.exe")),
            "outside/outside.swf": OUTSIDE_MOVIE.encode("utf-8"),
            "outside/a.txt": b"an outside note",
            "outside/b.txt": b"another outside note",
            "outside.swf": OUTSIDE_MOVIE.encode("utf-8"),
        }
        files.update(cls.VICTIMS)
        for source in ("book", "popup"):
            for n in range(1, 8):
                files["outside/%s%d%s" % (source, n, harness.DOC_EXTENSION)] = b"outside document"
        for rel, data in files.items():
            path = os.path.join(cls.tmp, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        cls.exe = harness.make_book(cls.book_dir, NAME, files=book_files, movie=movie, popups=popups)
        os.symlink("../outside", os.path.join(cls.book_dir, "linked"))
        cls.outside_before = snapshot(cls.outside)

    def assertOutsideUntouched(self):
        self.assertEqual(snapshot(self.outside), self.outside_before)
        self.assertEqual(read(os.path.join(self.tmp, "victim.doc")), self.VICTIMS["victim.doc"])
        self.assertEqual(read(os.path.join(self.tmp, "outside.swf")), OUTSIDE_MOVIE.encode("utf-8"))


# ---- exports -------------------------------------------------------------------

class HostileExports(HostileBook):
    """One run, one export after another, the dialog bot answering. A row:
    what, the args, the dialogs it must show (("save", preset name,
    destination) or ("message", text)). No copy of an outside file may reach
    a destination; the book's own file still does."""

    SUCCESS = " 파일이 저장되었습니다."
    FAILURE = " 파일 저장 실패\n경로를 확인해 주세요."

    @classmethod
    def rows(cls):
        book_dir = os.path.join(cls.tmp, BOOK)
        return [
            ("copyfile of the book's own file is saved",
             "function_copyfile@@@docs@@@own.txt",
             [("save", "own.txt", "own.txt"), ("message", "own.txt" + cls.SUCCESS)]),
            # ".." stops at the book's folder: this names a file below it,
            # which is missing.
            ("copyfile that climbs to the drive's root and down to a file outside",
             "function_copyfile@@@%s@@@secret.txt" % via_drive_root(book_dir, os.path.join(cls.tmp, "outside")),
             [("save", "secret.txt", "secret.txt"), ("message", "secret.txt" + cls.FAILURE)]),
            ("copyfile through a link that leads out: the failure, without a dialog",
             "function_copyfile@@@linked@@@secret.txt",
             [("message", "secret.txt" + cls.FAILURE)]),
            ("doccopy of a drive path: nothing", "function_doccopy@@@C:\\windows\\win.ini", []),
            ("doccopy of an outside file by its drive path: nothing",
             "function_doccopy@@@" + harness.windows_path(os.path.join(cls.tmp, "outside", "secret.pdf")), []),
            ("doccopy one folder up names a missing file of the book",
             "function_doccopy@@@..\\outside\\secret.pdf",
             [("save", "secret.pdf", "secret.pdf")]),
            ("imgcopy that climbs out of the contents folder and the book's",
             "function_imgcopy@@@..\\..\\..\\outside\\x.jpg",
             [("save", "x.jpg", "x.jpg")]),
            ("imgcopy through a link that leads out: nothing",
             "function_imgcopy@@@..\\..\\linked\\x.jpg", []),
        ]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = os.path.join(cls.tmp, "out")
        os.makedirs(cls.out)
        cls.ROWS = cls.rows()
        cls.make_world({"docs/own.txt": b"the book's own text"},
                       script(*[fscommand("", row[1]) for row in cls.ROWS], CLOSE))
        actions = []
        for row in cls.ROWS:
            for d in row[2]:
                actions.append(dialogs.OK if d[0] == "message"
                               else dialogs.save(harness.windows_path(os.path.join(cls.out, d[2]))))
        bot = dialogs.start_bot(*actions, timeout=20)
        cls.result = harness.run(cls.exe, timeout=60)
        cls.bot = bot.wait()
        cls.describe = "%s\n%s" % (bot.describe(), cls.result.describe())

    def test_dialogs_shown(self):
        seen = iter(self.bot.dialogs)
        for what, args, shown in self.ROWS:
            with self.subTest(what):
                for want in shown:
                    d = next(seen, None)
                    self.assertIsNotNone(d, self.describe)
                    self.assertEqual(d.kind, want[0], self.describe)
                    self.assertTrue(d.closed, self.describe)
                    if want[0] == "message":
                        self.assertEqual(d.text, want[1], self.describe)
                    else:
                        self.assertEqual(d.file_name, want[1], self.describe)
        self.assertEqual(len(self.bot.dialogs), sum(len(row[2]) for row in self.ROWS), self.describe)
        self.assertEqual(self.bot.exit_code, 0, self.describe)
        self.assertCleanExit(self.result)

    def test_no_outside_file_reaches_a_destination(self):
        self.assertEqual(snapshot(self.out), {"own.txt": hashlib.sha256(b"the book's own text").hexdigest()},
                         self.describe)
        self.assertOutsideUntouched()


# ---- everything else -------------------------------------------------------------

class HostileBookCommands(HostileBook):
    """One run: note lists, memos (E: a removable drive whose memo folder
    holds a link to the outside folder), programs, shell opens from the book
    window and from a popup, popup movies, and twelve popups at once."""

    NOTES = {"notes/one.txt": b"1", "notes/two.txt": b"2"}
    POPUPS = 12

    @classmethod
    def shell_texts(cls, source):
        """(text, outside document it names or None) for the shell from
        source ("book" or "popup"): each document is one of its own, so that
        the recorder's log tells which text got through. All but the last
        two reached a program before the book's rules; under Wine the network
        path reaches none either way, and a missing file of the book now
        reaches none."""
        def doc(n):
            return "%s%d%s" % (source, n, harness.DOC_EXTENSION)

        def path(n):
            return harness.windows_path(os.path.join(cls.tmp, "outside", doc(n)))
        return [
            ("file:///" + path(1).replace("\\", "/"), doc(1)),
            ("file:///C:/vellix-test/recorder.exe", None),
            ("C:\\vellix-test\\recorder.exe", None),
            (path(2), doc(2)),
            (path(3)[2:], doc(3)),                 # \tmp\...: below the current drive's root
            ("\\\\?\\" + path(4), doc(4)),
            ("\\\\.\\" + path(5), doc(5)),
            ("..\\outside\\" + doc(6), doc(6)),
            ("linked/" + doc(7), doc(7)),
            ("\\\\server\\share\\x" + harness.DOC_EXTENSION, None),
            ("docs/missing" + harness.DOC_EXTENSION, None),
        ]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        book_dir = os.path.join(cls.tmp, BOOK)
        outside = os.path.join(cls.tmp, "outside")
        cls.SHELL = {source: cls.shell_texts(source) for source in ("book", "popup")}
        own_doc = "docs/note" + harness.DOC_EXTENSION
        movie = script(
            # Note lists. (Each whole text goes to the shell first, as a file
            # below the book: "function_searchList@@@..\notes" would name
            # the book's notes folder and open it in the file manager.)
            fscommand("", "function_searchList@@@notes"),
            fscommand("", "function_searchList@@@..\\outside"),
            fscommand("", "function_searchList@@@linked"),
            fscommand("", "function_TxtListSaveToFile@@@..\\outside@@@\\..\\victim.doc"),
            fscommand("", "function_TxtListSaveToFile@@@..@@@\\..\\victim.doc"),
            fscommand("", "function_TxtListSaveToFile@@@linked@@@.txt"),
            # Memos.
            fscommand("", "function_saveTextFile@@@own memo@@@own.txt"),
            fscommand("", "function_saveTextFile@@@climbed@@@..\\..\\climbed.txt"),
            fscommand("", "function_saveTextFile@@@through a link@@@linked\\pwned.txt"),
            # Programs.
            fscommand("", "function_show@@@%s@@@arg" % via_drive_root(
                book_dir, os.path.join(outside, "outside.exe"))),
            fscommand("", "function_show@@@linked\\outside.exe@@@via link"),
            fscommand("", "function_show@@@tools/rec.exe@@@inside"),
            # The shell.
            *[fscommand("", text) for text, _ in cls.SHELL["book"]],
            fscommand("", own_doc),
            # Popups: one that opens the same texts, two movies outside the
            # book, and more than may be open at once.
            fscommand("function", "PopUpForm@@@shell.swf@@@1"),
            fscommand("function", "PopUpForm@@@..\\..\\..\\outside.swf@@@2"),
            fscommand("function", "PopUpForm@@@..\\..\\linked\\outside.swf@@@3"),
            *[fscommand("function", "PopUpForm@@@stay.swf@@@%d" % n) for n in range(4, cls.POPUPS + 1)],
            "wait 3000",
            CLOSE)
        popups = {
            "shell.swf": script(*[fscommand("x", text) for text, _ in cls.SHELL["popup"]], fscommand("x", own_doc),
                                "wait 60000"),
            "stay.swf": script("wait 60000"),
        }
        cls.make_world(dict(cls.NOTES, **{
            "tools/rec.exe": read(os.path.join(harness.BIN, "recorder.exe")),
            own_doc: b"the book's own document"}), movie, popups)
        cls.stick = os.path.join(cls.tmp, "stick")
        os.makedirs(os.path.join(cls.stick, "TxtData"))
        os.symlink(outside, os.path.join(cls.stick, "TxtData", "linked"))
        try:
            drives.map_removable("E", cls.stick)
            cls.result = harness.run(cls.exe, timeout=90)
            cls.result.wait_recorder(3, timeout=10)
        finally:
            # Whatever a movie got started must not keep the drive mapped.
            harness.end_programs()
            drives.unmap("E")
        cls.describe = cls.result.describe()

    def test_lists_see_only_the_books_folders(self):
        self.assertCleanExit(self.result)
        lists = [sorted(split_list(value)) for name, value in self.result.variables(1) if name == "resultList"]
        self.assertEqual(len(lists), 3, self.describe)
        outside = os.path.join(self.tmp, "outside")
        with self.subTest("searchList of the book's own folder"):
            self.assertEqual(lists[0], sorted(name.split("/")[1] for name in self.NOTES))
        with self.subTest("searchList one folder up"):
            self.assertEqual(lists[1], [])
        with self.subTest("searchList through a link"):
            self.assertEqual(lists[2], [])
        with self.subTest("a list file of the folder one up, named one folder up again"):
            self.assertEqual(read(os.path.join(outside, "victim.doc")), self.VICTIMS["outside/victim.doc"])
        with self.subTest("a list file of the book's folder, named one folder up: '..' stops at the book"):
            self.assertEqual(read(os.path.join(self.tmp, "victim.doc")), self.VICTIMS["victim.doc"])
            self.assertEqual(read(os.path.join(self.book_dir, "victim.doc")), b"&name=&")
        with self.subTest("a list file through a link"):
            self.assertFalse(os.path.exists(os.path.join(outside, "TxtList.txt")))
        book = snapshot(self.book_dir)
        self.assertEqual([p for p in book if "TxtList" in p or "victim" in p], ["victim.doc"], book)
        self.assertOutsideUntouched()

    def test_memos_stay_in_the_memo_folder(self):
        replies = [value for name, value in self.result.variables(1) if name == "saveSuccess"]
        self.assertEqual(len(replies), 3, self.describe)
        with self.subTest("a memo of the memo folder"):
            self.assertEqual(replies[0], "success")
            self.assertEqual(read(os.path.join(self.stick, "TxtData", "own.txt")), b"own memo")
        with self.subTest("'..' stops at the memo folder"):
            self.assertEqual(replies[1], "success")
            self.assertFalse(os.path.exists(os.path.join(self.stick, "climbed.txt")))
            self.assertEqual(read(os.path.join(self.stick, "TxtData", "climbed.txt")), b"climbed")
        with self.subTest("a link in the memo folder that leads off the medium"):
            self.assertEqual(replies[2], "fail")
            self.assertFalse(os.path.exists(os.path.join(self.tmp, "outside", "pwned.txt")))
        self.assertEqual(snapshot(self.stick), {
            "TxtData": "dir", "TxtData/linked": "link " + self.outside,
            "TxtData/own.txt": hashlib.sha256(b"own memo").hexdigest(),
            "TxtData/climbed.txt": hashlib.sha256(b"climbed").hexdigest()})
        self.assertOutsideUntouched()

    def test_only_the_books_own_program_and_document_open(self):
        opened = [r.command_line for r in self.result.recorder]
        recorder = '"%s"' % harness.RECORDER_WINDOWS_PATH
        with self.subTest("function_show of a program outside, by the drive's root and through a link"):
            self.assertFalse([line for line in opened if "outside.exe" in line])
        with self.subTest("the shell: a program on drive C:, as a path or a file: address"):
            self.assertNotIn(recorder, opened)
        for source in ("book", "popup"):
            for text, doc in self.SHELL[source]:
                if doc:
                    with self.subTest(source=source, text=text):
                        self.assertFalse([line for line in opened if doc in line])
        folder = harness.windows_path(self.book_dir)
        document = '%s "%s\\docs\\note%s"' % (recorder, folder, harness.DOC_EXTENSION)
        expected = ['"%s\\tools\\rec.exe" "inside"' % folder, document, document]
        self.assertEqual(sorted(opened), sorted(expected), self.describe)
        # Every text was raised, from the book window and from the popup.
        for instance, source in ((1, "book"), (2, "popup")):
            raised = [args for _, args in self.result.events(instance)]
            for text, _ in self.SHELL[source]:
                self.assertIn(text, raised, self.describe)

    def test_outside_movies_do_not_play(self):
        self.assertCleanExit(self.result)
        folder = harness.windows_path(self.book_dir) + "\\"
        # The two windows still opened, each with its first page.
        for instance, what in ((3, "a movie above the book, '..' from the contents folder"),
                               (4, "a movie through a link")):
            with self.subTest(what):
                self.assertEqual(self.result.variables(instance), [("_root.BOOKLOAD_FIRSTPAGE", str(instance - 1))])
                self.assertFalse([e for e in self.result.of_kind("event", instance) if e.values[1] == "outside"],
                                 self.describe)
                movies = [e.values[2] for e in self.result.of_kind("put", instance) if e.values[0] == "Movie"]
                self.assertFalse([m for m in movies if m != "about:blank" and not m.startswith(folder)], movies)
        # The linked movie was not even named to the control.
        self.assertEqual([e.values[2] for e in self.result.of_kind("put", 4) if e.values[0] == "Movie"],
                         ["about:blank"])
        # No control anywhere read a script outside the book.
        loaded = [e.values[1] for e in self.result.of_kind("script") if e.values[0] == "load"]
        self.assertTrue(loaded, self.describe)
        self.assertFalse([path for path in loaded if not path.startswith(folder)], loaded)

    def test_at_most_eight_popups(self):
        self.assertCleanExit(self.result)
        popups = sorted({e.instance for e in self.result.of_kind("create")} - {1})
        self.assertEqual(popups, list(range(2, 10)), self.describe)
        pages = [self.result.variables(i)[0][1] for i in popups]
        self.assertEqual(pages, [str(n) for n in range(1, 9)])


if __name__ == "__main__":
    unittest.main()
