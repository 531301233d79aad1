#!/usr/bin/env python3
"""Tests of what the main window tells and keeps for the player: the status
line, Fit Ship and the fit on load, Reload Ship, Samples, the file dialog's
folder, no work while paused, and the word without a display.

Each test starts the built program in its own folder under a private Xvfb
and drives it with real key, button and wheel events, like guiTests.py,
whose worlds and helpers it shares. The status line is read by finding in
screenshots the texts as the toolkit draws them (flotsimgui.status_shows).

    windowTests.py TEST --flotsim path/to/flotsim [--keep FOLDER]
"""

import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import guiTests as t  # noqa: E402
from guiTests import check, g  # noqa: E402

WIDE = (1010, 560)  # a window wide enough for long messages beside the figures


def widen(f):
    """Makes the main window wide, so that long messages show."""
    f.xdotool("windowsize", "--sync", f.window, *WIDE)
    previous = None

    def settled():
        # The same canvas twice, at the new width: the resize has been drawn.
        nonlocal previous
        found, previous = previous, f.find_canvas()
        return found and found == previous and found[2] == WIDE[0] - 10

    g.wait_until(settled, 30, "the canvas to widen", interval=0.5)


def clock_shown(f):
    """The simulated time the status line shows, in whole seconds, read as
    one of the first minute's texts; None if none of them shows."""
    texts = ["Time 0:%02d" % s for s in range(60)]
    shown = [s for s, yes in zip(range(60), f.status_shows(texts)) if yes]
    check(len(shown) <= 1, "more than one time shown: %s" % shown)
    return shown[0] if shown else None


def visible_windows(f):
    return f.xdotool("search", "--onlyvisible", "--pid", f.proc.pid, check=False).split()


def test_status_line(f):
    """The figures follow the clock and the pause; every printed line shows
    as the message, an error too, with no dialog."""
    loaded = f.wait_output(r'^Loaded ship "ship\.png": 400 points')[0]
    widen(f)
    f.wait_status(loaded, "Running", "400 points", "0 broken", "Water 0.0")
    g.wait_until(lambda: (clock_shown(f) or 0) >= 2, 60, "the clock to reach 0:02")

    f.key("ctrl+p")
    f.wait_status("Paused", "Speed 0%")
    band = f.status_band()
    paused_at = clock_shown(f)
    check(paused_at is not None and paused_at >= 2, "a time shown when paused")
    time.sleep(3)
    check(f.status_band().data == band.data, "the status line stands still while paused")
    check(clock_shown(f) == paused_at, "the clock stopped at 0:%02d" % paused_at)
    print("paused at 0:%02d, still so 3 s later" % paused_at)

    f.key("ctrl+p")
    f.wait_status("Running")
    g.wait_until(lambda: (clock_shown(f) or 0) > paused_at, 60, "the clock to go on")
    check(not any(f.status_shows(["Paused", "Speed 0%"])), "running again")

    # A damaged picture: its error line, exactly as printed, and no dialog.
    damaged = os.path.join(f.tmp, "damaged.png")
    t.block_picture(damaged, t.TIMBER, 40, 12)
    with open(damaged, "r+b") as picture:
        picture.seek(60)
        picture.write(b"\xff" * 40)
    t.load_through_dialog(f, damaged)
    error = f.wait_output(r"^Error: ")[0]
    check(error == 'Error: could not read ship picture "%s": damaged or unsupported PNG' % damaged, error)
    # A message too long for its room is cut in the middle; its beginning
    # and its end show.
    f.wait_status(error[:error.index('"') + 3], error[error.rindex(".png"):])
    time.sleep(1)
    check(len(visible_windows(f)) == 1, "one window, no dialog: %s" % visible_windows(f))
    print("status line shows: %s" % error)


def ship_box(picture, match):
    """Left, right, top and bottom of the pixels that match, or None."""
    xs, ys = [], []
    for x, y, c in picture.pixels(2):
        if match(c):
            xs.append(x)
            ys.append(y)
    return (min(xs), max(xs), min(ys), max(ys)) if xs else None


