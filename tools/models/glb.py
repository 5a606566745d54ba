"""A small writer of binary glTF 2.0 (.glb) files, standard library only.

Geometry is built in the game's own axes (x right, y up, z forward, left-handed) and
converted on writing to glTF's right-handed axes (x left): x is negated and every
triangle's winding reversed, so a modelling tool shows the model as the game does.
"""
import json
import math
import struct
import zlib


class Mesh:
    """Triangles of one material: positions, smooth normals and UVs, one each a vertex."""

    def __init__(self):
        self.pos, self.nrm, self.uv, self.idx = [], [], [], []

    def vertex(self, p, n, uv=(0.0, 0.0)):
        self.pos.append(tuple(float(c) for c in p))
        self.nrm.append(normalize(n))
        self.uv.append((float(uv[0]), float(uv[1])))
        return len(self.pos) - 1

    def tri(self, a, b, c):
        self.idx += [a, b, c]

    def quad(self, a, b, c, d):
        self.idx += [a, b, c, a, c, d]

    def extend(self, other, transform=None):
        base = len(self.pos)
        for p, n, uv in zip(other.pos, other.nrm, other.uv):
            if transform:
                p, n = transform(p, n)
            self.vertex(p, n, uv)
        self.idx += [base + i for i in other.idx]

    def empty(self):
        return not self.idx


def normalize(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v) if length > 1e-12 else (0.0, 1.0, 0.0)


def png(width, height, rgba_rows):
    """An RGBA PNG from rows of (r, g, b, a) byte tuples."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rgba_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


class Material:
    def __init__(self, name, color, metallic=0.0, roughness=0.8, emissive=(0, 0, 0), texture=None):
        self.name, self.color, self.metallic, self.roughness = name, color, metallic, roughness
        self.emissive, self.texture = emissive, texture  # texture: PNG bytes


class Node:
    def __init__(self, name, translation=(0, 0, 0), rotation=(0, 0, 0, 1), parts=None, children=None):
        self.name = name
        self.translation = translation
        self.rotation = rotation  # quaternion x, y, z, w in the game's axes
        self.parts = parts or []  # (Mesh, Material)
        self.children = children or []


def write_glb(path, roots):
    gltf = {"asset": {"version": "2.0", "generator": "drift missions tools/models"}, "scene": 0,
            "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [], "accessors": [],
            "bufferViews": [], "buffers": []}
    blob = bytearray()
    materials = {}

    def view(data, target=None):
        while len(blob) % 4:
            blob.append(0)
        v = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
        if target:
            v["target"] = target
        blob.extend(data)
        gltf["bufferViews"].append(v)
        return len(gltf["bufferViews"]) - 1

    def accessor(values, kind, comp=5126, target=34962, bounds=False):
        width = {"VEC3": 3, "VEC2": 2, "SCALAR": 1}[kind]
        fmt = "<%d%s" % (len(values) * width, "f" if comp == 5126 else "I")
        flat = [c for v in values for c in v] if width > 1 else list(values)
        a = {"bufferView": view(struct.pack(fmt, *flat), target), "componentType": comp, "count": len(values),
             "type": kind}
        if bounds:
            a["min"] = [min(v[i] for v in values) for i in range(width)]
            a["max"] = [max(v[i] for v in values) for i in range(width)]
        gltf["accessors"].append(a)
        return len(gltf["accessors"]) - 1

    def material(m):
        if m.name in materials:
            return materials[m.name]
        pbr = {"baseColorFactor": list(m.color) + ([1.0] if len(m.color) == 3 else []),
               "metallicFactor": m.metallic, "roughnessFactor": m.roughness}
        if m.texture:
            gltf.setdefault("images", []).append({"bufferView": view(m.texture), "mimeType": "image/png"})
            gltf.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}])
            gltf.setdefault("textures", []).append({"sampler": 0, "source": len(gltf["images"]) - 1})
            pbr["baseColorTexture"] = {"index": len(gltf["textures"]) - 1}
        out = {"name": m.name, "pbrMetallicRoughness": pbr, "emissiveFactor": list(m.emissive)}
        if len(m.color) == 4 and m.color[3] < 1:
            out["alphaMode"] = "BLEND"
        gltf["materials"].append(out)
        materials[m.name] = len(gltf["materials"]) - 1
        return materials[m.name]

    def mesh(parts):
        prims = []
        for mesh_, mat in parts:
            if mesh_.empty():
                continue
            pos = [(-p[0], p[1], p[2]) for p in mesh_.pos]
            nrm = [(-n[0], n[1], n[2]) for n in mesh_.nrm]
            idx = []
            for i in range(0, len(mesh_.idx), 3):
                a, b, c = mesh_.idx[i:i + 3]
                idx += [a, c, b]
            prims.append({"attributes": {"POSITION": accessor(pos, "VEC3", bounds=True),
                                         "NORMAL": accessor(nrm, "VEC3"),
                                         "TEXCOORD_0": accessor(mesh_.uv, "VEC2")},
                          "indices": accessor(idx, "SCALAR", comp=5125, target=34963),
                          "material": material(mat)})
        gltf["meshes"].append({"primitives": prims})
        return len(gltf["meshes"]) - 1

    def node(n):
        out = {"name": n.name}
        t = n.translation
        if any(t):
            out["translation"] = [-t[0], t[1], t[2]]
        x, y, z, w = n.rotation
        if (x, y, z) != (0, 0, 0):
            out["rotation"] = [x, -y, -z, w]  # the same turn seen in the mirrored axes
        if n.parts:
            out["mesh"] = mesh(n.parts)
        gltf["nodes"].append(out)
        i = len(gltf["nodes"]) - 1
        kids = [node(c) for c in n.children]
        if kids:
            gltf["nodes"][i]["children"] = kids
        return i

    gltf["scenes"][0]["nodes"] = [node(r) for r in roots]
    while len(blob) % 4:
        blob.append(0)
    gltf["buffers"] = [{"byteLength": len(blob)}]
    js = json.dumps(gltf, separators=(",", ":")).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    total = 12 + 8 + len(js) + 8 + len(blob)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, total))
        f.write(struct.pack("<II", len(js), 0x4E4F534A) + js)
        f.write(struct.pack("<II", len(blob), 0x004E4942) + bytes(blob))
