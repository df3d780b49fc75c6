#!/usr/bin/env python3
"""Writes the small 24-bit bitmaps of the window tests (run from this folder).

keyed.bmp  4x2: key colour (128,0,128) pixels among dark and bright ones
plain.bmp  2x1: no key colour at all
"""
import struct

KEY = (128, 0, 128)
BLACK, NAVY, GREY = (0, 0, 0), (0, 0, 128), (128, 128, 128)
RED, GREEN, WHITE, BLUE = (255, 0, 0), (0, 255, 0), (255, 255, 255), (0, 0, 255)


def write(name, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    size = 14 + len(header) + len(pixels)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, 14 + len(header)) + header + pixels)


write("keyed.bmp", [[KEY, RED, KEY, BLACK], [NAVY, GREY, GREEN, WHITE]])
write("plain.bmp", [[RED, BLUE]])
