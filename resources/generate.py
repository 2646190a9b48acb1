#!/usr/bin/env python3
"""Draws and synthesises every resource of the QVX programs.

Run from anywhere:

    python3 resources/generate.py

It needs Python 3 (standard library only) and `cjpeg` (Debian package libjpeg-turbo-progs)
for the title picture. It rewrites, deterministically, every file below resources/:

    bitmaps/*.png    button pictograms of the toolbar, the tools panels and the
                     circle-positioning dialog (RGBA, transparent around the pictogram)
    cursors/*.png    mouse cursors (RGBA); their hotspots are in the manifest
    icons/video.png  the window icon
    pictures/        the start screen's title picture (JPEG) and the about boxes' pictures
    sounds/*.wav     PCM 16-bit mono, 22050 Hz
    manifest.txt     one resource a line: NAME TYPE path [key=value ...]
    README.md        what each resource is for

Drawing works on signed distance fields: every shape answers "how far is this point outside
me" (negative inside), which gives anti-aliased edges, outlines and unions for free. One
function draws one pictogram; the resource table at the end ties names, types, sizes and
meanings to those functions.
"""

import io
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ----------------------------------------------------------------------------------------
# PNG writer
# ----------------------------------------------------------------------------------------


def png_bytes(width, height, rgba_rows):
    """rgba_rows: list of bytes objects, each width * 4 bytes (8-bit RGBA, straight alpha)."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


# ----------------------------------------------------------------------------------------
# Shapes as signed distance fields (pixel units, y grows downwards)
# ----------------------------------------------------------------------------------------


class Shape:
    def __init__(self, bounds, sdf):
        self.bounds = bounds  # (x0, y0, x1, y1): the shape lies inside
        self.sdf = sdf


def _clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def circle(cx, cy, r):
    return Shape((cx - r, cy - r, cx + r, cy + r), lambda x, y: math.hypot(x - cx, y - cy) - r)


def rect(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return Shape((x0, y0, x1, y1), sdf)


def polygon(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    n = len(points)

    def sdf(x, y):
        best = (x - xs[0]) ** 2 + (y - ys[0]) ** 2
        sign = 1.0
        j = n - 1
        for i in range(n):
            ex, ey = xs[j] - xs[i], ys[j] - ys[i]
            wx, wy = x - xs[i], y - ys[i]
            t = _clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            bx, by = wx - ex * t, wy - ey * t
            best = min(best, bx * bx + by * by)
            c1, c2, c3 = y >= ys[i], y < ys[j], ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(best)

    return Shape((min(xs), min(ys), max(xs), max(ys)), sdf)


def capsule(ax, ay, bx, by, width):
    """A line from a to b with round ends, `width` pixels thick."""
    r = width / 2
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey or 1e-9

    def sdf(x, y):
        t = _clamp(((x - ax) * ex + (y - ay) * ey) / ee)
        return math.hypot(x - ax - ex * t, y - ay - ey * t) - r

    return Shape((min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r), sdf)


def union(*shapes):
    shapes = [s for s in shapes if s is not None]
    bounds = (min(s.bounds[0] for s in shapes), min(s.bounds[1] for s in shapes),
              max(s.bounds[2] for s in shapes), max(s.bounds[3] for s in shapes))

    def sdf(x, y):
        best = math.inf
        for s in shapes:
            x0, y0, x1, y1 = s.bounds
            # Outside its bounds a shape is at least as far away as the bounds are.
            far = math.hypot(max(x0 - x, 0.0, x - x1), max(y0 - y, 0.0, y - y1))
            if far == 0.0 or far < best:
                best = min(best, s.sdf(x, y))
        return best

    return Shape(bounds, sdf)


def subtract(a, b):
    return Shape(a.bounds, lambda x, y: max(a.sdf(x, y), -b.sdf(x, y)))


def intersect(a, b):
    return Shape(a.bounds, lambda x, y: max(a.sdf(x, y), b.sdf(x, y)))


def polyline(points, width):
    return union(*[capsule(*points[i], *points[i + 1], width) for i in range(len(points) - 1)])


def arc_points(cx, cy, rx, ry, a0, a1, steps=None):
    """Points on an ellipse from angle a0 to a1 (degrees, counter-clockwise on screen)."""
    steps = steps or max(8, int(abs(a1 - a0) / 6))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts


def arrow_head(base_x, base_y, dx, dy, length, half_width):
    """A triangle whose base is centred on (base_x, base_y), pointing along (dx, dy)."""
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    return polygon([(base_x + dx * length, base_y + dy * length),
                    (base_x - dy * half_width, base_y + dx * half_width),
                    (base_x + dy * half_width, base_y - dx * half_width)])


def curved_arrow(cx, cy, r, a0, a1, width, head_length, head_half_width):
    """An arc from a0 to a1 whose end carries an arrow head along the direction of travel."""
    pts = arc_points(cx, cy, r, r, a0, a1)
    (px, py), (qx, qy) = pts[-2], pts[-1]
    return union(polyline(pts, width), arrow_head(qx, qy, qx - px, qy - py, head_length,
                                                  head_half_width))


def straight_arrow(x0, y0, x1, y1, width, head_length, head_half_width):
    """A shaft from (x0, y0) with its head's tip at (x1, y1)."""
    d = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / d, (y1 - y0) / d
    bx, by = x1 - ux * head_length, y1 - uy * head_length
    return union(capsule(x0, y0, bx, by, width),
                 arrow_head(bx, by, ux, uy, head_length, head_half_width))


def star_points(cx, cy, r_outer, r_inner, tips, start_deg):
    """Corners of a star with `tips` points, the first tip at start_deg (clockwise on
    screen from the positive x axis)."""
    pts = []
    for k in range(2 * tips):
        a = math.radians(start_deg + 180.0 * k / tips)
        r = r_outer if k % 2 == 0 else r_inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rotated(points, angle_deg, cx, cy):
    a = math.radians(angle_deg)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


# ----------------------------------------------------------------------------------------
# Canvas: straight RGBA, rgb 0..255 as floats, alpha 0..1
# ----------------------------------------------------------------------------------------


class Canvas:
    def __init__(self, width, height, background=None):
        self.w, self.h = width, height
        bg = list(background) + [1.0] if background else [0.0, 0.0, 0.0, 0.0]
        self.px = [list(bg) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        """Composites colour (r, g, b[, a]) over pixel (x, y) with the given coverage."""
        if coverage <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        sa = (colour[3] if len(colour) > 3 else 1.0) * min(coverage, 1.0)
        d = self.px[y * self.w + x]
        da = d[3] * (1.0 - sa)
        oa = sa + da
        if oa <= 0.0:
            return
        for k in range(3):
            d[k] = (colour[k] * sa + d[k] * da) / oa
        d[3] = oa

    def draw(self, shape, paint, outline=None, width=1.0):
        """Fills a shape; with an outline colour, its outer `width` pixels get that colour.

        paint is a colour tuple or a function (x, y) -> colour of pixel centres.
        """
        x0, y0, x1, y1 = shape.bounds
        for y in range(max(0, int(math.floor(y0)) - 1), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(math.floor(x0)) - 1), min(self.w, int(math.ceil(x1)) + 1)):
                d = shape.sdf(x + 0.5, y + 0.5)
                if d >= 0.5:
                    continue
                if outline is not None:
                    self.blend(x, y, outline, 0.5 - d)
                    d += width
                colour = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                self.blend(x, y, colour, 0.5 - d)

    def fill_pixels(self, fn):
        """Sets every pixel to fn(x, y) -> (r, g, b), opaque."""
        for y in range(self.h):
            for x in range(self.w):
                r, g, b = fn(x, y)
                self.px[y * self.w + x] = [r, g, b, 1.0]

    def rows_rgba(self):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                row += bytes((_byte(r), _byte(g), _byte(b), _byte(a * 255.0)))
            rows.append(bytes(row))
        return rows

    def rows_rgb(self):
        """Opaque rows (alpha ignored), for the JPEG encoder."""
        return [b"".join(bytes((_byte(p[0]), _byte(p[1]), _byte(p[2])))
                         for p in self.px[y * self.w:(y + 1) * self.w]) for y in range(self.h)]

    def png(self):
        return png_bytes(self.w, self.h, self.rows_rgba())


def _byte(v):
    return int(_clamp(round(v), 0, 255))


def mix(c0, c1, t):
    t = _clamp(t)
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def vertical_gradient(y0, c0, y1, c1):
    return lambda x, y: mix(c0, c1, (y - y0) / ((y1 - y0) or 1))


def lighter(c, t=0.45):
    return mix(c, (255, 255, 255), t)


def darker(c, t=0.35):
    return mix(c, (0, 0, 0), t)


def shaded(colour, y0, y1):
    """The house fill: a colour lit from above, lighter at y0 and a little darker at y1."""
    return vertical_gradient(y0, lighter(colour), y1, darker(colour, 0.15))


# ----------------------------------------------------------------------------------------
# A 5 x 7 pixel font: crisp at 1:1, and as strokes for smooth larger text
# ----------------------------------------------------------------------------------------

