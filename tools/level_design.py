#!/usr/bin/env python3
"""The 91 levels of Pinflick, as the designer lays them out.

Each level below is a few lines: its balls, its pins (racks, rows, clusters), its obstacles and
bombs. This script writes them as placeholder level files (content/templates/Levels/NNN.json),
lets `pinflick-levels rebuild` dress every placeholder in its current template, and writes the
game's level list. Tuning happens here, then `pinflick-levels validate` proves every level
winnable and fair.

    tools/level_design.py [--build build] [--only 12,13] [--notes]

It also writes each level's note to tools/level_notes.json, which the solver's report and chart
read (a breather's note is "breather").

The lane runs along +z from the shooter (z = -8) to its far end (z = 11) and is 12 wide (x from
-6 to 6). Pins stand 0.4 apart across and 0.7 apart along a rack. Walls are 2 wide, 1 high and 0.3
thick; scale stretches them.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "content", "templates", "Levels")
SCENE = os.path.join(ROOT, "content", "scenes", "game.json")
NOTES = os.path.join(ROOT, "tools", "level_notes.json")


# ---- pins ----

def rack(rows=3, x=0.0, z=5.0, sx=0.4, sz=0.7):
    """A triangle of pins, its point towards the player: 1, 3, 6, 10 or 15 pins."""
    return [(x + (j - i / 2.0) * sx, z + i * sz) for i in range(rows) for j in range(i + 1)]


def aimed_rack(rows=3, x=0.0, z=5.0, sx=0.34, sz=0.5, shooter=0.0):
    """A rack turned so that its point faces the shooter: a ball rolled at its head pin from the
    launch spot meets it square on, as it meets a rack straight ahead."""
    t = math.atan2(x - shooter, z + 8.0)
    c, s = math.cos(t), math.sin(t)
    return [(x + px * c + pz * s, z - px * s + pz * c) for px, pz in rack(rows, 0.0, 0.0, sx, sz)]


def row(n, x=0.0, z=5.0, sx=0.4):
    """A line of pins across the lane, centred on x."""
    return [(x + (j - (n - 1) / 2.0) * sx, z) for j in range(n)]


def column(n, x=0.0, z=5.0, sz=0.7):
    """A line of pins along the lane."""
    return [(x, z + j * sz) for j in range(n)]


def square(x=0.0, z=5.0, s=0.4):
    return [(x - s / 2, z), (x + s / 2, z), (x - s / 2, z + s), (x + s / 2, z + s)]


def diamond(x=0.0, z=5.0):
    return [(x, z), (x - 0.4, z + 0.6), (x + 0.4, z + 0.6), (x, z + 1.2)]


# ---- obstacles: (type, x, z, rotation about y in degrees, scale, tuning) ----

def wall(x, z, rot=0.0, w=1.0, h=1.0):
    return ("StaticWall", x, z, rot, (w, h, 1.0), {})


def bouncy(x, z, rot=0.0, w=1.0):
    return ("BouncyWall", x, z, rot, (w, 1.0, 1.0), {})


def bank(x, z, tx, tz, w=1.0, restitution=0.9):
    """A bouncy wall at (x, z) turned so that a ball rolled at its centre from the shooter goes on
    towards (tx, tz). The bounce keeps `restitution` of the speed across the wall (measured: about
    0.9 off a bouncy wall) and friction takes some along it, so the turn is found by search rather
    than as a mirror's."""
    dx, dz = x, z + 8.0
    d = math.hypot(dx, dz)
    dx, dz = dx / d, dz / d
    want = math.atan2(tx - x, tz - z)
    best, best_rot = 1e9, 0.0
    for i in range(0, 1440):
        rot = i * 0.25
        nx, nz = math.sin(math.radians(rot)), math.cos(math.radians(rot))
        dot = dx * nx + dz * nz
        if dot >= 0:
            continue
        ox, oz = dx - (1 + restitution) * dot * nx, dz - (1 + restitution) * dot * nz
        err = abs((math.atan2(ox, oz) - want + math.pi) % (2 * math.pi) - math.pi)
        if err < best:
            best, best_rot = err, rot
    return ("BouncyWall", x, z, best_rot, (w, 1.0, 1.0), {})


def tri(x, z, rot=180.0, s=1.0):
    """A wedge; at rotation 180 its point faces the player."""
    return ("TriangleWall", x, z, rot, (s, 1.0, s), {})


# A ball that a moving wall catches is pushed along at the wall's own speed. The ball's rest check
# counts a ball that moved less than 0.8 in 1.5 s as at rest, so walls whose surfaces move slower
# than that (0.5 a second) never keep a caught ball in play: the next ball comes on time. Speeds
# below are given on the old scale of 1 to 3.5 and brought under that limit.
PUSH_LIMIT = 0.5  # the fastest a moving wall's surface may travel, units a second
FRAME_DEGREES = 180.0 / math.pi / 60.0  # a turn of one radian a second, in degrees a frame


