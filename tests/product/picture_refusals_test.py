#!/usr/bin/env python3
"""The shipper's pictures as the build takes them (resources/icon/make_icon.py, run the
way cmake/ProductIcon.cmake and corvane_add_setup_bitmaps run it): what is refused, with
which message, and the kinds of PNG file that are read alike."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "resources", "icon"))
sys.path.insert(0, HERE)

import picture  # noqa: E402
import pictures  # noqa: E402

MAKE_ICON = os.path.join(HERE, "..", "..", "resources", "icon", "make_icon.py")


def solid(rgba):
    return lambda x, y: rgba


class PictureRefusals(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.work.cleanup()

    def file(self, name, data):
        path = os.path.join(self.work.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_refuses_a_picture_it_cannot_use_and_says_why(self):
        grey = solid((128, 128, 128, 255))
        cases = [
            ("an icon that is not a PNG", "icon", b"GIF89a\x01\x00\x01\x00",
             "CORVANE_ICON: {path} cannot be used: it is not a PNG file"),
            ("an icon that is a damaged PNG", "icon", b"\x89PNG\r\n\x1a\n\x00\x00",
             "CORVANE_ICON: {path} cannot be used: it is a damaged PNG file"),
            ("an icon that is not square", "icon", pictures.png(300, 256, grey),
             "CORVANE_ICON: {path} cannot be used: it is not square (300 by 256 pixels)"),
            ("an icon that is too small", "icon", pictures.png(128, 128, grey),
             "CORVANE_ICON: {path} cannot be used: it is too small (128 by 128 pixels; "
             "the icon needs at least 256 by 256)"),
            ("a page picture that is not a PNG", "setup", b"BM\x00\x00",
             "CORVANE_SETUP_IMAGE: {path} cannot be used: it is not a PNG file"),
            ("a page picture of another shape", "setup", pictures.png(400, 400, grey),
             "CORVANE_SETUP_IMAGE: {path} cannot be used: it is not shaped as the page's "
             "picture (400 by 400 pixels; the page shows 164 by 314, as 328 by 628)"),
            ("a page picture only as large as the page", "setup", pictures.png(164, 314, grey),
             "CORVANE_SETUP_IMAGE: {path} cannot be used: it is too small (164 by 314 "
             "pixels; at least 328 by 628 stay sharp at 200%)"),
        ]
        for name, use, data, message in cases:
            with self.subTest(name):
                path = self.file(name + ".png", data)
                out = os.path.join(self.work.name, "out")
                if use == "icon":
                    command = ["--artwork", path, "--ico", out]
                else:
                    command = ["--setup-image", path, "--setup-bitmaps", out]
                result = subprocess.run([sys.executable, MAKE_ICON, *command],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message.format(path=path), result.stderr)
                self.assertFalse(os.path.exists(out), "nothing is written")

    def test_takes_the_smallest_pictures_it_accepts(self):
        icon = self.file("icon.png", pictures.png(256, 256, solid((10, 20, 30, 255))))
        page = self.file("page.png", pictures.png(330, 628, solid((40, 50, 60, 255))))
        out = os.path.join(self.work.name, "out")
        result = subprocess.run([sys.executable, MAKE_ICON, "--artwork", icon, "--setup-image",
                                 page, "--setup-bitmaps", out], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(out)), ["header.bmp", "wizard-200.bmp", "wizard.bmp"])

    def test_reads_every_kind_of_png_alike(self):
        # 2 by 2 pixels: red, half-transparent green / blue, transparent.
        red, green, blue, clear = (255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 255), (0, 0, 0, 0)
        expected = [[red, green], [blue, clear]]
        opaque = [[red, (0, 255, 0, 255)], [blue, (255, 255, 255, 255)]]
        cases = [
            ("RGBA, 8 bits", png_file(6, 8, rows_rgba(expected)), expected),
            ("RGBA, 16 bits", png_file(6, 16, rows_rgba(expected)), expected),
            ("RGB, 8 bits", png_file(2, 8, rows_rgb(opaque)), opaque),
            ("grey and alpha, 8 bits", png_file(4, 8, [[200, 255, 50, 0]]),
             [[(200, 200, 200, 255), (50, 50, 50, 0)]]),
            ("grey, 1 bit", png_file(0, 1, [[0b10000000]]),
             [[(255, 255, 255, 255), (0, 0, 0, 255)]]),
            ("palette with transparency, 2 bits",
             png_file(3, 2, [[0b00011000]], palette=[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
                      transparency=bytes([255, 128])),
             [[(255, 0, 0, 255), (0, 255, 0, 128)]]),
        ]
        for name, data, pixels in cases:
            with self.subTest(name):
                self.assertEqual(picture.read_png(self.file("kind.png", data)), pixels)


def rows_rgba(pixels):
    return [[v for p in row for v in p] for row in pixels]


def rows_rgb(pixels):
    return [[v for p in row for v in p[:3]] for row in pixels]


def png_file(colour_type, depth, rows, palette=None, transparency=None):
    """A PNG of the given kind from rows of sample values (packed bytes below 8 bits)."""
    import struct
    import zlib

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    width = len(rows[0]) // channels if depth >= 8 else 2
    raw = b""
    for row in rows:
        if depth == 16:
            raw += b"\0" + b"".join(struct.pack(">H", v * 257) for v in row)
        else:
            raw += b"\0" + bytes(row)
    header = struct.pack(">IIBBBBB", width, len(rows), depth, colour_type, 0, 0, 0)
    body = chunk(b"IHDR", header)
    if palette:
        body += chunk(b"PLTE", bytes(v for p in palette for v in p))
    if transparency:
        body += chunk(b"tRNS", transparency)
    return (b"\x89PNG\r\n\x1a\n" + body + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    unittest.main()
