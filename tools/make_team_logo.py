#!/usr/bin/env python3
"""Writes the coach's built-in team logo, src/team_logo.xpm.

The logo is the TAVORASKEL wordmark on a 184 x 32 band: slanted block letters filled with a
vertical gold gradient and a bevel, a dark outline, a soft drop shadow, and behind them a
navy band with a glow in the middle, faint diagonal stripes and gold rims. The picture is
drawn with 4 x 4 samples per pixel, then reduced by median cut to exactly 658 colours,
each of which some pixel uses.

The file has the layout the coach relies on: the values line "184 32 659 2"; 659 colour
lines "KEY<TAB>c COLOUR", the first the transparent key of two blanks ("None", used by no
pixel), the other 658 "#RRGGBB" in upper case, sorted from dark to light; 32 rows of 184
two-character keys. Keys are unique and made of printable ASCII without blank, '"', '?'
and '\\', so the array is a plain C string table with no escapes and no trigraphs.

Python 3, standard library only, deterministic: the same program writes the same file.

Usage: tools/make_team_logo.py [--output FILE] [--png FILE] [--scale N]
  --output FILE  where to write the XPM (default: src/team_logo.xpm of this repository)
  --png FILE     also write the picture as a PNG, scaled by --scale (default 4), to look at
"""

import argparse
import math
import os
import struct
import sys
import zlib

WIDTH = 184
HEIGHT = 32
COLOURS = 658  # besides the transparent one
SUB = 4  # samples per pixel along each axis

# --- the letters ------------------------------------------------------------------------
#
# Each glyph is drawn upright in a box 20 units high (one unit per pixel at this size) and
# is made of groups: a group is a union of filled shapes minus a union of holes, and the
# glyph is the union of its groups. Shapes: ("rect", x0, y0, x1, y1), ("poly", points) and
# ("rrect", x0, y0, x1, y1, radius), a rectangle with rounded corners.

STROKE = 4.2
GLYPH_HEIGHT = 20.0


def rect(x0, y0, x1, y1):
    return ("rect", x0, y0, x1, y1)


def poly(*points):
    return ("poly", points)


def rrect(x0, y0, x1, y1, radius):
    return ("rrect", x0, y0, x1, y1, radius)


S = STROKE
GLYPHS = {
    "T": (14.0, [([rect(0, 0, 14, S), rect(7 - S / 2, 0, 7 + S / 2, 20)], [])]),
    "A": (14.0, [([poly((4.8, 0), (9.2, 0), (4.4, 20), (0, 20)),
                   poly((4.8, 0), (9.2, 0), (14, 20), (9.6, 20)),
                   rect(2.5, 12.2, 11.5, 12.2 + 3.6)], [])]),
    "V": (14.0, [([poly((0, 0), (4.4, 0), (9.4, 20), (4.6, 20)),
                   poly((9.6, 0), (14, 0), (9.4, 20), (4.6, 20))], [])]),
    "O": (14.0, [([rrect(0, 0, 14, 20, 6.0)], [rrect(S, S, 14 - S, 20 - S, 2.0)])]),
    "R": (14.0, [([rect(0, 0, S, 20)], []),
                 ([rrect(0, 0, 14, 12.4, 5.0), rect(0, 0, 6, 12.4)],
                  [rrect(S, S, 14 - S, 12.4 - S, 1.2)]),
                 ([poly((5.6, 11.0), (10.2, 11.0), (14.2, 20), (9.6, 20))], [])]),
    "S": (14.0, [([rrect(0, 0, 14, 11.9, 5.0)],
                  [rrect(S, S, 14 - S, 11.9 - S, 1.2), rect(9.4, S, 15, 11.9 - S)]),
                 ([rrect(0, 11.9 - S, 14, 20, 5.0)],
                  [rrect(S, 11.9, 14 - S, 20 - S, 1.2), rect(-1, 11.9, 4.6, 20 - S)])]),
    "K": (14.0, [([rect(0, 0, S, 20)], []),
                 ([poly((9.4, 0), (14.2, 0), (6.6, 12.4), (1.8, 12.4))], []),
                 ([poly((5.0, 9.2), (9.7, 9.2), (14.2, 20), (9.5, 20))], [])]),
    "E": (13.0, [([rect(0, 0, S, 20), rect(0, 0, 13, S), rect(0, 10 - S / 2, 11.4, 10 + S / 2),
                   rect(0, 20 - S, 13, 20)], [])]),
    "L": (12.6, [([rect(0, 0, S, 20), rect(0, 20 - S, 12.6, 20)], [])]),
}

