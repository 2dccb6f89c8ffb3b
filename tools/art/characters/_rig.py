# The customers' skeleton, skinned body and clips. Game model space throughout (see
# customers.py); the rest pose is seated on the chair, feet on the floor (y = -0.545).
import math

import bpy
from mathutils import Matrix, Quaternion, Vector

FPS = 30
FLOOR = -0.545

# name, parent, head, tail (seated rest pose). Sides: ".R" is the customer's right, +x.
def Bones(look):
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


def B(p):
    p = Vector(p)
    return Vector((-p.x, -p.z, p.y))


def G(p):
    return Vector((-p.x, p.z, -p.y))


def BuildArmature(look):
    data = bpy.data.armatures.new("Rig")
    arm = bpy.data.objects.new("Rig", data)
    bpy.context.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for name, parent, head, tail in Bones(look):
        eb = data.edit_bones.new(name)
        eb.head, eb.tail = B(head), B(tail)
        eb.align_roll(B((0, 0, 1)) if abs(Vector(tail)[1] - Vector(head)[1]) > 0.3 else B((0, 1, 0)))
        if parent:
            eb.parent = data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return arm


# ------------------------------------------------------------------- the body ---

def Segment(p, a, b):
    ab = b - a
    t = max(0.0, min(1.0, (p - a).dot(ab) / ab.length_squared))
    return (p - (a + ab * t)).length