def slider(x, z, speed=2.0, length=2.0, w=1.0):
    """Slides across the lane, `length` either side of where it stands; towards +x first, or
    towards -x when `speed` is below 0."""
    speed = math.copysign(min(PUSH_LIMIT, 0.18 * abs(speed)), speed)
    return ("MoveWall", x, z, 0.0, (w, 1.0, 1.0), {"moveSpeed": speed, "moveLengthAbs": length})


def _turn(speed, reach):
    """Degrees a frame for a wall whose far end is `reach` from its pivot, within the push limit."""
    limit = PUSH_LIMIT / reach * FRAME_DEGREES
    return math.copysign(min(limit, 0.3 * abs(speed)), speed)


def turner(x, z, speed=1.5, w=1.0, rot=0.0):
    """Turns about its centre: the wall is 2 * w long."""
    return ("RotateWall", x, z, rot, (w, 1.0, 1.0), {"roateSpeed": round(_turn(speed, w), 3)})


def riser(x, z, speed=1.2, top=1.5, w=1.0, lift=0.0):
    """Rises from the lane to `top` and sinks again: the ball passes under it while it is up. It
    starts `lift` above the lane, on its way up."""
    speed = min(PUSH_LIMIT, 0.4 * speed)
    return ("MoveUpWall", x, z, 0.0, (w, 1.0, 1.0), {"moveUpSpeed": speed, "moveUpLengthAbs": top}, lift)


def pad(x, z, rot=0.0):
    """A speed pad: pushes the ball the way its arrows point."""
    return ("SpeedGround", x, z, rot, (1.0, 1.0, 1.0), {})


def circle(x, z, speed=1.2, arm=1.0):
    """A turning disc with an arm across it; the arm reaches 1.5 * arm from the centre."""
    return ("RotateCircle", x, z, 0.0, (arm, 1.0, arm), {"roateSpeed": round(_turn(speed, 1.5 * arm), 3)})


def roof(x, z, w=2.4, d=3.0):
    """A covered stand over the pins from z - d/2 to z + d/2: a roof on two side walls. From above
    it hides what stands under it (it reaches 1.5 further towards the player, so that the view
    from above cannot look in under its front edge); the low front view looks in."""
    z, d = z - 0.75, d + 1.5
    return [("StaticWall", x, z, 0.0, (w / 2.0, 0.2, d / 0.3), {}, 1.3),
            ("StaticWall", x - w / 2.0, z, 90.0, (d / 2.0, 1.5, 1.0), {}),
            ("StaticWall", x + w / 2.0, z, 90.0, (d / 2.0, 1.5, 1.0), {})]


def bomb(x, z):
    return ("Bomb", x, z)


def crate(x, z):
    return ("Crate", x, z)


class Level:
    def __init__(self, balls, pins, obstacles=(), things=(), camera=False, shooter=0.0, note=""):
        self.balls = balls
        self.pins = pins
        self.obstacles = []
        for o in obstacles:
            if isinstance(o, list):
                self.obstacles.extend(o)
            else:
                self.obstacles.append(o)
        self.things = list(things)
        self.camera = camera
        self.shooter = shooter
        self.note = note


L = Level

# ---- the levels, in the order they are played ----
# Each obstacle type comes alone over a few levels, then bombs and breakables, then mixtures; a
# breather every few levels. A handful of levels stand pins under a roof: the camera button shows
# them.

