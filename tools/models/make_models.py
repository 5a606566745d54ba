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
import city  # noqa: E402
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


def main():
    out = sys.argv[sys.argv.index("--out") + 1] if "--out" in sys.argv else OUT
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(ROOT, "data", "vehicles.toml"), "rb") as f:
        fleet = tomllib.load(f)["vehicle"]
    models = {"wheel": wheel()}
    for i, v in enumerate(fleet):
        models["vehicle_%02d" % i] = vehicle(v["name"], v["body"], i)
    models.update(city.models())
    total = 0
    for name, roots in sorted(models.items()):
        path = os.path.join(out, name + ".glb")
        write_glb(path, roots)
        total += os.path.getsize(path)
    print("models: %d files, %.2f MB in %s" % (len(models), total / 1e6, out))


if __name__ == "__main__":
    main()
