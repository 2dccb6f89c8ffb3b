# The customers' skeleton, skinned body and clips. Game model space throughout (see
# customers.py); the rest pose is seated on the chair, feet on the floor (y = -0.545).
import math

import bpy
from mathutils import Matrix, Quaternion, Vector

from _shapes import Part, make_object, sphere, to_blender, to_game, tube

FPS = 30
FLOOR = -0.545

# name, parent, head, tail (seated rest pose). Sides: ".R" is the customer's right, +x.
def bones(look):
    w = look.build
    out = [
        ("Root", None, (0, 0, 0), (0, 0.1, 0)),
        ("Hips", "Root", (0, 0.12, 0), (0, 0.5, 0)),
        ("Spine", "Hips", (0, 0.5, 0), (0, 1.05, 0)),
        ("Chest", "Spine", (0, 1.05, 0), (0, 1.68, 0)),
        ("Neck", "Chest", (0, 1.68, -0.02), (0, 1.98, -0.02)),
        ("Head", "Neck", (0, 1.98, -0.02), (0, 2.66, -0.02)),
    ]
    for side, s in (("R", 1), ("L", -1)):
        out += [
            (f"Shoulder.{side}", "Chest", (0.07 * s, 1.56, 0), (0.3 * s * w, 1.58, 0)),
            (f"UpperArm.{side}", f"Shoulder.{side}", (0.3 * s * w, 1.58, 0), (0.38 * s * w, 1.08, 0.0)),
            (f"Forearm.{side}", f"UpperArm.{side}", (0.38 * s * w, 1.08, 0.0), (0.3 * s, 0.55, 0.34)),
            (f"Hand.{side}", f"Forearm.{side}", (0.3 * s, 0.55, 0.34), (0.28 * s, 0.49, 0.52)),
            (f"Thigh.{side}", "Hips", (0.16 * s, 0.12, 0), (0.18 * s, 0.12, 0.62)),
            (f"Shin.{side}", f"Thigh.{side}", (0.18 * s, 0.12, 0.62), (0.18 * s, -0.455, 0.62)),
            (f"Foot.{side}", f"Shin.{side}", (0.18 * s, -0.455, 0.62), (0.18 * s, -0.5, 0.8)),
        ]
    return out


def build_armature(look):
    data = bpy.data.armatures.new("Rig")
    arm = bpy.data.objects.new("Rig", data)
    bpy.context.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for name, parent, head, tail in bones(look):
        eb = data.edit_bones.new(name)
        eb.head, eb.tail = to_blender(head), to_blender(tail)
        eb.align_roll(to_blender((0, 0, 1)) if abs(Vector(tail)[1] - Vector(head)[1]) > 0.3 else to_blender((0, 1, 0)))
        if parent:
            eb.parent = data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return arm


# ------------------------------------------------------------------- the body ---

def segment(p, a, b):
    ab = b - a
    t = max(0.0, min(1.0, (p - a).dot(ab) / ab.length_squared))
    return (p - (a + ab * t)).length


