#!/usr/bin/env python3
"""Paints Flotsim's sample ship pictures.

Each picture is a grid of materials drawn with a few shape helpers and saved
as an 8-bit RGB PNG in which every painted pixel has exactly the colour of its
material in data/materials.json; every other pixel is white, which is no
material, so it stays empty. Only the Python standard library is used.

Usage: scripts/make-ships.py [--out FOLDER]
Writes FOLDER/ship.png (the start-up ship) and FOLDER/ships/*.png; FOLDER is
the repository's data/ folder by default.
"""

import argparse
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
BACKGROUND = (255, 255, 255)


def read_catalogue(path):
    """Material name -> (r, g, b) from the catalogue; its // comment lines are
    dropped first, since the JSON module does not accept them."""
    import json

    with open(path, encoding="utf-8") as f:
        text = "\n".join(line for line in f if not line.lstrip().startswith("//"))
    colours = {}
    for entry in json.loads(text):
        digits = entry.get("colour", entry.get("color", "")).lstrip("#")
        colours[entry["name"]] = tuple(int(digits[i : i + 2], 16) for i in (0, 2, 4))
    if BACKGROUND in colours.values():
        raise SystemExit("white is a material colour; the pictures need it empty")
    return colours


class Picture:
    """A grid of material names, x from the left, y from the bottom row up
    (the way the loader counts), None for empty."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.cells = [[None] * width for _ in range(height)]

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def get(self, x, y):
        return self.cells[y][x] if self.inside(x, y) else None

    def set(self, x, y, material):
        if self.inside(x, y):
            self.cells[y][x] = material

    def rect(self, x0, y0, x1, y1, material):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.set(x, y, material)

    def frame(self, x0, y0, x1, y1, material, thickness=1):
        """The border of a rectangle, drawn inwards."""
        for t in range(thickness):
            self.rect(x0 + t, y0 + t, x1 - t, y0 + t, material)
            self.rect(x0 + t, y1 - t, x1 - t, y1 - t, material)
            self.rect(x0 + t, y0 + t, x0 + t, y1 - t, material)
            self.rect(x1 - t, y0 + t, x1 - t, y1 - t, material)

    def line(self, x0, y0, x1, y1, material):
        """A line one pixel wide whose pixels touch at least at corners, so
        springs run along it."""
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), material)

    def count(self):
        return sum(1 for row in self.cells for c in row if c is not None)

    def save(self, path, colours):
        rows = []
        for y in range(self.height - 1, -1, -1):  # PNG rows run from the top
            row = bytearray()
            for material in self.cells[y]:
                row += bytes(colours[material] if material else BACKGROUND)
            rows.append(bytes(row))
        write_png(path, self.width, self.height, rows)


def write_png(path, width, height, rows):
    """An 8-bit RGB PNG, no interlacing, every row with filter 0."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def hull_shape(length, depth, stern_rise, bow_rise, sheer, stern_sheer=0):
    """Bottom and top of the hull for each column of a hull `length` long:
    a flat keel, a bottom rising toward the stern and more steeply toward the
    bow, and a deck line that rises by `sheer` toward the bow and by
    `stern_sheer` toward the stern."""
    shape = []
    for i in range(length):
        t = i / (length - 1)
        bottom = 0.0
        if t < 0.15:
            bottom = stern_rise * ((0.15 - t) / 0.15) ** 2
        elif t > 0.75:
            bottom = bow_rise * ((t - 0.75) / 0.25) ** 1.6
        top = depth + sheer * max(0.0, (t - 0.6) / 0.4) ** 2 + stern_sheer * max(0.0, (0.25 - t) / 0.25) ** 2
        shape.append((int(round(bottom)), int(round(top))))
    return shape


def paint_hull(pic, x0, shape, plate, fill, thickness):
    """Paints the hull: plating `thickness` pixels thick along the bottom and
    sides, `fill` inside. Returns the set of inner cells."""
    inside = set()
    for i, (bottom, top) in enumerate(shape):
        for y in range(bottom, top + 1):
            inside.add((x0 + i, y))

    def solid(x, y):
        # Above the deck line counts as hull too, so the top edge gets no plating:
        # the deck covers it.
        i = x - x0
        if 0 <= i < len(shape):
            bottom, top = shape[i]
            return y >= bottom
        return False

    inner = set()
    for (x, y) in inside:
        near_outside = any(
            not solid(x + dx, y + dy) for dx in range(-thickness, thickness + 1) for dy in range(-thickness, thickness + 1)
        )
        if near_outside:
            pic.set(x, y, plate)
        else:
            pic.set(x, y, fill)
            inner.add((x, y))
    return inner


def column_spans(cells):
    """Lowest and highest y of the given cells in each column."""
    spans = {}
    for (x, y) in cells:
        low, high = spans.get(x, (y, y))
        spans[x] = (min(low, y), max(high, y))
    return spans


