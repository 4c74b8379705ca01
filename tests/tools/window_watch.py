"""The moment a window appears, read from the X server.

A WindowWatch selects the root window's substructure events before anything is started,
so the server reports every top-level window that is mapped; nothing is polled. A mapped
top-level window is visible: the tests and the benchmark run on Xvfb without a window
manager, so nothing reparents or hides it. Times are time.monotonic_ns() taken as the
event is read: the event arrives as the server maps the window, so the figure is that
moment plus the few microseconds of the socket.

Needs Debian's python3-xlib (run with /usr/bin/python3: another python3 on the PATH may
not see Debian's packages).
"""
import select
import time

from Xlib import X, display, error


class WindowWatch:
    """Waits for a window with the title; notes on the way when windows with the other
    titles (a splash, for instance) were first mapped, in first_mapped."""

    def __init__(self, title, others=()):
        self.title = title
        self.others = set(others)
        self.first_mapped = {}
        # Where the window waited for lay when it was mapped: (x, y, width, height).
        self.geometry = None
        self.display = display.Display()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()

    def close(self):
        self.display.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def forget_earlier(self):
        """Drops the events of windows mapped so far."""
        self.first_mapped = {}
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()

    def wait_for_window(self, timeout_seconds):
        """The monotonic time (ns) at which a window with the title was mapped, or None."""
        deadline = time.monotonic() + timeout_seconds
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                seen = time.monotonic_ns()
                if event.type != X.MapNotify:
                    continue
                title = self._title(event.window)
                if title == self.title:
                    self.geometry = self._geometry(event.window)
                    return seen
                if title in self.others:
                    self.first_mapped.setdefault(title, seen)
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.display.fileno()], [], [], left)
            # Reads what arrived into the queue without waiting.
            self.display.pending_events()

    def _geometry(self, window):
        try:
            where = window.get_geometry()
            return where.x, where.y, where.width, where.height
        except error.XError:
            return None

    def _title(self, window):
        try:
            return window.get_wm_name()
        except error.XError:
            # Already gone: not a window waited for.
            return None