DESIGN = [
    # 1-5: the pull. Straight ahead, then off-centre. The first ten stand tight racks (pins 0.34
    # apart, rows 0.5) near the player: a thumb's release lands some 8 px off, 3.4 degrees of
    # launch, which is half a rack's width at the lane's far end; a tight rack falls together.
    # Level 1 stands its rack nearest of all, so that a first pull nearly always wins; pins stand
    # no closer than 0.34, or they lean on each other and fall before the first ball.
    L(3, rack(3, 0, -4.5, 0.34, 0.5), note="first rack, straight ahead"),
    L(3, rack(4, 0, -3.0, 0.34, 0.5), note="a bigger rack"),
    L(3, rack(3, -1.0, -3.0, 0.34, 0.5), note="off to the left"),
    L(3, column(2, -1.4, -3.5, 0.45) + column(2, 1.4, -3.5, 0.45), note="two pairs of pins"),
    L(2, rack(4, 1.3, -3.0, 0.34, 0.5), note="far right"),
    # 6-9: static walls.
    L(3, rack(3, 1.7, -1.0, 0.34, 0.5), [wall(0, -4.0, 0, 0.6)], note="a wall ahead: aim past it"),
    L(3, rack(3, 0, -1.5, 0.34, 0.5), [wall(-1.5, -4.0), wall(1.5, -4.0)], note="through the gap"),
    L(3, rack(3, -1.5, -2.5, 0.34, 0.5), [wall(0.7, -5.2, 0, 1.0), wall(-3.5, -4.0, 0, 0.8)], note="round the side"),
    L(1, rack(4, 1.1, -2.0, 0.34, 0.5), [wall(-1.0, -5.0, 0, 1.0), wall(3.2, -3.5, 0, 0.8)], note="a narrow lane: one ball"),
    # 10: breather.
    L(3, rack(4, 0, -2.5, 0.34, 0.5), note="breather"),
    # 11-14: bouncy walls. A bank near the player, turned so that it sends the ball back across
    # behind a short wall; the rack stands a step behind the wall, its pins a little wider apart.
    L(3, rack(3, -0.6, -1.8, 0.34, 0.5), [wall(-0.3, -4.6, 0, 0.9), bank(1.6, -3.6, -0.6, -1.6, 1.0)],
      note="bank off the bouncy wall"),
    L(3, rack(3, 0.6, -1.8, 0.34, 0.5), [wall(0.3, -4.6, 0, 0.9), bank(-1.6, -3.6, 0.6, -1.6, 1.0)],
      note="the other side"),
    L(3, rack(3, -0.6, -1.7, 0.36, 0.5), [wall(-0.3, -4.6, 0, 0.9), bank(1.6, -3.6, -0.6, -1.5, 1.0),
                                          bank(-2.2, -2.0, -0.6, -1.5, 0.8)], note="two banks"),
    L(3, rack(3, -1.0, -1.7, 0.36, 0.5), [wall(-0.6, -4.6, 0, 1.0), bank(1.35, -3.6, -1.0, -1.5, 1.0)],
      note="round the big wall"),
    # 15: breather.
    L(3, rack(4, -0.8, -4.2, 0.34, 0.5), note="breather"),
    # 16-19: triangle walls, small and near, leaving a lane beside them.
    L(3, rack(3, -1.5, -3.5, 0.34, 0.5) + rack(2, 1.5, -3.5, 0.34, 0.5), [tri(0, -4.8, 180, 0.6)],
      note="the wedge splits the lane"),
    L(3, rack(3, 1.0, -2.6, 0.34, 0.5), [tri(-0.35, -4.6, 180, 0.5)], note="round the wedge"),
    L(3, rack(3, -1.4, -3.1, 0.38, 0.5), [tri(-0.3, -4.6, 200, 0.55)], note="glance off the wedge"),
    L(2, rack(4, 0, -1.0, 0.34, 0.5), [tri(-1.1, -4.0, 180, 0.5), tri(1.1, -4.0, 180, 0.5)], note="two wedges"),
    # 20: breather.
    L(3, rack(4, 1.0, -4.6, 0.34, 0.5), note="breather"),
    # 21-25: sliding walls. From here on most levels stand two racks of three pins, one for each
    # ball, turned to face the shooter: one near, which a thumb's pull fells whole some four times
    # in five, and one a little further, some two times in three, so that a plan of two pulls wins
    # about half the time (a rack of six pins scatters at a full pull and leaves a pin). The walls
    # move slowly and open wide gaps; the plan asks which rack to take first and when.
    L(3, aimed_rack(2, -1.0, -4.5) + aimed_rack(2, 1.4, -3.0), [slider(0.7, -5.5, 2.7, 1.2, 0.4)],
      note="wait for the gap"),
    L(3, aimed_rack(2, -1.2, -3.3) + aimed_rack(2, 1.0, -4.6), [slider(-0.65, -5.5, -2.7, 1.8, 0.35),
                                                            slider(0.74, -5.5, 2.7, 1.8, 0.35)], note="two sliders"),
    L(3, aimed_rack(2, -1.4, -3.1) + aimed_rack(2, 1.0, -4.3), [slider(-0.5, -5.6, 2.7, 3.0, 0.6)],
      note="a long slider"),
    L(3, aimed_rack(2, 1.3, -3.2) + aimed_rack(2, -1.0, -4.5), [slider(-0.7, -5.5, -2.7, 1.2, 0.4),
                                                            wall(0, -3.8, 0, 0.4)], note="slider and wall"),
    L(3, aimed_rack(2, 1.4, -3.0) + aimed_rack(2, -1.0, -4.2), [slider(-0.4, -6.5, -1.6, 1.5, 0.3),
                                                            slider(0.84, -5.0, 1.6, 1.2, 0.35)], note="two in a row"),
    # 26: breather.
    L(3, aimed_rack(3, -0.8, -3.0), note="breather"),
    # 27-31: turning walls.
    L(3, aimed_rack(2, -1.4, -3.0) + aimed_rack(2, 1.0, -4.2), [turner(0, -5.0, 1.0, 0.6, 60)],
      note="a turning wall"),
    L(2, aimed_rack(2, -1.2, -3.3) + aimed_rack(2, 1.1, -4.3), [turner(-2.0, -5.0, 1.5, 0.6, 60),
                                                            turner(2.0, -5.0, -1.5, 0.6, -60)], note="two turning walls"),
    L(3, aimed_rack(2, 1.2, -3.4) + aimed_rack(2, -1.0, -4.4), [turner(2.0, -5.0, -1.2, 1.3, -60)],
      note="a long turner"),
    L(3, aimed_rack(2, -1.0, -4.3) + aimed_rack(2, 1.2, -3.5), [turner(-1.5, -5.3, 1.0, 0.6, 60),
                                                            turner(1.6, -5.3, -1.0, 0.6, -60)],
      note="turners before each rack"),
    L(2, aimed_rack(2, -1.2, -3.4) + aimed_rack(2, 1.0, -4.4), [turner(1.3, -6.0, 1.5, 0.5, 60),
                                                            turner(-1.6, -4.5, -1.5, 0.5)], note="two in a row"),
    # 32: breather.
    L(3, aimed_rack(4, 0.6, -2.8), note="breather"),
    # 33-37: rising walls (the ball passes under while they are up).
    L(3, aimed_rack(2, 1.35, -3.1) + aimed_rack(2, -1.0, -4.3), [riser(0, -5.3, 1.2, 1.6, 1.4),
                                                            wall(-2.6, -5.3, 0, 1.0), wall(2.6, -5.3, 0, 1.0)],
      note="under the rising wall"),
    L(2, aimed_rack(2, -1.4, -3.0) + aimed_rack(2, 1.0, -4.5), [riser(0, -6.2, 1.25, 2.0, 2.0, 0.9),
                                                            riser(0, -5.2, 1.0, 2.0, 2.0, 0.9)], note="two risers"),
    L(3, aimed_rack(2, -1.3, -3.3) + [(1.3, -2.0)], [riser(0, -5.5, 1.2, 1.6, 1.5)] + roof(1.0, -2.0, 2.0, 1.6),
      camera=True, note="a pin under the roof: the camera button"),
    L(3, aimed_rack(2, 1.4, -3.0) + aimed_rack(2, -1.0, -4.3), [riser(-0.9, -5.2, 1.4, 1.6, 0.55),
                                                            riser(0.9, -5.2, 1.0, 1.6, 0.55),
                                                            wall(0, -5.2, 0, 0.3)], note="two risers, two racks"),
    L(1, rack(3, 0, -1.5, 0.34, 0.5), [riser(-1.0, -5.0, 1.6, 1.6, 1.0), riser(1.0, -5.0, 1.1, 1.6, 1.0),
                                       wall(-3.0, -5.0, 0, 1.0), wall(3.0, -5.0, 0, 1.0)], note="pick the raised one: one ball"),
    # 38: breather.
    L(3, aimed_rack(3, 1.0, -3.0), note="breather"),
    # 39-43: speed pads.
    L(3, rack(2, 0, -2.0, 0.34, 0.5), [pad(0, -5.0)], note="a speed pad"),
    L(3, rack(2, -1.5, -2.0, 0.34, 0.5), [pad(-0.6, -5.5, -15)], note="the pad points the way"),
    L(3, rack(2, 0, -0.5, 0.34, 0.5), [pad(0, -6.3), pad(0, -3.0, 180)], note="two pads"),
    L(3, rack(2, 0, -1.5, 0.34, 0.5), [pad(0, -6.2), slider(0, -3.4, 3.5, 3.0, 0.45)], note="fast past the slider"),
    L(2, rack(2, 0, -1.5, 0.34, 0.5), [pad(-1.5, -5.5, 12), pad(1.5, -5.5, -12), wall(0, -3.8, 0, 0.4)],
      note="pads left and right"),
    # 44: breather.
    L(3, rack(4, -0.5, -2.2, 0.34, 0.5), note="breather"),
    # 45-49: turning circles.
    L(3, rack(3, 0.5, 0.0, 0.34, 0.5), [circle(-1.0, -3.0, 1.2)], note="a turning circle"),
    L(3, rack(3, 1.5, 1.5, 0.34, 0.5), [circle(1.8, -3.0, 1.2), wall(-1.5, -3.0, 0, 1.0)], note="circle and wall"),
    L(3, rack(4, 0, -1.0, 0.34, 0.5), [circle(-1.8, -4.0, 1.0, 0.8), circle(1.8, -4.0, -1.0, 0.8)], note="two circles"),
    L(3, rack(4, 0, -0.5, 0.34, 0.5) + [(0, 2.3)], [circle(-1.2, -3.8, 1.2)] + roof(0, 1.6, 2.6, 2.4), camera=True,
      note="circle and a hidden pin"),
    L(2, rack(3, 0, -0.5, 0.34, 0.5), [circle(-1.2, -5.0, 1.0, 0.8), circle(1.2, -2.5, -1.2, 0.8)], note="two in a row"),
    # 50: breather.
    L(3, rack(4, 0, -2.5, 0.34, 0.5) + row(2, -1.0, -0.5, 0.34) + row(2, 1.0, -0.5, 0.34), note="breather"),
    # 51-56: bombs.
    L(3, rack(3, -1.5, 4.0, 0.34, 0.5) + rack(3, 1.5, 4.0, 0.34, 0.5), things=[bomb(0, 4.5)], note="a bomb between two racks"),
    L(3, rack(4, 0, 0.0, 0.34, 0.5), [wall(0, -3.0, 0, 0.4)], things=[bomb(-1.5, 0.8), bomb(1.5, 0.8)], note="bombs beside the rack"),
    L(3, rack(2, -3.0, 1.2, 0.34, 0.5) + rack(2, 0, 1.7, 0.34, 0.5) + rack(2, 3.0, 1.2, 0.34, 0.5),
      things=[bomb(-1.5, 1.0), bomb(1.5, 1.0)], note="a chain of bombs"),
    L(3, rack(3, -1.6, 4.5, 0.34, 0.5) + rack(3, 1.6, 4.5, 0.34, 0.5), [wall(-1.6, 0.5, 0, 0.8), wall(1.6, 0.5, 0, 0.8)],
      things=[bomb(0, 4.7)], note="the bomb reaches behind the walls"),
    L(3, row(5, 0, 2.0, 0.34) + rack(2, -2.6, 0.5, 0.34, 0.5) + rack(2, 2.6, 0.5, 0.34, 0.5),
      [slider(0, -3.5, 2.0, 2.0, 0.6)], things=[bomb(-1.3, 0.7), bomb(1.3, 0.7)], note="bombs behind a slider"),
    L(3, rack(3, 0, 0.5, 0.34, 0.5), [tri(0, -3.0, 180, 0.5)], things=[bomb(-1.4, 0.5), bomb(1.4, 0.5)],
      note="round the wedge to the bombs"),
    # 57: breather.
    L(3, rack(3, 0, 1.35, 0.34, 0.5), things=[bomb(-1.6, 2.35), bomb(1.6, 2.35)], note="breather"),
    # 58-62: breakables.
    L(3, rack(3, 0, 1.5, 0.34, 0.5), things=[crate(0, -3.5)], note="a crate in the way: hit it hard"),
    L(3, rack(2, 0, -1.5, 0.34, 0.3), [wall(-1.9, -3.0), wall(1.9, -3.0)], things=[crate(0, -3.0)], note="the crate plugs the gap"),
    L(4, rack(2, -2.0, -1.0, 0.34, 0.3) + rack(2, 2.0, -1.0, 0.34, 0.3), things=[crate(-0.7, -5.5), crate(0.7, -5.5)],
      note="two crates"),
    L(3, rack(4, 0, 3.0, 0.34, 0.3), things=[crate(0, -1.0), bomb(-1.5, 4.5), bomb(1.5, 4.5)], note="crate, then bombs"),
    L(2, rack(3, 0, 1.5, 0.34, 0.5), [slider(0, -4.0, 2.0, 2.5)], things=[crate(0, -2.0)], note="slider and crate"),
    # 63: breather.
    L(3, rack(4, 0, -2.2, 0.34, 0.5) + [(-0.85, -0.7), (0.85, -0.7)], note="breather"),
    # 64-91: everything together.
    L(3, rack(3, -1.9, -0.5, 0.34, 0.3) + rack(3, 1.9, -0.5, 0.34, 0.3), [tri(0, -1.8, 180, 0.8), bouncy(-5.2, -2.0, 50),
                                                                      bouncy(5.2, -2.0, -50)], note="wedge and banks"),
    L(3, aimed_rack(3, -1.7, -1.5, 0.34, 0.3) + aimed_rack(3, 1.7, -1.5, 0.34, 0.3), [pad(0, 2.5), turner(3.1, -4.5, 1.5, 0.6)],
      note="speed through the turner"),
    L(3, aimed_rack(3, -2.1, -2.8, 0.34, 0.3) + rack(2, 0, -1.0, 0.34, 0.3), [slider(0, -4.5, 1.0, 2.5, 0.5)] + roof(0, -0.8, 2.6, 1.4),
      camera=True, note="slider and a hidden rack"),
    L(3, rack(3, -2.0, -0.5, 0.34, 0.5) + rack(3, 2.0, -0.5, 0.34, 0.5), [riser(-1.9, -3.5, 1.2, 1.6, 1.2), circle(2.0, -3.5, 0.8)],
      note="riser and circle"),
    L(2, rack(3, 0, 1.3, 0.34, 0.3) + rack(3, 0, 4.0, 0.34, 0.3), [wall(-1.7, -2.0, 30), wall(1.7, -2.0, -30)], things=[bomb(0, 0.5)],
      note="the funnel to a bomb"),
    L(3, rack(3, 1.9, -0.5, 0.34, 0.3) + rack(3, -1.9, -0.5, 0.34, 0.3), [pad(-4.5, -5.0), tri(0, -1.6, 180, 0.8), bouncy(-5.0, -1.0, 60),
                                                  bouncy(5.0, -1.0, -60)], note="pad to the wedge"),
    L(3, aimed_rack(2, -1.6, -2.0, 0.34, 0.3) + aimed_rack(2, 1.6, -2.0, 0.34, 0.3), [turner(-3.0, -4.8, 1.2, 0.6),
      turner(3.0, -4.8, -1.2, 0.6), slider(0, -3.4, 1.0, 2.0, 0.4)], note="turners and a slider"),
    L(4, aimed_rack(3, -1.9, -1.5, 0.34, 0.3) + aimed_rack(3, 1.9, -1.5, 0.34, 0.3), [circle(0, -2.0, 1.0, 0.7)], things=[crate(-0.75, -5.5), crate(0.75, -5.5)],
      note="circle and crates"),
    L(2, rack(2, -1.3, 0.2, 0.34, 0.3) + rack(3, 1.5, -0.8, 0.34, 0.3), [riser(-1.0, -3.5, 1.2, 2.0, 1.0), riser(1.0, -3.5, 1.6, 2.0, 1.0),
      wall(-3.0, -3.5), wall(3.0, -3.5)], things=[bomb(-1.3, -0.5)], note="two risers to a bomb"),
    L(4, aimed_rack(3, -1.9, -1.5, 0.34, 0.3) + rack(2, 0, -1.3, 0.34, 0.3) + aimed_rack(3, 1.9, -1.5, 0.34, 0.3), [wall(-1.9, 0.0, 0, 0.6),
      wall(1.9, 0.0, 0, 0.6)], note="three racks"),
    # 74-91: tight racks of three or six pins stand near the player (z from -3 to 2.5) with the
    # obstacles between; a turning bar or a disc's arm stands off the lines to the racks (its pivot
    # on a line would block it always). Pads stand aside: a ball that runs over one is too fast to
    # fell a tight rack.
    L(3, rack(3, 0.8, -1.0, 0.34, 0.5), note="breather"),
    L(3, rack(3, 1.3, -2.0, 0.34, 0.5) + [(-1.9, -0.3), (-1.56, -0.3), (-1.73, 0.2)],
      [slider(0, -4.5, 2.5, 2.5), bouncy(4.0, 1.5, -45)] + roof(-1.73, -0.05, 2.6, 2.0), camera=True,
      note="a hidden corner"),
    L(3, rack(3, -1.5, -0.5, 0.34, 0.5) + rack(3, 1.5, -0.5, 0.34, 0.5),
      [pad(-3.6, -4.0), pad(3.6, -4.0), turner(0, -2.5, 2.0, 0.8)], note="two pads, one turner"),
    L(2, rack(3, -1.8, 2.4, 0.34, 0.5) + rack(2, 1.4, -1.5, 0.34, 0.5), [tri(-0.5, 0.5, 150, 0.4), tri(0.5, 0.5, 210, 0.4)],
      things=[bomb(-1.8, 1.5)], note="two wedges and a bomb"),
    L(4, rack(2, -1.8, -1.5, 0.34, 0.5) + rack(2, 1.8, -1.5, 0.34, 0.5) + rack(2, 0, 0.5, 0.34, 0.5),
      [circle(-2.6, -4.0, 1.2, 0.6), circle(2.6, -4.0, -1.2, 0.6), wall(2.6, 0.5, 0, 0.4)], note="circles both sides"),
    L(3, rack(3, -1.2, 1.5, 0.34, 0.5) + rack(3, 1.4, 2.5, 0.34, 0.5),
      [slider(0, -4.5, 3.0, 3.0), riser(0, -1.5, 1.4, 1.6, 2.0)], note="slide, then rise"),
    L(3, rack(2, -1.0, -3.0, 0.34, 0.5) + rack(2, 1.2, -2.6, 0.34, 0.5), note="breather"),
    L(3, rack(3, -1.5, 1.0, 0.34, 0.5) + rack(3, 1.5, 1.0, 0.34, 0.5),
      [bank(-4.6, -3.0, -1.5, 1.5), bank(4.6, -3.0, 1.5, 1.5), wall(0, -1.0, 0, 0.4)],
      things=[crate(-3.2, -1.0), crate(3.2, -1.0)], note="banks to crates"),
    L(4, rack(3, -1.6, -1.0, 0.34, 0.5) + rack(3, 1.0, 0.2, 0.34, 0.5),
      [turner(-2.6, -4.5, 1.5, 0.8), turner(2.2, -4.5, -1.5, 0.8), tri(-0.2, -1.2, 180, 0.4)], note="the long way round"),
    L(4, rack(3, -1.6, -0.5, 0.34, 0.5) + [(1.43, 0.9), (1.77, 0.9), (1.6, 1.4)],
      [pad(-3.6, -3.0), circle(-0.2, -1.5, 1.0, 0.7)] + roof(1.6, 1.1, 2.4, 2.0), camera=True,
      note="pad, circle, hidden pin"),
    L(3, rack(3, -2.2, 0.0, 0.34, 0.5) + rack(3, 2.2, 0.0, 0.34, 0.5),
      [riser(-2.2, -2.5, 1.2, 1.6, 1.2), riser(2.2, -2.5, 1.6, 1.6, 1.2), slider(0, -5.0, 2.5, 3.0)],
      things=[bomb(3.6, 1.5)], note="risers, slider, bomb"),
    L(3, rack(3, 0, 1.2, 0.34, 0.5), [wall(-1.3, -1.5, 0, 0.6), wall(1.3, -1.5, 0, 0.6), slider(0, -4.5, 2.0, 3.0)],
      things=[crate(0, -0.8)], note="thread the needle"),
    L(3, rack(3, -1.6, -2.5, 0.34, 0.5) + rack(2, 1.6, -2.6, 0.34, 0.5), things=[bomb(-2.4, -3.2)], note="breather"),
    L(4, rack(3, -1.6, -1.0, 0.34, 0.5) + rack(3, 1.6, 0.5, 0.34, 0.5),
      [circle(-0.3, -4.4, 1.2, 0.6), bouncy(-5.2, -1.0, 45), bouncy(5.2, -1.0, -45)], things=[bomb(-3.2, -1.2)],
      note="circle, banks, bomb"),
    L(3, rack(3, 1.65, 1.1, 0.34, 0.5) + rack(3, -1.6, 1.0, 0.34, 0.5),
      [pad(-3.5, -3.5), tri(0, -1.0, 180, 0.7), slider(0, -3.0, 2.5, 3.0)], note="pad, wedge, slider"),
    L(4, rack(2, -2.4, -1.5, 0.34, 0.5) + rack(2, 2.4, -1.5, 0.34, 0.5) + [(-0.17, 0.5), (0.17, 0.5)],
      [turner(-0.8, -3.5, 1.2, 0.9)] + roof(0, 0.5, 2.4, 2.0), things=[bomb(4.0, 0.0)], camera=True,
      note="turner, bomb, hidden pair"),
    L(4, rack(3, -2.0, 0.0, 0.34, 0.5) + rack(3, 2.0, 0.0, 0.34, 0.5),
      [riser(-2.0, -3.0, 1.3, 1.6, 1.2), riser(2.0, -3.0, 1.3, 1.6, 1.2), wall(0, -3.0, 0, 0.8)],
      things=[crate(0, 0.5)], note="twin risers"),
    L(5, rack(3, -3.4, 1.0, 0.34, 0.5) + rack(3, 0, -2.5, 0.34, 0.5) + rack(3, 3.4, 1.0, 0.34, 0.5),
      [slider(0, -4.5, 2.5, 3.0, 0.6), turner(-1.0, -3.2, 1.0, 0.65), turner(1.0, -3.2, -1.0, 0.65)],
      things=[bomb(-3.0, 0.0), bomb(3.0, 0.0)],
      note="the finale"),
]


