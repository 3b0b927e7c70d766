"""Runs the real vellix-viewer for the Linux end-to-end tests.

Each run gets a Session: its own Xvfb (on a display number Xvfb picks), the
openbox window manager, a private D-Bus session bus (and the accessibility
bus when a test answers dialogs), and private HOME and XDG folders in which
the recorder is the default handler of web addresses, mail addresses and the
file types the tests open. Every process of a session carries a mark in its
environment, by which the session ends them all, viewer and web processes
included, whatever happened. See README.md."""

import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import bookfiles  # noqa: E402
import xwindows  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# Absolute: the sessions link to programs of the build from folders of their own.
BUILD = os.path.abspath(os.environ.get("VELLIX_BUILD") or os.path.join(ROOT, "build", "native"))
VIEWER = os.path.join(BUILD, "bin", "vellix-viewer")
SHARE = os.path.join(BUILD, "share", "vellix")
MOVIES = os.path.join(BUILD, "linux-e2e-movies")
RECORDER = os.path.join(BUILD, "linux-e2e-bin", "recorder")
SCREENSHOTS = os.path.join(BUILD, "linux-e2e-screenshots")
AS3_MOVIE = os.environ.get("VELLIX_AS3_MOVIE") or os.path.join(BUILD, "test-movies", "as3_flashvars_command.swf")
AS3_NETWORK_PROBE = os.path.join(os.path.dirname(AS3_MOVIE), "as3_network_probe.swf")
DEMO_BOOK = os.path.join(BUILD, "demo", "VellixDemo")
SYSTEM_PYTHON = "/usr/bin/python3"
KEEP = os.environ.get("VELLIX_E2E_KEEP") == "1"
USER = pwd.getpwuid(os.geteuid()).pw_name
REPORT_PREFIX = "http://report.invalid/"

# What the recorder is the default handler of.
HANDLED_TYPES = [
    "x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
    "text/plain", "application/pdf", "application/octet-stream", "inode/directory",
    "application/x-ms-dos-executable", "application/x-msdownload", "application/vnd.microsoft.portable-executable",
    "application/x-hwp", "image/bmp", "image/jpeg",
]

# ---- steps of the test movie (tests/linux/movies/StepMovie.h) ---------------


def step(op, *fields):
    fields = list(fields) + [""] * (4 - len(fields))
    assert len(fields) == 4, fields
    return "\t".join([op] + [str(f) for f in fields])


def fs(args, command=""):
    """fscommand(command, args)."""
    return step("fs", command, args)


def report(name, variable=None):
    """Reports the variable's value under `name` (the variable defaults to the name)."""
    return step("report", name, variable or name)


FPS = 60  # the step movie's frame rate


def wait(variable, frames=5 * FPS):
    """Waits until the variable is defined, at most `frames` (60 a second)."""
    return step("wait", variable, frames)


def sleep(frames):
    return step("sleep", frames)


def pause(seconds):
    """sleep() for about that long (the movie may play slower)."""
    return sleep(int(seconds * FPS))


def clear(variable):
    return step("clear", variable)


def set_variable(variable, value):
    return step("set", variable, value)


def codepage(on):
    return step("codepage", "1" if on else "0")


def load_variables(url, prefix_variable=""):
    """loadVariablesNum(<prefix variable's value> + url, 0)."""
    return step("loadvars", "", prefix_variable, url)


def fetch(result, url, prefix_variable=""):
    """LoadVars: the text that arrives, or "~failed", into `result`."""
    return step("fetch", result, prefix_variable, url)


def load_vars_object(name, url, prefix_variable=""):
    """LoadVars.load into a new object in the variable `name`: its variables
    are then `name`.<variable>."""
    return step("vars", name, prefix_variable, url)


def clip(result, url, prefix_variable=""):
    """MovieClipLoader: "loaded" or "error:<code>" into `result`."""
    return step("clip", result, prefix_variable, url)


