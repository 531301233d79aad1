#!/usr/bin/env python3
"""Checks of Flotsim as it is installed and packaged.

    packagingTests.py TEST --build BUILD --cmake CMAKE --cpack CPACK --app-id ID --version VERSION

TEST is one of:
  icons    the committed icons are what packaging/make-icons.py paints now
  install  `cmake --install` into a temporary prefix puts exactly the expected
           files there; the desktop entry and the metainfo pass their
           validators and name files that exist
  launch   the installed program, started the way its desktop entry says from
           an unrelated folder under Xvfb, loads and shows the start-up ship,
           or the picture named by a path relative to that folder; the bare
           program started there does not, so the check can tell
  deb      `cpack -G DEB` makes a package whose dependencies name the
           wxWidgets, jsoncpp and GL libraries, whose files are the installed
           ones (the launcher in /usr/games), on which lintian reports no
           error or warning, and whose manual page `man flotsim` shows
"""

import argparse
import configparser
import gzip
import os
import re
import runpy
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
ICONS = runpy.run_path(os.path.join(SOURCE, "packaging", "make-icons.py"))
LOADED_SHIP = r"^Loaded ship .*\b[1-9][0-9]* points"
MISSING_FILE = r"^Error: could not open file"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*command, cwd=None):
    """Runs a command; fails with its output when it does not succeed."""
    check(shutil.which(str(command[0])), "%s is missing (scripts/install-deps.sh --tests installs it)" % command[0])
    result = subprocess.run([str(c) for c in command], cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=240)
    output = result.stdout.decode("utf-8", "replace")
    check(result.returncode == 0, "%s failed (%d):\n%s" % (" ".join(map(str, command)), result.returncode, output))
    return output


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG file" % path)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def files_below(root):
    """Every file and link below root, as paths relative to it."""
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


class Install:
    """Flotsim installed into a fresh temporary prefix."""

    def __init__(self, args, tmp):
        self.args = args
        self.prefix = os.path.join(tmp, "prefix")
        run(args.cmake, "--install", args.build, "--prefix", self.prefix)
        self.desktop_file = self.path("share/applications/%s.desktop" % args.app_id)
        self.metainfo_file = self.path("share/metainfo/%s.metainfo.xml" % args.app_id)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def entry(self):
        """The desktop entry's [Desktop Entry] group."""
        parser = configparser.RawConfigParser(interpolation=None)
        parser.optionxform = str  # keys are case-sensitive
        parser.read(self.desktop_file, encoding="utf-8")
        return parser["Desktop Entry"]

    def command(self):
        """The entry's command line as a desktop would run it: field codes
        dropped, the program looked up on a PATH that has the prefix's bin
        folder first."""
        words = [w for w in shlex.split(self.entry()["Exec"]) if not re.fullmatch(r"%[a-zA-Z%]", w)]
        search = os.pathsep.join([self.path("bin"), os.environ.get("PATH", "")])
        program = shutil.which(words[0], path=search)
        check(program is not None, "Exec program %r is not on PATH" % words[0])
        return [program] + words[1:]


# --- the tests ---------------------------------------------------------------------


def test_icons(args, tmp):
    run(sys.executable, os.path.join(SOURCE, "packaging", "make-icons.py"), "--out", tmp)
    committed = os.path.join(SOURCE, "packaging", "icons")
    for size in ICONS["SIZES"]:
        fresh_path = ICONS["icon_path"](tmp, size)
        kept_path = ICONS["icon_path"](committed, size)
        check(os.path.exists(kept_path), "%s is missing; run packaging/make-icons.py" % kept_path)
        fresh = ICONS["read_png"](fresh_path)
        kept = ICONS["read_png"](kept_path)
        check(kept[:2] == (size, size), "%s is %dx%d" % ((kept_path,) + kept[:2]))
        # Pixels, not bytes: another zlib may pack the same picture differently.
        check(kept == fresh, "%s is not what packaging/make-icons.py paints now; run it again" % kept_path)
    extra = files_below(committed) - {os.path.relpath(ICONS["icon_path"](committed, s), committed)
                                      for s in ICONS["SIZES"]}
    check(not extra, "packaging/icons holds files the script does not make: %s" % sorted(extra))
    print("%d icon sizes up to date" % len(ICONS["SIZES"]))