def torso(part, look):
    """Rings up the spine, shirt above the belt, trousers below; the shoulders round
    into the neck."""
    w, f = look.build, look.female
    rings = [(0.02, 0.24, 0.19), (0.1, 0.29, 0.22), (0.3, 0.3 if f else 0.28, 0.2), (0.55, 0.25 if f else 0.27, 0.17),
             (0.8, 0.24 if f else 0.27, 0.17), (1.05, 0.26 * w, 0.18), (1.28, 0.285 * w, 0.19 if f else 0.185),
             (1.44, 0.3 * w, 0.18), (1.55, 0.3 * w, 0.175), (1.64, 0.28 * w, 0.165), (1.71, 0.24 * w, 0.155),
             (1.76, 0.2 * w, 0.15), (1.79, 0.175, 0.15)]
    seg = 24
    verts = []
    for y, rx, rz in rings:
        for i in range(seg):
            u = 2 * math.pi * i / seg
            bust = 0.04 if f and abs(y - 1.28) < 0.12 and math.sin(u) > 0.3 else 0.0
            verts.append(Vector((math.cos(u) * rx, y, math.sin(u) * (rz + bust))))
    faces, mats_of = [], []
    for k in range(len(rings) - 1):
        for i in range(seg):
            a0, a1 = k * seg + i, k * seg + (i + 1) % seg
            faces.append([a0, a1, a1 + seg, a0 + seg])
            mats_of.append(1 if rings[k][0] < 0.5 else 0)
    bottom, top = len(verts), len(verts) + 1
    verts += [Vector((0, -0.01, 0)), Vector((0, rings[-1][0] + 0.01, 0))]
    k = len(rings) - 1
    for i in range(seg):
        faces.append([bottom, (i + 1) % seg, i])
        mats_of.append(1)
        faces.append([top, k * seg + i, k * seg + (i + 1) % seg])
        mats_of.append(0)
    base = len(part.verts)
    part.verts.extend(verts)
    for fc, mt in zip(faces, mats_of):
        part.faces.append([base + i for i in fc])
        part.mats.append(mt)


def ring(part, centre, radii, thick, seg=28, sides=8, mat=0):
    """A closed round tube lying flat about centre (a collar): radii across and deep."""
    verts, faces = [], []
    for i in range(seg):
        u = 2 * math.pi * i / seg
        c = Vector((math.cos(u) * radii[0], 0, math.sin(u) * radii[1]))
        out = Vector((math.cos(u) * radii[1], 0, math.sin(u) * radii[0])).normalized()
        for j in range(sides):
            v = 2 * math.pi * j / sides
            verts.append(centre + c + out * (math.cos(v) * thick) + Vector((0, math.sin(v) * thick * 0.8, 0)))
    for i in range(seg):
        for j in range(sides):
            a, b = i * sides + j, i * sides + (j + 1) % sides
            c, d = ((i + 1) % seg) * sides + j, ((i + 1) % seg) * sides + (j + 1) % sides
            faces.append([a, b, d, c])
    part.add(verts, faces, mat)


def hand(part, wrist, tip, side, mat):
    """A palm and five short round fingers, the fingers curling down a little."""
    along = (tip - wrist).normalized()
    across = Vector((side, 0, 0))
    across = (across - along * across.dot(along)).normalized()
    up = along.cross(across) * side
    if up.y < 0:
        up = -up
    frame = Matrix((across, up, along)).transposed()
    palm = wrist + along * 0.07
    base = len(part.verts)
    sphere(part, (0, 0, 0), (0.054, 0.025, 0.058), seg=10, rings=6, mat=mat)
    part.verts[base:] = [palm + frame @ v for v in part.verts[base:]]
    # Fingers long enough to read as fingers from the wide shots, a little apart and
    # thinning to their tips; the middle two the longest.
    for k in range(4):
        x = (-0.032 + 0.0215 * k) * side
        length = (0.066, 0.072, 0.069, 0.056)[k]
        start = palm + frame @ Vector((x, 0.0, 0.042))
        pts = [start, start + frame @ Vector((0.003 * side * (k - 1.5), -0.006, length * 0.55)),
               start + frame @ Vector((0.006 * side * (k - 1.5), -0.022, length))]
        tube(part, pts, [0.0118, 0.0105, 0.0088], seg=6, cap_start=False, tip=0.9, mat_of=lambda _: mat)
    start = palm + frame @ Vector((-0.047 * side, 0.004, 0.0))
    pts = [start, start + frame @ Vector((-0.024 * side, 0.0, 0.034)), start + frame @ Vector((-0.024 * side, -0.006, 0.066))]
    tube(part, pts, [0.014, 0.012, 0.0102], seg=6, cap_start=False, tip=0.9, mat_of=lambda _: mat)