def poll(variable, url, frames=60 * FPS, prefix_variable=""):
    """Loads the url's variables twice a second until `variable` is
    defined: the test signals the movie by writing that file."""
    return step("poll", variable, prefix_variable, url, frames)


def load_movie_num(level, url, prefix_variable=""):
    return step("loadmovienum", level, prefix_variable, url)


def call_js(result, function, argument=""):
    """ExternalInterface.call(function, argument) into `result`."""
    return step("js", result, function, argument)


def get_url(url, target=""):
    return step("geturl", url, target)


def load_xml(result, url, prefix_variable=""):
    """XML.load: "loaded" or "failed" into `result`."""
    return step("xml", result, prefix_variable, url)


def connect_socket(result, host, port):
    """XMLSocket.connect: "connected", "failed", or "refused" (connect
    itself said no) into `result`."""
    return step("socket", result, host, port)


def ask(command_args, *replies, frames=5 * FPS):
    """Sends a command and reports its replies: each reply variable is
    cleared first, waited for, and reported under its own name."""
    out = [clear(r) for r in replies] + [fs(command_args)]
    for r in replies:
        out += [wait(r, frames), report(r)]
    return out


def steps_file(steps):
    """The steps as the movie loads them: ASCII, each step URL-encoded."""
    parts = ["vx_n=%d" % len(steps)]
    parts += ["vx_s%d=%s" % (i, urllib.parse.quote(s, safe="")) for i, s in enumerate(steps)]
    return ("&" + "&".join(parts) + "&").encode("ascii")


# ---- books ----------------------------------------------------------------------