# ---- a quick look at a design: which pins a straight roll reaches ----

def _local(o, x, z):
    kind, ox, oz, rot = o[:4]
    t = math.radians(rot)
    dx, dz = x - ox, z - oz
    return dx * math.cos(t) - dz * math.sin(t), dx * math.sin(t) + dz * math.cos(t)


def _distance(o, x, z):
    """From a point of the lane to a fixed obstacle's outline, in the lane's plane."""
    kind, scale = o[0], o[4]
    lx, lz = _local(o, x, z)
    if kind == "TriangleWall":
        pts = [(0, 0.75 * scale[2]), (-scale[0], -0.75 * scale[2]), (scale[0], -0.75 * scale[2])]
        inside = True
        best = 1e9
        for i in range(3):
            (ax, az), (bx, bz) = pts[i], pts[(i + 1) % 3]
            ex, ez = bx - ax, bz - az
            u = max(0.0, min(1.0, ((lx - ax) * ex + (lz - az) * ez) / (ex * ex + ez * ez)))
            best = min(best, math.hypot(lx - ax - u * ex, lz - az - u * ez))
            if ex * (lz - az) - ez * (lx - ax) > 0:
                inside = False
        return 0.0 if inside else best
    hx, hz = scale[0], 0.15 * scale[2]
    qx, qz = max(abs(lx) - hx, 0.0), max(abs(lz) - hz, 0.0)
    return math.hypot(qx, qz)