def build_body(look, mats, arm):
    part = Part()
    groups = []  # per vertex: candidate bones

    def mark(start, names):
        groups.extend([names] * (len(part.verts) - start))

    start = len(part.verts)
    torso(part, look)
    mark(start, ["Hips", "Spine", "Chest", "Shoulder.R", "Shoulder.L", "Neck"])

    # A short, sturdy neck into the head, coming up through the shirt's top inside a
    # round collar, which hides where the two meet.
    start = len(part.verts)
    tube(part, [(0, 1.66, 0.0), (0, 1.86, -0.02), (0, 2.08, -0.03)], [0.148, 0.148, 0.14], seg=20,
         mat_of=lambda k: 3, cap_start=False, cap_end=False)
    mark(start, ["Chest", "Neck", "Head"])
    start = len(part.verts)
    ring(part, Vector((0, 1.785, -0.005)), (0.166, 0.162), 0.022, seg=24, sides=6, mat=0)
    mark(start, ["Chest"])

    joints = {n: (Vector(h), Vector(t)) for n, _, h, t in bones(look)}
    for side, s in (("R", 1), ("L", -1)):
        sh, el = joints[f"UpperArm.{side}"][0], joints[f"Forearm.{side}"][0]
        wr, hd = joints[f"Hand.{side}"][0], joints[f"Hand.{side}"][1]
        sleeve = 6 if look.long_sleeves else 2
        # The arm starts at its joint, inside the shoulder, and has no cap there: it turns
        # about the joint with the upper arm and never pulls the torso's skin with it.
        start = len(part.verts)
        pts = [sh + Vector((-0.05 * s, 0.0, 0)), sh + Vector((0.01 * s, -0.03, 0)), sh.lerp(el, 0.5), el.lerp(sh, 0.1), el,
               el.lerp(wr, 0.5), wr.lerp(el, 0.1), wr]
        rad = [0.085, 0.092, 0.08, 0.074, 0.07, 0.063, 0.052, 0.045]
        tube(part, pts, rad, seg=12, mat_of=lambda k, sl=sleeve: 0 if k < sl else 3, cap_start=False, cap_end=True)
        mark(start, [f"UpperArm.{side}", f"Forearm.{side}"])
        # A round shoulder over the joint, so the sleeve's top does not end in a corner.
        start = len(part.verts)
        sphere(part, sh + Vector((-0.02 * s, 0.0, 0.0)), (0.09, 0.098, 0.09), seg=12, rings=8, mat=0)
        mark(start, [f"UpperArm.{side}"])
        start = len(part.verts)
        hand(part, wr, hd, s, 3)
        mark(start, [f"Hand.{side}"])

        hip, knee, ankle = joints[f"Thigh.{side}"][0], joints[f"Shin.{side}"][0], joints[f"Foot.{side}"][0]
        start = len(part.verts)
        pts = [hip + Vector((0, 0.02, -0.05)), hip.lerp(knee, 0.35), hip.lerp(knee, 0.8), knee + Vector((0, 0.02, 0.02)),
               knee.lerp(ankle, 0.2), knee.lerp(ankle, 0.6), ankle + Vector((0, 0.04, 0))]
        rad = [0.14, 0.135, 0.11, 0.1, 0.09, 0.075, 0.065]
        tube(part, pts, rad, seg=14, mat_of=lambda k: 1)
        mark(start, ["Hips", f"Thigh.{side}", f"Shin.{side}"])
        start = len(part.verts)
        sphere(part, ankle + Vector((0, -0.02, 0.07)), (0.075, 0.05, 0.14), seg=12, rings=8, mat=2)
        mark(start, [f"Shin.{side}", f"Foot.{side}"])

    body = make_object("Body", part, [mats["shirt"], mats["pants"], mats["shoes"], mats["skin"]])
    # Weights: each vertex shares itself among its part's bones by distance, softly.
    for name in joints:
        body.vertex_groups.new(name=name)
    # make_object welded duplicates; match welded vertices back by position.
    lookup = {}
    for k, v in enumerate(part.verts):
        lookup.setdefault(tuple(round(x, 5) for x in v), k)
    for v in body.data.vertices:
        g = to_game(v.co)
        k = lookup.get(tuple(round(x, 5) for x in g))
        if k is None:
            k = min(range(len(part.verts)), key=lambda i: (part.verts[i] - g).length)
        cands = groups[k]
        d = {n: segment(g, *joints[n]) for n in cands}
        dmin = min(d.values())
        ws = {n: math.exp(-(dd - dmin) / 0.035) for n, dd in d.items()}
        top = sorted(ws.items(), key=lambda kv: -kv[1])[:3]
        total = sum(x for _, x in top)
        for n, x in top:
            if x / total > 0.02:
                body.vertex_groups[n].add([v.index], x / total, "REPLACE")
    body.parent = arm
    mod = body.modifiers.new("Rig", "ARMATURE")
    mod.object = arm
    return body


