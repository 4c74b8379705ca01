#!/usr/bin/env python3
"""Draws the Corvane application icon and writes it as a Windows .ico file.

The mark is a raven curled into a "C": its head and beak end the upper stroke,
its body runs round the left, with a folded wing over it, into a wedge-shaped
tail at the lower one. It sits on a rounded tile with a warm gradient.
Everything is drawn here from geometry, so the artwork can be changed by
editing this file and running it again:

    python3 resources/icon/make_icon.py                  # writes resources/corvane.ico
    python3 resources/icon/make_icon.py --preview p.png  # writes only a preview sheet
    python3 resources/icon/make_icon.py --check          # fails if corvane.ico is stale
    python3 resources/icon/make_icon.py --setup-bitmaps DIR   # the setup's page pictures

A shipper's own artwork takes the raven's place (see picture.py for what is refused):

    make_icon.py --artwork logo.png --ico product.ico
    make_icon.py --artwork logo.png [--setup-image welcome.png] --setup-bitmaps DIR

Only the standard library is used. The output is the same, byte for byte, on
every run.
"""

import argparse
import math
import os
import struct
import sys
import zlib

import picture

# (size in pixels, bits per pixel). The order is the order in the .ico file.
IMAGES = [
    (256, 32),
    (256, 8),
    (128, 32),
    (96, 8),
    (72, 32),
    (64, 32),
    (48, 32),
    (32, 32),
    (24, 32),
    (16, 32),
]

# The 32-bit images this large are stored PNG-compressed, as Windows allows
# for 256-pixel icons; all others are plain bitmaps, which every reader knows.
PNG_SIZE = 256

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ICO = os.path.normpath(os.path.join(HERE, "..", "corvane.ico"))

# Colours, as (red, green, blue) in 0..255.
TILE_TOP = (255, 206, 102)
TILE_MIDDLE = (247, 121, 64)
TILE_BOTTOM = (200, 44, 86)
TILE_EDGE = (120, 22, 52)
RAVEN_LIGHT = (46, 50, 74)
RAVEN_DARK = (14, 15, 24)
WING = (62, 68, 100)
SHADOW = (60, 10, 20)
EYE = (255, 214, 92)
GLINT = (255, 255, 240)


# ---------------------------------------------------------------------------
# Geometry: outlines are lists of closed contours, each a list of (x, y)
# points in pixel coordinates, y growing downwards.


def circle(cx, cy, r):
    steps = max(24, int(r * 4))
    return [polar(cx, cy, r, 2 * math.pi * i / steps) for i in range(steps)]


