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


# ---- attachment exports -----------------------------------------------------------

EXPORT_FILES = {
    "Export_Page_Img/contents/pic.jpg": b"JPEG picture bytes",
    "docs/a.pdf": b"%PDF a",
    "docs/Report.HWP": b"HWP report",
    "docs/Letter.Docx": b"DOCX letter",
    "docs/보고서.hwp": "한글 보고서".encode("utf-8"),
    "docs/data.XLSX": b"XLSX",
    "docs/readme": b"no extension",
    "docs/slide.Png": b"PNG",
    "docs/v1.0/notes": b"a dot in the folder only",
}
# What the book's docs folder holds, folders included: it must stay so.
EXPORT_DOCS = {"a.pdf", "Report.HWP", "Letter.Docx", "보고서.hwp", "data.XLSX", "readme", "slide.Png", "v1.0",
               "v1.0/notes"}
EXPORT_SUCCESS = " 파일이 저장되었습니다."
EXPORT_FAILURE = " 파일 저장 실패\n경로를 확인해 주세요."
_WORD = "마이크로소프트 워드 파일"

# One book sends these back to back, one dialog after another. A row: what
# it shows, the args the movie sends, the dialogs it must show, the
# destination's file name and the book file it must hold (None: no copy),
# only. The doccopy preset is the whole tail ("docs\\a.pdf"); the dialog's
# name box shows its last part.
#   a save dialog: ("save", filter, preset, destination name, or None to cancel)
#   a message box: ("message", text)
EXPORT_ROWS = [
    ("imgcopy reads the contents folder (in another letter case) and replaces an existing file",
     "function_imgcopy@@@pic.jpg",
     [("save", "ImageFile", "pic.jpg", "existing.jpg")],
     "existing.jpg", "Export_Page_Img/contents/pic.jpg", None),
    ("doccopy of a pdf before any export shows the form's filter; cancel copies nothing",
     "function_doccopy@@@docs/a.pdf",
     [("save", "PDF 파일", "a.pdf", None)], None, None, None),
    ("doccopy of a Hangul file, extension in capitals",
     "function_doccopy@@@docs/Report.HWP",
     [("save", "한글 파일", "Report.HWP", "report.hwp")],
     "report.hwp", "docs/Report.HWP", None),
    ("doccopy of a Word file, the folder in other letter case",
     "function_doccopy@@@DOCS/Letter.Docx",
     [("save", _WORD, "Letter.Docx", "letter.docx")],
     "letter.docx", "docs/Letter.Docx", None),
    ("doccopy of a pdf right after a Word export keeps the Word filter",
     "function_doccopy@@@docs/a.pdf",
     [("save", _WORD, "a.pdf", "a.pdf")], "a.pdf", "docs/a.pdf", None),
    ("copyfile of a Hangul file: its own filter text, replaced without a question, success message",
     "function_copyfile@@@docs@@@보고서.hwp",
     [("save", "한글 문서 파일", "보고서.hwp", "보고서 사본.hwp"), ("message", "보고서.hwp" + EXPORT_SUCCESS)],
     "보고서 사본.hwp", "docs/보고서.hwp", None),
    ("copyfile of a missing file: the dialog still shows, then the failure message",
     "function_copyfile@@@docs@@@없는 파일.pdf",
     [("save", "PDF 파일", "없는 파일.pdf", "missing.pdf"), ("message", "없는 파일.pdf" + EXPORT_FAILURE)],
     "missing.pdf", None, None),
    ("copyfile without a second field does nothing",
     "function_copyfile@@@보고서.hwp", [], None, None, None),
    ("copyfile cancelled: no copy, no message",
     "function_copyfile@@@docs@@@data.XLSX",
     [("save", "마이크로소프트 엑셀 파일", "data.XLSX", None)], None, None, None),
    ("copyfile of an image",
     "function_copyfile@@@docs@@@slide.Png",
     [("save", "이미지파일", "slide.Png", "slide.png"), ("message", "slide.Png" + EXPORT_SUCCESS)],
     "slide.png", "docs/slide.Png", None),
    ("copyfile of a name without extension",
     "function_copyfile@@@docs@@@readme",
     [("save", "모든 파일", "readme", "readme.bin"), ("message", "readme" + EXPORT_SUCCESS)],
     "readme.bin", "docs/readme", None),
    # A file that the system refuses to create (/proc takes none).
    ("copyfile to a place that takes no file: the failure message",
     "function_copyfile@@@docs@@@readme",
     [("save", "모든 파일", "readme", "/proc/vellix-e2e-copy"), ("message", "readme" + EXPORT_FAILURE)],
     None, None, LINUX),
    ("doccopy of a pdf keeps the filter that copyfile left",
     "function_doccopy@@@docs/a.pdf",
     [("save", "모든 파일", "a.pdf", None)], None, None, None),
    ("doccopy whose only dot is in a folder: no extension, the filter stays",
     "function_doccopy@@@docs/v1.0/notes",
     [("save", "모든 파일", "notes", "notes.txt")], "notes.txt", "docs/v1.0/notes", None),
]


# ---- note lists -------------------------------------------------------------------

NOTE_FILES = {
    "notes/memo1.txt": b"1",
    "notes/메모.txt": b"2",
    "notes/MyTxtList.txt": b"3",
    "notes/my_txtlist.txt": b"4",      # other case: kept in the list file
    "notes/notes.backup.txt": b"5",
    "notes/SHOUT.TXT": b"6",           # *.txt matches without regard to case
    "notes/readme.md": b"not listed",
    "notes/memo.txt.bak": b"not listed",
    "notes/old.txt/inside.txt": b"a folder named like a text file",
    "notes/deeper/inner.txt": b"7",
    "empty/TxtList_a.txt": b"an older list file, to be replaced",
}
# What a search of notes lists, and the names its list file keeps.
NOTES_LISTED = {"memo1.txt", "메모.txt", "MyTxtList.txt", "my_txtlist.txt", "notes.backup.txt", "SHOUT.TXT", "old.txt"}
NOTES_KEPT = ["memo1", "메모", "my_txtlist", "notes.backup", "SHOUT", "old"]