# ------------------------------------------------------------------- the clips ---

def two_bone_joint(hip, target, l1, l2, bend_forward=True):
    """Knee (or elbow) position for a two-bone chain in the y-z plane of its side."""
    d = target - hip
    dist = min(d.length, l1 + l2 - 1e-4)
    a = math.acos(max(-1, min(1, (l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist))))
    dn = d.normalized()
    perp = Vector((0, dn.z, -dn.y)) if bend_forward else Vector((0, -dn.z, dn.y))
    if perp.z < 0:
        perp = -perp
    return hip + dn * (l1 * math.cos(a)) + perp * (l1 * math.sin(a))


class Poser:
    def __init__(self, look, arm):
        self.look, self.arm = look, arm
        self.rest = {n: (Vector(h), Vector(t)) for n, _, h, t in bones(look)}
        self.order = [n for n, _, _, _ in bones(look)]

    def set(self, pose):
        """pose: dict with 'root' (position, yaw degrees about y), 'hips' (offset), 'lean' (degrees
        forward), and joint targets 'ankle.R', 'knee_fwd.R', 'hand.R', 'elbow.R' in game space."""
        arm = self.arm
        for pb in arm.pose.bones:
            pb.rotation_mode = "QUATERNION"
            pb.rotation_quaternion = Quaternion()
            pb.location = Vector()
        bpy.context.view_layer.update()
        rp, yaw = pose.get("root", ((0, 0, 0), 0))
        # The root carries the body: moved to rp and turned about its own place.
        self.root_delta = Matrix.Translation(to_blender(rp)) @ rotation(yaw, (0, 1, 0))
        self.matrix("Root", self.root_delta @ self.arm.data.bones["Root"].matrix_local)
        hips = Vector(pose.get("hips", (0, 0, 0)))
        lean = pose.get("lean", 0)
        self.matrix("Hips", self.root_delta @ Matrix.Translation(to_blender(hips)) @ self.rest_about("Hips", rotation(lean, (1, 0, 0))))
        for bone, key in (("Spine", "spine"), ("Chest", "chest"), ("Neck", "neck"), ("Head", "head")):
            if key in pose:
                self.aim(bone, Vector(pose[key]))
        for side in ("R", "L"):
            if f"ankle.{side}" in pose:
                hip = self.head(f"Thigh.{side}")
                ankle = self.to_model(Vector(pose[f"ankle.{side}"]))
                l1 = (self.rest[f"Thigh.{side}"][1] - self.rest[f"Thigh.{side}"][0]).length
                l2 = (self.rest[f"Shin.{side}"][1] - self.rest[f"Shin.{side}"][0]).length
                knee = two_bone_joint(hip, ankle, l1, l2)
                self.aim(f"Thigh.{side}", knee - hip, model=True)
                self.aim(f"Shin.{side}", ankle - self.head(f"Shin.{side}"), model=True)
                self.aim(f"Foot.{side}", Vector(pose.get(f"toe.{side}", (0, -0.25, 1))), model=False)
            if f"elbow.{side}" in pose:
                self.aim(f"UpperArm.{side}", Vector(pose[f"elbow.{side}"]))
            if f"wrist.{side}" in pose:
                self.aim(f"Forearm.{side}", Vector(pose[f"wrist.{side}"]))
                self.aim(f"Hand.{side}", Vector(pose.get(f"hand.{side}", pose[f"wrist.{side}"])))

    def rest_pose(self):
        for pb in self.arm.pose.bones:
            pb.rotation_mode = "QUATERNION"
            pb.rotation_quaternion = Quaternion()
            pb.location = Vector()
        bpy.context.view_layer.update()

    def to_model(self, p):
        """A point given in the root's frame (the body's own) to the armature's."""
        return to_game(self.root_delta @ to_blender(p))

    def world(self, name):
        return self.arm.pose.bones[name].matrix.copy()

    def head(self, name):
        return to_game(self.arm.pose.bones[name].head)

    def rest_about(self, name, rot):
        m = self.arm.data.bones[name].matrix_local
        return Matrix.Translation(m.translation) @ rot @ Matrix.Translation(-m.translation) @ m

    def matrix(self, name, m):
        self.arm.pose.bones[name].matrix = m
        bpy.context.view_layer.update()

    def aim(self, name, direction, model=False):
        """Turns a bone (already carried by its parent) so it points along direction,
        given in the root's frame (or the armature's, with model)."""
        pb = self.arm.pose.bones[name]
        cur = pb.matrix.copy()
        want = to_blender(direction) if model else (self.root_delta.to_3x3() @ to_blender(direction))
        have = (cur.to_3x3() @ Vector((0, 1, 0)))
        q = have.rotation_difference(want.normalized())
        m = Matrix.Translation(cur.translation) @ q.to_matrix().to_4x4() @ Matrix.Translation(-cur.translation) @ cur
        self.matrix(name, m)

    def key(self, frame):
        for pb in self.arm.pose.bones:
            pb.keyframe_insert("rotation_quaternion", frame=frame)
            pb.keyframe_insert("location", frame=frame)