def superellipse(x0, y0, x1, y1, exponent):
    """A rounded square whose corners bend with continuous curvature."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    ax, ay = (x1 - x0) / 2, (y1 - y0) / 2
    steps = 256
    points = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        c, s = math.cos(t), math.sin(t)
        x = math.copysign(abs(c) ** (2 / exponent), c)
        y = math.copysign(abs(s) ** (2 / exponent), s)
        points.append((cx + ax * x, cy + ay * y))
    return points


def cubic(p0, p1, p2, p3, steps=24):
    """Points of a cubic Bezier curve, without its first point."""
    out = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        a, b, c, d = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


def polar(cx, cy, r, angle):
    return (cx + r * math.cos(angle), cy + r * math.sin(angle))


def area(contour):
    """Signed area: positive for clockwise on screen (y down)."""
    total = 0.0
    n = len(contour)
    for i in range(n):
        x0, y0 = contour[i]
        x1, y1 = contour[(i + 1) % n]
        total += x0 * y1 - x1 * y0
    return total / 2


def union(contours):
    """Turns every contour the same way, so that overlaps add up instead of cancelling."""
    return [c if area(c) > 0 else c[::-1] for c in contours]


# ---------------------------------------------------------------------------
# Rasterising: coverage of an outline (non-zero winding) per pixel, exact
# along each scanline and sampled at several heights within each pixel row.


class Mask:
    def __init__(self, size, values=None):
        self.size = size
        self.values = values if values is not None else [0.0] * (size * size)

    def get(self, x, y):
        if 0 <= x < self.size and 0 <= y < self.size:
            return self.values[y * self.size + x]
        return 0.0


def rasterize(contours, size, rows_per_pixel=16):
    edges = []
    for contour in contours:
        n = len(contour)
        for i in range(n):
            x0, y0 = contour[i]
            x1, y1 = contour[(i + 1) % n]
            if y0 == y1:
                continue
            direction = 1
            if y0 > y1:
                x0, y0, x1, y1 = x1, y1, x0, y0
                direction = -1
            edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), direction))

    values = [0.0] * (size * size)
    weight = 1.0 / rows_per_pixel
    for row in range(size):
        active = [e for e in edges if e[0] < row + 1 and e[1] > row]
        if not active:
            continue
        partial = [0.0] * (size + 1)
        runs = [0.0] * (size + 1)

        def add_span(xa, xb):
            xa = max(0.0, min(float(size), xa))
            xb = max(0.0, min(float(size), xb))
            if xb <= xa:
                return
            ia, ib = int(xa), int(xb)
            if ia == ib:
                partial[ia] += (xb - xa) * weight
                return
            partial[ia] += (ia + 1 - xa) * weight
            runs[ia + 1] += weight
            runs[ib] -= weight
            if ib < size:
                partial[ib] += (xb - ib) * weight

        for sub in range(rows_per_pixel):
            y = row + (sub + 0.5) / rows_per_pixel
            crossings = []
            for y0, y1, x0, slope, direction in active:
                if y0 <= y < y1:
                    crossings.append((x0 + (y - y0) * slope, direction))
            crossings.sort()
            winding = 0
            start = 0.0
            for x, direction in crossings:
                before = winding
                winding += direction
                if before == 0 and winding != 0:
                    start = x
                elif before != 0 and winding == 0:
                    add_span(start, x)

        run = 0.0
        base = row * size
        for x in range(size):
            run += runs[x]
            values[base + x] = min(1.0, run + partial[x])
    return Mask(size, values)


def blur(mask, radius):
    """Three box blurs in each direction: close to a Gaussian, cheap to run."""
    size = mask.size
    values = list(mask.values)
    r = max(1, int(round(radius)))
    for _ in range(3):
        for horizontal in (True, False):
            out = [0.0] * (size * size)
            for line in range(size):
                if horizontal:
                    index = [line * size + i for i in range(size)]
                else:
                    index = [i * size + line for i in range(size)]
                src = [values[i] for i in index]
                prefix = [0.0]
                for v in src:
                    prefix.append(prefix[-1] + v)
                for i in range(size):
                    lo, hi = max(0, i - r), min(size, i + r + 1)
                    out[index[i]] = (prefix[hi] - prefix[lo]) / (2 * r + 1)
            values = out
    return Mask(size, values)


def shifted(mask, dx, dy):
    size = mask.size
    return Mask(size, [mask.get(x - dx, y - dy) for y in range(size) for x in range(size)])


def multiplied(a, b):
    return Mask(a.size, [p * q for p, q in zip(a.values, b.values)])


# ---------------------------------------------------------------------------
# Painting: a canvas of premultiplied RGBA floats in 0..1.


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [(0.0, 0.0, 0.0, 0.0)] * (size * size)

    def paint(self, mask, colour, opacity=1.0):
        """Paints colour(x, y) -> (r, g, b) in 0..1 through the mask."""
        size = self.size
        for y in range(size):
            for x in range(size):
                i = y * size + x
                a = mask.values[i] * opacity
                if a <= 0.0:
                    continue
                r, g, b = colour(x + 0.5, y + 0.5)
                pr, pg, pb, pa = self.pixels[i]
                keep = 1.0 - a
                self.pixels[i] = (r * a + pr * keep, g * a + pg * keep,
                                  b * a + pb * keep, a + pa * keep)

    def to_rgba(self):
        """Straight (not premultiplied) 8-bit RGBA rows, top row first."""
        out = []
        for y in range(self.size):
            row = []
            for x in range(self.size):
                r, g, b, a = self.pixels[y * self.size + x]
                alpha = int(round(a * 255))
                if alpha == 0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append((to_byte(r / a), to_byte(g / a), to_byte(b / a), alpha))
            out.append(row)
        return out


def to_byte(v):
    return max(0, min(255, int(round(v * 255))))


def solid(rgb):
    c = tuple(v / 255 for v in rgb)
    return lambda x, y: c


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple((p + (q - p) * t) / 255 for p, q in zip(a, b))


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------------------
# The artwork.


# Small sizes are laid out by hand in whole pixels, so that the round edges
# of the "C" meet the pixel grid at its top, bottom and left and stay sharp:
# size -> (tile margin, outer radius, inner radius, tail length in strokes).
SMALL_LAYOUTS = {
    16: (0, 6, 3, 0.8),
    24: (0, 9, 5, 1.0),
    32: (1, 11, 6, 1.2),
    48: (2, 16, 9, 1.4),
}


def layout(size):
    """Where things go at this size."""
    if size in SMALL_LAYOUTS:
        margin, outer, inner, tail = SMALL_LAYOUTS[size]
        cy = size / 2
    else:
        margin = round(size * 0.035)
        outer = size * 0.32
        inner = outer - size * 0.135
        tail = 1.5
        cy = size * 0.51
    return {
        "margin": margin,
        "cx": size / 2,
        "cy": cy,
        "outer": outer,
        "inner": inner,
        "wing": size >= 48,
        "grooves": size >= 128,
        "tail": tail,
    }


def feather(bx, by, angle, length, width):
    """A pointed feather from its root (bx, by) along angle."""
    dx, dy = math.cos(angle), math.sin(angle)
    nx, ny = -dy, dx

    def at(along, across):
        return (bx + dx * along + nx * across, by + dy * along + ny * across)

    root_a, root_b, tip = at(0, -width / 2), at(0, width / 2), at(length, 0)
    points = [root_a]
    points += cubic(root_a, at(length * 0.45, -width * 0.62), at(length * 0.85, -width * 0.3), tip)
    points += cubic(tip, at(length * 0.85, width * 0.3), at(length * 0.45, width * 0.62), root_b)
    return points


def raven(size, geo):
    """The raven "C": head and beak end the upper stroke, the body runs round
    the left, the lower stroke ends in the bird's wedge-shaped tail.
    Returns the outline, the folded wing and its grooves drawn over the body,
    the centre of the eye and the radius of the head."""
    cx, cy = geo["cx"], geo["cy"]
    outer, inner = geo["outer"], geo["inner"]
    thickness = outer - inner
    mid = (outer + inner) / 2

    head_angle = math.radians(-48)
    full_turn = 2 * math.pi
    tail_angle = math.radians(72) - full_turn  # the long way round from the head

    # The body: the outer edge runs from the head round the left to the tail
    # (anticlockwise on screen), the inner edge comes back.
    steps = 120
    outer_edge = [polar(cx, cy, outer, head_angle + (tail_angle - head_angle) * i / steps)
                  for i in range(steps + 1)]
    inner_edge = [polar(cx, cy, inner, head_angle + (tail_angle - head_angle) * i / steps)
                  for i in range(steps + 1)]

    # The tail: a wedge leaving the body along its direction, a little
    # narrower at its root than further out, closing to a point.
    tangent = tail_angle - math.pi / 2 + math.radians(14)
    dx, dy = math.cos(tangent), math.sin(tangent)
    nx, ny = -dy, dx  # across the tail, towards the outer edge
    ox, oy = outer_edge[-1]
    ix, iy = inner_edge[-1]
    bx, by = (ox + ix) / 2, (oy + iy) / 2
    length = thickness * geo["tail"]

    def tail_at(along, across):
        return (bx + dx * along + nx * across, by + dy * along + ny * across)

    half = thickness / 2
    tail = cubic(tail_at(0, half), tail_at(length * 0.3, half * 1.0),
                 tail_at(length * 0.55, half * 1.12), tail_at(length * 0.72, half * 1.06), 12)
    tail += [tail_at(length, 0.0)]
    tail += cubic(tail_at(length * 0.72, -half * 1.06), tail_at(length * 0.55, -half * 1.12),
                  tail_at(length * 0.3, -half * 1.0), tail_at(0, -half), 12)
    parts = [outer_edge + tail + inner_edge[::-1]]

    # The folded wing: a lighter band over the body, rising from the back
    # and running out to a point over the tail. Thin grooves mark its long
    # feathers near the tip.
    wing, grooves = [], []
    if geo["wing"]:
        w_start = math.radians(196) - full_turn
        w_outer = outer - thickness * 0.13
        w_inner = inner + thickness * 0.24
        top = []
        for i in range(steps + 1):
            f = i / steps
            r = w_inner + (w_outer - w_inner) * smoothstep(f / 0.3)
            top.append(polar(cx, cy, r, w_start + (tail_angle - w_start) * f))
        tip = tail_at(length * 0.8, (w_outer + w_inner) / 2 - mid + thickness * 0.05)
        top += cubic(tail_at(0, w_outer - mid), tail_at(length * 0.35, w_outer - mid),
                     tail_at(length * 0.6, w_outer - mid - thickness * 0.05), tip, 16)
        top += cubic(tip, tail_at(length * 0.5, w_inner - mid + thickness * 0.1),
                     tail_at(length * 0.2, w_inner - mid), tail_at(0, w_inner - mid), 16)
        bottom = [polar(cx, cy, w_inner, tail_angle + (w_start - tail_angle) * i / steps)
                  for i in range(steps + 1)]
        wing = [top + bottom]
        for k in (1, 2) if geo["grooves"] else ():
            across = w_outer - mid - (w_outer - w_inner) * k / 3
            grooves.append(feather(*tail_at(-length * 0.7, across), tangent + math.radians(1),
                                   length * (1.25 - 0.2 * k), thickness * 0.05))

    # The head: a round crown rising a little above the stroke.
    head_r = thickness * 0.7
    hx, hy = polar(cx, cy, mid + thickness * 0.3, head_angle + math.radians(3))
    parts.append(circle(hx, hy, head_r))

    # The beak: heavy, with a curved ridge, pointing right and a little down.
    beak_dir = math.radians(18)
    ux, uy = math.cos(beak_dir), math.sin(beak_dir)
    vx, vy = -uy, ux  # across the beak, towards its lower side

    def at(along, across):
        return (hx + ux * along + vx * across, hy + uy * along + vy * across)

    length = head_r * 1.45
    top_root = at(head_r * 0.2, -head_r * 0.72)
    bottom_root = at(head_r * 0.1, head_r * 0.78)
    tip = at(head_r + length, head_r * 0.3)
    beak = [top_root]
    beak += cubic(top_root, at(head_r * 1.0, -head_r * 0.78),
                  at(head_r + length * 0.7, -head_r * 0.35), tip)
    beak += cubic(tip, at(head_r + length * 0.55, head_r * 0.5),
                  at(head_r * 0.8, head_r * 0.8), bottom_root)
    parts.append(beak)

    # The throat: the shaggy feathers under the beak that mark a raven.
    throat = [at(-head_r * 0.7, head_r * 0.3)]
    throat += cubic(throat[0], at(-head_r * 0.55, head_r * 0.95), at(-head_r * 0.1, head_r * 1.25),
                    at(head_r * 0.25, head_r * 1.45), 12)
    throat += cubic(throat[-1], at(head_r * 0.35, head_r * 1.1), at(head_r * 0.8, head_r * 0.85),
                    at(head_r * 1.1, head_r * 0.6), 12)
    parts.append(throat)

    eye = at(head_r * 0.18, -head_r * 0.2)
    return union(parts), wing, grooves, eye, head_r


def render(size):
    geo = layout(size)
    m = geo["margin"]
    canvas = Canvas(size)
    big = size >= 64

    tile_outline = [superellipse(m, m, size - m, size - m, 5.0)]
    tile = rasterize(tile_outline, size)

    def tile_colour(x, y):
        # A diagonal sweep from gold at the top left to crimson at the bottom right.
        t = ((x - m) + (y - m) * 1.6) / ((size - 2 * m) * 2.6)
        if t < 0.5:
            return mix(TILE_TOP, TILE_MIDDLE, t * 2)
        return mix(TILE_MIDDLE, TILE_BOTTOM, (t - 0.5) * 2)

    canvas.paint(tile, tile_colour)

    if big:
        # A thin darker rim keeps the tile's edge clear on light backgrounds.
        rim_width = size / 128
        inset = [superellipse(m + rim_width, m + rim_width, size - m - rim_width,
                              size - m - rim_width, 5.0)[::-1]]
        rim = rasterize(tile_outline + inset, size)
        canvas.paint(rim, solid(TILE_EDGE), 0.35)

    outline, wing, grooves, eye, head_r = raven(size, geo)
    bird = rasterize(outline, size)

    if big:
        shadow = blur(shifted(bird, 0, round(size * 0.025)), size * 0.02)
        canvas.paint(multiplied(shadow, tile), solid(SHADOW), 0.45)

    top = geo["cy"] - geo["outer"]
    span = 2 * geo["outer"]

    def raven_colour(x, y):
        return mix(RAVEN_LIGHT, RAVEN_DARK, (y - top) / span)

    canvas.paint(bird, raven_colour)
    if wing:
        canvas.paint(rasterize(wing, size), solid(WING), 0.85)
        canvas.paint(rasterize(grooves, size), raven_colour)

    if size >= 64:
        eye_r = head_r * 0.2
        canvas.paint(rasterize([circle(eye[0], eye[1], eye_r)], size), solid(EYE))
        glint = circle(eye[0] - eye_r * 0.3, eye[1] - eye_r * 0.3, eye_r * 0.35)
        canvas.paint(rasterize([glint], size), solid(GLINT), 0.9)
    elif size >= 24:
        # One whole pixel (two at 48): a round eye this small would only blur.
        side = 2 if size >= 48 else 1
        ex, ey = int(eye[0] - side / 2 + 0.5), int(eye[1] - side / 2 + 0.5)
        square = [[(ex, ey), (ex + side, ey), (ex + side, ey + side), (ex, ey + side)]]
        canvas.paint(rasterize(square, size), solid(EYE))
    return canvas.to_rgba()


# ---------------------------------------------------------------------------
# Palette images: a median-cut palette of the picture's own colours.


def median_cut(counts, limit):
    boxes = [sorted(counts.items())]
    while len(boxes) < limit:
        best, best_score = None, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
            population = sum(n for _, n in box)
            score = max(ranges) * math.sqrt(population)
            if score > best_score:
                best, best_score = i, score
        if best is None:
            break
        box = boxes.pop(best)
        ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
        channel = ranges.index(max(ranges))
        box.sort(key=lambda item: (item[0][channel], item[0]))
        half = sum(n for _, n in box) / 2
        running, cut = 0, 1
        for j, (_, n) in enumerate(box):
            running += n
            if running >= half:
                cut = max(1, min(len(box) - 1, j + 1))
                break
        boxes.insert(best, box[cut:])
        boxes.insert(best, box[:cut])
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(int(round(sum(c[k] * n for c, n in box) / total)) for k in range(3)))
    return palette


def to_palette(rgba):
    """Index 0 is black and marks the transparent pixels; the rest is the picture's."""
    counts = {}
    for row in rgba:
        for r, g, b, a in row:
            if a >= 128:
                counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    palette = [(0, 0, 0)] + median_cut(counts, 255)
    nearest = {}
    indices = []
    for row in rgba:
        line = []
        for r, g, b, a in row:
            if a < 128:
                line.append(0)
                continue
            key = (r, g, b)
            if key not in nearest:
                nearest[key] = min(range(1, len(palette)), key=lambda i: (
                    (palette[i][0] - r) ** 2 + (palette[i][1] - g) ** 2 + (palette[i][2] - b) ** 2, i))
            line.append(nearest[key])
        indices.append(line)
    palette += [(0, 0, 0)] * (256 - len(palette))
    return palette, indices


