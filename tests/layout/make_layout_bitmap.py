#!/usr/bin/env python3
"""Writes layout_tools.bmp: a strip of three 16 x 15 toolbar images on the
key colour (128, 0, 128): a black square, a navy bar and a grey cross."""
import struct
import sys

W, H = 48, 15
KEY = (128, 0, 128)


def pixel(x, y):
    i, lx = divmod(x, 16)
    if i == 0 and 3 <= lx <= 12 and 3 <= y <= 11:
        return (0, 0, 0)
    if i == 1 and 2 <= lx <= 13 and 6 <= y <= 8:
        return (0, 0, 128)
    if i == 2 and (lx == 7 or lx == 8 or y == 7) and 1 <= lx <= 14 and 1 <= y <= 13:
        return (128, 128, 128)
    if i == 2 and 10 <= lx <= 13 and 10 <= y <= 12:
        return (255, 0, 0)
    return KEY


def main(path):
    row = W * 3
    pad = (4 - row % 4) % 4
    data = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        for x in range(W):
            r, g, b = pixel(x, y)
            data += bytes((b, g, r))
        data += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "layout_tools.bmp")
