"""Answers vellix-viewer's dialogs through the accessibility bus, as a reader
would: dialogbot.py <log> <seconds per dialog> <actions as JSON>.

For each action in turn it waits for the next dialog of the viewer (a file
chooser or a message box), writes what the dialog shows as one JSON line to
<log>, then answers it:
  {"action": "save", "path": <file>}  types the path into the name box, Save
  {"action": "cancel"}                  Cancel
  {"action": "ok"}                      the message box's button
Exit code 0 when every action found its dialog and the dialog went away.
Run it with Debian's python3 (gi.repository.Atspi) in the viewer's session."""

import json
import os
import sys
import time

import xwindows

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = "vellix-viewer"
DIALOG_ROLES = {Atspi.Role.FILE_CHOOSER: "save", Atspi.Role.ALERT: "message", Atspi.Role.DIALOG: "message"}
# GTK's buttons in the reader's language, or as the program labels them.
SAVE = {"Save", "저장", "저장(S)"}
CANCEL = {"Cancel", "취소", "취소(C)"}


def children(acc):
    try:
        n = acc.get_child_count()
    except Exception:
        return []
    out = []
    for i in range(n):
        try:
            c = acc.get_child_at_index(i)
        except Exception:
            c = None
        if c is not None:
            out.append(c)
    return out


def walk(acc, depth=0):
    yield acc
    if depth < 40:
        for c in children(acc):
            yield from walk(c, depth + 1)


def role(acc):
    try:
        return acc.get_role()
    except Exception:
        return None


def name(acc):
    try:
        return acc.get_name() or ""
    except Exception:
        return ""


def text(acc):
    try:
        return Atspi.Text.get_text(acc, 0, -1)
    except Exception:
        return None


def showing(acc):
    try:
        states = acc.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) and not states.contains(Atspi.StateType.DEFUNCT)
    except Exception:
        return False


def open_dialogs():
    desktop = Atspi.get_desktop(0)
    found = []
    for app in children(desktop):
        if name(app) != APPLICATION:
            continue
        for window in children(app):
            if role(window) in DIALOG_ROLES and showing(window):
                found.append(window)
    return found


def x_title(x):
    """The title the X server has for the topmost dialog window: a message
    box's accessible name is its kind ("Error"), not its title."""
    if x is None:
        return None
    for wid in reversed(x.stacking()):
        w = x.window(wid)
        if w and w.viewable and "_NET_WM_WINDOW_TYPE_DIALOG" in w.type:
            return w.title
    return None


def describe(dialog, x):
    kind = DIALOG_ROLES[role(dialog)]
    shown = {"kind": kind, "title": x_title(x), "accessible_name": name(dialog)}
    nodes = list(walk(dialog))
    buttons = [n for n in nodes if role(n) == Atspi.Role.PUSH_BUTTON and showing(n)]
    shown["buttons"] = [name(b) for b in buttons]
    if kind == "save":
        combos = [n for n in nodes if role(n) == Atspi.Role.COMBO_BOX and showing(n)]
        filters = []
        for combo in combos:
            filters = [name(n) for n in walk(combo) if role(n) == Atspi.Role.MENU_ITEM]
            shown["filter"] = name(combo)
        shown["filters"] = filters
        # The name box: the editable text beside the "Name" label.
        entries = [n for n in nodes if role(n) == Atspi.Role.TEXT and showing(n)]
        shown["name"] = text(entries[0]) if entries else None
    else:
        labels = [text(n) for n in nodes if role(n) == Atspi.Role.LABEL and showing(n)]
        shown["text"] = "\n".join(t for t in labels if t)
    return shown, nodes, buttons


def press(buttons, names):
    for b in buttons:
        if name(b) in names:
            Atspi.Action.do_action(b, 0)
            return True
    return False


def answer(action, shown, nodes, buttons):
    if action["action"] == "save":
        entries = [n for n in nodes if role(n) == Atspi.Role.TEXT and showing(n)]
        if not entries:
            return False
        Atspi.EditableText.set_text_contents(entries[0], action["path"])
        if text(entries[0]) != action["path"]:
            return False
        time.sleep(0.4)
        return press(buttons, SAVE)
    if action["action"] == "cancel":
        return press(buttons, CANCEL)
    if action["action"] == "ok":
        if len(buttons) == 1:
            Atspi.Action.do_action(buttons[0], 0)
            return True
        return press(buttons, {"OK", "확인", "확인(O)"})
    return False


def main():
    log_path, per_dialog, actions = sys.argv[1], float(sys.argv[2]), json.loads(sys.argv[3])
    Atspi.init()
    x = xwindows.Display(os.environ["DISPLAY"]) if os.environ.get("DISPLAY") else None
    ok = True
    with open(log_path, "a", encoding="utf-8") as log:
        for action in actions:
            deadline = time.time() + per_dialog
            dialog = None
            while time.time() < deadline:
                dialogs = open_dialogs()
                if dialogs:
                    dialog = dialogs[0]
                    break
                time.sleep(0.15)
            if dialog is None:
                print("dialogbot: no dialog for", action, flush=True)
                ok = False
                break
            # Let the dialog finish filling itself in.
            time.sleep(0.3)
            shown, nodes, buttons = describe(dialog, x)
            shown["action"] = action["action"]
            # A press that comes while the dialog is still busy (a file
            # chooser reading its folder) can go unheard: pressed again.
            gone = False
            for attempt in range(3):
                shown["answered"] = answer(action, shown, nodes, buttons)
                deadline = time.time() + 3
                while time.time() < deadline:
                    if not showing(dialog) or dialog not in open_dialogs():
                        gone = True
                        break
                    time.sleep(0.1)
                if gone:
                    break
            shown["closed"] = gone
            log.write(json.dumps(shown, ensure_ascii=False) + "\n")
            log.flush()
            if not (shown["answered"] and gone):
                print("dialogbot: the dialog stayed:", shown, flush=True)
                ok = False
                break
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