# ---------------------------------------------------------------------------
# File formats.


def png(width, height, rows, colour_type):
    """rows: bytes per row without the filter byte (RGBA or RGB, 8 bits)."""
    channels = {6: 4, 2: 3}[colour_type]
    raw = bytearray()
    previous = bytes(width * channels)
    for row in rows:
        raw += best_filtered(bytes(row), previous, channels)
        previous = bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def best_filtered(row, previous, bpp):
    """The PNG filter that leaves the smallest sum of magnitudes, with its tag byte."""
    n = len(row)
    left = bytes(bpp) + row[:-bpp]
    up_left = bytes(bpp) + previous[:-bpp]
    candidates = [
        bytes([0]) + row,
        bytes([1]) + bytes((row[i] - left[i]) & 255 for i in range(n)),
        bytes([2]) + bytes((row[i] - previous[i]) & 255 for i in range(n)),
        bytes([3]) + bytes((row[i] - ((left[i] + previous[i]) >> 1)) & 255 for i in range(n)),
        bytes([4]) + bytes((row[i] - picture.paeth(left[i], previous[i], up_left[i])) & 255
                           for i in range(n)),
    ]

    def cost(line):
        return sum(v if v < 128 else 256 - v for v in line[1:])

    return min(candidates, key=cost)


