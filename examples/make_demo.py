#!/usr/bin/env python3
"""Generate the demo picture pair (demo.cg / demo.cl) and a PNG preview.

The banner is 176 x 80: a sunset sky, a striped sun sinking behind two
mountain ranges, a lake with the sun's reflection, and the title "vavaVA"
in a hand-drawn pixel font with an outline and drop shadow.

Deterministic, Python 3 standard library only.  The preview is decoded
from the written .cg/.cl files (not from the in-memory image), so it
doubles as a check of the on-disk encoding.

Usage: python3 make_demo.py [output_dir]   (default: this script's folder)
"""

import math
import os
import struct
import sys

# The PNG writer is shared with res/make_icon.py.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "res"))
sys.dont_write_bytecode = True  # no __pycache__ next to the committed files
from png_writer import write_png  # noqa: E402

W, H = 176, 80

# Palette layout (index ranges), so viewers/testers can find colours.
OUTLINE = 0            # title outline, near-black plum
SHADOW = 1             # title drop shadow
SUB_FG, SUB_SH = 2, 3  # subtitle text and its shadow
STARS = 4              # 4..7 star brightnesses
SKY = 16               # 16..79   sky gradient, top to horizon (64)
SUN = 80               # 80..111  sun disc, top to bottom (32)
FAR = 112              # 112..127 far mountains, ridge to base (16)
NEAR = 128             # 128..143 near hills, ridge to base (16)
RIM = 144              # 144..147 sunlit rim on the near hills
WATER = 160            # 160..191 lake, horizon to front (32)
GLINT = 192            # 192..207 sun reflection on the water (16)
TITLE = 208            # 208..239 title fill, top to bottom (32)
GREY = 240             # 240..255 spare grey ramp

HORIZON = 62           # first water row


# ---------------------------------------------------------------- palette

def to5(v):
    """8-bit channel value -> 5-bit level (shown as level*8)."""
    return max(0, min(31, int(round(v / 8.0))))


def lerp(a, b, t):
    return a + (b - a) * t


def ramp(stops, t):
    """Piecewise-linear colour ramp; stops = [(pos, (r, g, b)), ...]."""
    t = max(0.0, min(1.0, t))
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            u = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
            return tuple(lerp(x, y, u) for x, y in zip(c0, c1))
    return stops[-1][1]


def build_palette():
    pal = [(0, 0, 0)] * 256

    pal[OUTLINE] = (24, 8, 32)
    pal[SHADOW] = (56, 16, 64)
    pal[SUB_FG] = (255, 232, 200)
    pal[SUB_SH] = (96, 32, 88)
    for i in range(4):
        g = 120 + i * 45
        pal[STARS + i] = (g, g, min(255, g + 30))

    sky = [(0.00, (16, 16, 64)), (0.30, (64, 32, 112)),
           (0.55, (168, 56, 120)), (0.78, (240, 112, 96)),
           (0.92, (255, 176, 96)), (1.00, (255, 224, 152))]
    for i in range(64):
        pal[SKY + i] = ramp(sky, i / 63.0)

    sun = [(0.0, (255, 248, 200)), (0.5, (255, 200, 96)),
           (1.0, (248, 96, 72))]
    for i in range(32):
        pal[SUN + i] = ramp(sun, i / 31.0)

    far = [(0.0, (136, 72, 136)), (1.0, (200, 104, 128))]
    for i in range(16):
        pal[FAR + i] = ramp(far, i / 15.0)

    near = [(0.0, (72, 32, 88)), (1.0, (32, 16, 48))]
    for i in range(16):
        pal[NEAR + i] = ramp(near, i / 15.0)

    for i in range(4):
        pal[RIM + i] = ramp([(0.0, (255, 168, 104)), (1.0, (136, 56, 104))],
                            i / 3.0)

    water = [(0.0, (200, 96, 120)), (0.35, (112, 48, 112)),
             (1.0, (24, 16, 56))]
    for i in range(32):
        pal[WATER + i] = ramp(water, i / 31.0)

    glint = [(0.0, (255, 240, 176)), (1.0, (232, 112, 96))]
    for i in range(16):
        pal[GLINT + i] = ramp(glint, i / 15.0)

    title = [(0.00, (255, 255, 232)), (0.30, (255, 232, 112)),
             (0.65, (255, 160, 48)), (1.00, (224, 64, 48))]
    for i in range(32):
        pal[TITLE + i] = ramp(title, i / 31.0)

    for i in range(16):
        g = i * 17
        pal[GREY + i] = (g, g, g)

    return [tuple(to5(c) for c in rgb) for rgb in pal]


