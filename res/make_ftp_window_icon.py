#!/usr/bin/python3
"""Draws ftp_window.ico, the FTP window's icon "FTP": a globe (the server)
above a folder (this computer) with the two copy arrows between them: a
32 x 32 design drawn at 64, 48 and 32 pixels and a 16 x 16 one at 24, 20
and 16, the sizes the program icon has.

  make_ftp_window_icon.py [OUTDIR]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture import Picture, ico_bytes  # noqa: E402

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
YELLOW, OLIVE = (255, 255, 0), (128, 128, 0)
BLUE, NAVY = (0, 0, 255), (0, 0, 128)
CYAN, GREEN, RED = (0, 255, 255), (0, 160, 0), (224, 0, 0)


def globe(c, cx, cy, r):
    def d(x, y):
        return (x - cx) ** 2 + (y - cy) ** 2

    c.shape(lambda x, y: d(x, y) <= r * r, BLUE)
    c.shape(lambda x, y: r * r - 2 * r <= d(x, y) <= r * r + r, NAVY)
    # meridian and equator in light lines, and a land mass
    c.line(cx, cy - r + 1, cx, cy + r - 1, CYAN)
    c.line(cx - r + 1, cy, cx + r - 1, cy, CYAN)
    c.rect(cx - r // 2, cy - r // 2, cx - 1, cy - 1 - (r > 4), GREEN)


def folder(c, x0, y0, x1, y1):
    tab = max(2, (x1 - x0) // 3)
    c.rect(x0, y0, x0 + tab, y0 + 1, OLIVE)
    c.rect(x0, y0 + 1, x1, y1, YELLOW)
    c.frame(x0, y0 + 1, x1, y1, OLIVE)
    c.rect(x0 + 1, y0 + 2, x1 - 1, y0 + 2, WHITE)


def arrow_down(c, x, y0, y1, head, colour):
    c.rect(x - head // 2 + 1, y0, x + head // 2 - 1, y1 - head, colour)
    for i in range(head):
        c.rect(x - head + 1 + i, y1 - head + 1 + i, x + head - 1 - i, y1 - head + 1 + i, colour)


def arrow_up(c, x, y0, y1, head, colour):
    for i in range(head):
        c.rect(x - i, y0 + i, x + i, y0 + i, colour)
    c.rect(x - head // 2 + 1, y0 + head, x + head // 2 - 1, y1, colour)


def draw_large(scale=1):
    c = Picture(32, 32, scale)
    globe(c, 9, 9, 8)
    folder(c, 13, 18, 30, 30)
    arrow_down(c, 24, 2, 15, 5, GREEN)
    arrow_up(c, 4, 18, 30, 4, RED)
    return c


def draw_small(scale=1):
    c = Picture(16, 16, scale)
    globe(c, 4, 4, 4)
    folder(c, 6, 9, 15, 15)
    arrow_down(c, 12, 0, 7, 3, GREEN)
    arrow_up(c, 1, 9, 15, 2, RED)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(out, "ftp_window.ico"), "wb") as f:
        # The sizes of the program icon: the 32-pixel design drawn at 64, 48
        # and 32, the 16-pixel one at 24, 20 and 16.
        f.write(ico_bytes([draw_large(2).px, draw_large(1.5).px, draw_large().px, draw_small(1.5).px,
                           draw_small(1.25).px, draw_small().px]))


if __name__ == "__main__":
    main()
