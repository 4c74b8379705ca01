#!/usr/bin/python3
"""Closes windows on the X display as a window manager's close button does.

    scripts/close-window.py NAME

Asks every top-level window whose name starts with NAME to close itself (the
WM_DELETE_WINDOW message), so that the application ends as when the user closes
it. Under Xvfb there is no window manager to do it; `xdotool windowclose`
destroys the window instead, and the application goes on running without it.
Exits with 1 when no window has that name.
"""
import sys

from Xlib import X, display, protocol


def windows(screen_root):
    """Every window below the root, each before its children."""
    pending = [screen_root]
    while pending:
        window = pending.pop()
        yield window
        pending.extend(window.query_tree().children)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    name = sys.argv[1]
    shown = display.Display()
    delete = shown.intern_atom("WM_DELETE_WINDOW")
    protocols = shown.intern_atom("WM_PROTOCOLS")
    closed = 0
    for window in windows(shown.screen().root):
        title = window.get_wm_name()
        if isinstance(title, bytes):
            title = title.decode("latin-1")
        if not title or not title.startswith(name) or delete not in (window.get_wm_protocols() or []):
            continue
        message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        closed += 1
    shown.flush()
    if closed == 0:
        print(f"close-window.py: no window named {name}... that can be closed", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
