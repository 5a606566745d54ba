"""The game's vehicles: one model a vehicle of data/vehicles.toml and the shared wheel.

Each body style gives the shape and the sizes the physics uses (they must match
content/scenes/vehicles.cpp's body table: the wheel nodes sit where the raycast wheels are),
and each vehicle adds its own details. Paint is white in the files: materials named "paint"
and "accent" take the vehicle's colours from the data.
"""
import math
import os
import tomllib

import decals
from glb import Material, Mesh, Node, png
from shapes import box, lathe, loft, rounded_box as _rounded_box, tube


def rounded_box(mesh, center, size, radius, seg=1, uv_scale=None):
    """Bevels of one step by default: dozens of these make a car."""
    _rounded_box(mesh, center, size, radius, seg, uv_scale)

PAINT = Material("paint", (1, 1, 1), metallic=0.35, roughness=0.35)
ACCENT = Material("accent", (1, 1, 1), metallic=0.2, roughness=0.5)
GLASS = Material("glass", (0.11, 0.14, 0.18), metallic=0.0, roughness=0.05)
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
# number: a racing number on a board on each door (the buggy's on its nose); livery: the
# accent-coloured band between the wheels (decals.livery's patterns); flares: wheel arches
# swelled out in paint; company: a name along the sides; spoiler: "roof" or "ducktail".
DETAILS = {
    "Pocket Hatch": {"roof_rails": False, "spoiler": "roof"},
    "Street Coupe": {"lip": True, "livery": "stripes", "spoiler": "ducktail"},
    "Family Sedan": {"chrome_strip": True, "four_doors": True},
    "Dust Rally": {"light_bar": True, "mudflaps": True, "number": 7, "livery": "check", "flares": True},
    "Work Pickup": {"roll_bar": True, "livery": "stripes"},
    "Night Muscle": {"scoop": True, "stripes": True, "spoiler": "ducktail", "flares": True, "number": 77},
    "Courier Van": {"roof_rack": True, "company": "COURIER", "four_doors": True},
    "Canyon Buggy": {"cage": True, "number": 23},
    "Touring GT": {"wing": "low", "chrome_strip": True, "livery": "stripes"},
    "Storm Rally": {"wing": "high", "scoop": True, "light_bar": True, "mudflaps": True, "number": 11,
                    "livery": "check", "flares": True},
    "Hauler Truck": {"stacks": True, "company": "HAULER"},
    "Drift King": {"wing": "high", "stripes": True, "lip": True, "number": 86, "livery": "chevrons",
                   "flares": True},
    "Silver Arrow": {"intakes": True, "livery": "fade"},
    "Venom": {"wing": "high", "intakes": True, "lip": True, "number": 31, "livery": "chevrons"},
    "Inferno": {"wing": "low", "intakes": True, "scoop": True, "stripes": True, "livery": "fade"},
}

WHEEL_RADIUS = 0.4  # the shared wheel model; the game scales it to each body's wheel
WHEEL_WIDTH = 0.28
SUSPENSION_REST = 0.35
WHEEL_Y = -0.15


def decal(mesh, corners, normal, rect):
    """A flat picture: corners bottom-left, bottom-right, top-right, top-left as seen from
    outside; rect the atlas's (u0, v0, u1, v1), v0 at the picture's top."""
    u0, v0, u1, v1 = rect
    bl, br, tr, tl = corners
    ids = [mesh.vertex(bl, normal, (u0, v1)), mesh.vertex(br, normal, (u1, v1)),
           mesh.vertex(tr, normal, (u1, v0)), mesh.vertex(tl, normal, (u0, v0))]
    mesh.quad(ids[1], ids[2], ids[3], ids[0])


def side_decal(mesh, sx, x_at, y0, y1, z0, z1, rect=(0, 0, 1, 1), rear_to_front=False):
    """A picture on the side sx (+1 right, -1 left) lying on the panel x_at(y) gives, from
    z0 (rear) to z1 (front). It reads from outside on both sides; rear_to_front instead
    runs its u from the rear to the front on both (a band that fades backwards)."""
    xb, xt = sx * x_at(y0), sx * x_at(y1)
    rb, fb, rt, ft = (xb, y0, z0), (xb, y0, z1), (xt, y1, z0), (xt, y1, z1)
    corners = (rb, fb, ft, rt) if sx > 0 else (fb, rb, rt, ft)
    if rear_to_front and sx < 0:
        rect = (rect[2], rect[1], rect[0], rect[3])
    decal(mesh, corners, (sx, 0.08, 0), rect)


