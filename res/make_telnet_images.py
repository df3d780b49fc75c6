#!/usr/bin/env python3
"""Draws the Telnet window's images: telnet_toolbar.bmp, a strip of fourteen
14 x 14 toolbar images on the key colour (128, 0, 128), and zavirev.ico, the
program icon (a terminal screen with a prompt) at 64, 48, 32, 24, 20 and 16
pixels square.

Images of the strip, by index: 0 history (a list), 1 send (an arrow into a
line), 2 copy (two pages), 3 paste (a clipboard), 4 save (a diskette),
5 FTP (a folder with an arrow), 8 new window, 10 new (a sheet with a plus,
the sites window's "New Site" and "New Connection"), 11 help (a question
mark), 12 sites (a globe); the others are left on the key colour.

    python3 res/make_telnet_images.py [DIR]
"""
import struct
import sys

KEY = (128, 0, 128)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
NAVY = (0, 0, 128)
BLUE = (0, 0, 255)
YELLOW = (255, 255, 0)
OLIVE = (128, 128, 0)
GREEN = (0, 128, 0)
TEAL = (0, 128, 128)
RED = (128, 0, 0)
CELL = 14
COUNT = 14


def canvas(w, h, colour=KEY):
    return [[colour] * w for _ in range(h)]


def rect(img, x0, y0, x1, y1, colour, fill=None):
    """Frame (and optionally fill) the inclusive rectangle."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                img[y][x] = colour
            elif fill is not None:
                img[y][x] = fill


def hline(img, x0, x1, y, colour):
    for x in range(x0, x1 + 1):
        img[y][x] = colour


def vline(img, x, y0, y1, colour):
    for y in range(y0, y1 + 1):
        img[y][x] = colour


def history(img):
    rect(img, 1, 1, 12, 12, BLACK, WHITE)
    for y in (3, 5, 7, 9):
        hline(img, 3, 4, y, NAVY)
        hline(img, 6, 10, y, GREY)


def send(img):
    rect(img, 1, 8, 12, 12, BLACK, SILVER)
    for x in range(3, 11, 2):
        img[10][x] = BLACK
    vline(img, 6, 1, 6, GREEN)
    vline(img, 7, 1, 6, GREEN)
    for i in range(4):
        hline(img, 3 + i, 10 - i, 3 + i, GREEN)


def copy(img):
    rect(img, 1, 1, 8, 9, BLACK, WHITE)
    rect(img, 5, 4, 12, 12, BLACK, WHITE)
    for y in (6, 8, 10):
        hline(img, 7, 10, y, NAVY)


def paste(img):
    rect(img, 1, 2, 10, 12, BLACK, OLIVE)
    rect(img, 4, 1, 7, 3, BLACK, SILVER)
    rect(img, 5, 5, 12, 12, BLACK, WHITE)
    for y in (7, 9):
        hline(img, 7, 10, y, NAVY)


def save(img):
    rect(img, 1, 1, 12, 12, BLACK, NAVY)
    rect(img, 3, 1, 10, 6, BLACK, WHITE)
    rect(img, 4, 8, 9, 12, BLACK, SILVER)
    vline(img, 5, 9, 11, NAVY)


def ftp(img):
    rect(img, 1, 4, 12, 12, BLACK, YELLOW)
    hline(img, 2, 5, 3, BLACK)
    for x in range(2, 6):
        img[4][x] = OLIVE
    hline(img, 3, 9, 8, RED)
    for i in range(3):
        img[8 - i - 1][9 - i] = RED
        img[8 + i + 1][9 - i] = RED


def new_window(img):
    rect(img, 1, 2, 12, 12, BLACK, WHITE)
    hline(img, 2, 11, 3, NAVY)
    hline(img, 2, 11, 4, NAVY)
    hline(img, 3, 5, 7, BLACK)
    img[7][3] = GREEN
    hline(img, 3, 8, 9, GREY)


def sites(img):
    cx, cy, r = 6.5, 6.5, 5.6
    for y in range(CELL):
        for x in range(CELL):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r - 0.8:
                img[y][x] = TEAL if (x + y) % 5 else GREEN
            elif d <= r + 0.2:
                img[y][x] = BLACK
    hline(img, 2, 11, 6, NAVY)
    vline(img, 6, 2, 11, NAVY)


def new_item(img):
    # A sheet with a plus: "New Site" and "New Connection" of the sites window.
    rect(img, 2, 1, 10, 12, BLACK, WHITE)
    vline(img, 8, 6, 12, GREEN)
    vline(img, 9, 6, 12, GREEN)
    hline(img, 5, 12, 8, GREEN)
    hline(img, 5, 12, 9, GREEN)


def help_item(img):
    # A question mark: the sites window's "Help ...".
    hline(img, 5, 8, 1, NAVY)
    hline(img, 4, 9, 2, NAVY)
    for y in (3, 4):
        hline(img, 3, 4, y, NAVY)
        hline(img, 9, 10, y, NAVY)
    hline(img, 8, 9, 5, NAVY)
    hline(img, 7, 8, 6, NAVY)
    for y in (7, 8):
        hline(img, 6, 7, y, NAVY)
    for y in (10, 11):
        hline(img, 6, 7, y, NAVY)


DRAW = {0: history, 1: send, 2: copy, 3: paste, 4: save, 5: ftp, 8: new_window, 10: new_item, 11: help_item,
        12: sites}


def write_bmp(path, img):
    h, w = len(img), len(img[0])
    row = w * 3
    pad = (4 - row % 4) % 4
    data = bytearray()
    for y in range(h - 1, -1, -1):
        for r, g, b in img[y]:
            data += bytes((b, g, r))
        data += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def toolbar():
    strip = canvas(CELL * COUNT, CELL)
    for index, draw in DRAW.items():
        cell = canvas(CELL, CELL)
        draw(cell)
        for y in range(CELL):
            for x in range(CELL):
                strip[y][index * CELL + x] = cell[y][x]
    return strip


def icon_image(size):
    """A monitor with a green prompt on black; None is transparent."""
    img = [[None] * size for _ in range(size)]
    s = size / 32.0

    def box(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), int(y1 * s) + 1):
            for x in range(int(x0 * s), int(x1 * s) + 1):
                img[y][x] = colour

    box(1, 2, 30, 24, SILVER)
    box(1, 2, 30, 2, WHITE)
    box(1, 2, 1, 24, WHITE)
    box(30, 2, 30, 24, GREY)
    box(1, 24, 30, 24, GREY)
    box(4, 5, 27, 21, BLACK)
    box(6, 8, 7, 9, (0, 255, 0))
    box(8, 10, 9, 11, (0, 255, 0))
    box(6, 12, 7, 13, (0, 255, 0))
    box(11, 12, 16, 13, (0, 255, 0))
    box(6, 16, 20, 16, (0, 192, 0))
    box(10, 25, 21, 27, GREY)
    box(6, 28, 25, 30, SILVER)
    box(6, 30, 25, 30, GREY)
    return img


def icon_entry(img):
    size = len(img)
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        for p in img[y]:
            if p is None:
                pixels += bytes((0, 0, 0, 0))
            else:
                r, g, b = p
                pixels += bytes((b, g, r, 255))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x, p in enumerate(img[y]):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return info + pixels + mask


def write_ico(path, images):
    entries = [icon_entry(i) for i in images]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for img, data in zip(images, entries):
        size = len(img)
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in entries:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def main(folder):
    write_bmp(folder + "/telnet_toolbar.bmp", toolbar())
    # Every size Windows asks for between 100 % and 200 %: 16 to 32 for the
    # small icon, 32 to 48 (and 64 at 200 %) for the large one.
    write_ico(folder + "/zavirev.ico", [icon_image(n) for n in (64, 48, 32, 24, 20, 16)])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
