"""Failure reports of the sample application on the host's Java, on the X server the tests
run on, read as the user meets them: an exception that no code catches, on the event thread
and on a worker, and a crash of the JVM (forced with -XX:+CrashOnOutOfMemoryError), each
leave a report in the user's local data and show the dialog; its "Copy details" puts the
report on the clipboard and "Open the folder" opens the reports folder; the application
goes on after the dialog; a crash is offered once, at the next start; a reports folder that
cannot be written still gives the dialog, with nothing to open.

Usage: failure_report_test.py <java> <corvane-app.jar> <corvane-incoming.jar> <version>
                              <scratch folder> [<screenshot.png>]
"""
import glob
import os
import shutil
import stat
import subprocess
import sys
import time
import struct
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from window_watch import WindowWatch  # noqa: E402

from Xlib import X, display  # noqa: E402

DIALOG = "Corvane problem report"
WINDOW = "Corvane"
# A start takes about a second here; this leaves room for a loaded machine.
BOUND = 60


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def expect(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAILED: {what}")


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=False, capture_output=True,
                          text=True, timeout=BOUND).stdout.strip()


def window_id(title):
    found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
    return int(found[0]) if found else None


def press(window, keys):
    """Keys typed into the window as the user types them (XTEST, with the focus there)."""
    # Without a window manager nothing gives the window the focus: a click into its empty
    # margin does, as the user's would.
    xdotool("mousemove", "--window", str(window), "20", "8", "click", "1")
    xdotool("key", "--clearmodifiers", keys)


def wait_until(condition, seconds=BOUND):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


def clipboard_text():
    """The CLIPBOARD selection as UTF-8, asked of its owner as any X client asks."""
    connection = display.Display()
    try:
        window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        clipboard = connection.intern_atom("CLIPBOARD")
        utf8 = connection.intern_atom("UTF8_STRING")
        target = connection.intern_atom("CORVANE_CLIPBOARD")
        window.convert_selection(clipboard, utf8, target, X.CurrentTime)
        connection.flush()
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline:
            if connection.pending_events():
                event = connection.next_event()
                if event.type == X.SelectionNotify:
                    if event.property == X.NONE:
                        return None
                    value = window.get_full_property(target, X.AnyPropertyType)
                    return value.value.decode("utf-8") if value else None
            else:
                time.sleep(0.05)
        return None
    finally:
        connection.close()


