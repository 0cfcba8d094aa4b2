#!/usr/bin/env python3
"""Draws the language page's flag bitmaps and writes the resource script that carries them.

Usage: make_flags.py OUTPUT_DIR

Each flag is a function of a point (x from 0 to 3, y from 0 to 2 for the 3:2 flags) that answers
its colour there; every pixel is the average of 4x4 samples, so that edges are smooth. The
bitmaps are 60 by 40 pixels with a one-pixel frame, 24 bits per pixel, bottom-up as BMP files are.
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT, SAMPLES = 60, 40, 4

WHITE = (255, 255, 255)
RED = (206, 17, 38)
BLUE = (0, 56, 168)
NAVY = (1, 33, 105)
YELLOW = (255, 205, 0)
GREEN = (0, 140, 69)
BLACK = (0, 0, 0)
FRAME = (96, 96, 96)


def star(cx, cy, outer, rotation=-math.pi / 2):
    """The ten corners of a five-pointed star."""
    inner = outer * 0.382
    return [(cx + (outer if i % 2 == 0 else inner) * math.cos(rotation + i * math.pi / 5),
             cy + (outer if i % 2 == 0 else inner) * math.sin(rotation + i * math.pi / 5))
            for i in range(10)]


def inside(polygon, x, y):
    """Whether (x, y) lies inside the polygon (even-odd rule)."""
    result = False
    j = len(polygon) - 1
    for i, (xi, yi) in enumerate(polygon):
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def near_segment(x, y, a, b, width):
    """Whether (x, y) lies within width/2 of the segment from a to b."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2


def stripes(colours, vertical=False, weights=None):
    weights = weights or [1] * len(colours)
    total = sum(weights)

    def flag(x, y):
        position = (x / 3 if vertical else y / 2) * total
        for colour, weight in zip(colours, weights):
            if position < weight:
                return colour
            position -= weight
        return colours[-1]
    return flag


def english(x, y):
    # The crosses of the Union Flag, its diagonals without their counterchange.
    if abs(x - 1.5) < 0.13 or abs(y - 1) < 0.13:
        return RED
    if abs(x - 1.5) < 0.27 or abs(y - 1) < 0.27:
        return WHITE
    diagonal = min(abs(y - x * 2 / 3), abs(y - (2 - x * 2 / 3))) * 0.83
    if diagonal < 0.07:
        return RED
    if diagonal < 0.2:
        return WHITE
    return NAVY


def portugese(x, y):
    if math.hypot(x - 1.2, y - 1) < 0.42:
        return YELLOW if math.hypot(x - 1.2, y - 1) > 0.3 else RED
    return GREEN if x < 1.2 else RED


def danish(x, y):
    return WHITE if abs(x - 1.15) < 0.18 or abs(y - 1) < 0.18 else (200, 16, 46)


def czech(x, y):
    if x < 1.5 * (1 - abs(y - 1)):
        return (17, 69, 126)
    return WHITE if y < 1 else (215, 20, 26)


def greek(x, y):
    blue = (13, 94, 175)
    stripe = int(y / (2 / 9))
    if x < 10 / 9 and y < 10 / 9:
        return WHITE if abs(x - 5 / 9) < 1 / 9 or abs(y - 5 / 9) < 1 / 9 else blue
    return blue if stripe % 2 == 0 else WHITE


def hebrew(x, y):
    blue = (0, 56, 184)
    if 0.2 < y < 0.5 or 1.5 < y < 1.8:
        return blue
    up = [(1.5 + 0.52 * math.cos(a), 1 + 0.52 * math.sin(a))
          for a in (-math.pi / 2, math.pi / 6, 5 * math.pi / 6)]
    down = [(1.5 + 0.52 * math.cos(a), 1 + 0.52 * math.sin(a))
            for a in (math.pi / 2, -math.pi / 6, -5 * math.pi / 6)]
    for triangle in (up, down):
        for i in range(3):
            if near_segment(x, y, triangle[i], triangle[(i + 1) % 3], 0.09):
                return blue
    return WHITE


def japanese(x, y):
    return (188, 0, 45) if math.hypot(x - 1.5, y - 1) < 0.6 else WHITE