WORD = "TAVORASKEL"
GAP = 3.0
KERNING = {"TA": -1.6, "AV": -2.2, "VO": -0.6, "RA": -0.6, "KE": -0.3}
SLANT = 0.2  # horizontal shift per unit of height, to the right going up
LETTER_TOP = 6.0  # pixel row of the top of the letters


def inside_shape(shape, x, y):
    kind = shape[0]
    if kind == "rect":
        _, x0, y0, x1, y1 = shape
        return x0 <= x < x1 and y0 <= y < y1
    if kind == "rrect":
        _, x0, y0, x1, y1, r = shape
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    points = shape[1]
    inside = False
    n = len(points)
    for i in range(n):
        xa, ya = points[i]
        xb, yb = points[(i + 1) % n]
        if (ya > y) != (yb > y):
            if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                inside = not inside
    return inside


def inside_glyph(groups, x, y):
    for shapes, holes in groups:
        if any(inside_shape(s, x, y) for s in shapes) and not any(
                inside_shape(h, x, y) for h in holes):
            return True
    return False


def layout():
    """The left edge (in pixels, before slanting) of each letter, centred on the band."""
    lefts = []
    x = 0.0
    for i, ch in enumerate(WORD):
        if i > 0:
            x += GAP + KERNING.get(WORD[i - 1] + ch, 0.0)
        lefts.append(x)
        x += GLYPHS[ch][0]
    slanted = x + SLANT * GLYPH_HEIGHT
    start = (WIDTH - slanted) / 2.0
    return [start + left for left in lefts]


def letter_mask():
    """Samples inside a letter, SUB x SUB per pixel, as rows of 0/1."""
    sw, sh = WIDTH * SUB, HEIGHT * SUB
    mask = [[0] * sw for _ in range(sh)]
    lefts = layout()
    for sy in range(sh):
        y = (sy + 0.5) / SUB - LETTER_TOP
        if not (0.0 <= y < GLYPH_HEIGHT):
            continue
        shift = SLANT * (GLYPH_HEIGHT - y)
        row = mask[sy]
        for ch, left in zip(WORD, lefts):
            width, groups = GLYPHS[ch]
            x0 = left + shift - 1.0
            for sx in range(max(0, int(x0 * SUB)), min(sw, int((x0 + width + 2.0) * SUB) + 1)):
                x = (sx + 0.5) / SUB - left - shift
                if inside_glyph(groups, x, y):
                    row[sx] = 1
    return mask


def dilate(mask, radius):
    """The mask grown by a disc of `radius` samples."""
    sh, sw = len(mask), len(mask[0])
    r = int(math.floor(radius))
    # Horizontal runs first: for each half-width, whether any sample within it is set.
    widths = sorted({int(math.floor(math.sqrt(radius * radius - dy * dy))) for dy in range(-r, r + 1)})
    grown = {}
    for w in widths:
        rows = []
        for row in mask:
            prefix = [0]
            for v in row:
                prefix.append(prefix[-1] + v)
            rows.append([1 if prefix[min(sw, x + w + 1)] - prefix[max(0, x - w)] > 0 else 0
                         for x in range(sw)])
        grown[w] = rows
    out = [[0] * sw for _ in range(sh)]
    for dy in range(-r, r + 1):
        w = int(math.floor(math.sqrt(radius * radius - dy * dy)))
        src = grown[w]
        for y in range(sh):
            yy = y + dy
            if 0 <= yy < sh:
                srow, orow = src[yy], out[y]
                for x in range(sw):
                    if srow[x]:
                        orow[x] = 1
    return out


# --- colours ----------------------------------------------------------------------------

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ramp(stops, t):
    t = min(max(t, 0.0), 1.0)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
    return stops[-1][1]


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


