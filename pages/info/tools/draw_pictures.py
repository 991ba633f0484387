#!/usr/bin/env python3
"""Draws the information page's pictures into res/info/: the seven pieces of the
battery gauge (battery-*.png) and the signal pictures with 0..4 bars (signal-0.png ..
signal-4.png).

Run from anywhere: python3 pages/info/tools/draw_pictures.py
Only the standard library is used (PNG written with zlib)."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "res", "info")

FRAME = (0x40, 0x40, 0x40)
EMPTY = (0xFF, 0xFF, 0xFF)
FULL = (0x2E, 0xA0, 0x3C)
EDGE = (0xE0, 0xB0, 0x20)  # the segment the charge currently ends in
BLANK = None  # transparent
GREY = (0xC8, 0xC8, 0xC8)


def png(width, height, pixels):
    """pixels: rows of (r, g, b) or None (transparent)."""
    raw = b""
    for row in pixels:
        raw += b"\0"
        for p in row:
            raw += bytes(p) + b"\xff" if p is not None else b"\0\0\0\0"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


H = 12  # gauge height


def segment(fill):
    """One 6-pixel middle piece: frame top and bottom, filled inside."""
    rows = []
    for y in range(H):
        if y == 0 or y == H - 1:
            rows.append([FRAME] * 6)
        else:
            rows.append([fill] * 5 + [GREY if fill is EMPTY else fill])
    return rows


def left_cap(fill):
    """The left end with the battery's terminal nub."""
    rows = []
    for y in range(H):
        row = [BLANK] * 8
        if 3 <= y <= H - 4:
            row[0] = row[1] = FRAME
        if y == 0 or y == H - 1:
            row[2:] = [FRAME] * 6
        else:
            row[2] = FRAME
            row[3:] = [fill] * 5
        rows.append(row)
    return rows


def right_cap(fill):
    rows = []
    for y in range(H):
        if y == 0 or y == H - 1:
            rows.append([FRAME] * 4)
        else:
            rows.append([fill] * 3 + [FRAME])
    return rows


def signal(bars):
    width, height = 21, 14
    rows = [[BLANK] * width for _ in range(height)]
    for b in range(4):
        top = height - 4 - b * 3
        colour = FULL if b < bars else GREY
        for y in range(top, height):
            for x in range(b * 5 + 1, b * 5 + 5):
                rows[y][x] = colour
    if bars == 0:  # a small cross: no usable signal
        for i in range(5):
            rows[i][i] = (0xC0, 0x20, 0x20)
            rows[i][4 - i] = (0xC0, 0x20, 0x20)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        "battery-segment-empty": segment(EMPTY),
        "battery-segment-full": segment(FULL),
        "battery-left-empty": left_cap(EMPTY),
        "battery-left-full": left_cap(FULL),
        "battery-right-empty": right_cap(EMPTY),
        "battery-right-full": right_cap(FULL),
        "battery-segment-edge": segment(EDGE),
    }
    for bars in range(5):
        pictures["signal-%d" % bars] = signal(bars)
    for name, rows in pictures.items():
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png(len(rows[0]), len(rows), rows))


if __name__ == "__main__":
    main()
