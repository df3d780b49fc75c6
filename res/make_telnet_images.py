#!/usr/bin/env python3
"""Draws the Telnet window's images: telnet_toolbar.bmp, a strip of fourteen
14 x 14 toolbar images on the key colour (128, 0, 128), the same strip drawn
for 150 % and 200 % (telnet_toolbar_150.bmp, 21 x 21 images, and
telnet_toolbar_200.bmp, 28 x 28), and zavirev.ico, the program icon (a
terminal screen with a prompt) at 256 (PNG), 64, 48, 32, 24, 20 and 16
pixels square.

Images of the strip, by index: 0 history (a list), 1 send (an arrow into a
line), 2 copy (two pages), 3 paste (a clipboard), 4 save (a diskette),
5 FTP (a folder with an arrow), 8 new window, 10 new (a sheet with a plus,
the sites window's "New Site" and "New Connection"), 11 help (a question
mark), 12 sites (a globe); the others are left on the key colour.

    python3 res/make_telnet_images.py [DIR]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture import Picture, bmp_bytes, ico_bytes, side_by_side  # noqa: E402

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


def history(img):
    img.frame(1, 1, 12, 12, BLACK, WHITE)
    for y in (3, 5, 7, 9):
        img.line(3, y, 4, y, NAVY)
        img.line(6, y, 10, y, GREY)


def send(img):
    img.frame(1, 8, 12, 12, BLACK, SILVER)
    for x in range(3, 11, 2):
        img.set(x, 10, BLACK)
    img.rect(6, 1, 7, 6, GREEN)
    # The arrow's head, a triangle pointing down into the line.
    img.shape(lambda x, y: 3 <= y <= 6.5 and abs(x - 6.5) <= 6.9 - y, GREEN)


def copy(img):
    img.frame(1, 1, 8, 9, BLACK, WHITE)
    img.frame(5, 4, 12, 12, BLACK, WHITE)
    for y in (6, 8, 10):
        img.line(7, y, 10, y, NAVY)


def paste(img):
    img.frame(1, 2, 10, 12, BLACK, OLIVE)
    img.frame(4, 1, 7, 3, BLACK, SILVER)
    img.frame(5, 5, 12, 12, BLACK, WHITE)
    for y in (7, 9):
        img.line(7, y, 10, y, NAVY)


def save(img):
    img.frame(1, 1, 12, 12, BLACK, NAVY)
    img.frame(3, 1, 10, 6, BLACK, WHITE)
    img.frame(4, 8, 9, 12, BLACK, SILVER)
    img.line(5, 9, 5, 11, NAVY)


def ftp(img):
    img.frame(1, 4, 12, 12, BLACK, YELLOW)
    img.line(2, 3, 5, 3, BLACK)
    img.rect(2, 4, 5, 4, OLIVE)
    img.line(3, 8, 9, 8, RED)
    img.line(9, 7, 7, 5, RED)
    img.line(9, 9, 7, 11, RED)


def new_window(img):
    img.frame(1, 2, 12, 12, BLACK, WHITE)
    img.rect(2, 3, 11, 4, NAVY)
    img.line(3, 7, 5, 7, BLACK)
    img.set(3, 7, GREEN)
    img.line(3, 9, 8, 9, GREY)


def sites(img):
    cx, cy, r = 6.5, 6.5, 5.6

    def distance(x, y):
        return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5

    img.shape(lambda x, y: distance(x, y) <= r + 0.2, BLACK)
    img.shape(lambda x, y: distance(x, y) <= r - 0.8 and (round(x) + round(y)) % 5, TEAL)
    img.shape(lambda x, y: distance(x, y) <= r - 0.8 and not (round(x) + round(y)) % 5, GREEN)
    img.line(2, 6, 11, 6, NAVY)
    img.line(6, 2, 6, 11, NAVY)


def new_item(img):
    # A sheet with a plus: "New Site" and "New Connection" of the sites window.
    img.frame(2, 1, 10, 12, BLACK, WHITE)
    img.rect(8, 6, 9, 12, GREEN)
    img.rect(5, 8, 12, 9, GREEN)


def help_item(img):
    # A question mark: the sites window's "Help ...".
    img.rect(5, 1, 8, 1, NAVY)
    img.rect(4, 2, 9, 2, NAVY)
    img.rect(3, 3, 4, 4, NAVY)
    img.rect(9, 3, 10, 4, NAVY)
    img.rect(8, 5, 9, 5, NAVY)
    img.rect(7, 6, 8, 6, NAVY)
    img.rect(6, 7, 7, 8, NAVY)
    img.rect(6, 10, 7, 11, NAVY)


DRAW = {0: history, 1: send, 2: copy, 3: paste, 4: save, 5: ftp, 8: new_window, 10: new_item, 11: help_item,
        12: sites}


def toolbar(scale):
    cells = []
    for index in range(COUNT):
        cell = Picture(CELL, CELL, scale)
        if index in DRAW:
            DRAW[index](cell)
        cells.append(cell)
    return side_by_side(cells)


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


def main(folder):
    # The strip for 100 %, and for 150 % and 200 % drawn at those sizes:
    # the windows take the one for their pixels per inch.
    for suffix, scale in (("", 1), ("_150", 1.5), ("_200", 2)):
        with open(folder + "/telnet_toolbar" + suffix + ".bmp", "wb") as f:
            f.write(bmp_bytes(toolbar(scale).px, KEY))
    # Every size Windows asks for between 100 % and 200 %: 16 to 32 for the
    # small icon, 32 to 48 (and 64 at 200 %) for the large one; 256 for
    # Explorer's largest views.
    with open(folder + "/zavirev.ico", "wb") as f:
        f.write(ico_bytes([icon_image(n) for n in (256, 64, 48, 32, 24, 20, 16)]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
