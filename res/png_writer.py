"""Writes a truecolour PNG, standard library only, for the generator scripts.

Rows are lists of pixels; each pixel is an (r, g, b) or (r, g, b, a) tuple of
8-bit values, the same length throughout.  The output depends only on the
pixels (no filtering, zlib level 9), so regenerating gives the same bytes.
"""

import struct
import zlib


def _chunk(tag, body):
    c = struct.pack(">I", len(body)) + tag + body
    return c + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)


def write_png(path, rows):
    channels = len(rows[0][0])
    colour_type = {3: 2, 4: 6}[channels]
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for pixel in row:
            assert len(pixel) == channels, pixel
            raw.extend(pixel)
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows),
                                       8, colour_type, 0, 0, 0))
    png += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
