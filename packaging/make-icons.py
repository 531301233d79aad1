#!/usr/bin/env python3
"""Paints Flotsim's application icons: a small cargo ship on a wave, on a
rounded tile of sky.

The sizes from 32 pixels up are drawn from shapes, each pixel sampled
SAMPLES x SAMPLES times for smooth edges; a shape that small would blur at 16
and 24 pixels, so those two are drawn pixel by pixel below, for their size.
The sea lies half transparent over the ship's bottom, as the program draws
it. Only the Python standard library is used.

Usage: packaging/make-icons.py [--out FOLDER]
Writes FOLDER/SIZExSIZE/apps/APP_ID.png for every size in SIZES, the layout
of the hicolor icon theme; FOLDER is packaging/icons by default.
"""

import argparse
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
APP_ID = "io.github.flotsim.Flotsim"
SIZES = (16, 24, 32, 48, 64, 128, 256)  # the hicolor sizes desktops look up most

# Colours, 8-bit RGB: the program's sky and sea and materials of the sample
# ships.
SKY = (135, 206, 250)      # the program's clear colour
SEA = (0, 64, 255)         # its sea colour, drawn at half opacity
SEA_ALPHA = 0.5
HULL = (60, 70, 85)        # hull steel
DECK = (200, 155, 95)      # deck wood
WHITE = (235, 235, 230)    # superstructure steel
RED = (210, 40, 40)        # painted steel
BLACK = (40, 40, 40)       # machinery, the funnel's top
GLASS = (150, 210, 240)    # windows
FOAM = (225, 240, 255)     # the wave's crest

MARGIN = 1 / 16            # tile inset from the icon's edge, of the icon size
CORNER = 1 / 6             # tile corner radius, of the icon size
SAMPLES = 4                # samples per pixel each way


def under_sea(colour):
    return tuple(int(round((1 - SEA_ALPHA) * c + SEA_ALPHA * s)) for c, s in zip(colour, SEA))


# Pixel art for the small sizes: one character a pixel, rows from the top.
PALETTE = {
    ".": None,  # outside the tile: transparent
    "s": SKY,
    "w": under_sea(SKY),
    "f": FOAM,
    "h": HULL,
    "H": under_sea(HULL),
    "d": DECK,
    "W": WHITE,
    "r": RED,
    "k": BLACK,
    "g": GLASS,
}

SMALL = {
    16: [
        "................",
        "..ssssssssssss..",
        ".ssssssssssssss.",
        ".ssssssssssskss.",
        ".sssssssskkskss.",
        ".ssssWWssrrskss.",
        ".sssWggWsrrskss.",
        ".sssWWWWWrrWkss.",
        ".sdddddddddddds.",
        ".shhhhhhhhhhhhs.",
        ".fshhhhhhhhhhsf.",
        ".wwwHHHHHHHHwww.",
        ".wwwwwwwwwwwwww.",
        ".wwwwwwwwwwwwww.",
        "..wwwwwwwwwwww..",
        "................",
    ],
    24: [
        "........................",
        "..ssssssssssssssssssss..",
        ".ssssssssssssssssssssss.",
        ".ssssssssssssssssssssss.",
        ".ssssssssssssssssskssss.",
        ".sssssssssssskkssskssss.",
        ".sssssssssssskkssskssss.",
        ".sssssssWWWssrrssskssss.",
        ".sssssssWgWssrrssskssss.",
        ".sssssWWWWWWsrrssskssss.",
        ".sssssWgWgWgWrrssskssss.",
        ".sssssWWWWWWWrrWWsksdds.",
        ".ssddddddddddddddddddds.",
        ".sshhhhhhhhhhhhhhhhhhhs.",
        ".ssshhhhhhhhhhhhhhhhhss.",
        ".ffsrrrrrrrrrrrrrrrrrff.",
        ".wfwwHHHHHHHHHHHHHHHwfw.",
        ".wwwwwHHHHHHHHHHHHHwwww.",
        ".wwwwwwwwwwwwwwwwwwwwww.",
        ".wwwwwwwwwwwwwwwwwwwwww.",
        ".wwwwwwwwwwwwwwwwwwwwww.",
        ".wwwwwwwwwwwwwwwwwwwwww.",
        "..wwwwwwwwwwwwwwwwwwww..",
        "........................",
    ],
}