def movie_bytes(name):
    with open(os.path.join(MOVIES, name), "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


class Book:
    def __init__(self, folder, name):
        self.folder = folder
        self.name = name
        self.exe = os.path.join(folder, name + ".exe")
        self.swf = os.path.join(folder, name + ".swf")
        self.page_img = os.path.join(folder, name + "_Page_Img")
        self.contents = os.path.join(self.page_img, "contents")


def make_book(folder, name="Book", steps=(), settings=None, movie=None, popups=None, files=None, exe=True):
    """A book folder: <name>.exe (a stand-in: the Linux viewer only derives
    paths from it), <name>.swf (the step movie unless `movie` gives bytes)
    with its steps, <name>_Page_Img/Page_Var.txt (bytes), popup movies
    below contents/ ({file: steps} for step movies, {file: bytes} for
    others) and any other files ({relative path: bytes})."""
    book = Book(folder, name)
    popup_files = {}
    for path, content in (popups or {}).items():
        if isinstance(content, bytes):
            popup_files[path] = content
        else:
            popup_files[path] = movie_bytes("popup.swf")
            popup_files[path + ".steps"] = steps_file(list(content))
    bookfiles.lay_out_book(folder, name, exe=b"MZ stand-in for the Windows viewer" if exe else None,
                           movie=movie if movie is not None else movie_bytes("book.swf"), settings=settings,
                           popups=popup_files, files=files)
    write(book.swf + ".steps", steps_file(list(steps)))
    return book


def copy_of_viewer(prefix):
    """The built viewer (bin and share) copied below `prefix`, laid out as
    an installed one, to change its files; the program's path."""
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(os.path.join(prefix, "bin"))
    shutil.copy2(VIEWER, os.path.join(prefix, "bin"))
    shutil.copytree(os.path.join(BUILD, "share"), os.path.join(prefix, "share"))
    return os.path.join(prefix, "bin", "vellix-viewer")


# ---- what the recorder saw --------------------------------------------------------


unescape = bookfiles.unescape


class Opened:
    """One start of the recorder: as a default handler or as "wine"."""

    def __init__(self, time_ms, pid, program, folder, args):
        self.time, self.pid, self.program, self.folder, self.args = time_ms, pid, program, folder, args

    @property
    def uri(self):
        return self.args[0] if self.args else None

    def __repr__(self):
        return "Opened(%s %r in %s)" % (os.path.basename(self.program), self.args, self.folder)


class Report:
    """http://report.invalid/<movie>/<seq>/<name>=<u | v + escaped value>"""

    def __init__(self, movie, seq, name, value, time_ms):
        self.movie, self.seq, self.name, self.value, self.time = movie, seq, name, value, time_ms

    def __repr__(self):
        return "Report(%s#%d %s=%r)" % (self.movie, self.seq, self.name, self.value)


def parse_report(uri, time_ms):
    rest = uri[len(REPORT_PREFIX):]
    movie, seq, pair = rest.split("/", 2)
    name, _, value = pair.partition("=")
    movie = urllib.parse.unquote(movie)
    if value == "u":
        decoded = None
    else:
        decoded = urllib.parse.unquote(value[1:], errors="strict")
    return Report(movie, int(seq), urllib.parse.unquote(name), decoded, time_ms)


def read_recorder(path):
    opened = []
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return opened
    for line in lines:
        fields = line.split("\t")
        if len(fields) < 4:
            continue
        opened.append(Opened(int(fields[0]), int(fields[1]), unescape(fields[2]), unescape(fields[3]),
                             [unescape(f) for f in fields[4:]]))
    return opened


# ---- processes ------------------------------------------------------------------------


def marked_processes(mark):
    """The pids whose environment holds VELLIX_E2E_MARK=<mark>."""
    needle = ("VELLIX_E2E_MARK=%s" % mark).encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def end_processes(mark, grace=2.0):
    """SIGTERM, then SIGKILL after `grace` seconds, to every marked process;
    returns once none is left (zombies of our own children are reaped)."""
    pids = marked_processes(mark)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.time() + grace
    while time.time() < deadline and marked_processes(mark):
        time.sleep(0.05)
    for pid in marked_processes(mark):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    deadline = time.time() + 5
    while time.time() < deadline and marked_processes(mark):
        time.sleep(0.05)


def children_map():
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        except (OSError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    return children


def process_tree(pid):
    children = children_map()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def tree_memory(pid):
    """{"rss": kB, "pss": kB, "processes": {name: count}, "pss_by": {name:
    kB}} of the process and its descendants."""
    rss = pss = 0
    names, by = {}, {}
    for p in process_tree(pid):
        mine = {"Rss:": 0, "Pss:": 0}
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    key = line.split(" ", 1)[0]
                    if key in mine:
                        mine[key] = int(line.split()[1])
        except OSError:
            continue
        rss += mine["Rss:"]
        pss += mine["Pss:"]
        name = command_name(p)
        names[name] = names.get(name, 0) + 1
        by[name] = by.get(name, 0) + mine["Pss:"]
    return {"rss": rss, "pss": pss, "processes": names, "pss_by": by}


def describe_memory(m):
    return "RSS %d MB, PSS %d MB (%s)" % (m["rss"] // 1024, m["pss"] // 1024, ", ".join(
        "%s %d MB" % (name, kb // 1024) for name, kb in sorted(m["pss_by"].items())))


def wait_until(predicate, timeout, interval=0.1):
    """The predicate's first true value, or None after `timeout` seconds."""
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() >= deadline:
            return None
        time.sleep(interval)


# ---- removable media -------------------------------------------------------------------

# Runs a program in a private mount namespace in which /media holds only
# the medium (if any): a tmpfs at /media/<user>/<name>, seeded with files,
# optionally made read-only. Afterwards the medium's files are copied out, so
# that the test can read them once the namespace is gone.
#   $1 medium name ("" none)  $2 size  $3 "ro" or ""  $4 seed folder
#   $5 folder to copy the medium into  $6 pid file  $7... the program
MEDIUM_SCRIPT = r'''
set -e
mount -t tmpfs -o size=1m,mode=755 vellix-e2e-media /media
name=$1 size=$2 ro=$3 seed=$4 out=$5 pidfile=$6
shift 6
point=/media/$(id -un)/$name
if [ -n "$name" ]; then
  mkdir -p "$point"
  mount -t tmpfs -o size=$size,mode=777 vellix-e2e-stick "$point"
  cp -a "$seed/." "$point/"
  if [ "$ro" = ro ]; then mount -o remount,ro "$point"; fi
fi
set +e
"$@" &
echo $! > "$pidfile"
wait $!
code=$?
if [ -n "$name" ]; then cp -a "$point/." "$out/"; fi
exit $code
'''


class Medium:
    """A removable medium for one run: mounted at /media/<user>/<name> in the
    run's own mount namespace. name=None: none at all (and none of the
    machine's own media visible either)."""

    def __init__(self, name="VELLIXSTICK", size="1m", read_only=False, files=None, links=None):
        """files: {relative path: bytes}; links: {relative path: target} (symbolic links)."""
        self.name, self.size, self.read_only, self.files = name, size, read_only, files or {}
        self.links = links or {}

    @property
    def point(self):
        return "/media/%s/%s" % (USER, self.name) if self.name else None


def can_mount_media():
    """Whether this user may make mount namespaces with tmpfs mounts."""
    try:
        r = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o size=64k vellix-e2e-probe /media"],
                           capture_output=True, timeout=10)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


# ---- a private network ----------------------------------------------------------------

# Runs a program in a network namespace of its own: only a loopback, and on
# it listener.py at 127.0.0.1:<port>, logging every connection. The X server
# and the buses are reached through their sockets in the file system, which
# work across network namespaces (abstract sockets do not).
#   $1 python  $2 listener.py  $3 log file  $4 port  $5... the program
NETWORK_SCRIPT = r'''
set -e
ip link set lo up
python=$1 listener=$2 log=$3 port=$4
shift 4
"$python" "$listener" "$log" "$port" &
tries=0
until [ -e "$log.ready" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ]; then echo "the listener did not start" >&2; exit 99; fi
  sleep 0.05
done
exec "$@"
'''


class PrivateNetwork:
    """A network namespace with a logging listener, for one or more runs:
    pass `wrapper()` to Session.start_viewer; `connections()` lists what
    reached the listener (of every run that used it)."""

    def __init__(self, folder, port=8765):
        os.makedirs(folder, exist_ok=True)
        self.log = os.path.join(folder, "listener-%s.jsonl" % uuid.uuid4().hex[:8])
        self.port = port

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path.lstrip("/"))

    def wrapper(self):
        return ["unshare", "-n", "sh", "-c", NETWORK_SCRIPT, "sh", SYSTEM_PYTHON, os.path.join(HERE, "listener.py"),
                self.log, str(self.port)]

    def connections(self):
        try:
            with open(self.log, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []


def can_make_networks():
    """Whether this user may make network namespaces (needs root)."""
    try:
        r = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up"], capture_output=True, timeout=10)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


# ---- a session: X server, window manager, buses, private folders --------------------------


class Session:
    """A desktop of our own for one or more viewer runs."""

    def __init__(self, screen=(1024, 768), a11y=False, lang="ko_KR.UTF-8", wm=True, display=True,
                 wine_stand_in=False):
        self.screen, self.a11y, self.lang, self.wm, self.with_display = screen, a11y, lang, wm, display
        self.wine_stand_in = wine_stand_in
        self.mark = uuid.uuid4().hex
        self.dir = tempfile.mkdtemp(prefix="vellix-linux-e2e-")
        self.recorder_log = os.path.join(self.dir, "recorder.log")
        self.runs = []
        self.procs = []
        self._opened = None
        self.x = None
        self.env = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_line(self, fd, timeout, what):
        data = b""
        deadline = time.time() + timeout
        while not data.endswith(b"\n"):
            if time.time() > deadline:
                raise RuntimeError("%s did not start" % what)
            import select
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    raise RuntimeError("%s ended before it was ready" % what)
                data += chunk
        return data.decode().strip()

    def _spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def start(self):
        d = self.dir
        home = os.path.join(d, "home")
        config, data, cache, runtime = (os.path.join(d, n) for n in ("config", "data", "cache", "runtime"))
        for folder in (home, config, data, cache, runtime):
            os.makedirs(folder, mode=0o700)
        bin_dir = os.path.join(d, "bin")
        os.makedirs(bin_dir)
        path = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"
        if self.wine_stand_in:
            # The viewer starts Windows programs with the first "wine" on PATH.
            os.symlink(RECORDER, os.path.join(bin_dir, "wine"))
            path = bin_dir + ":" + path
        self.env = {
            "PATH": path, "HOME": home, "USER": USER, "LOGNAME": USER, "LANG": self.lang,
            "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": data, "XDG_CACHE_HOME": cache,
            "XDG_RUNTIME_DIR": runtime, "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg", "GSETTINGS_BACKEND": "memory", "GIO_USE_VFS": "local",
            "VELLIX_E2E_MARK": self.mark, "VELLIX_RECORDER_LOG": self.recorder_log,
        }
        if not self.a11y:
            self.env["NO_AT_BRIDGE"] = "1"
        self._register_recorder(config, data)
        if not self.with_display:
            return
        r, w = os.pipe()
        try:
            self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.screen, "-nolisten",
                         "tcp", "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
            os.close(w)
            w = None
            self.env["DISPLAY"] = ":" + self._read_line(r, 20, "Xvfb")
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        self.x = xwindows.Display(self.env["DISPLAY"])
        r, w = os.pipe()
        try:
            self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=%d" % w],
                        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            w = None
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(r, 20, "dbus-daemon")
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        if self.wm:
            self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not wait_until(self.x.wm_running, 20):
                raise RuntimeError("openbox did not start")

    def _register_recorder(self, config, data):
        apps = os.path.join(data, "applications")
        os.makedirs(apps)
        write(os.path.join(apps, "vellix-recorder.desktop"),
              "[Desktop Entry]\nType=Application\nName=Vellix test recorder\nExec=%s %%u\n"
              "MimeType=%s;\nNoDisplay=true\n" % (RECORDER, ";".join(HANDLED_TYPES)))
        write(os.path.join(config, "mimeapps.list"),
              "[Default Applications]\n" + "".join("%s=vellix-recorder.desktop\n" % t for t in HANDLED_TYPES))

    def close(self):
        for run in self.runs:
            run._close_files()
        # Our own connection goes first: libX11 ends a program whose server
        # goes away under it.
        if self.x:
            self.x.close()
            self.x = None
        end_processes(self.mark)
        for p in self.procs + [run.proc for run in self.runs]:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        # What the tests read afterwards outlives the session's folder.
        self._opened = self.opened()
        for run in self.runs:
            run._keep()
        if KEEP:
            print("kept session folder", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    # -- what the session sees --

    def opened(self):
        if self._opened is not None:
            return self._opened
        return read_recorder(self.recorder_log)

    def reports(self):
        out = []
        for o in self.opened():
            if o.uri and o.uri.startswith(REPORT_PREFIX):
                out.append(parse_report(o.uri, o.time))
        out.sort(key=lambda r: (r.movie, r.seq))
        return out

    def opens(self):
        """What reached the recorder that is not a report."""
        return [o for o in self.opened() if not (o.uri and o.uri.startswith(REPORT_PREFIX))]

    def windows(self):
        return self.x.windows() if self.x else []

    def screenshot(self, name):
        os.makedirs(SCREENSHOTS, exist_ok=True)
        path = os.path.join(SCREENSHOTS, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True, timeout=30)
        return path

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True,
                              timeout=30)

    def key(self, window, key):
        """Activates the window and types the key there (X input)."""
        return self.xdotool("windowactivate", "--sync", window, "key", "--clearmodifiers", key)

    def close_window(self, window):
        """Asks the window manager to close the window, as its close button does."""
        return subprocess.run(["wmctrl", "-i", "-c", "0x%x" % window], env=self.env, capture_output=True,
                              timeout=30)

    def gio_open(self, target):
        return subprocess.run(["gio", "open", target], env=self.env, capture_output=True, text=True, timeout=30)

    # -- viewer runs --

    def start_viewer(self, *args, medium=None, env=None, cwd=None, program=None, wrapper=()):
        """vellix-viewer (or `program`) with `args`, run by `wrapper` (a
        command line that ends with the program to run) if given."""
        extra = ["--timings"] if os.environ.get("VELLIX_E2E_TIMINGS") == "1" and not program else []
        run = Run(self, list(wrapper) + [program or VIEWER] + extra + [str(a) for a in args], medium, env or {}, cwd)
        self.runs.append(run)
        return run

    def run_viewer(self, *args, timeout=60, **kw):
        run = self.start_viewer(*args, **kw)
        run.wait(timeout)
        return run


class Run:
    """One vellix-viewer process of a session."""

    def __init__(self, session, argv, medium, env, cwd):
        self.session = session
        n = len(session.runs)
        self.dir = os.path.join(session.dir, "run%d" % n)
        os.makedirs(self.dir)
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        self._out = open(os.path.join(self.dir, "stdout.txt"), "wb")
        self._err = open(self.stderr_path, "wb")
        self.medium = medium
        self._stderr = None
        self._medium = None
        self.medium_out = os.path.join(self.dir, "medium") if medium else None
        run_env = dict(session.env)
        run_env.update(env)
        self.pid_file = None
        if medium is not None:
            seed = os.path.join(self.dir, "seed")
            os.makedirs(seed)
            os.makedirs(self.medium_out)
            for path, data in medium.files.items():
                write(os.path.join(seed, *path.split("/")), data)
            for path, target in medium.links.items():
                link = os.path.join(seed, *path.split("/"))
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(target, link)
            self.pid_file = os.path.join(self.dir, "pid")
            argv = ["unshare", "-m", "--propagation", "private", "sh", "-c", MEDIUM_SCRIPT, "sh", medium.name or "",
                    medium.size, "ro" if medium.read_only else "", seed, self.medium_out, self.pid_file] + argv
        self.started = time.time()
        self.proc = subprocess.Popen(argv, env=run_env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=self._out,
                                     stderr=self._err, start_new_session=True)
        self.exit_code = None
        self.timed_out = False
        self.windows_at_timeout = None
        self.screenshot_at_timeout = None
        self.ended = None

    @property
    def pid(self):
        """The viewer's own process id."""
        if self.pid_file is None:
            return self.proc.pid
        def written():
            try:
                with open(self.pid_file) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return None
        found = wait_until(written, 10)
        return int(found) if found else None

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=60):
        """The exit code; after `timeout` seconds the session's processes are
        ended and timed_out is set."""
        try:
            self.exit_code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            # What the screen showed while the viewer still ran, for the
            # report; then the viewer and what it started (its web
            # processes) go; the session's servers stay.
            self.timed_out = True
            self.windows_at_timeout = self.session.windows()
            self.screenshot_at_timeout = self.session.screenshot(
                "timed-out-%s" % os.path.basename(self.dir.rstrip("/")) + "-" + uuid.uuid4().hex[:6])
            tree = process_tree(self.proc.pid)
            for pid in tree:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            self.exit_code = self.proc.wait()
        self.ended = time.time()
        self._close_files()
        return self.exit_code

    def _close_files(self):
        for f in (self._out, self._err):
            if not f.closed:
                f.close()

    def _keep(self):
        self._stderr = self.stderr
        if self.medium_out:
            self._medium = self.medium_files()

    @property
    def stderr(self):
        if self._stderr is not None:
            return self._stderr
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def medium_files(self):
        """{relative path: bytes} of the medium after the run; folders as None."""
        if self._medium is not None:
            return self._medium
        out = {}
        for folder, dirs, files in os.walk(self.medium_out):
            for name in dirs:
                out[os.path.relpath(os.path.join(folder, name), self.medium_out)] = None
            for name in files:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    out[os.path.relpath(path, self.medium_out)] = f.read()
        return out

    # -- waiting for the movie --

    def reports(self, movie=None):
        return [r for r in self.session.reports() if movie is None or r.movie == movie]

    def wait_report(self, name, movie=None, timeout=30, count=1):
        """The value of the count-th report of that name."""
        def found():
            rs = [r for r in self.reports(movie) if r.name == name]
            return rs[count - 1:count] if len(rs) >= count else None
        rs = wait_until(found, timeout)
        if not rs:
            # What the screen showed then, to look at afterwards.
            shot = self.session.screenshot("no-report-" + re.sub(r"[^A-Za-z0-9_-]", "_", name))
            raise AssertionError("no report %r after %d s (viewer %s; windows %s; screen in %s); reports: %s\n"
                                 "stderr:\n%s" % (name, timeout, "running" if self.running() else "gone",
                                                   self.session.windows(), shot, self.reports(), self.stderr[-3000:]))
        return rs[0].value

    def values(self, movie=None):
        """{name: value} of the reports (the last one of each name)."""
        return {r.name: r.value for r in self.reports(movie)}

    def describe(self):
        if self.timed_out:
            windows = "%s when it timed out (screen in %s)" % (self.windows_at_timeout, self.screenshot_at_timeout)
        else:
            windows = self.session.windows()
        return "exit=%s timed_out=%s\nreports=%s\nopens=%s\nwindows=%s\nstderr:\n%s" % (
            self.exit_code, self.timed_out, self.session.reports(), self.session.opens(), windows,
            self.stderr[-4000:])

    # -- its windows --

    def windows(self):
        return self.session.windows()

    def book_window(self, timeout=30):
        """The viewer's first top-level window that is not owned by another."""
        def found():
            ws = [w for w in self.windows() if not w.transient_for and w.viewable]
            return ws[0] if ws else None
        return wait_until(found, timeout)

    def popups(self):
        return [w for w in self.windows() if w.transient_for and w.viewable]


# ---- dialogs ----------------------------------------------------------------------


class DialogBot:
    """dialogbot.py in the session: answers the viewer's dialogs, one action
    each, and records what each dialog showed."""

    def __init__(self, session, actions, timeout=30):
        self.log = os.path.join(session.dir, "dialogs-%s.jsonl" % uuid.uuid4().hex[:8])
        self.proc = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(HERE, "dialogbot.py"), self.log, str(timeout), json.dumps(actions)],
            env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.output = ""
        self.exit_code = None

    def wait(self, timeout=120):
        try:
            out, _ = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, _ = self.proc.communicate()
        self.output = out.decode("utf-8", "replace")
        self.exit_code = self.proc.returncode
        return self.dialogs()

    def dialogs(self):
        try:
            with open(self.log, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def describe(self):
        return "dialog bot exit=%s\n%s\n%s" % (self.exit_code, json.dumps(self.dialogs(), ensure_ascii=False,
                                                                          indent=1), self.output[-3000:])


def save(path):
    return {"action": "save", "path": path}


CANCEL = {"action": "cancel"}
OK = {"action": "ok"}


# ---- test cases ---------------------------------------------------------------------


class TestCase(unittest.TestCase):
    """A temporary folder per class (self.tmp)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not os.path.exists(VIEWER):
            raise unittest.SkipTest("%s is not built" % VIEWER)
        cls.tmp = tempfile.mkdtemp(prefix="vellix-linux-e2e-%s-" % cls.__name__)

    @classmethod
    def tearDownClass(cls):
        if KEEP:
            print("kept", cls.tmp)
        else:
            shutil.rmtree(cls.tmp, ignore_errors=True)
        super().tearDownClass()

    def assertCleanExit(self, run, code=0):
        self.assertFalse(run.timed_out, run.describe())
        self.assertEqual(run.exit_code, code, run.describe())


def timed(label):
    """A context manager that prints how long its block took (run times for
    the README and the reports)."""
    class Timer:
        def __enter__(self):
            self.start = time.time()
            return self

        def __exit__(self, *exc):
            print("%s: %.1f s" % (label, time.time() - self.start), flush=True)
    return Timer()

