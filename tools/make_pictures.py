#!/usr/bin/env python3
"""Writes the pictures of res/ that the program draws itself (run from anywhere; overwrites them).

The small ones are pixel drawings in the flat style of the other row pictures; the message-box
pictures are shapes, smoothed by sampling each pixel on a fine grid."""
import math, os, struct, zlib

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")

OUTLINE = (64, 64, 64, 255)

def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)

def pixel_drawing(rows, palette):
    assert all(len(r) == len(rows[0]) for r in rows)
    return len(rows[0]), len(rows), [[palette[c] for c in r] for r in rows]

# The alarm column of the calendar table: a bell with its clapper.
BELL = pixel_drawing([
    "................",
    ".......oo.......",
    "......oyyo......",
    ".....ohyyyo.....",
    "....ohyyyydo....",
    "....ohyyyydo....",
    "....ohyyyydo....",
    "....ohyyyydo....",
    "...ohyyyyyydo...",
    "...ohyyyyyydo...",
    "..ohyyyyyyyydo..",
    ".oyyyyyyyyyyddo.",
    ".oooooooooooooo.",
    "......oddo......",
    ".......oo.......",
    "................",
], {".": (0, 0, 0, 0), "o": OUTLINE, "y": (240, 200, 80, 255), "h": (255, 230, 140, 255),
    "d": (200, 150, 40, 255)})

# A file of the file dialog: a sheet with a folded corner and lines of text.
FILE = pixel_drawing([
    "................",
    "..ooooooooo.....",
    "..owwwwwwwoo....",
    "..owwwwwwwogo...",
    "..owwwwwwwoggo..",
    "..owwwwwwwoooo..",
    "..owwwwwwwwwwo..",
    "..owllllllllwo..",
    "..owwwwwwwwwwo..",
    "..owllllllllwo..",
    "..owwwwwwwwwwo..",
    "..owllllllllwo..",
    "..owwwwwwwwwwo..",
    "..owlllllwwwwo..",
    "..owwwwwwwwwwo..",
    "..oooooooooooo..",
], {".": (0, 0, 0, 0), "o": OUTLINE, "w": (255, 255, 255, 255), "l": (160, 160, 160, 255),
    "g": (208, 208, 208, 255)})

# ---- shapes: each a test whether a point (in pixels, y down) lies inside ----

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)

def stroke(points, width):
    """A line through `points` with round ends and joins."""
    pairs = list(zip(points, points[1:])) or [(points[0], points[0])]
    return lambda x, y: any(segment_distance(x, y, a, b) <= width / 2 for a, b in pairs)

def polygon(points):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside

def arc(cx, cy, r, start_degrees, end_degrees, steps=24):
    """Points of an arc, angles counted anticlockwise from the right as on paper."""
    return [(cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a)))
            for a in (start_degrees + (end_degrees - start_degrees) * i / steps for i in range(steps + 1))]

def smooth_drawing(size, layers, grid=6):
    """layers: (shape, (r, g, b)) painted in order, each pixel's cover sampled on a grid."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0  # premultiplied
            for shape, (lr, lg, lb) in layers:
                cover = sum(shape(px + (i + 0.5) / grid, py + (j + 0.5) / grid)
                            for i in range(grid) for j in range(grid)) / (grid * grid)
                r, g, b = (lr * cover + r * (1 - cover), lg * cover + g * (1 - cover), lb * cover + b * (1 - cover))
                a = cover + a * (1 - cover)
            row.append((0, 0, 0, 0) if a == 0 else
                       (round(r / a), round(g / a), round(b / a), round(a * 255)))
        pixels.append(row)
    return size, size, pixels

BLUE_EDGE, BLUE, WHITE, YELLOW, YELLOW_EDGE = (30, 70, 150), (50, 110, 210), (255, 255, 255), (245, 205, 70), (150, 110, 20)

def round_sign(mark):
    return smooth_drawing(32, [(disc(16, 16, 14.5), BLUE_EDGE), (disc(16, 16, 13.3), BLUE)] + [(m, WHITE) for m in mark])

# The message box's pictures: information, question and warning.
INFORMATION = round_sign([disc(16, 9, 2.4), stroke([(16, 14), (16, 23.5)], 4.4)])
QUESTION = round_sign([stroke(arc(16, 12, 5, 160, -40) + [(16, 18.5), (16, 19.5)], 3.8), disc(16, 24.2, 2.3)])
WARNING_CORNERS = [(16, 3.5), (29.5, 27.5), (2.5, 27.5)]
WARNING = smooth_drawing(32, [
    (stroke(WARNING_CORNERS + WARNING_CORNERS[:1], 3.0), YELLOW_EDGE),
    (polygon(WARNING_CORNERS), YELLOW),
    (stroke([(16, 11), (16, 18.5)], 3.6), (40, 40, 40)),
    (disc(16, 23.3, 2.1), (40, 40, 40)),
])

PICTURES = {
    "bitmap/bell.png": BELL,
    "icons/file.png": FILE,
    "icons/information.png": INFORMATION,
    "icons/question.png": QUESTION,
    "icons/warning.png": WARNING,
}

if __name__ == "__main__":
    for name, (width, height, pixels) in PICTURES.items():
        write_png(os.path.join(RES, name), width, height, pixels)
