"""A long run of one book under Wine: 500 movie commands of every kind, mixed,
with 50 popups opened and closed among them, then the book closes itself.

Afterwards every memo file must hold the last text saved under its name,
every reply must be the one its request asks for, every popup must be gone,
and the process's GDI objects, USER objects and windows must be back where
they were before the first popup."""

import os
import random
import unittest

import drives
import harness
import tables  # noqa: E402
from tables import memo_bytes, sorted_list  # noqa: E402
from harness import fscommand, script

ARGUMENT = tables.SOAK_ARGUMENT
POPUPS = tables.SOAK_POPUPS
SHELL_DOCS = tables.SOAK_SHELL_DOCS
COMMANDS = tables.SOAK_COMMANDS

NOTES = tables.SOAK_NOTES
NOTES_LISTED = tables.SOAK_NOTES_LISTED

# Each popup movie ends its window its own way; none of them calls the shell.
POPUP_MOVIES = {
    "pop_close.swf": script("probe", fscommand("", "function_close"), "wait 10000"),
    "pop_named_close.swf": script("wait 100", fscommand("function_close", "function_close"), "wait 10000"),
    "sub/pop_enter.swf": script("probe", "key Enter", "wait 10000"),
    "pop_enter.swf": script("key Enter", "wait 10000"),
    "pop_late_close.swf": script("wait 300", "probe", fscommand("x", "function_close"), "wait 10000"),
}


def gdi_types(level):
    """{type number: count} from a resources line's gdi-types field."""
    return {int(t): int(n) for t, n in (item.split(":") for item in level["gdi-types"].split(",") if item)}