def check_fitted(f, match, what):
    """The 40-unit-wide ship spans most of the canvas's width, centred."""
    p = f.wait_picture(lambda p: ship_box(p, match) is not None, 30, "the ship in view %s" % what)
    p = f.wait_still()
    left, right, top, bottom = ship_box(p, match)
    print("%s: ship from x %d to %d, y %d to %d" % (what, left, right, top, bottom))
    check(0.7 * t.CANVAS_W <= right - left <= 0.9 * t.CANVAS_W, "%s: the ship fills most of the width" % what)
    check(abs((left + right) / 2 - t.CANVAS_W / 2) <= 12, "%s: centred across" % what)
    check(abs((top + bottom) / 2 - t.CANVAS_H / 2) <= 12, "%s: centred up and down" % what)


def test_fit_ship(f):
    """Home brings a ship panned out of sight back, filling the canvas; a
    load fits the view only when the new ship would land out of sight."""
    f.wait_output(r'^Loaded ship "ship\.png": 400 points')
    ship = g.is_material(f.material_colours())
    t.pause(f)

    def pan_away():
        f.drag(3, (620, 240), (20, 240), steps=6)
        f.wait_picture(lambda p: p.count(ship, 2) == 0, 30, "the ship out of view")

    # Far out, where the waves are thinner than a pixel, and dragged 100
    # pixels up, the ship still in view: a reload keeps the camera and the
    # zoom, so still water stays 100 pixels above the middle row.
    f.wheel(-8)
    zoom = t.zoom_after(-8)
    t.wait_rows(f, g.sea_line, t.row_of(0, zoom), "still water at the middle row")
    f.drag(3, (320, 300), (320, 200), steps=2)
    t.wait_rows(f, g.sea_line, t.row_of(0, zoom) - 100, "still water after dragging up")
    f.key("ctrl+r")
    f.wait_output(r'^Loaded ship "ship\.png"', 2)
    time.sleep(1)
    t.wait_rows(f, g.sea_line, t.row_of(0, zoom) - 100, "still water where the camera left it")

    # Out of sight, a reload brings it into view; so does Home.
    pan_away()
    f.key("ctrl+r")
    f.wait_output(r'^Loaded ship "ship\.png"', 3)
    check_fitted(f, ship, "after reloading out of view")
    pan_away()
    f.key("Home")
    check_fitted(f, ship, "after Fit Ship")


def test_reload(f):
    """Ctrl+R after a smash: the ship whole again, in a new world."""
    first = f.wait_output(r'^Loaded ship "ship\.png": 403 points')[0]
    timber = g.is_colour(t.TIMBER, 2)
    whole = t.pause(f).count(timber)
    f.drag(1, (290, 210), (350, 210), steps=12)
    holed = f.wait_picture(lambda p: p.count(timber) < whole - 300, 20, "a hole in the block").count(timber)
    f.wait_status("Paused")
    check(not f.status_shows(["403 points"])[0], "fewer points after the smash")

    f.key("ctrl+r")
    again = f.wait_output(r"^Loaded ship ", 2)[-1]
    check(again == first, "reloaded the same picture: %s" % again)
    restored = f.wait_picture(lambda p: p.count(timber) > 0.97 * whole, 20, "the block whole again").count(timber)
    print("timber pixels: %d whole, %d holed, %d reloaded" % (whole, holed, restored))
    f.wait_status("403 points", "Time 0:00", "Paused")


def samples_world(folder):
    t.floating_world(folder)
    os.makedirs(os.path.join(folder, "data", "ships"))
    t.block_picture(os.path.join(folder, "data", "ships", "a-raft.png"), t.TIMBER, 24, 6)
    t.block_picture(os.path.join(folder, "data", "ships", "b-barge.png"), t.TIMBER, 30, 4)


def choose_sample(f, index):
    """File > Samples with the keyboard: F10 opens File, Down walks to
    Samples (after Load Ship and Reload Ship), Right opens it on its first
    item, the start-up ship; Down walks on past the separator."""
    f.key("F10")
    time.sleep(0.3)
    f.xdotool("key", "--delay", "150", "Down", "Down", "Down", "Right", *(["Down"] * index), "Return")


