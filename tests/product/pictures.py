"""The pictures of "Tiny Notes", the product of its own that the tests build: its icon and
its Welcome page's picture, drawn here from a few rectangles so that the tests know the
colour of every part. Run as a script it writes them into a folder:

    pictures.py FOLDER      # FOLDER/tiny-notes-icon.png, FOLDER/tiny-notes-setup.png
"""

import os
import struct
import sys
import zlib

TEAL = (0, 128, 128)
NOTE = (255, 221, 87)
LINE = (90, 100, 120)

# The icon, 512 pixels square: a transparent margin of 32, a teal tile and on it a
# yellow note, x 128..383 and y 96..415, ruled by three lines.
ICON_SIDE = 512
ICON_MARGIN = 32
ICON_NOTE = (128, 96, 384, 416)
ICON_LINES = [(160, 168), (224, 232), (288, 296)]

# The Welcome page's picture, twice the page's 164 by 314: teal, with a note
# x 64..263 and y 160..399, ruled by four lines.
SETUP_SIZE = (328, 628)
SETUP_NOTE = (64, 160, 264, 400)
SETUP_LINES = [(220, 226), (260, 266), (300, 306), (340, 346)]


def png(width, height, pixel, colour_type=6):
    """A PNG of 8-bit RGBA (6) or RGB (2); pixel(x, y) gives (r, g, b, a)."""
    channels = 4 if colour_type == 6 else 3
    raw = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y)[:channels])
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def inside(x, y, box):
    left, top, right, bottom = box
    return left <= x < right and top <= y < bottom


def note(x, y, box, lines, ground):
    if not inside(x, y, box):
        return ground
    left, _, right, _ = box
    ruled = any(a <= y < b for a, b in lines) and left + 32 <= x < right - 32
    return LINE if ruled else NOTE


def icon_pixel(x, y):
    far = ICON_SIDE - ICON_MARGIN
    if not (ICON_MARGIN <= x < far and ICON_MARGIN <= y < far):
        return (0, 0, 0, 0)
    return note(x, y, ICON_NOTE, ICON_LINES, TEAL) + (255,)


def setup_pixel(x, y):
    return note(x, y, SETUP_NOTE, SETUP_LINES, TEAL) + (255,)


def write(folder):
    """Writes the pictures, leaving a file as it is when it holds them already, so that
    a build that takes it from here has nothing to redo."""
    os.makedirs(folder, exist_ok=True)
    for name, data in [("tiny-notes-icon.png", png(ICON_SIDE, ICON_SIDE, icon_pixel)),
                       ("tiny-notes-setup.png", png(*SETUP_SIZE, setup_pixel, colour_type=2))]:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write(sys.argv[1])