def direct_pins(lv, radius=0.35):
    """The pins a ball rolled straight from the shooter reaches past the fixed walls."""
    fixed = [o for o in lv.obstacles if o[0] in ("StaticWall", "BouncyWall", "TriangleWall") and (len(o) < 7 or o[6] < 0.7)]
    reach = 0
    for px, pz in lv.pins:
        ok = False
        for off in (-0.25, 0.0, 0.25):
            tx, tz = px + off, pz
            n = int(math.hypot(tx - lv.shooter, tz + 8) / 0.05)
            clear = True
            for i in range(n):
                u = i / n
                x, z = lv.shooter + (tx - lv.shooter) * u, -8 + (tz + 8) * u
                if any(_distance(o, x, z) < radius for o in fixed):
                    clear = False
                    break
            ok = ok or clear
        reach += ok
    return reach


# ---- writing the files ----

def pin(x, z):
    return {"name": "Bowling", "position": [round(x, 3), 0.0, round(z, 3)], "components": [{"type": "Bowling"}]}


def obstacle(o):
    kind, x, z, rot, scale, tuning = o[:6]
    y = o[6] if len(o) > 6 else 0.0
    node = {"name": kind, "position": [round(x, 3), y, round(z, 3)]}
    if rot:
        node["rotation"] = [0.0, float(rot), 0.0]
    if tuple(scale) != (1.0, 1.0, 1.0):
        node["scale"] = [round(v, 4) for v in scale]
    node["components"] = [dict({"type": "ObstacleItem", "obstacleType": kind}, **tuning)]
    return node