GOLD = [(0.00, hex_rgb("#FFF7D6")), (0.30, hex_rgb("#FFE27A")), (0.48, hex_rgb("#FFC940")),
        (0.52, hex_rgb("#F0A020")), (0.80, hex_rgb("#E07A12")), (1.00, hex_rgb("#B8520A"))]
NAVY = [(0.00, hex_rgb("#0A1838")), (0.20, hex_rgb("#16336E")), (0.55, hex_rgb("#10275A")),
        (1.00, hex_rgb("#050C22"))]
OUTLINE = [(0.0, hex_rgb("#1A0E02")), (1.0, hex_rgb("#050308"))]
RIM = hex_rgb("#E8B13A")


def letter_colour(px, py, bevel):
    t = (py - LETTER_TOP) / GLYPH_HEIGHT
    c = ramp(GOLD, t)
    # A faint warm-to-cool drift along the word, so the letters are not flat copies.
    drift = (px - WIDTH / 2.0) / WIDTH
    c = (c[0] - 10 * drift, c[1] - 4 * drift, c[2] + 14 * drift)
    if bevel > 0:
        c = mix(c, (255, 255, 240), 0.45 * bevel)
    elif bevel < 0:
        c = mix(c, (90, 40, 0), -0.35 * bevel)
    return c


def background_colour(px, py):
    c = ramp(NAVY, py / (HEIGHT - 1))
    glow = 1.0 + 0.55 * math.exp(-((px - WIDTH / 2.0) / 62.0) ** 2 - ((py - 14.0) / 14.0) ** 2)
    stripe = 0.5 + 0.5 * math.cos((px + 0.6 * py) * 2.0 * math.pi / 14.0)
    light = glow * (0.92 + 0.14 * stripe)
    c = tuple(v * light for v in c)
    # Gold rims along the top and bottom edges of the band.
    for edge in (1.5, HEIGHT - 1.5):
        d = abs(py - edge)
        if d < 1.0:
            fade = 0.35 + 0.65 * math.exp(-((px - WIDTH / 2.0) / 80.0) ** 2)
            c = mix(c, RIM, (1.0 - d) * fade)
    return c