def expected_files(app_id, launcher="bin/flotsim"):
    """Every file an installation holds, relative to the prefix."""
    ships = os.path.join(SOURCE, "data", "ships")
    files = {
        launcher,
        "share/man/man6/flotsim.6.gz",
        "share/doc/flotsim/copyright",
        "share/doc/flotsim/changelog.gz",
        "libexec/flotsim/flotsim",
        "share/flotsim/ship.png",
        "share/flotsim/data/materials.json",
        "share/applications/%s.desktop" % app_id,
        "share/metainfo/%s.metainfo.xml" % app_id,
    }
    files |= {"share/flotsim/data/ships/" + name for name in os.listdir(ships) if name.endswith(".png")}
    files |= {os.path.relpath(ICONS["icon_path"]("share/icons/hicolor", size)) for size in ICONS["SIZES"]}
    return files


def test_install(args, tmp):
    inst = Install(args, tmp)
    installed = files_below(inst.prefix)
    expected = expected_files(args.app_id)
    check(installed == expected, "installed files differ from the expected layout:\n  missing %s\n  extra %s" %
          (sorted(expected - installed), sorted(installed - expected)))
    for program in ("bin/flotsim", "libexec/flotsim/flotsim"):
        check(os.stat(inst.path(program)).st_mode & stat.S_IXUSR, "%s is not executable" % program)
    with open(inst.path("libexec/flotsim/flotsim"), "rb") as f:
        check(f.read(4) == b"\x7fELF", "libexec/flotsim/flotsim is not the program")

    print(run("desktop-file-validate", inst.desktop_file) or "desktop-file-validate: no remarks")
    print(run("appstreamcli", "validate", "--no-net", inst.metainfo_file).strip())

    # The desktop entry's command, icon and working folder; file managers
    # offer it for PNG pictures and pass the file.
    entry = inst.entry()
    check(entry["Exec"].split()[1:] == ["%f"], "Exec is %r, not the command with %%f" % entry["Exec"])
    check("image/png" in entry.get("MimeType", "").split(";"), "MimeType is %r" % entry.get("MimeType"))
    check(inst.command()[0] == inst.path("bin/flotsim"), "Exec runs %s, not the installed launcher"
          % inst.command()[0])
    check(entry["Icon"] == args.app_id, "Icon is %r" % entry["Icon"])
    for size in ICONS["SIZES"]:
        icon = ICONS["icon_path"](inst.path("share/icons/hicolor"), size)
        check(png_size(icon) == (size, size), "%s is not %dx%d" % (icon, size, size))
    if "Path" in entry:
        check(os.path.isdir(entry["Path"]), "Path %r is no folder" % entry["Path"])

    # The metainfo's id, desktop entry, program and newest release.
    root = ElementTree.parse(inst.metainfo_file).getroot()
    check(root.findtext("id") == args.app_id, "metainfo id is %r" % root.findtext("id"))
    launchable = root.findtext("launchable[@type='desktop-id']")
    check(launchable and os.path.exists(inst.path("share/applications/" + launchable)),
          "launchable %r is not installed" % launchable)
    for binary in root.findall("provides/binary"):
        check(os.path.exists(inst.path("bin/" + binary.text)), "provided binary %r is not installed" % binary.text)
    for tag in ("name", "summary", "description", "project_license", "metadata_license"):
        check(root.find(tag) is not None, "metainfo has no %s" % tag)
    screenshots = [i.text for i in root.findall("screenshots/screenshot/image")]
    check(screenshots and all(s.startswith("https://") for s in screenshots), "screenshots %r" % screenshots)
    releases = [r.get("version") for r in root.findall("releases/release")]
    check(releases and releases[0] == args.version,
          "the newest release in the metainfo is %s, the project is %s" % (releases[:1], args.version))
    print("%d files where the desktop entry and the metainfo say" % len(installed))