FONT_ROWS = {
    "A": ".###.|#...#|#...#|#####|#...#|#...#|#...#",
    "B": "####.|#...#|#...#|####.|#...#|#...#|####.",
    "C": ".###.|#...#|#....|#....|#....|#...#|.###.",
    "D": "###..|#..#.|#...#|#...#|#...#|#..#.|###..",
    "E": "#####|#....|#....|####.|#....|#....|#####",
    "F": "#####|#....|#....|####.|#....|#....|#....",
    "G": ".###.|#...#|#....|#.###|#...#|#...#|.####",
    "H": "#...#|#...#|#...#|#####|#...#|#...#|#...#",
    "I": "###|.#.|.#.|.#.|.#.|.#.|###",
    "J": "..###|...#.|...#.|...#.|...#.|#..#.|.##..",
    "K": "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",
    "L": "#....|#....|#....|#....|#....|#....|#####",
    "M": "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",
    "N": "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",
    "O": ".###.|#...#|#...#|#...#|#...#|#...#|.###.",
    "P": "####.|#...#|#...#|####.|#....|#....|#....",
    "Q": ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",
    "R": "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    "S": ".####|#....|#....|.###.|....#|....#|####.",
    "T": "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    "U": "#...#|#...#|#...#|#...#|#...#|#...#|.###.",
    "V": "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",
    "W": "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.",
    "X": "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",
    "Y": "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..",
    "Z": "#####|....#|...#.|..#..|.#...|#....|#####",
    "a": ".....|.....|.###.|....#|.####|#...#|.####",
    "b": "#....|#....|#.##.|##..#|#...#|#...#|####.",
    "c": ".....|.....|.###.|#....|#....|#...#|.###.",
    "d": "....#|....#|.##.#|#..##|#...#|#...#|.####",
    "e": ".....|.....|.###.|#...#|#####|#....|.###.",
    "f": "..##|.#..|.#..|###.|.#..|.#..|.#..",
    "g": ".....|.####|#...#|#...#|.####|....#|.###.",
    "h": "#....|#....|#.##.|##..#|#...#|#...#|#...#",
    "i": ".#.|...|##.|.#.|.#.|.#.|###",
    "j": "...#|....|..##|...#|...#|#..#|.##.",
    "k": "#...|#...|#..#|#.#.|##..|#.#.|#..#",
    "l": "##.|.#.|.#.|.#.|.#.|.#.|###",
    "m": ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#",
    "n": ".....|.....|#.##.|##..#|#...#|#...#|#...#",
    "o": ".....|.....|.###.|#...#|#...#|#...#|.###.",
    "p": ".....|####.|#...#|#...#|####.|#....|#....",
    "q": ".....|.####|#...#|#...#|.####|....#|....#",
    "r": ".....|.....|#.##.|##..#|#....|#....|#....",
    "s": ".....|.....|.####|#....|.###.|....#|####.",
    "t": ".#..|.#..|###.|.#..|.#..|.#.#|..#.",
    "u": ".....|.....|#...#|#...#|#...#|#..##|.##.#",
    "v": ".....|.....|#...#|#...#|#...#|.#.#.|..#..",
    "w": ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.",
    "x": ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#",
    "y": ".....|#...#|#...#|#...#|.####|....#|.###.",
    "z": ".....|.....|#####|...#.|..#..|.#...|#####",
    "0": ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",
    "1": "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    "2": ".###.|#...#|....#|...#.|..#..|.#...|#####",
    "3": "#####|...#.|..#..|...#.|....#|#...#|.###.",
    "4": "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",
    "5": "#####|#....|####.|....#|....#|#...#|.###.",
    "6": "..##.|.#...|#....|####.|#...#|#...#|.###.",
    "7": "#####|....#|...#.|..#..|.#...|.#...|.#...",
    "8": ".###.|#...#|#...#|.###.|#...#|#...#|.###.",
    "9": ".###.|#...#|#...#|.####|....#|...#.|.##..",
    "?": ".###.|#...#|....#|...#.|..#..|.....|..#..",
    "+": ".....|..#..|..#..|#####|..#..|..#..|.....",
    "-": ".....|.....|.....|#####|.....|.....|.....",
    ".": ".|.|.|.|.|.|#",
    " ": "...|...|...|...|...|...|...",
}


def glyph_cells(ch):
    """(columns, [(column, row) of every set cell]) of one character."""
    rows = FONT_ROWS[ch].split("|")
    return len(rows[0]), [(c, r) for r, row in enumerate(rows) for c, v in enumerate(row)
                          if v == "#"]


def text_width(s, scale=1, bold=False):
    gap = 2 if bold else 1
    return (sum(glyph_cells(ch)[0] + gap for ch in s) - 1) * scale


def draw_text(canvas, x, y, s, colour, scale=1, bold=False):
    """Crisp pixel text with its top-left corner at (x, y), snapped to whole pixels; bold
    doubles every stroke to the right."""
    x, y = int(x), int(y)
    thick = 2 if bold else 1
    for ch in s:
        columns, cells = glyph_cells(ch)
        for c, r in cells:
            canvas.draw(rect(x + c * scale, y + r * scale, x + (c + thick) * scale,
                             y + (r + 1) * scale), colour)
        x += (columns + thick) * scale


def text_shape(s, x, y, scale, weight):
    """Smooth text: every set cell of the pixel font becomes a node, joined to its set
    neighbours by round strokes `weight` pixels thick (diagonals only where no side
    neighbour already joins them)."""
    strokes = []
    for ch in s:
        columns, cells = glyph_cells(ch)
        on = set(cells)
        for c, r in cells:
            px, py = x + (c + 0.5) * scale, y + (r + 0.5) * scale
            strokes.append(circle(px, py, weight / 2))
            for dc, dr in ((1, 0), (0, 1), (1, 1), (-1, 1)):
                if (c + dc, r + dr) not in on:
                    continue
                if dc and dr and ((c + dc, r) in on or (c, r + dr) in on):
                    continue
                strokes.append(capsule(px, py, px + dc * scale, py + dr * scale, weight))
        x += (columns + 1) * scale
    return union(*strokes)


# ----------------------------------------------------------------------------------------
# House style of the pictograms: a dark outline one pixel wide, fills lit from above
# ----------------------------------------------------------------------------------------

INK = (28, 36, 50)
BLUE = (45, 110, 210)
SKY = (120, 185, 240)
GREEN = (40, 160, 60)
RED = (215, 55, 45)
ORANGE = (240, 150, 30)
GOLD = (245, 195, 50)
STEEL = (150, 158, 170)
WHITE = (255, 255, 255)
# Rectangles 1, 2 and 3 of the panorama keep one colour each across buttons and cursors.
AREA_COLOURS = {1: (225, 85, 45), 2: (55, 165, 70), 3: (50, 110, 220)}


def solid(canvas, shape, colour):
    """A shape in the house style: lit fill, dark outline."""
    canvas.draw(shape, shaded(colour, shape.bounds[1], shape.bounds[3]), outline=INK)


def panorama_fill(x0, y0, x1, y1):
    """A tiny panorama for pictograms: sky above a green ground line at 60 % height."""
    horizon = y0 + (y1 - y0) * 0.6

    def paint(x, y):
        if y < horizon:
            return mix((90, 160, 235), (200, 230, 250), (y - y0) / (horizon - y0))
        return mix((90, 170, 80), (50, 120, 50), (y - horizon) / (y1 - horizon))

    return paint


def floppy(canvas, x0, y0, size):
    s = size / 16.0
    solid(canvas, rect(x0, y0, x0 + 16 * s, y0 + 16 * s, 1.5 * s), BLUE)
    canvas.draw(rect(x0 + 4 * s, y0 + 1 * s, x0 + 12 * s, y0 + 6.5 * s), (215, 220, 228),
                outline=INK)
    canvas.draw(rect(x0 + 9 * s, y0 + 2 * s, x0 + 11 * s, y0 + 5.5 * s), (70, 78, 90))
    canvas.draw(rect(x0 + 3 * s, y0 + 9 * s, x0 + 13 * s, y0 + 15.5 * s), WHITE, outline=INK)
    for ly in (11.5, 13.5):
        canvas.draw(rect(x0 + 5 * s, y0 + ly * s, x0 + 11 * s, y0 + (ly + 0.8) * s),
                    (150, 160, 175))


# Toolbar of the main window ------------------------------------------------------------


def draw_open():
    """Open a fisheye set: a folder with a round fisheye shot in it."""
    c = Canvas(20, 20)
    solid(c, polygon([(1.5, 3.5), (7.5, 3.5), (9.5, 5.5), (17.5, 5.5), (17.5, 17.5),
                      (1.5, 17.5)]), (215, 160, 40))
    c.draw(circle(11.5, 7.5, 4.5), vertical_gradient(3, (150, 205, 250), 12, (40, 110, 60)),
           outline=INK)
    solid(c, polygon([(4.5, 9.5), (19.5, 9.5), (16.5, 17.5), (1.5, 17.5)]), GOLD)
    return c


def draw_save():
    """Save the panorama: a diskette."""
    c = Canvas(20, 20)
    floppy(c, 2, 2, 16)
    return c


