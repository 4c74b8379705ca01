"""The sample application's training start (-Dcorvane.training=true) on the host's Java,
on the X server the tests run on: it shows its window off the screen, where the user, who
looks at the setup meanwhile, does not see it; it ends by itself with exit code 0 within a
few seconds, takes no document and leaves nothing behind; and an archive recorded from it
holds the classes of the window, of its painting and of the library.

On a desktop of its own (another Xvfb with a window manager), a training start leaves the
keyboard focus with the window that held it, as the setup's page does meanwhile.

Usage: training_test.py <java> <corvane-app.jar> <corvane-incoming.jar> <scratch folder>
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from window_watch import WindowWatch  # noqa: E402

# A start takes about a second here; this leaves room for a loaded machine.
FEW_SECONDS = 15
WAITING = "waiting.corvanedoc"


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def expect(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAILED: {what}")


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(parent, name), folder)
                  for parent, folders, names in os.walk(folder) for name in names + folders)


def focused(environment):
    return subprocess.run(["xdotool", "getwindowfocus"], env=environment, capture_output=True,
                          text=True).stdout.strip()


def focus_stays(checks, command, environment):
    """Starts another Xvfb and openbox, maps a window that takes the focus (the setup's page),
    runs the training start there and reads the focused window while it shows and after."""
    from Xlib import X, display
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "1024x768x24"], pass_fds=[write_end],
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        number += os.read(read_end, 16)
    os.close(read_end)
    desktop = dict(environment, DISPLAY=":" + number.decode().strip())
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=desktop,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    connection = display.Display(desktop["DISPLAY"])
    try:
        screen = connection.screen()
        # The manager is ready once it owns the screen's selection.
        selection = connection.intern_atom("WM_S0")
        deadline = time.monotonic() + 30
        while connection.get_selection_owner(selection) == X.NONE and time.monotonic() < deadline:
            time.sleep(0.05)
        page = screen.root.create_window(100, 100, 400, 300, 0, screen.root_depth)
        page.set_wm_name("setup page")
        page.map()
        connection.sync()
        deadline = time.monotonic() + 30
        while page.get_attributes().map_state != X.IsViewable and time.monotonic() < deadline:
            time.sleep(0.05)
        while focused(desktop) != str(page.id) and time.monotonic() < deadline:
            page.set_input_focus(X.RevertToParent, X.CurrentTime)
            connection.sync()
            time.sleep(0.05)
        checks.expect(focused(desktop) == str(page.id), "the setup's page never got the focus")
        # The focus read all along the run, so that a moment's theft shows too.
        run = subprocess.Popen(command, env=desktop, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        focus_seen, shown = set(), False
        while run.poll() is None:
            focus_seen.add(connection.get_input_focus().focus.id)
            shown = shown or subprocess.run(["xdotool", "search", "--name", "^Corvane$"], env=desktop,
                                            capture_output=True).returncode == 0
            time.sleep(0.01)
        output = run.communicate(timeout=120)[0].decode(errors="replace")
        checks.expect(run.returncode == 0 and shown,
                      f"with a window manager: exit code {run.returncode}, "
                      f"window {'shown' if shown else 'never shown'}\n{output}")
        checks.expect(focus_seen == {page.id},
                      f"the focus was on {sorted(focus_seen)} while it ran, not only the setup's page {page.id}")
        checks.expect(focused(desktop) == str(page.id),
                      f"the focus after it was on {focused(desktop)}, not the setup's page {page.id}")
    finally:
        connection.close()
        manager.terminate()
        manager.wait()
        server.terminate()
        server.wait()


def main():
    java, app_jar, incoming_jar, scratch = sys.argv[1:5]
    shutil.rmtree(scratch, ignore_errors=True)
    app_data = os.path.join(scratch, "appdata")
    incoming = os.path.join(app_data, ".corvane", "system", "incoming")
    temp = os.path.join(scratch, "temp")
    os.makedirs(incoming)
    os.makedirs(temp)
    with open(os.path.join(incoming, WAITING), "w", encoding="utf-8") as document:
        document.write("a document the user has not opened yet")
    archive = os.path.join(scratch, "training.jsa")
    class_log = os.path.join(scratch, "classes.txt")
    environment = dict(os.environ, APPDATA=app_data)

    checks = Checks()
    # Each case: name, options, whether its duration counts (the recording's does not: the
    # runtime writes the archive as the process ends).
    cases = [
        ("a training start", [], True),
        ("recording", [f"-XX:ArchiveClassesAtExit={archive}"], False),
        ("with the archive", [f"-XX:SharedArchiveFile={archive}",
                              f"-Xlog:class+load=info:file={class_log}"], True),
    ]
    # One connection for all: an X server that loses its last client resets, and refuses
    # connections meanwhile.
    watch = WindowWatch("Corvane")
    for name, options, timed in cases:
        watch.forget_earlier()
        started = time.monotonic_ns()
        run = subprocess.Popen(
            [java, *options, "-Dcorvane.training=true", f"-Djava.io.tmpdir={temp}",
             "-classpath", f"{app_jar}:{incoming_jar}", "com.qel.corvane.Corvane"],
            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        shown = watch.wait_for_window(120)
        output = run.communicate(timeout=120)[0].decode(errors="replace")
        seconds = (time.monotonic_ns() - started) / 1e9
        print(f"{name}: exit code {run.returncode} after {seconds:.2f} s, "
              f"window {'shown' if shown else 'never shown'}")
        checks.expect(run.returncode == 0,
                      f"{name}: exit code {run.returncode}\n{output}")
        checks.expect(shown is not None, f"{name}: no window named Corvane was shown")
        # No window manager here: the window lies where the application put it.
        x, y, width, height = watch.geometry or (0, 0, 0, 0)
        checks.expect(shown is None or x + width <= 0,
                      f"{name}: the window lay at {x},{y} ({width} by {height}), on the screen")
        checks.expect(not timed or seconds < FEW_SECONDS, f"{name}: took {seconds:.2f} s")
        checks.expect(files_under(temp) == [], f"{name}: left in the temporary folder: "
                      f"{files_under(temp)}")
        checks.expect(files_under(app_data) == [".corvane", os.path.join(".corvane", "system"),
                                                os.path.join(".corvane", "system", "incoming"),
                                                os.path.join(".corvane", "system", "incoming",
                                                             WAITING)],
                      f"{name}: the user's folder changed: {files_under(app_data)}")

    watch.close()
    focus_stays(checks, [java, "-Dcorvane.training=true", f"-Djava.io.tmpdir={temp}",
                         "-classpath", f"{app_jar}:{incoming_jar}", "com.qel.corvane.Corvane"],
                environment)
    checks.expect(os.path.getsize(archive) > 0, "the recording wrote no archive")
    with open(class_log, encoding="utf-8") as lines:
        sources = {}
        for line in lines:
            # [0.123s][info][class,load] java.lang.Object source: shared objects file
            words = line.split("] ", 1)[-1].split(" source: ")
            if len(words) == 2:
                sources[words[0]] = words[1].strip()
    for loaded in ("com.qel.corvane.Corvane", "com.qel.corvane.CorvaneWindow",
                   "com.qel.corvane.TrainingRun", "com.qel.corvane.incoming.IncomingDocuments",
                   "com.qel.corvane.incoming.DeliveryLoop", "javax.swing.JTable",
                   "javax.swing.RepaintManager", "javax.swing.plaf.nimbus.NimbusLookAndFeel",
                   "javax.swing.plaf.basic.BasicTableUI"):
        checks.expect(sources.get(loaded, "").startswith("shared objects file"),
                      f"{loaded} came from {sources.get(loaded, 'nowhere')}, not the archive")

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
