#!/usr/bin/env python3
"""Tests of the running flotsim program in a real X server.

Each test starts the built program in its own folder under a private Xvfb,
drives it with real key, button and wheel events, and checks screenshots of
its canvas and its standard output.

    guiTests.py TEST --flotsim path/to/flotsim [--keep FOLDER]

--keep copies the run's folder (standard output and error, Xvfb log, the
pictures a failing test saved) to FOLDER for a look afterwards.
"""

import argparse
import math
import os
import runpy
import sys
import time
import traceback

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "scripts", "gui"))

import flotsimgui as g  # noqa: E402

# The canvas as the main window lays it out: 640 x 480 pixels, so at the
# start-up zoom of 30 one world unit is 8 pixels and world y = 0 (still water)
# is the middle row.
CANVAS_W, CANVAS_H = 640, 480
START_ZOOM = 30.0
NOTCH = 120  # wheel rotation of one notch


def zoom_after(notches, zoom=START_ZOOM):
    """Zoom after turning the wheel; notches away from the user are positive."""
    return zoom * 0.998 ** (NOTCH * notches)


def row_of(world_y, zoom, cam_y=0.0):
    """Canvas row of a world height: 2 * zoom units span the canvas height."""
    return CANVAS_H / 2 - (world_y - cam_y) * (CANVAS_H / 2) / zoom


def check(condition, message):
    if not condition:
        raise g.GuiError(message)


def edge_columns():
    return [4, 10, 16, CANVAS_W - 17, CANVAS_W - 11, CANVAS_W - 5]


def wait_rows(f, line, expected, what, timeout=30, tolerance=1.5):
    """Waits until the line finder gives the expected row in every edge column."""
    def at_rows(p):
        rows = [line(p, x) for x in edge_columns()]
        return all(r is not None and abs(r - expected) <= tolerance for r in rows)
    try:
        return f.wait_picture(at_rows, timeout, what)
    except g.GuiError:
        p = f.canvas_shot()
        raise g.GuiError("%s: expected row %.1f, found %s" %
                         (what, expected, [line(p, x) for x in edge_columns()]))


def count_lines(f, text):
    return sum(1 for line in f.lines() if line == text)


def pause(f):
    f.key("ctrl+p")
    return f.wait_still()


def choose_tool(f, index):
    """Picks an item of the Tools menu with the keyboard: F10 opens the menu
    bar on File, Right moves to Tools, Down walks its items."""
    f.key("F10")
    time.sleep(0.3)
    f.xdotool("key", "--delay", "150", "Right", *(["Down"] * (index + 1)), "Return")


# --- the tests --------------------------------------------------------------


