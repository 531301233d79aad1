#!/usr/bin/env python3
"""Takes the README's screenshot of the running program.

    scripts/gui/screenshot.py path/to/build/app/flotsim docs/screenshot.png

Starts flotsim in its build folder under a private Xvfb (see flotsimgui.py)
and touches nothing: the program as a user first sees it, the whole start-up
ship in the start-up view. It waits until the ship has settled into the
water and saves the main window as a PNG.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import flotsimgui as g  # noqa: E402

# Simulated time for the ship to drop from the still water line, where it is
# loaded, and settle to its draft. A tick is 0.02 simulated seconds; under
# the software renderer it takes longer than 20 ms, so the wait counts ticks.
SETTLE_TICKS = 400


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    binary, target = sys.argv[1], sys.argv[2]
    f = g.Flotsim(binary)
    try:
        f.wait_output(r"^Loaded ship ")
        time.sleep(SETTLE_TICKS * max(f.frame_time, 0.02))
        x, y, w, h = f.geometry(f.window)
        f.screenshot().crop(x, y, w, h).save_png(target)
        print("saved %s (%dx%d)" % (target, w, h))
        return 0
    finally:
        f.stop()


if __name__ == "__main__":
    sys.exit(main())
