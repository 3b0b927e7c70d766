"""Rows and fixtures that both viewers' end-to-end tests run: the same book
settings, memo requests and soak must give the same results on Windows and
on Linux. A row that only one viewer runs names it in its last field."""

WINDOWS = "windows"
LINUX = "linux"


def rows_for(rows, viewer):
    """The rows one viewer runs, without their last field."""
    return [row[:-1] for row in rows if row[-1] in (None, viewer)]


def memo_bytes(text):
    """A memo as the viewer writes it: the reader's text as it was typed,
    "/" included, in code page 949 with LF as CR LF."""
    return text.encode("cp949").replace(b"\n", b"\r\n")


def sorted_list(text):
    """A result list "a@@@b@@@" as its sorted names (the search order is
    the file system's)."""
    if not text:
        return ()
    assert text.endswith("@@@"), text
    return tuple(sorted(text[:-3].split("@@@")))


# ---- the window's title and geometry ------------------------------------------

# (name, executable's base name, settings bytes or None, screen, title,
#  geometry: "maximised", "screen" (the designed window does not fit: the
#  window takes the screen's size) or (width, height), only)
TITLE_AND_GEOMETRY = [
    ("explicit size, centred on the designed window", "Sample",
     b"&title=Explicit&\r\n&width=640&\r\n&height=480&\r\n", (1024, 768), "Explicit", (640, 480), None),
    ("request larger than the screen, window fits", "Sample",
     b"&title=Sample%26Book&\r\n&width=1280&\r\n&height=1024&\r\n", (1024, 768), "Sample&Book", (1280, 1024), None),
    ("screen smaller than the window", "Sample",
     b"&width=1024&\r\n&height=768&\r\n", (800, 600), "", "screen", None),
    ("width 0 maximises without reading height", "Sample",
     b"&title=Zero&\r\n&width=0&\r\n&height=abc&\r\n", (1024, 768), "Zero", "maximised", None),
    ("fullscreen before height maximises", "Sample",
     b"&title=Tom %26 Jerry&\r\n&fullscreen=true&\r\n&width=640&\r\n&height=480&\r\n", (800, 600),
     "Tom & Jerry", "maximised", None),
    ("fullscreen after height is never read", "Sample",
     b"&width=640&\r\n&height=480&\r\n&fullscreen=true&\r\n", (1024, 768), "", (640, 480), None),
    ("fullscreen True is not true", "Sample",
     b"&title=%2626 and %20&\r\n&fullscreen=True&\r\n&width=700&\r\n&height=500&\r\n", (1024, 768),
     "&26 and %20", (700, 500), None),
    ("no settings, launcher", "launcher", None, (1024, 768), "Vellix EBook Viewer", "maximised", None),
    ("no settings, Launcher", "Launcher", None, (800, 600), "Launcher", "maximised", None),
    ("no settings, a dotted name keeps its last extension off", "Sample.vol", None, (800, 600), "Sample.vol",
     "maximised", None),
    ("Korean title in code page 949", "Sample",
     "&title=한글 책&\r\n&width=0&\r\n".encode("cp949"), (1024, 768), "한글 책", "maximised", None),
]


# ---- memo texts on the removable medium -----------------------------------------

# The memo folder as each viewer names it in "loadTxt".
MEMO_FOLDER = "{memo folder}"

# (what, args, [(reply variable, value)], file left below TxtData or None,
#  its bytes, only). The memo folder holds a folder "sub" beforehand.
MEMO_ROWS = [
    ("Korean in code page 949, LF as CR LF, '/' kept in the text",
     "function_saveTextFile@@@가나\nHello/World\n@@@memo1.txt",
     [("saveSuccess", "success")], "memo1.txt", b"\xb0\xa1\xb3\xaa\r\nHello/World\r\n", None),
    ("a Korean name", "function_saveTextFile@@@&memo=첫 메모 내용&@@@메모 둘.txt",
     [("saveSuccess", "success")], "메모 둘.txt", memo_bytes("&memo=첫 메모 내용&"), None),
    ("a lone CR stays as it is", "function_saveTextFile@@@a\rb@@@cr.txt",
     [("saveSuccess", "success")], "cr.txt", b"a\rb", None),
    ("an empty memo makes an empty file", "function_saveTextFile@@@@@@empty.txt",
     [("saveSuccess", "success")], "empty.txt", b"", None),
    ("first of two saves under one name", "function_saveTextFile@@@the first, longer text@@@twice.txt",
     [("saveSuccess", "success")], None, None, None),
    ("the second save replaces the first", "function_saveTextFile@@@second@@@twice.txt",
     [("saveSuccess", "success")], "twice.txt", b"second", None),
    ("separators after the first belong to the file name", "function_saveTextFile@@@a@@@b@@@c.txt",
     [("saveSuccess", "success")], "b@@@c.txt", b"a", None),
    ("nothing in the name is interpreted", "function_saveTextFile@@@p@@@100%d.txt",
     [("saveSuccess", "success")], "100%d.txt", b"p", None),
    ("a missing subfolder fails", "function_saveTextFile@@@x@@@nosuch/m.txt",
     [("saveSuccess", "fail")], None, None, None),
    ("a subfolder that exists, in other letter case", "function_saveTextFile@@@in sub@@@SUB/m.txt",
     [("saveSuccess", "success")], "sub/m.txt", b"in sub", None),
    ("'..' stops at the memo folder", "function_saveTextFile@@@up@@@../../../../../up.txt",
     [("saveSuccess", "success")], "up.txt", b"up", None),
    # Windows cannot make a name with "?" or "*" (Wine takes ":" as an
    # ordinary character); Linux file systems take both.
    ("a name with '?' fails", "function_saveTextFile@@@x@@@a?.txt", [("saveSuccess", "fail")], None, None, WINDOWS),
    ("a name with '*' fails", "function_saveTextFile@@@x@@@a*.txt", [("saveSuccess", "fail")], None, None, WINDOWS),
    ("no second field: nothing written", "function_saveTextFile@@@lonely.txt",
     [("saveSuccess", "fail")], None, None, None),
    ("load names the memo folder", "function_loadTextFile",
     [("loadTxt", MEMO_FOLDER), ("loadSuccess", "success")], None, None, None),
    ("load ignores a tail", "function_loadTextFile@@@whatever",
     [("loadTxt", MEMO_FOLDER), ("loadSuccess", "success")], None, None, None),
]


def memo_rows(viewer, memo_folder):
    """The memo rows of one viewer, its memo folder in the replies."""
    return [(what, args, [(n, memo_folder if v == MEMO_FOLDER else v) for n, v in replies], name, data)
            for what, args, replies, name, data in rows_for(MEMO_ROWS, viewer)]


# ---- the soak -------------------------------------------------------------------

SOAK_ARGUMENT = "제7장"
SOAK_POPUPS = 50
SOAK_COMMANDS = 500
SOAK_SHELL_DOCS = 10
SOAK_NOTES = {
    "notes/memo_a.txt": b"a",
    "notes/메모.txt": b"b",
    "notes/readme.md": b"not listed",
    "notes/dir.txt/inside.txt": b"a folder named like a text file",
    "notes/deeper/inner.txt": b"c",
    "lists/a.txt": b"a",
    "lists/b.txt": b"b",
}
SOAK_NOTES_LISTED = ("dir.txt", "memo_a.txt", "메모.txt")