def test_startup(f):
    check(f.window_name(f.window) == g.MAIN_TITLE, "window title is %r" % f.window_name(f.window))
    materials = f.wait_output(r'^Adding new material: "[^"]*" \(')
    loaded = f.wait_output(r'^Loaded ship "ship\.png": [1-9][0-9]* points')
    check(len(f.material_colours()) == len(materials), "every material line carries a colour")
    print("%d materials; %s" % (len(materials), loaded[0]))
    check(f.canvas[2:] == (CANVAS_W, CANVAS_H), "canvas is %dx%d" % f.canvas[2:])

    # At the start-up zoom the ship fills much of the view and is seen whole:
    # its pixels show in their materials' exact colours, but not in the
    # columns and rows along the edges; the bottom rows show the sky through
    # the half transparent sea.
    p = f.canvas_shot()
    material = g.is_material(f.material_colours())
    ship = p.count(material)
    edges = (p.crop(0, 0, 8, CANVAS_H).count(material) + p.crop(CANVAS_W - 8, 0, 8, CANVAS_H).count(material) +
             p.crop(0, 0, CANVAS_W, 8).count(material))
    sea = p.crop(0, CANVAS_H - 8, CANVAS_W, 8).fraction(g.is_colour(g.SEA_OVER_SKY, 4))
    print("%d ship pixels, %d of them along the edges, sea over sky at the bottom %.2f" % (ship, edges, sea))
    check(ship > 2000, "the ship shows in its materials' colours")
    check(edges == 0, "the whole ship is in view, clear of the edges")
    check(sea > 0.9, "the bottom rows show sky through the half transparent sea")

    # Far out, 8 notches, the whole scene is in view: sky above, still water
    # at the middle row (waves of height 1 move it by less than a pixel here),
    # and the sea floor at -150 showing grey through the sea from its line
    # down to the bottom edge.
    f.wheel(-8)
    zoom = zoom_after(-8)
    wait_rows(f, g.floor_line, row_of(-150, zoom), "the floor line after zooming out")
    p = f.wait_picture(lambda p: all(g.sea_line(p, x) is not None for x in edge_columns()), 20,
                       "the sea line beside the ship")
    rows = [g.sea_line(p, x) for x in edge_columns()]
    sky = p.crop(0, 0, CANVAS_W, 8).fraction(g.is_colour(g.SKY, 3))
    floor_row = int(row_of(-150, zoom)) + 2
    band = p.crop(0, floor_row, CANVAS_W, CANVAS_H - floor_row).fraction(g.is_colour(g.SEA_OVER_FLOOR, 4))
    print("zoomed out: sky at the top %.2f, sea line rows %s, floor band %.3f" % (sky, rows, band))
    check(sky == 1.0, "the top rows show sky")
    check(all(abs(r - CANVAS_H / 2) <= 2 for r in rows), "still water at the middle row")
    check(band > 0.98, "the floor band is grey under the sea")
    # The same ship drawn smaller: its area shrinks with the square of the
    # zoom. By now it has settled about a third of its height into the sea,
    # where it no longer shows its exact colours, so at least half of that.
    far = p.count(material)
    expected = ship * (START_ZOOM / zoom) ** 2
    print("zoomed out: %d ship pixels, %.0f if it were still all dry" % (far, expected))
    check(far > 0.5 * expected, "the whole ship shows in its colours")


def test_camera(f):
    f.wheel(-8)
    zoom = zoom_after(-8)
    wait_rows(f, g.floor_line, row_of(-150, zoom), "the floor line, 8 notches out")
    pause(f)

    # One notch away from the user brings the view closer by 0.998^120.
    f.wheel(1)
    zoom = zoom_after(1, zoom)
    wait_rows(f, g.floor_line, row_of(-150, zoom), "the floor line, one notch back in")

    # Dragging with the right button 100 pixels up drags the world along.
    f.drag(3, (320, 300), (320, 200), steps=1)
    wait_rows(f, g.floor_line, row_of(-150, zoom) - 100, "the floor line after dragging up")

    # And sideways: the whole picture follows the pointer.
    before = f.wait_still()
    f.drag(3, (200, 100), (300, 100), steps=1)
    f.wait_change(before)
    after = f.wait_still()
    same = sum(1 for y in range(0, CANVAS_H, 3) for x in range(0, CANVAS_W - 100, 3)
               if g.close(after.pixel(x + 100, y), before.pixel(x, y), 3))
    total = len(range(0, CANVAS_H, 3)) * len(range(0, CANVAS_W - 100, 3))
    print("after a 100 pixel drag %.3f of the picture matches, shifted" % (same / total))
    check(same / total > 0.97, "the picture moved right with the pointer")

    # The wheel never pans: turning it at the edge keeps the middle row.
    f.drag(3, (320, 100), (320, 200), steps=1)
    wait_rows(f, g.floor_line, row_of(-150, zoom), "the floor line back after dragging down")
    f.wheel(-1, at=(10, 10))
    wait_rows(f, g.floor_line, row_of(-150, zoom_after(-1, zoom)), "the floor line after zooming at a corner")


# The zoom's range, as the program keeps it.
MIN_ZOOM, MAX_ZOOM = 1.0, 10000.0