def render():
    letters = letter_mask()
    outline = dilate(letters, 1.2 * SUB)
    # The shadow falls from the outlined letters, down and to the right, softly.
    shadow_dx = shadow_dy = 6  # samples: one and a half pixels
    sh, sw = HEIGHT * SUB, WIDTH * SUB
    cover = [[0.0] * WIDTH for _ in range(HEIGHT)]
    for sy in range(sh):
        src_y = sy - shadow_dy
        if not 0 <= src_y < sh:
            continue
        src = outline[src_y]
        for sx in range(shadow_dx, sw):
            if src[sx - shadow_dx]:
                cover[sy // SUB][sx // SUB] += 1.0 / (SUB * SUB)
    shadow = [[0.0] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            total, weight = 0.0, 0.0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    yy, xx = y + dy, x + dx
                    if 0 <= yy < HEIGHT and 0 <= xx < WIDTH:
                        w = 2.0 if dx == 0 and dy == 0 else 1.0
                        total += cover[yy][xx] * w
                        weight += w
            shadow[y][x] = total / weight

    bevel_depth = SUB  # one pixel
    image = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            acc = [0.0, 0.0, 0.0]
            for j in range(SUB):
                sy = y * SUB + j
                py = (sy + 0.5) / SUB
                for i in range(SUB):
                    sx = x * SUB + i
                    px = (sx + 0.5) / SUB
                    if letters[sy][sx]:
                        above = sy - bevel_depth >= 0 and letters[sy - bevel_depth][sx]
                        below = sy + bevel_depth < sh and letters[sy + bevel_depth][sx]
                        left = sx - bevel_depth >= 0 and letters[sy][sx - bevel_depth]
                        bevel = 1.0 if not above else (-1.0 if not below else 0.0)
                        if bevel == 0.0 and not left:
                            bevel = 0.5
                        c = letter_colour(px, py, bevel)
                    elif outline[sy][sx]:
                        c = ramp(OUTLINE, (py - LETTER_TOP) / GLYPH_HEIGHT)
                    else:
                        c = background_colour(px, py)
                        c = tuple(v * (1.0 - 0.72 * shadow[y][x]) for v in c)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            n = SUB * SUB
            row.append(tuple(min(255, max(0, int(round(v / n)))) for v in acc))
        image.append(row)
    return image


# --- median cut -------------------------------------------------------------------------

def median_cut(image, count):
    """A palette of exactly `count` colours and the image in it; every colour is used."""
    histogram = {}
    for row in image:
        for c in row:
            histogram[c] = histogram.get(c, 0) + 1
    if len(histogram) < count:
        sys.exit("make_team_logo: the picture has only %d colours, %d are needed"
                 % (len(histogram), count))
    boxes = [sorted(histogram.items())]

    def spread(box):
        best = (-1, 0)
        for ch in range(3):
            values = [c[ch] for c, _ in box]
            best = max(best, (max(values) - min(values), -ch))
        return best[0], -best[1]

    def score(box):
        extent, _ = spread(box)
        return extent * extent * sum(n for _, n in box)

    while len(boxes) < count:
        candidates = [(score(b), -i) for i, b in enumerate(boxes) if len(b) > 1]
        _, neg_index = max(candidates)
        box = boxes.pop(-neg_index)
        _, ch = spread(box)
        box.sort(key=lambda item: (item[0][ch], item[0]))
        total = sum(n for _, n in box)
        # Cut where the channel changes, nearest to the weighted median.
        best_cut, best_distance, running = None, None, 0
        for k in range(1, len(box)):
            running += box[k - 1][1]
            if box[k][0][ch] != box[k - 1][0][ch]:
                distance = abs(2 * running - total)
                if best_distance is None or distance < best_distance:
                    best_cut, best_distance = k, distance
        boxes.append(box[:best_cut])
        boxes.append(box[best_cut:])

    palette_of = {}
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        mean = tuple(int(math.floor(sum(c[ch] * n for c, n in box) / total + 0.5))
                     for ch in range(3))
        palette.append(mean)
        for c, _ in box:
            palette_of[c] = mean
    if len(set(palette)) != count:
        sys.exit("make_team_logo: median cut gave duplicate colours")
    return palette, [[palette_of[c] for c in row] for row in image]


# --- output -----------------------------------------------------------------------------

KEY_CHARS = [chr(c) for c in range(0x21, 0x7F) if chr(c) not in '"?\\']
TRANSPARENT_KEY = "  "


def keys(count):
    out = []
    for a in KEY_CHARS:
        for b in KEY_CHARS:
            out.append(a + b)
            if len(out) == count:
                return out
    raise ValueError("not enough keys")


def luminance(c):
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]


def write_xpm(path, palette, pixels):
    palette = sorted(palette, key=lambda c: (luminance(c), c))
    key_of = dict(zip(palette, keys(len(palette))))
    lines = ["%d %d %d 2" % (WIDTH, HEIGHT, len(palette) + 1),
             TRANSPARENT_KEY + "\tc None"]
    lines += ["%s\tc #%02X%02X%02X" % (key_of[c], c[0], c[1], c[2]) for c in palette]
    lines += ["".join(key_of[c] for c in row) for row in pixels]
    assert len(lines) == 692 and all('"' not in s and "\\" not in s and "??" not in s
                                     for s in lines)
    text = ["/* XPM */",
            "/* The coach's built-in team logo: the TAVORASKEL wordmark, 184 x 32 pixels.",
            "   Written by tools/make_team_logo.py: change that program, not this file. */",
            "static const char* const team_logo_xpm[] = {"]
    text += ['"%s",' % s for s in lines]
    text.append("};")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(text) + "\n")


def write_png(path, pixels, scale):
    raw = bytearray()
    for row in pixels:
        line = bytearray([0])
        for c in row:
            line += bytes(c) * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH * scale, HEIGHT * scale, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Writes the built-in team logo.")
    parser.add_argument("--output", default=os.path.join(here, "..", "src", "team_logo.xpm"))
    parser.add_argument("--png")
    parser.add_argument("--scale", type=int, default=4)
    args = parser.parse_args()
    palette, pixels = median_cut(render(), COLOURS)
    write_xpm(args.output, palette, pixels)
    if args.png:
        write_png(args.png, pixels, max(1, args.scale))


if __name__ == "__main__":
    main()