def thing(t):
    kind, x, z = t
    if kind == "Bomb":
        return {"name": "Bomb", "position": [round(x, 3), 0.5, round(z, 3)], "components": [{"type": "Bomb"}]}
    return {"name": "Crate", "template": "Props/Crate", "position": [round(x, 3), 0.0, round(z, 3)]}


def level_file(number, lv):
    lid = "%03d" % number
    root = "Level_" + lid
    bombs = [thing(t) for t in lv.things if t[0] == "Bomb"]
    crates = [thing(t) for t in lv.things if t[0] != "Bomb"]
    return {
        "name": root,
        "components": [{"type": "LevelConfig", "levelId": lid, "mBallNums": lv.balls, "mNeedSwitchCamera": lv.camera}],
        "children": [
            {"name": "BowlingAnchor", "children": [pin(x, z) for x, z in lv.pins]},
            {"name": "ObstacleAnchor", "children": [obstacle(o) for o in lv.obstacles] + crates},
            {"name": "BombAnchor", "children": bombs},
            {"name": "ShooterPoint", "position": [lv.shooter, 0.0, -8.0]},
        ],
    }


def write_level_list(count):
    with open(SCENE) as f:
        text = f.read()
    entries = ",\n".join('            "Levels/%03d"' % n for n in range(1, count + 1))
    new, n = re.subn(r'("levelTemplates": \[)[^\]]*(\])', lambda m: m.group(1) + "\n" + entries + "\n          " + m.group(2), text)
    if n != 1:
        sys.exit("level_design: cannot find the level list in " + SCENE)
    if new != text:
        tmp = SCENE + ".part"
        with open(tmp, "w") as f:
            f.write(new)
        os.replace(tmp, SCENE)


