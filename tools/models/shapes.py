"""Smooth-shaded building blocks: rounded boxes, lofted panels, lathed solids, spheres."""
import math

from glb import Mesh, normalize


def rounded_box(mesh, center, size, radius, seg=2, uv_scale=None):
    """A box with its edges rounded by radius (the Minkowski sum of a smaller box and a
    sphere): flat faces, smooth rounded edges, seg samples per quarter arc."""
    r = min(radius, *(s / 2 - 1e-4 for s in size))
    inner = [s / 2 - r for s in size]
    around = []  # (angle, sign x, sign z)
    for q, (sx, sz) in enumerate(((1, 1), (-1, 1), (-1, -1), (1, -1))):
        for k in range(seg + 1):
            around.append((math.pi / 2 * (q + k / seg), sx, sz))
    around.append(around[0])
    up = []  # (elevation, sign y)
    for sy, lo, hi in ((-1, -math.pi / 2, 0), (1, 0, math.pi / 2)):
        for k in range(seg + 1):
            up.append((lo + (hi - lo) * k / seg, sy))
    cx, cy, cz = center
    rows = []
    for el, sy in up:
        row = []
        for az, sx, sz in around:
            d = (math.cos(el) * math.cos(az), math.sin(el), math.cos(el) * math.sin(az))
            p = (cx + sx * inner[0] + r * d[0], cy + sy * inner[1] + r * d[1], cz + sz * inner[2] + r * d[2])
            uv = (0.5 + (p[0] - cx) / size[0], 0.5 - (p[1] - cy) / size[1]) if uv_scale is None else (
                (p[0] + p[2]) / uv_scale, p[1] / uv_scale)
            row.append(mesh.vertex(p, d, uv))
        rows.append(row)
    for j in range(len(rows) - 1):
        for i in range(len(around) - 1):
            mesh.quad(rows[j][i], rows[j + 1][i], rows[j + 1][i + 1], rows[j][i + 1])
    for row, sy in ((rows[0], -1), (rows[-1], 1)):
        c = mesh.vertex((cx, cy + sy * size[1] / 2, cz), (0, sy, 0))
        for i in range(len(row) - 1):
            if sy > 0:
                mesh.tri(c, row[i + 1], row[i])
            else:
                mesh.tri(c, row[i], row[i + 1])


def box(mesh, center, size, uv_tile=None):
    """A sharp box with flat normals; UVs in metres / uv_tile on each face when given
    (a facade texture repeats per storey), else 0..1 per face."""
    cx, cy, cz = center
    hx, hy, hz = (s / 2 for s in size)
    faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0), hx, hz, hy), ((-1, 0, 0), (0, 0, 1), (0, 1, 0), hx, hz, hy),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0), hz, hx, hy), ((0, 0, -1), (-1, 0, 0), (0, 1, 0), hz, hx, hy),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1), hy, hx, hz), ((0, -1, 0), (1, 0, 0), (0, 0, 1), hy, hx, hz)]
    for n, u, v, dn, du, dv in faces:
        ids = []
        for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = tuple(c + n[i] * dn + u[i] * a * du + v[i] * b * dv for i, c in enumerate((cx, cy, cz)))
            if uv_tile:
                uv = ((a + 1) * du / uv_tile[0], (1 - b) * dv / uv_tile[1])
            else:
                uv = ((a + 1) / 2, (1 - b) / 2)
            ids.append(mesh.vertex(p, n, uv))
        mesh.quad(ids[0], ids[3], ids[2], ids[1])


