#!/usr/bin/env python3
"""Builds every model of the game into assets/models (run by `make models`).

Vehicles come from data/vehicles.toml: each body style gives the shape and the sizes the
physics uses (they must match content/scenes/vehicles.cpp's body table: the wheel nodes sit where
the raycast wheels are), and each vehicle adds its own details. Paint is white in the
files: materials named "paint" and "accent" take the vehicle's colours from the data.
Output is deterministic: the same sources give byte-identical files.
Usage: make_models.py [--out DIR]   (default: assets/models)
"""
import math
import os
import random
import sys
import tomllib

sys.path.insert(0, os.path.dirname(__file__))
from glb import Material, Mesh, Node, png, write_glb  # noqa: E402
from shapes import box, cylinder, lathe, loft, rounded_box as _rounded_box, sphere, transformed, tube  # noqa: E402


def rounded_box(mesh, center, size, radius, seg=1, uv_scale=None):
    """Bevels of one step by default: dozens of these make a car and a street."""
    _rounded_box(mesh, center, size, radius, seg, uv_scale)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "models")

PAINT = Material("paint", (1, 1, 1), metallic=0.35, roughness=0.35)
ACCENT = Material("accent", (1, 1, 1), metallic=0.2, roughness=0.5)
GLASS = Material("glass", (0.07, 0.09, 0.12), metallic=0.0, roughness=0.08)
TRIM = Material("trim", (0.05, 0.05, 0.06), roughness=0.75)
CHROME = Material("chrome", (0.82, 0.83, 0.86), metallic=1.0, roughness=0.2)
HEAD = Material("headlight", (1, 0.97, 0.86), roughness=0.1, emissive=(0.9, 0.86, 0.62))
TAIL = Material("taillight", (0.55, 0.03, 0.02), roughness=0.2, emissive=(0.3, 0.0, 0.0))
REVERSE = Material("reverse_light", (0.85, 0.85, 0.85), roughness=0.2)
RUBBER = Material("rubber", (0.045, 0.045, 0.05), roughness=0.92)
RIM = Material("rim", (0.72, 0.73, 0.76), metallic=0.9, roughness=0.3)

# Chassis half extents (m) and wheel radius per body style, as content/scenes/vehicles.cpp has them.
BODIES = {
    "hatch": ((0.82, 0.38, 1.85), 0.34), "coupe": ((0.90, 0.34, 2.15), 0.36),
    "sedan": ((0.90, 0.38, 2.30), 0.36), "muscle": ((0.95, 0.38, 2.30), 0.40),
    "rally": ((0.88, 0.40, 2.05), 0.38), "pickup": ((0.98, 0.45, 2.55), 0.42),
    "van": ((0.98, 0.55, 2.45), 0.38), "truck": ((1.10, 0.55, 2.90), 0.50),
    "buggy": ((0.85, 0.30, 1.75), 0.44), "super": ((0.98, 0.30, 2.25), 0.37),
}
# The cabin of each style: (rear z, front z as fractions of the half length, height m,
# tumblehome: the roof's half width as a fraction of the body's).
CABINS = {
    "hatch": (-0.95, 0.35, 0.62, 0.82), "coupe": (-0.62, 0.22, 0.50, 0.80),
    "sedan": (-0.55, 0.30, 0.58, 0.82), "muscle": (-0.58, 0.12, 0.50, 0.80),
    "rally": (-0.70, 0.25, 0.60, 0.82), "pickup": (-0.18, 0.40, 0.70, 0.86),
    "van": (-0.97, 0.55, 0.95, 0.92), "truck": (0.25, 0.97, 1.10, 0.9),
    "buggy": (-0.45, 0.25, 0.55, 0.8), "super": (-0.45, 0.25, 0.40, 0.72),
}
# Each vehicle's own details, by name (anything absent takes its style's defaults).
DETAILS = {
    "Pocket Hatch": {"roof_rails": False},
    "Street Coupe": {"lip": True},
    "Family Sedan": {"chrome_strip": True},
    "Dust Rally": {"light_bar": True, "mudflaps": True},
    "Work Pickup": {"roll_bar": True},
    "Night Muscle": {"scoop": True, "stripes": True},
    "Courier Van": {"roof_rack": True},
    "Canyon Buggy": {"cage": True},
    "Touring GT": {"wing": "low", "chrome_strip": True},
    "Storm Rally": {"wing": "high", "scoop": True, "light_bar": True, "mudflaps": True},
    "Hauler Truck": {"stacks": True},
    "Drift King": {"wing": "high", "stripes": True, "lip": True},
    "Silver Arrow": {"intakes": True},
    "Venom": {"wing": "high", "intakes": True, "lip": True},
    "Inferno": {"wing": "low", "intakes": True, "scoop": True, "stripes": True},
}