def draw_undo():
    """Undo: an arrow turning back to the left."""
    c = Canvas(20, 20)
    solid(c, curved_arrow(11, 11.5, 5.2, -50, 168, 3.8, 5.6, 4.8), BLUE)
    return c


def draw_add_logo():
    """Add a logo: a round emblem stamped over the bottom of a panorama."""
    c = Canvas(20, 20)
    c.draw(rect(1.5, 2.5, 18.5, 13.5), panorama_fill(2, 3, 18, 13), outline=INK)
    solid(c, circle(10, 14, 5.2), GOLD)
    c.draw(union(capsule(10, 11.6, 10, 16.4, 1.6), capsule(7.6, 14, 12.4, 14, 1.6)), INK)
    return c


def draw_sharpen():
    """Sharpen: a pointed pyramid with a lit and a shaded face."""
    c = Canvas(20, 20)
    c.draw(polygon([(10, 1.5), (18.5, 17.5), (1.5, 17.5)]), INK)
    c.draw(polygon([(10, 4.2), (10, 16.3), (3.4, 16.3)]), lighter(SKY, 0.3))
    c.draw(polygon([(10, 4.2), (16.6, 16.3), (10, 16.3)]), BLUE)
    return c


def gear(cx, cy, r_outer, r_inner, teeth, hole):
    body = union(circle(cx, cy, r_inner),
                 *[polygon(rotated([(cx - 1.6, cy - r_outer), (cx + 1.6, cy - r_outer),
                                    (cx + 2.2, cy - r_inner + 1), (cx - 2.2, cy - r_inner + 1)],
                                   360.0 * k / teeth, cx, cy)) for k in range(teeth)])
    return subtract(body, circle(cx, cy, hole))


def draw_options():
    """Options: a gear wheel."""
    c = Canvas(20, 20)
    solid(c, gear(10, 10, 8.8, 6.4, 8, 2.6), STEEL)
    return c


def draw_logo_converter():
    """The logo converter: a round logo turned into a flat band."""
    c = Canvas(20, 20)
    solid(c, circle(6, 6, 5), GOLD)
    c.draw(circle(6, 6, 1.6), INK)
    solid(c, straight_arrow(11.2, 3.8, 17.2, 10.6, 2.6, 4.2, 3.4), BLUE)
    c.draw(rect(1.5, 13.5, 18.5, 18.5, 1), vertical_gradient(14, lighter(GOLD), 18, GOLD),
           outline=INK)
    c.draw(rect(3, 15.4, 17, 16.6), darker(GOLD, 0.45))
    return c


def draw_help():
    """The user's guide: a question mark in a blue disc."""
    c = Canvas(20, 20)
    solid(c, circle(10, 10, 8.8), BLUE)
    c.draw(text_shape("?", 10 - 2.5 * 1.7, 10 - 3.5 * 1.7, 1.7, 1.9), WHITE)
    return c


# Tools panels and the circle-positioning dialog ----------------------------------------


def move_arrow(angle):
    """A block arrow pointing right, turned by angle degrees (clockwise on screen)."""
    pts = [(2.5, 7.5), (9.5, 7.5), (9.5, 3), (17.5, 10), (9.5, 17), (9.5, 12.5), (2.5, 12.5)]
    return polygon(rotated(pts, angle, 10, 10))


def draw_left():
    c = Canvas(20, 20)
    solid(c, move_arrow(180), BLUE)
    return c


def draw_right():
    c = Canvas(20, 20)
    solid(c, move_arrow(0), BLUE)
    return c


def draw_up():
    c = Canvas(20, 20)
    solid(c, move_arrow(-90), BLUE)
    return c


def draw_down():
    c = Canvas(20, 20)
    solid(c, move_arrow(90), BLUE)
    return c


def draw_stop():
    """Stop: a red disc with a white square."""
    c = Canvas(20, 20)
    solid(c, circle(10, 10, 8.5), RED)
    c.draw(rect(6.5, 6.5, 13.5, 13.5, 0.8), WHITE)
    return c


def magnifier(c, sign):
    c.draw(capsule(12.5, 12.5, 17.3, 17.3, 4.4), vertical_gradient(12, (90, 70, 50), 18,
                                                                   (60, 40, 25)), outline=INK)
    c.draw(circle(8, 8, 6.6), INK)
    c.draw(circle(8, 8, 5.0), vertical_gradient(3, (235, 245, 255), 13, SKY))
    bars = [capsule(5.2, 8, 10.8, 8, 2.0)]
    if sign == "+":
        bars.append(capsule(8, 5.2, 8, 10.8, 2.0))
    c.draw(union(*bars), BLUE)


def draw_zoom_in():
    """Zoom in: a magnifying glass with a plus."""
    c = Canvas(20, 20)
    magnifier(c, "+")
    return c


def draw_zoom_out():
    """Zoom out: a magnifying glass with a minus."""
    c = Canvas(20, 20)
    magnifier(c, "-")
    return c


def draw_turn_clockwise():
    """Rotate right (and, in the positioning dialog, turn the lens value down)."""
    c = Canvas(20, 20)
    solid(c, curved_arrow(10, 10.5, 5.6, 150, -105, 3.4, 5.2, 4.4), GREEN)
    return c


def draw_turn_anticlockwise():
    """Rotate left (and, in the positioning dialog, turn the lens value up)."""
    c = Canvas(20, 20)
    solid(c, curved_arrow(10, 10.5, 5.6, 30, 285, 3.4, 5.2, 4.4), GREEN)
    return c


def draw_centre():
    """Back to the saved central position: a target with cross hairs."""
    c = Canvas(20, 20)
    c.draw(circle(10, 10, 8.3), (255, 255, 255, 0.85), outline=INK, width=1.6)
    c.draw(union(capsule(10, 1, 10, 7, 1.4), capsule(10, 13, 10, 19, 1.4),
                 capsule(1, 10, 7, 10, 1.4), capsule(13, 10, 19, 10, 1.4)), INK)
    c.draw(circle(10, 10, 2.6), RED, outline=INK)
    return c


def draw_brightness():
    """Brightness back to the middle: a sun whose disc is half light, half dark."""
    c = Canvas(16, 14)
    cx, cy = 8, 7
    rays = [capsule(cx + 5.0 * math.cos(a), cy + 5.0 * math.sin(a),
                    cx + 6.6 * math.cos(a), cy + 6.6 * math.sin(a), 1.5)
            for a in (math.radians(45 * k) for k in range(8))]
    c.draw(union(*rays), ORANGE)
    c.draw(circle(cx, cy, 4.0), INK)
    c.draw(intersect(circle(cx, cy, 3.0), rect(0, 0, cx, 14)), (255, 230, 90))
    c.draw(intersect(circle(cx, cy, 3.0), rect(cx, 0, 16, 14)), (95, 80, 60))
    return c


def draw_viewer():
    """Show the [360] viewer: "360" circled by an arrow."""
    c = Canvas(32, 20)
    orbit = arc_points(16, 10, 14, 8, 200, -125, 40)
    c.draw(polyline(orbit, 1.8), BLUE)
    (px, py), (qx, qy) = orbit[-2], orbit[-1]
    c.draw(arrow_head(qx, qy, qx - px, qy - py, 4.2, 3.2), BLUE)
    draw_text(c, 8, 7, "360", INK)
    return c


def draw_work_view():
    """Show the work view: a window holding a panorama."""
    c = Canvas(32, 20)
    c.draw(rect(1.5, 1.5, 30.5, 18.5), INK)
    c.draw(rect(2.5, 2.5, 29.5, 5.5), vertical_gradient(2, (80, 130, 220), 6, (30, 60, 150)))
    c.draw(rect(2.5, 6.5, 29.5, 17.5), panorama_fill(2.5, 6.5, 29.5, 17.5))
    for x in (11.5, 20.5):
        c.draw(rect(x, 6.5, x + 1, 17.5), (255, 255, 0, 0.8))
    return c


def draw_commit_rotation():
    """Fix the rotation: a turning arrow with a tick."""
    c = Canvas(32, 20)
    solid(c, curved_arrow(9, 10.5, 5.6, 150, -105, 3.4, 5.2, 4.4), GREEN)
    tick = polyline([(18.5, 10.5), (22, 14.5), (29, 4.5)], 3.4)
    c.draw(tick, GREEN, outline=INK)
    return c


def draw_fit():
    """Fit the panorama to the window: a two-headed arrow between two walls."""
    c = Canvas(32, 20)
    c.draw(rect(5.5, 5.5, 26.5, 14.5), panorama_fill(5.5, 5.5, 26.5, 14.5))
    c.draw(union(rect(1.5, 2.5, 4.5, 17.5), rect(27.5, 2.5, 30.5, 17.5)), STEEL, outline=INK)
    arrow = union(straight_arrow(16, 10, 5.3, 10, 3.4, 4.6, 4.4),
                  straight_arrow(16, 10, 26.7, 10, 3.4, 4.6, 4.4))
    c.draw(arrow, BLUE, outline=INK)
    return c


