"""A long run of one book in the Linux viewer: 500 movie commands of every
kind, mixed, with 50 popups opened and closed among them, then the book
asks once more and closes itself. The book goes on after each popup once
the test has seen that popup show its page and close: a reader opens one
popup after another, and popups asked for faster than their engines start
only pile up (several at once are the popup tests' part).

Afterwards every reply must be the one its request asks for, in order,
every memo file must hold the last text saved under its name, every shell
open must have arrived, every popup must be gone, and the book must still
answer. The memory of the viewer's process tree (viewer, web process,
network process) is measured at three quiet points and reported; it must
come back to a reasonable level, not grow with the popups."""

import os
import random
import time
import unittest

import harness
import tables  # noqa: E402
from tables import memo_bytes, sorted_list  # noqa: E402
from harness import clear, fs, pause, poll, report, wait

ARGUMENT = tables.SOAK_ARGUMENT
POPUPS = tables.SOAK_POPUPS
COMMANDS = tables.SOAK_COMMANDS
# What a popup opened and closed may leave behind in the process tree's
# memory once the first half has warmed the caches: measured 1 to 8 MB (the
# web engine collects its garbage later on a busy machine); a page kept for
# every popup costs about 90 MB each.
POPUP_GROWTH_KB = 30 * 1024
SHELL_DOCS = tables.SOAK_SHELL_DOCS

NOTES = tables.SOAK_NOTES
NOTES_LISTED = tables.SOAK_NOTES_LISTED

# Each popup movie ends its window its own way, after a short while.
POPUP_MOVIES = {
    "pop_close.swf": [wait("BOOKLOAD_FIRSTPAGE", 60), report("page", "BOOKLOAD_FIRSTPAGE"), fs("function_close")],
    "pop_named_close.swf": [wait("BOOKLOAD_FIRSTPAGE", 60), report("page", "BOOKLOAD_FIRSTPAGE"), pause(0.1),
                            fs("function_close", "function_close")],
    "sub/pop_late.swf": [wait("BOOKLOAD_FIRSTPAGE", 60), report("page", "BOOKLOAD_FIRSTPAGE"), pause(0.4),
                         fs("function_close", "x")],
}