def notches_between(zoom_from, zoom_to):
    """Whole wheel notches that take one zoom nearest to another; positive
    notches bring the view closer."""
    return int(round(math.log(zoom_to / zoom_from) / math.log(zoom_after(1, 1.0))))


def test_zoom_limits(f):
    """Hundreds of notches out or in stop at the end of the zoom's range, so
    as many back as that end needs show the ship again."""
    ship = g.is_material(f.material_colours())
    at_start = pause(f).count(ship, 2)
    for far, limit in ((-600, MAX_ZOOM), (600, MIN_ZOOM)):
        f.move(CANVAS_W / 2, CANVAS_H / 2)
        f.xdotool("click", "--repeat", abs(far), "--delay", "2", 4 if far > 0 else 5)
        there = f.wait_still()
        back = notches_between(limit, START_ZOOM)
        f.wheel(back)
        returned = f.wait_still()
        print("%d notches, then %d back: ship pixels (every 2nd) %d there, %d back, %d at start" % (
            far, back, there.count(ship, 2), returned.count(ship, 2), at_start))
        check(0.5 * at_start < returned.count(ship, 2) < 2 * at_start, "the ship back in view after %d notches"
              % far)


def test_pause(f):
    running = f.canvas_shot()
    f.wait_change(running, 10)
    f.key("ctrl+p")
    first = f.wait_still()
    time.sleep(max(1.0, 10 * f.frame_time))  # many ticks' time
    second = f.canvas_shot()
    check(first.data == second.data, "frames taken a second apart while paused are identical")
    f.key("ctrl+p")
    f.wait_change(second, 10)


def is_leak_dot(c):
    # The leak colour, pure blue, a little softened at the dots' smooth edges.
    return c[2] > 200 and c[0] < 60 and c[1] < 60


def write_world(folder, materials, width, height, colour_at):
    """Fills a run folder with a catalogue (a list of JSON texts) and a
    start-up ship; colour_at(x, up) gives the picture's pixels with rows
    counted up from its bottom, as the loader counts them."""
    with open(os.path.join(folder, "data", "materials.json"), "w") as f:
        f.write("[" + ",\n ".join(materials) + "]\n")
    g.write_png(os.path.join(folder, "ship.png"), width, height, lambda x, y: colour_at(x, height - 1 - y))


# A world made for smashing: a block of timber floating with its bottom row on
# still water, and above it a loose rope of three points, A B C. Both are far
# too strong to break by themselves.
TIMBER = (0xB0, 0x70, 0x40)
ROPE = (0xE0, 0xD0, 0x70)
WHITE = (255, 255, 255)


def smash_world(folder):
    def colour_at(x, up):
        if up <= 9:
            return TIMBER
        return ROPE if up == 14 and 19 <= x <= 21 else WHITE
    write_world(folder, ['{"name": "Test Timber", "colour": "#B07040", "mass": 1, "strength": 1}',
                         '{"name": "Test Rope", "colour": "#E0D070", "mass": 0.2, "strength": 1}'],
                40, 16, colour_at)


