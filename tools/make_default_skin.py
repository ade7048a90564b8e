#!/usr/bin/env python3
"""Writes the player's default skin (skin/default): the eight images and
skin.cfg. Every pixel comes from this script; only the standard library is
used. Run from anywhere: python3 tools/make_default_skin.py [out_dir]"""
import os
import struct
import sys
import zlib

# 5 x 7 glyphs in a 6 x 8 cell, one value per row, bit 4 the leftmost column.
ASCII = """
00 00 00 00 00 00 00|04 04 04 04 04 00 04|0A 0A 00 00 00 00 00|0A 1F 0A 0A 1F 0A 00
04 0F 14 0E 05 1E 04|19 1A 02 04 08 0B 13|08 14 14 08 15 12 0D|04 04 00 00 00 00 00
02 04 08 08 08 04 02|08 04 02 02 02 04 08|00 04 15 0E 15 04 00|00 04 04 1F 04 04 00
00 00 00 00 04 04 08|00 00 00 1F 00 00 00|00 00 00 00 00 0C 0C|01 01 02 04 08 10 10
0E 11 13 15 19 11 0E|04 0C 04 04 04 04 0E|0E 11 01 06 08 10 1F|1F 02 04 02 01 11 0E
02 06 0A 12 1F 02 02|1F 10 1E 01 01 11 0E|06 08 10 1E 11 11 0E|1F 01 02 04 08 08 08
0E 11 11 0E 11 11 0E|0E 11 11 0F 01 02 0C|00 0C 0C 00 0C 0C 00|00 0C 0C 00 0C 04 08
02 04 08 10 08 04 02|00 00 1F 00 1F 00 00|08 04 02 01 02 04 08|0E 11 01 02 04 00 04
0E 11 17 15 17 10 0E|0E 11 11 1F 11 11 11|1E 11 11 1E 11 11 1E|0E 11 10 10 10 11 0E
1C 12 11 11 11 12 1C|1F 10 10 1E 10 10 1F|1F 10 10 1E 10 10 10|0E 11 10 17 11 11 0F
11 11 11 1F 11 11 11|0E 04 04 04 04 04 0E|07 02 02 02 02 12 0C|11 12 14 18 14 12 11
10 10 10 10 10 10 1F|11 1B 15 15 11 11 11|11 11 19 15 13 11 11|0E 11 11 11 11 11 0E
1E 11 11 1E 10 10 10|0E 11 11 11 15 12 0D|1E 11 11 1E 14 12 11|0F 10 10 0E 01 01 1E
1F 04 04 04 04 04 04|11 11 11 11 11 11 0E|11 11 11 11 11 0A 04|11 11 11 15 15 15 0A
11 11 0A 04 0A 11 11|11 11 11 0A 04 04 04|1F 01 02 04 08 10 1F|0E 08 08 08 08 08 0E
10 10 08 04 02 01 01|0E 02 02 02 02 02 0E|04 0A 11 00 00 00 00|00 00 00 00 00 00 1F
08 04 00 00 00 00 00|00 00 0E 01 0F 11 0F|10 10 16 19 11 11 1E|00 00 0E 10 10 11 0E
01 01 0D 13 11 11 0F|00 00 0E 11 1F 10 0E|06 09 08 1C 08 08 08|00 0F 11 11 0F 01 0E
10 10 16 19 11 11 11|04 00 0C 04 04 04 0E|02 00 06 02 02 12 0C|10 10 12 14 18 14 12
0C 04 04 04 04 04 0E|00 00 1A 15 15 11 11|00 00 16 19 11 11 11|00 00 0E 11 11 11 0E
00 00 1E 11 1E 10 10|00 00 0D 13 0F 01 01|00 00 16 19 10 10 10|00 00 0E 10 0E 01 1E
08 08 1C 08 08 09 06|00 00 11 11 11 13 0D|00 00 11 11 11 0A 04|00 00 11 11 15 15 0A
00 00 11 0A 04 0A 11|00 00 11 11 0F 01 0E|00 00 1F 02 04 08 1F|02 04 04 08 04 04 02
04 04 04 04 04 04 04|08 04 04 02 04 04 08|00 00 08 15 02 00 00
"""

