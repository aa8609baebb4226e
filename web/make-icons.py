#!/usr/bin/env python3
"""Draws the page's home-screen icons (192 and 512 px PNG): stone blocks in the four tractor
colours under a yellow tractor, on the quarry's brown. Usage: make-icons.py OUTPUT_DIR"""
import struct
import sys
import zlib
from pathlib import Path

BROWN = (58, 46, 37)
STONES = [(230, 74, 60), (60, 140, 230), (90, 190, 90), (240, 200, 60)]
YELLOW = (255, 210, 63)
DARK = (40, 32, 26)


def draw(size):
    px = [[BROWN for _ in range(size)] for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0 * size)), min(size, int(y1 * size))):
            row = px[y]
            for x in range(max(0, int(x0 * size)), min(size, int(x1 * size))):
                row[x] = colour

    # A field of stone blocks over the lower half.
    cells = 6
    for j in range(3):
        for i in range(cells):
            x0 = 0.08 + i * 0.84 / cells
            y0 = 0.56 + j * 0.12
            rect(x0 + 0.01, y0 + 0.01, x0 + 0.84 / cells - 0.01, y0 + 0.11, STONES[(i + 2 * j) % 4])
    # The tractor: body, cab, drum and wheels.
    rect(0.22, 0.30, 0.72, 0.50, YELLOW)
    rect(0.46, 0.16, 0.68, 0.31, YELLOW)
    rect(0.50, 0.19, 0.64, 0.28, DARK)
    rect(0.72, 0.34, 0.84, 0.52, DARK)
    for cx in (0.30, 0.62):
        rect(cx - 0.07, 0.44, cx + 0.07, 0.56, DARK)
    return px


def png(px):
    size = len(px)
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for size in (192, 512):
        (out / f"icon-{size}.png").write_bytes(png(draw(size)))


if __name__ == "__main__":
    main()
