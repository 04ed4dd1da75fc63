"""What the desktop tests share: a pair of our own, the thumbnail cgcl must
make of it, computed here from the pair's bytes, and a PNG reader (zlib
only) for the thumbnails the desktops cache.

  thumbnail_png.py pair BASE                 writes BASE.cg and BASE.cl
  thumbnail_png.py check PNG BASE URI [grey] compares a cached thumbnail

check exits 0 when the PNG is the 128-pixel thumbnail of the pair, in its
colours or, with "grey", in the loader's grey ramp, and Thumb::URI is URI.
"""

import struct
import sys
import zlib

WIDTH, HEIGHT = 176, 80


def busy_index(x, y):
    return (x * 7 + y * 13 + (x ^ y)) & 0xFF


def words():
    return [(i * 5 & 0x1F) | ((i * 3 + 7) & 0x1F) << 5 | (31 - i // 8) << 10 for i in range(256)]


def write_pair(base):
    # Each row is stored right to left.
    cg = bytes(busy_index(x, y) for y in range(HEIGHT) for x in reversed(range(WIDTH)))
    cl = b"".join(struct.pack(">H", w) for w in words())
    with open(base + ".cg", "wb") as f:
        f.write(cg)
    with open(base + ".cl", "wb") as f:
        f.write(cl)


def read_pair(base):
    with open(base + ".cg", "rb") as f:
        cg = f.read()
    with open(base + ".cl", "rb") as f:
        cl = f.read()
    return cg, cl


def palette_of(cl):
    """The colours a colour file gives: 5-bit levels times 8; the rest black."""
    colours = []
    for i in range(256):
        if 2 * i + 1 < len(cl):
            w = cl[2 * i] << 8 | cl[2 * i + 1]
            colours.append(((w & 0x1F) * 8, (w >> 5 & 0x1F) * 8, (w >> 10 & 0x1F) * 8))
        else:
            colours.append((0, 0, 0))
    return colours


def grey_ramp():
    return [(255 - i, 255 - i, 255 - i) for i in range(256)]


def thumbnail_size(size):
    """cgcl's own rounding: the larger side is size, the other rounded half up."""
    other = (HEIGHT * size * 2 + WIDTH) // (2 * WIDTH)
    return size, max(1, other)


def expected(cg, palette, size=128):
    """Rows of RGB: nearest-neighbour, source pixel floor(x * 176 / width)."""
    width, height = thumbnail_size(size)
    rows = []
    for y in range(height):
        sy = y * HEIGHT // height
        row = []
        for x in range(width):
            sx = x * WIDTH // width
            row.append(palette[cg[sy * WIDTH + (WIDTH - 1 - sx)]])
        rows.append(row)
    return rows


def read_png(path):
    """(width, height, rows of RGBA, tEXt chunks) of a non-interlaced 8-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, texts, plte, trns = 8, b"", {}, b"", b""
    ihdr = None
    while pos < len(data):
        (length, kind) = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"PLTE":
            plte = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"tEXt":
            key, _, value = body.partition(b"\0")
            texts[key.decode("latin-1")] = value.decode("latin-1")
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = ihdr
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    if depth != 8 or interlace != 0:
        raise ValueError("%s: depth %d, interlace %d: not read here" % (path, depth, interlace))
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        pixels = []
        for x in range(width):
            s = line[x * channels:(x + 1) * channels]
            if colour_type == 0:
                pixels.append((s[0], s[0], s[0], 255))
            elif colour_type == 4:
                pixels.append((s[0], s[0], s[0], s[1]))
            elif colour_type == 2:
                pixels.append((s[0], s[1], s[2], 255))
            elif colour_type == 6:
                pixels.append(tuple(s))
            else:
                i = s[0]
                alpha = trns[i] if i < len(trns) else 255
                pixels.append(tuple(plte[3 * i:3 * i + 3]) + (alpha,))
        rows.append(pixels)
    return width, height, rows, texts


def differences(rows, want):
    """How the picture differs from want (rows of RGB), as text; empty if not."""
    if len(rows) != len(want) or any(len(r) != len(w) for r, w in zip(rows, want)):
        return "it is %d x %d, not %d x %d" % (
            len(rows[0]) if rows else 0, len(rows), len(want[0]), len(want))
    wrong = [(x, y) for y, (r, w) in enumerate(zip(rows, want)) for x, (p, q) in
             enumerate(zip(r, w)) if tuple(p[:3]) != q or (len(p) > 3 and p[3] != 255)]
    if not wrong:
        return ""
    x, y = wrong[0]
    return "%d pixels differ; the first at (%d, %d) is %s, not %s" % (
        len(wrong), x, y, rows[y][x], want[y][x])


def main(argv):
    if len(argv) == 3 and argv[1] == "pair":
        write_pair(argv[2])
        return 0
    if len(argv) in (5, 6) and argv[1] == "check" and argv[5:] in ([], ["grey"]):
        png, base, uri = argv[2:5]
        cg, cl = read_pair(base)
        palette = grey_ramp() if argv[5:] else palette_of(cl)
        width, height, rows, texts = read_png(png)
        problem = differences(rows, expected(cg, palette))
        if texts.get("Thumb::URI") != uri:
            problem += "; its Thumb::URI is %r, not %r" % (texts.get("Thumb::URI"), uri)
        if problem:
            print("%s: %s" % (png, problem.lstrip("; ")), file=sys.stderr)
            return 1
        print("%s: %d x %d, every pixel as expected" % (png, width, height))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