def test_samples(f):
    """The samples menu lists the start-up ship and the pictures of
    data/ships in order, and loads the chosen one; the file dialog then
    opens in the sample's folder."""
    f.wait_output(r'^Loaded ship "ship\.png": 400 points')
    t.pause(f)
    choose_sample(f, 2)
    line = f.wait_output(r"^Loaded ship ", 2)[-1]
    check(line == 'Loaded ship "data/ships/b-barge.png": 120 points, 380 springs.', line)
    f.wait_status("120 points")

    choose_sample(f, 0)
    line = f.wait_output(r"^Loaded ship ", 3)[-1]
    check(line.startswith('Loaded ship "ship.png": 400 points'), line)

    choose_sample(f, 1)
    line = f.wait_output(r"^Loaded ship ", 4)[-1]
    check(line.startswith('Loaded ship "data/ships/a-raft.png": 144 points'), line)

    # A bare name typed into the file dialog is taken from the folder it
    # opened in: the last picture's.
    t.load_through_dialog(f, "b-barge.png")
    line = f.wait_output(r"^Loaded ship ", 5)[-1]
    expected = os.path.join(os.path.realpath(f.workdir), "data", "ships", "b-barge.png")
    check(line.startswith('Loaded ship "%s": 120 points' % expected), line)
    print("the dialog opened in the sample's folder: %s" % line)


def cpu_seconds(pid):
    """User and system processor time of a process so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_paused_idle(f):
    """Paused and left alone, the program leaves the processor alone and
    keeps its frame; a wheel notch or an uncovered canvas draws again."""
    f.wait_output(r'^Loaded ship "data/ships/breaking-barge\.png": [0-9]+ points')
    start = cpu_seconds(f.proc.pid)
    time.sleep(5)
    running = (cpu_seconds(f.proc.pid) - start) / 5
    still = t.pause(f)
    f.wait_status("Paused")
    start = cpu_seconds(f.proc.pid)
    time.sleep(10)
    paused = (cpu_seconds(f.proc.pid) - start) / 10
    print("processor time a second: %.3f running, %.3f paused" % (running, paused))
    check(paused < 0.1, "paused, %.3f of a core" % paused)
    check(f.canvas_shot().data == still.data, "the same frame after ten seconds")

    # The about box over the canvas, then gone: the canvas drawn again.
    f.key("F1")
    box = f.wait_window(g.ABOUT_TITLE)
    f.key("Return", window=box)
    f.wait_window_gone(g.ABOUT_TITLE)
    f.wait_picture(lambda p: p.data == still.data, 20, "the canvas drawn again where the box was")

    f.wheel(1)
    zoomed = f.wait_change(still)
    f.wheel(-1)
    f.wait_change(zoomed)


def test_no_display(f):
    """Without a display: one line that says so and names what works
    without one, status 1, nothing from the toolkit."""
    for display in (None, ":4242"):
        env = {k: v for k, v in f.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([f.binary], env=env, cwd=f.workdir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        err = result.stderr.decode("utf-8", "replace")
        print("DISPLAY=%s: status %d, stderr %r" % (display, result.returncode, err))
        check(result.returncode == 1, "status %d" % result.returncode)
        check(result.stdout == b"", "nothing on standard output")
        check(re.fullmatch(r"flotsim: cannot open a window: [^\n]*display[^\n]*; --sea-trial and --check work "
                           r"without one\n", err), "one line: %r" % err)


WORLDS = {
    "status_line": t.floating_world,
    "fit_ship": t.floating_world,
    "reload": t.smash_world,
    "samples": samples_world,
    "no_display": t.floating_world,
}

ARGUMENTS = {
    "paused_idle": ["data/ships/breaking-barge.png"],
}

TESTS = {name[len("test_"):]: fn for name, fn in globals().items() if name.startswith("test_")}

if __name__ == "__main__":
    sys.exit(t.run(TESTS, WORLDS, ARGUMENTS))
