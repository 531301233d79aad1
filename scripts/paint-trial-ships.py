#!/usr/bin/env python3
"""Paints ships the way new painters do, to check and sea-trial.

First attempts that sink for a reason a painter does not see (a solid block
of hull steel, a hollow steel hull with a cabin, an open timber rowing boat, a
raft of deck wood, a cruise ship on a hollow steel hull), ships painted by the
README's advice, a ferry whose plain cargo hold folds up under its
superstructure, a big cargo block plated in steel, and a picture painted one
colour step off the catalogue. Colours come from data/materials.json; only
the Python standard library is used.

Usage: scripts/paint-trial-ships.py [--out FOLDER]
Writes FOLDER/*.png (default: trial-ships/ in the working folder). Then, from
a folder holding data/materials.json:
    flotsim --check FOLDER/NAME.png
    flotsim --sea-trial FOLDER/NAME.png --seconds 120
"""

import argparse
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_ships", os.path.join(HERE, "make-ships.py"))
ships = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ships)
Picture = ships.Picture


def steel_block():
    """A solid block of Hull Steel: hull material has no lift of its own."""
    pic = Picture(60, 15)
    pic.rect(0, 0, 59, 14, "Hull Steel")
    return pic


def hollow_steel_hull():
    """A steel box two thick, empty inside, decked over, a cabin on top:
    empty pixels are not air."""
    pic = Picture(70, 24)
    pic.frame(0, 0, 69, 15, "Hull Steel", thickness=2)
    pic.rect(20, 16, 39, 23, "Superstructure Steel")
    pic.rect(23, 19, 26, 21, "Glass")
    pic.rect(33, 19, 36, 21, "Glass")
    return pic


def rowing_boat():
    """An open timber boat, planking one thick, nothing inside."""
    pic = Picture(40, 8)
    for x in range(40):
        # a shallow curve: the ends rise
        bottom = round(((x - 19.5) / 19.5) ** 4 * 5)
        pic.set(x, bottom, "Hull Timber")
        if x in (0, 39) or abs(x - 19.5) > 17:
            pic.rect(x, bottom, x, 7, "Hull Timber")
    pic.rect(9, 1, 30, 1, "Hull Timber")
    for x in (12, 20, 28):  # thwarts
        pic.rect(x - 1, 5, x + 1, 5, "Deck Wood")
    return pic


def raft():
    """Deck wood logs: it floats, but its whole underside is non-hull outline."""
    pic = Picture(40, 3)
    pic.rect(0, 0, 39, 2, "Deck Wood")
    return pic


def cruise_ship():
    """A long steel hull, two thick and empty inside, under five decks of
    white steel with rows of windows."""
    pic = Picture(110, 36)
    pic.frame(0, 0, 109, 13, "Hull Steel", thickness=2)
    for deck in range(5):
        y0 = 14 + deck * 4
        x0, x1 = 10 + deck * 4, 95 - deck * 3
        pic.rect(x0, y0, x1, y0 + 3, "Superstructure Steel")
        ships.window_band(pic, x0 + 2, x1 - 2, y0 + 1, y0 + 2)
    pic.rect(60, 34, 66, 35, "Painted Steel")  # funnel top
    return pic


def advised_barge():
    """As the README advises: plating two thick, a hull packed with cargo on
    an iron double bottom, an iron deck, a low solid deckhouse with windows."""
    pic = Picture(80, 22)
    pic.rect(0, 0, 79, 13, "Hull Steel")
    pic.rect(2, 2, 77, 13, "Cargo")
    pic.rect(2, 2, 77, 3, "Structural Iron")
    pic.rect(2, 13, 77, 13, "Structural Iron")
    pic.rect(50, 14, 67, 20, "Superstructure Steel")
    ships.window_band(pic, 52, 65, 17, 18)
    pic.rect(49, 21, 68, 21, "Painted Steel")
    return pic


def advised_cutter():
    """A smaller advised ship: timber planking two thick, deck wood and
    cargo inside, a solid steel wheelhouse."""
    pic = Picture(50, 16)
    shape = ships.hull_shape(46, 9, 2, 4, 2)
    inner = ships.paint_hull(pic, 2, shape, "Hull Timber", "Cargo", 2)
    for (x, y) in inner:
        if y % 3 == 0:
            pic.set(x, y, "Deck Wood")
    pic.rect(14, 10, 24, 14, "Superstructure Steel")
    ships.window_band(pic, 16, 22, 12, 13, width=2, gap=1)
    pic.rect(13, 15, 25, 15, "Painted Steel")
    return pic


def ferry():
    """120 x 42: a hull 24 deep plated with steel and filled plainly with
    cargo, under a three-deck superstructure of white and red steel on an
    iron deck; no glass, every neighbour within twice the other's mass."""
    pic = Picture(120, 42)
    pic.rect(0, 0, 119, 23, "Hull Steel")
    pic.rect(2, 2, 117, 23, "Cargo")
    pic.rect(2, 23, 117, 23, "Structural Iron")
    for deck, (x0, x1) in enumerate(((10, 109), (16, 103), (24, 95))):
        y0 = 24 + deck * 6
        pic.rect(x0, y0, x1, y0 + 5, "Superstructure Steel")
        pic.rect(x0, y0 + 5, x1, y0 + 5, "Painted Steel")
    return pic


def plated_block():
    """300 x 60 of cargo plated with steel two thick: it stands some 45 rows
    above the water."""
    pic = Picture(300, 60)
    pic.rect(0, 0, 299, 59, "Hull Steel")
    pic.rect(2, 2, 297, 59, "Cargo")
    return pic


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="trial-ships", help="folder for the pictures (default: trial-ships/)")
    args = parser.parse_args()
    colours = ships.read_catalogue(os.path.join(ships.DATA, "materials.json"))
    os.makedirs(args.out, exist_ok=True)
    painted = {
        "steel-block": steel_block(),
        "hollow-steel-hull": hollow_steel_hull(),
        "rowing-boat": rowing_boat(),
        "raft": raft(),
        "cruise-ship": cruise_ship(),
        "advised-barge": advised_barge(),
        "advised-cutter": advised_cutter(),
        "ferry": ferry(),
        "plated-block": plated_block(),
    }
    for name, pic in painted.items():
        pic.save(os.path.join(args.out, name + ".png"), colours)
        print(f"{name}.png: {pic.width} x {pic.height} pixels, {pic.count()} points")
    # One step of red off: the advised barge as a colour picker left it.
    shifted = {name: (min(r + 1, 255), g, b) for name, (r, g, b) in colours.items()}
    advised_barge().save(os.path.join(args.out, "off-by-one.png"), shifted)
    print("off-by-one.png: the advised barge, every colour one step of red off")


if __name__ == "__main__":
    main()
