"""Compares two trees of .glb files by content, not bytes (Blender's exports differ from run
to run in the last bit of a normal and in the order of vertices): the same nodes with the
same names, children and poses; the same meshes with the same primitives, materials,
vertex and index counts, bounds and morph target names; the same materials and images.
Numbers are compared to a tolerance. Prints one line per difference; exit 1 when any.

    python3 tools/art/compare_glb.py COMMITTED_DIR REBUILT_DIR
"""
import json
import os
import struct
import sys

TOLERANCE = 1e-3


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    length = struct.unpack_from("<I", data, 12)[0]
    return json.loads(data[20:20 + length])


def close(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= TOLERANCE * max(1.0, abs(a), abs(b))
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k]) for k in a)
    return a == b


def summary(j):
    """What a model is, independent of vertex order and file layout."""
    acc = j.get("accessors", [])
    mats = j.get("materials", [])

    def prim(p):
        a = acc[p["attributes"]["POSITION"]]
        return {"material": mats[p["material"]]["name"] if "material" in p else None,
                "attributes": sorted(p["attributes"]),
                "vertices": a["count"], "indices": acc[p["indices"]]["count"] if "indices" in p else 0,
                "min": a.get("min"), "max": a.get("max"), "targets": len(p.get("targets", []))}

    nodes = {}
    for n in j.get("nodes", []):
        nodes[n.get("name", "")] = {
            "children": sorted(j["nodes"][c].get("name", "") for c in n.get("children", [])),
            "translation": n.get("translation", [0, 0, 0]), "rotation": n.get("rotation", [0, 0, 0, 1]),
            "scale": n.get("scale", [1, 1, 1]),
            "mesh": j["meshes"][n["mesh"]]["name"] if "mesh" in n else None}
    meshes = {m["name"]: {"primitives": sorted((prim(p) for p in m["primitives"]), key=json.dumps),
                          "targetNames": m.get("extras", {}).get("targetNames", [])}
              for m in j.get("meshes", [])}
    materials = {m["name"]: {k: v for k, v in m.items() if k != "name"} for m in mats}
    return {"nodes": nodes, "meshes": meshes, "materials": materials,
            "images": sorted(i.get("name", "") for i in j.get("images", [])),
            "animations": sorted(a.get("name", "") for a in j.get("animations", []))}


def differences(a, b, where=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b), key=str):
            if k not in a:
                yield "%s%s: new" % (where, k)
            elif k not in b:
                yield "%s%s: gone" % (where, k)
            else:
                yield from differences(a[k], b[k], "%s%s." % (where, k))
    elif not close(a, b):
        yield "%s %s -> %s" % (where.rstrip("."), json.dumps(a)[:80], json.dumps(b)[:80])


def main(old_dir, new_dir):
    def files(d):
        return {os.path.relpath(os.path.join(r, f), d) for r, _, fs in os.walk(d) for f in fs if f.endswith(".glb")}
    old, new = files(old_dir), files(new_dir)
    found = 0
    for f in sorted(old | new):
        if f not in new:
            print("%s: not rebuilt" % f)
            continue
        if f not in old:
            print("%s: new" % f)
            found += 1
            continue
        for d in differences(summary(read(os.path.join(old_dir, f))), summary(read(os.path.join(new_dir, f)))):
            print("%s: %s" % (f, d))
            found += 1
    print("compare: %d files, %d differences" % (len(old | new), found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