def BuildBody(look, mats, arm):
    import customers as c
    part = c.Part()
    groups = []  # per vertex: candidate bones
    w = look.build
    f = look.female

    def mark(start, bones):
        groups.extend([bones] * (len(part.verts) - start))

    # Torso: rings up the spine, shirt above the belt, trousers below.
    rings = [(0.02, 0.24, 0.19), (0.1, 0.29, 0.22), (0.3, 0.3 if f else 0.28, 0.2), (0.55, 0.25 if f else 0.27, 0.17),
             (0.8, 0.24 if f else 0.28, 0.17), (1.1, 0.27 * w, 0.19), (1.35, 0.3 * w, 0.2 if f else 0.19),
             (1.5, 0.33 * w, 0.18), (1.6, 0.3 * w, 0.16), (1.7, 0.19, 0.14)]
    start = len(part.verts)
    seg = 20
    import math as m
    verts = []
    for y, rx, rz in rings:
        for i in range(seg):
            u = 2 * m.pi * i / seg
            bust = 0.04 if f and abs(y - 1.3) < 0.12 and m.sin(u) > 0.3 else 0.0
            verts.append(Vector((m.cos(u) * rx, y, m.sin(u) * (rz + bust))))
    faces, mats_of = [], []
    for k in range(len(rings) - 1):
        for i in range(seg):
            a0, a1 = k * seg + i, k * seg + (i + 1) % seg
            faces.append([a0, a1, a1 + seg, a0 + seg])
            mats_of.append(1 if rings[k][0] < 0.5 else 0)
    bottom = len(verts)
    verts.append(Vector((0, -0.01, 0)))
    top = len(verts)
    verts.append(Vector((0, 1.7, 0)))
    for i in range(seg):
        faces.append([bottom, (i + 1) % seg, i]); mats_of.append(1)
        k = len(rings) - 1
        faces.append([top, k * seg + i, k * seg + (i + 1) % seg]); mats_of.append(0)
    base = len(part.verts)
    part.verts.extend(verts)
    for fc, mt in zip(faces, mats_of):
        part.faces.append([base + i for i in fc]); part.mats.append(mt)
    mark(start, ["Hips", "Spine", "Chest", "Shoulder.R", "Shoulder.L", "Neck"])

    # Neck into the head.
    start = len(part.verts)
    c.Tube(part, [(0, 1.58, -0.02), (0, 1.8, -0.02), (0, 2.1, -0.03)], [0.16, 0.145, 0.14], seg=12,
           mat_of=lambda k: 3, cap=False)
    mark(start, ["Chest", "Neck", "Head"])

    bones = {n: (Vector(h), Vector(t)) for n, _, h, t in Bones(look)}
    for side, s in (("R", 1), ("L", -1)):
        sh, el, wr, hd = bones[f"UpperArm.{side}"][0], bones[f"Forearm.{side}"][0], bones[f"Hand.{side}"][0], bones[f"Hand.{side}"][1]
        sleeve = 6 if look.long_sleeves else 2
        start = len(part.verts)
        pts = [sh + Vector((-0.08 * s, -0.07, 0)), sh + Vector((0, -0.02, 0)), sh.lerp(el, 0.5), el.lerp(sh, 0.1), el, el.lerp(wr, 0.5), wr.lerp(el, 0.1), wr]
        rad = [0.09, 0.1, 0.088, 0.08, 0.076, 0.068, 0.058, 0.052]
        c.Tube(part, pts, rad, seg=12, mat_of=lambda k, sl=sleeve: 0 if k < sl else 3, cap=True)
        mark(start, ["Chest", f"Shoulder.{side}", f"UpperArm.{side}", f"Forearm.{side}"])
        start = len(part.verts)
        d = (hd - wr).normalized()
        c.Sphere(part, wr + d * 0.09, (0.06, 0.08, 0.1), seg=10, rings=8, mat=3)
        c.Sphere(part, wr + d * 0.06 + Vector((-0.055 * s, 0.03, 0)), (0.028, 0.028, 0.06), seg=8, rings=6, mat=3)
        mark(start, [f"Forearm.{side}", f"Hand.{side}"])

        hip, knee, ankle, toe = bones[f"Thigh.{side}"][0], bones[f"Shin.{side}"][0], bones[f"Foot.{side}"][0], bones[f"Foot.{side}"][1]
        start = len(part.verts)
        pts = [hip + Vector((0, 0.02, -0.05)), hip.lerp(knee, 0.35), hip.lerp(knee, 0.8), knee + Vector((0, 0.02, 0.02)),
               knee.lerp(ankle, 0.2), knee.lerp(ankle, 0.6), ankle + Vector((0, 0.04, 0))]
        rad = [0.14, 0.135, 0.11, 0.1, 0.09, 0.075, 0.065]
        c.Tube(part, pts, rad, seg=14, mat_of=lambda k: 1, cap=True)
        mark(start, ["Hips", f"Thigh.{side}", f"Shin.{side}"])
        start = len(part.verts)
        c.Sphere(part, ankle + Vector((0, -0.02, 0.07)), (0.075, 0.05, 0.14), seg=12, rings=8, mat=2)
        mark(start, [f"Shin.{side}", f"Foot.{side}"])

    body = c.MakeObject("Body", part, [mats["shirt"], mats["pants"], mats["shoes"], mats["skin"]])
    # Weights: each vertex shares itself among its part's bones by distance, softly.
    segs = {n: (h, t) for n, (h, t) in bones.items()}
    for name in segs:
        body.vertex_groups.new(name=name)
    # MakeObject welded duplicates; match welded vertices back by position.
    lookup = {}
    for k, v in enumerate(part.verts):
        lookup.setdefault(tuple(round(x, 5) for x in v), k)
    for v in body.data.vertices:
        g = G(v.co)
        k = lookup.get(tuple(round(x, 5) for x in g))
        if k is None:
            k = min(range(len(part.verts)), key=lambda i: (part.verts[i] - g).length)
        cands = groups[k]
        d = {n: Segment(g, *segs[n]) for n in cands}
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