def rotation(deg, axis):
    """A rotation by deg about a game-space axis, as a Blender matrix."""
    # Game space is mirrored against Blender's: a rotation keeps its angle about the
    # mapped axis but turns the other way.
    return Matrix.Rotation(math.radians(-deg), 4, to_blender(axis))


def stand_pose(x=0.0, z=0.0, yaw=0.0, **extra):
    p = {"root": ((x, 0, z), yaw), "hips": (0, 0.575, 0), "lean": 0,
         "ankle.R": (0.18, FLOOR + 0.05, 0.0), "ankle.L": (-0.18, FLOOR + 0.05, 0.0),
         "elbow.R": (0.12, -1, 0.02), "elbow.L": (-0.12, -1, 0.02),
         "wrist.R": (0.05, -1, 0.12), "wrist.L": (-0.05, -1, 0.12)}
    p.update(extra)
    return p


def walk_pose(phase, z=0.0, yaw=0.0, x=0.0):
    """A walk cycle at phase 0..1: a step of 0.5 each half, hips bobbing."""
    a = 2 * math.pi * phase
    stride = 0.32
    p = stand_pose(x=x, z=z, yaw=yaw)
    p["hips"] = (0, 0.55 + 0.03 * math.cos(2 * a), 0)
    p["lean"] = 4
    for side, s in (("R", 1), ("L", -1)):
        ph = a if s > 0 else a + math.pi
        fwd = stride * math.sin(ph)
        lift = max(0.0, math.cos(ph)) * 0.12
        p[f"ankle.{side}"] = (0.17 * s, FLOOR + 0.06 + lift, fwd)
        p[f"elbow.{side}"] = (0.12 * s, -1, -0.45 * math.sin(ph))
        p[f"wrist.{side}"] = (0.05 * s, -1, -0.3 * math.sin(ph) + 0.25)
    return p


