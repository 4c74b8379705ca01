#!/usr/bin/env python3
"""Draws the sample application's splash image from the icon's artwork (make_icon.py).

The Java launcher shows it (-splash:) before the JVM has loaded and closes it when the
first window appears. On a scaled display it looks for NAME@<percent>pct.png beside
NAME.png (and NAME@2x.png for 200%), so every scale is drawn at its own size instead of
being stretched:

    python3 resources/icon/make_splash.py FOLDER   # FOLDER/splash.png, splash@125pct.png, ...

Only the standard library is used; the output is the same, byte for byte, on every run.
"""

import os
import sys

import make_icon

# The card at 100%: the icon in the middle of a dark ground, a strip of the tile's colours
# along the bottom.
WIDTH, HEIGHT = 360, 220
ICON = 128
STRIP = 6
SCALES = [(100, "splash.png"), (125, "splash@125pct.png"), (150, "splash@150pct.png"),
          (200, "splash@200pct.png")]


def splash(percent):
    width, height = WIDTH * percent // 100, HEIGHT * percent // 100
    icon_size = ICON * percent // 100
    strip = STRIP * percent // 100
    icon = make_icon.render(icon_size)
    left, top = (width - icon_size) // 2, (height - strip - icon_size) // 2

    def ground(x, y):
        if y >= height - strip:
            colour = make_icon.mix(make_icon.TILE_TOP, make_icon.TILE_BOTTOM, x / (width - 1))
        else:
            colour = make_icon.mix(make_icon.WIZARD_TOP, make_icon.WIZARD_BOTTOM, y / (height - 1))
        return tuple(make_icon.to_byte(v) for v in colour)

    pixel = make_icon.over(ground, icon, left, top)
    rows = (b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return make_icon.png(width, height, rows, 2)


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[0]
    os.makedirs(folder, exist_ok=True)
    for percent, name in SCALES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(splash(percent))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
