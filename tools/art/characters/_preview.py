# Renders a built customer from the front, the side and a three-quarter view into one
# PNG each (Workbench, flat studio light): a quick look while editing the scripts.
import math

import bpy
from mathutils import Vector


def render(path, frame=None, action=None, views=((0, 1.6), (45, 1.6), (90, 1.6)), target_y=1.3, size=(360, 640)):
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.color_type = "TEXTURE"
    scene.display.shading.show_cavity = False
    scene.render.resolution_x, scene.render.resolution_y = size
    scene.render.film_transparent = False
    arm = bpy.data.objects.get("Rig")
    if action and arm:
        arm.animation_data.action = bpy.data.actions[action]
        for t in arm.animation_data.nla_tracks:
            t.mute = True
    if frame is not None:
        scene.frame_set(frame)
    cam_data = bpy.data.cameras.new("Preview")
    cam = bpy.data.objects.new("Preview", cam_data)
    bpy.context.collection.objects.link(cam)
    scene.camera = cam
    out = []
    for i, (yaw, dist) in enumerate(views):
        a = math.radians(yaw)
        # Game space: the face looks along +z; Blender's -y.
        target = Vector((0, 0, target_y))
        cam.location = target + Vector((-math.sin(a) * dist * 2.6, -math.cos(a) * dist * 2.6, 0.3))
        d = target - cam.location
        cam.rotation_euler = d.to_track_quat("-Z", "Y").to_euler()
        cam_data.lens = 50
        p = path.replace(".png", f"_{i}.png")
        scene.render.filepath = p
        bpy.ops.render.render(write_still=True)
        out.append(p)
    bpy.data.objects.remove(cam)
    if action and arm:
        arm.animation_data.action = None
    return out