def korean(x, y):
    red, blue = (205, 46, 58), (0, 71, 160)
    r = math.hypot(x - 1.5, y - 1)
    if r < 0.5:
        # The two commas of the taegeuk: the upper half red, with a red and a blue small circle
        # set along the diagonal.
        u = (x - 1.5) * math.cos(math.pi / 6) + (y - 1) * math.sin(math.pi / 6)
        v = -(x - 1.5) * math.sin(math.pi / 6) + (y - 1) * math.cos(math.pi / 6)
        if math.hypot(u + 0.25, v) < 0.25:
            return red
        if math.hypot(u - 0.25, v) < 0.25:
            return blue
        return red if v < 0 else blue
    # The four trigrams, as short black bars at the corners.
    for cx, cy, slope in ((0.55, 0.45, 1), (2.45, 1.55, 1), (2.45, 0.45, -1), (0.55, 1.55, -1)):
        along = ((x - cx) + slope * (y - cy)) / math.sqrt(2)
        across = (-(x - cx) * slope + (y - cy)) / math.sqrt(2)
        if abs(across) < 0.15 and abs(along) < 0.2:
            band = (across + 0.15) / 0.3 * 5
            if int(band) % 2 == 0:
                return BLACK
    return WHITE


def chinese(x, y):
    red, yellow = (222, 41, 16), (255, 222, 0)
    if inside(star(0.5, 0.5, 0.3), x, y):
        return yellow
    for cx, cy in ((1.0, 0.2), (1.2, 0.4), (1.2, 0.7), (1.0, 0.9)):
        if inside(star(cx, cy, 0.1, math.atan2(0.5 - cy, 0.5 - cx)), x, y):
            return yellow
    return red


def vietnamese(x, y):
    return YELLOW if inside(star(1.5, 1.05, 0.6), x, y) else (218, 37, 29)


def none(x, y):
    return (192, 192, 192)


FLAGS = {
    "BM_LANG_NONE": none,
    "BM_LANG_SIMPCHINESE": chinese,
    "BM_LANG_CZECH": czech,
    "BM_LANG_DANISH": danish,
    "BM_LANG_ENGLISH": english,
    "BM_LANG_FRENCH": stripes([(0, 35, 149), WHITE, (237, 41, 57)], vertical=True),
    "BM_LANG_GERMAN": stripes([BLACK, (221, 0, 0), (255, 206, 0)]),
    "BM_LANG_GREEK": greek,
    "BM_LANG_HEBREW": hebrew,
    "BM_LANG_ITALIAN": stripes([(0, 146, 70), WHITE, (206, 43, 55)], vertical=True),
    "BM_LANG_JAPANESE": japanese,
    "BM_LANG_KOREAN": korean,
    "BM_LANG_POLISH": stripes([WHITE, (220, 20, 60)]),
    "BM_LANG_PORTUGESE": portugese,
    "BM_LANG_RUSSIAN": stripes([WHITE, (0, 57, 166), (213, 43, 30)]),
    "BM_LANG_SPANISH": stripes([(170, 21, 27), (241, 191, 0), (170, 21, 27)], weights=[1, 2, 1]),
    "BM_LANG_VIETNAMESE": vietnamese,
    "BM_LANG_DUTCH": stripes([(174, 28, 40), WHITE, (33, 70, 139)]),
}


def render(flag):
    rows = []
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            if px in (0, WIDTH - 1) or py in (0, HEIGHT - 1):
                row.append(FRAME)
                continue
            total = [0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px - 1 + (sx + 0.5) / SAMPLES) / (WIDTH - 2) * 3
                    y = (py - 1 + (sy + 0.5) / SAMPLES) / (HEIGHT - 2) * 2
                    for i, c in enumerate(flag(x, y)):
                        total[i] += c
            row.append(tuple(round(t / SAMPLES ** 2) for t in total))
        rows.append(row)
    return rows


def write_bmp(path, rows):
    stride = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    script = []
    for name, flag in FLAGS.items():
        path = os.path.join(out, name.lower() + ".bmp")
        write_bmp(path, render(flag))
        script.append('%s BITMAP "%s"\n' % (name, path))
    with open(os.path.join(out, "flags.rc"), "w") as f:
        f.writelines(script)


if __name__ == "__main__":
    main()
