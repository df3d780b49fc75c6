"""A canvas for the drawing scripts: pictures are designed on a grid of
design pixels (14 x 14 toolbar cells, 16 x 16 rows, 32 x 32 icons) and drawn
at a scale (1, 1.5, 2 ...) onto real pixels, so the same design makes the
picture for 96, 144 and 192 pixels per inch. Shapes are placed where the
design puts them at the larger size and drawn there, not copied from the
small picture: outlines keep strokes of whole pixels (one pixel up to 150 %,
two at 200 %), lines run between the design pixels' centres, and round
shapes are tested at every real pixel, so curves and slopes are as smooth
as the size allows.

Coordinates name design pixels; ranges are inclusive, as in the pixel
scripts they replace.
"""
import struct
import zlib


class Picture:
    def __init__(self, w, h, scale=1.0, fill=None):
        self.s = scale
        self.w, self.h = self.edge(w), self.edge(h)
        self.px = [[fill] * self.w for _ in range(self.h)]
        self.t = 2 if scale >= 2 else 1

    def edge(self, v):
        """The real pixel where design coordinate v (a pixel's left or top
        edge) falls."""
        return int(v * self.s + 0.5)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def _span(self, a, b):
        lo, hi = self.edge(a), self.edge(b + 1)
        return lo, max(hi, lo + 1)

    def rect(self, x0, y0, x1, y1, c):
        """Fills the design pixels x0..x1, y0..y1."""
        xa, xb = self._span(x0, x1)
        ya, yb = self._span(y0, y1)
        for y in range(ya, yb):
            for x in range(xa, xb):
                self.put(x, y, c)

    def set(self, x, y, c):
        self.rect(x, y, x, y, c)

    def frame(self, x0, y0, x1, y1, c, fill=None):
        """An outline of stroke width along the outer edge of the design
        pixels x0..x1, y0..y1, optionally filled inside."""
        xa, xb = self._span(x0, x1)
        ya, yb = self._span(y0, y1)
        t = self.t
        for y in range(ya, yb):
            for x in range(xa, xb):
                if x < xa + t or x >= xb - t or y < ya + t or y >= yb - t:
                    self.put(x, y, c)
                elif fill is not None:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        """A stroke from the centre of design pixel (x0, y0) to that of
        (x1, y1), reaching the far edges of both."""
        s, t = self.s, self.t
        ax, ay = (x0 + 0.5) * s, (y0 + 0.5) * s
        bx, by = (x1 + 0.5) * s, (y1 + 0.5) * s
        # A stroke along a row or a column covers its end pixels whole.
        if y0 == y1:
            ya = self.edge(y0) + max(0, (self.edge(y0 + 1) - self.edge(y0) - t) // 2)
            xa, xb = self._span(min(x0, x1), max(x0, x1))
            for y in range(ya, ya + t):
                for x in range(xa, xb):
                    self.put(x, y, c)
            return
        if x0 == x1:
            xa = self.edge(x0) + max(0, (self.edge(x0 + 1) - self.edge(x0) - t) // 2)
            ya, yb = self._span(min(y0, y1), max(y0, y1))
            for x in range(xa, xa + t):
                for y in range(ya, yb):
                    self.put(x, y, c)
            return
        n = max(int(abs(bx - ax) + 0.5), int(abs(by - ay) + 0.5), 1)
        for i in range(n + 1):
            px = ax + (bx - ax) * i / n
            py = ay + (by - ay) * i / n
            left, top = int(px - t / 2.0 + 0.5), int(py - t / 2.0 + 0.5)
            for y in range(top, top + t):
                for x in range(left, left + t):
                    self.put(x, y, c)

    def shape(self, inside, c):
        """Colours every real pixel whose centre, in design pixel
        coordinates (pixel i's centre at i), satisfies inside(x, y)."""
        s = self.s
        for y in range(self.h):
            for x in range(self.w):
                if inside((x + 0.5) / s - 0.5, (y + 0.5) / s - 0.5):
                    self.put(x, y, c)

    def paste(self, other, x, y):
        """Copies another picture's pixels to real pixel (x, y)."""
        for row in range(other.h):
            for col in range(other.w):
                self.put(x + col, y + row, other.px[row][col])


def side_by_side(pictures):
    """One strip of pictures of one height, left to right."""
    strip = Picture(0, 0)
    strip.w, strip.h = sum(p.w for p in pictures), pictures[0].h
    strip.px = [sum((p.px[y] for p in pictures), []) for y in range(strip.h)]
    return strip


def bmp_bytes(px, background=(128, 0, 128)):
    """A 24-bit Windows bitmap of rows of (r, g, b); None is the background."""
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(px):
        line = b"".join(bytes(((p or background)[2], (p or background)[1], (p or background)[0])) for p in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def _dib_entry(px):
    # 32-bit colour with alpha, then the 1-bit mask (1 = transparent).
    size = len(px)
    colour = bytearray()
    for row in reversed(px):
        for p in row:
            colour += bytes((p[2], p[1], p[0], 255)) if p else b"\0\0\0\0"
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(px):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if not p:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def _png_entry(px):
    # Windows Vista and later keep 256-pixel icon images as PNG files.
    h, w = len(px), len(px[0])
    raw = bytearray()
    for row in px:
        raw.append(0)
        for p in row:
            raw += bytes((p[0], p[1], p[2], 255)) if p else b"\0\0\0\0"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def ico_bytes(images):
    """An icon file of square pictures (rows of (r, g, b) or None for
    transparent), largest first; pictures of 256 pixels are stored as PNG."""
    entries = [_png_entry(px) if len(px) >= 256 else _dib_entry(px) for px in images]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for px, data in zip(images, entries):
        size = len(px) if len(px) < 256 else 0  # 0 stands for 256
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(entries)