def test_smash_and_water(f):
    f.wait_output(r'^Loaded ship "ship\.png": 403 points')
    colours = f.material_colours()
    wet = g.is_wet(colours)
    timber = g.is_colour(TIMBER, 2)
    rope = g.is_colour(ROPE, 2)
    before = pause(f)
    dry = before.count(wet, 2)
    found = g.centroid(before, rope, 1)
    check(found, "the rope in view")
    rx, ry = found[:2]

    # Smash, the tool at start, acts on every tick while the button is held,
    # paused or not. Through the middle of the block: a hole.
    box = (320 - 60, 240 - 60, 120, 60)
    timber_before = before.crop(*box).count(timber)
    f.drag(1, (290, 210), (350, 210), steps=12)
    after = f.wait_picture(lambda p: p.crop(*box).count(timber) < timber_before - 300, 20, "a hole in the block")
    print("timber pixels around the hole %d -> %d" % (timber_before, after.crop(*box).count(timber)))

    # Through the middle of the rope: B goes with both its springs, and A and
    # C, now leaking and bare, show as blue dots where the rope was.
    area = (int(rx) - 20, int(ry) - 10, 40, 20)
    leaks_before = after.crop(*area).count(is_leak_dot)
    f.move(rx, ry)
    f.xdotool("mousedown", 1)
    try:
        holed = f.wait_picture(lambda p: p.crop(*area).count(rope) == 0, 20, "the rope smashed")
    finally:
        f.xdotool("mouseup", 1)
    leaks = holed.crop(*area).count(is_leak_dot)
    print("blue leak dot pixels where the rope was: %d -> %d" % (leaks_before, leaks))
    check(leaks >= leaks_before + 4, "blue dots at the rope's loose ends")

    # Running again, sea water seeps in through the block's leaking outline
    # below the surface, and the points holding it turn blue.
    f.key("ctrl+p")
    t0 = time.monotonic()
    f.wait_picture(lambda p: p.count(wet, 2) > dry + 500, 90, "water to tint the block", interval=0.5)
    print("wet pixels (every 2nd) grew from %d after %.1f s" % (dry, time.monotonic() - t0))


def test_grab(f):
    colours = f.material_colours()
    ship = g.is_material(colours)
    # Out far enough to see the whole ship.
    f.wheel(-7)
    f.wait_picture(lambda p: all(g.sea_line(p, x) is not None for x in edge_columns()), 20,
                   "sea on both sides of the ship")
    start = g.centroid(f.canvas_shot(), ship)
    check(start, "ship pixels to follow")
    choose_tool(f, 1)
    time.sleep(0.3)

    # Hold the button up and to the right of the ship: every point is pulled
    # toward the pointer on every tick while it is held.
    target = (start[0] + 150, 20)
    f.move(*target)
    f.xdotool("mousedown", 1)
    try:
        moved = f.wait_picture(lambda p: (g.centroid(p, ship) or start)[1] < start[1] - 25, 30,
                               "the ship to rise toward the pointer", interval=0.2)
    finally:
        f.xdotool("mouseup", 1)
    end = g.centroid(moved, ship)
    print("ship centre (%.0f, %.0f) -> (%.0f, %.0f), pointer at %s" % (start[0], start[1], end[0], end[1], target))
    check(end[0] > start[0], "the ship also moved right, toward the pointer")


def test_tow(f):
    colours = f.material_colours()
    ship = g.is_material(colours)
    f.wheel(-7)
    f.wait_picture(lambda p: all(g.sea_line(p, x) is not None for x in edge_columns()), 20,
                   "sea on both sides of the ship")
    start = g.centroid(f.canvas_shot(), ship)
    check(start, "ship pixels to follow")
    choose_tool(f, 2)
    time.sleep(0.3)

    # Take hold at the middle of the ship and walk the pointer 90 pixels to
    # the right over a few seconds, holding on a moment at the end.
    # Paced by the frame time, so that a slow build ticks as often on the way
    # as a fast one and the pointer never runs far ahead of the hold.
    handle = (start[0], start[1])
    f.move(*handle)
    time.sleep(0.15)
    f.xdotool("mousedown", 1)
    for i in range(1, 41):
        f.move(handle[0] + 90 * i / 40, handle[1])
        time.sleep(max(0.05, 2 * f.frame_time))
    time.sleep(1.0 + 10 * f.frame_time)
    f.xdotool("mouseup", 1)
    moved = f.wait_picture(lambda p: (g.centroid(p, ship) or start)[0] > start[0] + 60, 30,
                           "the ship towed to the right", interval=0.2)
    end = g.centroid(moved, ship)
    print("ship centre (%.0f, %.0f, %d pixels) -> (%.0f, %.0f, %d pixels)" % (start + end))
    # Towed, not thrown: it stays at the water line (pulled at its middle,
    # above the water, it heels over), and in one piece: once paused, the
    # status line counts no broken spring.
    check(abs(end[1] - start[1]) < 40, "the ship stayed near the water line")
    pause(f)
    f.wait_status("Paused", "0 broken")