def IK(hip, target, l1, l2, bend_forward=True):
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
        self.rest = {n: (Vector(h), Vector(t)) for n, _, h, t in Bones(look)}
        self.order = [n for n, _, _, _ in Bones(look)]

    def Set(self, pose):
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
        self.root_delta = Matrix.Translation(B(rp)) @ Rot(yaw, (0, 1, 0))
        self.Matrix("Root", self.root_delta @ self.arm.data.bones["Root"].matrix_local)
        hips = Vector(pose.get("hips", (0, 0, 0)))
        lean = pose.get("lean", 0)
        self.Matrix("Hips", self.root_delta @ Matrix.Translation(B(hips)) @ self.RestAbout("Hips", Rot(lean, (1, 0, 0))))
        for bone, key in (("Spine", "spine"), ("Chest", "chest"), ("Neck", "neck"), ("Head", "head")):
            if key in pose:
                self.Aim(bone, Vector(pose[key]))
        for side in ("R", "L"):
            s = 1 if side == "R" else -1
            if f"ankle.{side}" in pose:
                hip = self.Head(f"Thigh.{side}")
                ankle = self.ToModel(Vector(pose[f"ankle.{side}"]))
                l1 = (self.rest[f"Thigh.{side}"][1] - self.rest[f"Thigh.{side}"][0]).length
                l2 = (self.rest[f"Shin.{side}"][1] - self.rest[f"Shin.{side}"][0]).length
                knee = IK(hip, ankle, l1, l2)
                self.Aim(f"Thigh.{side}", knee - hip, model=True)
                self.Aim(f"Shin.{side}", ankle - self.Head(f"Shin.{side}"), model=True)
                self.Aim(f"Foot.{side}", Vector(pose.get(f"toe.{side}", (0, -0.25, 1))), model=False)
            if f"elbow.{side}" in pose:
                self.Aim(f"UpperArm.{side}", Vector(pose[f"elbow.{side}"]))
            if f"wrist.{side}" in pose:
                self.Aim(f"Forearm.{side}", Vector(pose[f"wrist.{side}"]))
                self.Aim(f"Hand.{side}", Vector(pose.get(f"hand.{side}", pose[f"wrist.{side}"])))

    def Rest(self):
        for pb in self.arm.pose.bones:
            pb.rotation_mode = "QUATERNION"
            pb.rotation_quaternion = Quaternion()
            pb.location = Vector()
        bpy.context.view_layer.update()

    def ToModel(self, p):
        """A point given in the root's frame (the body's own) to the armature's."""
        return G(self.root_delta @ B(p))

    def World(self, name):
        return self.arm.pose.bones[name].matrix.copy()

    def Head(self, name):
        return G(self.arm.pose.bones[name].head)

    def RestAbout(self, name, rot):
        m = self.arm.data.bones[name].matrix_local
        return Matrix.Translation(m.translation) @ rot @ Matrix.Translation(-m.translation) @ m

    def Matrix(self, name, m):
        self.arm.pose.bones[name].matrix = m
        bpy.context.view_layer.update()

    def Aim(self, name, direction, model=False):
        """Turns a bone (already carried by its parent) so it points along direction,
        given in the root's frame (or the armature's, with model)."""
        pb = self.arm.pose.bones[name]
        cur = pb.matrix.copy()
        want = B(direction) if model else (self.root_delta.to_3x3() @ B(direction))
        have = (cur.to_3x3() @ Vector((0, 1, 0)))
        q = have.rotation_difference(want.normalized())
        m = Matrix.Translation(cur.translation) @ q.to_matrix().to_4x4() @ Matrix.Translation(-cur.translation) @ cur
        self.Matrix(name, m)

    def Key(self, frame):
        for pb in self.arm.pose.bones:
            pb.keyframe_insert("rotation_quaternion", frame=frame)
            pb.keyframe_insert("location", frame=frame)


def Rot(deg, axis):
    """A rotation by deg about a game-space axis, as a Blender matrix."""
    # Game space is mirrored against Blender's: a rotation keeps its angle about the
    # mapped axis but turns the other way.
    return Matrix.Rotation(math.radians(-deg), 4, B(axis))


def StandPose(x=0.0, z=0.0, yaw=0.0, **extra):
    p = {"root": ((x, 0, z), yaw), "hips": (0, 0.575, 0), "lean": 0,
         "ankle.R": (0.18, FLOOR + 0.05, 0.0), "ankle.L": (-0.18, FLOOR + 0.05, 0.0),
         "elbow.R": (0.12, -1, 0.02), "elbow.L": (-0.12, -1, 0.02),
         "wrist.R": (0.05, -1, 0.12), "wrist.L": (-0.05, -1, 0.12)}
    p.update(extra)
    return p