def draw_work_area(n):
    """Work area #n: a fisheye disc in the rectangle's colour with its number."""
    c = Canvas(20, 20)
    colour = AREA_COLOURS[n]
    c.draw(circle(10, 10, 8.8), lambda x, y: mix(lighter(colour, 0.55), darker(colour, 0.2),
                                                   math.hypot(x - 8, y - 7) / 10), outline=INK)
    c.draw(text_shape(str(n), 10 - 2.5 * 1.6, 10 - 3.5 * 1.6, 1.6, 2.0), WHITE)
    return c


def draw_area1():
    return draw_work_area(1)


def draw_area2():
    return draw_work_area(2)


def draw_area3():
    return draw_work_area(3)


def distance_arrows(outwards, vertical):
    """Two arrows that push away from (or towards) a bar in the middle: a seam distance
    made larger or smaller. Drawn horizontally, then turned for the vertical distance."""
    if outwards:
        shape = union(straight_arrow(8, 10, 0.6, 10, 4.0, 5.0, 5.0),
                      straight_arrow(12, 10, 19.4, 10, 4.0, 5.0, 5.0))
    else:
        shape = union(straight_arrow(0.6, 10, 8, 10, 4.0, 5.0, 5.0),
                      straight_arrow(19.4, 10, 12, 10, 4.0, 5.0, 5.0))
    bar = rect(8.5, 1.5, 11.5, 18.5)
    if vertical:
        turn = lambda sh: Shape(sh.bounds[1::-1] + sh.bounds[:1:-1],
                                lambda x, y, f=sh.sdf: f(y, x))
        shape, bar = turn(shape), turn(bar)
    c = Canvas(20, 20)
    c.draw(bar, STEEL, outline=INK)
    c.draw(shape, GREEN if outwards else RED, outline=INK)
    return c


def draw_distance_horizontal_add():
    return distance_arrows(True, False)


def draw_distance_horizontal_sub():
    return distance_arrows(False, False)


def draw_distance_vertical_add():
    return distance_arrows(True, True)


def draw_distance_vertical_sub():
    return distance_arrows(False, True)


def draw_fix():
    """Fix (commit) the corrections: a tick and the word FIX."""
    c = Canvas(44, 16)
    c.draw(polyline([(3.5, 8.5), (7, 12.5), (13.5, 3.5)], 3.2), GREEN, outline=INK)
    draw_text(c, 19, 4, "FIX", INK, bold=True)
    return c


def draw_store():
    """Store the positions and distances in the settings file: a diskette and STORE."""
    c = Canvas(50, 16)
    floppy(c, 0.5, 1.5, 13)
    draw_text(c, 15, 4, "STORE", INK, bold=True)
    return c


def pencil(c, tip_x, tip_y, length, width, body=(250, 200, 60)):
    """A pencil lying from its tip at the lower left up to the upper right."""
    ux, uy = math.sqrt(0.5), -math.sqrt(0.5)
    nx, ny = -uy, ux
    cone = length * 0.3
    hw = width / 2

    def at(a, b):
        return (tip_x + ux * a + nx * b, tip_y + uy * a + ny * b)

    c.draw(polygon([at(cone, -hw), at(length, -hw), at(length, hw), at(cone, hw)]),
           body, outline=INK)
    c.draw(polygon([at(length - width * 0.9, -hw), at(length, -hw), at(length, hw),
                    at(length - width * 0.9, hw)]), (235, 130, 150), outline=INK)
    c.draw(polygon([at(0, 0), at(cone, -hw), at(cone, hw)]), (240, 205, 160), outline=INK)
    c.draw(polygon([at(0, 0), at(cone * 0.4, -hw * 0.4), at(cone * 0.4, hw * 0.4)]), INK)


def badge(c, x0, y0, size, colour, label):
    """A rounded square with a label; x0, y0 and size are whole pixels so the text is crisp."""
    c.draw(rect(x0, y0, x0 + size, y0 + size, 2), colour, outline=INK)
    draw_text(c, x0 + (size - text_width(label)) // 2, y0 + (size - 7) // 2, label, WHITE)


def pen_button(label, colour):
    c = Canvas(18, 16)
    pencil(c, 1.0, 15.2, 14.5, 4.8)
    badge(c, 8, 0, 10, colour, label)
    return c


def draw_pen_standard():
    """Clear Logic pen for the standard blend (A or B by the seam's side)."""
    return pen_button("A", (110, 115, 125))


def draw_pen1():
    return pen_button("1", AREA_COLOURS[1])


def draw_pen2():
    return pen_button("2", AREA_COLOURS[2])


def draw_pen3():
    return pen_button("3", AREA_COLOURS[3])


def eraser(c, x, y, length, width):
    """An eraser block lying from its working corner (x, y) at the lower left."""
    ux, uy = math.sqrt(0.5), -math.sqrt(0.5)
    nx, ny = -uy, ux

    def at(a, b):
        return (x + ux * a + nx * b, y + uy * a + ny * b)

    c.draw(polygon([at(0, 0), at(length, 0), at(length, -width), at(0, -width)]),
           (245, 240, 235), outline=INK)
    c.draw(polygon([at(length * 0.45, 0), at(length, 0), at(length, -width),
                    at(length * 0.45, -width)]), (70, 120, 210), outline=INK)


def draw_pen_eraser():
    """Clear Logic eraser."""
    c = Canvas(18, 16)
    eraser(c, 3, 15, 16, 8)
    return c


def draw_pen_clear():
    """Clear the whole Clear Logic mask: a waste bin."""
    c = Canvas(18, 16)
    solid(c, polygon([(4, 4.5), (14, 4.5), (12.8, 15.5), (5.2, 15.5)]), STEEL)
    for x in (7.2, 9, 10.8):
        c.draw(rect(x - 0.4, 6.5, x + 0.6, 13.5), darker(STEEL, 0.45))
    c.draw(rect(2.5, 2.5, 15.5, 4.5), STEEL, outline=INK)
    c.draw(rect(7, 0.5, 11, 2.8), STEEL, outline=INK)
    return c


def draw_tools_strip():
    """The strip between the arrow block and the view buttons: TOOLS on a blue plate."""
    c = Canvas(19, 97, background=(180, 180, 160))
    c.draw(rect(0.5, 0.5, 18.5, 96.5, 3), vertical_gradient(0, (60, 95, 190), 97, (18, 40, 115)),
           outline=(90, 90, 80))
    for i, ch in enumerate("TOOLS"):
        draw_text(c, 6, 14 + 14 * i, ch, (255, 255, 0), bold=True)
    for y in (5, 91):
        c.draw(circle(9.5, y + 0.5, 2.2), (255, 255, 0), outline=INK)
    return c


# ----------------------------------------------------------------------------------------
# Cursors (32 x 32, hotspot given beside each)
# ----------------------------------------------------------------------------------------


def hand_shape():
    """A hand pointing up with the index finger; its tip is at (11, 1)."""
    return union(capsule(11, 3.6, 11, 16, 5.2),
                 capsule(16.2, 11.5, 16.2, 17, 5.0),
                 capsule(20.6, 12.6, 20.6, 18, 4.6),
                 capsule(24.6, 14.2, 24.6, 19, 4.2),
                 rect(8.4, 14.5, 26.8, 27.5, 4.5),
                 capsule(4.6, 16.8, 9.5, 23, 5.0),
                 rect(11.5, 25, 24.5, 31))


def hand_cursor(fill):
    c = Canvas(32, 32)
    c.draw(hand_shape(), fill, outline=(0, 0, 0), width=1.3)
    knuckles = union(capsule(13.9, 12.5, 13.9, 16.5, 1.0), capsule(18.4, 13.5, 18.4, 17.5, 1.0),
                     capsule(22.6, 15, 22.6, 18.5, 1.0))
    c.draw(knuckles, (0, 0, 0, 0.8))
    c.draw(rect(11.5, 27.2, 24.5, 28.4), (0, 0, 0))
    return c


def cursor_hand():
    """The pointing hand over clickable controls and links."""
    return hand_cursor(WHITE), (11, 1)


def cursor_hand_process():
    """The pointing hand over buttons that start a longer run: a gear beside it."""
    c = hand_cursor(WHITE)
    c.draw(gear(25.5, 6.5, 6.2, 4.6, 7, 1.8), ORANGE, outline=(0, 0, 0))
    return c, (11, 1)


def cursor_start():
    """The start screen's pointer: a golden hand with a sparkle."""
    c = hand_cursor(vertical_gradient(0, (255, 235, 150), 31, (235, 160, 40)))
    c.draw(polygon(star_points(25, 7, 6.5, 2.2, 4, 0)), (255, 250, 200), outline=(120, 70, 0))
    return c, (11, 1)


def pen_cursor(label, colour):
    c = Canvas(32, 32)
    pencil(c, 1.4, 30.6, 25, 8)
    badge(c, 20, 20, 12, colour, label)
    return c, (1, 30)


def cursor_pen_standard():
    """Clear Logic pen, standard blend."""
    return pen_cursor("A", (110, 115, 125))


def cursor_pen1():
    return pen_cursor("1", AREA_COLOURS[1])


def cursor_pen2():
    return pen_cursor("2", AREA_COLOURS[2])


def cursor_pen3():
    return pen_cursor("3", AREA_COLOURS[3])


def cursor_eraser():
    """Clear Logic eraser; the hotspot is its working corner."""
    c = Canvas(32, 32)
    eraser(c, 4, 30.5, 25, 12)
    return c, (4, 30)


# ----------------------------------------------------------------------------------------
# A small world seen through the programs' projections
# ----------------------------------------------------------------------------------------


def world(lon, lat):
    """Colour of the direction (lon, lat) in degrees: sky with a sun, hills, a lake and
    meadows."""
    hills = 2.5 + 7 * abs(math.sin(math.radians(lon * 2 + 20))) * (
        0.6 + 0.4 * math.sin(math.radians(lon * 5)))
    if lat > hills:
        sun = math.hypot((lon - 35 + 180) % 360 - 180, lat - 32)
        if sun < 6:
            return (255, 246, 205)
        sky = mix((205, 228, 250), (40, 100, 200), (lat / 90) ** 0.6)
        return mix((255, 240, 190), sky, min(1.0, (sun - 6) / 25))
    if lat > 0:
        return mix((95, 130, 160), (70, 105, 140), lat / 10)
    lake = math.hypot(((lon + 40 + 180) % 360 - 180) / 40, (lat + 12) / 8)
    if lake < 1:
        return mix((110, 170, 225), (50, 110, 190), lake)
    stripe = 0.5 + 0.5 * math.sin(math.radians(lon * 9 + lat * 4))
    return mix(mix((130, 185, 90), (95, 155, 70), stripe), (55, 110, 45), -lat / 90)


def fisheye_direction(u, v, yaw):
    """Equidistant fisheye of 180 degrees looking at yaw: (u, v) in the unit disc, v down."""
    r = math.hypot(u, v)
    theta = r * math.pi / 2
    phi = math.atan2(-v, u)
    yaw = math.radians(yaw)
    fx, fy = math.cos(yaw), math.sin(yaw)
    rx, ry = -math.sin(yaw), math.cos(yaw)  # the right of the image looks east, as in
    # the panorama, where longitude grows to the right
    side, up = math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi)
    dx = math.cos(theta) * fx + side * rx
    dy = math.cos(theta) * fy + side * ry
    dz = up
    return math.degrees(math.atan2(dy, dx)), math.degrees(math.asin(_clamp(dz, -1, 1)))