def block_picture(path, colour, width, height):
    g.write_png(path, width, height, lambda x, y: colour)


def load_through_dialog(f, picture_path):
    """Types the path into the file dialog's location entry (Ctrl+L) and
    opens it. The entry may first complete the name itself, in which case
    Return takes the completion and a second Return opens the file. On a
    busy machine the first keys can arrive before the entry is up; then
    the dialog is cancelled and the whole sequence tried again."""
    for _ in range(3):
        f.key("ctrl+o")
        dialog = f.wait_window(g.FILE_DIALOG_TITLE)
        time.sleep(0.5)
        f.key("ctrl+l", window=dialog)
        time.sleep(0.5)
        f.type_text(picture_path)
        for _ in range(4):
            time.sleep(0.5)
            f.key("Return", window=dialog)
            try:
                f.wait_window_gone(g.FILE_DIALOG_TITLE, max(3, 5 * f.frame_time))
                return
            except g.GuiError:
                pass
        f.key("Escape", window=dialog)
        f.wait_window_gone(g.FILE_DIALOG_TITLE)
    raise g.GuiError("the file dialog did not take %s" % picture_path)


def test_tool_released_elsewhere(f):
    """Smash held on the ship, Ctrl+O, the button let go while the file
    dialog is up, the dialog cancelled: the pointer then crosses the ship
    with no button held and the ship stays whole."""
    timber = g.is_colour(TIMBER, 2)
    before = pause(f)

    def diagonal(x, y):
        # A diagonal stroke of 3 world units passes within half a unit of
        # points of the ship, wherever it floats.
        for i in range(13):
            f.move(x + 2 * i, y + 2 * i)
            time.sleep(0.05)

    f.move(200, 180)
    time.sleep(0.15)
    f.xdotool("mousedown", 1)
    try:
        diagonal(200, 180)
        f.wait_picture(lambda p: p.count(timber) < before.count(timber) - 30, 20, "a hole where the button is held")
        f.key("ctrl+o")
        dialog = f.wait_window(g.FILE_DIALOG_TITLE)
    finally:
        f.xdotool("mouseup", 1)
    time.sleep(0.3)
    f.key("Escape", window=dialog)
    f.wait_window_gone(g.FILE_DIALOG_TITLE)
    holed = f.wait_still()
    diagonal(300, 180)
    diagonal(360, 180)
    after = f.wait_still()
    print("timber pixels: %d at first, %d after the held smash, %d after the pointer crossed the ship freely" % (
        before.count(timber), holed.count(timber), after.count(timber)))
    check(after.data == holed.data, "the ship is untouched by a pointer with no button held")


# A world for the settings: a box of timber inside a hull of steel, floating
# with its bottom in the water. The hull keeps the water out and stays its own
# colour; both are strong enough to hold together at rest, weak enough to
# stretch visibly when grabbed.
HULL = (0x40, 0x48, 0x60)


def floating_world(folder):
    def colour_at(x, up):
        return HULL if up < 2 or x < 1 or x > 38 else TIMBER
    write_world(folder, ['{"name": "Test Hull", "colour": "#404860", "mass": 2, "strength": 0.1, "isHull": true}',
                         '{"name": "Test Timber", "colour": "#B07040", "mass": 1, "strength": 0.05}'],
                40, 10, colour_at)