def start_from(g, folder, command, workdir):
    """Starts command in workdir under a private X server (the GUI test
    helper g) through a small script in folder, the way a desktop starts an
    entry; returns the run."""
    script = os.path.join(folder, "start")
    with open(script, "w") as f:
        f.write("#!/bin/sh\ncd %s && exec %s\n" % (shlex.quote(workdir), " ".join(map(shlex.quote, command))))
    os.chmod(script, 0o755)
    return g.Flotsim(script)


def test_launch(args, tmp):
    # Only this test needs an X server, so only it loads the GUI test helper.
    sys.path.insert(0, os.path.join(SOURCE, "scripts", "gui"))
    import flotsimgui as g

    inst = Install(args, tmp)
    elsewhere = os.path.join(tmp, "elsewhere")
    os.makedirs(elsewhere)
    workdir = inst.entry().get("Path", elsewhere)

    f = start_from(g, elsewhere, inst.command(), workdir)
    try:
        loaded = f.wait_output(r"^Loaded ship ")[0]
        colours = f.material_colours()
        ship = f.canvas_shot().count(g.is_material(colours))
        icons = f.window_icons(f.window)
        print("window icon sizes: %s" % sorted(icons))
        check(all((size, size) in icons for size in ICONS["SIZES"]), "the window lacks icon sizes")
        print("%s; %d ship pixels on the canvas" % (loaded, ship))
        check(re.search(LOADED_SHIP, loaded), "the start-up ship has no points")
        check(not [line for line in f.lines() if re.search(MISSING_FILE, line)], "a file went missing:\n" +
              f.output())
        check(ship > 2000, "the start-up ship shows on the canvas in its materials' colours")
    except BaseException:
        print("--- stdout:\n%s\n--- stderr:\n%s" % (f.output(), f.errors()[-2000:]))
        raise
    finally:
        f.stop()

    # A picture named on the command line, relative to the folder the user is
    # in, though the launcher changes folder before the program starts; its
    # name has a space and letters beyond ASCII.
    relative = os.path.join("my ships", "B\u00e5d \u00f8.png")
    os.makedirs(os.path.join(elsewhere, "my ships"))
    hull = sorted(colours.values())[0]
    g.write_png(os.path.join(elsewhere, relative), 10, 4, lambda x, y: hull)
    f = start_from(g, elsewhere, inst.command() + [relative], elsewhere)
    try:
        loaded = f.wait_output(r"^Loaded ship ")
        print("launcher with a relative path: %s" % loaded)
        check(loaded == ['Loaded ship "%s": 40 points, 120 springs.' % os.path.join(elsewhere, relative)],
              "the named picture, from the folder the user was in")
    except BaseException:
        print("--- stdout:\n%s\n--- stderr:\n%s" % (f.output(), f.errors()[-2000:]))
        raise
    finally:
        f.stop()

    # The program itself still reads from its working folder: started bare in
    # the same folder it finds neither the catalogue nor the ship.
    f = start_from(g, elsewhere, [inst.path("libexec/flotsim/flotsim")], elsewhere)
    try:
        missing = f.wait_output(MISSING_FILE)
        print("the bare program in an unrelated folder: %s" % missing[0])
        check(not [line for line in f.lines() if re.search(LOADED_SHIP, line)], "the bare program loaded a ship")
    finally:
        f.stop()


