#!/usr/bin/python3
"""Renders lines of text as the desktop toolkit draws them in a window, for
finding them in screenshots.

    renderText.py TEXT...

Each text is laid out in a plain GTK label, in the toolkit's default font
and theme, which is how the program's status line draws too. Prints one
line per text: width, height, then the rows of ink (how much darker than
the background each pixel is, 0 to 255) as hexadecimal, one row a field.
Needs a display, and Debian's Python with python3-gi and gir1.2-gtk-3.0
(scripts/install-deps.sh --tests), hence the fixed interpreter path.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def render(text):
    window = Gtk.OffscreenWindow()
    window.add(Gtk.Label(label=text))
    window.show_all()
    while Gtk.events_pending():
        Gtk.main_iteration()
    picture = window.get_pixbuf()
    width, height = picture.get_width(), picture.get_height()
    stride, channels = picture.get_rowstride(), picture.get_n_channels()
    data = picture.get_pixels()

    def luma(x, y):
        i = y * stride + x * channels
        return (299 * data[i] + 587 * data[i + 1] + 114 * data[i + 2]) // 1000

    background = luma(0, 0)
    rows = [bytes(max(0, min(255, background - luma(x, y))) for x in range(width)).hex() for y in range(height)]
    window.destroy()
    return "%d %d %s" % (width, height, " ".join(rows))


def main():
    for text in sys.argv[1:]:
        print(render(text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