def draw_fisheye(c, cx, cy, radius, yaw, samples=3):
    """A round fisheye shot of the world, anti-aliased at its rim."""
    for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
        for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
            acc, hits = [0.0, 0.0, 0.0], 0
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples - cx) / radius
                    v = (y + (sy + 0.5) / samples - cy) / radius
                    if u * u + v * v <= 1.0:
                        col = world(*fisheye_direction(u, v, yaw))
                        acc = [a + b for a, b in zip(acc, col)]
                        hits += 1
            if hits:
                c.blend(x, y, [a / hits for a in acc], hits / samples ** 2)


def draw_equirect(c, x0, y0, w, h):
    """The whole world as an equirectangular panorama, 360 x 180 degrees."""
    for y in range(h):
        for x in range(w):
            lon = -180 + 360 * (x + 0.5) / w
            lat = 90 - 180 * (y + 0.5) / h
            c.blend(x0 + x, y0 + y, world(lon, lat), 1.0)


def draw_icon():
    """The programs' icon: a fisheye shot in a dark lens mount."""
    c = Canvas(32, 32)
    c.draw(rect(0.5, 0.5, 31.5, 31.5, 6), vertical_gradient(0, (70, 80, 100), 32, (25, 30, 42)),
           outline=(10, 12, 18))
    c.draw(circle(16, 16, 13.6), vertical_gradient(2, (150, 160, 175), 30, (60, 65, 80)))
    draw_fisheye(c, 16, 16, 12.2, 0, samples=4)
    c.draw(subtract(circle(16, 16, 12.6), circle(16, 16, 11.8)), (0, 0, 0, 0.5))
    c.draw(circle(11.5, 10.5, 2.6), (255, 255, 255, 0.45))
    return c


# ----------------------------------------------------------------------------------------
# Pictures: the start screen's title and the about boxes
# ----------------------------------------------------------------------------------------


class Lcg:
    """A tiny deterministic random source (the same numbers on every machine)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


def hash01(a, b):
    """A repeatable pseudo-random number in [0, 1) for the integer pair (a, b)."""
    n = (a * 374761393 + b * 668265263) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def title_background(x, y):
    """A calm sea at sunset: sky, sun, a headland at the left, glitter on the water."""
    horizon, sun_x, sun_y, sun_r = 108, 228, 100, 19
    if y < horizon:
        t = y / horizon
        if t < 0.55:
            sky = mix((12, 22, 62), (95, 55, 115), t / 0.55)
        else:
            sky = mix((95, 55, 115), (245, 150, 70), (t - 0.55) / 0.45)
        d = math.hypot(x - sun_x, (y - sun_y) * 1.2)
        if d < sun_r:
            return mix((255, 245, 190), (255, 200, 110), d / sun_r)
        sky = mix(sky, (255, 190, 100), math.exp(-(d - sun_r) / 38.0) * 0.75)
        land = 0.0
        if x < 150:
            land = 13 * (1 - x / 150) ** 0.7 + 2.5 * math.sin(x * 0.09) * (1 - x / 150)
        if y > horizon - land:
            return mix((45, 28, 55), (28, 18, 40), (y - horizon + land) / 12)
        return sky
    row = int(y)
    depth = (y - horizon) / (200 - horizon)
    water = mix((80, 60, 100), (10, 22, 52), depth ** 0.7)
    crest = math.sin(420.0 / (y - horizon + 2.5) + 0.35 * math.sin(x * 0.07 + row))
    water = mix(water, (150, 110, 130), max(0.0, crest) * 0.18 * (1 - depth))
    # The sun's path: short bright dashes, longer and sparser towards the viewer.
    half = 5 + (y - horizon) * 0.55
    off = abs(x - sun_x + (y - horizon) * 0.25)
    if off < half:
        dash = 3 + depth * 9
        cell = int((x + hash01(row, 7) * dash) // dash)
        if hash01(cell, row) < (1 - off / half) ** 0.8 * (1 - 0.45 * depth):
            water = mix(water, (255, 175, 75), 0.85 - 0.4 * depth)
    return water


def supersampled(fn, n):
    """fn averaged over n x n points of each pixel."""

    def pixel(x, y):
        acc = [0.0, 0.0, 0.0]
        for sy in range(n):
            for sx in range(n):
                col = fn(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                acc = [a + b for a, b in zip(acc, col)]
        return tuple(a / (n * n) for a in acc)

    return pixel


def draw_title():
    """The start screen's 320 x 200 title picture."""
    c = Canvas(320, 200)
    c.fill_pixels(supersampled(title_background, 2))
    rnd = Lcg(20240607)
    for _ in range(40):
        x, y = 110 + int(rnd.next() * 205), 2 + int(rnd.next() * 55)
        c.blend(x, y, (255, 255, 240), 0.35 + 0.6 * rnd.next())
    name = text_shape("QVX", 9, 3, 4.4, 3.8)
    c.draw(Shape(name.bounds, lambda x, y: name.sdf(x - 1.6, y - 1.6)), (0, 0, 0, 0.55))
    c.draw(name, vertical_gradient(3, (255, 248, 215), 33, (250, 180, 80)))
    for i, word in enumerate(("Panorama", "Stitcher")):
        shape = text_shape(word, 10, 50 + 20 * i, 1.9, 1.6)
        c.draw(Shape(shape.bounds, lambda x, y, s=shape: s.sdf(x - 1, y - 1)), (0, 0, 0, 0.5))
        c.draw(shape, (235, 232, 245))
    return c


def draw_about_picture():
    """The stitcher's about box picture: three fisheye shots become one panorama."""
    c = Canvas(244, 212)
    c.fill_pixels(lambda x, y: mix((30, 60, 200), (8, 20, 90), y / 212))
    for i, yaw in enumerate((-120, 0, 120)):
        cx = 42 + 80 * i
        c.draw(circle(cx, 38, 31.5), (255, 255, 255, 0.85))
        draw_fisheye(c, cx, 38, 30, yaw)
        c.draw(straight_arrow(cx, 73, 122 + (cx - 122) * 0.45, 94, 5, 9, 7), (255, 220, 90),
               outline=(10, 20, 60))
    c.draw(rect(9, 97, 235, 209), (255, 255, 255))
    draw_equirect(c, 10, 98, 224, 110)
    return c


EMBLEM_STAR = polygon(star_points(0, 0, 0.62, 0.26, 5, -90))


def emblem(u, v):
    """The sample logo of the converter's about picture; (u, v) in the unit disc."""
    r = math.hypot(u, v)
    if r > 1:
        return None
    if r > 0.84:
        ticks = math.sin(math.atan2(v, u) * 24) > 0.6
        return (250, 210, 80) if not ticks else (190, 120, 30)
    if r > 0.78:
        return (40, 30, 20)
    if EMBLEM_STAR.sdf(u, v) < 0:
        return mix((255, 245, 190), (245, 180, 50), r / 0.62)
    return mix((60, 120, 220), (20, 45, 130), r / 0.78)


