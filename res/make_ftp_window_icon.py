#!/usr/bin/python3
"""Draws ftp_window.ico, the FTP window's icon "FTP": a globe (the server)
above a folder (this computer) with the two copy arrows between them, in a
32 x 32 and a 16 x 16 image, each drawn for its size.

  make_ftp_window_icon.py [OUTDIR]
"""
import os
import struct
import sys

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
YELLOW, OLIVE = (255, 255, 0), (128, 128, 0)
BLUE, NAVY = (0, 0, 255), (0, 0, 128)
CYAN, GREEN, RED = (0, 255, 255), (0, 160, 0), (224, 0, 0)


class Canvas:
    def __init__(self, size):
        self.w = self.h = size
        self.px = [[None] * size for _ in range(size)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive, filled
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)


def globe(c, cx, cy, r):
    for y in range(c.h):
        for x in range(c.w):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= r * r:
                c.set(x, y, BLUE)
            if r * r - 2 * r <= d <= r * r + r:
                c.set(x, y, NAVY)
    # meridian and equator in light lines, and a land mass
    for t in range(-r + 1, r):
        c.set(cx, cy + t, CYAN)
        c.set(cx + t, cy, CYAN)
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


def draw_large():
    c = Canvas(32)
    globe(c, 9, 9, 8)
    folder(c, 13, 18, 30, 30)
    arrow_down(c, 24, 2, 15, 5, GREEN)
    arrow_up(c, 4, 18, 30, 4, RED)
    return c


def draw_small():
    c = Canvas(16)
    globe(c, 4, 4, 4)
    folder(c, 6, 9, 15, 15)
    arrow_down(c, 12, 0, 7, 3, GREEN)
    arrow_up(c, 1, 9, 15, 2, RED)
    return c


def image_bytes(c):
    xor = b""
    for y in range(c.h - 1, -1, -1):
        for p in c.px[y]:
            xor += b"\0\0\0\0" if p is None else struct.pack("BBBB", p[2], p[1], p[0], 255)
    mask_row = ((c.w + 31) // 32) * 4
    mask = b""
    for y in range(c.h - 1, -1, -1):
        out = bytearray(mask_row)
        for x, p in enumerate(c.px[y]):
            if p is None:
                out[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(out)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def ico_bytes(canvases):
    images = [(c, image_bytes(c)) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in images:
        out += struct.pack("<BBBBHHII", c.w, c.h, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(out, "ftp_window.ico"), "wb") as f:
        f.write(ico_bytes([draw_large(), draw_small()]))


if __name__ == "__main__":
    main()
