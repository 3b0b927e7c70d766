"""The harness itself, without the viewer: that the recorder really is the
desktop's default handler in a session, that each session has the screen it
asks for, that a medium is mounted only inside its run's namespace, and
that a session leaves no process behind."""

import os
import socket
import subprocess
import unittest

import harness


class Recorder(harness.TestCase):
    def test_gio_opens_reach_the_recorder(self):
        files = {"note.txt": b"text", "guide.pdf": b"%PDF-1.4\n", "tool.exe": b"MZ\x90\x00program",
                 "이름 있는 파일.txt": "한글".encode()}
        for name, data in files.items():
            harness.write(os.path.join(self.tmp, name), data)
        cases = [
            ("http://example.com/a?b=c", "http://example.com/a?b=c"),
            ("https://example.com/x", "https://example.com/x"),
            ("mailto:reader@example.com", "mailto:reader@example.com"),
            ("http://report.invalid/m/0/x=v%ED%95%9C", "http://report.invalid/m/0/x=v%ED%95%9C"),
        ]
        # Local files reach the handler as paths.
        cases += [(os.path.join(self.tmp, name), os.path.join(self.tmp, name)) for name in files]
        cases.append((self.tmp, self.tmp))
        with harness.Session(wm=False) as session:
            for target, _ in cases:
                r = session.gio_open(target)
                self.assertEqual(r.returncode, 0, (target, r.stderr))
            opened = harness.wait_until(lambda: len(session.opened()) >= len(cases) and session.opened(), 20)
            self.assertIsNotNone(opened, session.opened())
            self.assertEqual(sorted(o.uri for o in opened), sorted(u for _, u in cases))
            self.assertTrue(all(o.program == harness.RECORDER for o in opened), opened)

    def test_wine_stand_in_is_the_first_wine_on_path(self):
        with harness.Session(display=False, wine_stand_in=True) as session:
            found = subprocess.run(["sh", "-c", "command -v wine"], env=session.env, capture_output=True, text=True)
            self.assertEqual(os.path.realpath(found.stdout.strip()), os.path.realpath(harness.RECORDER))
            subprocess.run(["wine", "/x/tool.exe", "one arg"], env=session.env, check=True, cwd=self.tmp)
            [o] = session.opened()
            self.assertEqual((os.path.basename(o.program), o.args, o.folder), ("wine", ["/x/tool.exe", "one arg"],
                                                                              self.tmp))


class Screens(harness.TestCase):
    def test_each_session_has_its_screen_and_window_manager(self):
        for size in [(1024, 768), (800, 600)]:
            with harness.Session(screen=size) as session:
                self.assertEqual(session.x.screen_size(), size)
                self.assertTrue(session.x.wm_running())
                mark = session.mark
                self.assertTrue(harness.marked_processes(mark))
            self.assertEqual(harness.marked_processes(mark), [], "the session left processes behind")


@unittest.skipUnless(harness.can_mount_media(), "no mount namespaces with tmpfs here (needs root)")
class Media(harness.TestCase):
    def test_the_medium_exists_only_in_its_run(self):
        medium = harness.Medium(name="PROBE", size="64k", files={"seed.txt": b"seed"})
        script = ("cat /proc/self/mountinfo > mounts; ls /media/%s > listing;"
                  " printf written > %s/new.txt" % (harness.USER, medium.point))
        with harness.Session(display=False) as session:
            run = session.run_viewer("-c", script, program="/bin/sh", medium=medium, cwd=self.tmp, timeout=30)
            self.assertEqual(run.exit_code, 0, run.stderr)
            with open(os.path.join(self.tmp, "mounts")) as f:
                mounts = f.read()
            self.assertIn(" %s " % medium.point, mounts)
            self.assertIn("tmpfs", mounts)
            with open(os.path.join(self.tmp, "listing")) as f:
                self.assertEqual(f.read().split(), ["PROBE"])
            self.assertEqual(run.medium_files(), {"seed.txt": b"seed", "new.txt": b"written"})
        with open("/proc/self/mountinfo") as f:
            self.assertNotIn(medium.point, f.read(), "the mount escaped its namespace")
        self.assertFalse(os.path.exists(medium.point))


@unittest.skipUnless(harness.can_make_networks(), "no network namespaces here (needs root)")
class PrivateNetworks(harness.TestCase):
    """The listener of the tests that keep movies off the network hears what
    its run sends, and only that: a test whose listener heard nothing means
    something."""

    def test_the_listener_hears_its_run_alone(self):
        network = harness.PrivateNetwork(self.tmp)
        send = "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())"
        with harness.Session(display=False) as session:
            run = session.run_viewer("-c", send, network.url("inside?x=1"), program=harness.SYSTEM_PYTHON,
                                     wrapper=network.wrapper(), timeout=30)
            self.assertEqual(run.exit_code, 0, run.stderr)
            with open(os.path.join(run.dir, "stdout.txt")) as f:
                self.assertEqual(f.read().splitlines(), ["&leak=network&"])
        # From outside the run's namespace the port is another one.
        try:
            socket.create_connection(("127.0.0.1", network.port), timeout=2).close()
        except OSError:
            pass
        self.assertEqual([c["head"] for c in network.connections()], ["GET /inside?x=1 HTTP/1.1"])


if __name__ == "__main__":
    unittest.main()
