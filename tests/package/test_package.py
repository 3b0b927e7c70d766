"""The Debian package of the Linux viewer, as a user gets it: the release
preset built (or the one scripts/test built reused), `cpack -G DEB`, the
package's control fields and files, the package unpacked into a scratch root
with `dpkg -x`, and the unpacked programs run from there: --version, and the
viewer playing the demo book and a test book on a virtual screen."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "linux"))
import harness  # noqa: E402
from harness import fs, report  # noqa: E402

RELEASE = os.path.join(ROOT, "build", "release")
KOREAN_FONT = "fonts-nanum | fonts-noto-cjk"


def project_version():
    """The version as CMakeLists.txt states it, the one place it is written."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*\S+\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def call(*argv, cwd=None, env=None, timeout=1800):
    p = subprocess.run(list(argv), cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout)
    if p.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s\n%s" % (" ".join(argv), p.returncode, p.stdout[-3000:],
                                                        p.stderr[-3000:]))
    return p.stdout


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmp = tempfile.mkdtemp(prefix="vellix-package-")
        nice = ["nice", "-n", "19"]
        if not os.path.exists(os.path.join(RELEASE, "CMakeCache.txt")):
            call(*nice, "cmake", "--preset", "release", cwd=ROOT)
        # Up to date already when scripts/test built it.
        call(*nice, "cmake", "--build", "--preset", "release", cwd=ROOT)
        out = os.path.join(cls.tmp, "out")
        call(*nice, "cpack", "-G", "DEB", "-B", out, cwd=RELEASE)
        cls.debs = sorted(n for n in os.listdir(out) if n.endswith(".deb"))
        cls.version = project_version()
        cls.arch = call("dpkg", "--print-architecture").strip()
        cls.deb = os.path.join(out, "vellix-viewer_%s_%s.deb" % (cls.version, cls.arch))
        cls.root = os.path.join(cls.tmp, "root")
        if os.path.exists(cls.deb):
            call("dpkg", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        self.assertEqual(self.debs, [os.path.basename(self.deb)])

    def installed(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def test_control_fields(self):
        fields = {}
        for line in call("dpkg-deb", "-f", self.deb).splitlines():
            if line[:1] not in (" ", "\t") and ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        print("package %s: %d bytes, Depends: %s" % (os.path.basename(self.deb), os.path.getsize(self.deb),
                                                      fields.get("Depends")))
        for name, value in [("Package", "vellix-viewer"), ("Version", self.version), ("Architecture", self.arch),
                            ("Section", "text"), ("Priority", "optional")]:
            self.assertEqual(fields.get(name), value, fields)
        self.assertTrue(fields.get("Maintainer"), fields)
        self.assertTrue(fields.get("Description"), fields)
        # dpkg-shlibdeps' libraries, and the books' Korean font.
        depends = [d.strip() for d in fields["Depends"].split(",")]
        self.assertIn(KOREAN_FONT, depends)
        names = {re.match(r"[^ (|]+", d).group(0) for d in depends}
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libglib2.0-0", "libc6", "libstdc++6"):
            self.assertIn(library, names, fields["Depends"])
        # A release build: none of the sanitizers' run-time libraries.
        self.assertFalse([n for n in names if re.match(r"lib(a|ub|l|t)san", n)], fields["Depends"])

    def test_files(self):
        listing = call("dpkg-deb", "-c", self.deb).splitlines()
        files = {line.split()[-1] for line in listing if not line.startswith("d")}
        self.assertTrue(all(f.startswith("./usr/") for f in files), files)
        expected = {"./usr/bin/vellix-viewer", "./usr/bin/vellix-book",
                    "./usr/share/applications/vellix-viewer.desktop",
                    "./usr/share/icons/hicolor/scalable/apps/vellix-viewer.svg",
                    "./usr/share/metainfo/org.vellix.viewer.metainfo.xml",
                    "./usr/share/man/man1/vellix-viewer.1.gz", "./usr/share/man/man1/vellix-book.1.gz",
                    "./usr/share/doc/vellix-viewer/copyright",
                    "./usr/share/vellix/bridge.swf", "./usr/share/vellix/files.txt"}
        with open(self.installed("/usr/share/vellix/files.txt")) as f:
            shipped = f.read().split()
        self.assertIn("ruffle/ruffle.js", shipped)
        expected |= {"./usr/share/vellix/" + name for name in shipped}
        self.assertEqual(expected - files, set())
        self.assertFalse([f for f in files if f.endswith(".map")], "Ruffle's source maps are not shipped")
        # Both programs stripped, neither built with the sanitizers.
        for program in ("vellix-viewer", "vellix-book"):
            path = self.installed("/usr/bin/" + program)
            self.assertTrue(os.access(path, os.X_OK))
            self.assertIn(", stripped", call("file", "-b", path))
            with open(path, "rb") as f:
                self.assertNotIn(b"__asan_init", f.read())
        # The manual pages are gzip without a time stamp, and format.
        for page in ("vellix-viewer", "vellix-book"):
            path = self.installed("/usr/share/man/man1/%s.1.gz" % page)
            with open(path, "rb") as f:
                header = f.read(8)
            self.assertEqual((header[:2], header[4:8]), (b"\x1f\x8b", b"\0\0\0\0"), page)
            text = call("man", "-l", path, env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
            self.assertIn(page, text)
        p = subprocess.run(["appstreamcli", "validate", "--no-net",
                            self.installed("/usr/share/metainfo/org.vellix.viewer.metainfo.xml")],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)

    def test_lintian_finds_no_error_or_warning(self):
        """Its information tags are explained in README.md."""
        p = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb], capture_output=True, text=True,
                           timeout=300)
        tags = [line for line in p.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual((p.returncode, tags), (0, []), p.stdout + p.stderr)

    def test_desktop_entry_opens_movies_only(self):
        """What GIO makes of the installed entry once the desktop's MIME
        cache is updated: the viewer for .swf books, nothing for .exe files
        (books' .exe are opened from the command line)."""
        entry = self.installed("/usr/share/applications/vellix-viewer.desktop")
        p = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stdout + p.stderr), (0, ""))
        data = os.path.join(self.tmp, "data")
        shutil.copytree(os.path.dirname(entry), os.path.join(data, "applications"))
        call("update-desktop-database", os.path.join(data, "applications"))
        # GIO offers only programs it finds on PATH.
        env = dict(os.environ, PATH=self.installed("/usr/bin") + ":" + os.environ["PATH"], XDG_DATA_DIRS=data,
                   XDG_DATA_HOME=os.path.join(self.tmp, "home-data"), XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                   XDG_CONFIG_DIRS=os.path.join(self.tmp, "config"))
        for mime, claimed in [("application/x-shockwave-flash", True), ("application/vnd.adobe.flash.movie", True),
                              ("application/x-ms-dos-executable", False), ("application/x-msdownload", False),
                              ("application/vnd.microsoft.portable-executable", False)]:
            with self.subTest(mime=mime):
                out = call("gio", "mime", mime, env=env)
                self.assertEqual("vellix-viewer.desktop" in out, claimed, out)

    def test_programs_print_their_version(self):
        for program in ("vellix-viewer", "vellix-book"):
            with self.subTest(program=program):
                p = subprocess.run([self.installed("/usr/bin/" + program), "--version"], capture_output=True,
                                   text=True, timeout=20, env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
                self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "%s %s\n" % (program, self.version), ""))

    def test_viewer_plays_books(self):
        """The unpacked viewer, with the Ruffle and page it carries, on a
        virtual screen: the demo book stays open showing its cover until its
        window is closed; a test movie runs and closes the book."""
        viewer = self.installed("/usr/bin/vellix-viewer")
        demo = harness.DEMO_BOOK
        self.assertTrue(os.path.exists(os.path.join(demo, "VellixDemo.swf")), "the native build writes the demo book")
        book = harness.make_book(os.path.join(self.tmp, "book"), "Sample",
                                 steps=[report("ready", "vx_id"), report("firstIndex"), fs("function_close")])
        with harness.Session() as session:
            run = session.start_viewer(demo, "7", program=viewer)
            window = run.book_window()
            self.assertIsNotNone(window, run.describe())
            time.sleep(5)  # the engine starting and the cover's first frame
            self.assertTrue(run.running(), run.describe())
            shot = session.screenshot("package-demo-cover")
            session.close_window(window.id)
            run.wait(20)
            self.assertFalse(run.timed_out, run.describe())
            self.assertEqual((run.exit_code, run.stderr), (0, ""), run.describe())
            self.assertGreater(os.path.getsize(shot), 10000)

            run = session.start_viewer(book.exe, "3", program=viewer)
            self.assertEqual(run.wait_report("firstIndex"), "3")
            run.wait(30)
            self.assertEqual((run.exit_code, run.timed_out, run.stderr), (0, False, ""), run.describe())
            self.assertEqual(run.values(), {"ready": "Sample.swf", "firstIndex": "3"})


if __name__ == "__main__":
    unittest.main()