def end_decal(mesh, front, cx, cy, w, h, z, rect):
    """A picture on the front (front True, facing +z) or the back, centred on (cx, cy)."""
    x0, x1, y0, y1 = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    if front:  # seen from ahead, the car's right (+x) is on the left
        corners = ((x1, y0, z), (x0, y0, z), (x0, y1, z), (x1, y1, z))
    else:
        corners = ((x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z))
    decal(mesh, corners, (0, 0, 1 if front else -1), rect)


def arch(well, lip, sx, x, wy, z, radius, bottom, lip_radius, lip_out):
    """A wheel arch on side sx: a dark well behind the tyre (an arch over the wheel down to
    the sill) and a lip round it, the lip standing out lip_out from the panel."""
    n = 10
    arc = [(z + radius * math.cos(math.pi * k / n), wy + radius * math.sin(math.pi * k / n)) for k in range(n + 1)]
    low = min(bottom, wy)
    outline = [(z + radius, low)] + arc + [(z - radius, low)]
    nrm = (sx, 0, 0)
    c = well.vertex((sx * x, (low + wy) / 2, z), nrm)
    ids = [well.vertex((sx * x, py, pz), nrm) for pz, py in outline]
    for i in range(len(ids) - 1):
        # Wound to face outwards on either side (the order flips with the side).
        a, b = (ids[i], ids[i + 1]) if sx > 0 else (ids[i + 1], ids[i])
        well.tri(c, a, b)
    # The lip: a round section of 4 swept along the arc, one ring a point (its ends open,
    # they sink into the sill); smooth normals make the four sides read round.
    rings = []
    for k in range(n + 1):
        a = math.pi * k / n
        out = (0.0, math.sin(a), math.cos(a))  # away from the wheel's centre, in (x, y, z)
        ring = []
        for j in range(4):
            b = 2 * math.pi * j / 4 + math.pi / 4
            nx, nr = math.cos(b), math.sin(b)
            nrm = (sx * nx, out[1] * nr, out[2] * nr)
            p = (sx * (x + lip_out) + nrm[0] * lip_radius, wy + radius * out[1] + nrm[1] * lip_radius,
                 z + radius * out[2] + nrm[2] * lip_radius)
            ring.append(lip.vertex(p, nrm))
        rings.append(ring)
    for r0, r1 in zip(rings, rings[1:]):
        for j in range(4):
            a, b, c, d = r0[j], r0[(j + 1) % 4], r1[(j + 1) % 4], r1[j]
            if sx > 0:
                lip.quad(a, b, c, d)
            else:
                lip.quad(a, d, c, b)