class Soak(harness.WineTestCase):
    @classmethod
    def build_movie(cls):
        """The book's script and what it must leave: replies in order, memo
        files, list files, shell opens, popup movies and pages in order."""
        rng = random.Random(1234)
        lines, replies, memos, lists, opened, popups = [], [], {}, set(), [], []
        count = [0]

        def command(args, command_text=""):
            lines.append(fscommand(command_text, args))
            count[0] += 1

        memo_names = ["memo%02d.txt" % j for j in range(30)] + ["메모%d.txt" % j for j in range(10)]
        saves = [0]

        def save():
            k = saves[0]
            saves[0] += 1
            name = memo_names[rng.randrange(len(memo_names))]
            text = "" if k == 7 else "메모 %d번\n줄/%d%s" % (k, k * 7, "\r끝" if k % 3 == 0 else "") + "x" * (k % 17)
            command("function_saveTextFile@@@%s@@@%s" % (text, name))
            replies.append(("saveSuccess", "success"))
            memos[name] = memo_bytes(text)

        def load():
            command("function_loadTextFile" + ("@@@tail" if rng.random() < 0.3 else ""))
            replies.extend([("loadTxt", "E:\\TxtData\\"), ("loadSuccess", "success")])

        def search():
            folder, expected = rng.choice([("notes", tuple(sorted(NOTES_LISTED))),
                                           ("notes/deeper", ("inner.txt",)), ("missing", ())])
            command("function_searchList@@@" + folder)
            replies.append(("resultList", expected))

        def list_file():
            suffix = "_%d.txt" % rng.randrange(5)
            command("function_TxtListSaveToFile@@@lists@@@" + suffix)
            lists.add("TxtList" + suffix)

        def parameter():
            command("function_InputParameter")
            replies.append(("변수명", ARGUMENT))

        def shell_doc():
            name = "docs/d%d%s" % (len(opened), harness.DOC_EXTENSION)
            command(name)
            opened.append(name)

        def nothing():
            command(rng.choice(["nothing-to-open", "Function_full", "function_full@@@", ""]))

        def full():
            command("function_full")

        def popup():
            movie = list(POPUP_MOVIES)[len(popups) % len(POPUP_MOVIES)]
            page = "p/%d" % len(popups)
            command("PopUpForm@@@%s@@@%s" % (movie, page), "function")
            popups.append((movie.replace("/", "\\"), page.replace("/", "\\")))
            lines.append("wait 150")

        # One request of each kind first, so that what Wine sets up on first
        # use is there before the starting level is taken.
        lines.append("resources")
        for step in (full, save, load, search, list_file, parameter, nothing, shell_doc):
            step()
        lines.append("resources")

        # The mixed part: popups spread evenly among the other requests,
        # with a resources line halfway through the popups.
        kinds = ([save] * 150 + [load] * 30 + [search] * 70 + [list_file] * 30 + [parameter] * 60
                 + [full] * 4 + [shell_doc] * (SHELL_DOCS - 1))
        kinds += [nothing] * (COMMANDS - 1 - count[0] - POPUPS - len(kinds))
        rng.shuffle(kinds)
        gap = len(kinds) // POPUPS
        for i, step in enumerate(kinds):
            if i % gap == 0 and len(popups) < POPUPS:
                popup()
                if len(popups) == POPUPS // 2:
                    lines.extend(["wait 2500", "resources"])
            step()
        while len(popups) < POPUPS:
            popup()
        # Every popup closes within a second of opening; then the final level.
        lines.extend(["wait 2500", "resources"])
        command("function_close")
        return lines, count[0], replies, memos, lists, opened, popups

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        (lines, cls.commands, cls.replies, cls.memos, cls.lists, cls.opened,
         cls.popups) = cls.build_movie()
        cls.stick = os.path.join(cls.tmp, "stick")
        os.makedirs(cls.stick)
        cls.book_dir = os.path.join(cls.tmp, "soak")
        files = dict(NOTES)
        for name in cls.opened:
            files[name] = b"doc"
        book = harness.make_book(cls.book_dir, "Soak", settings=b"&title=Soak&\r\n&width=800&\r\n&height=600&\r\n",
                                 movie=script(*lines), popups=POPUP_MOVIES, files=files)
        with drives.RemovableDrive(cls.stick, "E"):
            cls.result = harness.run(book, args=[ARGUMENT], timeout=150)
            cls.result.wait_recorder(len(cls.opened), timeout=20)
        cls.describe = cls.result.describe()

    def test_runs_to_a_clean_exit(self):
        self.assertEqual(self.commands, COMMANDS)
        self.assertCleanExit(self.result)
        self.assertFalse(self.result.of_kind("script-error"), self.describe)
        events = self.result.events(1)
        self.assertEqual(len(events), COMMANDS, self.describe)
        self.assertEqual(events[-1], ("", "function_close"))
        # Every event returned normally.
        returns = self.result.of_kind("event-return", 1)
        self.assertEqual(len(returns), COMMANDS, self.describe)
        self.assertTrue(all(r.values[0] == "0x00000000" for r in returns), self.describe)

    def test_replies_in_order(self):
        actual = [(name, sorted_list(value) if name == "resultList" else value)
                  for name, value in self.result.variables(1)]
        self.assertEqual(actual[0], ("firstIndex", ARGUMENT))
        self.assertEqual(len(actual) - 1, len(self.replies), self.describe)
        for i, (got, expected) in enumerate(zip(actual[1:], self.replies)):
            self.assertEqual(got, expected, "reply %d" % i)

    def test_memo_and_list_files(self):
        folder = os.path.join(self.stick, "TxtData")
        self.assertEqual(set(os.listdir(self.stick)), {"TxtData"})
        self.assertEqual(set(os.listdir(folder)), set(self.memos))
        for name, data in sorted(self.memos.items()):
            with self.subTest(name):
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), data)
        lists = os.path.join(self.book_dir, "lists")
        self.assertEqual(set(os.listdir(lists)), {"a.txt", "b.txt"} | self.lists)
        for name in self.lists:
            with self.subTest(name):
                with open(os.path.join(lists, name), "rb") as f:
                    self.assertIn(f.read(), (b"&name=a,b&", b"&name=b,a&"))

    def test_shell_opens(self):
        folder = harness.windows_path(self.book_dir)
        expected = ['"%s" "%s\\%s"' % (harness.RECORDER_WINDOWS_PATH, folder, name.replace("/", "\\"))
                    for name in self.opened]
        self.assertEqual(sorted(r.command_line for r in self.result.recorder), sorted(expected), self.describe)

    def test_popups_open_with_their_page_and_close(self):
        contents = harness.windows_path(os.path.join(self.book_dir, "Soak_Page_Img", "contents"))
        creates = [e.instance for e in self.result.of_kind("create")]
        self.assertEqual(creates, list(range(1, POPUPS + 2)), self.describe)
        # Popups opened before a resources line are gone by then, so that
        # the line counts none of them.
        halfway, final = [e.time for e in self.result.of_kind("resources", 1)[2:]]
        created = {e.instance: e.time for e in self.result.of_kind("create")}
        for i, (movie, page) in enumerate(self.popups):
            instance = i + 2
            with self.subTest(popup=instance, movie=movie):
                movies = [e.values[2] for e in self.result.of_kind("put", instance) if e.values[0] == "Movie"]
                self.assertEqual(movies, ["about:blank", contents + "\\" + movie])
                self.assertEqual(self.result.variables(instance), [("_root.BOOKLOAD_FIRSTPAGE", page)])
                released = self.result.of_kind("release", instance)
                self.assertEqual(len(released), 1, self.describe)
                self.assertLess(released[0].time, halfway if created[instance] < halfway else final)
                teardown = self.result.of_kind("destroy", instance) + self.result.of_kind("close", instance)
                self.assertFalse(any("during-event" in e.values for e in teardown))

    def assertOnlyWineCachesGrew(self, before, after, brushes, levels):
        """Between two resources lines the GDI objects differ by nothing but
        Wine's cache of window DCs, which grows (each DC with one region and
        one surface) when several windows paint at once, and by up to
        `brushes` brushes."""
        old, new = gdi_types(before), gdi_types(after)
        grown = {t: new.get(t, 0) - old.get(t, 0) for t in set(old) | set(new)}
        dcs = grown.pop(1, 0)
        self.assertGreaterEqual(dcs, 0, levels)
        self.assertEqual((grown.pop(4, 0), grown.pop(5, 0)), (dcs, dcs), levels)
        self.assertIn(grown.pop(16, 0), range(brushes + 1), levels)
        self.assertEqual({t: n for t, n in grown.items() if n}, {}, levels)

    def test_resources_back_to_the_starting_level(self):
        # GetGuiResources counts nothing under Wine 8 (gdi=0, user=0); the
        # stand-in reads Wine's GDI handle table instead, and counts every
        # window of the process for the USER side.
        levels = [e.fields() for e in self.result.of_kind("resources", 1)]
        self.assertEqual(len(levels), 4, self.describe)
        _, start, halfway, end = levels
        self.assertIn("gdi-table", start, "no GDI handle table: not Wine 8?")
        windows = ("windows", "visible", "descendants", "message-only", "classes")
        # From 25 popups to 50, with ~220 other requests between: not one
        # window more, and no GDI object beyond Wine's DC cache.
        self.assertEqual({k: end[k] for k in windows}, {k: halfway[k] for k in windows}, levels)
        self.assertOnlyWineCachesGrew(halfway, end, 0, levels)
        # Against the level before the first popup, two things were made once
        # and kept (measured: +8 to +16 DCs and one brush, the same after 1
        # popup as after 50):
        # - the application's hidden window, which carries the deferred
        #   teardown of the first popup that closes, and then stays;
        grown = {k: int(end[k]) - int(start[k]) for k in windows[:-1]}
        self.assertEqual(grown, {"windows": 1, "visible": 0, "descendants": 0, "message-only": 0}, levels)
        self.assertEqual(set(end["classes"].split(",")) - set(start["classes"].split(",")), {"VellixApplication"})
        # - on Wine's side, its DC cache and a system colour brush or two made
        #   on first use for the popups' frames (the viewer keeps no brush).
        self.assertOnlyWineCachesGrew(start, end, 2, levels)

if __name__ == "__main__":
    unittest.main()