def draw_converter_picture():
    """The logo converter's about picture: a round logo unrolled into the band that is
    stamped over the nadir of a panorama."""
    c = Canvas(244, 200)
    c.fill_pixels(lambda x, y: mix((100, 100, 104), (45, 45, 50), y / 200))
    cx, cy, radius, samples = 64, 62, 52, 3
    for y in range(cy - radius - 1, cy + radius + 2):
        for x in range(cx - radius - 1, cx + radius + 2):
            acc, hits = [0.0, 0.0, 0.0], 0
            for sy in range(samples):
                for sx in range(samples):
                    col = emblem((x + (sx + 0.5) / samples - cx) / radius,
                                 (y + (sy + 0.5) / samples - cy) / radius)
                    if col:
                        acc = [a + b for a, b in zip(acc, col)]
                        hits += 1
            if hits:
                c.blend(x, y, [a / hits for a in acc], hits / samples ** 2)
    draw_text(c, 40, 120, "500x500", (235, 235, 235))
    c.draw(polyline(arc_points(150, 100, 52, 58, 120, 15), 5), (255, 220, 90),
           outline=(20, 20, 20))
    c.draw(arrow_head(200.2, 85, 0.1, 1, 13, 9), (255, 220, 90), outline=(20, 20, 20))
    band_x, band_y, band_w, band_h = 10, 142, 224, 46
    c.draw(rect(band_x - 1, band_y - 1, band_x + band_w + 1, band_y + band_h + 1), WHITE)
    for y in range(band_h):
        for x in range(band_w):
            angle = 2 * math.pi * (x + 0.5) / band_w
            r = 1 - (y + 0.5) / band_h
            col = emblem(r * math.sin(angle), -r * math.cos(angle))
            c.blend(band_x + x, band_y + y, col, 1.0)
    return c


# ----------------------------------------------------------------------------------------
# Sounds: 22050 Hz mono, built from a few small instruments
# ----------------------------------------------------------------------------------------

RATE = 22050


def samples_for(seconds):
    return int(round(seconds * RATE))


def note(freq, seconds, decay, partials=((1, 1.0),), attack=0.004, glide_to=None, vibrato=0.0):
    """A tone whose pitch may glide linearly to glide_to; it rises over `attack` seconds and
    dies away with the time constant `decay`. partials: (frequency ratio, level) pairs."""
    n = samples_for(seconds)
    out = [0.0] * n
    phases = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq if glide_to is None else freq + (glide_to - freq) * t / seconds
        if vibrato:
            f *= 1 + vibrato * math.sin(2 * math.pi * 6 * t)
        env = min(1.0, t / attack) * math.exp(-t / decay)
        v = 0.0
        for k, (ratio, level) in enumerate(partials):
            phases[k] += 2 * math.pi * f * ratio / RATE
            v += level * math.sin(phases[k])
        out[i] = v * env
    return out


BELL = ((1, 1.0), (2.01, 0.35), (3.0, 0.12), (5.4, 0.06))
MARIMBA = ((1, 1.0), (3.93, 0.18))
SOFT_SQUARE = ((1, 1.0), (3, 0.22), (5, 0.08))


def white_noise(n, seed):
    rnd = Lcg(seed)
    return [rnd.next() * 2 - 1 for _ in range(n)]


def lowpass(x, cutoff, circular=False):
    """One-pole low-pass. circular: filter the sound as an endless loop, so that its end
    flows into its start."""
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    y, out = 0.0, [0.0] * len(x)
    for _ in range(2 if circular else 1):
        for i, v in enumerate(x):
            y += a * (v - y)
            out[i] = y
    return out


def highpass(x, cutoff, circular=False):
    low = lowpass(x, cutoff, circular)
    return [a - b for a, b in zip(x, low)]


def place(track, sound, at_seconds, gain=1.0):
    start = samples_for(at_seconds)
    for i, v in enumerate(sound):
        if start + i < len(track):
            track[start + i] += v * gain


def finish(track, peak, fade_out=0.02):
    """Scales to the given peak and fades the last samples out, so no sound ends on a step."""
    top = max(abs(v) for v in track) or 1.0
    fade = samples_for(fade_out)
    n = len(track)
    return [v * peak / top * (min(1.0, (n - 1 - i) / fade) if fade else 1.0)
            for i, v in enumerate(track)]


def wav_bytes(track):
    pcm = struct.pack("<%dh" % len(track), *(int(round(_clamp(v, -1, 1) * 32767)) for v in track))
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    return buf.getvalue()


def sound_click():
    """MOUSE: the short click of every button."""
    t = [0.0] * samples_for(0.03)
    place(t, [v * math.exp(-i / 40) for i, v in enumerate(highpass(white_noise(200, 11), 2000))],
          0)
    place(t, note(3200, 0.03, 0.004), 0, 0.6)
    place(t, note(1100, 0.03, 0.007), 0, 0.4)
    return finish(t, 0.6, 0.005)


def sound_put():
    """PUT: a wooden knock when a work area is chosen."""
    t = [0.0] * samples_for(0.12)
    place(t, note(430, 0.12, 0.025), 0)
    place(t, note(180, 0.12, 0.04), 0, 0.8)
    place(t, [v * math.exp(-i / 60) for i, v in enumerate(white_noise(400, 17))], 0, 0.3)
    return finish(t, 0.7)


def sound_auto():
    """AUTO: a rising blip when the automatic mode finishes a step."""
    t = [0.0] * samples_for(0.2)
    place(t, note(660, 0.08, 0.2, ((1, 1.0), (3, 0.2)), glide_to=1320), 0)
    place(t, note(1320, 0.11, 0.035, ((1, 1.0), (3, 0.15))), 0.085)
    return finish(t, 0.65)


def sound_ok():
    """OK: a two-note chime when something was completed."""
    t = [0.0] * samples_for(0.7)
    place(t, note(784, 0.6, 0.22, BELL), 0)
    place(t, note(1046.5, 0.6, 0.28, BELL), 0.1)
    return finish(t, 0.7, 0.05)


def sound_config():
    """CONFIG: two soft marimba notes as the Options dialog opens."""
    t = [0.0] * samples_for(0.32)
    place(t, note(659.3, 0.25, 0.09, MARIMBA), 0)
    place(t, note(880, 0.25, 0.1, MARIMBA), 0.07)
    return finish(t, 0.65)


def sound_options():
    """OPTIONS: a friendly rising arpeggio as the main window appears."""
    t = [0.0] * samples_for(0.85)
    for k, f in enumerate((523.25, 659.26, 783.99, 1046.5)):
        place(t, note(f, 0.6, 0.25, BELL), 0.07 * k)
    return finish(t, 0.65, 0.08)


def sound_name():
    """NAME: a soft whoosh up before the set dialog opens."""
    n = samples_for(0.35)
    noise = lowpass(highpass(white_noise(n, 23), 600), 3000)
    t = [v * math.sin(math.pi * i / n) ** 2 for i, v in enumerate(noise)]
    place(t, note(400, 0.35, 0.2, MARIMBA, attack=0.08, glide_to=800), 0, 0.35)
    return finish(t, 0.6)


def sound_cont():
    """CONT: three quick rising ticks as the pictures of a set start loading."""
    t = [0.0] * samples_for(0.3)
    for k, f in enumerate((1318.5, 1568, 1975.5)):
        place(t, note(f, 0.07, 0.018, MARIMBA), 0.075 * k)
    place(t, note(150, 0.1, 0.03), 0, 0.5)
    return finish(t, 0.6)


def sound_load():
    """LOAD: a sweep up and a ping as stitching starts."""
    t = [0.0] * samples_for(0.6)
    place(t, note(250, 0.35, 0.5, ((1, 1.0), (2, 0.3), (3, 0.15)), attack=0.05, glide_to=1000),
          0, 0.6)
    place(t, note(2000, 0.25, 0.07, BELL), 0.33)
    return finish(t, 0.65)


def sound_exit():
    """EXIT: three falling notes as the program says goodbye."""
    t = [0.0] * samples_for(0.85)
    for k, f in enumerate((784, 659.26, 523.25)):
        place(t, note(f, 0.5, 0.2, BELL), 0.14 * k)
    return finish(t, 0.65, 0.06)


def sound_join():
    """JOIN: a bright wobbling two-note call before the web page opens."""
    t = [0.0] * samples_for(0.38)
    place(t, note(1174.7, 0.2, 0.08, MARIMBA, vibrato=0.02), 0)
    place(t, note(1760, 0.26, 0.1, MARIMBA, vibrato=0.02), 0.1)
    return finish(t, 0.6)


def sound_manual():
    """MANUAL: a gentle warning (three alternating beeps): the Clear Logic brush is on."""
    t = [0.0] * samples_for(0.42)
    for k, f in enumerate((880, 660, 880)):
        beep = note(f, 0.09, 10.0, SOFT_SQUARE, attack=0.006)
        place(t, finish(beep, 1.0, 0.01), 0.13 * k)
    return finish(t, 0.55)


