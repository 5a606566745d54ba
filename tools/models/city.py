"""The map's scenery for make_models.py: the city kit (the facade atlas and the street
paint the map code builds buildings and roads from), roof fittings, street props, parked
cars, trees and bushes, birds, the mission props (arches, power boxes, spheres, gifts,
coins, gates), the garage's turntable, the far skyline and the hills. Every model is built from the shapes in shapes.py; the same sources give the
same bytes.
"""
import math
import random

from glb import Material, Mesh, Node, png
from shapes import box, cylinder, lathe, rounded_box as _rounded_box, sphere, transformed


def rounded_box(mesh, center, size, radius, seg=1, uv_scale=None):
    """Bevels of one step by default: dozens of these make a street."""
    _rounded_box(mesh, center, size, radius, seg, uv_scale)

def tree(seed):
    # Street trees are many: a few low-poly blobs of leaves on a six-sided trunk.
    rng = random.Random(seed)
    trunk, leaves = Mesh(), Mesh()
    cylinder(trunk, (0, 1.4, 0), 0.2, 2.8, 6)
    for k in range(3):
        sphere(leaves, (rng.uniform(-0.6, 0.6), 3.2 + k * 0.8, rng.uniform(-0.6, 0.6)), 1.5 - k * 0.3, 7, 4)
    return [Node("Tree", parts=[(trunk, Material("bark", (0.35, 0.24, 0.16))),
                                (leaves, Material("leaves", (0.22, 0.48, 0.2), roughness=0.95))])]


def pine():
    trunk, leaves = Mesh(), Mesh()
    cylinder(trunk, (0, 1.0, 0), 0.18, 2.0, 6)
    for k in range(3):
        lathe(leaves, [(0, 1.4 + k * 1.3 + 2.2), (2.0 - k * 0.45, 1.4 + k * 1.3), (0, 1.4 + k * 1.3)], 8)
    return [Node("Pine", parts=[(trunk, Material("bark", (0.35, 0.24, 0.16))),
                                (leaves, Material("needles", (0.14, 0.36, 0.2), roughness=0.95))])]


def lamp_post():
    # Lines every street: boxes and a six-sided pole keep it to about a hundred triangles.
    pole, lamp = Mesh(), Mesh()
    lathe(pole, [(0.16, 0.0), (0.16, 0.4), (0.09, 0.45), (0.08, 6.1), (0, 6.1)], 6)
    box(pole, (0, 6.1, 0.6), (0.1, 0.1, 1.2))
    box(pole, (0, 6.08, 1.35), (0.35, 0.15, 0.6))
    box(lamp, (0, 5.99, 1.35), (0.28, 0.04, 0.5))
    return [Node("Lamp Post", parts=[(pole, Material("metal", (0.25, 0.27, 0.3), metallic=0.8, roughness=0.4)),
                                     (lamp, Material("lamp", (1, 0.95, 0.8), emissive=(0.9, 0.8, 0.55)))])]


def fence():
    wood = Mesh()
    for x in (-1.9, 0, 1.9):
        rounded_box(wood, (x, 0.55, 0), (0.12, 1.1, 0.12), 0.02)
    for y in (0.4, 0.85):
        rounded_box(wood, (0, y, 0), (4.0, 0.12, 0.05), 0.02)
    return [Node("Fence", parts=[(wood, Material("fence_wood", (0.62, 0.5, 0.36), roughness=0.9))])]


def cone():
    orange, white = Mesh(), Mesh()
    rounded_box(orange, (0, 0.025, 0), (0.42, 0.05, 0.42), 0.02)
    lathe(orange, [(0.17, 0.05), (0.12, 0.28), (0.095, 0.36)], 14)
    lathe(white, [(0.095, 0.36), (0.07, 0.48)], 14)
    lathe(orange, [(0.07, 0.48), (0.03, 0.7), (0.0, 0.7)], 14)
    return [Node("Cone", parts=[(orange, Material("cone_orange", (1.0, 0.42, 0.05), roughness=0.6)),
                                (white, Material("cone_white", (0.95, 0.95, 0.95), roughness=0.5))])]


