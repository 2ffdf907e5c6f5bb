#!/usr/bin/env python3
"""Draws the application icon and writes every form the program and its packages need.

The picture is a deep-teal rounded square with a white "V", rendered from signed distance
functions so that every size is antialiased from the same geometry (no resampling of a
master bitmap). Only the standard library is used and no time stamps are written, so a run
reproduces the committed files byte for byte.

Outputs, beside this script:
  window-icon.rgba                 32x32 straight-alpha RGBA, rows top to bottom (4096 bytes)
  desktop-icons/32x32.png          the same 32x32 pixels
  desktop-icons/128x128.png
  desktop-icons/128x128@2x.png     256x256
  desktop-icons/icon.png           512x512
  desktop-icons/icon.ico           16, 32, 48 (BMP entries) and 256 (PNG entry)
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# Geometry in a unit square, y pointing down.
MARGIN = 1.0 / 32.0  # one pixel of air at 32x32
CORNER_RADIUS = 0.22
TEAL_TOP = (22, 128, 134)
TEAL_BOTTOM = (9, 78, 86)
WHITE = (255, 255, 255)
# The "V" as one polygon: flat tops, a flat foot, a notch between the arms.
V_MARK = [
    (0.255, 0.270),
    (0.395, 0.270),
    (0.500, 0.585),
    (0.605, 0.270),
    (0.745, 0.270),
    (0.570, 0.750),
    (0.430, 0.750),
]


def sd_rounded_square(x, y):
    half = 0.5 - MARGIN - CORNER_RADIUS
    qx = abs(x - 0.5) - half
    qy = abs(y - 0.5) - half
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - CORNER_RADIUS


def sd_polygon(x, y, pts):
    d = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
    sign = 1.0
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        dx, dy = wx - ex * t, wy - ey * t
        d = min(d, dx * dx + dy * dy)
        c1 = y >= ay
        c2 = y < by
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            sign = -sign
    return sign * math.sqrt(d)


def coverage(distance, size):
    # Distance in pixels through a one-pixel box filter.
    return max(0.0, min(1.0, 0.5 - distance * size))


def render(size):
    """Returns size*size*4 bytes of straight-alpha RGBA."""
    out = bytearray(size * size * 4)
    for row in range(size):
        y = (row + 0.5) / size
        t = row / (size - 1)
        bg = [TEAL_TOP[k] + (TEAL_BOTTOM[k] - TEAL_TOP[k]) * t for k in range(3)]
        for col in range(size):
            x = (col + 0.5) / size
            alpha = coverage(sd_rounded_square(x, y), size)
            if alpha == 0.0:
                continue  # fully transparent: leave RGB at zero
            mark = coverage(sd_polygon(x, y, V_MARK), size)
            i = (row * size + col) * 4
            for k in range(3):
                out[i + k] = round(bg[k] + (WHITE[k] - bg[k]) * mark)
            out[i + 3] = round(alpha * 255)
    return bytes(out)


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = size * 4
    raw = b"".join(b"\x00" + rgba[r * stride:(r + 1) * stride] for r in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bmp(size, rgba):
    # A 32-bit DIB: BGRA rows bottom to top, then an all-zero AND mask (alpha decides).
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    stride = size * 4
    pixels = bytearray()
    for row in reversed(range(size)):
        line = rgba[row * stride:(row + 1) * stride]
        for col in range(size):
            r, g, b, a = line[col * 4:col * 4 + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_stride * size)


def ico(images):
    """images: list of (size, bytes of the entry)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    pictures = {size: render(size) for size in (16, 32, 48, 128, 256, 512)}
    desktop = os.path.join(HERE, "desktop-icons")
    write(os.path.join(HERE, "window-icon.rgba"), pictures[32])
    write(os.path.join(desktop, "32x32.png"), png(32, pictures[32]))
    write(os.path.join(desktop, "128x128.png"), png(128, pictures[128]))
    write(os.path.join(desktop, "128x128@2x.png"), png(256, pictures[256]))
    write(os.path.join(desktop, "icon.png"), png(512, pictures[512]))
    write(os.path.join(desktop, "icon.ico"),
          ico([(16, ico_bmp(16, pictures[16])), (32, ico_bmp(32, pictures[32])),
               (48, ico_bmp(48, pictures[48])), (256, png(256, pictures[256]))]))


if __name__ == "__main__":
    main()