# Half-width katakana and punctuation, codes 0xA1 to 0xDF.
KANA = """
00 00 00 00 1C 14 1C|07 04 04 04 00 00 00|00 00 00 04 04 04 1C|00 00 00 00 10 08 04
00 00 00 0C 0C 00 00|00 1F 01 1F 01 02 04|00 00 1F 01 06 04 08|00 00 02 04 0C 14 04
00 00 04 1F 11 01 06|00 00 00 1F 04 04 1F|00 00 02 1F 06 0A 12|00 00 08 1F 09 0A 08
00 00 00 0E 02 02 1F|00 00 1E 02 1E 02 1E|00 00 00 15 15 01 06|00 00 00 1F 00 00 00
1F 01 05 06 04 04 08|01 02 04 0C 14 04 04|04 1F 11 11 01 02 04|00 1F 04 04 04 04 1F
02 1F 02 06 0A 12 02|08 1F 09 09 09 09 12|04 1F 04 1F 04 04 04|00 0F 09 11 01 02 0C
08 0F 12 02 02 02 04|00 1F 01 01 01 01 1F|0A 1F 0A 0A 02 04 08|00 18 01 19 01 02 1C
00 1F 01 02 04 0A 11|08 1F 09 0A 08 08 07|00 11 11 09 01 02 0C|00 0F 09 15 03 02 0C
02 1C 04 1F 04 04 08|00 15 15 15 01 02 04|0E 00 1F 04 04 04 08|08 08 08 0C 0A 08 08
04 04 1F 04 04 08 10|00 0E 00 00 00 00 1F|00 1F 01 0A 04 0A 10|04 1F 02 04 0E 15 04
02 02 02 02 02 04 08|00 04 02 11 11 11 11|10 10 1F 10 10 10 0F|00 1F 01 01 01 02 0C
00 08 14 02 01 01 00|04 1F 04 04 15 15 04|00 1F 01 01 0A 04 02|00 0E 00 0E 00 0E 01
00 04 08 10 11 1F 01|00 01 01 0A 04 0A 10|00 1F 08 1F 08 08 07|08 08 1F 09 0A 08 08
00 0E 02 02 02 02 1F|00 1F 01 0F 01 01 1F|0E 00 1F 01 01 02 04|12 12 12 12 02 04 08
00 04 14 14 15 15 16|00 10 10 11 12 14 18|00 1F 11 11 11 11 1F|00 1F 11 11 01 02 04
00 18 00 01 01 02 1C|04 12 08 00 00 00 00|1C 14 1C 00 00 00 00
"""


def parse(table):
    glyphs = []
    for part in table.replace("\n", "|").split("|"):
        part = part.strip()
        if part:
            rows = [int(v, 16) for v in part.split()]
            assert len(rows) == 7, part
            glyphs.append(rows)
    return glyphs


GLYPHS = {}
for i, g in enumerate(parse(ASCII)):
    GLYPHS[32 + i] = g
for i, g in enumerate(parse(KANA)):
    GLYPHS[0xA1 + i] = g
assert len(GLYPHS) == 95 + 63


class Image:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def glyph(self, x, y, code, c):
        for r, bits in enumerate(GLYPHS.get(code, [0] * 7)):
            for col in range(5):
                if bits & (0x10 >> col):
                    self.set(x + col, y + r, c)

    def text(self, x, y, s, c):
        for ch in s:
            self.glyph(x, y, ord(ch), c)
            x += 6

    def png(self):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))

    def bmp(self):
        stride = (self.w * 3 + 3) & ~3
        rows = []
        for row in reversed(self.px):
            line = bytes(v for (r, g, b) in row for v in (b, g, r))
            rows.append(line + b"\0" * (stride - len(line)))
        data = b"".join(rows)
        head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return head + info + data