def test_deb(args, tmp):
    out = os.path.join(tmp, "package")
    run(args.cpack, "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", out)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    check(len(debs) == 1 and debs[0].startswith("flotsim_%s_" % args.version), "packages made: %s" % debs)
    deb = os.path.join(out, debs[0])

    info = run("dpkg-deb", "--info", deb)
    print(info)
    fields = dict(re.findall(r"^ (\w[\w-]*): (.*)$", info, re.MULTILINE))
    check(fields.get("Package") == "flotsim", "Package is %r" % fields.get("Package"))
    check(fields.get("Version") == args.version, "Version is %r" % fields.get("Version"))
    depends = [alt.split()[0] for d in fields.get("Depends", "").split(",") for alt in d.split("|")]
    for library, pattern in (("wxWidgets", r"^libwx"), ("jsoncpp", r"^libjsoncpp"),
                             ("GL", r"^lib(gl1|opengl0|glx0)$")):
        check(any(re.match(pattern, d) for d in depends), "Depends names no %s library: %s" % (library, depends))
    for name in depends:
        # Real package names, installed here since the build needed them.
        run("dpkg-query", "--show", name)

    contents = run("dpkg-deb", "--contents", deb)
    packaged = {line.split()[-1][len("./usr/"):] for line in contents.splitlines()
                if line[:1] in "-l" and line.split()[-1].startswith("./usr/")}
    others = [line for line in contents.splitlines() if not line.split()[-1].startswith("./usr")]
    check(not others, "files outside /usr: %s" % others)
    # Debian keeps the commands of games in /usr/games.
    expected = expected_files(args.app_id, launcher="games/flotsim")
    check(packaged == expected, "packaged files differ from an installation:\n  missing %s\n  extra %s" %
          (sorted(expected - packaged), sorted(packaged - expected)))
    launcher = [line for line in contents.splitlines() if line.endswith("./usr/games/flotsim")]
    check(launcher and launcher[0].startswith("-rwxr-xr-x"), "the launcher is not executable: %s" % launcher)
    print("%s: %d files, %d bytes" % (debs[0], len(packaged), os.path.getsize(deb)))

    # Debian's own checks: no error and no warning.
    check(shutil.which("lintian"), "lintian is missing (scripts/install-deps.sh --tests installs it)")
    linted = subprocess.run(["lintian", "--info", deb], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=240)
    report = linted.stdout.decode("utf-8", "replace")
    print(report.strip() or "lintian: no remarks")
    # lintian exits 0 when it ran and found no error; 1 when it found one or
    # could not run at all, so the status counts as much as the remarks.
    check(linted.returncode == 0, "lintian exited with %d:\n%s" % (linted.returncode, report))
    complaints = re.findall(r"^[EW]: .*$", report, re.MULTILINE)
    check(not complaints, "lintian reports errors or warnings:\n" + "\n".join(complaints))

    # The manual page, as `man flotsim` shows it once the package is installed.
    root = os.path.join(tmp, "root")
    run("dpkg-deb", "--extract", deb, root)
    env = dict(os.environ, MANPATH=os.path.join(root, "usr", "share", "man"), MANWIDTH="80", LC_ALL="C.UTF-8")
    found = subprocess.run(["man", "-w", "flotsim"], env=env, stdout=subprocess.PIPE, timeout=60)
    check(found.stdout.decode().strip() == os.path.join(root, "usr/share/man/man6/flotsim.6.gz"),
          "man -w flotsim: %r" % found.stdout)
    page = subprocess.run(["man", "--warnings", "flotsim"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    text = page.stdout.decode("utf-8", "replace")
    check(page.returncode == 0 and not page.stderr, "man flotsim: %d %s" % (page.returncode, page.stderr))
    for part in ("FLOTSIM(6)", "OPTIONS", "--help", "--version", "SHIP.png", "FILES", "data/materials.json",
                 "ship.png", "CONTROLS", "Load Ship", "Wheel", "--sea-trial", "--seconds", "--holed", "--rigidity",
                 "--check", "Reload Ship", "Samples", "Fit Ship", "data/ships"):
        check(part in text, "the manual page does not mention %s" % part)
    print("man flotsim: %d lines" % len(text.splitlines()))

    # The changelog's newest entry is this version.
    with gzip.open(os.path.join(root, "usr/share/doc/flotsim/changelog.gz"), "rt") as changelog:
        first = changelog.readline()
    check(first.startswith("flotsim (%s) " % args.version), "the changelog starts %r" % first)


TESTS = {"icons": test_icons, "install": test_install, "launch": test_launch, "deb": test_deb}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--build", required=True, help="the configured and built build folder")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="flotsim-packaging-")
    try:
        TESTS[args.test](args, tmp)
        print("%s passed" % args.test)
        return 0
    except (AssertionError, subprocess.TimeoutExpired) as failure:  # our checks and the helper's
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
