#!/usr/bin/env python3
"""Tests of bringing ships in: Load Ship through the file dialog, pictures
that cannot be used, a picture named on the command line and the options that
need no display, a picture dropped onto the window, and the Ship Report.

Each test starts the built program in its own folder under a private Xvfb and
drives it with real key, button and pointer events, like guiTests.py, whose
worlds and helpers it shares.

    loadTests.py TEST --flotsim path/to/flotsim [--keep FOLDER]
"""

import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from guiTests import (  # noqa: E402
    CANVAS_H,
    CANVAS_W,
    HULL,
    TIMBER,
    block_picture,
    check,
    floating_world,
    load_through_dialog,
    pause,
)
from guiTests import g, run  # noqa: E402


def test_load_ship(f):
    colours = f.material_colours()
    still = pause(f)
    loads = len(f.wait_output(r"^Loaded ship "))

    # Cancelled: nothing changes.
    f.key("ctrl+o")
    dialog = f.wait_window(g.FILE_DIALOG_TITLE)
    f.key("Escape", window=dialog)
    f.wait_window_gone(g.FILE_DIALOG_TITLE)
    after_cancel = f.wait_still()
    check(after_cancel.data == still.data, "cancelling the file dialog leaves the picture unchanged")
    check(len(f.wait_output(r"^Loaded ship ")) == loads, "cancelling loads nothing")

    # A 40 x 12 block of one material. Paused, the new world shows it where
    # the loader put it: bottom row on still water, centred on x = 0.
    name, colour = sorted(colours.items())[0]
    path = os.path.join(f.tmp, "block.png")
    block_picture(path, colour, 40, 12)

    load_through_dialog(f, path)
    line = f.wait_output(r"^Loaded ship ", loads + 1)[-1]
    check(line == 'Loaded ship "%s": 480 points, 1766 springs.' % path, "load line: %s" % line)
    own = g.is_colour(colour, 2)
    other = g.is_material({n: c for n, c in colours.items() if c != colour})
    p = f.wait_picture(lambda p: p.count(own, 2) > 1000, 20, "the %s block" % name)
    print("%s block: %d pixels (every 2nd), other materials %d" % (name, p.count(own, 2), p.count(other, 2)))
    check(p.count(other, 2) == 0, "the old ship is gone")
    # 40 units wide at 8 pixels a unit, centred: x 160 .. 480.
    left, right = 0, 0
    for x in range(CANVAS_W):
        if own(p.pixel(x, CANVAS_H // 2 - 40)):
            left = left or x
            right = x
    check(abs(left - 160) <= 2 and abs(right - 471) <= 10, "block spans x %d .. %d" % (left, right))

    # A second load replaces the block instead of adding to it.
    small = os.path.join(f.tmp, "small.png")
    block_picture(small, colour, 10, 12)
    load_through_dialog(f, small)
    f.wait_output(r"^Loaded ship .*small\.png\": 120 points", 1)
    p = f.wait_picture(lambda p: 0 < p.count(own, 2) < 0.4 * 480 * 64 / 4, 20, "only the small block")
    check(p.count(other, 2) == 0, "still no other material")


def test_load_bad_picture(f):
    """Pictures that cannot be used leave the ship where it is: only an
    error line naming the file, no load line, the same picture on screen.
    A picture painted one colour step off the catalogue is such a picture."""
    f.wait_output(r'^Loaded ship "ship\.png": 400 points')
    still = pause(f)
    damaged = os.path.join(f.tmp, "damaged.png")
    block_picture(damaged, TIMBER, 40, 12)
    with open(damaged, "r+b") as picture:
        picture.seek(60)
        picture.write(b"\xff" * 40)  # inside the compressed pixels
    photo = os.path.join(f.tmp, "photo.png")
    subprocess.run(["convert", "-size", "40x12", "xc:#B07040", "jpeg:" + photo], check=True, timeout=60)
    huge = os.path.join(f.tmp, "huge.png")
    with open(damaged, "rb") as picture:
        head = picture.read(16)
    with open(huge, "wb") as picture:  # declares 3000 x 3000 pixels
        picture.write(head + (3000).to_bytes(4, "big") * 2 + b"\x08\x02\x00\x00\x00")
    overrun = os.path.join(f.tmp, "overrun.png")
    with open(damaged, "rb") as picture:
        start = picture.read(33)  # the signature and the header chunk
    with open(overrun, "wb") as picture:  # a data chunk declaring 1.6 GB, then the file ends
        picture.write(start + (1626807576).to_bytes(4, "big") + b"IDAT" + bytes(64))
    off = os.path.join(f.tmp, "off.png")
    block_picture(off, (TIMBER[0] + 1,) + TIMBER[1:], 40, 12)
    cases = [
        (damaged, 'Error: could not read ship picture "%s": damaged or unsupported PNG' % damaged),
        (photo, 'Error: could not read ship picture "%s": not a PNG picture' % photo),
        (huge, 'Error: ship picture "%s" has 9000000 pixels, more than the limit of 4194304; not loaded' % huge),
        (overrun, 'Error: could not read ship picture "%s": damaged or unsupported PNG' % overrun),
        (off, 'Error: ship picture "%s" has no pixel of a catalogued colour; not loaded (near misses: #B17040 '
              'for Test Timber #B07040, 480 pixels)' % off),
    ]
    for number, (path, error) in enumerate(cases, 1):
        load_through_dialog(f, path)
        line = f.wait_output(r"^Error: ", number)[-1]
        after = f.wait_still()
        print("%s -> %s" % (os.path.basename(path), line))
        check(line == error, "error line %r" % line)
        check(len(f.wait_output(r"^Loaded ship ")) == 1, "no load line after the error:\n" + f.output())
        check(after.data == still.data, "the ship and the sea stay as they were")


# A ship named on the command line, relative to the folder the program is
# started in, with a space and letters beyond ASCII in its path.
NAMED_SHIP = os.path.join("my ships", "Skibet p\u00e5 \u00f8en.png")


def named_ship_world(folder):
    floating_world(folder)
    os.makedirs(os.path.join(folder, "my ships"))
    block_picture(os.path.join(folder, NAMED_SHIP), TIMBER, 24, 6)


def without_display(f, *args, env_extra=None):
    """Runs the program with no X server to reach, with env_extra added to its
    environment; returns (status, stdout, stderr)."""
    env = {k: v for k, v in f.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(env_extra or {})
    result = subprocess.run([f.binary] + list(args), env=env, cwd=f.workdir, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def test_command_line(f):
    # Started as `flotsim "my ships/Skibet på øen.png"`: that picture, a
    # 24 x 6 block of timber, instead of ship.png.
    line = f.wait_output(r"^Loaded ship ")[0]
    check(line == 'Loaded ship "%s": 144 points, 488 springs.' % NAMED_SHIP, "load line: %s" % line)
    check(len(f.wait_output(r"^Loaded ship ")) == 1, "one ship loaded")
    p = pause(f)
    timber = g.is_colour(TIMBER, 2)
    columns = [x for x in range(CANVAS_W) if timber(p.pixel(x, CANVAS_H // 2 - 20))]
    print("%s: timber in columns %s .. %s" % (line, columns[:1], columns[-1:]))
    # 24 units at 8 pixels a unit, centred: x 224 .. 415.
    check(columns and abs(columns[0] - 224) <= 2 and abs(columns[-1] - 415) <= 10,
          "the named block spans the middle 24 units")
    check(p.count(g.is_colour(HULL, 2), 2) == 0, "ship.png's hull is not there")

    # Help, version and the sea trial print and succeed with no display at
    # all; an unknown option or a second picture prints the usage and fails
    # with status 2.
    cases = [
        (["--help"], 0, r"^Usage: flotsim \[SHIP\.png\]\n(.|\n)*--version", r"^$"),
        (["--version"], 0, r"^flotsim [0-9]+\.[0-9]+\n$", r"^$"),
        (["--bogus"], 2, r"^$", r"^flotsim: unknown option --bogus\nUsage: flotsim \[SHIP\.png\]"),
        (["a.png", "b.png"], 2, r"^$", r"^flotsim: more than one ship picture: a\.png, b\.png\nUsage: "),
        # The sea trial of ship.png, the floating box: a progress line a
        # simulated minute, the figures, and status 0 when it floated intact;
        # holed along the bottom it sinks, which is status 1.
        (["--sea-trial", "ship.png", "--seconds", "61"], 0,
         r"\n  1:00  springs broken 0 (.|\n)*points            400 (.|\n)*springs broken    0\n(.|\n)*"
         r"sank              no(.|\n)*\nFloated intact\.\n$", r"^$"),
        (["--sea-trial", "--holed", "ship.png", "--seconds", "120"], 1,
         r"holed at 5 s(.|\n)*sank              at [0-9.]+ s\nDid not float intact\.\n$", r"^$"),
        (["--sea-trial", "ship.png", "--seconds", "0"], 2, r"^$",
         r"^flotsim: --seconds takes a number of seconds above 0"),
        (["--sea-trial", "ship.png", "--seconds", "2", "--rigidity", "10"], 0,
         r"at the start-up settings with Rigidity 10:\n(.|\n)*Floated intact\.\n$", r"^$"),
        (["--sea-trial", "ship.png", "--rigidity", "11"], 2, r"^$",
         r"^flotsim: --rigidity takes a whole number from 0 to 10"),
        # The ship check: the plated box has nothing to warn of; the named
        # timber block leaks along its bottom; a missing picture is status 2,
        # and so is --check without one.
        (["--check", "ship.png"], 0, r'\nShip check "ship\.png": floats at a draft of [0-9.]+; no warnings; '
                                     r'no hints\.\n$', r"^$"),
        (["--check", NAMED_SHIP], 1, r"\nWarning: [0-9]+ leaks below the waterline, the lowest at \(0, 5\)",
         r"^$"),
        (["--check", "missing.png"], 2, r'\nError: could not open ship picture "missing\.png"', r"^$"),
        (["--check"], 2, r"^$", r"^flotsim: --check needs a ship picture\n"),
        # A trial of a picture that is not there did not float: status 1.
        (["--sea-trial", "missing.png", "--seconds", "2"], 1,
         r'\nError: could not open ship picture "missing\.png"(.|\n)*\nDid not float\.\n$', r"^$"),
    ]
    # FLOTSIM_THREADS that is no whole number is reported, as the program
    # reads it from its environment, and the trial runs on the default.
    threads = [
        ({"FLOTSIM_THREADS": "two"}, ["--sea-trial", "ship.png", "--seconds", "2"], 0,
         r"\nWarning: FLOTSIM_THREADS must be a whole number from 1 to 64; stepping on [0-9]+ threads? "
         r"instead\n(.|\n)*Floated intact\.\n$", r"^$"),
    ]
    for env, args, status, out, err in [({}, *case) for case in cases] + threads:
        got = without_display(f, *args, env_extra=env)
        print("flotsim %s without a display: status %d, stdout %r, stderr %r" % (" ".join(args), got[0],
                                                                                got[1][:40], got[2][:60]))
        check(got[0] == status, "flotsim %s: status %d, not %d" % (" ".join(args), got[0], status))
        check(re.search(out, got[1]) and re.search(err, got[2]), "flotsim %s printed %r and %r" % (
            " ".join(args), got[1], got[2]))


DRAG_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dragSource.py")


def drag_file(f, source, row, to):
    """Drags row number `row` of the drag source window to a canvas pixel,
    with real pointer events paced like a hand."""
    x, y, _, _ = f.geometry(source)
    f.xdotool("mousemove", x + 100, y + 20 + 40 * row)
    time.sleep(0.2)
    f.xdotool("mousedown", 1)
    end = f.to_screen(*to)
    for i in range(1, 21):
        f.xdotool("mousemove", x + 100 + (end[0] - x - 100) * i // 20, y + 20 + 40 * row + (end[1] - y - 20 -
                                                                                         40 * row) * i // 20)
        time.sleep(0.05)
    time.sleep(0.3)
    f.xdotool("mouseup", 1)


def test_drop(f):
    """Files dragged from another program's window through the desktop's
    drag and drop: a file that is no picture changes nothing but an error
    line; a picture replaces the ship as Load Ship does."""
    f.wait_output(r'^Loaded ship "ship\.png": 400 points')
    still = pause(f)
    folder = os.path.join(f.tmp, "dropped ships")
    os.makedirs(folder)
    notes = os.path.join(folder, "notes.png")
    with open(notes, "w") as text:
        text.write("no picture\n")
    picture = os.path.join(folder, "B\u00e5d p\u00e5 land.png")
    block_picture(picture, TIMBER, 24, 6)
    source = subprocess.Popen(["/usr/bin/python3", DRAG_SOURCE, "700", "560", notes, picture], env=f.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              preexec_fn=g.die_with_parent)
    try:
        window = f.wait_window("Flotsim drag source")
        drag_file(f, window, 0, (320, 240))
        line = f.wait_output(r"^Error: ")[0]
        check(line == 'Error: could not read ship picture "%s": not a PNG picture' % notes, "error line %r" % line)
        check(f.wait_still().data == still.data, "the ship stays after a file that is no picture")

        drag_file(f, window, 1, (100, 400))
        line = f.wait_output(r"^Loaded ship ", 2)[-1]
        print("dropped: %s" % line)
        check(line == 'Loaded ship "%s": 144 points, 488 springs.' % picture, "load line %r" % line)
        p = f.wait_still()
        timber = g.is_colour(TIMBER, 2)
        columns = [x for x in range(CANVAS_W) if timber(p.pixel(x, CANVAS_H // 2 - 20))]
        check(columns and abs(columns[0] - 224) <= 2 and abs(columns[-1] - 415) <= 10,
              "the dropped block spans the middle 24 units: %s .. %s" % (columns[:1], columns[-1:]))
        check(p.count(g.is_colour(HULL, 2), 2) == 0, "the old ship is gone")
    finally:
        source.terminate()
        print("drag source: %s" % source.communicate(timeout=10)[0].decode("utf-8", "replace").strip())


def test_ship_report(f):
    """View > Ship Report (Ctrl+I) opens the start-up ship's check in a window
    of its own, text on a light ground, and shows the next ship's once it is
    loaded; Escape hides it and the program runs on."""
    f.wait_output(r'^Ship check "ship\.png": floats at a draft of ')
    f.key("ctrl+i")
    window = f.wait_window("Ship Report")
    x, y, width, height = f.geometry(window)

    def report_shown(differs_from=None, what="the report's text"):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            area = f.screenshot().crop(x, y, width, height)
            changed = differs_from is None or area.data != differs_from.data
            if changed and area.count(lambda c: max(c) < 96, 2) > 200:
                return area
            time.sleep(0.3)
        raise g.GuiError("the report window does not show %s" % what)

    first = report_shown()
    print("Ship Report window %d x %d, %d dark pixels (every 2nd)" % (width, height,
                                                                    first.count(lambda c: max(c) < 96, 2)))
    check(width >= 400 and height >= 200, "the report window is %d x %d" % (width, height))
    block = os.path.join(f.tmp, "block.png")
    block_picture(block, TIMBER, 40, 12)
    load_through_dialog(f, block)
    f.wait_output(r'^Loaded ship ".*block\.png": 480 points')
    report_shown(first, "the block's report")
    f.key("Escape", window=window)
    f.wait_window_gone("Ship Report")
    f.check_alive()


# Tests that bring their own catalogue and start-up ship.
WORLDS = {
    "load_ship": floating_world,
    "load_bad_picture": floating_world,
    "ship_report": floating_world,
    "drop": floating_world,
    "command_line": named_ship_world,
}

# Command-line arguments of the tests that start the program with some.
ARGUMENTS = {
    "command_line": [NAMED_SHIP],
}

TESTS = {name[len("test_"):]: fn for name, fn in globals().items() if name.startswith("test_")}

if __name__ == "__main__":
    sys.exit(run(TESTS, WORLDS, ARGUMENTS))