def save_window_png(window, path):
    """The window as the screen shows it, once drawn (two looks agree and show more than its
    ground), as an RGB PNG. Gives whether it was drawn within the bound."""
    connection = display.Display()
    try:
        drawable = connection.create_resource_object("window", window)
        geometry = drawable.get_geometry()
        width, height = geometry.width, geometry.height

        def look():
            return drawable.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data

        previous, data = None, look()
        deadline = time.monotonic() + BOUND
        while (data != previous or len(set(data[i:i + 4] for i in range(0, len(data), 4))) < 3) \
                and time.monotonic() < deadline:
            time.sleep(0.2)
            previous, data = data, look()
        rows = b"".join(
            b"\0" + bytes(v for x in range(width)
                          for v in (data[(y * width + x) * 4 + 2], data[(y * width + x) * 4 + 1],
                                    data[(y * width + x) * 4]))
            for y in range(height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as picture:
            picture.write(b"\x89PNG\r\n\x1a\n"
                          + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                          + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
        return data == previous
    finally:
        connection.close()


class Sample:
    """The sample application started as the launcher starts it, in its working folder."""

    def __init__(self, java, class_path, folder, local_data, temp, opener_log, options=()):
        self.folder = folder
        environment = dict(os.environ, LOCALAPPDATA=local_data,
                           APPDATA=os.path.join(folder, "..", "appdata"),
                           PATH=os.path.dirname(opener_log) + os.pathsep + os.environ["PATH"])
        self.process = subprocess.Popen(
            [java, *options, f"-Djava.io.tmpdir={temp}", "-classpath", class_path,
             "com.qel.corvane.Corvane"],
            cwd=folder, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def end(self):
        """Quits through the window's Ctrl+Q; the exit code and what the JVM printed."""
        window = wait_until(lambda: window_id(WINDOW), 10)
        if window:
            press(window, "ctrl+q")
        try:
            output = self.process.communicate(timeout=BOUND)[0]
        except subprocess.TimeoutExpired:
            self.process.kill()
            output = self.process.communicate()[0]
        return self.process.returncode, output.decode(errors="replace")


def reports_in(folder, prefix):
    return sorted(glob.glob(os.path.join(folder, f"{prefix}-*.txt")))


def main():
    java, app_jar, incoming_jar, version, scratch = sys.argv[1:6]
    screenshot = sys.argv[6] if len(sys.argv) > 6 else None
    shutil.rmtree(scratch, ignore_errors=True)
    class_path = f"{app_jar}:{incoming_jar}"
    temp = os.path.join(scratch, "temp")
    working = os.path.join(scratch, "install", "lib")
    bin_folder = os.path.join(scratch, "bin")
    opener_log = os.path.join(bin_folder, "opened.txt")
    for folder in (temp, working, bin_folder):
        os.makedirs(folder)
    # The desktop's folder opener, standing in: it notes what it was asked to open.
    opener = os.path.join(bin_folder, "xdg-open")
    with open(opener, "w", encoding="utf-8") as script:
        script.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{opener_log}'\n")
    os.chmod(opener, 0o755)

    def opened():
        if not os.path.exists(opener_log):
            return []
        with open(opener_log, encoding="utf-8") as log:
            return log.read().splitlines()

    checks = Checks()
    watch = WindowWatch(DIALOG, others=(WINDOW,))

    # --- Uncaught exceptions ------------------------------------------------------------
    cases = [
        ("the event thread", "event-thread", "AWT-EventQueue-0",
         "java.lang.IllegalStateException: a failure drill on the event thread"),
        ("a worker", "worker", "drill worker",
         "java.lang.IllegalStateException: a failure drill on a worker thread"),
    ]
    for name, drill, thread, reason in cases:
        local = os.path.join(scratch, f"local-{drill}")
        reports = os.path.join(local, ".corvane", "reports")
        watch.forget_earlier()
        if os.path.exists(opener_log):
            os.remove(opener_log)
        sample = Sample(java, class_path, working, local, temp, opener_log,
                        [f"-Dcorvane.fail={drill}"])
        shown = watch.wait_for_window(BOUND)
        checks.expect(shown is not None, f"{name}: no window named {DIALOG!r} was shown")
        written = reports_in(reports, "report")
        checks.expect(len(written) == 1, f"{name}: reports written: {written}")
        text = open(written[0], encoding="utf-8").read() if written else ""
        for line in ("Corvane failure report\n", "An exception that no code caught\n",
                     f"Product: Corvane {version}\n", f"Thread: {thread}\n",
                     f"Command line: {os.path.realpath(java)} -Dcorvane.fail={drill} -Djava.io.tmpdir={temp}"
                     f" -classpath {class_path} com.qel.corvane.Corvane\n",
                     f"\n{reason}\n\tat com.qel.corvane.FailureDrill."):
            checks.expect(line in text, f"{name}: the report lacks {line!r}:\n{text}")
        checks.expect(stat.S_IMODE(os.stat(reports).st_mode) == 0o700 if written else False,
                      f"{name}: the reports folder is readable by others")
        dialog = window_id(DIALOG)
        if dialog and screenshot and drill == "worker":
            checks.expect(save_window_png(dialog, screenshot), f"{name}: the dialog was never drawn")
        if dialog:
            press(dialog, "alt+c")
            copied = wait_until(lambda: clipboard_text() == text, 10)
            checks.expect(copied, f"{name}: Copy details did not copy the report")
            press(dialog, "alt+o")
            checks.expect(wait_until(lambda: opened() == [reports], 10),
                          f"{name}: Open the folder opened {opened()}, not {reports}")
            press(dialog, "Escape")
            checks.expect(wait_until(lambda: window_id(DIALOG) is None, 10),
                          f"{name}: the dialog did not close")
        # The application goes on: its window is there and quits as usual.
        code, output = sample.end()
        checks.expect(code == 0, f"{name}: exit code {code} after the dialog\n{output}")

    # --- A folder that cannot be written ------------------------------------------------
    local = os.path.join(scratch, "local-unwritable")
    os.makedirs(os.path.join(local, ".corvane"))
    with open(os.path.join(local, ".corvane", "reports"), "w", encoding="utf-8") as blocker:
        blocker.write("a file where the folder would be")
    if os.path.exists(opener_log):
        os.remove(opener_log)
    watch.forget_earlier()
    sample = Sample(java, class_path, working, local, temp, opener_log,
                    ["-Dcorvane.fail=worker"])
    checks.expect(watch.wait_for_window(BOUND) is not None,
                  "unwritable: the dialog was not shown")
    dialog = window_id(DIALOG)
    if dialog:
        press(dialog, "alt+c")
        details = wait_until(clipboard_text, 10) or ""
        checks.expect("a failure drill on a worker thread" in details,
                      f"unwritable: the details were not copied: {details!r}")
        press(dialog, "alt+o")
        press(dialog, "Escape")
        checks.expect(wait_until(lambda: window_id(DIALOG) is None, 10),
                      "unwritable: the dialog did not close")
        checks.expect(opened() == [], f"unwritable: a folder was opened: {opened()}")
    code, output = sample.end()
    checks.expect(code == 0, f"unwritable: exit code {code}\n{output}")
    checks.expect("cannot be written" in output, f"unwritable: not said on stderr:\n{output}")

    # --- A crash of the JVM -------------------------------------------------------------
    local = os.path.join(scratch, "local-crash")
    reports = os.path.join(local, ".corvane", "reports")
    # A start before it, as the user's earlier ones: the crash is newer than that one.
    watch.forget_earlier()
    Sample(java, class_path, working, local, temp, opener_log).end()
    crashing = Sample(java, class_path, working, local, temp, opener_log,
                      ["-Xmx64m", "-XX:+CrashOnOutOfMemoryError", "-XX:-CreateCoredumpOnCrash",
                       "-Dcorvane.fail=out-of-memory"])
    try:
        crashing.process.communicate(timeout=BOUND)
    except subprocess.TimeoutExpired:
        crashing.process.kill()
    crash_files = glob.glob(os.path.join(working, "hs_err_pid*.log"))
    checks.expect(crashing.process.returncode != 0 and len(crash_files) == 1,
                  f"crash: exit code {crashing.process.returncode}, crash files {crash_files}")

    for start, offered in (("the next start", True), ("the start after", False)):
        watch.forget_earlier()
        sample = Sample(java, class_path, working, local, temp, opener_log)
        # The offer is queued before the window: by the time the window shows, it has shown.
        window_shown = wait_until(lambda: window_id(WINDOW), BOUND)
        dialog = window_id(DIALOG)
        checks.expect(bool(dialog) == offered,
                      f"crash, {start}: the dialog was {'not ' if offered else ''}shown")
        if dialog:
            press(dialog, "Escape")
            wait_until(lambda: window_id(DIALOG) is None, 10)
        checks.expect(window_shown, f"crash, {start}: the window did not show")
        code, output = sample.end()
        checks.expect(code == 0, f"crash, {start}: exit code {code}\n{output}")
    crashes = reports_in(reports, "crash")
    checks.expect(len(crashes) == 1, f"crash: crash reports {crashes}")
    text = open(crashes[0], encoding="utf-8").read() if crashes else ""
    for line in ("A crash of the Java runtime, found at the next start\n",
                 f"Product: Corvane {version}\n",
                 "#  fatal error: OutOfMemory encountered: Java heap space\n",
                 "java_command: com.qel.corvane.Corvane\n"):
        checks.expect(line in text, f"crash: the report lacks {line!r}")
    # Moved into the private folder: no copy is left where the JVM wrote it.
    checks.expect(glob.glob(os.path.join(working, "hs_err_pid*.log")) == [],
                  "crash: the crash file stayed in the working folder")

    watch.close()
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
