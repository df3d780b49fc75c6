#!/usr/bin/python3
"""Draws the FTP panel images: ftp.bmp, twelve 16 x 16 row images side by
side (RGB 128,0,128 is transparent), one per row kind, the same rows drawn
at 24 and 32 pixels for 150 % and 200 % (ftp_150.bmp, ftp_200.bmp), and
password.ico,
the key of the password dialog. Only the 16 VGA colours are used, so the
4-bit image list shows them unchanged.

  make_ftp_images.py [OUTDIR]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture import Picture, bmp_bytes, ico_bytes  # noqa: E402

KEY = (128, 0, 128)
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREY, DARK = (192, 192, 192), (128, 128, 128)
YELLOW, OLIVE = (255, 255, 0), (128, 128, 0)
BLUE, NAVY = (0, 0, 255), (0, 0, 128)
TEAL, CYAN = (0, 128, 128), (0, 255, 255)
GREEN, RED, MAROON = (0, 128, 0), (255, 0, 0), (128, 0, 0)


def folder(c, ox):
    c.rect(ox + 1, 3, ox + 6, 4, OLIVE)
    c.rect(ox + 1, 4, ox + 14, 13, YELLOW)
    c.frame(ox + 1, 4, ox + 14, 13, OLIVE)
    c.line(ox + 2, 5, ox + 13, 5, WHITE)


def page(c, ox):
    c.rect(ox + 3, 1, ox + 12, 14, WHITE)
    c.frame(ox + 3, 1, ox + 12, 14, BLACK)
    c.rect(ox + 10, 1, ox + 12, 3, KEY)
    c.line(ox + 10, 1, ox + 12, 3, BLACK)
    c.line(ox + 10, 1, ox + 10, 3, BLACK)
    c.line(ox + 10, 3, ox + 12, 3, BLACK)
    for y in (5, 7, 9, 11):
        c.line(ox + 5, y, ox + 10, y, DARK)


def link_arrow(c, ox):
    c.rect(ox + 0, 9, ox + 6, 15, WHITE)
    c.frame(ox + 0, 9, ox + 6, 15, BLACK)
    c.line(ox + 2, 13, ox + 5, 10, BLACK)
    c.line(ox + 3, 10, ox + 5, 10, BLACK)
    c.line(ox + 5, 10, ox + 5, 12, BLACK)


def drive(c, ox, body, light):
    c.rect(ox + 1, 6, ox + 14, 11, body)
    c.frame(ox + 1, 6, ox + 14, 11, BLACK)
    c.line(ox + 2, 7, ox + 13, 7, WHITE)
    c.rect(ox + 11, 9, ox + 12, 9, light)


def draw_row_images(scale=1):
    c = Picture(16 * 12, 16, scale, KEY)
    # 0 up one level: a folder with a green arrow up
    folder(c, 0)
    for i in range(4):
        c.rect(7 - i, 4 + i, 8 + i, 4 + i, GREEN)
    c.rect(6, 8, 9, 12, GREEN)
    # 1 desktop: a monitor with a teal screen
    ox = 16
    c.rect(ox + 1, 2, ox + 14, 11, GREY)
    c.frame(ox + 1, 2, ox + 14, 11, BLACK)
    c.rect(ox + 3, 4, ox + 12, 9, TEAL)
    c.rect(ox + 5, 12, ox + 10, 13, DARK)
    c.rect(ox + 3, 14, ox + 12, 14, BLACK)
    # 2 my computer: a box with a small monitor on it
    ox = 32
    c.rect(ox + 3, 1, ox + 12, 8, GREY)
    c.frame(ox + 3, 1, ox + 12, 8, BLACK)
    c.rect(ox + 5, 3, ox + 10, 6, NAVY)
    c.rect(ox + 1, 10, ox + 14, 14, GREY)
    c.frame(ox + 1, 10, ox + 14, 14, BLACK)
    c.line(ox + 3, 12, ox + 8, 12, DARK)
    c.set(ox + 12, 12, GREEN)
    # 3 directory, 4 file
    folder(c, 48)
    page(c, 64)
    # 5 shortcut to a directory, 6 shortcut to a file
    folder(c, 80)
    link_arrow(c, 80)
    page(c, 96)
    link_arrow(c, 96)
    # 7 removable: a floppy disk
    ox = 112
    c.rect(ox + 2, 2, ox + 13, 13, NAVY)
    c.rect(ox + 5, 2, ox + 10, 6, GREY)
    c.rect(ox + 8, 3, ox + 9, 5, NAVY)
    c.rect(ox + 4, 9, ox + 11, 13, WHITE)
    c.frame(ox + 2, 2, ox + 13, 13, BLACK)
    # 8 fixed, 9 network drive (with a cable), 10 CD-ROM
    drive(c, 128, GREY, GREEN)
    drive(c, 144, GREY, GREEN)
    c.line(144 + 7, 12, 144 + 7, 14, BLACK)
    c.line(144 + 2, 14, 144 + 13, 14, BLACK)
    ox = 160

    def disc(x, y):
        return (x - ox - 7.5) ** 2 + (y - 7.5) ** 2

    c.shape(lambda x, y: 30 < disc(x, y) <= 49, GREY)
    c.shape(lambda x, y: 6 < disc(x, y) <= 30, WHITE)
    c.shape(lambda x, y: disc(x, y) <= 6, KEY)
    c.shape(lambda x, y: 42 <= disc(x, y) <= 56, DARK)
    c.set(ox + 7, 7, BLACK)
    # 11 archive: a page with a zip band
    page(c, 176)
    c.rect(176 + 7, 2, 176 + 8, 13, MAROON)
    for y in range(3, 13, 2):
        c.set(176 + 7, y, YELLOW)
    return c


def draw_password_icon():
    c = Picture(32, 32)
    # a key: round bow with a hole, shaft and two bits
    for y in range(32):
        for x in range(32):
            d = (x - 10) ** 2 + (y - 12) ** 2
            if d <= 64:
                c.set(x, y, YELLOW if d > 9 else None)
            if 56 <= d <= 72:
                c.set(x, y, OLIVE)
    c.rect(17, 11, 29, 13, YELLOW)
    c.frame(17, 10, 29, 14, OLIVE)
    c.rect(23, 15, 24, 19, OLIVE)
    c.rect(27, 15, 28, 21, OLIVE)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    # The rows at 16 pixels, and drawn at 24 and 32 for 150 % and 200 %.
    for suffix, scale in (("", 1), ("_150", 1.5), ("_200", 2)):
        with open(os.path.join(out, "ftp" + suffix + ".bmp"), "wb") as f:
            f.write(bmp_bytes(draw_row_images(scale).px, KEY))
    with open(os.path.join(out, "password.ico"), "wb") as f:
        f.write(ico_bytes([draw_password_icon().px]))


if __name__ == "__main__":
    main()
