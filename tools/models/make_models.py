#!/usr/bin/env python3
"""Builds every model of the game into assets/models (run by `make models`).

Vehicles come from data/vehicles.toml: each body style gives the shape and the sizes the
physics uses (they must match content/scenes/vehicles.cpp's body table: the wheel nodes sit where
the raycast wheels are), and each vehicle adds its own details. Paint is white in the
files: materials named "paint" and "accent" take the vehicle's colours from the data.
Output is deterministic: the same sources give byte-identical files.
Usage: make_models.py [--out DIR]   (default: assets/models)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import city  # noqa: E402
from glb import write_glb  # noqa: E402
import vehicles  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "models")


def main():
    out = sys.argv[sys.argv.index("--out") + 1] if "--out" in sys.argv else OUT
    os.makedirs(out, exist_ok=True)
    models = vehicles.models(ROOT)
    models.update(city.models())
    total = 0
    for name, roots in sorted(models.items()):
        path = os.path.join(out, name + ".glb")
        write_glb(path, roots)
        total += os.path.getsize(path)
    print("models: %d files, %.2f MB in %s" % (len(models), total / 1e6, out))


if __name__ == "__main__":
    main()
