#!/usr/bin/env python3
"""Runs a command in a private Xvfb and returns its exit status.

    scripts/gui/inXvfb.py COMMAND [ARGUMENT...]

The server picks a free display number itself, so several can run side by
side; Mesa's software renderer is selected for the command.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flotsimgui  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="inXvfb-") as workdir:
        server = flotsimgui.XServer(workdir)
        try:
            env = dict(os.environ, DISPLAY=server.display, LIBGL_ALWAYS_SOFTWARE="1")
            return subprocess.call(sys.argv[1:], env=env)
        finally:
            server.stop()


if __name__ == "__main__":
    sys.exit(main())
