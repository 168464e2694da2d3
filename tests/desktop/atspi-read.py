#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# atspi-read.py PID FIRSTLINE CODES: what a screen reader reads of the running
# program over AT-SPI. Finds the application of process PID on the
# accessibility bus, its two panes by role and name, and checks that the
# input pane is editable text whose line at the caret is FIRSTLINE (with its
# break) at caret offset 0, and that the output pane is read-only text whose
# first line begins with CODES. Each character in sight has its box on the
# screen (getCharacterExtents, getRangeExtents, getOffsetAtPoint) in both
# panes, the text's attributes name its font, and the input pane's
# description says what the caret's character is. Then it presses End in the
# window through the X server (xdotool) and checks that the caret offset
# moved to the line's end.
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


def boxes_of(pane_text, count, what):
    # One box per character, each after the one before on the same row,
    # and the point inside each is its own offset.
    boxes = []
    for i in range(count):
        x, y, w, h = pane_text.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)
        if w <= 0 or h <= 0:
            fail("%s: character %d has the box %r" % (what, i, (x, y, w, h)))
        if boxes and (y != boxes[-1][1] or abs(x - (boxes[-1][0] + boxes[-1][2])) > 1):
            fail("%s: character %d at %r does not follow %r" % (what, i, (x, y, w, h), boxes[-1]))
        at = pane_text.getOffsetAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
        if at != i:
            fail("%s: the point inside character %d's box is offset %d" % (what, i, at))
        boxes.append((x, y, w, h))
    # Qt's bridge takes the range's end offset in as well.
    x, y, w, h = pane_text.getRangeExtents(0, count - 1, pyatspi.DESKTOP_COORDS)
    right = boxes[-1][0] + boxes[-1][2]
    if (x, y) != boxes[0][:2] or abs(x + w - right) > 1 or h != boxes[0][3]:
        fail("%s: the range's box %r is not its characters' %r..%r" % (what, (x, y, w, h), boxes[0], boxes[-1]))
    print("   %s: %d character boxes from %r, the range %r" % (what, count, boxes[0], (x, y, w, h)))


boxes_of(text, len(first_line) + 1, "input pane")
boxes_of(codes_text, len(codes), "output pane")

for what, pane_text in (("input", text), ("output", codes_text)):
    attributes = pane_text.getAttributes(0)[0]
    print("   %s attributes: %r" % (what, attributes))
    if "family-name:" not in attributes or "size:" not in attributes:
        fail("the %s pane's attributes %r name no font family and size" % (what, attributes))
description = text_pane.description
print("   input description: %r" % description.split("\n")[0])
if not description.startswith("Символ «%s»" % first_line[0]):
    fail("the input pane's description is %r" % description)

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