def WalkPose(phase, z=0.0, yaw=0.0, x=0.0):
    """A walk cycle at phase 0..1: a step of 0.5 each half, hips bobbing."""
    a = 2 * math.pi * phase
    stride = 0.32
    p = StandPose(x=x, z=z, yaw=yaw)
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


def Action(arm, name):
    act = bpy.data.actions.new(name)
    arm.animation_data_create()
    arm.animation_data.action = act
    return act


def Push(arm, act):
    track = arm.animation_data.nla_tracks.new()
    track.name = act.name
    track.strips.new(act.name, int(act.frame_range[0]), act)
    track.mute = True
    arm.animation_data.action = None


def Clip(poser, arm, name, keys):
    """keys: [(seconds, pose dict or None for the rest pose)]."""
    act = Action(arm, name)
    for t, pose in keys:
        if pose is None:
            poser.Rest()
        else:
            poser.Set(pose)
        poser.Key(round(t * FPS) + 1)
    Push(arm, act)


def BuildClips(look, arm):
    bpy.context.scene.render.fps = FPS
    poser = Poser(look, arm)
    # Walk: a loop of one second (two steps) in place; the game moves the node.
    Clip(poser, arm, "Walk", [(k / 8, WalkPose(k / 8)) for k in range(9)])
    # Sit: backing into the chair (the game moves the node back 0.61 in 0.3 s), the feet
    # reaching forward to stay put, then down onto the seat.
    crouch = StandPose(hips=(0, 0.38, 0.0), lean=18, **{"ankle.R": (0.18, FLOOR + 0.05, 0.42), "ankle.L": (-0.18, FLOOR + 0.05, 0.42)})
    low = StandPose(hips=(0, 0.15, 0.0), lean=22, **{"ankle.R": (0.18, FLOOR + 0.05, 0.6), "ankle.L": (-0.18, FLOOR + 0.05, 0.6),
                                                      "elbow.R": (0.2, -1, 0.3), "elbow.L": (-0.2, -1, 0.3)})
    Clip(poser, arm, "Sit", [(0, StandPose()), (0.3, crouch), (0.6, low), (0.9, None)])
    # Stand: up from the seat and over the feet, which stay where they were.
    feet = {"ankle.R": (0.18, FLOOR + 0.05, 0.62), "ankle.L": (-0.18, FLOOR + 0.05, 0.62)}
    rise = StandPose(hips=(0, 0.1, 0.18), lean=30, **feet, **{"elbow.R": (0.2, -1, 0.35), "elbow.L": (-0.2, -1, 0.35)})
    up = StandPose(z=0.62, **{"ankle.R": (0.18, FLOOR + 0.05, 0.0), "ankle.L": (-0.18, FLOOR + 0.05, 0.0)})
    Clip(poser, arm, "Stand", [(0, None), (0.45, rise), (1.0, up)])
    # The continuations: a pose for the photo, then a turn and the walk out to the
    # customer's right (the salon's door), a man's shorter than a woman's.
    if look.female:
        pose = StandPose(z=0.62, **{"elbow.R": (0.6, -0.6, 0.05), "wrist.R": (-0.6, -0.5, 0.15),
                                     "elbow.L": (-0.7, 0.15, 0.25), "wrist.L": (-0.1, 1, 0.25), "hand.L": (0, 1, 0.1)})
        hold = 3.6
    else:
        # A thumbs up at chest height, clear of the face.
        pose = StandPose(z=0.62, **{"elbow.R": (0.5, -0.75, 0.4), "wrist.R": (0.15, 0.45, 0.9), "hand.R": (0, 1, 0.3)})
        hold = 2.6
    keys = [(0, StandPose(z=0.62)), (0.5, pose), (hold, pose), (hold + 0.4, WalkPose(0, z=0.62, yaw=90))]
    for k in range(1, 13):
        t = hold + 0.4 + k / 8
        keys.append((t, WalkPose(k / 8, z=0.62, yaw=90, x=2 * (k / 8))))
    Clip(poser, arm, "Female" if look.female else "Male", keys)
    # Back to the seated rest, the pose the file's nodes hold.
    poser.Rest()
