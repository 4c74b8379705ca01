#!/usr/bin/env python3
"""Takes docs/updates.md's pictures of the sample application's updates, on the host's
Java under an X server (scripts/update_screenshots.sh runs it under Xvfb): a feed of
version 2.0.0.1 on a loopback server, signed with a key made for the run, and the
application of version 2.0.0.0 reading an update.properties that names it.

    update_screenshots.py JAVA_FOLDER DOCS_FOLDER

JAVA_FOLDER holds corvane-app.jar, corvane-app-updates.jar, corvane-update.jar and
corvane-incoming.jar.
"""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

from Xlib import X, display

ROOT = Path(__file__).resolve().parents[1]
GUID = "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8"
NOTES = "Documents open twice as fast.\nA notice in the window when a new version is ready.\nFixes: long file names in the list.\n"
BOUND_SECONDS = 60


def png(width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def capture(screen, window_id):
    """What the screen shows of the window, read from the root window."""
    window = screen.create_resource_object("window", window_id)
    geometry = window.get_geometry()
    root = screen.screen().root
    at = window.translate_coords(root, 0, 0)
    image = root.get_image(-at.x, -at.y, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    rows = []
    for y in range(geometry.height):
        line = data[y * geometry.width * 4:(y + 1) * geometry.width * 4]
        row = bytearray(geometry.width * 3)
        row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(row))
    return geometry.width, geometry.height, rows


def settled(screen, window_id):
    """The window's picture once two looks agree (Swing paints in steps)."""
    deadline = time.monotonic() + BOUND_SECONDS
    previous = None
    while time.monotonic() < deadline:
        shot = capture(screen, window_id)
        if shot == previous:
            return shot
        previous = shot
        time.sleep(0.3)
    raise SystemExit(f"window {window_id:#x} kept changing")


def windows_of(pid, name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", name],
                           capture_output=True, text=True).stdout.split()
    return [int(w) for w in found]


def await_window(pid, name):
    deadline = time.monotonic() + BOUND_SECONDS
    while time.monotonic() < deadline:
        found = windows_of(pid, name)
        if found:
            # The newest window: a search by name also matches the main window's owner.
            return found[-1]
        time.sleep(0.1)
    raise SystemExit(f"no window {name!r}")


def await_shown(shown, line):
    deadline = time.monotonic() + BOUND_SECONDS
    while time.monotonic() < deadline:
        if shown.exists() and any(l.startswith(line) for l in shown.read_text().splitlines()):
            return
        time.sleep(0.1)
    raise SystemExit(f"the window never showed {line!r}: {shown.read_text() if shown.exists() else ''}")


class Run:
    def __init__(self, work, java, scope, rate, checked_now):
        self.work = work
        (work / "release").mkdir(parents=True)
        key = work / "key.pem"
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", str(key)], check=True,
                       capture_output=True)
        public = subprocess.run(["openssl", "pkey", "-in", str(key), "-pubout"], check=True,
                                capture_output=True, text=True).stdout
        setup = work / "release" / "corvane-setup.exe"
        setup.write_bytes(os.urandom(3 * 1024 * 1024))
        (work / "notes.txt").write_text(NOTES)
        subprocess.run([sys.executable, str(ROOT / "installer" / "update_feed.py"), "--setup", str(setup),
                        "--product", GUID, "--version", "2.0.0.1", "--epoch", "1798790400",
                        "--key", str(key), "--notes", str(work / "notes.txt"),
                        "--output", str(work / "release" / "corvane-feed.txt")], check=True)
        port_file = work / "port"
        self.server = subprocess.Popen([sys.executable, str(ROOT / "tests" / "tools" / "loopback_server.py"),
                                        str(work / "release"), "--rate", str(rate), "--port-file", str(port_file)])
        deadline = time.monotonic() + BOUND_SECONDS
        while not port_file.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        key_body = "".join(line for line in public.splitlines() if "-----" not in line)
        properties = work / "update.properties"
        properties.write_text(f"product={GUID}\nversion=2.0.0.0\n"
                              f"feed=http://127.0.0.1:{port_file.read_text()}/corvane-feed.txt\n"
                              f"publicKey={key_body}\nscope={scope}\nfolder=C:\\Program Files\\Corvane\n"
                              "selfUpdate=true\n")
        local = work / "local"
        if checked_now:
            last = local / GUID / "update" / "last-check.txt"
            last.parent.mkdir(parents=True)
            last.write_text(time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()) + "\n")
        self.shown = work / "shown.txt"
        environment = dict(os.environ, LOCALAPPDATA=str(local), APPDATA=str(work / "roaming"))
        class_path = ":".join(str(java / jar) for jar in ("corvane-app.jar", "corvane-app-updates.jar",
                                                              "corvane-update.jar", "corvane-incoming.jar"))
        self.app = subprocess.Popen(["java", f"-Dcorvane.update={properties}", f"-Dcorvane.shown={self.shown}",
                                     "-Dcorvane.windowsRunner=/bin/true", "-cp", class_path, "com.qel.corvane.Corvane"],
                                    env=environment)

    def end(self):
        self.app.kill()
        self.server.kill()
        self.app.wait()
        self.server.wait()


def save(shot, path):
    path.write_bytes(png(*shot))
    print(path)


def window_manager(screen):
    """Openbox, so that the windows take the keyboard's focus as on a desktop."""
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check = screen.intern_atom("_NET_SUPPORTING_WM_CHECK")
    deadline = time.monotonic() + BOUND_SECONDS
    while screen.screen().root.get_full_property(check, X.AnyPropertyType) is None:
        if time.monotonic() > deadline:
            raise SystemExit("openbox did not start")
        time.sleep(0.1)
    return manager


def main(argv):
    java, docs = Path(argv[0]), Path(argv[1])
    screen = display.Display()
    manager = window_manager(screen)
    try:
        return pictures(screen, java, docs)
    finally:
        manager.kill()
        manager.wait()


def pictures(screen, java, docs):
    with tempfile.TemporaryDirectory() as scratch:
        # Per user: asked from the menu, downloaded slowly enough to see the bar.
        run = Run(Path(scratch, "user"), java, "user", 400 * 1024, checked_now=True)
        try:
            await_shown(run.shown, "update=current")
            main_window = await_window(run.app.pid, "^Corvane$")
            subprocess.run(["xdotool", "windowactivate", "--sync", str(main_window)], check=True)
            subprocess.run(["xdotool", "key", "--delay", "200", "alt+h", "c"], check=True)
            await_shown(run.shown, "update=available 2.0.0.1")
            dialog = await_window(run.app.pid, "^Check for updates$")
            save(settled(screen, dialog), docs / "update-available.png")
            subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Return"], check=True)
            await_shown(run.shown, "update=downloading 2.0.0.1")
            time.sleep(1.5)  # a picture of the bar part of the way, not a wait for a state
            save(capture(screen, dialog), docs / "update-downloading.png")
            await_shown(run.shown, "update=ready 2.0.0.1")
            save(settled(screen, dialog), docs / "update-ready.png")
            subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Escape"], check=True)
            save(settled(screen, main_window), docs / "update-notice.png")
        finally:
            run.end()
        # For every user: the quiet check at start, the notice with the shield.
        run = Run(Path(scratch, "machine"), java, "machine", 0, checked_now=False)
        try:
            await_shown(run.shown, "update=ready 2.0.0.1")
            save(settled(screen, await_window(run.app.pid, "^Corvane$")), docs / "update-notice-machine.png")
        finally:
            run.end()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
