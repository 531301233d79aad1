#!/usr/bin/env python3
"""Paints Flotsim's application icons from the start-up ship picture.

Each icon is a rounded tile of sky with the ship floating on it, seen through
a half transparent sea below its waterline, the way the program draws a ship
in the water. The ship is scaled down with exact area weights, so the small
sizes stay a fair likeness. Only the Python standard library is used.

Usage: packaging/make-icons.py [--ship PICTURE] [--out FOLDER]
Writes FOLDER/SIZExSIZE/apps/APP_ID.png for every size in SIZES, the layout
of the hicolor icon theme; PICTURE is data/ship.png and FOLDER is
packaging/icons by default.
"""

import argparse
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
APP_ID = "io.github.flotsim.Flotsim"
SIZES = (16, 24, 32, 48, 64, 128, 256)  # the hicolor sizes desktops look up most

SKY = (135, 206, 250)  # the program's clear colour
SEA = (0, 64, 255)     # its sea colour, drawn at half opacity
SEA_ALPHA = 0.5
EMPTY = (255, 255, 255)  # the pictures' background: no material

MARGIN = 1 / 16        # tile inset from the icon's edge, of the icon size
CORNER = 1 / 6         # tile corner radius, of the icon size
SHIP_WIDTH = 0.94      # ship length, of the tile width
WATERLINE = 0.7        # waterline depth below the ship's top, of its height
CORNER_SAMPLES = 4     # samples per pixel each way at the tile's rounded edge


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


def ship_cells(rows):
    """The ship's pixels cropped to their bounding box, as (r, g, b, a) with
    the empty background made transparent."""
    solid = [[p if p[3] and p[:3] != EMPTY else (0, 0, 0, 0) for p in row] for row in rows]
    ys = [y for y, row in enumerate(solid) if any(p[3] for p in row)]
    xs = [x for x in range(len(solid[0])) if any(row[x][3] for row in solid)]
    if not ys:
        raise ValueError("the ship picture has no ship in it")
    return [row[xs[0]:xs[-1] + 1] for row in solid[ys[0]:ys[-1] + 1]]


def box_weights(source, target, offset, count):
    """For each of count output pixels starting at output position offset,
    the (source index, weight) pairs of the source pixels it covers when
    source pixels are spread evenly over target output pixels."""
    scale = source / target
    weights = []
    for i in range(count):
        lo, hi = (i - offset) * scale, (i + 1 - offset) * scale
        cover = []
        for s in range(max(0, int(lo)), min(source, int(hi) + 1)):
            w = min(hi, s + 1) - max(lo, s)
            if w > 0:
                cover.append((s, w / scale))
        weights.append(cover)
    return weights


def shrink(cells, left, top, width, height, size):
    """The ship laid into a size x size grid at (left, top) with the given
    width and height in pixels: premultiplied (r, g, b, a) floats, 0 to 1."""
    columns = box_weights(len(cells[0]), width, left, size)
    lines = box_weights(len(cells), height, top, size)
    grid = []
    for cover_y in lines:
        out = []
        for cover_x in columns:
            r = g = b = a = 0.0
            for sy, wy in cover_y:
                for sx, wx in cover_x:
                    p = cells[sy][sx]
                    w = wy * wx * p[3] / 255
                    r, g, b, a = r + w * p[0], g + w * p[1], b + w * p[2], a + w
            out.append((r / 255, g / 255, b / 255, min(a, 1.0)))
        grid.append(out)
    return grid


def tile_cover(x, y, size):
    """How much of pixel (x, y) the rounded tile covers, 0 to 1."""
    lo, hi, radius = size * MARGIN, size * (1 - MARGIN), size * CORNER
    inside = 0
    for i in range(CORNER_SAMPLES):
        for j in range(CORNER_SAMPLES):
            px = x + (i + 0.5) / CORNER_SAMPLES
            py = y + (j + 0.5) / CORNER_SAMPLES
            cx = min(max(px, lo + radius), hi - radius)
            cy = min(max(py, lo + radius), hi - radius)
            if lo <= px <= hi and lo <= py <= hi and (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2:
                inside += 1
    return inside / CORNER_SAMPLES ** 2


def icon(cells, size):
    """One icon as rows of (r, g, b, a) bytes."""
    tile = size * (1 - 2 * MARGIN)
    width = tile * SHIP_WIDTH
    height = width * len(cells) / len(cells[0])
    left, top = (size - width) / 2, (size - height) / 2
    waterline = top + WATERLINE * height
    ship = shrink(cells, left, top, width, height, size)
    rows = []
    for y in range(size):
        wet = min(max(y + 1 - waterline, 0.0), 1.0) * SEA_ALPHA  # share of the row under the sea
        row = []
        for x in range(size):
            r, g, b, a = ship[y][x]
            colour = [c + (1 - a) * s / 255 for c, s in zip((r, g, b), SKY)]
            colour = [(1 - wet) * c + wet * s / 255 for c, s in zip(colour, SEA)]
            cover = max(tile_cover(x, y, size), a)
            row.append(tuple(int(round(255 * c)) for c in colour) + (int(round(255 * cover)),))
        rows.append(row)
    return rows


def icon_path(folder, size):
    return os.path.join(folder, "%dx%d" % (size, size), "apps", APP_ID + ".png")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ship", default=os.path.join(HERE, "..", "data", "ship.png"),
                        help="ship picture (default: data/ship.png)")
    parser.add_argument("--out", default=os.path.join(HERE, "icons"), help="icon folder (default: packaging/icons)")
    args = parser.parse_args()
    cells = ship_cells(read_png(args.ship)[2])
    for size in SIZES:
        path = icon_path(args.out, size)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, size, size, icon(cells, size))
        print(os.path.relpath(path))


if __name__ == "__main__":
    main()
