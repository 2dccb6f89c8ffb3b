"""The salon chair (assets/salon/chair.glb), in game coordinates about its own origin on
the floor under the seat: a cushioned seat whose top is where the customer sits (0.53),
a tall back behind them (+z), arm rests, a chrome pedestal, base and foot rest.
One node, Chair."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import box, material  # noqa: E402

common.reset()
leather = material("Upholstery", (0.93, 0.55, 0.62), roughness=0.45)
seam = material("Piping", (0.80, 0.42, 0.50), roughness=0.5)
chrome = material("Chrome", (0.92, 0.93, 0.96), metallic=1.0, roughness=0.18)

chair = common.empty("Chair")
seat = box("Seat", (1.0, 0.16, 0.9), leather, chair, (0, 0.45, 0), bevel=0.06)
box("SeatPiping", (1.01, 0.02, 0.91), seam, seat, (0, -0.06, 0), bevel=0.008)
back = box("Back", (0.92, 1.5, 0.14), leather, chair, (0, 1.3, 0.45), bevel=0.07)
box("BackPanel", (0.7, 1.2, 0.04), seam, back, (0, 0.0, -0.075), bevel=0.015)
for side, x in (("Left", -0.56), ("Right", 0.56)):
    arm = box("Arm" + side, (0.14, 0.1, 0.75), leather, chair, (x, 0.82, 0.02), bevel=0.045)
    box("ArmPost", (0.05, 0.28, 0.05), chrome, arm, (0, -0.18, 0.2))
    box("ArmPost", (0.05, 0.28, 0.05), chrome, arm, (0, -0.18, -0.25))
stand = common.shape("Stand", common.bm_cylinder(0.09, 0.34, 20), chrome, chair, (0, 0.2, 0))
common.shape("Base", common.bm_lathe([(0, 0), (0.46, 0), (0.47, 0.02), (0.42, 0.05), (0.12, 0.07), (0, 0.07)], 32),
             chrome, stand, (0, -0.2, 0))
foot = box("FootRest", (0.7, 0.04, 0.18), chrome, chair, (0, 0.16, -0.62), bevel=0.015)
box("FootArm", (0.05, 0.04, 0.5), chrome, foot, (0, 0.0, 0.3))
common.repaint()
common.flatten()
common.export("salon/chair", budget=6000)
common.preview("chair", eye=(-1.6, 1.6, -3.0), target=(0, 0.8, 0))
