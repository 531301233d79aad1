#!/usr/bin/env python3
"""Takes the README's screenshot of the running program.

    scripts/gui/screenshot.py path/to/build/app/flotsim docs/screenshot.png

Starts flotsim in its build folder under a private Xvfb (see flotsimgui.py),
steps back far enough to show the whole start-up ship, opens the settings
dialog beside the main window, lets the ship settle into the water for a
moment and saves both windows as one PNG.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import flotsimgui as g  # noqa: E402

SETTLE_SECONDS = 2.0  # the ship has sat down in the water by then


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    binary, target = sys.argv[1], sys.argv[2]
    f = g.Flotsim(binary)
    try:
        f.wheel(-5)
        f.key("ctrl+s")
        dialog = f.wait_window(g.SETTINGS_TITLE)
        x, y, w, h = f.geometry(f.window)
        f.xdotool("windowmove", "--sync", dialog, x + w + 4, y)
        f.focus(f.window)
        time.sleep(SETTLE_SECONDS)
        dx, dy, dw, dh = f.geometry(dialog)
        shot = f.screenshot()
        right = max(x + w, dx + dw)
        bottom = max(y + h, dy + dh)
        shot.crop(x, y, right - x, bottom - y).save_png(target)
        print("saved %s (%dx%d)" % (target, right - x, bottom - y))
        return 0
    finally:
        f.stop()


if __name__ == "__main__":
    sys.exit(main())
