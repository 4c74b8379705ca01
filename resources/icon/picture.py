"""A shipper's picture: read from a PNG file, checked for the use it is given for, and
scaled to the sizes the icon and the setup's pages need.

Only the standard library is used, so that the build needs nothing beyond Python. The
PNG reader takes every kind of PNG (grey, colour, palette, with or without alpha, 1 to
16 bits, interlaced or not); 16-bit samples are cut to their high byte.

Pictures are lists of rows of (red, green, blue, alpha) in 0..255, top row first, as
make_icon.py draws them.
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# The smallest icon picture: the largest image of the icon is this big.
ICON_SIDE = 256


class Refused(Exception):
    """A picture the build cannot use; the text says why."""


# ---------------------------------------------------------------------------
# Reading


def read_png(path):
    """The picture in the file, or Refused naming why it cannot be read."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise Refused(f"it cannot be read: {error.strerror}")
    if not data.startswith(PNG_SIGNATURE):
        raise Refused("it is not a PNG file")
    try:
        return decode_png(data)
    except (struct.error, zlib.error, IndexError, ValueError) as error:
        raise Refused(f"it is a damaged PNG file ({error})")


def chunks(data):
    at = len(PNG_SIGNATURE)
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def decode_png(data):
    header, palette, transparency, compressed = None, None, None, bytearray()
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body) - 2, 3)]
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no header")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour_type)
    if channels is None or depth not in (1, 2, 4, 8, 16) or width == 0 or height == 0:
        raise ValueError(f"colour type {colour_type} with {depth} bits")
    if colour_type == 3 and not palette:
        raise ValueError("a palette picture without its palette")
    raw = zlib.decompress(bytes(compressed))
    samples = [[None] * width for _ in range(height)]
    at = 0
    for x0, y0, dx, dy in (ADAM7 if interlace else [(0, 0, 1, 1)]):
        pass_width = (width - x0 + dx - 1) // dx
        pass_height = (height - y0 + dy - 1) // dy
        if pass_width <= 0 or pass_height <= 0:
            continue
        stride = (pass_width * channels * depth + 7) // 8
        bpp = max(1, channels * depth // 8)
        previous = bytes(stride)
        for row in range(pass_height):
            line = unfilter(raw[at], raw[at + 1:at + 1 + stride], previous, bpp)
            if len(line) != stride:
                raise ValueError("the image data end early")
            at += 1 + stride
            previous = line
            values = unpack_samples(line, depth, pass_width * channels)
            y = y0 + row * dy
            for column in range(pass_width):
                samples[y][x0 + column * dx] = tuple(values[column * channels:(column + 1) * channels])
    return [[to_rgba(s, colour_type, depth, palette, transparency) for s in row] for row in samples]


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def unfilter(kind, line, previous, bpp):
    out = bytearray(line)
    n = len(out)
    if kind == 0:
        pass
    elif kind == 1:
        for i in range(bpp, n):
            out[i] = (out[i] + out[i - bpp]) & 255
    elif kind == 2:
        for i in range(n):
            out[i] = (out[i] + previous[i]) & 255
    elif kind == 3:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + ((left + previous[i]) >> 1)) & 255
    elif kind == 4:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            up_left = previous[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + paeth(left, previous[i], up_left)) & 255
    else:
        raise ValueError(f"filter {kind}")
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unpack_samples(line, depth, count):
    if depth == 8:
        return line[:count]
    if depth == 16:
        return [(line[2 * i] << 8) | line[2 * i + 1] for i in range(count)]
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    return [(line[i // per_byte] >> (8 - depth * (i % per_byte + 1))) & mask for i in range(count)]


def to_rgba(sample, colour_type, depth, palette, transparency):
    if colour_type == 3:
        index = sample[0]
        r, g, b = palette[index]
        alpha = transparency[index] if transparency and index < len(transparency) else 255
        return (r, g, b, alpha)
    top = (1 << depth) - 1

    def byte(v):
        return (v * 255 + top // 2) // top

    if colour_type in (0, 4):
        grey = byte(sample[0])
        alpha = byte(sample[1]) if colour_type == 4 else 255
        if colour_type == 0 and transparency and sample[0] == struct.unpack(">H", transparency[:2])[0]:
            alpha = 0
        return (grey, grey, grey, alpha)
    r, g, b = (byte(v) for v in sample[:3])
    alpha = byte(sample[3]) if colour_type == 6 else 255
    if colour_type == 2 and transparency and tuple(sample[:3]) == struct.unpack(">HHH", transparency[:6]):
        alpha = 0
    return (r, g, b, alpha)


# ---------------------------------------------------------------------------
# Checking


def check_icon(picture):
    """An icon picture is square and at least as large as the icon's largest image."""
    width, height = len(picture[0]), len(picture)
    if width != height:
        raise Refused(f"it is not square ({width} by {height} pixels)")
    if width < ICON_SIDE:
        raise Refused(f"it is too small ({width} by {height} pixels; "
                      f"the icon needs at least {ICON_SIDE} by {ICON_SIDE})")


def check_page_picture(picture, size):
    """A page's picture has the page's shape, within 2 percent, and is at least twice as
    large, so that it stays sharp at 200% display scaling."""
    width, height = len(picture[0]), len(picture)
    page_width, page_height = size
    if abs(width * page_height - height * page_width) > 0.02 * page_width * height:
        raise Refused(f"it is not shaped as the page's picture ({width} by {height} pixels; "
                      f"the page shows {page_width} by {page_height}, as {2 * page_width} "
                      f"by {2 * page_height})")
    if width < 2 * page_width or height < 2 * page_height:
        raise Refused(f"it is too small ({width} by {height} pixels; at least "
                      f"{2 * page_width} by {2 * page_height} stay sharp at 200%)")


# ---------------------------------------------------------------------------
# Scaling: each new pixel is the average of the old pixels it covers, weighted by how
# much of each it covers, with the colours weighted by their opacity, so that the
# colour of a transparent pixel does not bleed into its neighbours.


def scaled(picture, width, height):
    source_width, source_height = len(picture[0]), len(picture)
    if (source_width, source_height) == (width, height):
        return [list(row) for row in picture]
    columns = taps(source_width, width)
    lines = taps(source_height, height)
    premultiplied = [[(r * a, g * a, b * a, a) for r, g, b, a in row] for row in picture]
    narrow = [[sum_weighted(row, column) for column in columns] for row in premultiplied]
    out = []
    for line in lines:
        rows = [(narrow[i], w) for i, w in line]
        out_row = []
        for x in range(width):
            r = g = b = a = 0.0
            for row, w in rows:
                pr, pg, pb, pa = row[x]
                r += pr * w
                g += pg * w
                b += pb * w
                a += pa * w
            out_row.append(straight(r, g, b, a))
        out.append(out_row)
    return out


def taps(source, target):
    """For each target pixel along one axis: (source pixel, weight) with weights adding up to 1."""
    scale = source / target
    out = []
    for j in range(target):
        start, end = j * scale, (j + 1) * scale
        line = []
        i = int(start)
        while i < end and i < source:
            cover = min(end, i + 1) - max(start, i)
            if cover > 1e-9:
                line.append((i, cover / scale))
            i += 1
        out.append(line)
    return out


def sum_weighted(row, column):
    r = g = b = a = 0.0
    for i, w in column:
        pr, pg, pb, pa = row[i]
        r += pr * w
        g += pg * w
        b += pb * w
        a += pa * w
    return (r, g, b, a)


def straight(r, g, b, a):
    alpha = int(round(a))
    if alpha <= 0:
        return (0, 0, 0, 0)
    return (clamp(r / a), clamp(g / a), clamp(b / a), min(255, alpha))


def clamp(v):
    return max(0, min(255, int(round(v))))