def font_image(colour):
    img = Image(96, 112)
    for code, _ in GLYPHS.items():
        cell = code - 32
        img.glyph((cell % 16) * 6, (cell // 16) * 8, code, colour)
    return img


# Colours (never pure black where the image must show: black is the key).
PANEL = (22, 26, 40)
EDGE = (60, 70, 110)
BACK = (10, 12, 20)


def back_image():
    img = Image(800, 600, BACK)
    for y in range(600):  # a faint vertical gradient
        shade = 8 + y * 10 // 600
        img.rect(0, y, 800, y + 1, (shade, shade + 2, shade + 10))
    # Channel rows: 16 rows of 22 pixels from (2, 1), 403 wide.
    img.rect(2, 1, 405, 353, PANEL)
    for row in range(16):
        img.rect(2, 1 + row * 22 + 21, 405, 1 + row * 22 + 22, (30, 36, 56))
    img.frame(1, 0, 406, 354, EDGE)
    # Spectrum and register panels to the right of the channels.
    img.rect(410, 1, 568, 84, PANEL)
    img.frame(409, 0, 569, 85, EDGE)
    img.rect(572, 87, 800, 352, PANEL)
    img.frame(571, 86, 800, 353, EDGE)
    img.rect(410, 87, 568, 352, PANEL)
    img.frame(409, 86, 569, 353, EDGE)
    img.rect(572, 1, 800, 84, PANEL)
    img.frame(571, 0, 800, 85, EDGE)
    # Title line and selector.
    img.rect(0, 358, 800, 376, (28, 30, 52))
    img.rect(0, 376, 800, 600, (14, 16, 28))
    img.frame(0, 375, 800, 600, EDGE)
    return img


def base_image():
    img = Image(64, 48)
    img.rect(0, 0, 12, 8, (40, 48, 90))          # channel-number backdrop
    for y in range(8):                            # channel cursor mark: a triangle
        for x in range(13, 13 + 4 - abs(y - 3) if y < 7 else 13):
            img.set(x, y, (255, 200, 60))
    img.rect(0, 16, 40, 32, (30, 60, 30))         # icon: selector / entry modes
    img.text(2, 20, "LIST", (140, 255, 140))
    img.rect(0, 32, 40, 48, (70, 40, 20))         # icon: busy modes
    img.text(2, 36, "BUSY", (255, 180, 90))
    return img


def kbd_image():
    img = Image(35, 168)
    black_keys = {1: 0, 3: 1, 6: 3, 8: 4, 10: 5}  # semitone -> white key on its left
    white_of = {0: 0, 2: 1, 4: 2, 5: 3, 7: 4, 9: 5, 11: 6}
    for strip in range(14):
        y0 = strip * 12
        lit = strip - 1 if 1 <= strip <= 12 else None
        grey = strip == 13
        white = (110, 110, 110) if grey else (230, 230, 230)
        img.rect(0, y0, 35, y0 + 12, (1, 1, 1))
        for k in range(7):
            c = white
            if lit is not None and white_of.get(lit) == k:
                c = (255, 90, 60)
            img.rect(k * 5, y0, k * 5 + 4, y0 + 12, c)
        for semi, left in black_keys.items():
            c = (50, 50, 50) if grey else (20, 20, 24)
            if lit == semi:
                c = (255, 90, 60)
            img.rect(left * 5 + 3, y0, left * 5 + 6, y0 + 7, c)
    return img


def pan_image():
    img = Image(32, 84)
    for pos in range(21):
        y0 = pos * 4
        img.rect(0, y0 + 1, 32, y0 + 3, (40, 44, 70))
        if pos == 20:  # muted
            img.rect(0, y0 + 1, 32, y0 + 3, (120, 30, 30))
            continue
        x = pos * 3 // 2 + 1
        img.rect(x, y0, x + 2, y0 + 4, (255, 255, 120) if pos == 10 else (120, 200, 255))
    return img


def spe_image():
    img = Image(96, 48)
    for level in range(16):
        x0 = level * 6
        for i in range(level):
            y = 47 - i * 3
            g = 255 - i * 10
            img.rect(x0, y - 1, x0 + 5, y + 1, (80, g, 120))
    return img


def lcd_image():
    img = Image(60, 8)
    for d in range(10):
        img.glyph(d * 6, 0, ord("0") + d, (120, 255, 160))
    return img


SKIN_CFG = """; default skin of mirl
[config]
selector_lines_max=14
selector_cursor_thick=2
pos_level=142
pos_pan=214
pos_note=379
transparent=1
updateregcolor=1
updateregspeed=1

[color]
title_foreground=5064C8
select_foreground=7178FF
select_cursor=7178FF
level_foreground=C00000
level_background=400000
"""


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "skin", "default")
    os.makedirs(out, exist_ok=True)
    images = {
        "back": back_image(), "base": base_image(), "font": font_image((230, 230, 240)),
        "kbd": kbd_image(), "pan": pan_image(), "spe": spe_image(), "lcd": lcd_image(),
        "font2": font_image((255, 210, 80)),
    }
    for name, img in images.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(img.png())
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(img.bmp())
    with open(os.path.join(out, "skin.cfg"), "w", newline="\r\n") as f:
        f.write(SKIN_CFG)


if __name__ == "__main__":
    main()