def and_mask(size, transparent):
    """The 1-bit mask of an icon bitmap, bottom row first, rows padded to 4 bytes."""
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for y in reversed(range(size)):
        line = bytearray(stride)
        for x in range(size):
            if transparent(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def dib_header(size, bits, image_bytes):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, image_bytes, 0, 0,
                       256 if bits == 8 else 0, 0)


def icon_bitmap_32(rgba):
    size = len(rgba)
    pixels = bytearray()
    for row in reversed(rgba):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask = and_mask(size, lambda x, y: rgba[y][x][3] == 0)
    return dib_header(size, 32, len(pixels) + len(mask)) + bytes(pixels) + mask


def icon_bitmap_8(palette, indices, rgba):
    size = len(indices)
    stride = (size + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(indices):
        pixels += bytes(row) + bytes(stride - size)
    mask = and_mask(size, lambda x, y: rgba[y][x][3] < 128)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return dib_header(size, 8, len(pixels) + len(mask)) + colours + bytes(pixels) + mask


def build(draw=None):
    """Every image of the icon: (size, bits, stored bytes, RGBA as shown).
    draw(size) gives the picture at a size; by default the raven is drawn."""
    draw = draw or render
    images = []
    drawn = {}
    for size, bits in IMAGES:
        if size not in drawn:
            drawn[size] = draw(size)
        rgba = drawn[size]
        if bits == 8:
            palette, indices = to_palette(rgba)
            data = icon_bitmap_8(palette, indices, rgba)
            shown = [[(0, 0, 0, 0) if rgba[y][x][3] < 128 else palette[i] + (255,)
                      for x, i in enumerate(row)] for y, row in enumerate(indices)]
        elif size >= PNG_SIZE:
            data = png(size, size, [b"".join(bytes(p) for p in row) for row in rgba], 6)
            shown = rgba
        else:
            data = icon_bitmap_32(rgba)
            shown = rgba
        images.append((size, bits, data, shown))
    return images


def ico(images):
    count = len(images)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    for size, bits, data, _ in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data, _ in images)


