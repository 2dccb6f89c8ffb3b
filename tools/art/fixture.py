"""The loader's test model (assets/test/fixture.glb): a node tree (Base > Post > Knob),
a textured, coloured box on Post with a shape key "press", and a metal on Knob.
The tests check the names, counts and materials listed here."""
import os
import sys

import bmesh

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

common.reset()
base = common.empty("Base", location=(0.5, 0, 0))
checker = common.painted_image("checker", 4, 4, lambda x, y: (1, 1, 1, 1) if (x + y) % 2 else (0.2, 0.4, 1.0, 1))
post = common.mesh_object("Post", common.bm_box((0.2, 0.2, 1.0)), common.material("Painted", (1, 1, 1), image=checker),
                          parent=base, location=(0, 0, 0.5), smooth=False)
key_basis = post.shape_key_add(name="Basis")
press = post.shape_key_add(name="press")
for v in press.data:
    if v.co.z > 0:
        v.co.z -= 0.25
knob = common.mesh_object("Knob", common.bm_sphere(0.15, 12, 8), common.material("Steel", (0.8, 0.8, 0.85),
                          metallic=1.0, roughness=0.25), parent=post, location=(0, 0, 0.65))
common.export("test/fixture", budget=400)
