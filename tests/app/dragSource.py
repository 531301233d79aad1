#!/usr/bin/python3
"""A window to drag files from, the way a file manager offers them, for
testing drop targets with real pointer events.

    dragSource.py X Y FILE...

Opens a window titled "Flotsim drag source" at screen position X, Y with one
row per file, ROW_HEIGHT pixels high, from the top. Pressing the left button
on a row and carrying the pointer to a window drags that file there through
GTK's drag and drop, as text/uri-list. Needs Debian's Python with python3-gi
and gir1.2-gtk-3.0 (scripts/install-deps.sh --tests), hence the fixed
interpreter path.
"""

import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TITLE = "Flotsim drag source"
ROW_WIDTH, ROW_HEIGHT = 200, 40


def row(path):
    uri = GLib.filename_to_uri(os.path.abspath(path), None)
    box = Gtk.EventBox()
    box.set_size_request(ROW_WIDTH, ROW_HEIGHT)
    box.add(Gtk.Label(label=os.path.basename(path)))
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get", lambda widget, context, data, info, time: data.set_uris([uri]))
    box.connect("drag-end", lambda *_: print("dragged %s" % uri, flush=True))
    return box


def main():
    x, y, files = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    window = Gtk.Window(title=TITLE)
    rows = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=0)
    for path in files:
        rows.pack_start(row(path), False, False, 0)
    window.add(rows)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
