#!/usr/bin/env python3
"""Writes test_toolbar.bmp: a stand-in for the program's "Toolbar" strip in
the sites tests, fourteen 14 x 14 images on the key colour (128, 0, 128).
Image 10 is a black plus on a white sheet ("new"), image 11 a navy question
mark ("help"), the others grey squares."""
import struct

W, H, N = 14, 14, 14
KEY = (128, 0, 128)
QUESTION = [
    "....nnnnn.....",
    "...nn...nn....",
    "...nn...nn....",
    "........nn....",
    ".......nn.....",
    "......nn......",
    "......nn......",
    "..............",
    "......nn......",
    "......nn......",
]


def pixel(x, y):
    i, lx = divmod(x, W)
    if i == 10:
        if 2 <= lx <= 11 and 1 <= y <= 12:
            if (lx in (6, 7) and 3 <= y <= 10) or (y in (6, 7) and 4 <= lx <= 9):
                return (0, 0, 0)
            if lx in (2, 11) or y in (1, 12):
                return (0, 0, 0)
            return (255, 255, 255)
        return KEY
    if i == 11:
        if 2 <= y < 2 + len(QUESTION) and QUESTION[y - 2][lx] == "n":
            return (0, 0, 128)
        return KEY
    if 3 <= lx <= 10 and 3 <= y <= 10:
        return (128, 128, 128)
    return KEY


rows = []
for y in range(H - 1, -1, -1):
    line = b"".join(bytes((b, g, r)) for (r, g, b) in (pixel(x, y) for x in range(W * N)))
    rows.append(line + b"\0" * ((4 - len(line) % 4) % 4))
data = b"".join(rows)
header = struct.pack("<IiiHHIIiiII", 40, W * N, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open("test_toolbar.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data)
