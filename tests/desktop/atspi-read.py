#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# atspi-read.py PID FIRSTLINE CODES: what a screen reader reads of the running
# program over AT-SPI. Finds the application of process PID on the
# accessibility bus, its two panes by role and name, and checks that the
# input pane is editable text whose line at the caret is FIRSTLINE (with its
# break) at caret offset 0, and that the output pane is read-only text whose
# first line begins with CODES. Then it presses End in the window through the
# X server (xdotool) and checks that the caret offset moved to the line's end.
import subprocess
import sys
import time

import pyatspi

pid, first_line, codes = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def walk(acc, depth=0):
    if acc is None or depth > 30:
        return
    yield acc
    for i in range(acc.childCount):
        yield from walk(acc.getChildAtIndex(i), depth + 1)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def within(seconds, probe, what):
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.2)


app = within(20, find_app, "no application of process %d on the accessibility bus" % pid)
print("   application %r" % app.name)


def panes():
    found = {}
    for acc in walk(app):
        if acc.getRole() == pyatspi.ROLE_TEXT and acc.name in ("Текст", "Коды"):
            found[acc.name] = acc
    return found if len(found) == 2 else None


found = within(10, panes, "the panes named Текст and Коды, of role text, were not found")
text_pane, codes_pane = found["Текст"], found["Коды"]

states = text_pane.getState()
if not states.contains(pyatspi.STATE_EDITABLE):
    fail("the input pane is not editable")
if not states.contains(pyatspi.STATE_MULTI_LINE):
    fail("the input pane is not multi-line")
if codes_pane.getState().contains(pyatspi.STATE_EDITABLE):
    fail("the output pane is editable")

text = text_pane.queryText()
if text.caretOffset != 0:
    fail("the caret offset is %d, not 0" % text.caretOffset)
line, start, end = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
print("   input line at the caret: %r [%d, %d)" % (line, start, end))
if (line, start, end) != (first_line + "\n", 0, len(first_line) + 1):
    fail("the line at the caret is %r [%d, %d)" % (line, start, end))
word, start, end = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_WORD_START)
print("   input word at the caret: %r" % word)
if not word or not first_line.startswith(word.strip()):
    fail("the word at the caret is %r" % word)

codes_text = codes_pane.queryText()
code_line = codes_text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
print("   output line 1: %r" % code_line)
if not code_line.startswith(codes):
    fail("the output pane's first line is %r" % code_line)
if codes_text.characterCount < len(code_line):
    fail("the output pane counts %d characters" % codes_text.characterCount)

windows = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                          "--name", "^Нет файла$|text"], capture_output=True, text=True).stdout.split()
if not windows:
    fail("no window of the program on the X server")
# No window manager runs: the program's window is given the focus directly.
subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True, timeout=10)
subprocess.run(["xdotool", "key", "End"], check=True, timeout=10)
within(5, lambda: text.caretOffset == len(first_line),
       "after End the caret offset is %d, not %d" % (text.caretOffset, len(first_line)))
print("   caret offset after End: %d" % text.caretOffset)
print("ok")