@unittest.skipUnless(harness.can_mount_media(), "no mount namespaces with tmpfs here (needs root)")
class Soak(harness.TestCase):
    @classmethod
    def build_steps(cls):
        """The book's steps and what they must leave: replies in order, memo
        files, list files, shell opens, popup pages."""
        rng = random.Random(1234)
        steps, replies, memos, lists, opened, popups = [], [], {}, set(), [], []
        count = [0]

        def command(args, command_text=""):
            steps.append(fs(args, command_text))
            count[0] += 1

        def asked(args, *names):
            for n in names:
                steps.append(clear(n))
            command(args)
            for n in names:
                steps.append(wait(n, 300))
                steps.append(report(n))
                count[0] += 1

        memo_names = ["memo%02d.txt" % j for j in range(20)] + ["메모%d.txt" % j for j in range(5)]
        saves = [0]

        def save():
            k = saves[0]
            saves[0] += 1
            name = memo_names[rng.randrange(len(memo_names))]
            text = "" if k == 7 else "메모 %d번\n줄/%d%s" % (k, k * 7, "\r끝" if k % 3 == 0 else "") + "x" * (k % 17)
            asked("function_saveTextFile@@@%s@@@%s" % (text, name), "saveSuccess")
            replies.append(("saveSuccess", "success"))
            memos[name] = memo_bytes(text)

        def load():
            asked("function_loadTextFile" + ("@@@tail" if rng.random() < 0.3 else ""), "loadTxt", "loadSuccess")
            replies.extend([("loadTxt", "/media/%s/VELLIXSTICK/TxtData/" % harness.USER), ("loadSuccess", "success")])

        def search():
            folder, expected = rng.choice([("notes", NOTES_LISTED), ("Notes/deeper", ("inner.txt",)),
                                           ("missing", ())])
            asked("function_searchList@@@" + folder, "resultList")
            replies.append(("resultList", expected))

        def list_file():
            suffix = "_%d.txt" % rng.randrange(5)
            command("function_TxtListSaveToFile@@@lists@@@" + suffix)
            lists.add("TxtList" + suffix)

        def parameter():
            asked("function_InputParameter", "변수명")
            replies.append(("변수명", ARGUMENT))

        def shell_doc():
            name = "docs/d%d.txt" % len(opened)
            command(name)
            opened.append(name)

        def nothing():
            command(rng.choice(["nothing-to-open", "Function_full", "function_full@@@", "", "@@@x"]))

        def full():
            command("function_full")

        def popup():
            movie = list(POPUP_MOVIES)[len(popups) % len(POPUP_MOVIES)]
            page = "p/%d" % len(popups)
            command("PopUpForm@@@%s@@@%s" % (movie, page), "function")
            steps.append(poll("closed%d" % len(popups), "closed%d.txt" % len(popups)))
            popups.append((os.path.basename(movie), page.replace("/", "\\")))

        def quiet_point(n):
            """The test waits until every popup so far has closed, measures,
            then lets the book go on."""
            steps.append(report("quiet%d" % n, "vx_id"))
            count[0] += 1
            steps.append(poll("go%d" % n, "go%d.txt" % n))

        # One request of each kind and a first popup, so that what is set
        # up on first use is there before the first measurement.
        for step in (full, save, load, search, list_file, parameter, nothing, shell_doc, popup):
            step()
        quiet_point(1)
        # The mixed part: popups spread evenly among the other requests,
        # with a quiet point halfway through the popups.
        kinds = ([save] * 60 + [load] * 15 + [search] * 30 + [list_file] * 15 + [parameter] * 25
                 + [full] * 3 + [shell_doc] * (SHELL_DOCS - 1))
        cost = {save: 2, load: 3, search: 2, parameter: 2, list_file: 1, full: 1, shell_doc: 1, nothing: 1}
        used = count[0] + sum(cost[k] for k in kinds) + (POPUPS - 1) + 1 + 2 + 2  # + quiet points, the end
        kinds += [nothing] * (COMMANDS - used)
        rng.shuffle(kinds)
        gap = len(kinds) // (POPUPS - 1)
        for i, step in enumerate(kinds):
            if i % gap == 0 and len(popups) < POPUPS:
                popup()
                if len(popups) == POPUPS // 2:
                    quiet_point(2)
            step()
        while len(popups) < POPUPS:
            popup()
        quiet_point(3)
        # The book still answers at the end.
        asked("function_InputParameter", "변수명")
        replies.append(("변수명", ARGUMENT))
        command("function_close")
        return steps, count[0], replies, memos, lists, opened, popups

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        (steps, cls.commands, cls.replies, cls.memos, cls.lists, cls.opened, cls.popups) = cls.build_steps()
        files = dict(NOTES)
        for name in cls.opened:
            files[name] = b"doc"
        cls.book_dir = os.path.join(cls.tmp, "soak")
        book = harness.make_book(cls.book_dir, "Soak", settings=b"&title=Soak&\r\n&width=800&\r\n&height=600&\r\n",
                                 steps=steps, popups=POPUP_MOVIES, files=files)
        cls.memory = {}
        cls.windows = {}
        cls.opened_by = {}
        with harness.timed("soak run"):
            with harness.Session() as session:
                run = session.start_viewer(book.exe, ARGUMENT, medium=harness.Medium())
                pid = run.pid
                popup, quiet = 0, 1
                deadline = time.time() + 420
                while quiet <= 3 and run.running() and time.time() < deadline:
                    reports = run.session.reports()
                    if (popup < len(cls.popups) and not run.popups()
                            and any(r.name == "page" and r.value == cls.popups[popup][1] for r in reports)):
                        # That popup has shown its page and closed: the book goes on.
                        harness.write(os.path.join(book.folder, "closed%d.txt" % popup), b"&closed%d=1&" % popup)
                        popup += 1
                    elif any(r.name == "quiet%d" % quiet for r in reports):
                        cls.opened_by[quiet] = sum(1 for r in reports if r.name == "page")
                        harness.wait_until(lambda: not run.popups(), 60)
                        cls.windows[quiet] = session.windows()
                        cls.memory[quiet] = harness.tree_memory(pid)
                        harness.write(os.path.join(book.folder, "go%d.txt" % quiet), b"&go%d=1&" % quiet)
                        quiet += 1
                    else:
                        time.sleep(0.1)
                if quiet <= 3:
                    run.wait_report("quiet%d" % quiet, timeout=1)  # fails, saying what the book had done
                run.wait(120)
                cls.left = session.windows()
        cls.run_ = run
        cls.describe = run.describe()[:6000]
        for n, m in sorted(cls.memory.items()):
            print("\nsoak, quiet point %d (%d popups opened and closed): %s" % (
                n, cls.opened_by[n], harness.describe_memory(m)), flush=True)

    def test_runs_to_a_clean_exit(self):
        self.assertEqual(self.commands, COMMANDS)
        self.assertCleanExit(self.run_)
        self.assertEqual(self.left, [])
        self.assertNotIn("runtime error", self.run_.stderr)
        self.assertNotIn("AddressSanitizer", self.run_.stderr)

    def test_replies_in_order(self):
        actual = [(r.name, sorted_list(r.value) if r.name == "resultList" else r.value)
                  for r in self.run_.reports("Soak.swf") if not r.name.startswith("quiet")]
        self.assertEqual(len(actual), len(self.replies), self.describe)
        for i, (got, expected) in enumerate(zip(actual, self.replies)):
            self.assertEqual(got, expected, "reply %d" % i)

    def test_memo_and_list_files(self):
        medium = self.run_.medium_files()
        self.assertEqual(set(medium), {"TxtData"} | {"TxtData/" + n for n in self.memos})
        for name, data in sorted(self.memos.items()):
            with self.subTest(name):
                self.assertEqual(medium["TxtData/" + name], data)
        lists = os.path.join(self.book_dir, "lists")
        self.assertEqual(set(os.listdir(lists)), {"a.txt", "b.txt"} | self.lists)
        for name in self.lists:
            with open(os.path.join(lists, name), "rb") as f:
                self.assertIn(f.read(), (b"&name=a,b&", b"&name=b,a&"))

    def test_shell_opens(self):
        self.assertEqual(sorted(o.uri for o in self.run_.session.opens()),
                         sorted(os.path.join(self.book_dir, *n.split("/")) for n in self.opened))

    def test_popups_open_with_their_page_and_close(self):
        pages = [(r.movie, r.value) for r in self.run_.reports() if r.name == "page"]
        self.assertEqual(sorted(pages), sorted(self.popups), self.describe)
        for n in (1, 2, 3):
            with self.subTest(quiet_point=n):
                self.assertEqual([w.title for w in self.windows[n]], ["Soak"], "a popup was still open")

    def test_memory_comes_back(self):
        first, halfway, end = (self.memory[n] for n in (1, 2, 3))
        for m in (first, halfway, end):
            # One viewer, one web process (shared by every popup), one
            # network process: no process left over from a popup.
            self.assertEqual(m["processes"].get("WebKitWebProces"), 1, m)
            self.assertEqual(m["processes"].get("vellix-viewer"), 1, m)
        # Once the caches are warm (the first half), a popup opened and
        # closed leaves little behind (the sanitizer build keeps freed
        # memory in quarantine, the web engine collects late). A page (its
        # player and movie) kept for every popup fails this.
        popups = self.opened_by[3] - self.opened_by[2]
        per_popup = (end["pss"] - halfway["pss"]) / max(popups, 1)
        self.assertLess(per_popup, POPUP_GROWTH_KB,
                        "PSS %d -> %d -> %d kB: %d kB a popup over the last %d" % (
                            first["pss"], halfway["pss"], end["pss"], per_popup, popups))


if __name__ == "__main__":
    unittest.main()