def read_png(path):
    """Reads an 8-bit, non-interlaced PNG; returns (width, height, rows of
    (r, g, b, a) tuples from the top)."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos, idat, palette, alphas = 8, b"", [], b""
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        data = blob[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", data)
        elif kind == b"PLTE":
            palette = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
        elif kind == b"tRNS":
            alphas = data
        elif kind == b"IDAT":
            idat += data
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour_type)
    if depth != 8 or interlace or channels is None:
        raise ValueError("%s: only 8-bit, non-interlaced PNG pictures are read" % path)
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        row = unfilter(raw[start], bytearray(raw[start + 1:start + 1 + stride]), previous, channels)
        rows.append([pixel(row[x * channels:(x + 1) * channels], colour_type, palette, alphas)
                     for x in range(width)])
        previous = row
    return width, height, rows


def unfilter(kind, row, previous, step):
    """Undoes one of the five PNG row filters in place."""
    for i in range(len(row)):
        left = row[i - step] if i >= step else 0
        up = previous[i]
        corner = previous[i - step] if i >= step else 0
        if kind == 1:
            row[i] = (row[i] + left) & 0xFF
        elif kind == 2:
            row[i] = (row[i] + up) & 0xFF
        elif kind == 3:
            row[i] = (row[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            guess = left + up - corner
            near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
            row[i] = (row[i] + near[2]) & 0xFF
    return row


def pixel(values, colour_type, palette, alphas):
    if colour_type == 3:
        index = values[0]
        return palette[index] + (alphas[index] if index < len(alphas) else 255,)
    if colour_type in (0, 4):
        grey = values[0]
        return (grey, grey, grey, values[1] if colour_type == 4 else 255)
    return tuple(values) + (() if colour_type == 6 else (255,))


def write_png(path, width, height, rows):
    """An 8-bit RGBA PNG; rows are lists of (r, g, b, a) from the top."""
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def tile_inside(px, py, size):
    """Whether a point lies on the rounded tile, in pixels."""
    lo, hi, radius = size * MARGIN, size * (1 - MARGIN), size * CORNER
    if not (lo <= px <= hi and lo <= py <= hi):
        return False
    cx = min(max(px, lo + radius), hi - radius)
    cy = min(max(py, lo + radius), hi - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2


def wave(x):
    """Height of the sea surface at x, both in units of the icon's size from
    its top left corner."""
    return 0.655 + 0.03 * math.sin(2 * math.pi * (1.4 * x + 0.15))


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def hull(x, y):
    """The hull: a deck line with a raised bow, a sloping stem and stern."""
    if not 0.5 <= y <= 0.71:
        return False
    depth = (y - 0.5) / 0.21
    stern = 0.16 + 0.08 * depth
    bow = 0.87 - 0.12 * depth ** 1.5
    return stern <= x <= bow


def windows(x0, x1, y0, y1, count):
    """A row of window panes across x0 .. x1."""
    step = (x1 - x0) / count
    return lambda x, y: y0 <= y <= y1 and x0 <= x <= x1 and (x - x0) % step >= step * 0.35


# The ship, drawn in this order over the sky, in units of the icon's size.
SHAPES = [
    (BLACK, box(0.745, 0.27, 0.765, 0.5)),     # foremast
    (WHITE, box(0.27, 0.36, 0.5, 0.5)),        # deckhouse
    (WHITE, box(0.31, 0.29, 0.46, 0.36)),      # bridge
    (GLASS, windows(0.325, 0.455, 0.31, 0.34, 4)),
    (GLASS, windows(0.29, 0.49, 0.395, 0.43, 5)),
    (RED, box(0.53, 0.26, 0.6, 0.5)),          # funnel
    (BLACK, box(0.53, 0.26, 0.6, 0.3)),
    (HULL, hull),
    (DECK, lambda x, y: hull(x, y) and y <= 0.525),
    (RED, lambda x, y: hull(x, y) and 0.6 <= y <= 0.63),  # boot top, half under the wave
]


def colour_at(x, y):
    """Colour of the scene at a point (units of the icon's size), sea over
    the ship below the wave, a strip of foam on its crest."""
    colour = SKY
    for shape_colour, inside in SHAPES:
        if inside(x, y):
            colour = shape_colour
    surface = wave(x)
    if y >= surface:
        colour = under_sea(colour)
    if surface <= y <= surface + 0.018 and not hull(x, y):
        colour = FOAM
    return colour


def drawn_icon(size):
    """An icon from the shapes, as rows of (r, g, b, a) bytes."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total, inside = [0, 0, 0], 0
            for j in range(SAMPLES):
                for i in range(SAMPLES):
                    sx = px + (i + 0.5) / SAMPLES
                    sy = py + (j + 0.5) / SAMPLES
                    if not tile_inside(sx, sy, size):
                        continue
                    inside += 1
                    for k, c in enumerate(colour_at(sx / size, sy / size)):
                        total[k] += c
            if inside == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(t / inside)) for t in total) +
                           (int(round(255 * inside / SAMPLES ** 2)),))
        rows.append(row)
    return rows


def painted_icon(size):
    """A small icon from its pixel art."""
    art = SMALL[size]
    if len(art) != size or any(len(line) != size for line in art):
        raise ValueError("the %d pixel art is not %d x %d" % (size, size, size))
    return [[PALETTE[c] + (255,) if PALETTE[c] else (0, 0, 0, 0) for c in line] for line in art]


def icon(size):
    return painted_icon(size) if size in SMALL else drawn_icon(size)


def icon_path(folder, size):
    return os.path.join(folder, "%dx%d" % (size, size), "apps", APP_ID + ".png")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(HERE, "icons"), help="icon folder (default: packaging/icons)")
    args = parser.parse_args()
    for size in SIZES:
        path = icon_path(args.out, size)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, size, size, icon(size))
        print(os.path.relpath(path))


if __name__ == "__main__":
    main()
