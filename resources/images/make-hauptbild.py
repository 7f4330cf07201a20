#!/usr/bin/env python3
"""Draws the main window's picture (70 x 70 pixels): a small exchange with its ports and a
handset above it. Writes HAUPTBILD.png beside this script, or to the path given."""
import math
import os
import struct
import sys
import zlib

W = H = 70
SS = 4  # samples per pixel and axis


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def arc(cx, cy, r_in, r_out, a0, a1):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r_in <= d <= r_out:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return a0 <= a <= a1
    return inside


# Painted in order, later shapes over earlier ones: (shape, RGB).
shapes = [
    (rounded_rect(5, 27, 65, 66, 6), (0x2B, 0x45, 0x66)),      # housing, shade
    (rounded_rect(5, 25, 65, 64, 6), (0x3D, 0x5A, 0x80)),      # housing
    (rounded_rect(10, 31, 60, 59, 3), (0xE4, 0xEA, 0xF1)),     # front panel
    # handset: the grip over the exchange, ear and mouth pieces at its ends
    (arc(35, 30, 19, 25, 200, 340), (0xE0, 0x5A, 0x3A)),
    (rounded_rect(6, 14, 20, 24, 4), (0xE0, 0x5A, 0x3A)),
    (rounded_rect(50, 14, 64, 24, 4), (0xE0, 0x5A, 0x3A)),
]
for row, y in enumerate((36, 47)):
    for col in range(4):
        x = 14 + col * 11
        shapes.append((rounded_rect(x, y + 3, x + 8, y + 9, 1.5), (0x29, 0x32, 0x41)))   # socket
        lit = (row * 4 + col) % 3 != 2
        shapes.append((circle(x + 4, y, 1.6), (0x2F, 0xBF, 0x71) if lit else (0xB0, 0xB8, 0xC2)))  # lamp


def pixel(px, py):
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SS):
        for sx in range(SS):
            x = px + (sx + 0.5) / SS
            y = py + (sy + 0.5) / SS
            colour = None
            for inside, rgb in shapes:
                if inside(x, y):
                    colour = rgb
            if colour:
                acc[0] += colour[0]
                acc[1] += colour[1]
                acc[2] += colour[2]
                acc[3] += 1
    n = acc[3]
    if n == 0:
        return (0, 0, 0, 0)
    return (round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / (SS * SS)))


def png(rows):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "HAUPTBILD.png")
with open(out, "wb") as f:
    f.write(png([[pixel(x, y) for x in range(W)] for y in range(H)]))
print("wrote", out)