WHEEL_RADIUS = 0.4  # the shared wheel model; the game scales it to each body's wheel
WHEEL_WIDTH = 0.28
SUSPENSION_REST = 0.35
WHEEL_Y = -0.15


def vehicle(name, style, index):
    half, wheel_r = BODIES[style]
    hx, hy, hz = half
    extra = DETAILS.get(name, {})
    shell = {m.name: (Mesh(), m) for m in (PAINT, ACCENT, GLASS, TRIM, CHROME, HEAD)}
    paint, accent, glass, trim, chrome, head = (shell[k][0] for k in ("paint", "accent", "glass", "trim", "chrome",
                                                                        "headlight"))
    tail, rev = Mesh(), Mesh()
    c_rear, c_front, c_h, tumble = CABINS[style]
    low = style in ("super", "coupe", "muscle")
    bottom = -hy + 0.06
    belt = hy
    hood = hy - (0.12 if low else 0.06)
    deck = hy - (0.04 if style in ("sedan", "coupe", "muscle") else 0.0)
    nose = bottom + (hy * 2) * (0.42 if low else 0.55)
    r = 0.12 if style != "van" else 0.16
    zc0, zc1 = c_rear * hz, c_front * hz
    if style == "buggy":
        # A tub on a frame: low sides, the cage above.
        loft(paint, [(-hz, bottom + 0.12, hy - 0.1, hx - 0.2, hx - 0.25, 0.1), (-hz + 0.25, bottom, hy, hx - 0.05, hx - 0.1, r),
                     (hz - 0.5, bottom, hy - 0.05, hx - 0.05, hx - 0.12, r), (hz, bottom + 0.18, hy - 0.25, hx - 0.3, hx - 0.35, 0.1)])
    elif style in ("pickup", "truck"):
        loft(paint, [(-hz, bottom + 0.05, belt - 0.02, hx - 0.04, hx - 0.05, r), (-hz + 0.1, bottom, belt, hx, hx - 0.02, r),
                     (hz - 0.25, bottom, belt, hx, hx - 0.02, r), (hz - 0.02, bottom + 0.08, nose + 0.1, hx - 0.08, hx - 0.1, r)])
        # The load bed: floor and walls behind the cabin.
        bed_front = zc0 - 0.08
        bed_len = bed_front + hz
        rounded_box(accent if style == "truck" else paint, (0, belt + 0.22, (bed_front - hz) / 2 - 0.0),
                    (hx * 2 - 0.04, 0.08, bed_len), 0.03)
        for sx in (-1, 1):
            rounded_box(paint, (sx * (hx - 0.05), belt + 0.25, (bed_front - hz) / 2), (0.1, 0.5, bed_len), 0.04)
        rounded_box(paint, (0, belt + 0.25, -hz + 0.05), (hx * 2 - 0.1, 0.5, 0.1), 0.04)
    else:
        z_hood = zc1 + 0.25
        sections = [(-hz, bottom + 0.1, deck - 0.08, hx - 0.1, hx - 0.14, r),
                    (-hz + 0.12, bottom + 0.02, deck, hx - 0.03, hx - 0.06, r),
                    (-hz + 0.4, bottom, deck, hx, hx - 0.04, r),
                    (zc1, bottom, belt, hx, hx - 0.04, r),
                    (z_hood, bottom, hood, hx, hx - 0.05, r),
                    (hz - 0.3, bottom, nose + (hood - nose) * 0.35, hx - 0.02, hx - 0.08, r),
                    (hz - 0.05, bottom + 0.06, nose, hx - 0.1, hx - 0.16, r * 0.8)]
        sections.sort(key=lambda s: s[0])
        loft(paint, sections)
    # The greenhouse: glass with a painted roof over it.
    roof_w = hx * tumble
    top = belt + c_h
    if style == "buggy" or extra.get("cage"):
        for sx in (-1, 1):
            x0, x1 = sx * (hx - 0.15), sx * (roof_w - 0.05)
            tube(chrome if style != "buggy" else trim, (x0, belt, zc1), (x1, top, zc1 - 0.35), 0.04)
            tube(trim, (x0, belt, zc0), (x1, top, zc0 + 0.15), 0.04)
            tube(trim, (x1, top, zc1 - 0.35), (x1, top, zc0 + 0.15), 0.04)
        tube(trim, (-roof_w + 0.05, top, zc1 - 0.35), (roof_w - 0.05, top, zc1 - 0.35), 0.04)
        tube(trim, (-roof_w + 0.05, top, zc0 + 0.15), (roof_w - 0.05, top, zc0 + 0.15), 0.04)
        # Seats.
        for sx in (-1, 1):
            rounded_box(trim, (sx * 0.35, belt + 0.05, zc0 + 0.3), (0.45, 0.5, 0.12), 0.05)
    else:
        rake_f = 0.55 if low else 0.4
        rake_r = 0.5 if style in ("coupe", "super", "muscle") else (0.15 if style in ("van", "hatch") else 0.35)
        if style in ("pickup", "truck"):
            rake_f, rake_r = (0.25, 0.05)
        glass_sections = [(zc0, belt - 0.02, belt + 0.05, hx - 0.05, hx - 0.08, 0.05),
                          (zc0 + rake_r, belt - 0.02, top - 0.02, hx - 0.06, roof_w, 0.1),
                          (zc1 - rake_f, belt - 0.02, top - 0.02, hx - 0.06, roof_w, 0.1),
                          (zc1, belt - 0.02, belt + 0.05, hx - 0.05, hx - 0.08, 0.05)]
        loft(glass, glass_sections)
        roof_len = (zc1 - rake_f) - (zc0 + rake_r)
        rounded_box(paint, (0, top - 0.01, (zc1 - rake_f + zc0 + rake_r) / 2), (roof_w * 2 + 0.02, 0.06, roof_len + 0.08), 0.03)
        # Pillars between the windscreen and the side windows.
        for sx in (-1, 1):
            tube(paint, (sx * (hx - 0.07), belt, zc1 - 0.02), (sx * (roof_w - 0.02), top - 0.02, zc1 - rake_f), 0.035, 6)
            tube(paint, (sx * (hx - 0.07), belt, zc0 + 0.02), (sx * (roof_w - 0.02), top - 0.02, zc0 + rake_r), 0.05, 6)
            # Mirrors.
            rounded_box(paint, (sx * (hx + 0.06), belt + 0.12, zc1 - 0.15), (0.16, 0.1, 0.08), 0.03)
    # Bumpers, grille, sills.
    bumper = trim if style in ("rally", "pickup", "truck", "van", "buggy") else accent
    rounded_box(bumper, (0, bottom + 0.12, hz - 0.02), (hx * 2 - 0.1, 0.22, 0.2), 0.07)
    rounded_box(bumper, (0, bottom + 0.12, -hz + 0.02), (hx * 2 - 0.1, 0.22, 0.2), 0.07)
    if style != "buggy":
        rounded_box(trim, (0, bottom + 0.3, hz - 0.0), (hx * 0.9, 0.14, 0.06), 0.02)
        for sx in (-1, 1):
            rounded_box(trim, (sx * (hx - 0.02), bottom + 0.04, 0), (0.06, 0.08, hz * 1.1), 0.02)
    # Lights: head at the nose corners, tail and reverse at the back.
    light_y = (nose + bottom) / 2 + 0.12 if style not in ("pickup", "truck", "van") else nose - 0.05
    for sx in (-1, 1):
        rounded_box(head, (sx * (hx - 0.28), light_y, hz - 0.06), (0.34, 0.11, 0.12), 0.04)
        rounded_box(tail, (sx * (hx - 0.22), deck - 0.14 if style not in ("pickup", "truck") else belt - 0.15,
                           -hz + 0.03), (0.3, 0.1, 0.1), 0.03)
        rounded_box(rev, (sx * (hx - 0.5), deck - 0.14 if style not in ("pickup", "truck") else belt - 0.15,
                          -hz + 0.03), (0.1, 0.08, 0.08), 0.02)
    # The vehicle's own details.
    if extra.get("scoop"):
        rounded_box(trim, (0, hood + 0.06, (zc1 + hz) / 2), (0.5, 0.12, 0.7), 0.05)
    if extra.get("stripes"):
        for sx in (-1, 1):
            rounded_box(accent, (sx * 0.16, hood + 0.005, (zc1 + hz) / 2 + 0.05), (0.16, 0.02, hz - zc1 - 0.2), 0.01)
            rounded_box(accent, (sx * 0.16, top + 0.025, (zc0 + zc1) / 2), (0.16, 0.02, (zc1 - zc0) * 0.5), 0.01)
    wing = extra.get("wing") or ("high" if style in ("rally",) else None)
    if wing:
        h = 0.32 if wing == "high" else 0.12
        for sx in (-1, 1):
            rounded_box(trim, (sx * (hx - 0.3), deck + h / 2, -hz + 0.25), (0.06, h, 0.12), 0.02)
        rounded_box(accent, (0, deck + h + 0.03, -hz + 0.22), (hx * 2 - 0.1, 0.06, 0.32), 0.025)
    if extra.get("lip"):
        rounded_box(accent, (0, bottom - 0.02, hz - 0.05), (hx * 2 - 0.2, 0.04, 0.2), 0.015)
    if extra.get("intakes"):
        for sx in (-1, 1):
            rounded_box(trim, (sx * (hx + 0.0), bottom + 0.25, -0.2), (0.06, 0.2, 0.7), 0.03)
    if extra.get("chrome_strip"):
        for sx in (-1, 1):
            rounded_box(chrome, (sx * (hx + 0.005), belt - 0.06, (zc0 + zc1) / 2), (0.02, 0.03, (zc1 - zc0) + 0.4), 0.01)
    if extra.get("light_bar"):
        rounded_box(trim, (0, top + 0.07, zc1 - 0.55), (roof_w * 1.6, 0.08, 0.1), 0.03)
        for k in range(4):
            rounded_box(head, (-roof_w * 0.6 + k * roof_w * 0.4, top + 0.07, zc1 - 0.49), (0.14, 0.08, 0.03), 0.01)
    if extra.get("mudflaps"):
        for sx in (-1, 1):
            for z in (hz * 0.66 - 0.55, -hz * 0.64 - 0.55):
                rounded_box(trim, (sx * (hx - 0.15), bottom + 0.05, z), (0.3, 0.3, 0.03), 0.01)
    if extra.get("roof_rack") or extra.get("roof_rails") is None and style == "hatch":
        for sx in (-1, 1):
            tube(chrome, (sx * roof_w * 0.85, top + 0.06, zc0 + 0.5), (sx * roof_w * 0.85, top + 0.06, zc1 - 0.7), 0.025, 6)
    if extra.get("roll_bar"):
        for sx in (-1, 1):
            tube(chrome, (sx * (hx - 0.1), belt + 0.45, zc0 - 0.15), (sx * (hx - 0.1), belt + 0.75, zc0 - 0.15), 0.04)
        tube(chrome, (-(hx - 0.1), belt + 0.75, zc0 - 0.15), (hx - 0.1, belt + 0.75, zc0 - 0.15), 0.04)
    if extra.get("stacks"):
        for sx in (-1, 1):
            tube(chrome, (sx * (hx - 0.1), belt, zc0 - 0.12), (sx * (hx - 0.1), top + 0.5, zc0 - 0.12), 0.07, 10)

    track = hx - 0.08
    wy = WHEEL_Y - SUSPENSION_REST * 0.5
    wheels = [Node("Wheel FL", (-track, wy, hz * 0.66)), Node("Wheel FR", (track, wy, hz * 0.66)),
              Node("Wheel RL", (-track, wy, -hz * 0.64)), Node("Wheel RR", (track, wy, -hz * 0.64))]
    lights = [Node("Tail Lights", parts=[(tail, TAIL)]), Node("Reverse Lights", parts=[(rev, REVERSE)])]
    body = Node("Body", parts=[shell[k] for k in ("paint", "accent", "glass", "trim", "chrome", "headlight")],
                children=lights)
    return [Node("Vehicle", children=[body] + wheels)]


