"""Drives the real flotsim program in an X server, the way a person would.

A private Xvfb is started for each session (it picks a free display itself),
flotsim runs in its own folder with Mesa's software renderer, input comes
from xdotool as real X events, and the screen is read back with ImageMagick's
`import` as raw pixels. Only the Python standard library is used.

Set FLOTSIM_GUI_DISPLAY to an existing display (":0") to watch a session on a
desktop instead; without it the tests never touch the user's display.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

MAIN_TITLE = "Flotsim Alpha 1.2"
SETTINGS_TITLE = "Tolvek's Flotsim"
FILE_DIALOG_TITLE = "Select Ship Image"
ABOUT_TITLE = "Welcome to..."

SCREEN = (1024, 768)

# Colours the program draws, as 8-bit RGB. The sea is drawn half transparent
# over whatever lies below it, so what shows under the sea line is a blend.
SKY = (135, 206, 250)              # clear colour 0.529, 0.808, 0.98
SEA_RGB = (0, 64, 255)             # sea colour 0, 0.25, 1 at alpha 0.5
FLOOR = (128, 128, 128)            # sea floor 0.5 grey
LEAK = (0, 0, 255)                 # leaking points
STRESS = (255, 0, 0)               # overstretched springs
WATER_BLUE = (0, 0, 204)           # full points tend to 0, 0, 0.8


def under_sea(colour):
    """What a colour looks like under the half transparent sea."""
    return tuple((s + c) / 2 for s, c in zip(SEA_RGB, colour))


SEA_OVER_SKY = under_sea(SKY)
SEA_OVER_FLOOR = under_sea(FLOOR)


# Reads how the toolkit draws a line of text (see renderText.py); Debian's
# Python, which has the toolkit's bindings.
RENDER_TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "renderText.py")
# Ink: how much darker than the background a pixel of text is, 0 to 255.
# Drawn by the same toolkit in the same font, a text's pixels match its own
# drawing up to small differences of colour.
STRONG_INK, FAINT_INK = 160, 40
INK_TOLERANCE = 48


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class GuiError(AssertionError):
    pass


def die_with_parent():
    """Run in each child before it starts: the X server and the program end
    with the driver, even when a test runner kills the driver on a timeout."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_until(condition, timeout, what, interval=0.05):
    """Polls condition until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise GuiError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Picture:
    """A screenshot: width, height and packed RGB bytes, rows from the top."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def crop(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = 3 * (y * self.width + left)
            rows.append(self.data[start:start + 3 * width])
        return Picture(width, height, b"".join(rows))

    def pixels(self, step=1):
        """(x, y, colour) for every step-th pixel both ways."""
        for y in range(0, self.height, step):
            row = 3 * y * self.width
            for x in range(0, self.width, step):
                i = row + 3 * x
                yield x, y, (self.data[i], self.data[i + 1], self.data[i + 2])

    def count(self, match, step=1):
        return sum(1 for _, _, c in self.pixels(step) if match(c))

    def fraction(self, match, step=1):
        total = ((self.width + step - 1) // step) * ((self.height + step - 1) // step)
        return self.count(match, step) / total

    def save_png(self, path):
        write_png(path, self.width, self.height,
                  lambda x, y: self.pixel(x, y))


def parse_ppm(blob):
    """Reads a binary PPM (P6) with 8-bit samples."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos) + 1
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(blob[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise GuiError("unexpected picture format %r" % fields[:4])
    width, height = int(fields[1]), int(fields[2])
    pos += 1  # one whitespace byte ends the header
    return Picture(width, height, blob[pos:pos + 3 * width * height])


def write_png(path, width, height, colour_at):
    """Writes an 8-bit RGB PNG; colour_at(x, y) gives each pixel, y from the top."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            raw.extend(colour_at(x, y))

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload +
                struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


class XServer:
    """A private Xvfb on a display number of its own choosing."""

    def __init__(self, workdir):
        self.proc = None
        existing = os.environ.get("FLOTSIM_GUI_DISPLAY")
        if existing:
            self.display = existing
            return
        if not shutil.which("Xvfb"):
            raise GuiError("Xvfb is missing (scripts/install-deps.sh --tests installs it)")
        read_end, write_end = os.pipe()
        log = open(os.path.join(workdir, "xvfb.log"), "wb")
        # -noreset: by default the server resets itself whenever its last
        # client leaves, and a program connecting during that moment is
        # turned away; the first client here (xdotool, checking that the
        # server answers) leaves just before flotsim starts.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset", "+extension", "GLX"],
            pass_fds=(write_end,), stdout=log, stderr=log, stdin=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                raise GuiError("Xvfb did not report its display within 30 s")
            piece = os.read(read_end, 16)
            if not piece:
                raise GuiError("Xvfb ended before reporting its display")
            number += piece
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Flotsim:
    """One run of the program, its window and its standard output.

    binary is the built flotsim. It runs in its own folder, where the build
    placed data/materials.json and ship.png, unless prepare is given: then it
    runs in a fresh folder that prepare(folder) fills with its own catalogue
    and start-up ship. args are its command-line arguments.
    """

    def __init__(self, binary, keep=None, prepare=None, args=()):
        self.binary = os.path.abspath(binary)
        self.args = list(args)
        self.tmp = tempfile.mkdtemp(prefix="flotsim-gui-")
        self.keep = keep
        self.proc = None
        try:
            self.x = XServer(self.tmp)
        except BaseException:
            shutil.rmtree(self.tmp, ignore_errors=True)
            raise
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.x.display,
            "LIBGL_ALWAYS_SOFTWARE": "1",  # Mesa's software rasteriser, no GPU needed
            "LP_NUM_THREADS": "1",         # the machine is shared; keep the renderer to one core
            "NO_AT_BRIDGE": "1",           # no accessibility bus in a bare X server
            "GSETTINGS_BACKEND": "memory", # the file dialog's settings go nowhere
            "HOME": home,                  # nor do its recent files
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
        })
        env.pop("FLOTSIM_START_DIR", None)  # set by the installed launcher only
        # Toolkit and font libraries keep caches for the life of the process,
        # which the leak checker would report at exit; our own objects are
        # checked for leaks by the unit tests.
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        self.env = env
        self.stdout_path = os.path.join(self.tmp, "stdout.txt")
        self.stderr_path = os.path.join(self.tmp, "stderr.txt")
        workdir = os.path.dirname(self.binary)
        if prepare:
            workdir = os.path.join(self.tmp, "run")
            os.makedirs(os.path.join(workdir, "data"))
            prepare(workdir)
        self.workdir = workdir
        self.canvas = None
        self.text_drawings = {}  # text to its shape, as text_shapes gives it
        try:
            # The server answers before the program starts, so that a program
            # that cannot reach it points at the program.
            wait_until(lambda: self.run("xdotool", "getdisplaygeometry", check=False) != "", 30,
                       "the X server %s to answer" % self.x.display, interval=0.1)
            self.start()
            self.window = self.wait_window(MAIN_TITLE, 60)
            wait_until(self.find_canvas, 60, "the canvas to show a first frame")
            self.frame_time = self.measure_frame_time()
        except BaseException:
            print("--- on display %s, flotsim stderr:\n%s" % (self.x.display, self.errors()[-2000:]))
            self.stop()
            raise

    # --- process and output -------------------------------------------------

    def start(self):
        self.proc = subprocess.Popen(
            [self.binary] + self.args, cwd=self.workdir, env=self.env,
            stdin=subprocess.DEVNULL, preexec_fn=die_with_parent,
            stdout=open(self.stdout_path, "wb"), stderr=open(self.stderr_path, "wb"))

    def output(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def errors(self):
        if not os.path.exists(self.stderr_path):
            return ""
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def lines(self):
        return self.output().splitlines()

    def wait_output(self, pattern, count=1, timeout=30):
        """Waits until at least count lines match the regular expression."""
        regex = re.compile(pattern)

        def enough():
            self.check_alive()
            found = [line for line in self.lines() if regex.search(line)]
            return found if len(found) >= count else None

        return wait_until(enough, timeout, "%d line(s) matching %r" % (count, pattern))

    def check_alive(self):
        if self.proc.poll() is not None:
            raise GuiError("flotsim ended with status %s\n--- stderr:\n%s" %
                           (self.proc.returncode, self.errors()[-4000:]))

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise GuiError("flotsim did not end within %d s" % timeout)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.x.stop()
        if self.keep:
            shutil.rmtree(self.keep, ignore_errors=True)
            shutil.copytree(self.tmp, self.keep)
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- X helpers ------------------------------------------------------------

    def run(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        if check and result.returncode != 0:
            raise GuiError("%s failed: %s" % (" ".join(args), result.stderr.decode()))
        return result.stdout.decode()

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *[str(a) for a in args], check=check)

    def find_window(self, title):
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check=False)
        ids = out.split()
        return ids[0] if ids else None

    def wait_window(self, title, timeout=30):
        def found():
            self.check_alive()
            return self.find_window(title)
        return wait_until(found, timeout, "a window titled %r" % title, interval=0.1)

    def wait_window_gone(self, title, timeout=30):
        wait_until(lambda: self.find_window(title) is None, timeout, "window %r to close", interval=0.1)

    def window_name(self, window):
        return self.xdotool("getwindowname", window).strip()

    def window_icons(self, window):
        """The icons a window offers the desktop (_NET_WM_ICON): a dict from
        (width, height) to rows of (r, g, b, a), rows from the top."""
        out = self.run("xprop", "-len", "16000000", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                       "_NET_WM_ICON")
        if "=" not in out:
            return {}
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
        icons = {}
        while len(values) >= 2:
            width, height = values[0], values[1]
            argb = values[2:2 + width * height]
            if len(argb) != width * height:
                raise GuiError("_NET_WM_ICON ends inside its %dx%d icon" % (width, height))
            values = values[2 + width * height:]
            pixels = [((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255) for v in argb]
            icons[(width, height)] = [pixels[y * width:(y + 1) * width] for y in range(height)]
        return icons

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus(self, window):
        # No window manager runs, so focus is given to the window directly.
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys, window=None):
        self.focus(window or self.window)
        self.xdotool("key", "--delay", "30", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "10", text)

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60, check=True).stdout
        return parse_ppm(blob)

    # --- the canvas -------------------------------------------------------------

    def find_canvas(self):
        """Locates the GL canvas inside the main window from a screenshot.

        The canvas sits 5 pixels inside the window's client area, between the
        menu bar and the status line; the 5 pixel border around it is the
        window's plain background. So a pixel of the left border gives that
        background, and the canvas's top and bottom edges are where its left
        column turns into background going up and down from the middle.
        """
        x, y, w, h = self.geometry(self.window)
        shot = self.screenshot()
        middle = y + h // 2
        background = shot.pixel(x + 2, middle)
        left, right = x + 5, x + w - 5

        def canvas_at(row):
            return not close(shot.pixel(left + 1, row), background, 2)

        if not canvas_at(middle):
            return None  # nothing drawn yet
        top = middle
        while top > y and canvas_at(top - 1):
            top -= 1
        bottom = middle + 1
        while bottom < y + h and canvas_at(bottom):
            bottom += 1
        if bottom - top < 100:
            return None
        self.canvas = (left, top, right - left, bottom - top)
        return self.canvas

    def canvas_shot(self, shot=None):
        shot = shot or self.screenshot()
        return shot.crop(*self.canvas)

    def to_screen(self, cx, cy):
        """Canvas pixel to screen pixel."""
        return self.canvas[0] + int(round(cx)), self.canvas[1] + int(round(cy))

    def move(self, cx, cy):
        self.xdotool("mousemove", *self.to_screen(cx, cy))

    def drag(self, button, start, end, steps=10, hold=0.0):
        """Presses a button at start (canvas pixels), moves to end in steps, releases.

        Paced like a hand: the toolkit delivers pointer motion once per frame
        but buttons at once, so a release right behind the last motion would
        overtake it and the end of the drag would be lost.
        """
        self.move(*start)
        time.sleep(0.15)
        self.xdotool("mousedown", button)
        time.sleep(0.15)
        for i in range(1, steps + 1):
            t = i / steps
            self.move(start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t)
            time.sleep(0.05)
        time.sleep(0.3 + hold)
        self.xdotool("mouseup", button)

    def wheel(self, notches, at=None):
        """Turns the wheel over the canvas: positive notches away from the user."""
        self.move(*(at or (self.canvas[2] / 2, self.canvas[3] / 2)))
        button = 4 if notches > 0 else 5
        for _ in range(abs(notches)):
            self.xdotool("click", button)

    # --- the status line --------------------------------------------------------

    def text_shapes(self, *texts):
        """How the toolkit draws each text: lists of (dy, dx, ink) for its
        pixels, from the top-left of its inked box, ink 0 to 255."""
        shapes = self.text_drawings
        missing = [t for t in texts if t not in shapes]
        if missing:
            out = subprocess.run(["/usr/bin/python3", RENDER_TEXT] + missing, env=self.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=60, check=True).stdout.decode().splitlines()
            for text, line in zip(missing, out):
                fields = line.split()
                rows = [bytes.fromhex(r) for r in fields[2:]]
                inked = [(y, x) for y, row in enumerate(rows) for x, v in enumerate(row) if v >= FAINT_INK]
                top, left = min(y for y, _ in inked), min(x for _, x in inked)
                bottom, right = max(y for y, _ in inked), max(x for _, x in inked)
                shapes[text] = [(y - top, x - left, rows[y][x]) for y in range(top, bottom + 1)
                                for x in range(left, right + 1)]
        return [shapes[t] for t in texts]

    def status_band(self, shot=None):
        """The window below the canvas and its border: the status line."""
        shot = shot or self.screenshot()
        x, y, w, h = self.geometry(self.window)
        top = self.canvas[1] + self.canvas[3] + 5
        return shot.crop(x, top, w, y + h - top)

    def status_shows(self, texts, shot=None):
        """Whether the status line shows each text (a list of booleans):
        somewhere every pixel of it is inked as in the text's own drawing."""
        band = self.status_band(shot)
        counts = {}
        for _, _, c in band.pixels():
            counts[c] = counts.get(c, 0) + 1
        background = max(counts, key=counts.get)

        def luma(c):
            return (299 * c[0] + 587 * c[1] + 114 * c[2]) // 1000

        ink = [[max(0, luma(background) - luma(band.pixel(x, y))) for x in range(band.width)]
               for y in range(band.height)]
        found = []
        for shape in self.text_shapes(*texts):
            height = 1 + max(dy for dy, _, _ in shape)
            width = 1 + max(dx for _, dx, _ in shape)
            anchor = next((dy, dx) for dy, dx, v in shape if v >= STRONG_INK)

            def fits(y, x):
                return all(abs(ink[y + dy][x + dx] - v) <= INK_TOLERANCE for dy, dx, v in shape)

            found.append(any(ink[y + anchor[0]][x + anchor[1]] >= FAINT_INK and fits(y, x)
                             for y in range(band.height - height + 1) for x in range(band.width - width + 1)))
        return found

    def wait_status(self, *texts, timeout=30):
        """Waits until the status line shows every text."""
        def shown():
            self.check_alive()
            return all(self.status_shows(list(texts)))
        try:
            wait_until(shown, timeout, "the status line to show %s" % (texts,), interval=0.2)
        except GuiError:
            self.status_band().save_png(os.path.join(self.tmp, "status.png"))
            raise

    def wait_picture(self, condition, timeout, what, interval=0.1):
        """Polls canvas screenshots until condition(picture) holds; returns that picture."""
        def check():
            self.check_alive()
            picture = self.canvas_shot()
            return picture if condition(picture) else None
        return wait_until(check, timeout, what, interval)

    def wait_change(self, before, timeout=30):
        """Waits for a frame that differs from an earlier canvas picture."""
        return self.wait_picture(lambda p: p.data != before.data, timeout, "the picture to change")

    def measure_frame_time(self, changes=4):
        """Seconds between frames while the world runs, as seen from outside
        (a sanitizer build draws several times slower than a normal one)."""
        start = time.monotonic()
        previous = self.canvas_shot()
        for _ in range(changes):
            previous = self.wait_change(previous, 60)
        return (time.monotonic() - start) / changes

    def wait_still(self, timeout=60):
        """Waits until two canvas pictures taken several frames apart are
        identical: the world is paused and the last input has been handled."""
        gap = max(0.3, 4 * self.frame_time)
        deadline = time.monotonic() + timeout
        last = self.canvas_shot()
        while True:
            time.sleep(gap)
            self.check_alive()
            picture = self.canvas_shot()
            if picture.data == last.data:
                return picture
            if time.monotonic() > deadline:
                raise GuiError("timed out after %.0f s waiting for the picture to stand still" % timeout)
            last = picture

    # --- the program's own facts ---------------------------------------------

    def material_colours(self):
        """Material colours as the program printed them, as 8-bit RGB."""
        colours = {}
        for line in self.lines():
            m = re.match(r'Adding new material: "(.*)" \(([^)]*)\)', line)
            if m:
                parts = [float(v) for v in m.group(2).split(",")]
                colours[m.group(1)] = tuple(int(round(v * 255)) for v in parts)
        return colours


