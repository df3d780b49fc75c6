#!/usr/bin/env python3
"""Draws the images of the sites window (run from this folder):

sites.ico     the sites window's icon "SITES", 32 x 32 and 16 x 16: two
              screens joined by a cable
profile.bmp   "Profile", 32 x 16 on the key colour (128, 0, 128): the Telnet
              picture (a terminal screen) at x 0, the FTP picture (a folder
              with a down arrow) at x 16
telnet.bmp    "Telnet_bmp", 16 x 16 menu picture on the menu grey
ftp.bmp       "Ftp_bmp", 16 x 16 menu picture on the menu grey
"""
import struct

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


write_bmp("profile.bmp", side_by_side(pixels(TELNET, KEY), pixels(FTP, KEY)))
write_bmp("telnet.bmp", pixels(TELNET, MENU))
write_bmp("ftp.bmp", pixels(FTP, MENU))
write_ico("sites.ico", SITES, [4, 3, 2, 1])