# ---------------------------------------------------------------- fonts

# 7 x 9 bold glyphs for the title; lowercase sits on the same baseline.
BIG = {
    "v": [".......",
          ".......",
          ".......",
          "##...##",
          "##...##",
          "##...##",
          ".##.##.",
          "..###..",
          "...#..."],
    "a": [".......",
          ".......",
          ".......",
          ".#####.",
          ".....##",
          ".######",
          "##...##",
          "##..###",
          ".###.##"],
    "V": ["##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          ".##.##.",
          ".##.##.",
          "..###..",
          "...#..."],
    "A": ["..###..",
          ".##.##.",
          "##...##",
          "##...##",
          "##...##",
          "#######",
          "##...##",
          "##...##",
          "##...##"],
}

# 3 x 5 glyphs for the subtitle.
SMALL = {
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "E": ["###", "#..", "##.", "#..", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "W": ["#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    " ": ["...", "...", "...", "...", "..."],
}


def text_mask(text, font, scale, gap):
    """Return (width, height, set of (x, y)) for text rendered with font."""
    pts = set()
    x0 = 0
    gh = len(next(iter(font.values())))
    for ch in text:
        g = font[ch]
        for gy, row in enumerate(g):
            for gx, c in enumerate(row):
                if c == "#":
                    for sy in range(scale):
                        for sx in range(scale):
                            pts.add((x0 + gx * scale + sx, gy * scale + sy))
        x0 += len(g[0]) * scale + gap
    return x0 - gap, gh * scale, pts


# ---------------------------------------------------------------- scene

def far_ridge(x):
    return (49 + 4 * math.sin(x * 0.045 + 1.0) + 3 * math.sin(x * 0.11 + 2.0)
            + 1.5 * math.sin(x * 0.31))


def near_ridge(x):
    return (56 + 3 * math.sin(x * 0.06 + 4.0) + 1.5 * math.sin(x * 0.17 + 0.5)
            + 1.0 * math.sin(x * 0.47 + 1.3))


def render():
    img = [[0] * W for _ in range(H)]

    # Sky: one palette entry per row.
    for y in range(HORIZON):
        i = int(round(y * 63 / (HORIZON - 1)))
        for x in range(W):
            img[y][x] = SKY + i

    # Stars in the dark upper sky (deterministic LCG).
    seed = 12345
    for _ in range(40):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sx = seed % W
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sy = seed % 26
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        img[sy][sx] = STARS + (seed >> 8) % 4

    # Striped sun, centred on the horizon's upper part.
    cx, cy, r = 134, 49, 14
    for y in range(cy - r, cy + r + 1):
        t = (y - (cy - r)) / (2 * r)
        # Gaps widen towards the bottom, the classic sunset stripes.
        band = y - cy + 9
        if band > 0 and (band % 4) < 1 + band // 9:
            continue
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                img[y][x] = SUN + int(round(t * 31))

    # Far mountains, shaded top to base.
    for x in range(W):
        top = int(far_ridge(x))
        for y in range(top, HORIZON):
            img[y][x] = FAR + min(15, (y - top) * 15 // max(1, HORIZON - top))

    # Near hills with a sunlit rim on the ridge.
    for x in range(W):
        top = int(near_ridge(x))
        for y in range(top, HORIZON):
            img[y][x] = NEAR + min(15, (y - top) * 15 // max(1, HORIZON - top))
        # Slopes facing the sun (right side) get a brighter rim.
        slope = near_ridge(x + 1) - near_ridge(x - 1)
        lit = 0 if slope > 0.3 else (1 if slope > -0.3 else 2)
        img[top][x] = RIM + lit
        if lit == 0 and top + 1 < HORIZON:
            img[top + 1][x] = RIM + 3

    # Lake: darkening rows with light ripple lines.
    for y in range(HORIZON, H):
        d = y - HORIZON
        base = int(round(d * 31 / (H - 1 - HORIZON)))
        for x in range(W):
            wave = math.sin(x * 0.35 + d * 1.7) + math.sin(x * 0.13 - d * 0.9)
            idx = base - (3 if wave > 1.3 else 0)
            img[y][x] = WATER + max(0, idx)

    # Sun reflection: broken horizontal dashes, narrowing towards us.
    for y in range(HORIZON, H):
        d = y - HORIZON
        half = max(2, 13 - d // 2)
        for x in range(cx - half, cx + half + 1):
            k = math.sin(x * 0.9 + d * 2.3) + math.sin(x * 0.37 - d * 1.1)
            if k > -0.2 and d % 2 == 0 or k > 0.9:
                img[y][x] = GLINT + min(15, d * 15 // (H - 1 - HORIZON))

    # Title with outline and drop shadow.
    tw, th, fill = text_mask("vavaVA", BIG, 3, 3)
    ox, oy = (W - tw) // 2, 6
    fill = {(x + ox, y + oy) for x, y in fill}
    outline = set()
    for x, y in fill:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                p = (x + dx, y + dy)
                if p not in fill:
                    outline.add(p)
    body = fill | outline
    for x, y in body:
        for s in ((1, 1), (2, 2)):
            p = (x + s[0], y + s[1])
            if p not in body and 0 <= p[0] < W and 0 <= p[1] < H:
                img[p[1]][p[0]] = SHADOW
    for x, y in outline:
        img[y][x] = OUTLINE
    for x, y in fill:
        t = (y - oy) / (th - 1)
        img[y][x] = TITLE + int(round(t * 31))

    # Subtitle.
    sw, sh, sub = text_mask("PICTURE VIEWER", SMALL, 1, 1)
    sx0, sy0 = (W - sw) // 2, oy + th + 5
    for x, y in sub:
        img[sy0 + y + 1][sx0 + x + 1] = SUB_SH
    for x, y in sub:
        img[sy0 + y][sx0 + x] = SUB_FG

    return img


# ---------------------------------------------------------------- files

def write_pair(cg_path, cl_path, img, pal):
    """Write one pair: img's rows of palette indexes, pal's 5-bit levels."""
    # Each row is stored right to left: column 175 first, column 0 last.
    pixels = bytearray()
    for row in img:
        pixels.extend(reversed(row))
    assert len(pixels) == W * H
    colours = b"".join(struct.pack(">H", r | (g << 5) | (b << 10))
                       for r, g, b in pal)
    with open(cg_path, "wb") as f:
        f.write(pixels)
    with open(cl_path, "wb") as f:
        f.write(colours)


def read_pair(cg_path, cl_path):
    """Decode a .cg/.cl pair to rows of (r, g, b) as a viewer shows them."""
    with open(cg_path, "rb") as f:
        cg = f.read()
    with open(cl_path, "rb") as f:
        cl = f.read()
    assert len(cg) == W * H, len(cg)
    words = [struct.unpack(">H", cl[i:i + 2])[0]
             for i in range(0, len(cl) - 1, 2)]
    colours = [((w & 31) * 8, ((w >> 5) & 31) * 8, ((w >> 10) & 31) * 8)
               for w in words]
    rows = []
    for y in range(H):
        stored = cg[y * W:(y + 1) * W]
        rows.append([colours[stored[W - 1 - x]] for x in range(W)])
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.abspath(__file__))
    cg, cl, png = (os.path.join(out, "demo" + e) for e in (".cg", ".cl", ".png"))
    write_pair(cg, cl, render(), build_palette())
    write_png(png, read_pair(cg, cl))
    print("wrote", cg, cl, png)


if __name__ == "__main__":
    main()