def write_notes():
    """Each level's note, for the solver's report and chart (a breather is marked "breather")."""
    notes = {"levels": [{"level": n, "note": lv.note} for n, lv in enumerate(DESIGN, start=1)]}
    text = json.dumps(notes, indent=2) + "\n"
    tmp = NOTES + ".part"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, NOTES)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--only", default="", help="comma-separated level numbers to write (default: all)")
    ap.add_argument("--check", action="store_true", help="only list, per level, the pins a straight roll reaches")
    ap.add_argument("--notes", action="store_true", help="only write the levels' notes (tools/level_notes.json)")
    args = ap.parse_args()
    only = {int(v) for v in args.only.split(",") if v}
    if args.check:
        for number, lv in enumerate(DESIGN, start=1):
            if not only or number in only:
                print("%3d  %d balls  %2d pins, %2d in straight reach  %s" % (number, lv.balls, len(lv.pins), direct_pins(lv), lv.note))
        return
    write_notes()
    if args.notes:
        return
    files = []
    for number, lv in enumerate(DESIGN, start=1):
        if only and number not in only:
            continue
        path = os.path.join(LEVELS, "%03d.json" % number)
        with open(path, "w") as f:
            json.dump(level_file(number, lv), f, indent=2)
            f.write("\n")
        files.append(path)
    # Levels the design no longer has go from the game.
    for name in os.listdir(LEVELS):
        m = re.fullmatch(r"(\d{3})\.json", name)
        if m and int(m.group(1)) > len(DESIGN):
            os.remove(os.path.join(LEVELS, name))
    write_level_list(len(DESIGN))
    tool = os.path.join(args.build, "tools", "pinflick-levels")
    subprocess.run([tool, "rebuild"] + files, check=True, stdout=subprocess.DEVNULL)
    print("%d levels written, %d in the game's list" % (len(files), len(DESIGN)))


if __name__ == "__main__":
    main()
