#!/usr/bin/env python3
"""The sample application updates itself under Wine: version 2.0.0.1 installed for this
user and started (the launcher, then the host's JVM behind the bridge) finds 2.0.0.2 in a
feed on a loopback server, downloads and verifies its setup, starts it in its update mode
and ends; the setup switches and starts version 2.0.0.2, whose window shows its version
and delivers the document left in the incoming folder while no version ran.

    self_update_test.py SETUP_1 SETUP_2 SHIPPER_KEY WORK

Run under an X server with the build's WINEPREFIX. The application is told to check at
start and install what it verified (-Dcorvane.updateAtStart=true, through JDK_JAVA_OPTIONS,
which Wine passes on to the bridge's JVM), and to write what its window shows.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WINE_RUN = ROOT / "cmake" / "wine-run.sh"
GUID = "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8"
FOLDER = "C:\\SelfUpdate\\Corvane"
BOUND_SECONDS = 180


def drive_c():
    return Path(os.environ["WINEPREFIX"]) / "drive_c"


def host_path(windows):
    return drive_c() / windows[3:].replace("\\", "/")


def wine(*arguments, **options):
    return subprocess.run([str(WINE_RUN), *arguments], capture_output=True, text=True, **options)


def await_that(what, condition, bound=BOUND_SECONDS):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError(f"not within {bound} s: {what}")


def shown_lines(shown):
    try:
        return shown.read_text(encoding="utf-8").splitlines()
    except FileNotFoundError:
        return []


class SelfUpdate(unittest.TestCase):
    setup_1 = setup_2 = key = work = None

    def setUp(self):
        self.user = subprocess.run(["whoami"], capture_output=True, text=True, check=True).stdout.strip()
        self.appdata = drive_c() / "users" / self.user / "AppData"
        self.clean()
        self.addCleanup(self.clean)
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)

    def clean(self):
        if host_path(FOLDER + "\\uninstall.exe").exists():
            wine(FOLDER + "\\uninstall.exe", "/S", "_?=" + FOLDER)
        shutil.rmtree(host_path("C:\\SelfUpdate"), ignore_errors=True)
        shutil.rmtree(self.appdata / "Roaming" / ".corvane", ignore_errors=True)
        shutil.rmtree(self.appdata / "Local" / GUID, ignore_errors=True)

    def serve_version_2(self):
        release = self.work / "release"
        release.mkdir()
        shutil.copyfile(self.setup_2, release / "corvane-setup.exe")
        subprocess.run([sys.executable, str(ROOT / "installer" / "update_feed.py"),
                        "--setup", str(release / "corvane-setup.exe"), "--product", GUID,
                        "--version", "2.0.0.2", "--epoch", "1798790400", "--key", str(self.key),
                        "--output", str(release / "corvane-feed.txt")], check=True)
        port_file = self.work / "port"
        server = subprocess.Popen([sys.executable, str(ROOT / "tests" / "tools" / "loopback_server.py"),
                                   str(release), "--port-file", str(port_file)])
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        await_that("the feed's server listens", port_file.exists, 30)
        return f"http://127.0.0.1:{port_file.read_text()}/corvane-feed.txt"

    def test_version_1_updates_itself_to_version_2_whose_window_takes_the_document(self):
        installed = wine(str(self.setup_1), "/S", "/CurrentUser", "/D=" + FOLDER)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        # The address the setup recorded, with the port of this run's server.
        properties = host_path(FOLDER + "\\app\\2.0.0.1\\update.properties")
        feed = self.serve_version_2()
        lines = properties.read_text(encoding="utf-8").splitlines()
        properties.write_text("".join((f"feed={feed}" if line.startswith("feed=") else line) + "\r\n"
                                      for line in lines), encoding="utf-8")

        shown = self.work / "shown.txt"
        environment = dict(os.environ, JDK_JAVA_OPTIONS=f"-Dcorvane.updateAtStart=true -Dcorvane.shown={shown}")
        version_1 = subprocess.Popen([str(WINE_RUN), FOLDER + "\\bin\\corvane.exe"], env=environment,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(version_1.wait)
        await_that("version 1 installs the update", lambda: "update=installing 2.0.0.2" in shown_lines(shown))
        self.assertIn("version=2.0.0.1", shown_lines(shown))
        # Version 1 ends; a document handed over now waits for the next version.
        version_1.wait(BOUND_SECONDS)
        incoming = self.appdata / "Roaming" / ".corvane" / "system" / "incoming"
        incoming.mkdir(parents=True, exist_ok=True)
        (incoming / "left-during-update.txt.part").write_text("handed over during the update\n")
        os.replace(incoming / "left-during-update.txt.part", incoming / "left-during-update.txt")

        await_that("version 2's window takes the document",
                   lambda: {"version=2.0.0.2", "selected=left-during-update.txt"} <= set(shown_lines(shown)))
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Corvane$"],
                                 capture_output=True, text=True).stdout.split()
        self.assertTrue(windows, "the application's window on the X server")
        self.addCleanup(self.end_application, windows[0])
        boot = host_path(FOLDER + "\\corvane.boot").read_text(encoding="utf-8")
        self.assertIn("install_dir=C:\\SelfUpdate\\Corvane\\app\\2.0.0.2\\lib", boot)
        self.assertFalse(incoming.exists() and any(incoming.iterdir()), "the document was taken")
        download = self.appdata / "Local" / GUID / "update" / "download"
        self.assertEqual(sorted(p.name for p in download.iterdir()), ["corvane-setup.exe"])

    def end_application(self, window):
        pid = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True, text=True).stdout.strip()
        if pid:
            subprocess.run(["kill", pid])
            await_that("the application ends", lambda: not Path(f"/proc/{pid}").exists(), 30)


if __name__ == "__main__":
    SelfUpdate.setup_1, SelfUpdate.setup_2, SelfUpdate.key, work = sys.argv[1:5]
    SelfUpdate.work = Path(work)
    unittest.main(argv=sys.argv[:1])
