"""Writes down, as the X server reports them, when windows with given titles are mapped
(with where they lie) and when they go again, for tests that start the application under
Wine and look at its windows as a person would, from the outside.

Usage: window_log.py <log file> <seconds> <last title> [<title>...]

A title "class=NAME" stands for every window with that WM_CLASS (a Java program's is its
main class with - for .), whatever its title.

The log gets "ready" once the root window's events are selected (start what is watched
only then), then one line per event:
    map <title> <monotonic ns> <x> <y> <width> <height>
    gone <title> <monotonic ns>        (unmapped or destroyed)
and "end" once a window with the last title has gone, or the time is up. The root's size is the first line after "ready":
    screen <width> <height>

Needs Debian's python3-xlib (run with /usr/bin/python3).
"""
import select
import sys
import time

from Xlib import X, display, error


def main():
    log_path, seconds, last = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    titles = set(sys.argv[3:])
    classes = {t[len("class="):] for t in titles if t.startswith("class=")}
    server = display.Display()
    root = server.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    server.sync()
    titled = {}  # window id -> title, for windows mapped with one of the titles
    with open(log_path, "w", encoding="utf-8") as log:
        def write(line):
            log.write(line + "\n")
            log.flush()

        write("ready")
        size = root.get_geometry()
        write(f"screen {size.width} {size.height}")
        deadline = time.monotonic() + seconds
        ended = False
        while not ended and time.monotonic() < deadline:
            while server.pending_events():
                event = server.next_event()
                seen = time.monotonic_ns()
                if event.type == X.MapNotify:
                    try:
                        title = event.window.get_wm_name()
                        where = event.window.get_geometry()
                        kind = event.window.get_wm_class() if classes else None
                    except error.XError:
                        continue
                    if title in titles or (title and kind and classes & set(kind)):
                        titled[event.window.id] = title
                        write(f"map {title} {seen} {where.x} {where.y} {where.width} {where.height}")
                elif event.type in (X.UnmapNotify, X.DestroyNotify):
                    title = titled.pop(event.window.id, None)
                    if title is not None:
                        write(f"gone {title} {seen}")
                        ended = ended or title == last
            if ended:
                break
            select.select([server.fileno()], [], [], max(0.0, deadline - time.monotonic()))
            server.pending_events()
        write("end")
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