def vehicle(name, style, index):
    half, wheel_r = BODIES[style]
    hx, hy, hz = half
    extra = DETAILS.get(name, {})
    shell = {m.name: (Mesh(), m) for m in (PAINT, ACCENT, GLASS, TRIM, CHROME, HEAD)}
    paint, accent, glass, trim, chrome, head = (shell[k][0] for k in ("paint", "accent", "glass", "trim", "chrome",
                                                                        "headlight"))
    tail, rev, marks, band, marker = Mesh(), Mesh(), Mesh(), Mesh(), Mesh()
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

    # Wheel arches, door seams, decals and the livery band (not on the buggy's open tub).
    wheel_z = (hz * 0.66, -hz * 0.64)
    arch_r = wheel_r + 0.05
    front_gap, rear_gap = wheel_z[0] - arch_r - 0.06, wheel_z[1] + arch_r + 0.06
    side_top = hx - (0.02 if style in ("pickup", "truck") else 0.04)
    flat0, flat1 = bottom + r, belt - r  # the side's flat part between its rounded edges

    def x_at(y):
        k = min(max((y - flat0) / (flat1 - flat0), 0.0), 1.0)
        return hx + (side_top - hx) * k + 0.012

    if style != "buggy":
        flared = extra.get("flares")
        for sx in (-1, 1):
            for z in wheel_z:
                arch(trim, paint if flared else trim, sx, hx + 0.006, WHEEL_Y - SUSPENSION_REST * 0.5, z, arch_r,
                     bottom, 0.045 if flared else 0.022, 0.02 if flared else 0.006)
            # The doors: seams front and back (and between two doors), a handle on each.
            door_front = min(zc1 - 0.05, front_gap - 0.02)
            door_rear = max(zc0 + 0.05, rear_gap + 0.02)
            if style == "van":
                door_front = min(door_front, zc0 + (zc1 - zc0) * 0.35 + 1.0)
            seams = [door_front, door_rear]
            # Dark posts between the side windows, where the glass reaches (not the buggy's cage).
            if style not in ("buggy",) and not extra.get("cage"):
                posts = [door_rear + 0.04] + ([(door_front + door_rear) / 2] if extra.get("four_doors") else [])
                g0, g1 = zc0 + rake_r + 0.12, zc1 - rake_f - 0.12
                for z in posts:
                    if g0 < z < g1:
                        tube(trim, (sx * (hx - 0.045), belt + 0.02, z), (sx * (roof_w + 0.0), top - 0.03, z), 0.035, 6)
            if extra.get("four_doors"):
                seams.append((door_front + door_rear) / 2)
            for z in seams:
                side_decal(trim, sx, lambda y: x_at(y) - 0.004, flat0 - 0.05, belt - 0.03, z - 0.008, z + 0.008)
            handles = [door_front - 0.3] + ([(door_front + door_rear) / 2 - 0.3] if extra.get("four_doors") else [])
            for z in handles:
                y = belt - 0.1
                box(chrome, (sx * (x_at(y) + 0.005), y, z), (0.025, 0.035, 0.16))
            if extra.get("livery"):
                rect = (0.004, 0.03, 0.996, 0.97)
                side_decal(band, sx, x_at, flat0 + 0.005, flat0 + 0.075, rear_gap, front_gap, rect, rear_to_front=True)
            if extra.get("number") is not None:
                y0 = flat0 + 0.09
                hb = min(0.4, flat1 - 0.02 - y0)
                zc = (door_front + door_rear) / 2
                side_decal(marks, sx, lambda y: x_at(y) + 0.004, y0, y0 + hb, zc - hb * 2 / 3, zc + hb * 2 / 3,
                           decals.uv_rect(decals.BOARD))
            if extra.get("company"):
                if style == "truck":
                    bed_z = (zc0 - 0.08 - hz) / 2
                    side_decal(marks, sx, lambda y: hx + 0.006, belt + 0.06, belt + 0.44, bed_z - 0.76, bed_z + 0.76,
                               decals.uv_rect(decals.NAME))
                else:
                    h = min(0.42, flat1 - flat0 - 0.06)
                    zc = (front_gap + rear_gap) / 2 if style == "van" else (door_front + door_rear) / 2
                    w = min(h * 4, (front_gap - rear_gap) - 0.2)
                    yc = (flat0 + flat1) / 2
                    side_decal(marks, sx, x_at, yc - w / 8, yc + w / 8, zc - w / 2, zc + w / 2,
                               decals.uv_rect(decals.NAME))
    elif extra.get("number") is not None:
        # The buggy's number on its nose, read from above with the front at the top.
        y, zc, hb = hy - 0.04, hz - 0.75, 0.3
        decal(marks, ((-0.2, y, zc - hb / 2), (0.2, y, zc - hb / 2), (0.2, y, zc + hb / 2), (-0.2, y, zc + hb / 2)),
              (0, 1, 0), decals.uv_rect(decals.BOARD))
    # Plates on both bumpers, the grille's mesh over the front trim.
    bumper_face = hz - 0.02 + 0.1
    end_decal(marks, False, 0, bottom + 0.12, 0.32, 0.08, -bumper_face - 0.006, decals.uv_rect(decals.PLATE))
    if style != "buggy":
        end_decal(marks, True, 0, bottom + 0.12, 0.32, 0.08, bumper_face + 0.006, decals.uv_rect(decals.PLATE))
        end_decal(marks, True, 0, bottom + 0.3, hx * 0.9 - 0.03, 0.1, hz + 0.036, decals.uv_rect(decals.GRILLE))
    # Lamp surrounds, a light strip across the tail of the low cars, exhaust tips.
    for sx in (-1, 1):
        rounded_box(trim, (sx * (hx - 0.28), light_y, hz - 0.075), (0.38, 0.15, 0.12), 0.05)
    tail_y = deck - 0.14 if style not in ("pickup", "truck") else belt - 0.15
    if low:
        rounded_box(tail, (0, tail_y, -hz + 0.025), (hx * 2 - 0.9, 0.035, 0.08), 0.015)
    if style not in ("van", "truck", "buggy"):
        pipes = (-1, 1) if style in ("muscle", "super", "coupe", "rally") else (1,)
        for sx in pipes:
            tube(chrome, (sx * (hx - 0.35), bottom + 0.05, -hz + 0.1), (sx * (hx - 0.35), bottom + 0.05, -hz - 0.05),
                 0.045, 6)
    if style == "super":
        for k in range(5):
            x = (k - 2) * (hx - 0.35) / 2
            box(trim, (x, bottom + 0.02, -hz + 0.12), (0.03, 0.12, 0.3))
        for sx in (-1, 1):
            end_decal(trim, True, sx * (hx - 0.42), bottom + 0.17, 0.34, 0.08, hz + 0.005, (0, 0, 1, 1))
    if style == "truck":
        for sx in (-1, 1):
            tube(chrome, (sx * (hx + 0.02), bottom + 0.16, -0.1), (sx * (hx + 0.02), bottom + 0.16, 1.15), 0.2, 12)
        for k in range(5):
            box(marker, ((k - 2) * 0.28, top + 0.04, zc1 - 0.25), (0.12, 0.06, 0.08))
    spoiler = extra.get("spoiler")
    if spoiler == "roof":
        rounded_box(paint, (0, top + 0.01, zc0 + 0.12), (roof_w * 2 - 0.04, 0.05, 0.26), 0.02)
        rounded_box(trim, (0, top - 0.03, zc0 + 0.06), (roof_w * 2 - 0.1, 0.05, 0.06), 0.02)
    elif spoiler == "ducktail":
        rounded_box(paint, (0, deck + 0.025, -hz + 0.16), (hx * 2 - 0.22, 0.05, 0.22), 0.02)

    track = hx - 0.08
    wy = WHEEL_Y - SUSPENSION_REST * 0.5
    wheels = [Node("Wheel FL", (-track, wy, hz * 0.66)), Node("Wheel FR", (track, wy, hz * 0.66)),
              Node("Wheel RL", (-track, wy, -hz * 0.64)), Node("Wheel RR", (track, wy, -hz * 0.64))]
    lights = [Node("Tail Lights", parts=[(tail, TAIL)]), Node("Reverse Lights", parts=[(rev, REVERSE)])]
    plate = "DM %02d" % (index + 1)
    art = decals.atlas(extra.get("number"), plate, extra.get("company"))
    parts = [shell[k] for k in ("paint", "accent", "glass", "trim", "chrome", "headlight")]
    parts.append((marks, Material("decal", (1, 1, 1), roughness=0.45, texture=png(decals.ATLAS, decals.ATLAS, art))))
    if not marker.empty():
        parts.append((marker, Material("marker_light", (1.0, 0.6, 0.1), roughness=0.3, emissive=(0.8, 0.42, 0.05))))
    if extra.get("livery"):
        # Tinted by the accent colour like "accent", a texture of its own.
        parts.append((band, Material("livery", (1, 1, 1), metallic=0.3, roughness=0.35,
                                     texture=png(128, 16, decals.livery(extra["livery"])))))
    body = Node("Body", parts=parts, children=lights)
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


def models(root):
    """Every vehicle model by file name (vehicle_NN, in the data's order) and the wheel."""
    with open(os.path.join(root, "data", "vehicles.toml"), "rb") as f:
        fleet = tomllib.load(f)["vehicle"]
    out = {"wheel": wheel()}
    for i, v in enumerate(fleet):
        out["vehicle_%02d" % i] = vehicle(v["name"], v["body"], i)
    return out
