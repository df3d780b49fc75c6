#!/usr/bin/env python3
"""Checks pictures that tests saved: a PNG of 8-bit RGB with unfiltered
rows (as the tests write them), at least MINxMIN pixels, not one colour.
  check_png.py [--min N] FILE...
Prints one line per file; exits 1 when any is missing or wrong."""
import struct
import sys
import zlib


def check(path, minimum):
    try:
        data = open(path, "rb").read()
    except OSError:
        return "missing"
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "not a PNG file"
    at, width, height, z = 8, 0, 0, b""
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 2):
                return "not 8-bit RGB"
        elif kind == b"IDAT":
            z += body
        at += 12 + length
    if width < minimum or height < minimum:
        return "%dx%d, smaller than %dx%d" % (width, height, minimum, minimum)
    raw = zlib.decompress(z)
    stride = width * 3 + 1
    if len(raw) != stride * height:
        return "image data of the wrong size"
    colours = set()
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            return "a filtered row"
        colours.update(row[1 + 3 * x:4 + 3 * x] for x in range(0, width, 7))
        if len(colours) > 1:
            return None
    return "a single colour"


def main(argv):
    minimum = 16
    if len(argv) > 2 and argv[1] == "--min":
        minimum = int(argv[2])
        argv = argv[2:]
    status = 0
    for path in argv[1:]:
        problem = check(path, minimum)
        print("%s: %s" % (path, problem or "ok"))
        if problem:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