def new_action(arm, name):
    act = bpy.data.actions.new(name)
    arm.animation_data_create()
    arm.animation_data.action = act
    return act


def push(arm, act):
    track = arm.animation_data.nla_tracks.new()
    track.name = act.name
    track.strips.new(act.name, int(act.frame_range[0]), act)
    track.mute = True
    arm.animation_data.action = None


def clip(poser, arm, name, keys):
    """keys: [(seconds, pose dict or None for the rest pose)]."""
    act = new_action(arm, name)
    for t, pose in keys:
        if pose is None:
            poser.rest_pose()
        else:
            poser.set(pose)
        poser.key(round(t * FPS) + 1)
    push(arm, act)


def build_clips(look, arm):
    bpy.context.scene.render.fps = FPS
    poser = Poser(look, arm)
    # Walk: a loop of one second (two steps) in place; the game moves the node.
    clip(poser, arm, "Walk", [(k / 8, walk_pose(k / 8)) for k in range(9)])
    # Sit: backing into the chair (the game moves the node back 0.61 in 0.3 s), the feet
    # reaching forward to stay put, then down onto the seat.
    crouch = stand_pose(hips=(0, 0.38, 0.0), lean=18, **{"ankle.R": (0.18, FLOOR + 0.05, 0.42), "ankle.L": (-0.18, FLOOR + 0.05, 0.42)})
    low = stand_pose(hips=(0, 0.15, 0.0), lean=22, **{"ankle.R": (0.18, FLOOR + 0.05, 0.6), "ankle.L": (-0.18, FLOOR + 0.05, 0.6),
                                                      "elbow.R": (0.2, -1, 0.3), "elbow.L": (-0.2, -1, 0.3)})
    clip(poser, arm, "Sit", [(0, stand_pose()), (0.3, crouch), (0.6, low), (0.9, None)])
    # Stand: up from the seat and over the feet, which stay where they were.
    feet = {"ankle.R": (0.18, FLOOR + 0.05, 0.62), "ankle.L": (-0.18, FLOOR + 0.05, 0.62)}
    rise = stand_pose(hips=(0, 0.1, 0.18), lean=30, **feet, **{"elbow.R": (0.2, -1, 0.35), "elbow.L": (-0.2, -1, 0.35)})
    up = stand_pose(z=0.62, **{"ankle.R": (0.18, FLOOR + 0.05, 0.0), "ankle.L": (-0.18, FLOOR + 0.05, 0.0)})
    clip(poser, arm, "Stand", [(0, None), (0.45, rise), (1.0, up)])
    # The continuations: a pose for the photo, then a turn and the walk out to the
    # customer's right (the salon's door), a man's shorter than a woman's.
    if look.female:
        pose = stand_pose(z=0.62, **{"elbow.R": (0.6, -0.6, 0.05), "wrist.R": (-0.6, -0.5, 0.15),
                                     "elbow.L": (-0.7, 0.15, 0.25), "wrist.L": (-0.1, 1, 0.25), "hand.L": (0, 1, 0.1)})
        hold = 3.6
    else:
        # A thumbs up at chest height, clear of the face.
        pose = stand_pose(z=0.62, **{"elbow.R": (0.5, -0.75, 0.4), "wrist.R": (0.15, 0.45, 0.9), "hand.R": (0, 1, 0.3)})
        hold = 2.6
    keys = [(0, stand_pose(z=0.62)), (0.5, pose), (hold, pose), (hold + 0.4, walk_pose(0, z=0.62, yaw=90))]
    for k in range(1, 13):
        t = hold + 0.4 + k / 8
        keys.append((t, walk_pose(k / 8, z=0.62, yaw=90, x=2 * (k / 8))))
    clip(poser, arm, "Female" if look.female else "Male", keys)
    # Back to the seated rest, the pose the file's nodes hold.
    poser.rest_pose()
