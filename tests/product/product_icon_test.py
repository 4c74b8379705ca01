#!/usr/bin/env python3
"""The launcher of "Tiny Notes" (see pictures.py) carries an icon made from its own
picture: the same ten images as the raven's, each showing the note on the teal tile.

    product_icon_test.py path/to/corvane.exe

The icon group is read back with icoutils' wrestool as Explorer would take it."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "resources", "icon"))
import picture  # noqa: E402  (its PNG reader is checked in picture_refusals_test.py)

LAUNCHER = None

TEAL = (0, 128, 128, 255)
NOTE = (255, 221, 87, 255)
CLEAR = (0, 0, 0, 0)


def icon_images(exe):
    """(side, bits) -> pixels, rows from the top, of each image of the icon group."""
    with tempfile.TemporaryDirectory() as work:
        ico = os.path.join(work, "icon.ico")
        subprocess.run(["wrestool", "-x", "-t", "14", "-o", ico, exe], check=True)
        with open(ico, "rb") as f:
            data = f.read()
        _, _, count = struct.unpack_from("<HHH", data, 0)
        images = {}
        for i in range(count):
            width, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
            side = width or 256
            body = data[offset:offset + size]
            if body.startswith(b"\x89PNG"):
                path = os.path.join(work, f"{i}.png")
                with open(path, "wb") as f:
                    f.write(body)
                images[(side, bits)] = picture.read_png(path)
            else:
                images[(side, bits)] = bitmap_pixels(body, side)
        return images


def bitmap_pixels(body, side):
    """An icon bitmap's pixels: 32-bit BGRA, or 8-bit through its palette with the AND
    mask for transparency; both stored from the bottom row up."""
    header_size, _, _, _, bits = struct.unpack_from("<IiiHH", body, 0)
    at = header_size
    palette = []
    if bits == 8:
        palette = [tuple(body[at + 4 * i:at + 4 * i + 3]) for i in range(256)]
        at += 1024
    stride = (side * bits // 8 + 3) // 4 * 4
    mask_at = at + stride * side
    mask_stride = (side + 31) // 32 * 4
    rows = []
    for y in range(side):
        line = at + (side - 1 - y) * stride
        mask = mask_at + (side - 1 - y) * mask_stride
        row = []
        for x in range(side):
            if bits == 32:
                b, g, r, a = body[line + 4 * x:line + 4 * x + 4]
                row.append((r, g, b, a))
            else:
                b, g, r = palette[body[line + x]]
                clear = body[mask + x // 8] & (0x80 >> (x % 8))
                row.append(CLEAR if clear else (r, g, b, 255))
        rows.append(row)
    return rows


class ProductIcon(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.images = icon_images(LAUNCHER)

    def test_holds_the_ten_images_of_the_icon(self):
        self.assertEqual(sorted(self.images), sorted([
            (256, 32), (256, 8), (128, 32), (96, 8), (72, 32), (64, 32), (48, 32), (32, 32),
            (24, 32), (16, 32)]))

    def test_its_images_show_the_products_picture(self):
        # The picture is 512 pixels: its transparent margin is 32, the note starts at 128
        # across and 96 down; at 256 pixels half of that, at 16 a sixteenth.
        cases = [
            ((256, 32), (8, 8), CLEAR),
            ((256, 32), (40, 40), TEAL),
            ((256, 32), (128, 128), NOTE),
            ((256, 8), (8, 8), CLEAR),
            ((256, 8), (40, 40), TEAL),
            ((256, 8), (128, 128), NOTE),
            ((16, 32), (0, 0), CLEAR),
            ((16, 32), (1, 1), TEAL),
            ((16, 32), (8, 8), NOTE),
        ]
        for image, (x, y), colour in cases:
            with self.subTest(image=image, pixel=(x, y)):
                self.assertEqual(self.images[image][y][x], colour)


if __name__ == "__main__":
    LAUNCHER = sys.argv.pop(1)
    unittest.main()
