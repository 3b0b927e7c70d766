"""What both viewers' end-to-end harnesses share: the layout of a book
folder, and the escapes of the logs that test programs write."""

import os


def write(path, data):
    """Writes bytes (or a text, as UTF-8) to path, making its folders."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def lay_out_book(folder, name, exe=None, movie=None, settings=None, popups=None, icon=None, files=None):
    """A book folder: <name>.exe and <name>.swf (bytes, or None for no
    file), <name>_Page_Img/contents/ always, <name>_Page_Img/Page_Var.txt
    (bytes, or None), popup files below contents/ ({path: bytes}, "\\" or
    "/" separated), <name>.ico (bytes, or None) and any other files
    ({relative path: bytes}). Returns the executable's path."""
    os.makedirs(folder, exist_ok=True)
    exe_path = os.path.join(folder, name + ".exe")
    if exe is not None:
        write(exe_path, exe)
    if movie is not None:
        write(os.path.join(folder, name + ".swf"), movie)
    page_img = os.path.join(folder, name + "_Page_Img")
    os.makedirs(os.path.join(page_img, "contents"), exist_ok=True)
    if settings is not None:
        write(os.path.join(page_img, "Page_Var.txt"), settings)
    for path, data in (popups or {}).items():
        write(os.path.join(page_img, "contents", *path.replace("\\", "/").split("/")), data)
    if icon is not None:
        write(os.path.join(folder, name + ".ico"), icon)
    for path, data in (files or {}).items():
        write(os.path.join(folder, *path.split("/")), data)
    return exe_path


def unescape(field):
    """A log field as its writer escaped it: "\\\\" for a backslash, "\\xNN"
    for a byte or character outside printable ASCII. A "\\x" without two hex
    digits after it stays as it is."""
    out, i = [], 0
    while i < len(field):
        c = field[i]
        if c == "\\" and field[i + 1:i + 2] == "\\":
            out.append("\\")
            i += 2
        elif c == "\\" and field[i + 1:i + 2] == "x" and _is_hex(field[i + 2:i + 4]):
            out.append(chr(int(field[i + 2:i + 4], 16)))
            i += 4
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _is_hex(s):
    return len(s) == 2 and all(c in "0123456789abcdefABCDEF" for c in s)


def read(path):
    """The bytes of a file."""
    with open(path, "rb") as f:
        return f.read()


def listing(folder):
    """Every file and folder below folder, as '/'-separated relative paths."""
    out = set()
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            out.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return out


def split_list(text):
    """A result list "a@@@b@@@" as ["a", "b"]; the text must end with the separator."""
    if text == "":
        return []
    assert text.endswith("@@@"), text
    return text[:-3].split("@@@")
