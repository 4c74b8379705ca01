"""Asks the top-level windows with a title to close, as a window manager's close button
does (WM_DELETE_WINDOW), and says how many it asked.

Usage: close_window.py <title>

Needs Debian's python3-xlib (run with /usr/bin/python3).
"""
import sys

from Xlib import X, display, error, protocol


def main():
    title = sys.argv[1]
    server = display.Display()
    protocols = server.intern_atom("WM_PROTOCOLS")
    delete = server.intern_atom("WM_DELETE_WINDOW")
    asked = 0
    for window in server.screen().root.query_tree().children:
        try:
            if window.get_wm_name() != title:
                continue
            message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                   data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(message)
            asked += 1
        except error.XError:
            continue
    server.flush()
    server.close()
    print(asked)
    return 0 if asked else 1


if __name__ == "__main__":
    sys.exit(main())