def loft(mesh, sections, seg=3, cap=True):
    """A smooth body through cross-sections along z. Each section is (z, y_bottom, y_top,
    half_width_bottom, half_width_top, radius): a rounded trapezoid; normals are averaged
    over the surface so the panels read as one rounded shell."""
    rings = []
    for z, yb, yt, wb, wt, r in sections:
        r = max(0.005, min(r, (yt - yb) / 2 - 1e-3, min(wb, wt) - 1e-3))
        corners = [((wb - r, yb + r), -math.pi / 2, 0), ((wt - r, yt - r), 0, math.pi / 2),
                   ((-wt + r, yt - r), math.pi / 2, math.pi), ((-wb + r, yb + r), math.pi, 1.5 * math.pi)]
        ring = []
        for (ox, oy), a0, a1 in corners:
            for k in range(seg + 1):
                a = a0 + (a1 - a0) * k / seg
                ring.append((ox + r * math.cos(a), oy + r * math.sin(a), z))
        rings.append(ring)
    n = len(rings[0])
    base = len(mesh.pos)
    normals = [[0.0, 0.0, 0.0] for _ in range(len(rings) * n)]
    pts = [p for ring in rings for p in ring]
    quads = []
    for j in range(len(rings) - 1):
        for i in range(n):
            a, b = j * n + i, j * n + (i + 1) % n
            c, d = (j + 1) * n + (i + 1) % n, (j + 1) * n + i
            quads.append((a, b, c, d))
    for a, b, c, d in quads:
        for tri in ((a, b, c), (a, c, d)):
            p0, p1, p2 = (pts[t] for t in tri)
            e1 = [p1[k] - p0[k] for k in range(3)]
            e2 = [p2[k] - p0[k] for k in range(3)]
            fn = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
            for t in tri:
                for k in range(3):
                    normals[t][k] += fn[k]
    # The faces above wind so their cross products point inwards; the shell's normals face out.
    zmin = min(s[0] for s in sections)
    zlen = max(s[0] for s in sections) - zmin or 1
    for idx, p in enumerate(pts):
        mesh.vertex(p, tuple(-c for c in normals[idx]), ((p[2] - zmin) / zlen, (p[1] + 2) / 4))
    for a, b, c, d in quads:
        mesh.quad(base + a, base + d, base + c, base + b)
    if cap:
        for ring, sign in ((rings[0], -1), (rings[-1], 1)):
            cx = sum(p[0] for p in ring) / n
            cy = sum(p[1] for p in ring) / n
            c = mesh.vertex((cx, cy, ring[0][2]), (0, 0, sign))
            ids = [mesh.vertex(p, (0, 0, sign)) for p in ring]
            for i in range(n):
                if sign > 0:
                    mesh.tri(c, ids[(i + 1) % n], ids[i])
                else:
                    mesh.tri(c, ids[i], ids[(i + 1) % n])


def lathe(mesh, profile, seg=20, axis="y", center=(0, 0, 0), smooth=True):
    """A solid of revolution from a profile of (radius, height) points, around y (or x)."""
    rows = []
    m = len(profile)
    for i in range(m):
        r, h = profile[i]
        pr, ph = profile[max(i - 1, 0)]
        nr, nh = profile[min(i + 1, m - 1)]
        tr, th = nr - pr, nh - ph  # tangent in the (r, h) plane; the normal is (th, -tr)
        row = []
        for k in range(seg + 1):
            a = 2 * math.pi * k / seg
            ca, sa = math.cos(a), math.sin(a)
            if axis == "y":
                p = (center[0] + r * ca, center[1] + h, center[2] + r * sa)
                nrm = (th * ca, -tr, th * sa)
            else:
                p = (center[0] + h, center[1] + r * ca, center[2] + r * sa)
                nrm = (-tr, th * ca, th * sa)
            row.append(mesh.vertex(p, nrm if any(nrm) else (0, 1, 0), (k / seg, i / max(m - 1, 1))))
        rows.append(row)
    for j in range(m - 1):
        for k in range(seg):
            mesh.quad(rows[j][k], rows[j][k + 1], rows[j + 1][k + 1], rows[j + 1][k])


def sphere(mesh, center, radius, seg=16, rings=10):
    prof = []
    for i in range(rings + 1):
        a = -math.pi / 2 + math.pi * i / rings
        prof.append((radius * math.cos(a), radius * math.sin(a)))
    lathe(mesh, prof, seg, center=center)


def cylinder(mesh, center, radius, height, seg=12, axis="y"):
    """A capped cylinder centred on center."""
    h = height / 2
    lathe(mesh, [(0, -h), (radius, -h), (radius, -h), (radius, h), (radius, h), (0, h)], seg, axis, center)


def tube(mesh, a, b, radius, seg=8):
    """A cylinder from point a to point b (roll cages, posts, rails)."""
    d = [b[i] - a[i] for i in range(3)]
    length = math.sqrt(sum(c * c for c in d))
    t = Mesh()
    cylinder(t, (0, length / 2, 0), radius, length, seg)
    y = normalize(d)
    ref = (1, 0, 0) if abs(y[0]) < 0.9 else (0, 0, 1)
    x = normalize((ref[1] * y[2] - ref[2] * y[1], ref[2] * y[0] - ref[0] * y[2], ref[0] * y[1] - ref[1] * y[0]))
    z = (x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0])

    def move(p, n):
        return (tuple(a[i] + x[i] * p[0] + y[i] * p[1] + z[i] * p[2] for i in range(3)),
                tuple(x[i] * n[0] + y[i] * n[1] + z[i] * n[2] for i in range(3)))

    mesh.extend(t, move)


def transformed(mesh, src, offset=(0, 0, 0), yaw_deg=0.0, scale=(1, 1, 1)):
    """Appends src turned by yaw about y, scaled, then moved by offset."""
    c, s = math.cos(math.radians(yaw_deg)), math.sin(math.radians(yaw_deg))

    def move(p, n):
        px, py, pz = p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]
        nx, ny, nz = n[0] / scale[0], n[1] / scale[1], n[2] / scale[2]
        return ((offset[0] + c * px + s * pz, offset[1] + py, offset[2] - s * px + c * pz),
                (c * nx + s * nz, ny, -s * nx + c * nz))

    mesh.extend(src, move)
