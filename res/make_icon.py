#!/usr/bin/env python3
"""Generate the application icon: res/vavava.ico, res/vavava.png, and the
theme icons res/icons/N/org.vavava.vavava.png for N = 32, 64, 128, 256.

Design: a gold picture frame holding a wide little sunset banner, with a
magnifying glass over its lower-right corner ("viewer for tiny pictures").
32 x 32, 16 colours, transparent outside the artwork.

The ICO holds a single 32x32 4-bit BMP image (BITMAPINFOHEADER, 16-entry
palette, XOR bitmap, AND mask).  The theme icons are the same pixel art
enlarged by whole factors, each pixel a square block, so it stays crisp.
Standard library only, deterministic.

Usage: python3 make_icon.py [output_dir]   (default: this script's folder)
"""

import os
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ next to the committed files
from png_writer import write_png  # noqa: E402

N = 32
T = None  # transparent pixel
APP_ID = "org.vavava.vavava"
THEME_SIZES = (32, 64, 128, 256)

PALETTE = [
    (0, 0, 0),        # 0  black (used under transparent pixels)
    (40, 24, 48),     # 1  outline
    (144, 88, 32),    # 2  frame shade
    (224, 168, 56),   # 3  frame gold
    (255, 232, 136),  # 4  frame highlight
    (48, 40, 128),    # 5  sky top
    (176, 64, 136),   # 6  sky middle
    (248, 136, 88),   # 7  sky near horizon
    (255, 240, 160),  # 8  sun
    (104, 56, 120),   # 9  far mountains
    (56, 32, 80),     # 10 near hills
    (128, 56, 128),   # 11 water
    (255, 192, 112),  # 12 sun glint
    (176, 216, 240),  # 13 lens glass
    (136, 136, 152),  # 14 lens rim
    (255, 255, 255),  # 15 white sparkle
]


def draw():
    img = [[T] * N for _ in range(N)]

    def put(x, y, c):
        if 0 <= x < N and 0 <= y < N:
            img[y][x] = c

    # Frame: 30 x 20, outline, bevelled gold border two pixels wide.
    x0, y0, x1, y1 = 1, 3, 30, 22
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                put(x, y, 1)
            elif x in (x0 + 1, x1 - 1) or y in (y0 + 1, y1 - 1) \
                    or x in (x0 + 2, x1 - 2) or y in (y0 + 2, y1 - 2):
                # Lit from the top left: highlight there, shade opposite.
                if y == y0 + 1 or x == x0 + 1:
                    put(x, y, 4)
                elif y == y1 - 1 or x == x1 - 1:
                    put(x, y, 2)
                else:
                    put(x, y, 3)

    # Picture inside the frame: x 4..27, y 6..19 (24 x 14, banner-shaped).
    ix0, iy0, ix1, iy1 = 4, 6, 27, 19
    for y in range(iy0, iy1 + 1):
        for x in range(ix0, ix1 + 1):
            r = y - iy0
            if r < 3:
                c = 5
            elif r == 3:
                c = 5 if (x + y) % 2 else 6  # checker dither between bands
            elif r < 6:
                c = 6
            elif r == 6:
                c = 6 if (x + y) % 2 else 7
            else:
                c = 7
            put(x, y, c)
    # Stars.
    for x, y in ((6, 7), (11, 6), (16, 8), (24, 7)):
        put(x, y, 15)
    # Sun.
    scx, scy = 20, 13
    for y in range(scy - 3, scy + 4):
        for x in range(scx - 3, scx + 4):
            if (x - scx) ** 2 + (y - scy) ** 2 <= 10:
                put(x, y, 8)
    # Mountains: two peaks, then a low ridge of hills.
    for x in range(ix0, ix1 + 1):
        top = min(16 - max(0, 5 - abs(x - 9)), 16 - max(0, 3 - abs(x - 24)))
        for y in range(top, 17):
            put(x, y, 9)
        hill = 16 if (x // 3) % 2 else 17
        for y in range(hill, 17):
            put(x, y, 10)
    # Water with the sun's glint.
    for y in range(17, iy1 + 1):
        for x in range(ix0, ix1 + 1):
            put(x, y, 11)
    for x, y in ((19, 17), (20, 17), (21, 17), (18, 18), (20, 18), (22, 18),
                 (19, 19), (21, 19)):
        put(x, y, 12)

    # Magnifying glass over the lower-right corner.
    lcx, lcy = 23, 22
    for y in range(N):
        for x in range(N):
            d = (x - lcx) ** 2 + (y - lcy) ** 2
            if d <= 12:
                put(x, y, 13)
            elif d <= 22:
                put(x, y, 14)
            elif d <= 33:
                put(x, y, 1)
    # Glass highlight.
    for x, y in ((21, 20), (22, 20), (21, 21)):
        put(x, y, 15)
    # Handle: a thick diagonal with an outline.
    for i in range(6):
        hx, hy = 26 + i, 26 + i
        for dx, dy in ((0, 0), (1, 0), (0, 1)):
            put(hx + dx, hy + dy, 2)
        for dx, dy in ((-1, 1), (1, -1), (2, 0), (0, 2), (2, 1), (1, 2)):
            if img[hy + dy][hx + dx] if 0 <= hx + dx < N and 0 <= hy + dy < N \
                    else True:
                continue
            put(hx + dx, hy + dy, 1)
    for x, y in ((26, 26), (27, 26), (26, 27)):
        put(x, y, 14)
    return img


def write_ico(path, img):
    # XOR bitmap: 4 bits per pixel, bottom-up, rows already 4-byte aligned.
    xor = bytearray()
    for row in reversed(img):
        for x in range(0, N, 2):
            a = row[x] or 0
            b = row[x + 1] or 0
            xor.append((a << 4) | b)
    # AND mask: 1 bit per pixel, set = transparent; 32 bits per row.
    mask = bytearray()
    for row in reversed(img):
        bits = 0
        for x in range(N):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask.extend(struct.pack(">I", bits))
    pal = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    bmp = header + pal + bytes(xor) + bytes(mask)
    ico = struct.pack("<HHH", 0, 1, 1)
    ico += struct.pack("<BBBBHHII", N, N, 16, 0, 1, 4, len(bmp), 6 + 16)
    with open(path, "wb") as f:
        f.write(ico + bmp)


def png_rows(img):
    return [[(0, 0, 0, 0) if c is None else PALETTE[c] + (255,) for c in row]
            for row in img]


def scaled(rows, factor):
    return [[p for p in row for _ in range(factor)]
            for row in rows for _ in range(factor)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.abspath(__file__))
    img = draw()
    write_ico(os.path.join(out, "vavava.ico"), img)
    rows = png_rows(img)
    write_png(os.path.join(out, "vavava.png"), rows)
    written = [os.path.join(out, "vavava.ico"), os.path.join(out, "vavava.png")]
    for size in THEME_SIZES:
        folder = os.path.join(out, "icons", str(size))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, APP_ID + ".png")
        write_png(path, scaled(rows, size // N))
        written.append(path)
    print("wrote", *written)


if __name__ == "__main__":
    main()
