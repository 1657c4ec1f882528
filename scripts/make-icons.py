#!/usr/bin/env python3
"""Writes the program's tool-bar and mode icons (flat coloured badges) into sv/shell/icons."""
import os, struct, zlib

ICONS = {  # name: (size, colour, mark)
    "norvane32": (32, (13, 71, 161), "dot"),
    "create_project": (48, (46, 125, 50), "plus"),
    "open_project": (48, (21, 101, 192), "up"),
    "save_project": (48, (106, 27, 154), "down"),
    "zoom_all": (48, (69, 90, 100), "frame"),
    "zoom_in": (48, (69, 90, 100), "plus"),
    "zoom_out": (48, (69, 90, 100), "minus"),
    "print": (48, (55, 71, 79), "lines"),
    "export": (48, (0, 105, 92), "right"),
    "site_mode": (48, (85, 139, 47), "frame"),
    "agents_mode": (48, (2, 119, 189), "dot"),
    "start_survey": (48, (198, 40, 40), "right"),
    "analytics_mode": (48, (239, 108, 0), "bars"),
    "report": (48, (78, 52, 46), "lines"),
    "advanced_mode": (48, (84, 110, 122), "plus"),
}

def mark_at(kind, x, y, n):
    c, u = n / 2.0, n / 48.0
    dx, dy = x + 0.5 - c, y + 0.5 - c
    w = 4 * u
    if kind == "dot": return dx * dx + dy * dy < (9 * u) ** 2
    if kind == "plus": return (abs(dx) < w and abs(dy) < 13 * u) or (abs(dy) < w and abs(dx) < 13 * u)
    if kind == "minus": return abs(dy) < w and abs(dx) < 13 * u
    if kind == "frame": return max(abs(dx), abs(dy)) < 13 * u and max(abs(dx), abs(dy)) > 8 * u
    if kind == "lines": return abs(dx) < 12 * u and any(abs(dy - k * u) < 2 * u for k in (-8, 0, 8))
    if kind == "bars": return any(abs(dx - k * u) < 3 * u and dy < 12 * u and dy > 12 * u - h * u for k, h in ((-9, 10), (0, 20), (9, 15)))
    if kind in ("up", "down", "right"):
        a, b = {"up": (dx, -dy), "down": (dx, dy), "right": (dy, dx)}[kind]
        return (b > -12 * u and b < 2 * u and abs(a) < w) or (b >= 2 * u and b < 13 * u and abs(a) < 13 * u - b)
    return False

def png(n, colour, mark):
    rows = []
    r = 9 * n / 48.0
    for y in range(n):
        row = bytearray([0])
        for x in range(n):
            # A rounded square: inside when the nearest corner circle holds the point.
            cx = min(max(x + 0.5, 2 + r), n - 2 - r)
            cy = min(max(y + 0.5, 2 + r), n - 2 - r)
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r and 2 <= x < n - 2 and 2 <= y < n - 2
            if not inside: row += bytes((0, 0, 0, 0))
            elif mark_at(mark, x, y, n): row += bytes((255, 255, 255, 255))
            else: row += bytes(colour + (255,))
        rows.append(bytes(row))
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sv", "shell", "icons")
os.makedirs(out, exist_ok=True)
for name, (n, colour, mark) in ICONS.items():
    with open(os.path.join(out, name + ".png"), "wb") as f:
        f.write(png(n, colour, mark))