def sound_page():
    """WPAGE: a page turning."""
    n = samples_for(0.26)
    noise = lowpass(highpass(white_noise(n, 31), 1500), 5000)
    return finish([v * math.sin(math.pi * i / n) ** 3 for i, v in enumerate(noise)], 0.5)


def sound_swell():
    """OCEAN1: a single wave rolling in and out."""
    n = samples_for(1.5)
    surf = lowpass(white_noise(n, 41), 450)
    hiss = highpass(lowpass(white_noise(n, 43), 3000), 900)
    return finish([(s + 0.4 * h) * math.sin(math.pi * i / n) ** 2
                   for i, (s, h) in enumerate(zip(surf, hiss))], 0.5)


def sound_ocean_loop():
    """OCEAN0: six calm seconds of waves over a soft chord. Every part repeats exactly after
    six seconds (filters run as loops, swells and chord tones fit whole periods into it), so
    the sound loops without a seam."""
    seconds = 6
    n = seconds * RATE
    surf = lowpass(white_noise(n, 51), 420, circular=True)
    hiss = highpass(lowpass(white_noise(n, 53), 2800, circular=True), 900, circular=True)
    # Chord tones rounded to whole numbers of cycles per loop.
    chord = [round(f * seconds) / seconds for f in (110.0, 164.81, 220.0, 277.18, 329.63)]
    out = [0.0] * n
    for i in range(n):
        t = i / RATE
        swell = 0.15 + 0.85 * math.sin(math.pi * t / 3) ** 4 + 0.1 * math.sin(2 * math.pi * t / 6)
        pad = sum(math.sin(2 * math.pi * f * t) for f in chord) / len(chord)
        pad *= 0.8 + 0.2 * math.sin(2 * math.pi * t / 2)
        out[i] = surf[i] * swell * 2.2 + hiss[i] * swell * 0.5 + pad * 0.06
    return finish(out, 0.5, 0)


# ----------------------------------------------------------------------------------------
# The resource table
# ----------------------------------------------------------------------------------------

STITCHER, CONVERTER, BOTH = "stitcher", "emblemer", "stitcher,emblemer"

TOOLBAR = "main window toolbar button, 16 x 16 dialog units (24 x 26 px)"
ARROW_BLOCK = ("tools panel button, 16 x 15 dialog units (24 x 24 px); circle-positioning "
               "dialog button, 18 x 17 dialog units (27 x 28 px)")
PANEL_SMALL = "tools panel button, 16 x 15 dialog units (24 x 24 px)"
DIALOG_ONLY = "circle-positioning dialog button, 18 x 17 dialog units (27 x 28 px)"
PANEL_WIDE = "tools panel button, 24 x 15 dialog units (36 x 24 px)"
DISTANCE = "tools panel push-like button, 20 x 18 dialog units (30 x 29 px)"
PEN = "tools panel button, 16 x 14 dialog units (24 x 23 px)"
CURSOR = "mouse cursor, 32 x 32 px"


class Resource:
    def __init__(self, name, kind, path, build, place, meaning, users=STITCHER, **keys):
        self.name, self.kind, self.path, self.build = name, kind, path, build
        self.place, self.meaning, self.users, self.keys = place, meaning, users, keys


def bitmap(name, build, place, meaning):
    return Resource(name, "BITMAP", "bitmaps/%s.png" % name.lower(), build, place, meaning)


def cursor(name, build, meaning, users=STITCHER):
    return Resource(name, "CURSOR", "cursors/%s.png" % name.lower(), build, CURSOR, meaning,
                    users)


def sound(kind, name, build, meaning, users=STITCHER, path=None, **keys):
    return Resource(name, kind, path or "sounds/%s.wav" % name.lower(), build, "", meaning,
                    users, **keys)


RESOURCES = [
    bitmap("OPENT", draw_open, TOOLBAR, "Open Fisheyes: a folder holding a fisheye shot"),
    bitmap("SAVET", draw_save, TOOLBAR, "Save the panorama: a diskette"),
    bitmap("UNDOT", draw_undo, TOOLBAR, "Undo: an arrow turning back"),
    bitmap("BACKT", draw_add_logo, TOOLBAR,
           "Add the Logo: an emblem stamped over the bottom of a panorama"),
    bitmap("SHARPT", draw_sharpen, TOOLBAR, "Sharpen: a pointed pyramid"),
    bitmap("PROPT", draw_options, TOOLBAR, "Options: a gear wheel"),
    bitmap("LOGOT", draw_logo_converter, TOOLBAR,
           "Emblemer, the logo converter: a round logo becoming a band"),
    bitmap("HELPT", draw_help, TOOLBAR, "User's guide: a question mark"),

    bitmap("LEFT", draw_left, ARROW_BLOCK,
           "Move left (a rectangle in the work view, the viewer, the cut square)"),
    bitmap("RIGHT", draw_right, ARROW_BLOCK, "Move right"),
    bitmap("UP", draw_up, ARROW_BLOCK, "Move up"),
    bitmap("DOWN", draw_down, ARROW_BLOCK, "Move down"),
    bitmap("STOP", draw_stop, ARROW_BLOCK,
           "Stop the viewer's motion; in the positioning dialog: go on to stitching"),
    bitmap("DLEFT", draw_turn_clockwise, ARROW_BLOCK,
           "Rotate the rectangle of the work area right; in the positioning dialog: "
           "decrease the lens value (a clockwise arrow)"),
    bitmap("DRIGHT", draw_turn_anticlockwise, ARROW_BLOCK,
           "Rotate left; in the positioning dialog: increase the lens value "
           "(an anticlockwise arrow)"),
    bitmap("BRIT", draw_brightness,
           "tools panel plain button, 16 x 12 dialog units (24 x 20 px); circle-positioning "
           "dialog button, 18 x 17 dialog units",
           "Reset a brightness or colour slider to the middle; in the positioning dialog: "
           "auto-lock on/off (a sun, half light, half dark)"),
    bitmap("CENTER", draw_centre, DIALOG_ONLY,
           "Back to the saved central position: a target with cross hairs"),
    bitmap("ULEFT", draw_zoom_out, PANEL_SMALL, "Zoom out: a magnifier with a minus"),
    bitmap("URIGHT", draw_zoom_in, PANEL_SMALL, "Zoom in: a magnifier with a plus"),
    bitmap("FISHK1", draw_area1, PANEL_SMALL, "Work area: rectangle #1"),
    bitmap("FISHK2", draw_area2, PANEL_SMALL, "Work area: rectangle #2"),
    bitmap("FISHK3", draw_area3, PANEL_SMALL, "Work area: rectangle #3"),
    bitmap("FISH_360", draw_viewer, PANEL_WIDE, "Show the [360] viewer: 360 in a circling arrow"),
    bitmap("FISH_RECT", draw_work_view, PANEL_WIDE, "Show the work view: a window with a panorama"),
    bitmap("FISH_CMP", draw_commit_rotation, PANEL_WIDE,
           "Fix the rotation corrections: a turning arrow and a tick"),
    bitmap("SIZE", draw_fit, PANEL_WIDE,
           "Fit the whole panorama into the work view: an arrow from wall to wall"),
    bitmap("TOOL1", draw_tools_strip,
           "tools panel picture, 13 x 60 dialog units (19 x 97 px), on the panel's "
           "RGB(180, 180, 160)", "The TOOLS strip between the arrow block and the view buttons"),
    bitmap("TR_L", draw_distance_horizontal_add, DISTANCE,
           "Horizontal seam distance larger: green arrows pushing apart"),
    bitmap("TR_R", draw_distance_horizontal_sub, DISTANCE,
           "Horizontal seam distance smaller: red arrows pushing together"),
    bitmap("TR_U", draw_distance_vertical_add, DISTANCE, "Vertical seam distance larger"),
    bitmap("TR_D", draw_distance_vertical_sub, DISTANCE, "Vertical seam distance smaller"),
    bitmap("TR_C", draw_fix,
           "tools panel push-like buttons, 41 x 16 and 37 x 16 dialog units (62 x 26 and "
           "56 x 26 px)", "Fix the distance corrections, or bake the brightness: a tick and FIX"),
    bitmap("TR_A", draw_store, "tools panel push-like button, 41 x 16 dialog units (62 x 26 px)",
           "Store positions and distances in the settings file: a diskette and STORE"),
    bitmap("PEN_A", draw_pen_standard, PEN, "Clear Logic pen for the standard blend"),
    bitmap("PEN_1", draw_pen1, PEN, "Clear Logic pen for the area of rectangle 1"),
    bitmap("PEN_2", draw_pen2, PEN, "Clear Logic pen for the area of rectangle 2"),
    bitmap("PEN_3", draw_pen3, PEN, "Clear Logic pen for the area of rectangle 3"),
    bitmap("PEN_E", draw_pen_eraser, PEN, "Clear Logic eraser"),
    bitmap("PEN_C", draw_pen_clear, PEN, "Clear the whole Clear Logic mask: a waste bin"),

    cursor("H_POINT", cursor_hand, "The hand over clickable tools-panel controls and links",
           BOTH),
    cursor("H_POINT2", cursor_hand_process,
           "The hand with a gear over buttons that start a longer run (Stitch, distances, "
           "store, clear mask)"),
    cursor("EDIT", cursor_pen_standard, "Work view: Clear Logic pen, standard blend"),
    cursor("EDIT1", cursor_pen1, "Work view: Clear Logic pen for rectangle 1"),
    cursor("EDIT2", cursor_pen2, "Work view: Clear Logic pen for rectangle 2"),
    cursor("EDIT3", cursor_pen3, "Work view: Clear Logic pen for rectangle 3"),
    cursor("CLEAR", cursor_eraser, "Work view: Clear Logic eraser"),
    cursor("AUTOR", cursor_start, "The golden hand over the start screen's buttons and link"),

    Resource("VIDEO", "ICON", "icons/video.png", draw_icon,
             "window icon of every dialog; the about boxes' 20 x 20 dialog-unit image",
             "The programs' icon: a fisheye shot in a lens mount", BOTH),
    Resource("TITLE", "JPEG", "pictures/title.jpg", draw_title,
             "start screen picture, 320 x 200 px",
             "Title picture: QVX Panorama Stitcher over a calm sea at sunset"),
    Resource("ABOUT", "BITMAP", "pictures/about.png", draw_about_picture,
             "about box picture, 244 x 212 px at its natural size",
             "Three fisheye shots becoming one panorama"),
    Resource("EMBLEMER", "BITMAP", "pictures/emblemer.png", draw_converter_picture,
             "the logo converter's about box picture, natural size",
             "A round 500 x 500 logo unrolled into the nadir band", CONVERTER),

    sound("SOUND0", "OCEAN0", sound_ocean_loop,
          "Start screen: calm waves over a soft chord, six seconds, played in a loop",
          loop="yes"),
    sound("SOUND1", "OCEAN1", sound_swell, "A single wave (held, never played)"),
    sound("SOUND3", "AUTO", sound_auto, "Rising blip: the automatic mode finished a step"),
    sound("SOUND4", "NAME", sound_name, "Soft whoosh: Open Fisheyes"),
    sound("SOUND5", "OPTIONS", sound_options, "Rising arpeggio: the main window appears"),
    sound("SOUND6", "OK", sound_ok, "Two-note chime: saved, fixed, stored, stitched"),
    sound("SOUND7", "WPAGE", sound_page, "A page turning (held, never played)"),
    sound("SOUND8", "CONT", sound_cont, "Three rising ticks: the set's pictures start loading"),
    sound("SOUND9", "LOAD", sound_load, "Sweep and ping: stitching starts"),
    sound("SOUND10", "EXIT", sound_exit, "Three falling notes: the program ends"),
    sound("SOUND11", "MOUSE", sound_click, "The click of every button and command"),
    sound("SOUND12", "CONFIG", sound_config, "Two soft notes: the Options dialog opens"),
    sound("SOUND15", "JOIN", sound_join, "Bright two-note call: the web page opens"),
    sound("SOUND16", "MANUAL", sound_manual, "Gentle three-beep warning: Clear Logic is on"),
    sound("SOUND17", "PUT", sound_put, "Wooden knock: a work area is chosen"),
    sound("SOUNDX", "OK", sound_ok, "The logo converter's completion chime", CONVERTER,
          path="sounds/ok.wav"),
]