def railing(pic, x0, x1, deck, post, rail):
    """Posts every five pixels joined by a rail three pixels above the deck."""
    for x in range(x0, x1 + 1, 5):
        pic.rect(x, deck + 1, x, deck + 3, post)
    pic.rect(x0, deck + 3, x1, deck + 3, rail)


def window_band(pic, x0, x1, y0, y1, width=3, gap=2):
    """Glass panes `width` wide between wall mullions `gap` wide."""
    x = x0
    while x + width - 1 <= x1:
        pic.rect(x, y0, x + width - 1, y1, "Glass")
        x += width + gap


def cargo_hold(pic, cells, x0, x1):
    """A hold packed with crates on dunnage up to the deck: a soft structure
    keeps its shape only where it is solid, and any air under the waterline
    would let the sea in."""
    for (x, y) in cells:
        if x0 <= x <= x1:
            dunnage = (x - x0) % 9 == 8 or y % 6 == 0
            pic.set(x, y, "Deck Wood" if dunnage else "Cargo")


def coaster(length=72, depth=16, rises=(3, 3), house=(0.25, 0.57), fore_ballast=4):
    """The start-up ship: a small steel coaster, seen whole at the start-up
    view. The picture is 76 x 29 pixels, so it loads inside x -38..37 and
    y 0..28 and settles about eight deep.

    What keeps it level, dry and unbent on the start-up sea for ten minutes:
    a hull sixteen deep, packed solid and plated two thick, with the deck
    about eight above still water; a low, solid deckhouse; no thin or
    overhanging parts; and no point next to one more than twice as heavy
    (plating 2 and iron 1.5 meet cargo 1 and steel 0.8, never deck wood 0.6).
    A dry non-hull point under water is lifted by three times its weight, so
    heavy fill below the waterline lifts and weight above it presses down:
    the deckhouse stands aft, and iron ballast low in the bow levels the
    ship."""
    margin = 2
    pic = Picture(length + 2 * margin, depth + 13)
    shape = hull_shape(length, depth, stern_rise=rises[0], bow_rise=rises[1], sheer=3, stern_sheer=2)
    inner = paint_hull(pic, margin, shape, "Hull Steel", "Cargo", 2)
    spans = column_spans(inner)

    def at(fraction):
        return margin + int(length * fraction)

    # Holds of crates on dunnage over an iron double bottom two rows deep,
    # ballast over it in the bow, iron bulkheads and an iron deck. The
    # dunnage keeps clear of the iron and the plating.
    cargo_hold(pic, inner, margin, margin + length)
    for (x, y) in inner:
        above_keel = y - spans[x][0]
        if above_keel < 2 or (x > at(0.82) and above_keel < 2 + fore_ballast) or y == spans[x][1]:
            pic.set(x, y, "Structural Iron")
    for b in (at(0.15), at(0.5), at(0.82)):
        for (x, y) in inner:
            if x == b:
                pic.set(x, y, "Structural Iron")
    for (x, y) in inner:
        near = {pic.get(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
        if pic.get(x, y) == "Deck Wood" and not near <= {"Cargo", "Deck Wood"}:
            pic.set(x, y, "Cargo")
    # A raised forecastle of plating, hatch covers over the holds.
    for x in range(at(0.86), margin + length):
        top = shape[x - margin][1]
        pic.rect(x, top + 1, x, top + 2, "Hull Steel")
    for a, b in ((at(0.05), at(0.2)), (at(0.62), at(0.72))):
        for x in range(a, b + 1):
            pic.set(x, spans[x][1] + 1, "Painted Steel")

    # Deckhouse aft of midships: two solid levels with windows, the bridge
    # on top with a wide window under its roof, the funnel behind it.
    x0, x1 = at(house[0]), at(house[1])
    top = depth
    for _ in range(2):
        pic.rect(x0, top + 1, x1, top + 4, "Superstructure Steel")
        window_band(pic, x0 + 2, x1 - 2, top + 2, top + 2, width=2, gap=2)
        top += 4
    bridge = x0 + (x1 - x0) // 3
    pic.rect(bridge, top + 1, x1, top + 3, "Superstructure Steel")
    pic.rect(bridge + 2, top + 2, x1 - 1, top + 2, "Glass")
    pic.rect(bridge, top + 4, x1, top + 4, "Painted Steel")
    funnel = ("Painted Steel", "Painted Steel", "Structural Iron", "Machinery")
    for i, material in enumerate(funnel):
        pic.rect(x0 + 1, top + 1 + i, x0 + 4, top + 1 + i, material)
    # A short foremast.
    mast = at(0.8)
    pic.rect(mast, depth + 1, mast + 1, depth + 9, "Painted Steel")
    return pic


def decked_hull(size, x0, length, depth, rises, plate, fill, thickness):
    """A picture of `size` with a plated hull whose top row is a deck of
    wood; returns the picture and the columns' inner spans."""
    pic = Picture(*size)
    shape = hull_shape(length, depth, stern_rise=rises[0], bow_rise=rises[1], sheer=2)
    spans = column_spans(paint_hull(pic, x0, shape, plate, fill, thickness))
    for x, (low, high) in spans.items():
        pic.set(x, high, "Deck Wood")
    return pic, spans


def small_boat():
    """A wooden fishing boat, 80 long: timber planking over a hull thirteen
    deep packed with deck wood and fish boxes, a solid steel wheelhouse a
    little aft of midships and a mast two pixels thick forward.

    What holds: every part is solid and at least two pixels thick (a frame
    or mast one pixel thick folds over), the deck rides about four above
    still water, so no wave reaches it, and the wheelhouse stands where its
    weight keeps the boat level; a boat this long spans more than a wave
    length of the short waves, so they hardly pitch it."""
    length, depth, margin = 80, 13, 6
    pic, spans = decked_hull((length + 2 * margin, 32), margin, length, depth, (3, 4), "Hull Timber", "Deck Wood", 1)
    for x, (low, high) in spans.items():
        for y in range(low, high):
            pic.set(x, y, "Furniture" if y >= low + 6 and x % 7 in (0, 1) else "Deck Wood")

    def at(fraction):
        return margin + int(length * fraction)

    # Wheelhouse: solid steel walls round a band of windows, a red roof.
    x0, x1 = at(0.2), at(0.34)
    top = depth + 9
    pic.rect(x0, depth + 1, x1, top, "Superstructure Steel")
    window_band(pic, x0 + 2, x1 - 2, top - 4, top - 2)
    pic.rect(x0 - 1, top + 1, x1 + 1, top + 1, "Painted Steel")
    # Mast with a crosstree, forward.
    mast = at(0.7)
    pic.rect(mast, depth + 1, mast + 1, depth + 16, "Deck Wood")
    pic.rect(mast - 2, depth + 13, mast + 3, depth + 13, "Deck Wood")
    return pic


def dither(pic, cells, heavy, light):
    """Paints the cells as a checkerboard of a heavy and a light material,
    the heavy one where x + y is even, so that checkerboards painted side by
    side join without a seam."""
    for (x, y) in cells:
        pic.set(x, y, heavy if (x + y) % 2 == 0 else light)


def block(x0, y0, x1, y1):
    """The cells of the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
    return [(x, y) for y in range(min(y0, y1), max(y0, y1) + 1) for x in range(min(x0, x1), max(x0, x1) + 1)]


def big_freighter():
    """A container ship of more than 100,000 points for the benchmarks: a
    hull 680 long and 100 deep, containers stacked 80 high over most of its
    length and a bridge aft that rises above them, the funnel on top.

    What holds a ship this big: a block of one material standing more than
    about a dozen rows above the water shakes itself apart within a minute
    (nothing damps the part above the water); the same block painted as a
    checkerboard of a heavy and a light material, one at least five times as
    heavy as the other, holds. At less than four times (Machinery beside
    Painted Steel) a hull this big still buckles within a minute. So every
    part of this ship is such a checkerboard: heavy Machinery, Hull Steel or
    Structural Iron on one colour, and on the other the light material that
    gives the part its colour. A hull twice as long buckles along its length
    within two minutes, so this one is short and deep for its size; and the
    bridge leans on the container stacks, since a tall block standing alone
    sways and sags."""
    length, depth, margin = 680, 100, 6
    stacks, bridge_top = 80, 95
    pic = Picture(length + 2 * margin, depth + bridge_top + 20)
    shape = hull_shape(length, depth, stern_rise=depth // 5, bow_rise=depth // 2, sheer=6)
    inner = paint_hull(pic, margin, shape, "Hull Steel", "Cargo", 3)

    def at(fraction):
        return margin + int(length * fraction)

    dither(pic, inner, "Machinery", "Furniture")

    # Containers, 20 long and 8 high, in colours that change from box to box.
    colours = [("Machinery", "Rope"), ("Machinery", "Furniture"), ("Hull Steel", "Rope"),
               ("Machinery", "Deck Wood"), ("Structural Iron", "Rope"), ("Hull Steel", "Furniture")]
    x0, x1 = at(0.13), at(0.84)
    for k, cx in enumerate(range(x0, x1 - 19, 20)):
        for j, cy in enumerate(range(depth + 1, depth + stacks, 8)):
            cells = [c for c in block(cx, cy, cx + 19, cy + 7) if pic.get(*c) is None]
            dither(pic, cells, *colours[(5 * k + j) % len(colours)])

    # Bridge: grey steel with bands of windows, the funnel on its aft end.
    bx0, bx1 = at(0.04), x0 - 1
    top = depth + bridge_top
    dither(pic, block(bx0, depth + 1, bx1, top), "Structural Iron", "Rope")
    for wy in range(depth + 12, top - 4, 12):
        dither(pic, block(bx0 + 3, wy, bx1 - 3, wy + 2), "Machinery", "Glass")
    dither(pic, block(bx0 + 4, top + 1, bx0 + 15, top + 8), "Painted Steel", "Rope")
    dither(pic, block(bx0 + 4, top + 9, bx0 + 15, top + 11), "Machinery", "Rope")
    return pic


def disc(pic, cx, cy, r, material):
    """A filled disc of radius `r` around (cx, cy)."""
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                pic.set(x, y, material)


def locomotive(pic, x0, rail, facing):
    """A steam locomotive with its coal tender, 78 pixels long from x0,
    standing on the row `rail` with its chimney toward `facing` (+1 right,
    -1 left): iron frames, black boiler and wheels, a red cab and tender."""

    def rect(i0, y0, i1, y1, material):
        # i counts from the back of the tender.
        x = (lambda i: x0 + i) if facing > 0 else (lambda i: x0 + 77 - i)
        pic.rect(x(i0), rail + y0, x(i1), rail + y1, material)

    # Tender: three axles, a tank and a heap of coal.
    for i in (4, 12, 20):
        disc(pic, x0 + (i if facing > 0 else 77 - i), rail + 3, 2, "Machinery")
    rect(0, 6, 24, 7, "Structural Iron")
    rect(0, 8, 24, 17, "Painted Steel")
    for k, i in enumerate(range(2, 23)):
        rect(i, 18, i, 18 + min(k, 20 - k) // 3, "Machinery")
    # Engine: four driving wheels and a leading wheel under the frame.
    for i, r in ((34, 3), (44, 3), (54, 3), (64, 3), (73, 2)):
        disc(pic, x0 + (i if facing > 0 else 77 - i), rail + 1 + r, r, "Machinery")
    rect(26, 8, 77, 9, "Structural Iron")
    # Cab with a window under a steel roof.
    rect(26, 10, 37, 25, "Painted Steel")
    rect(29, 18, 34, 22, "Glass")
    rect(25, 26, 38, 27, "Hull Steel")
    # Boiler, smokebox door, chimney and steam dome.
    rect(38, 10, 72, 21, "Machinery")
    rect(73, 10, 76, 21, "Hull Steel")
    rect(67, 22, 71, 28, "Machinery")
    rect(66, 29, 72, 30, "Machinery")
    rect(50, 22, 54, 24, "Painted Steel")


def breaking_barge():
    """A long, low rail barge carrying a steam locomotive at each end, its
    hull joined amidships by a brittle weld seam. The heavy ends sag while
    the empty middle floats high, the seam cracks open from the deck down
    and the barge breaks in two; each half goes down locomotive first."""
    length, depth, margin = 300, 12, 10
    pic, spans = decked_hull((length + 2 * margin, 50), margin, length, depth, (4, 8), "Hull Steel", "Cargo", 1)
    # The seam: a slice three pixels wide from keel to deck.
    mid = margin + length // 2
    for x in range(mid - 1, mid + 2):
        for y in range(0, depth + 1):
            if pic.get(x, y):
                pic.set(x, y, "Weld Seam")
    # A level iron bed on the deck under each locomotive, rails on top.
    for x0, facing in ((margin + 6, -1), (margin + length - 84, 1)):
        rail = max(spans[x][1] for x in range(x0, x0 + 78)) + 1
        for x in range(x0 - 2, x0 + 80):
            pic.rect(x, spans[x][1] + 1, x, rail, "Structural Iron")
        locomotive(pic, x0, rail, facing)
    # Railings along the open deck, parted at the seam.
    railing(pic, margin + 90, mid - 4, depth, "Structural Iron", "Rope")
    railing(pic, mid + 4, margin + length - 91, depth, "Structural Iron", "Rope")
    return pic


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=DATA, help="folder for ship.png and ships/ (default: data/)")
    args = parser.parse_args()
    colours = read_catalogue(os.path.join(DATA, "materials.json"))
    os.makedirs(os.path.join(args.out, "ships"), exist_ok=True)
    ships = {
        "ship.png": coaster(),
        "ships/fishing-boat.png": small_boat(),
        "ships/breaking-barge.png": breaking_barge(),
        "ships/big-freighter.png": big_freighter(),
    }
    for name, pic in ships.items():
        pic.save(os.path.join(args.out, name), colours)
        print(f"{name}: {pic.width} x {pic.height} pixels, {pic.count()} points")


if __name__ == "__main__":
    main()