def test_settings(f):
    f.wait_output(r'^Loaded ship "ship\.png": 400 points')
    hull = g.is_colour(HULL, 2)
    hull_in_sea = g.is_colour(g.under_sea(HULL), 4)
    f.wheel(-7)
    zoom = zoom_after(-7)
    f.wait_picture(lambda p: all(g.sea_line(p, x) is not None for x in edge_columns()), 20,
                   "sea on both sides of the ship")

    f.key("ctrl+s")
    dialog = f.wait_window(g.SETTINGS_TITLE)
    f.xdotool("windowmove", "--sync", dialog, 700, 0)  # beside the main window, not over the canvas
    moved = 0

    def control(*keys):
        """Keys to the dialog; each handled change prints one line."""
        nonlocal moved
        f.key(*keys, window=dialog)
        f.wait_output(r"^Slider moved$", moved + 1)
        moved = count_lines(f, "Slider moved")

    # The first slider has the focus; Tab walks down the dialog.
    # Wave Height to 10 (5 times the default amplitude), then to 0: flat.
    control("Tab", "Tab", "End")

    def sea_rows(p):
        return [g.sea_line(p, x) for x in edge_columns()]
    f.wait_picture(lambda p: None not in sea_rows(p) and max(sea_rows(p)) - min(sea_rows(p)) >= 3, 30,
                   "high waves")
    control("Home")
    wait_rows(f, g.sea_line, row_of(0, zoom), "a flat sea at wave height 0", tolerance=1)
    print("wave height 0: sea line flat at row %s" % sea_rows(f.canvas_shot()))

    # Ocean Depth to 50: the floor rises into view.
    control("Tab", "Tab", "Home")
    wait_rows(f, g.floor_line, row_of(-50, zoom), "the floor at depth 50")

    # Back in close, once the hull has settled into the water.
    f.wheel(7)

    def hull_below(p, match):
        return p.crop(0, CANVAS_H // 2 + 3, CANVAS_W, 40).count(match, 2)
    f.wait_picture(lambda p: hull_below(p, hull_in_sea) > 150, 60, "the hull in the water")

    # Quick Water Fix draws the sea before the ship: the hull below the water
    # line shows in its own colour instead of through the sea. (Rigidity lies
    # between Ocean Depth and the check boxes.)
    covered = hull_below(f.canvas_shot(), hull)
    control("Tab", "Tab", "Tab", "space")
    shown = f.wait_picture(lambda p: hull_below(p, hull) > covered + 150, 30, "the ship in front of the sea")
    print("hull pixels below the water line (every 2nd): %d -> %d" % (covered, hull_below(shown, hull)))

    # Highlight Stress: overstretched springs turn pure red, and nothing else
    # is. Grabbing pulls the ship harder than its springs can follow, and
    # while it is held the check box alone decides whether they show red.
    def red(p):
        return p.count(lambda c: c[0] > 225 and c[1] < 40 and c[2] < 40, 1)
    check(red(f.canvas_shot()) == 0, "no red before highlighting")
    control("shift+Tab", "space")
    choose_tool(f, 1)
    time.sleep(0.3)
    f.move(60, 60)
    f.xdotool("mousedown", 1)
    try:
        f.wait_picture(lambda p: red(p) > 20, 30, "red springs")
        print("red pixels with stress highlighted: %d" % red(f.canvas_shot()))
        control("space")
        f.wait_picture(lambda p: red(p) == 0, 30, "red gone again")
    finally:
        f.xdotool("mouseup", 1)

    # The remaining sliders report too: Rigidity to 10, Water Pressure to 0,
    # Buoyancy to 10, Strength to 0.
    for keys in (("shift+Tab", "End"), ("shift+Tab", "shift+Tab", "Home"), ("shift+Tab", "shift+Tab", "End"),
                 ("shift+Tab", "Home")):
        control(*keys)

    # Closing hides the dialog; showing it again shows the same one, as left,
    # without applying anything: the sea stays flat where the ship is not.
    f.key("Escape", window=dialog)
    f.wait_window_gone(g.SETTINGS_TITLE)
    f.key("ctrl+s")
    again = f.wait_window(g.SETTINGS_TITLE)
    check(again == dialog, "one settings dialog")
    time.sleep(max(0.5, 4 * f.frame_time))
    check(count_lines(f, "Slider moved") == moved, "showing the dialog applies nothing")
    p = f.canvas_shot()
    rows = [g.sea_line(p, x) for x in edge_columns()[3:]]
    check(all(r == rows[0] and r is not None and abs(r - CANVAS_H / 2) <= 1 for r in rows),
          "the sea still flat after reopening: %s" % rows)


def test_window_icon(f):
    """The main window offers the desktop the program's icon in every size
    it is drawn for, pixel for pixel as packaging/icons holds them."""
    icons_script = runpy.run_path(os.path.join(SOURCE, "packaging", "make-icons.py"))
    offered = f.window_icons(f.window)
    print("icon sizes offered: %s" % sorted(offered))
    for size in icons_script["SIZES"]:
        check((size, size) in offered, "no %d pixel icon on the window" % size)
        width, height, rows = icons_script["read_png"](icons_script["icon_path"](
            os.path.join(SOURCE, "packaging", "icons"), size))
        check(offered[(size, size)] == rows, "the %d pixel icon differs from packaging/icons" % size)


def test_about_and_quit(f):
    f.key("F1")
    box = f.wait_window(g.ABOUT_TITLE)
    f.key("Return", window=box)
    f.wait_window_gone(g.ABOUT_TITLE)
    f.check_alive()

    # Quit through its accelerator; the program ends by itself, cleanly.
    f.key("alt+F4")
    status = f.wait_exit(60)
    errors = f.errors()
    check(status == 0, "exit status %s; stderr:\n%s" % (status, errors[-3000:]))
    # Leak detection is off in these runs (the toolkit keeps allocations to
    # the end); leaks are checked on the load path by scripts/soak.sh.
    for marker in ("AddressSanitizer", "runtime error:"):
        check(marker not in errors, "sanitizer report at exit:\n%s" % errors[-3000:])


# Tests that bring their own catalogue and start-up ship.
# The rest use the small floating box too, so that they stay quick in a
# sanitizer build; the start-up test and Quit take the shipped data.
WORLDS = {
    "smash_and_water": smash_world,
    "settings": floating_world,
    "camera": floating_world,
    "pause": floating_world,
    "grab": floating_world,
    "tool_released_elsewhere": floating_world,
    "zoom_limits": floating_world,
}

# Command-line arguments of the tests that start the program with some.
ARGUMENTS = {}

TESTS = {name[len("test_"):]: fn for name, fn in globals().items() if name.startswith("test_")}


def run(tests, worlds, arguments):
    """Runs the test named on the command line from tests (name to function)
    with its world (name to a prepare function) and program arguments."""
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("test", choices=sorted(tests))
    parser.add_argument("--flotsim", required=True)
    parser.add_argument("--keep")
    args = parser.parse_args()
    started = time.monotonic()
    f = g.Flotsim(args.flotsim, keep=args.keep, prepare=worlds.get(args.test), args=arguments.get(args.test, ()))
    try:
        print("flotsim up on display %s in %.1f s, canvas %s, a frame every %.3f s" %
              (f.x.display, time.monotonic() - started, f.canvas, f.frame_time))
        tests[args.test](f)
        f.check_alive() if args.test != "about_and_quit" else None
        print("%s passed in %.1f s" % (args.test, time.monotonic() - started))
        return 0
    except Exception:
        traceback.print_exc()
        try:
            f.screenshot().save_png(os.path.join(f.tmp, "failure.png"))
        except Exception:
            pass
        print("--- flotsim stdout (last lines):\n" + "\n".join(f.lines()[-20:]))
        print("--- flotsim stderr (end):\n" + f.errors()[-2000:])
        return 1
    finally:
        f.stop()


if __name__ == "__main__":
    sys.exit(run(TESTS, WORLDS, ARGUMENTS))
