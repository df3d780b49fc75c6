#!/usr/bin/env python3
"""Draws the images of the sites window (run from this folder):

sites.ico     the sites window's icon "SITES", 32 x 32 and 16 x 16: two
              screens joined by a cable
profile.bmp   "Profile", 32 x 16 on the key colour (128, 0, 128): the Telnet
              picture (a terminal screen) at x 0, the FTP picture (a folder
              with a down arrow) at x 16
telnet.bmp    "Telnet_bmp", 16 x 16 menu picture on the menu grey
ftp.bmp       "Ftp_bmp", 16 x 16 menu picture on the menu grey

The three bitmaps are also drawn at 150 % and 200 % (NAME_150.bmp at 24
pixels a picture, NAME_200.bmp at 32) for screens of more pixels per inch.
The art below is the icon's; the Telnet and FTP pictures are drawn from
shapes so that every size is drawn, not stretched.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture import Picture, bmp_bytes  # noqa: E402

KEY = (128, 0, 128)
MENU = (192, 192, 192)
PALETTE = {
    ".": None,
    "k": (0, 0, 0),
    "w": (255, 255, 255),
    "g": (128, 128, 128),
    "l": (192, 192, 192),
    "n": (0, 0, 128),
    "b": (0, 0, 255),
    "G": (0, 192, 0),
    "y": (255, 224, 64),
    "o": (192, 128, 0),
    "r": (192, 0, 0),
}

TELNET = [
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kggggggggggggk.",
    ".kgnnnnnnnnnngk.",
    ".kgnGGGnnnnnngk.",
    ".kgnnnnnnnnnngk.",
    ".kgnGGGGGnnnngk.",
    ".kgnnnnnnnnnngk.",
    ".kgnGGnnnnnnngk.",
    ".kgnnnnnnnnnngk.",
    ".kggggggggggggk.",
    ".kkkkkkkkkkkkkk.",
    "......kggk......",
    "....kkkkkkkk....",
    "....kllllllk....",
    "....kkkkkkkk....",
]

FTP = [
    "................",
    ".kkkkk..........",
    "kyyyyyk.........",
    "kyyyyyykkkkkkkk.",
    "kyyyyyyyyyyyyyok",
    "kyyyyyyyyyyyyyok",
    "kyyyyykkkyyyyyok",
    "kyyyyykbkyyyyyok",
    "kyyyyykbkyyyyyok",
    "kyyykkkbkkkyyyok",
    "kyyyykbbbkyyyyok",
    "kyyyyykbkyyyyyok",
    "kyyyyyykyyyyyyok",
    "kyyyyyyyyyyyyyok",
    ".kooooooooooooo.",
    "................",
]

# Two screens joined by a cable: the sites window's icon.
SITES = [
    "................",
    "kkkkkkk.........",
    "kwwwwwk.........",
    "kwbbbwk.........",
    "kwbbbwk.........",
    "kwwwwwk.........",
    "kkkkkkk.........",
    "..kkk.r.........",
    ".kkkkkrrrrrr....",
    "...........r....",
    ".........kkkkkkk",
    ".........kwwwwwk",
    ".........kwGGGwk",
    ".........kwGGGwk",
    ".........kwwwwwk",
    ".........kkkkkkk",
]


def pixels(art, background, scale=1):
    rows = []
    for line in art:
        row = []
        for ch in line:
            c = PALETTE[ch]
            row += [c if c else background] * scale
        for _ in range(scale):
            rows.append(list(row))
    return rows


def write_bmp(name, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = b""
    for row in reversed(rows):  # bottom-up
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data)


def icon_image(art, scale):
    # 32-bit colour with alpha, then the 1-bit mask (1 = transparent).
    rows = pixels(art, None, scale)
    size = len(rows)
    colour = b""
    for row in reversed(rows):
        for c in row:
            colour += bytes((c[2], c[1], c[0], 255)) if c else b"\0\0\0\0"
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if not c:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return size, header + colour + mask


def write_ico(name, art, scales):
    images = [icon_image(art, s) for s in scales]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(name, "wb") as f:
        f.write(out)


def side_by_side(*parts):
    return [sum((p[y] for p in parts), []) for y in range(len(parts[0]))]


def telnet_picture(c, ox):
    """The terminal screen of TELNET, drawn from shapes."""
    c.frame(ox + 1, 1, ox + 14, 11, INK, GREY)
    c.rect(ox + 3, 3, ox + 12, 9, NAVY)
    c.rect(ox + 4, 4, ox + 6, 4, LIGHT_GREEN)
    c.rect(ox + 4, 6, ox + 8, 6, LIGHT_GREEN)
    c.rect(ox + 4, 8, ox + 5, 8, LIGHT_GREEN)
    c.frame(ox + 6, 11, ox + 9, 13, INK, GREY)
    c.frame(ox + 4, 13, ox + 11, 15, INK, SILVER)


def ftp_picture(c, ox):
    """The folder with the down arrow of FTP, drawn from shapes."""
    c.frame(ox + 0, 1, ox + 6, 4, INK, FOLDER)
    c.frame(ox + 0, 3, ox + 15, 14, INK, FOLDER)
    c.rect(ox + 1, 3, ox + 5, 3, FOLDER)

    def outline(x, y):
        x -= ox + 7
        return (5.5 <= y <= 9.5 and abs(x) <= 1.5) or (8.5 <= y <= 12.5 and abs(x) <= 12.5 - y)

    def body(x, y):
        x -= ox + 7
        return (6.5 <= y <= 9.5 and abs(x) <= 0.5) or (9.5 <= y <= 11.5 and abs(x) <= 11.5 - y)

    c.shape(outline, INK)
    c.shape(body, ARROW)


def pictures(scale, background, *draw):
    c = Picture(16 * len(draw), 16, scale, background)
    for i, d in enumerate(draw):
        d(c, 16 * i)
    return c.px


INK, GREY, SILVER, NAVY = PALETTE["k"], PALETTE["g"], PALETTE["l"], PALETTE["n"]
LIGHT_GREEN, FOLDER, ARROW = PALETTE["G"], PALETTE["y"], PALETTE["b"]
# The pictures at 16 pixels, and drawn at 24 and 32 for 150 % and 200 %.
for suffix, scale in (("", 1), ("_150", 1.5), ("_200", 2)):
    with open("profile" + suffix + ".bmp", "wb") as f:
        f.write(bmp_bytes(pictures(scale, KEY, telnet_picture, ftp_picture), KEY))
    with open("telnet" + suffix + ".bmp", "wb") as f:
        f.write(bmp_bytes(pictures(scale, MENU, telnet_picture), MENU))
    with open("ftp" + suffix + ".bmp", "wb") as f:
        f.write(bmp_bytes(pictures(scale, MENU, ftp_picture), MENU))
write_ico("sites.ico", SITES, [4, 3, 2, 1])