def wheel():
    tyre, rim = Mesh(), Mesh()
    r, w = WHEEL_RADIUS, WHEEL_WIDTH
    inner = r * 0.66
    # The tyre's section: tread, rounded shoulders, sidewalls down to the rim (x is the axle).
    prof = [(inner, -w / 2), (r * 0.88, -w / 2), (r * 0.97, -w / 2 + 0.02), (r, -w / 2 + 0.06), (r, w / 2 - 0.06),
            (r * 0.97, w / 2 - 0.02), (r * 0.88, w / 2), (inner, w / 2)]
    lathe(tyre, prof, 18, axis="x")
    lathe(tyre, [(inner, w / 2), (inner, -w / 2)], 18, axis="x")
    # The rim: a dished disc, a hub and five spokes facing +x (the outside of a right wheel).
    lathe(rim, [(inner, w / 2 - 0.03), (inner * 0.93, w / 2 - 0.05), (inner * 0.93, -w / 4)], 18, axis="x")
    lathe(rim, [(0, w / 2 - 0.02), (0.07, w / 2 - 0.02), (0.09, w / 2 - 0.06), (0.09, -w / 4)], 8, axis="x")
    for k in range(5):
        a = 2 * math.pi * k / 5
        end = (w / 2 - 0.06, inner * 0.9 * math.cos(a), inner * 0.9 * math.sin(a))
        tube(rim, (w / 2 - 0.05, 0.06 * math.cos(a), 0.06 * math.sin(a)), end, 0.035, 4)
    return [Node("Wheel", parts=[(tyre, RUBBER), (rim, RIM)])]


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


