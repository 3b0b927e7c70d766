"""What the X server knows of the windows on a display: titles, frames,
states, owners and the window manager's allowed actions, read with libX11
through ctypes (no subprocess per property, so that tests can poll)."""

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Atom = ctypes.c_ulong
Window = ctypes.c_ulong


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetAtomName.restype = ctypes.c_void_p
_x11.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_void_p)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_Attributes)]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(Window)]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Windows come and go while they are read: errors about them are expected.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
_x11.XSetErrorHandler(_ignore_errors)

# A server that goes away must not end the test program: libX11 exits in
# its I/O error handling unless an exit handler of the connection returns.
_IO_EXIT_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
_keep_connection_lost = _IO_EXIT_HANDLER(lambda display, data: None)
_IO_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
_quiet_io_error = _IO_ERROR_HANDLER(lambda display: 0)
_x11.XSetIOErrorHandler(_quiet_io_error)
_has_exit_handler = hasattr(_x11, "XSetIOErrorExitHandler")

ANY_PROPERTY_TYPE = 0
IS_VIEWABLE = 2


class XWindow:
    """One top-level client window as the X server and the window manager
    describe it. Rectangles are (x, y, width, height) on the root window."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    @property
    def maximized(self):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= set(self.state)

    @property
    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.state

    def __repr__(self):
        return "XWindow(0x%x %r outer=%s client=%s state=%s owner=%s)" % (
            self.id, self.title, self.outer, self.client, [s.replace("_NET_WM_STATE_", "") for s in self.state],
            hex(self.transient_for) if self.transient_for else None)


class Display:
    """A connection to one X display."""

    def __init__(self, name):
        self._d = _x11.XOpenDisplay(name.encode())
        if not self._d:
            raise RuntimeError("cannot open display %s" % name)
        if _has_exit_handler:
            _x11.XSetIOErrorExitHandler(ctypes.c_void_p(self._d), _keep_connection_lost, None)
        self.root = _x11.XDefaultRootWindow(self._d)
        self._atoms = {}

    def close(self):
        if self._d:
            _x11.XCloseDisplay(self._d)
            self._d = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _x11.XInternAtom(self._d, name.encode(), 0)
        return self._atoms[name]

    def atom_name(self, atom):
        p = _x11.XGetAtomName(self._d, atom)
        if not p:
            return "?%d" % atom
        name = ctypes.cast(p, ctypes.c_char_p).value.decode()
        _x11.XFree(p)
        return name

    def property(self, window, name):
        """(type name, format, items): items are bytes for format 8, a list of
        numbers otherwise; None when the window has no such property."""
        actual_type, actual_format = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = _x11.XGetWindowProperty(self._d, window, self.atom(name), 0, 1 << 20, 0, ANY_PROPERTY_TYPE,
                                         ctypes.byref(actual_type), ctypes.byref(actual_format),
                                         ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not actual_type.value:
            if data:
                _x11.XFree(data)
            return None
        n, fmt = count.value, actual_format.value
        if fmt == 8:
            items = ctypes.string_at(data, n)
        elif fmt == 16:
            items = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_short))[:n])
        else:  # format 32 comes as C longs
            items = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:n])
        if data:
            _x11.XFree(data)
        return self.atom_name(actual_type.value), fmt, items

    def numbers(self, window, name):
        p = self.property(window, name)
        return p[2] if p and p[1] in (16, 32) else []

    def atoms(self, window, name):
        return [self.atom_name(a) for a in self.numbers(window, name)]

    def text(self, window, name):
        p = self.property(window, name)
        if not p or p[1] != 8:
            return None
        return p[2].decode("utf-8" if p[0] == "UTF8_STRING" else "latin-1", "replace")

    def clients(self):
        """The window manager's client windows, in the order they were mapped."""
        return self.numbers(self.root, "_NET_CLIENT_LIST")

    def stacking(self):
        """Client windows from bottom to top."""
        return self.numbers(self.root, "_NET_CLIENT_LIST_STACKING")

    def active(self):
        n = self.numbers(self.root, "_NET_ACTIVE_WINDOW")
        return n[0] if n else 0

    def wm_running(self):
        return bool(self.numbers(self.root, "_NET_SUPPORTING_WM_CHECK"))

    def window(self, wid):
        attributes = _Attributes()
        if not _x11.XGetWindowAttributes(self._d, wid, ctypes.byref(attributes)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        _x11.XTranslateCoordinates(self._d, wid, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                   ctypes.byref(child))
        client = (x.value, y.value, attributes.width, attributes.height)
        extents = self.numbers(wid, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        left, right, top, bottom = (int(v) for v in extents[:4])
        title = self.text(wid, "_NET_WM_NAME")
        if title is None:
            title = self.text(wid, "WM_NAME")
        transient = self.numbers(wid, "WM_TRANSIENT_FOR")
        pid = self.numbers(wid, "_NET_WM_PID")
        motif = self.numbers(wid, "_MOTIF_WM_HINTS")
        return XWindow(
            id=wid, title=title, pid=pid[0] if pid else None,
            client=client, extents=(left, right, top, bottom),
            outer=(client[0] - left, client[1] - top, client[2] + left + right, client[3] + top + bottom),
            viewable=attributes.map_state == IS_VIEWABLE,
            state=self.atoms(wid, "_NET_WM_STATE"),
            allowed=self.atoms(wid, "_NET_WM_ALLOWED_ACTIONS"),
            type=self.atoms(wid, "_NET_WM_WINDOW_TYPE"),
            transient_for=transient[0] if transient else 0,
            motif=motif)

    def windows(self):
        out = []
        for wid in self.clients():
            w = self.window(wid)
            if w is not None:
                out.append(w)
        return out

    def screen_size(self):
        attributes = _Attributes()
        _x11.XGetWindowAttributes(self._d, self.root, ctypes.byref(attributes))
        return attributes.width, attributes.height
