#!/usr/bin/env python3
"""Draws the program's icon from the app's own artwork and writes it as a multi-size .ico.

The picture is the app's music-note glyph (app/resources/icons/music_note.svg) in white on a
rounded square in the app's default accent colour, shading to a darker green. Each size is drawn
on its own from the vector shapes with exact area coverage, so small sizes stay sharp. Sizes up
to 64 are 32-bit bitmaps, 256 is PNG, as Windows' icon format allows.

Usage: make-icon.py NOTE_SVG OUT_ICO
"""
import math
import re
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
ACCENT = (0x1D, 0xB9, 0x54)  # the app's default accent colour
DEEP = (0x0B, 0x5E, 0x2A)    # the same green, darker, for the lower corner
SUBROWS = 5                  # sample rows per pixel row


def svg_path(svg_text):
    """The `d` of the glyph's path and the size of its view box."""
    d = re.search(r'\sd="([^"]+)"', svg_text).group(1)
    box = [float(v) for v in re.search(r'viewBox="([^"]+)"', svg_text).group(1).split()]
    return d, box[2]


def path_polygons(d):
    """The path as closed polygons: lines kept, cubic curves cut into short lines."""
    tokens = re.findall(r'[A-Za-z]|-?(?:\d+\.?\d*|\.\d+)(?:e-?\d+)?', d)
    polygons, current = [], []
    x = y = 0.0
    start = (0.0, 0.0)
    last_control = None
    i = 0
    command = None

    def number():
        nonlocal i
        value = float(tokens[i])
        i += 1
        return value

    def cubic(p0, p1, p2, p3):
        for step in range(1, 17):
            t = step / 16
            a, b, c, e = (1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t * t, t ** 3
            current.append((a * p0[0] + b * p1[0] + c * p2[0] + e * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + e * p3[1]))

    while i < len(tokens):
        if re.match(r'[A-Za-z]', tokens[i]):
            command = tokens[i]
            i += 1
        relative = command.islower()
        kind = command.upper()
        if kind == 'Z':
            if current:
                polygons.append(current)
            current = []
            x, y = start
            last_control = None
            continue
        ox, oy = (x, y) if relative else (0.0, 0.0)
        if kind == 'M':
            if current:
                polygons.append(current)
            x, y = ox + number(), oy + number()
            start = (x, y)
            current = [(x, y)]
            command = 'l' if relative else 'L'
            last_control = None
        elif kind == 'L':
            x, y = ox + number(), oy + number()
            current.append((x, y))
            last_control = None
        elif kind == 'H':
            x = (x if relative else 0.0) + number()
            current.append((x, y))
            last_control = None
        elif kind == 'V':
            y = (y if relative else 0.0) + number()
            current.append((x, y))
            last_control = None
        elif kind in ('C', 'S'):
            if kind == 'C':
                c1 = (ox + number(), oy + number())
            else:
                c1 = (2 * x - last_control[0], 2 * y - last_control[1]) if last_control else (x, y)
            c2 = (ox + number(), oy + number())
            end = (ox + number(), oy + number())
            cubic((x, y), c1, c2, end)
            last_control = c2
            x, y = end
        else:
            raise ValueError('path command not handled: ' + command)
    if current:
        polygons.append(current)
    return polygons


def rounded_square(left, top, side, radius):
    points = []
    corners = ((left + side - radius, top + radius, -90), (left + side - radius, top + side - radius, 0),
               (left + radius, top + side - radius, 90), (left + radius, top + radius, 180))
    for cx, cy, begin in corners:
        for step in range(13):
            angle = math.radians(begin + step * 90 / 12)
            points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return [points]


def coverage(polygons, size):
    """Per pixel, the share of its area inside the shapes (non-zero winding)."""
    edges = []
    for polygon in polygons:
        for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    cover = [[0.0] * size for _ in range(size)]
    for row in range(size):
        line = cover[row]
        for sub in range(SUBROWS):
            y = row + (sub + 0.5) / SUBROWS
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    crossings.append((x0 + (y - y0) * (x1 - x0) / (y1 - y0), 1 if y1 > y0 else -1))
            crossings.sort()
            winding = 0
            for (xa, direction), (xb, _) in zip(crossings, crossings[1:] + [(None, 0)]):
                winding += direction
                if winding == 0 or xb is None:
                    continue
                a, b = max(xa, 0.0), min(xb, float(size))
                if b <= a:
                    continue
                first, last = int(a), min(int(b), size - 1)
                for px in range(first, last + 1):
                    inside = min(b, px + 1) - max(a, px)
                    if inside > 0:
                        line[px] += inside / SUBROWS
    return cover


def draw(size, note):
    margin = size / 16
    side = size - 2 * margin
    square = coverage(rounded_square(margin, margin, side, side * 0.23), size)
    d, box = note
    scale = side * 0.80 / box
    offset = (size - box * scale) / 2
    glyph = coverage([[(offset + x * scale, offset + y * scale) for x, y in polygon] for polygon in path_polygons(d)],
                     size)
    pixels = []
    for y in range(size):
        for x in range(size):
            t = min(max((x + y + 1) / (2 * size), 0.0), 1.0)
            back = [ACCENT[c] + (DEEP[c] - ACCENT[c]) * t for c in range(3)]
            g = min(glyph[y][x], 1.0)
            colour = [back[c] + (255 - back[c]) * g for c in range(3)]
            alpha = min(square[y][x], 1.0)
            pixels.append((round(colour[0]), round(colour[1]), round(colour[2]), round(alpha * 255)))
    return pixels


def bitmap_entry(size, pixels):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):  # bottom row first
        rows.append(b''.join(struct.pack('BBBB', b, g, r, a) for r, g, b, a in pixels[y * size:(y + 1) * size]))
    mask_row = b'\0' * (((size + 31) // 32) * 4)
    return header + b''.join(rows) + mask_row * size


def png_entry(size, pixels):
    raw = b''.join(b'\0' + b''.join(struct.pack('BBBB', *p) for p in pixels[y * size:(y + 1) * size])
                   for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    with open(sys.argv[1], encoding='utf-8') as svg:
        note = svg_path(svg.read())
    images = []
    for size in SIZES:
        pixels = draw(size, note)
        images.append((size, png_entry(size, pixels) if size >= 256 else bitmap_entry(size, pixels)))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, image in images:
        directory += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    with open(sys.argv[2], 'wb') as out:
        out.write(directory + data)


if __name__ == '__main__':
    main()