OUTPUT_FOLDERS = ("bitmaps", "cursors", "icons", "pictures", "sounds")


def jpeg_bytes(canvas, quality=90):
    """Baseline JPEG through cjpeg (libjpeg-turbo-progs)."""
    ppm = b"P6\n%d %d\n255\n" % (canvas.w, canvas.h) + b"".join(canvas.rows_rgb())
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.ppm"), os.path.join(tmp, "out.jpg")
        with open(src, "wb") as f:
            f.write(ppm)
        subprocess.run(["cjpeg", "-quality", str(quality), "-baseline", "-outfile", dst, src],
                       check=True)
        with open(dst, "rb") as f:
            return f.read()


def render(res):
    """(file bytes, the manifest keys that describe the file) of one resource."""
    made = res.build()
    keys = {}
    if isinstance(made, tuple):
        made, (hx, hy) = made
        keys["hotspot"] = "%d,%d" % (hx, hy)
    if isinstance(made, Canvas):
        keys = dict(size="%dx%d" % (made.w, made.h), **keys)
        data = jpeg_bytes(made) if res.path.endswith(".jpg") else made.png()
    else:
        data = wav_bytes(made)
        keys["seconds"] = "%.3f" % (len(made) / RATE)
    return data, keys


MANIFEST_HEAD = """\
# The programs' named resources, embedded at build time and looked up by name and type
# (without regard to case). Written by resources/generate.py: edit that, not this file.
#
# NAME TYPE path [key=value ...]
#   size=WxH      picture size in pixels        hotspot=x,y  cursor hotspot
#   seconds=S     sound length                  loop=yes     the sound is played looped
#   for=...       which programs hold it: stitcher (both stitcher builds), emblemer
"""

SECTIONS = (("BITMAP", "bitmaps/", "Toolbar, tools-panel and positioning-dialog bitmaps"),
            ("CURSOR", "", "Cursors"),
            ("ICON", "", "Icon"),
            ("", "pictures/", "Pictures"),
            ("SOUND", "", "Sounds"))


def section_of(res):
    for i, (kind, prefix, _) in enumerate(SECTIONS):
        if (not kind or res.kind.startswith(kind)) and res.path.startswith(prefix):
            return i
    raise ValueError(res.name)


README_HEAD = """\
# Resources

The bitmaps, cursors, icon, pictures and sounds that the programs carry inside them. Every
file here is drawn or synthesised by `generate.py` (Python 3 standard library, plus `cjpeg`
from libjpeg-turbo-progs for the title picture) and committed; `manifest.txt` lists them for
the build, which embeds them so the programs can look them up by name and type (without
regard to case).

    python3 resources/generate.py    # rewrites every file, the manifest and this README

Bitmaps, cursors and the icon are RGBA PNG files: pictograms on a transparent ground, so the
button face shows around them, in one style (a dark outline one pixel wide, fills lit from
above; rectangles 1, 2 and 3 keep one colour each). A button bitmap is a little smaller than
its button so that the button's edge stays free. Sounds are 16-bit mono PCM WAV at 22050 Hz;
all are short except the start screen's loop, which repeats exactly after six seconds.

`for=` in the manifest says which programs hold a resource: `stitcher` (both stitcher
builds hold the same set) or `emblemer` (the logo converter, whose own resources are its
icon, hand cursor, completion sound and about picture).
"""


def readme(rows):
    out = [README_HEAD]
    current = None
    for res, keys in rows:
        section = section_of(res)
        if section != current:
            current = section
            out.append("\n## %s\n\n" % SECTIONS[section][2])
            if res.kind.startswith("SOUND"):
                out.append("| Type | Name | Seconds | Programs | What it says |\n"
                           "|---|---|---|---|---|\n")
            else:
                out.append("| Name | Type | Pixels | Shown as | Programs | What it says |\n"
                           "|---|---|---|---|---|---|\n")
        if res.kind.startswith("SOUND"):
            out.append("| %s | %s | %s | %s | %s |\n" % (res.kind, res.name, keys["seconds"],
                                                        res.users, res.meaning))
        else:
            pixels = keys["size"].replace("x", " x ")
            if "hotspot" in keys:
                pixels += ", hotspot " + keys["hotspot"]
            out.append("| %s | %s | %s | %s | %s | %s |\n" % (res.name, res.kind, pixels,
                                                             res.place, res.users, res.meaning))
    return "".join(out)


def main():
    made, rows = {}, []
    for res in RESOURCES:
        if res.path not in made:
            made[res.path] = render(res)
        keys = dict(made[res.path][1], **res.keys)
        keys["for"] = res.users
        rows.append((res, keys))
    rows.sort(key=lambda row: section_of(row[0]))  # stable: table order within a section
    for path, (data, _) in made.items():
        full = os.path.join(HERE, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    for folder in OUTPUT_FOLDERS:
        for name in sorted(os.listdir(os.path.join(HERE, folder))):
            if "%s/%s" % (folder, name) not in made:
                os.remove(os.path.join(HERE, folder, name))
    lines = [MANIFEST_HEAD]
    current = None
    for res, keys in rows:
        if section_of(res) != current:
            current = section_of(res)
            lines.append("\n# %s\n" % SECTIONS[current][2])
        lines.append(" ".join([res.name, res.kind, res.path] +
                              ["%s=%s" % kv for kv in keys.items()]) + "\n")
    with open(os.path.join(HERE, "manifest.txt"), "w") as f:
        f.write("".join(lines))
    with open(os.path.join(HERE, "README.md"), "w") as f:
        f.write(readme(rows))
    print("wrote %d resources in %d files" % (len(rows), len(made)))


if __name__ == "__main__":
    sys.exit(main())
