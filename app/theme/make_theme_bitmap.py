#!/usr/bin/env python3
"""Writes the wizard's default side picture, "INSTALLTHEME1": a 117 x 290 24-bit bitmap with a
vertical gradient and a few soft bands. Usage: make_theme_bitmap.py OUT.bmp"""

import struct
import sys

WIDTH, HEIGHT = 117, 290
TOP, BOTTOM = (31, 58, 104), (40, 140, 150)  # RGB


def pixel(x, y):
    t = y / (HEIGHT - 1)
    r, g, b = (round(a + (c - a) * t) for a, c in zip(TOP, BOTTOM))
    # Diagonal bands, lighter where they cross.
    band = ((x + (HEIGHT - y)) // 38) % 3 == 0
    lift = 18 if band else 0
    return min(r + lift, 255), min(g + lift, 255), min(b + lift, 255)


def main(out):
    row_size = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        pixels += row
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(out, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main(sys.argv[1])