def main():
    out = sys.argv[sys.argv.index("--out") + 1] if "--out" in sys.argv else OUT
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(ROOT, "data", "vehicles.toml"), "rb") as f:
        fleet = tomllib.load(f)["vehicle"]
    models = {"wheel": wheel()}
    for i, v in enumerate(fleet):
        models["vehicle_%02d" % i] = vehicle(v["name"], v["body"], i)
    models.update({
        "house": building("house", (10, 6, 8)), "shop": building("shop", (14, 5, 10)),
        "block_low": building("block", (12, 9, 12)), "block_mid": building("block", (14, 15, 14)),
        "block_tall": building("block", (16, 24, 16)),
        "tree": tree(3), "pine": pine(), "lamp_post": lamp_post(), "fence": fence(), "cone": cone(),
        "barrier": barrier(), "ramp": ramp(), "arch": arch(), "power_box": power_box(),
        "energy_sphere": energy_sphere(), "gift": gift(), "coin": coin(), "checkpoint_gate": checkpoint_gate(),
        "turntable": turntable(), "hills": hills(),
    })
    total = 0
    for name, roots in sorted(models.items()):
        path = os.path.join(out, name + ".glb")
        write_glb(path, roots)
        total += os.path.getsize(path)
    print("models: %d files, %.2f MB in %s" % (len(models), total / 1e6, out))


if __name__ == "__main__":
    main()
