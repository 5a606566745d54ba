"""The map's scenery for make_models.py: buildings, street props, trees, the mission
props (arches, power boxes, spheres, gifts, coins, gates), the garage's turntable and the
horizon. Every model is built from the shapes in shapes.py; the same sources give the
same bytes.
"""
import math
import random

from glb import Material, Mesh, Node, png
from shapes import box, cylinder, lathe, rounded_box as _rounded_box, sphere, transformed


def rounded_box(mesh, center, size, radius, seg=1, uv_scale=None):
    """Bevels of one step by default: dozens of these make a street."""
    _rounded_box(mesh, center, size, radius, seg, uv_scale)

def facade_png():
    """One storey, one bay: wall, a framed window with a sill (tinted by the wall colour)."""
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            frame = 6 <= x <= 25 and 5 <= y <= 24
            pane = 8 <= x <= 23 and 7 <= y <= 22
            if pane:
                shine = 40 if (x + y) % 19 < 3 else 0
                v = 60 + y * 2 + shine
                row.append((min(v, 255) // 2, min(v + 20, 255) // 2 + 20, min(v + 60, 255) // 2 + 50, 255))
            elif frame or (y in (25, 26) and 5 <= x <= 26):
                row.append((200, 200, 205, 255))
            else:
                n = (x * 7 + y * 13) % 11
                row.append((235 - n, 232 - n, 226 - n, 255))
        rows.append(row)
    return png(32, 32, rows)


WALL_TEX = Material("wall", (1, 1, 1), roughness=0.9, texture=None)
ROOF = Material("roof", (0.35, 0.33, 0.32), roughness=0.9)
DOOR = Material("door", (0.3, 0.22, 0.16), roughness=0.7)


def building(kind, size):
    """A building of nominal size (the game scales it to each collider): a textured
    facade, a roof, a door; houses get a pitched roof, shops an awning and a sign."""
    wall_mat = Material("wall", (1, 1, 1), roughness=0.9, texture=FACADE)
    wall, roof, door, extra = Mesh(), Mesh(), Mesh(), Mesh()
    sx, sy, sz = size
    box(wall, (0, sy / 2, 0), size, uv_tile=(3.0, 3.0))
    parts = [(wall, wall_mat), (roof, ROOF), (door, DOOR)]
    if kind == "house":
        # A pitched roof over the walls, gable ends along z.
        ridge = sy + sx * 0.35
        for side in (-1, 1):
            n = (side * (ridge - sy), sx / 2, 0)
            a = roof.vertex((side * (sx / 2 + 0.4), sy - 0.1, -sz / 2 - 0.4), n)
            b = roof.vertex((0, ridge, -sz / 2 - 0.4), n)
            c = roof.vertex((0, ridge, sz / 2 + 0.4), n)
            d = roof.vertex((side * (sx / 2 + 0.4), sy - 0.1, sz / 2 + 0.4), n)
            roof.quad(a, b, c, d)
        for end in (-1, 1):
            n = (0, 0, end)
            a = extra.vertex((-sx / 2, sy, end * sz / 2), n)
            b = extra.vertex((sx / 2, sy, end * sz / 2), n)
            c = extra.vertex((0, ridge - 0.3, end * sz / 2), n)
            extra.tri(a, b, c)
        box(roof, (sx * 0.25, ridge - 0.3, sz * 0.2), (0.7, 1.6, 0.7))  # chimney
        parts.append((extra, Material("gable", (0.92, 0.9, 0.86), roughness=0.9)))
    else:
        box(roof, (0, sy + 0.2, 0), (sx + 0.3, 0.4, sz + 0.3))
        box(roof, (sx * 0.2, sy + 0.9, -sz * 0.15), (2.2, 1.2, 2.0))  # plant room
    box(door, (0, 1.1, sz / 2 + 0.03), (1.6, 2.2, 0.1))
    if kind == "shop":
        awning = Mesh()
        rounded_box(awning, (0, 3.0, sz / 2 + 0.8), (sx * 0.8, 0.15, 1.6), 0.06)
        sign = Mesh()
        rounded_box(sign, (0, sy - 0.7, sz / 2 + 0.15), (sx * 0.6, 0.9, 0.2), 0.05)
        glass = Mesh()
        box(glass, (0, 1.3, sz / 2 + 0.04), (sx * 0.75, 2.0, 0.06))
        parts += [(awning, Material("awning", (0.85, 0.22, 0.18), roughness=0.7)),
                  (sign, Material("sign", (0.95, 0.85, 0.3), emissive=(0.45, 0.38, 0.1))),
                  (glass, Material("shop_window", (0.1, 0.14, 0.18), roughness=0.1))]
    return [Node("Building", parts=parts)]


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


FACADE = facade_png()


def models():
    """Every scenery model by file name."""
    return {
        "house": building("house", (10, 6, 8)), "shop": building("shop", (14, 5, 10)),
        "block_low": building("block", (12, 9, 12)), "block_mid": building("block", (14, 15, 14)),
        "block_tall": building("block", (16, 24, 16)),
        "tree": tree(3), "pine": pine(), "lamp_post": lamp_post(), "fence": fence(), "cone": cone(),
        "barrier": barrier(), "ramp": ramp(), "arch": arch(), "power_box": power_box(),
        "energy_sphere": energy_sphere(), "gift": gift(), "coin": coin(), "checkpoint_gate": checkpoint_gate(),
        "turntable": turntable(), "hills": hills(),
    }