def remembered(match):
    """A colour test that answers each distinct colour once; pictures repeat colours a lot."""
    answers = {}

    def test(c):
        answer = answers.get(c)
        if answer is None:
            answer = answers[c] = match(c)
        return answer

    return test


def is_colour(colour, tolerance):
    return lambda c: close(c, colour, tolerance)


def is_material(colours, tolerance=2):
    """Exactly some material's colour, up to rounding: dry and not under the sea."""
    palette = list(colours.values())
    return remembered(lambda c: any(close(c, m, tolerance) for m in palette))


def is_wet(colours, least=0.3, tolerance=8):
    """A pixel of some material shifted toward water blue by at least `least`
    of the way, seen directly or through the sea."""
    palette = list(colours.values())

    def wet_as(c, m):
        d = [b - a for a, b in zip(m, WATER_BLUE)]
        norm = sum(v * v for v in d)
        if norm == 0:
            return False
        w = sum((x - a) * v for x, a, v in zip(c, m, d)) / norm
        if not least <= w <= 1.05:
            return False
        return all(abs(x - (a + w * v)) <= tolerance for x, a, v in zip(c, m, d))

    def match(c):
        through_sea = tuple(2 * x - s for x, s in zip(c, SEA_RGB))
        return any(wet_as(c, m) or wet_as(through_sea, m) for m in palette)

    return remembered(match)


def sea_line(picture, x, tolerance=6):
    """Canvas row where the sky meets the sea in column x, or None when
    something else stands there."""
    for y in range(1, picture.height):
        if close(picture.pixel(x, y), SEA_OVER_SKY, tolerance):
            return y if close(picture.pixel(x, y - 1), SKY, tolerance) else None
    return None


def floor_line(picture, x, tolerance=6):
    """Canvas row where the sea over the sky meets the sea over the floor in
    column x, or None."""
    for y in range(1, picture.height):
        if close(picture.pixel(x, y), SEA_OVER_FLOOR, tolerance):
            return y if close(picture.pixel(x, y - 1), SEA_OVER_SKY, tolerance) else None
    return None


def centroid(picture, match, step=2):
    xs = ys = n = 0
    for x, y, c in picture.pixels(step):
        if match(c):
            xs += x
            ys += y
            n += 1
    return (xs / n, ys / n, n) if n else None
