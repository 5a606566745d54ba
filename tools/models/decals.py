"""The vehicles' painted-on pictures, drawn in code: numbers, plates, grilles, a company's
name and the livery bands, from a 5x7 pixel font. Every picture is a list of rows of RGBA
byte tuples, turned into PNG by glb.png; the same inputs give the same bytes."""

# A 5x7 font: the letters and digits the fleet's decals use, one string of 5 per row.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    " ": ["00000"] * 7,
}

WHITE, BLACK = (245, 245, 242, 255), (18, 18, 20, 255)


class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.rows = [[fill] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, color):
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                self.rows[y][x] = color

    def text(self, s, cx, cy, scale, color):
        """Draws s centred on (cx, cy), each font pixel scale x scale texels."""
        w = len(s) * 6 * scale - scale
        x = cx - w // 2
        y = cy - 7 * scale // 2
        for ch in s:
            for j, row in enumerate(GLYPHS[ch]):
                for i, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + i * scale, y + j * scale, x + (i + 1) * scale, y + (j + 1) * scale, color)
            x += 6 * scale


# Where each picture lies in a vehicle's 128 x 128 decal atlas: (x0, y0, x1, y1) in texels.
ATLAS = 128
BOARD = (0, 0, 64, 48)      # the racing number's board, 4:3
PLATE = (64, 0, 128, 16)    # the number plate, 4:1
GRILLE = (64, 16, 128, 32)  # the grille's mesh, 4:1
NAME = (0, 56, 128, 88)     # a company's name along a van's or truck's side, 4:1
SILL = (0, 96, 128, 104)    # dark sill trim with a fine line, 16:1


def uv_rect(rect):
    """An atlas rectangle as (u0, v0, u1, v1), inset half a texel so mip levels bleed less."""
    x0, y0, x1, y1 = rect
    return ((x0 + 0.5) / ATLAS, (y0 + 0.5) / ATLAS, (x1 - 0.5) / ATLAS, (y1 - 0.5) / ATLAS)


def atlas(number, plate, company, board=WHITE, ink=BLACK):
    """One vehicle's decals: its racing number on a board (none: a blank board), its plate,
    the grille and its company's name (or nothing)."""
    c = Canvas(ATLAS, ATLAS, (128, 128, 128, 255))
    x0, y0, x1, y1 = BOARD
    c.rect(x0, y0, x1, y1, ink)
    c.rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, board)
    if number is not None:
        c.text("%d" % number, (x0 + x1) // 2, (y0 + y1) // 2, 4, ink)
    x0, y0, x1, y1 = PLATE
    c.rect(x0, y0, x1, y1, BLACK)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, (240, 200, 40, 255))
    c.text(plate, (x0 + x1) // 2, (y0 + y1) // 2, 1, BLACK)
    x0, y0, x1, y1 = GRILLE
    for y in range(y0, y1):
        for x in range(x0, x1):
            # A honeycomb of dark cells between lighter bars.
            row = (y - y0) // 3
            bar = (y - y0) % 3 == 0 or (x + (row % 2) * 2) % 4 == 0
            c.rows[y][x] = (70, 72, 76, 255) if bar else (10, 10, 12, 255)
    x0, y0, x1, y1 = NAME
    c.rect(x0, y0, x1, y1, WHITE)
    if company:
        c.text(company, (x0 + x1) // 2, (y0 + y1) // 2, 3, (200, 30, 30, 255))
        c.rect(x0 + 4, y1 - 5, x1 - 4, y1 - 3, (200, 30, 30, 255))
    x0, y0, x1, y1 = SILL
    c.rect(x0, y0, x1, y1, (20, 20, 22, 255))
    c.rect(x0, y0 + 3, x1, y0 + 4, (150, 150, 155, 255))
    return c.rows


def livery(pattern):
    """A 128 x 16 band tinted by the vehicle's accent colour: white takes the accent, greys a
    darker shade of it. Patterns: "check", "chevrons", "fade", "stripes"."""
    W, H = 128, 16
    light, dark = (255, 255, 255, 255), (60, 60, 62, 255)
    c = Canvas(W, H, light)
    for y in range(H):
        for x in range(W):
            if pattern == "check":
                on = ((x // 4) + (y // 4)) % 2 == 0 and 4 <= y < 12
            elif pattern == "chevrons":
                on = (x + abs(y - 7.5)) % 16 < 4
            elif pattern == "fade":
                # Dots that grow towards the rear (u = 0 is the front of the band).
                r = 1.7 * x / W
                on = ((x % 6 - 2.5) ** 2 + (y % 6 - 2.5) ** 2) ** 0.5 < r
            else:  # stripes: two lines with a dark pin line between
                on = 7 <= y < 9
            c.rows[y][x] = dark if on else light
    return c.rows