def preview(images):
    """All images side by side at their own size, then the small ones enlarged,
    on a checkerboard so that transparency shows."""
    gap = 16
    zoom = 6
    enlarged = [img for img in images if img[0] <= 32]
    top_h = max(img[0] for img in images)
    width = gap + sum(img[0] + gap for img in images)
    height = gap + top_h + gap + max(img[0] * zoom for img in enlarged) + gap
    width = max(width, gap + sum(img[0] * zoom + gap for img in enlarged))

    def board(x, y):
        return 236 if ((x // 8) + (y // 8)) % 2 == 0 else 200

    sheet = [[[board(x, y)] * 3 for x in range(width)] for y in range(height)]

    def place(shown, left, bottom, scale):
        size = len(shown)
        for y in range(size * scale):
            for x in range(size * scale):
                r, g, b, a = shown[y // scale][x // scale]
                if a == 0:
                    continue
                px = sheet[bottom - size * scale + y][left + x]
                for k, v in enumerate((r, g, b)):
                    px[k] = (v * a + px[k] * (255 - a) + 127) // 255

    left = gap
    for size, _, _, shown in images:
        place(shown, left, gap + top_h, 1)
        left += size + gap
    left = gap
    for size, _, _, shown in enlarged:
        place(shown, left, height - gap, zoom)
        left += size * zoom + gap
    rows = [bytes(v for px in row for v in px) for row in sheet]
    return png(width, height, rows, 2)


# ---------------------------------------------------------------------------
# The setup's pictures, 24-bit bitmaps in the sizes its pages show them at: the
# side picture of the Welcome and Finish pages, the icon on a dark ground, and
# the header picture of the other pages, the icon at the right on white.

WIZARD_SIZE = (164, 314)
HEADER_SIZE = (150, 57)
WIZARD_ICON = 128
HEADER_ICON = 48
WIZARD_TOP = (34, 37, 56)
WIZARD_BOTTOM = RAVEN_DARK
WHITE = (255, 255, 255)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit bitmap file; pixel(x, y) gives (red, green, blue)."""
    stride = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + bytes(data)


def over(ground, rgba, left, top):
    """ground(x, y) with the RGBA image laid over it at (left, top)."""
    width, height = len(rgba[0]), len(rgba)

    def pixel(x, y):
        below = ground(x, y)
        if not (left <= x < left + width and top <= y < top + height):
            return below
        r, g, b, a = rgba[y - top][x - left]
        return tuple((v * a + w * (255 - a) + 127) // 255 for v, w in zip((r, g, b), below))

    return pixel


def setup_bitmaps(folder, draw=None, page_picture=None):
    """draw(size) gives the icon's picture at a size (by default the raven); the Welcome
    and Finish pages show page_picture, scaled to the page and laid on the page's white,
    or else the icon on a dark ground."""
    draw = draw or render
    os.makedirs(folder, exist_ok=True)
    width, height = WIZARD_SIZE

    def dark(x, y):
        return tuple(to_byte(v) for v in mix(WIZARD_TOP, WIZARD_BOTTOM, y / (height - 1)))

    if page_picture:
        wizard = over(lambda x, y: WHITE, picture.scaled(page_picture, width, height), 0, 0)
        # The same at 200% display scaling, which the setup takes from 150% on.
        large = over(lambda x, y: WHITE, picture.scaled(page_picture, 2 * width, 2 * height), 0, 0)
        with open(os.path.join(folder, "wizard-200.bmp"), "wb") as f:
            f.write(bmp24(2 * width, 2 * height, large))
    else:
        wizard = over(dark, draw(WIZARD_ICON), (width - WIZARD_ICON) // 2, 40)
    with open(os.path.join(folder, "wizard.bmp"), "wb") as f:
        f.write(bmp24(width, height, wizard))
    width, height = HEADER_SIZE
    header = over(lambda x, y: WHITE, draw(HEADER_ICON), width - HEADER_ICON - 4,
                  (height - HEADER_ICON) // 2)
    with open(os.path.join(folder, "header.bmp"), "wb") as f:
        f.write(bmp24(width, height, header))


def read_picture(path, name, check):
    """The picture, or Refused with a message that names the value, the file and why."""
    try:
        image = picture.read_png(path)
        check(image)
        return image
    except picture.Refused as refusal:
        raise picture.Refused(f"{name}: {path} cannot be used: {refusal}")


def artwork_drawer(path):
    """draw(size) for a shipper's icon picture: it scaled to that size, from a copy at
    the icon's largest size, which keeps large pictures quick."""
    artwork = read_picture(path, "CORVANE_ICON", picture.check_icon)
    largest = picture.scaled(artwork, picture.ICON_SIDE, picture.ICON_SIDE)
    return lambda size: picture.scaled(largest, size, size)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ico", help="the .ico file to write (default: resources/corvane.ico, "
                        "unless only a preview is asked for)")
    parser.add_argument("--preview", help="write a PNG sheet of all images here")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail if resources/corvane.ico is not what this draws")
    parser.add_argument("--setup-bitmaps", metavar="FOLDER",
                        help="write only the setup's wizard.bmp and header.bmp into FOLDER "
                        "(and wizard-200.bmp, for 200%% display scaling, of a --setup-image)")
    parser.add_argument("--artwork", metavar="PNG",
                        help="make the icon from this square PNG of at least 256 pixels "
                        "instead of drawing the raven")
    parser.add_argument("--setup-image", metavar="PNG",
                        help="with --setup-bitmaps: the Welcome and Finish pages' picture")
    args = parser.parse_args(argv)
    try:
        draw = artwork_drawer(args.artwork) if args.artwork else None
        page_picture = None
        if args.setup_image:
            page_picture = read_picture(args.setup_image, "CORVANE_SETUP_IMAGE",
                                        lambda p: picture.check_page_picture(p, WIZARD_SIZE))
    except picture.Refused as refusal:
        print(refusal, file=sys.stderr)
        return 1
    if args.setup_bitmaps:
        setup_bitmaps(args.setup_bitmaps, draw, page_picture)
        return 0

    images = build(draw)
    icon = ico(images)
    if args.check:
        with open(DEFAULT_ICO, "rb") as f:
            if f.read() != icon:
                print(f"{DEFAULT_ICO} is out of date: run {sys.argv[0]} to draw it again",
                      file=sys.stderr)
                return 1
        return 0
    out = args.ico or (None if args.preview else DEFAULT_ICO)
    if out:
        with open(out, "wb") as f:
            f.write(icon)
    if args.preview:
        with open(args.preview, "wb") as f:
            f.write(preview(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
