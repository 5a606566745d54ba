#!/usr/bin/env python3
"""Draws the menu's icon sprites (white shapes on transparency, tinted by each image's
colour) into assets/sprites/. Run from the repository root; needs only the standard library."""
import math
import struct
import zlib
from pathlib import Path

SIZE = 96
SAMPLES = 4  # per axis, for smooth edges


def write_png(path, alpha_rows):
    raw = b"".join(b"\x00" + bytes(v for a in row for v in (255, 255, 255, a)) for row in alpha_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def render(inside):
    """inside(x, y) -> bool, with x, y in 0..1 and y down."""
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            hits = sum(inside((i + (a + 0.5) / SAMPLES) / SIZE, (j + (b + 0.5) / SAMPLES) / SIZE)
                       for a in range(SAMPLES) for b in range(SAMPLES))
            row.append(round(255 * hits / SAMPLES ** 2))
        rows.append(row)
    return rows


def speaker(x, y):
    box = 0.14 <= x <= 0.30 and 0.38 <= y <= 0.62
    # The cone widens from the box to the right.
    t = (x - 0.30) / 0.18
    cone = 0 <= t <= 1 and abs(y - 0.5) <= 0.12 + 0.22 * t
    return box or cone


def arc(x, y, r, w=0.045):
    d = math.hypot(x - 0.42, y - 0.5)
    ang = math.degrees(math.atan2(y - 0.5, x - 0.42))
    return abs(d - r) <= w and -50 <= ang <= 50


def sound_on(x, y):
    return speaker(x, y) or arc(x, y, 0.22) or arc(x, y, 0.34)


def sound_off(x, y):
    cross = 0.58 <= x <= 0.88 and 0.35 <= y <= 0.65 and (abs((x - 0.73) - (y - 0.5)) <= 0.05 or abs((x - 0.73) + (y - 0.5)) <= 0.05)
    return speaker(x, y) or cross


def lock(x, y):
    body = 0.22 <= x <= 0.78 and 0.45 <= y <= 0.88
    keyhole = math.hypot(x - 0.5, y - 0.62) <= 0.06 or (abs(x - 0.5) <= 0.025 and 0.62 <= y <= 0.76)
    d = math.hypot(x - 0.5, y - 0.42)
    shackle = (abs(d - 0.19) <= 0.055 and y <= 0.42) or (y > 0.42 and y <= 0.47 and (abs(x - 0.31) <= 0.055 or abs(x - 0.69) <= 0.055))
    return (body and not keyhole) or shackle


def main():
    out = Path("assets/sprites")
    out.mkdir(parents=True, exist_ok=True)
    for name, fn in {"sound_on": sound_on, "sound_off": sound_off, "lock": lock}.items():
        write_png(out / f"{name}.png", render(fn))


if __name__ == "__main__":
    main()
