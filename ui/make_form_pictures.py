#!/usr/bin/env python3
"""Draws the pictures designed into the copy form and the change-disk form, and prints each as the
`Picture.Data = { ... }` lines of a form text, to be pasted into ui/TCopyFileForm.bwf and
ui/TChangeDiskForm.bwf.

Usage: make_form_pictures.py

The pictures are 16-colour bitmaps (the standard palette, bottom-up rows as BMP files are); their
background is the button face's silver, the colour of their bottom-left pixel, which the form's
images draw transparent.
"""
import struct

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, TEAL, SILVER, GREY = 0, 1, 2, 3, 4, 6, 7, 8
LIME, YELLOW, BLUE, AQUA, WHITE = 10, 11, 12, 14, 15


def bitmap(width, height, pixel):
    """The .BMP bytes of a 4-bit picture whose colour index at (x, y), y downwards, is pixel."""
    row_size = ((width + 1) // 2 + 3) & ~3
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(row_size)
        for x in range(width):
            row[x // 2] |= pixel(x, y) << (4 if x % 2 == 0 else 0)
        rows += row
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + palette + rows


def arrow_down(x, y, cx, top, shaft_bottom, tip):
    """Inside a downward arrow: a shaft 6 wide from top to shaft_bottom, a head to tip."""
    if top <= y <= shaft_bottom and abs(x - cx) <= 3:
        return True
    return shaft_bottom < y <= tip and abs(x - cx) <= tip - y


def unzip(x, y):
    """An archive box, open at the top, with a green arrow taking a file out of it."""
    if 20 <= y <= 35 and 3 <= x <= 32:
        if y in (20, 35) or x in (3, 32):
            return BLACK
        if y == 24:
            return MAROON  # the strap
        return YELLOW if x < 18 else OLIVE
    if arrow_down(x, y, 18, 1, 10, 17):
        return BLACK if arrow_down(x + 1, y, 18, 1, 10, 17) != arrow_down(x - 1, y, 18, 1, 10, 17) \
            else LIME
    return SILVER


def transfer(x, y):
    """A globe and the downward arrow of a file coming from it."""
    cx, cy, r = 13, 13, 12
    d = (x - cx) ** 2 + (y - cy) ** 2
    if d <= r * r:
        if d >= (r - 1) ** 2:
            return NAVY
        land = (x - 8) ** 2 + (y - 9) ** 2 <= 20 or (x - 17) ** 2 // 2 + (y - 17) ** 2 <= 14
        return GREEN if land else BLUE
    if arrow_down(x, y, 29, 12, 24, 33):
        return BLACK if arrow_down(x + 1, y, 29, 12, 24, 33) != arrow_down(x - 1, y, 29, 12, 24, 33) \
            else LIME
    return SILVER


def floppy(x, y):
    """A 3.5-inch disk going into a drive slot, drawn upright."""
    left, top, size = 5, 30, 47
    if 92 <= y <= 97 and 2 <= x <= 54:
        return BLACK if y in (92, 97) else GREY  # the drive's slot
    if 88 <= y <= 91 and 2 <= x <= 54:
        return GREY
    if not (left <= x < left + size and top <= y < top + size):
        if arrow_down(x, y, 28, 4, 16, 25):
            return BLACK if arrow_down(x + 1, y, 28, 4, 16, 25) != \
                arrow_down(x - 1, y, 28, 4, 16, 25) else LIME
        return SILVER
    u, v = x - left, y - top
    if u in (0, size - 1) or v in (0, size - 1):
        return BLACK
    if 12 <= u <= 34 and v <= 15:  # the metal shutter and its window
        return BLACK if (u in (12, 34) or v == 15) else (GREY if 24 <= u <= 29 and 3 <= v <= 12
                                                          else SILVER)
    if 7 <= u <= 39 and 21 <= v <= 45:  # the label
        if v == 21 or u in (7, 39):
            return GREY
        return NAVY if v in (27, 31, 35) and 11 <= u <= 35 else WHITE
    return NAVY if u + v > 8 else BLACK


def form_text(data, indent="      "):
    lines = [indent + "Picture.Data = {"]
    for i in range(0, len(data), 32):
        lines.append(indent + "  " + data[i:i + 32].hex().upper())
    lines[-1] += "}"
    return "\n".join(lines)


def main():
    for name, (w, h, pixel) in {"UnZipImage": (36, 37, unzip), "TransferBitmap": (37, 36, transfer),
                                "ThemeBitmap": (57, 113, floppy)}.items():
        print(f"// {name}")
        print(form_text(bitmap(w, h, pixel)))


if __name__ == "__main__":
    main()