def barrier():
    """Two metres of crash barrier: a red and white striped block on feet (the game lines
    them up along each barrier). Bevelled, not rounded: a corner holds dozens of these."""
    red, white = Mesh(), Mesh()
    for k in range(2):
        rounded_box(red if k % 2 == 0 else white, (0, 0.65, -0.5 + k * 1.0), (0.5, 1.0, 1.0), 0.06)
    box(white, (0, 0.08, 0), (0.6, 0.16, 2.0))
    return [Node("Barrier", parts=[(red, Material("barrier_red", (0.85, 0.14, 0.1), roughness=0.6)),
                                   (white, Material("barrier_white", (0.94, 0.94, 0.92), roughness=0.6))])]


def ramp():
    """A unit ramp (1 wide, 1 high, 1 long, rising along +z): the game scales it to each
    ramp of the data. Striped deck, steel sides."""
    deck, side = Mesh(), Mesh()
    n = (0, 1, -1)
    ids = [deck.vertex(p, n, uv) for p, uv in (((-0.5, 0, -0.5), (0, 0)), ((0.5, 0, -0.5), (4, 0)),
                                                   ((0.5, 1, 0.5), (4, 4)), ((-0.5, 1, 0.5), (0, 4)))]
    deck.quad(ids[0], ids[3], ids[2], ids[1])
    for sx in (-1, 1):
        ids = [side.vertex((sx * 0.5, y, z), (sx, 0, 0)) for y, z in ((0, -0.5), (0, 0.5), (1, 0.5))]
        side.tri(*ids)
    ids = [side.vertex(p, (0, 0, 1)) for p in ((-0.5, 0, 0.5), (0.5, 0, 0.5), (0.5, 1, 0.5), (-0.5, 1, 0.5))]
    side.quad(*ids)
    stripes = [[(240, 190, 30, 255) if ((x + y) // 8) % 2 == 0 else (30, 30, 34, 255) for x in range(32)]
               for y in range(32)]
    return [Node("Ramp", parts=[(deck, Material("ramp_deck", (1, 1, 1), roughness=0.7, texture=png(32, 32, stripes))),
                                (side, Material("ramp_side", (0.45, 0.47, 0.5), metallic=0.7, roughness=0.45))])]


def arch():
    """The fire mission's arch over a 15 m opening: stone pillars, a beam, braziers."""
    stone, metal, fire = Mesh(), Mesh(), Mesh()
    for sx in (-1, 1):
        rounded_box(stone, (sx * 7.5, 0.3, 0), (1.1, 6.6, 1.1), 0.12, 2)
        rounded_box(stone, (sx * 7.5, -2.8, 0), (1.5, 0.6, 1.5), 0.1)
        rounded_box(metal, (sx * 7.5, 3.8, 0), (1.4, 0.25, 1.4), 0.05)
        lathe(fire, [(0.0, 3.9), (0.45, 4.1), (0.2, 4.8), (0.0, 5.3)], 10, center=(sx * 7.5, 0, 0))
    rounded_box(stone, (0, 3.4, 0), (16.2, 0.9, 0.9), 0.12, 2)
    return [Node("Arch", parts=[(stone, Material("arch_stone", (0.3, 0.27, 0.25), roughness=0.9)),
                                (metal, Material("arch_iron", (0.2, 0.2, 0.22), metallic=0.8, roughness=0.5)),
                                (fire, Material("arch_fire", (1.0, 0.5, 0.1), emissive=(1.0, 0.45, 0.08)))])]


def power_box():
    """An electrical cabinet 2.6 m a side: the game tints its panels with the checkpoint's
    state; frame and warning stripes stay."""
    panel, frame, stripe = Mesh(), Mesh(), Mesh()
    rounded_box(panel, (0, 0, 0), (2.4, 2.4, 2.4), 0.15, 2)
    for sy in (-1, 1):
        rounded_box(frame, (0, sy * 1.2, 0), (2.65, 0.2, 2.65), 0.06)
    for sx in (-1, 1):
        for sz in (-1, 1):
            rounded_box(frame, (sx * 1.2, 0, sz * 1.2), (0.2, 2.6, 0.2), 0.06)
    rounded_box(stripe, (0, 0.55, 1.22), (1.2, 0.5, 0.04), 0.02)
    return [Node("Power Box", parts=[(panel, Material("panel", (1, 1, 1), metallic=0.5, roughness=0.4)),
                                     (frame, Material("frame", (0.16, 0.17, 0.2), metallic=0.7, roughness=0.4)),
                                     (stripe, Material("warning", (1.0, 0.82, 0.1), emissive=(0.2, 0.15, 0)))])]


def energy_sphere():
    """A unit sphere (diameter 1) and a ring round its equator; the game tints the sphere."""
    ball, ring = Mesh(), Mesh()
    sphere(ball, (0, 0, 0), 0.5, 24, 14)
    prof = [(0.56 + 0.03 * math.cos(a), 0.03 * math.sin(a)) for a in (2 * math.pi * k / 8 for k in range(9))]
    lathe(ring, prof, 32)
    return [Node("Sphere", parts=[(ball, Material("orb", (1, 1, 1), roughness=0.2))]),
            Node("Ring", parts=[(ring, Material("orb_ring", (1, 0.9, 0.6), metallic=1, roughness=0.25,
                                                emissive=(0.5, 0.4, 0.2)))])]


def gift():
    """A wrapped present of unit size: paper (tinted by the game), ribbon and bow. The map
    holds dozens, so the bevels are single steps."""
    paper, ribbon = Mesh(), Mesh()
    box(paper, (0, 0, 0), (1, 1, 1))
    box(ribbon, (0, 0, 0), (1.02, 1.02, 0.18))
    box(ribbon, (0, 0, 0), (0.18, 1.02, 1.02))
    for a in (45, 135):
        loop = Mesh()
        lathe(loop, [(0.12 + 0.04 * math.cos(t), 0.04 * math.sin(t)) for t in (2 * math.pi * k / 3 for k in range(4))], 6)
        transformed(ribbon, loop, (0, 0.58, 0), a, (1, 1.0, 0.5))
    return [Node("Gift", parts=[(paper, Material("paper", (1, 1, 1), roughness=0.5)),
                                (ribbon, Material("ribbon", (0.9, 0.1, 0.15), roughness=0.4))])]


def coin():
    gold = Mesh()
    lathe(gold, [(0, 0.06), (0.42, 0.06), (0.5, 0.04), (0.5, -0.04), (0.42, -0.06), (0, -0.06)], 24, axis="x")
    rounded_box(gold, (0.07, 0, 0), (0.03, 0.4, 0.12), 0.01)
    rounded_box(gold, (-0.07, 0, 0), (0.03, 0.4, 0.12), 0.01)
    return [Node("Coin", parts=[(gold, Material("gold", (1.0, 0.78, 0.2), metallic=1, roughness=0.25,
                                                emissive=(0.35, 0.25, 0.02)))])]


def checkpoint_gate():
    """A start gate 16 m wide: two posts and a chequered banner (a base colour texture)."""
    post, banner = Mesh(), Mesh()
    for sx in (-1, 1):
        rounded_box(post, (sx * 8, 3.5, 0), (0.5, 7, 0.5), 0.1)
    box(banner, (0, 6.3, 0), (15.5, 1.4, 0.12))
    checks = [[(245, 245, 245, 255) if ((x // 4) + (y // 4)) % 2 == 0 else (20, 20, 22, 255) for x in range(64)]
              for y in range(8)]
    return [Node("Gate", parts=[(post, Material("gate_post", (0.85, 0.86, 0.9), metallic=0.6, roughness=0.35)),
                                (banner, Material("gate_banner", (1, 1, 1), roughness=0.6, texture=png(64, 8, checks)))])]


def turntable():
    """The garage's platform: 6 m across, 0.3 m high, a glowing rim and tread plates."""
    top, rim, glow = Mesh(), Mesh(), Mesh()
    lathe(top, [(0, 0.3), (2.9, 0.3), (3.0, 0.27)], 40)
    lathe(rim, [(3.0, 0.27), (3.05, 0.0), (3.15, 0.0), (3.15, 0.14), (3.05, 0.14)], 40)
    lathe(glow, [(3.16, 0.02), (3.16, 0.11)], 40)
    for k in range(8):
        a = 360 / 8 * k
        plate = Mesh()
        rounded_box(plate, (0, 0.31, 2.2), (0.5, 0.02, 1.0), 0.01)
        transformed(top, plate, (0, 0, 0), a)
    return [Node("Turntable", parts=[(top, Material("platform_top", (0.22, 0.23, 0.27), metallic=0.6, roughness=0.4)),
                                     (rim, Material("platform_rim", (0.12, 0.12, 0.14), metallic=0.8, roughness=0.3)),
                                     (glow, Material("platform_glow", (0.9, 0.5, 0.15), emissive=(0.8, 0.38, 0.08)))])]


def hills():
    """The horizon: a ring of low green hills 470 to 590 m from the centre, inside the
    camera's far plane (600 m) so no hill is cut by it, past the fog's start so they read as
    distance."""
    land = Mesh()
    rng = random.Random(7)
    seg = 96
    heights = [rng.uniform(15, 55) for _ in range(seg)]
    heights = [(heights[i - 1] + 2 * heights[i] + heights[(i + 1) % seg]) / 4 for i in range(seg)]
    rows = []
    for ring, (radius, k) in enumerate(((470, 0.0), (530, 0.7), (590, 1.0))):
        row = []
        for i in range(seg + 1):
            a = 2 * math.pi * i / seg
            h = heights[i % seg] * k - 2
            row.append((radius * math.cos(a), h, radius * math.sin(a)))
        rows.append(row)
    # Normals from the grid.
    ids = []
    for j, row in enumerate(rows):
        out = []
        for i, p in enumerate(row):
            pj = rows[max(j - 1, 0)][i]
            nj = rows[min(j + 1, len(rows) - 1)][i]
            pi = row[max(i - 1, 0)]
            ni = row[min(i + 1, seg)]
            u = [nj[c] - pj[c] for c in range(3)]
            v = [ni[c] - pi[c] for c in range(3)]
            n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            if n[1] < 0:
                n = tuple(-c for c in n)
            out.append(land.vertex(p, n))
        ids.append(out)
    for j in range(len(rows) - 1):
        for i in range(seg):
            land.quad(ids[j][i], ids[j][i + 1], ids[j + 1][i + 1], ids[j + 1][i])
    return [Node("Hills", parts=[(land, Material("hillside", (0.32, 0.5, 0.3), roughness=1.0))])]




def models():
    """Every scenery model by file name."""
    return {
        "tree": tree(3), "pine": pine(), "lamp_post": lamp_post(), "fence": fence(), "cone": cone(),
        "barrier": barrier(), "ramp": ramp(), "arch": arch(), "power_box": power_box(),
        "energy_sphere": energy_sphere(), "gift": gift(), "coin": coin(), "checkpoint_gate": checkpoint_gate(),
        "turntable": turntable(), "hills": hills(), **city_models(),
    }


# --- The city kit: pictures and props the map code lays out -------------------------------

BAND = 32  # pixels of one storey of the facade atlas
ATLAS_W, ATLAS_BANDS = 128, 8
# The atlas's bands, top first: each is one storey high and tiles along the wall (4 bays of
# 3 m a band, so u runs in bays / 4). The map code maps storeys to these rows by name.
FACADE_BANDS = ("brick", "concrete", "glass", "plaster", "shop", "brick_ground", "office_ground", "parapet")


def _noise(x, y, seed):
    """A repeatable hash noise in 0..1 (no random state, so the pictures never drift)."""
    h = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def _window(px, x, y, lit, frame=(214, 214, 208), glass=(92, 118, 146)):
    """A pane with a frame and a sky reflection falling down it; some lit from inside."""
    if lit:
        return (226, 200, 132)
    sky = 36 - y * 2
    return (min(255, glass[0] + sky), min(255, glass[1] + sky), min(255, glass[2] + sky))


def facade_atlas():
    rows = [[(0, 0, 0, 255)] * ATLAS_W for _ in range(BAND * ATLAS_BANDS)]
    for band, style in enumerate(FACADE_BANDS):
        for y in range(BAND):
            for x in range(ATLAS_W):
                bay, bx = x // 32, x % 32
                lit = _noise(bay, band, 5) > 0.8
                n = _noise(x, y + band * BAND, 1)
                if style in ("brick", "brick_ground"):
                    course, off = y // 4, (8 if (y // 4) % 2 else 0)
                    mortar = y % 4 == 3 or (bx + off) % 16 == 15
                    brick = (150 + int(40 * _noise((bx + off) // 16 + bay * 4, course, 2)), 78, 58)
                    c = (196, 188, 176) if mortar else brick
                    if style == "brick" and 7 <= bx <= 24 and 6 <= y <= 25:
                        c = (232, 228, 218) if not (9 <= bx <= 22 and 8 <= y <= 23) else _window(None, bx, y - 8, lit)
                        if 9 <= bx <= 22 and y == 15:
                            c = (232, 228, 218)  # the sash bar
                    if style == "brick" and y in (26, 27) and 6 <= bx <= 25:
                        c = (205, 200, 190)  # the sill
                    if style == "brick_ground" and (4 <= bx <= 27 and 4 <= y <= 27):
                        c = (44, 58, 52) if bay % 2 else (60, 40, 34)
                        if 6 <= bx <= 25 and 6 <= y <= 26 and bay % 2 == 0:
                            c = (52, 36, 30) if bx not in (15, 16) else (150, 130, 60)  # a door, its handles
                        elif 6 <= bx <= 25 and 6 <= y <= 23:
                            c = _window(None, bx, y - 6, lit)
                elif style in ("concrete", "office_ground"):
                    v = 168 + int(22 * n)
                    c = (v, v, v - 4)
                    if y % 32 in (0, 31):
                        c = (132, 132, 130)  # the slab edge between storeys
                    if style == "concrete" and 3 <= bx <= 28 and 9 <= y <= 24:
                        c = _window(None, bx, y - 9, lit) if bx % 13 else (80, 82, 86)
                    if style == "office_ground" and 2 <= bx <= 29 and 4 <= y <= 29:
                        c = _window(None, bx, y - 4, False, glass=(58, 74, 88)) if bx % 10 else (60, 62, 66)
                elif style == "glass":
                    c = _window(None, bx, (y + bay * 5) % 32 // 2, _noise(x // 8, band, 9) > 0.9, glass=(60, 96, 132))
                    if bx % 16 in (0, 15) or y in (0, 1):
                        c = (150, 158, 168)  # mullions and transoms
                elif style == "plaster":
                    v = 222 + int(16 * n)
                    c = (v, v - 6, v - 18)
                    if 9 <= bx <= 22 and 7 <= y <= 24:
                        c = _window(None, bx, y - 7, lit) if bx not in (15, 16) else (240, 238, 232)
                        if y == 15:
                            c = (240, 238, 232)
                    if bx in (6, 7, 8, 23, 24, 25) and 7 <= y <= 24:
                        c = (70, 104, 78) if y % 3 else (56, 84, 62)  # shutters
                elif style == "shop":
                    c = (36, 38, 42)
                    if 2 <= bx <= 29 and 3 <= y <= 29:
                        glow = 1 if _noise(bay, 3, 4) > 0.4 else 0
                        c = (128 + 80 * glow, 120 + 70 * glow, 96 + 40 * glow) if y > 18 else _window(None, bx, y - 3, False)
                        if bay == 1 and 11 <= bx <= 20:
                            c = (70, 50, 36)  # the shop door
                else:  # parapet: a concrete cap over a band of brick
                    c = (186, 182, 176) if y < 10 else ((160, 86, 62) if (y + bx) % 7 else (140, 74, 54))
                rows[band * BAND + y][x] = c + (255,)
    return png(ATLAS_W, BAND * ATLAS_BANDS, rows)


def lane_paint_png():
    """The centre line's dash (3 m of every 8 m, 0.16 m of a 0.5 m strip): white where painted,
    clear elsewhere, so the mipmaps fade a far dash to a faint line instead of flickering."""
    rows = []
    for y in range(128):
        row = []
        for x in range(16):
            on = y < 48 and 5 <= x <= 10
            row.append((246, 246, 236, 255 if on else 0))
        rows.append(row)
    return png(16, 128, rows)


def crossing_png():
    """Zebra bars 0.5 m wide with 0.5 m gaps across a road (u across, 1 m a repeat)."""
    return png(16, 4, [[(246, 246, 240, 255 if x < 8 else 0) for x in range(16)] for _ in range(4)])


def awning_png():
    return png(16, 4, [[(236, 232, 220, 255) if (x // 4) % 2 else (255, 255, 255, 255) for x in range(16)]
                       for _ in range(4)])


def city_kit():
    """The pictures the map code builds its facades and street paint from, one quad a
    material (the map code takes the materials by name; the quads are never drawn)."""
    parts = []
    for mat in (Material("facade", (1, 1, 1), roughness=0.85, texture=facade_atlas()),
                Material("lane_paint", (1, 1, 1, 0.99), roughness=0.6, emissive=(0.08, 0.08, 0.08),
                         texture=lane_paint_png()),
                Material("crossing", (1, 1, 1, 0.99), roughness=0.6, emissive=(0.06, 0.06, 0.06),
                         texture=crossing_png()),
                Material("awning", (1, 1, 1), roughness=0.75, texture=awning_png())):
        m = Mesh()
        ids = [m.vertex(p, (0, 1, 0), uv) for p, uv in (((0, 0, 0), (0, 0)), ((1, 0, 0), (1, 0)),
                                                        ((1, 0, 1), (1, 1)), ((0, 0, 1), (0, 1)))]
        m.quad(ids[0], ids[3], ids[2], ids[1])
        parts.append((m, mat))
    return [Node("City Kit", parts=parts)]


def roof_tank():
    """A water tank on four legs, 3 m tall."""
    wood, metal = Mesh(), Mesh()
    lathe(wood, [(0.9, 1.2), (0.9, 3.0)], 8)
    lathe(metal, [(0.95, 3.0), (0.5, 3.35), (0, 3.4)], 8)
    box(metal, (0, 0.6, 0), (1.3, 1.2, 1.3))
    return [Node("Roof Tank", parts=[(wood, Material("tank_wood", (0.52, 0.38, 0.26), roughness=0.9)),
                                     (metal, Material("roof_metal", (0.38, 0.4, 0.43), metallic=0.6, roughness=0.5))])]


def roof_unit():
    """A rooftop air-conditioning unit with its fan grille."""
    body, grille = Mesh(), Mesh()
    box(body, (0, 0.55, 0), (1.8, 1.1, 1.2))
    box(grille, (0, 1.12, 0), (0.8, 0.04, 0.8))
    return [Node("Roof Unit", parts=[(body, Material("roof_metal", (0.38, 0.4, 0.43), metallic=0.6, roughness=0.5)),
                                     (grille, Material("grille", (0.12, 0.12, 0.13), roughness=0.6))])]


def antenna():
    mast = Mesh()
    lathe(mast, [(0.05, 0), (0.05, 5.0)], 4)
    for k, w in enumerate((1.2, 0.9, 0.6)):
        box(mast, (0, 3.2 + k * 0.6, 0), (w, 0.04, 0.04))
    return [Node("Antenna", parts=[(mast, Material("roof_metal", (0.38, 0.4, 0.43), metallic=0.6, roughness=0.5))])]


def chimney():
    brick, cap = Mesh(), Mesh()
    box(brick, (0, 1.0, 0), (0.8, 2.0, 0.8))
    box(cap, (0, 2.05, 0), (0.95, 0.15, 0.95))
    return [Node("Chimney", parts=[(brick, Material("chimney_brick", (0.55, 0.3, 0.24), roughness=0.9)),
                                   (cap, Material("chimney_cap", (0.3, 0.3, 0.3), roughness=0.8))])]


def bench():
    wood, iron = Mesh(), Mesh()
    for k in range(3):
        box(wood, (0, 0.45, -0.2 + k * 0.18), (1.8, 0.05, 0.14))
    for k in range(2):
        box(wood, (0, 0.65 + k * 0.18, 0.22), (1.8, 0.12, 0.04))
    for sx in (-1, 1):
        box(iron, (sx * 0.75, 0.22, 0), (0.06, 0.45, 0.5))
        box(iron, (sx * 0.75, 0.65, 0.22), (0.06, 0.5, 0.05))
    return [Node("Bench", parts=[(wood, Material("bench_wood", (0.55, 0.36, 0.2), roughness=0.85)),
                                 (iron, Material("street_iron", (0.14, 0.16, 0.15), metallic=0.7, roughness=0.5))])]


def litter_bin():
    body, lid = Mesh(), Mesh()
    lathe(body, [(0.26, 0), (0.3, 0.9)], 8)
    lathe(lid, [(0.32, 0.9), (0.32, 0.98), (0, 1.05)], 8)
    return [Node("Bin", parts=[(body, Material("bin_green", (0.16, 0.34, 0.22), metallic=0.3, roughness=0.6)),
                               (lid, Material("street_iron", (0.14, 0.16, 0.15), metallic=0.7, roughness=0.5))])]


def street_sign():
    """A pole with a round sign and a street name plate."""
    pole, face, plate = Mesh(), Mesh(), Mesh()
    cylinder(pole, (0, 1.4, 0), 0.04, 2.8, 6)
    lathe(face, [(0, 0.05), (0.32, 0.05), (0.32, 0.02)], 14, axis="x", center=(0, 2.45, 0))
    box(plate, (0.45, 2.95, 0), (0.9, 0.22, 0.03))
    return [Node("Sign", parts=[(pole, Material("sign_pole", (0.6, 0.62, 0.64), metallic=0.8, roughness=0.4)),
                                (face, Material("sign_red", (0.8, 0.1, 0.1), roughness=0.5, emissive=(0.08, 0.01, 0.01))),
                                (plate, Material("sign_blue", (0.12, 0.25, 0.55), roughness=0.5))])]


def flag():
    """A 9 m flagpole and its flag; the flag's material waves in the wind shader."""
    pole, cloth = Mesh(), Mesh()
    lathe(pole, [(0.06, 0), (0.06, 9.0), (0, 9.15)], 5)
    cols, rows = 6, 2
    ids = [[cloth.vertex((0, 8.8 - 1.2 * j / rows, 0.08 + 1.9 * i / cols), (1, 0, 0), (i / cols, j / rows))
            for i in range(cols + 1)] for j in range(rows + 1)]
    for j in range(rows):
        for i in range(cols):
            cloth.quad(ids[j][i], ids[j][i + 1], ids[j + 1][i + 1], ids[j + 1][i])
    return [Node("Flag", parts=[(pole, Material("sign_pole", (0.6, 0.62, 0.64), metallic=0.8, roughness=0.4)),
                                (cloth, Material("flag_cloth", (1, 1, 1), roughness=0.9))])]


def parked_car():
    """A parked car for the kerbside: a plain hatchback of about 150 triangles, paint tinted
    by the map."""
    paint, glass, dark = Mesh(), Mesh(), Mesh()
    # The body's section lofted nose to tail, a glasshouse box, wheels as six-sided drums.
    box(paint, (0, 0.62, 0), (1.7, 0.6, 4.0))
    box(glass, (0, 1.12, -0.25), (1.5, 0.42, 2.1))
    box(paint, (0, 1.35, -0.3), (1.46, 0.06, 1.7))
    for sx in (-1, 1):
        for z in (-1.3, 1.3):
            lathe(dark, [(0, -0.11), (0.32, -0.11), (0.32, 0.11), (0, 0.11)], 6, axis="x", center=(sx * 0.78, 0.32, z))
    return [Node("Parked Car", parts=[(paint, Material("car_paint", (1, 1, 1), metallic=0.3, roughness=0.4)),
                                      (glass, Material("car_glass", (0.1, 0.13, 0.17), roughness=0.1)),
                                      (dark, Material("car_tyre", (0.05, 0.05, 0.06), roughness=0.9))])]


def birch(seed):
    """A tall, thin tree: a pale trunk and a narrow crown of leaf clumps."""
    rng = random.Random(seed)
    trunk, leaves = Mesh(), Mesh()
    lathe(trunk, [(0.14, 0), (0.1, 5.0)], 5)
    for k in range(3):
        sphere(leaves, (rng.uniform(-0.4, 0.4), 3.8 + k * 1.3, rng.uniform(-0.4, 0.4)), 1.2 - k * 0.2, 6, 3)
    return [Node("Birch", parts=[(trunk, Material("birch_bark", (0.86, 0.84, 0.8), roughness=0.8)),
                                 (leaves, Material("leaves", (0.42, 0.6, 0.24), roughness=0.95))])]


def oak(seed):
    """A broad tree: a short thick trunk under a wide crown."""
    rng = random.Random(seed)
    trunk, leaves = Mesh(), Mesh()
    lathe(trunk, [(0.34, 0), (0.26, 3.0)], 6)
    for k in range(3):
        a = 2 * math.pi * k / 3
        sphere(leaves, (1.3 * math.cos(a), 3.7 + rng.uniform(-0.3, 0.5), 1.3 * math.sin(a)), 1.7, 7, 4)
    sphere(leaves, (0, 4.8, 0), 1.9, 7, 4)
    return [Node("Oak", parts=[(trunk, Material("bark", (0.35, 0.24, 0.16))),
                               (leaves, Material("leaves", (0.25, 0.42, 0.17), roughness=0.95))])]


def bush(seed):
    rng = random.Random(seed)
    leaves = Mesh()
    for k in range(2):
        sphere(leaves, (rng.uniform(-0.5, 0.5), 0.5, rng.uniform(-0.5, 0.5)), rng.uniform(0.7, 0.9), 6, 3)
    return [Node("Bush", parts=[(leaves, Material("bush_leaves", (0.24, 0.44, 0.2), roughness=0.95))])]


def bird():
    """A gull seen from below: two swept wings, for the flocks that circle the city."""
    wing = Mesh()
    for sx in (-1, 1):
        a = wing.vertex((0, 0, 0.15), (0, 1, 0))
        b = wing.vertex((sx * 0.55, 0.12, -0.05), (0, 1, 0))
        c = wing.vertex((0, 0, -0.2), (0, 1, 0))
        wing.tri(a, b, c) if sx > 0 else wing.tri(a, c, b)
    return [Node("Bird", parts=[(wing, Material("feathers", (0.92, 0.92, 0.9), roughness=0.9))])]


def skyline():
    """Far towers past the walls, 385 to 450 m out: boxes with lit window bands, read through
    the fog as a city beyond the map. One node a sector of the ring, placed at its middle, so
    the game can leave out the sectors behind the camera and draw each after what hides it."""
    sectors = 8
    parts = [(Mesh(), Mesh()) for _ in range(sectors)]
    rng = random.Random(11)
    for k in range(56):
        a = 2 * math.pi * (k + rng.uniform(-0.3, 0.3)) / 56
        r = rng.uniform(385, 450)
        w, d, h = rng.uniform(14, 30), rng.uniform(14, 30), rng.uniform(25, 80) * (0.6 if k % 3 else 1.0)
        sector = int((a % (2 * math.pi)) / (2 * math.pi / sectors)) % sectors
        mid = 2 * math.pi * (sector + 0.5) / sectors
        ox, oz = 420 * math.cos(mid), 420 * math.sin(mid)
        c = (r * math.cos(a) - ox, 0, r * math.sin(a) - oz)
        towers, roofs = parts[sector]
        box(towers, (c[0], h / 2 - 4, c[2]), (w, h + 8, d), uv_tile=(3.0, 3.2))
        box(roofs, (c[0], h + 0.4, c[2]), (w + 0.6, 0.8, d + 0.6))
    nodes = []
    for sector, (towers, roofs) in enumerate(parts):
        mid = 2 * math.pi * (sector + 0.5) / sectors
        nodes.append(Node("Skyline %d" % sector, translation=(420 * math.cos(mid), 0, 420 * math.sin(mid)),
                          parts=[(towers, Material("skyline", (1, 1, 1), roughness=0.9, texture=FAR_WINDOWS)),
                                 (roofs, Material("skyline_roof", (0.42, 0.43, 0.46), roughness=0.9))]))
    return [Node("Skyline", children=nodes)]


def far_windows_png():
    """One storey of a far tower: a grey wall with a window band, some windows lit."""
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            win = 3 <= y <= 10 and x % 4 != 0
            lit = _noise(x // 4, y // 16, 7) > 0.7
            row.append(((220, 196, 140, 255) if lit else (84, 100, 120, 255)) if win else (150, 150, 152, 255))
        rows.append(row)
    return png(16, 16, rows)


FAR_WINDOWS = far_windows_png()


def city_models():
    """The city kit and its props, by file name."""
    return {
        "city_kit": city_kit(), "roof_tank": roof_tank(), "roof_unit": roof_unit(), "antenna": antenna(),
        "chimney": chimney(), "bench": bench(), "bin": litter_bin(), "street_sign": street_sign(), "flag": flag(),
        "parked_car": parked_car(), "birch": birch(5), "oak": oak(8), "bush": bush(2), "bird": bird(),
        "skyline": skyline(),
    }
