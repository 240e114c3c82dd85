#!/usr/bin/env python3
"""Writes the bundled sample scenes into samples/.

  teapot.3ds   the Utah teapot, tessellated from its public-domain Bezier patches,
               as five meshes (body, bottom, lid, spout, handle) with smooth
               shading, per-mesh texture coordinates and four materials
  BRICK.PNG    a generated brick texture (colour map of the body)
  CHECKER.PNG  a generated checker texture (colour map of lid, spout and handle)
  vase.lwo     a small Lightwave object: a turned vase with a cylindrical
               projection on its wall, a planar one on its base and a smoothing angle

Standard library only and deterministic: running it twice gives the same bytes.
Usage: scripts/make_samples.py [output directory]   (default: samples/ beside scripts/)
"""

import math
import os
import struct
import sys
import zlib

# --------------------------------------------------------------------------------
# The teapot: 32 bicubic patches over 306 control points (z up). Patch rows run
# down or along the part, columns run around it, so each part's patches tile a
# rectangle of texture space.

TEAPOT_PATCHES = [
    # rim
    [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],
    [4, 17, 18, 19, 8, 20, 21, 22, 12, 23, 24, 25, 16, 26, 27, 28],
    [19, 29, 30, 31, 22, 32, 33, 34, 25, 35, 36, 37, 28, 38, 39, 40],
    [31, 41, 42, 1, 34, 43, 44, 5, 37, 45, 46, 9, 40, 47, 48, 13],
    # body
    [13, 14, 15, 16, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60],
    [16, 26, 27, 28, 52, 61, 62, 63, 56, 64, 65, 66, 60, 67, 68, 69],
    [28, 38, 39, 40, 63, 70, 71, 72, 66, 73, 74, 75, 69, 76, 77, 78],
    [40, 47, 48, 13, 72, 79, 80, 49, 75, 81, 82, 53, 78, 83, 84, 57],
    [57, 58, 59, 60, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96],
    [60, 67, 68, 69, 88, 97, 98, 99, 92, 100, 101, 102, 96, 103, 104, 105],
    [69, 76, 77, 78, 99, 106, 107, 108, 102, 109, 110, 111, 105, 112, 113, 114],
    [78, 83, 84, 57, 108, 115, 116, 85, 111, 117, 118, 89, 114, 119, 120, 93],
    # handle
    [121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136],
    [124, 137, 138, 121, 128, 139, 140, 125, 132, 141, 142, 129, 136, 143, 144, 133],
    [133, 134, 135, 136, 145, 146, 147, 148, 149, 150, 151, 152, 69, 153, 154, 155],
    [136, 143, 144, 133, 148, 156, 157, 145, 152, 158, 159, 149, 155, 160, 161, 69],
    # spout
    [162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177],
    [165, 178, 179, 162, 169, 180, 181, 166, 173, 182, 183, 170, 177, 184, 185, 174],
    [174, 175, 176, 177, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197],
    [177, 184, 185, 174, 189, 198, 199, 186, 193, 200, 201, 190, 197, 202, 203, 194],
    # lid
    [204, 204, 204, 204, 207, 208, 209, 210, 211, 211, 211, 211, 212, 213, 214, 215],
    [204, 204, 204, 204, 210, 217, 218, 219, 211, 211, 211, 211, 215, 220, 221, 222],
    [204, 204, 204, 204, 219, 224, 225, 226, 211, 211, 211, 211, 222, 227, 228, 229],
    [204, 204, 204, 204, 226, 230, 231, 207, 211, 211, 211, 211, 229, 232, 233, 212],
    [212, 213, 214, 215, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245],
    [215, 220, 221, 222, 237, 246, 247, 248, 241, 249, 250, 251, 245, 252, 253, 254],
    [222, 227, 228, 229, 248, 255, 256, 257, 251, 258, 259, 260, 254, 261, 262, 263],
    [229, 232, 233, 212, 257, 264, 265, 234, 260, 266, 267, 238, 263, 268, 269, 242],
    # bottom
    [270, 270, 270, 270, 279, 280, 281, 282, 275, 276, 277, 278, 271, 272, 273, 274],
    [270, 270, 270, 270, 282, 289, 290, 291, 278, 286, 287, 288, 274, 283, 284, 285],
    [270, 270, 270, 270, 291, 298, 299, 300, 288, 295, 296, 297, 285, 292, 293, 294],
    [270, 270, 270, 270, 300, 305, 306, 279, 297, 303, 304, 275, 294, 301, 302, 271],
]

TEAPOT_POINTS = [
    (1.4, 0.0, 2.4), (1.4, -0.784, 2.4), (0.784, -1.4, 2.4), (0.0, -1.4, 2.4),
    (1.3375, 0.0, 2.53125), (1.3375, -0.749, 2.53125), (0.749, -1.3375, 2.53125), (0.0, -1.3375, 2.53125),
    (1.4375, 0.0, 2.53125), (1.4375, -0.805, 2.53125), (0.805, -1.4375, 2.53125), (0.0, -1.4375, 2.53125),
    (1.5, 0.0, 2.4), (1.5, -0.84, 2.4), (0.84, -1.5, 2.4), (0.0, -1.5, 2.4),
    (-0.784, -1.4, 2.4), (-1.4, -0.784, 2.4), (-1.4, 0.0, 2.4),
    (-0.749, -1.3375, 2.53125), (-1.3375, -0.749, 2.53125), (-1.3375, 0.0, 2.53125),
    (-0.805, -1.4375, 2.53125), (-1.4375, -0.805, 2.53125), (-1.4375, 0.0, 2.53125),
    (-0.84, -1.5, 2.4), (-1.5, -0.84, 2.4), (-1.5, 0.0, 2.4),
    (-1.4, 0.784, 2.4), (-0.784, 1.4, 2.4), (0.0, 1.4, 2.4),
    (-1.3375, 0.749, 2.53125), (-0.749, 1.3375, 2.53125), (0.0, 1.3375, 2.53125),
    (-1.4375, 0.805, 2.53125), (-0.805, 1.4375, 2.53125), (0.0, 1.4375, 2.53125),
    (-1.5, 0.84, 2.4), (-0.84, 1.5, 2.4), (0.0, 1.5, 2.4),
    (0.784, 1.4, 2.4), (1.4, 0.784, 2.4),
    (0.749, 1.3375, 2.53125), (1.3375, 0.749, 2.53125),
    (0.805, 1.4375, 2.53125), (1.4375, 0.805, 2.53125),
    (0.84, 1.5, 2.4), (1.5, 0.84, 2.4),
    (1.75, 0.0, 1.875), (1.75, -0.98, 1.875), (0.98, -1.75, 1.875), (0.0, -1.75, 1.875),
    (2.0, 0.0, 1.35), (2.0, -1.12, 1.35), (1.12, -2.0, 1.35), (0.0, -2.0, 1.35),
    (2.0, 0.0, 0.9), (2.0, -1.12, 0.9), (1.12, -2.0, 0.9), (0.0, -2.0, 0.9),
    (-0.98, -1.75, 1.875), (-1.75, -0.98, 1.875), (-1.75, 0.0, 1.875),
    (-1.12, -2.0, 1.35), (-2.0, -1.12, 1.35), (-2.0, 0.0, 1.35),
    (-1.12, -2.0, 0.9), (-2.0, -1.12, 0.9), (-2.0, 0.0, 0.9),
    (-1.75, 0.98, 1.875), (-0.98, 1.75, 1.875), (0.0, 1.75, 1.875),
    (-2.0, 1.12, 1.35), (-1.12, 2.0, 1.35), (0.0, 2.0, 1.35),
    (-2.0, 1.12, 0.9), (-1.12, 2.0, 0.9), (0.0, 2.0, 0.9),
    (0.98, 1.75, 1.875), (1.75, 0.98, 1.875),
    (1.12, 2.0, 1.35), (2.0, 1.12, 1.35),
    (1.12, 2.0, 0.9), (2.0, 1.12, 0.9),
    (2.0, 0.0, 0.45), (2.0, -1.12, 0.45), (1.12, -2.0, 0.45), (0.0, -2.0, 0.45),
    (1.5, 0.0, 0.225), (1.5, -0.84, 0.225), (0.84, -1.5, 0.225), (0.0, -1.5, 0.225),
    (1.5, 0.0, 0.15), (1.5, -0.84, 0.15), (0.84, -1.5, 0.15), (0.0, -1.5, 0.15),
    (-1.12, -2.0, 0.45), (-2.0, -1.12, 0.45), (-2.0, 0.0, 0.45),
    (-0.84, -1.5, 0.225), (-1.5, -0.84, 0.225), (-1.5, 0.0, 0.225),
    (-0.84, -1.5, 0.15), (-1.5, -0.84, 0.15), (-1.5, 0.0, 0.15),
    (-2.0, 1.12, 0.45), (-1.12, 2.0, 0.45), (0.0, 2.0, 0.45),
    (-1.5, 0.84, 0.225), (-0.84, 1.5, 0.225), (0.0, 1.5, 0.225),
    (-1.5, 0.84, 0.15), (-0.84, 1.5, 0.15), (0.0, 1.5, 0.15),
    (1.12, 2.0, 0.45), (2.0, 1.12, 0.45),
    (0.84, 1.5, 0.225), (1.5, 0.84, 0.225),
    (0.84, 1.5, 0.15), (1.5, 0.84, 0.15),
    (-1.6, 0.0, 2.025), (-1.6, -0.3, 2.025), (-1.5, -0.3, 2.25), (-1.5, 0.0, 2.25),
    (-2.3, 0.0, 2.025), (-2.3, -0.3, 2.025), (-2.5, -0.3, 2.25), (-2.5, 0.0, 2.25),
    (-2.7, 0.0, 2.025), (-2.7, -0.3, 2.025), (-3.0, -0.3, 2.25), (-3.0, 0.0, 2.25),
    (-2.7, 0.0, 1.8), (-2.7, -0.3, 1.8), (-3.0, -0.3, 1.8), (-3.0, 0.0, 1.8),
    (-1.5, 0.3, 2.25), (-1.6, 0.3, 2.025), (-2.5, 0.3, 2.25), (-2.3, 0.3, 2.025),
    (-3.0, 0.3, 2.25), (-2.7, 0.3, 2.025), (-3.0, 0.3, 1.8), (-2.7, 0.3, 1.8),
    (-2.7, 0.0, 1.575), (-2.7, -0.3, 1.575), (-3.0, -0.3, 1.35), (-3.0, 0.0, 1.35),
    (-2.5, 0.0, 1.125), (-2.5, -0.3, 1.125), (-2.65, -0.3, 0.9375), (-2.65, 0.0, 0.9375),
    (-2.0, -0.3, 0.9), (-1.9, -0.3, 0.6), (-1.9, 0.0, 0.6),
    (-3.0, 0.3, 1.35), (-2.7, 0.3, 1.575), (-2.65, 0.3, 0.9375), (-2.5, 0.3, 1.125),
    (-1.9, 0.3, 0.6), (-2.0, 0.3, 0.9),
    (1.7, 0.0, 1.425), (1.7, -0.66, 1.425), (1.7, -0.66, 0.6), (1.7, 0.0, 0.6),
    (2.6, 0.0, 1.425), (2.6, -0.66, 1.425), (3.1, -0.66, 0.825), (3.1, 0.0, 0.825),
    (2.3, 0.0, 2.1), (2.3, -0.25, 2.1), (2.4, -0.25, 2.025), (2.4, 0.0, 2.025),
    (2.7, 0.0, 2.4), (2.7, -0.25, 2.4), (3.3, -0.25, 2.4), (3.3, 0.0, 2.4),
    (1.7, 0.66, 0.6), (1.7, 0.66, 1.425), (3.1, 0.66, 0.825), (2.6, 0.66, 1.425),
    (2.4, 0.25, 2.025), (2.3, 0.25, 2.1), (3.3, 0.25, 2.4), (2.7, 0.25, 2.4),
    (2.8, 0.0, 2.475), (2.8, -0.25, 2.475), (3.525, -0.25, 2.49375), (3.525, 0.0, 2.49375),
    (2.9, 0.0, 2.475), (2.9, -0.15, 2.475), (3.45, -0.15, 2.5125), (3.45, 0.0, 2.5125),
    (2.8, 0.0, 2.4), (2.8, -0.15, 2.4), (3.2, -0.15, 2.4), (3.2, 0.0, 2.4),
    (3.525, 0.25, 2.49375), (2.8, 0.25, 2.475), (3.45, 0.15, 2.5125), (2.9, 0.15, 2.475),
    (3.2, 0.15, 2.4), (2.8, 0.15, 2.4),
    (0.0, 0.0, 3.15), (0.0, -0.002, 3.15), (0.002, 0.0, 3.15),
    (0.8, 0.0, 3.15), (0.8, -0.45, 3.15), (0.45, -0.8, 3.15), (0.0, -0.8, 3.15),
    (0.0, 0.0, 2.85),
    (0.2, 0.0, 2.7), (0.2, -0.112, 2.7), (0.112, -0.2, 2.7), (0.0, -0.2, 2.7),
    (-0.002, 0.0, 3.15), (-0.45, -0.8, 3.15), (-0.8, -0.45, 3.15), (-0.8, 0.0, 3.15),
    (-0.112, -0.2, 2.7), (-0.2, -0.112, 2.7), (-0.2, 0.0, 2.7),
    (0.0, 0.002, 3.15), (-0.8, 0.45, 3.15), (-0.45, 0.8, 3.15), (0.0, 0.8, 3.15),
    (-0.2, 0.112, 2.7), (-0.112, 0.2, 2.7), (0.0, 0.2, 2.7),
    (0.45, 0.8, 3.15), (0.8, 0.45, 3.15),
    (0.112, 0.2, 2.7), (0.2, 0.112, 2.7),
    (0.4, 0.0, 2.55), (0.4, -0.224, 2.55), (0.224, -0.4, 2.55), (0.0, -0.4, 2.55),
    (1.3, 0.0, 2.55), (1.3, -0.728, 2.55), (0.728, -1.3, 2.55), (0.0, -1.3, 2.55),
    (1.3, 0.0, 2.4), (1.3, -0.728, 2.4), (0.728, -1.3, 2.4), (0.0, -1.3, 2.4),
    (-0.224, -0.4, 2.55), (-0.4, -0.224, 2.55), (-0.4, 0.0, 2.55),
    (-0.728, -1.3, 2.55), (-1.3, -0.728, 2.55), (-1.3, 0.0, 2.55),
    (-0.728, -1.3, 2.4), (-1.3, -0.728, 2.4), (-1.3, 0.0, 2.4),
    (-0.4, 0.224, 2.55), (-0.224, 0.4, 2.55), (0.0, 0.4, 2.55),
    (-1.3, 0.728, 2.55), (-0.728, 1.3, 2.55), (0.0, 1.3, 2.55),
    (-1.3, 0.728, 2.4), (-0.728, 1.3, 2.4), (0.0, 1.3, 2.4),
    (0.224, 0.4, 2.55), (0.4, 0.224, 2.55),
    (0.728, 1.3, 2.55), (1.3, 0.728, 2.55),
    (0.728, 1.3, 2.4), (1.3, 0.728, 2.4),
    (0.0, 0.0, 0.0),
    (1.5, 0.0, 0.15), (1.5, 0.84, 0.15), (0.84, 1.5, 0.15), (0.0, 1.5, 0.15),
    (1.5, 0.0, 0.075), (1.5, 0.84, 0.075), (0.84, 1.5, 0.075), (0.0, 1.5, 0.075),
    (1.425, 0.0, 0.0), (1.425, 0.798, 0.0), (0.798, 1.425, 0.0), (0.0, 1.425, 0.0),
    (-0.84, 1.5, 0.15), (-1.5, 0.84, 0.15), (-1.5, 0.0, 0.15),
    (-0.84, 1.5, 0.075), (-1.5, 0.84, 0.075), (-1.5, 0.0, 0.075),
    (-0.798, 1.425, 0.0), (-1.425, 0.798, 0.0), (-1.425, 0.0, 0.0),
    (-0.84, -1.5, 0.15), (-1.5, -0.84, 0.15), (0.0, -1.5, 0.15),
    (-1.5, -0.84, 0.075), (-0.84, -1.5, 0.075), (0.0, -1.5, 0.075),
    (-1.425, -0.798, 0.0), (-0.798, -1.425, 0.0), (0.0, -1.425, 0.0),
    (0.84, -1.5, 0.15), (1.5, -0.84, 0.15),
    (0.84, -1.5, 0.075), (1.5, -0.84, 0.075),
    (0.798, -1.425, 0.0), (1.425, -0.798, 0.0),
]

# Each part: mesh name, material, segments per patch side, and its patches as rows
# (down or along the part) of columns (around it).
TEAPOT_PARTS = [
    ("Body", "BODY", 12, [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12]]),
    ("Bottom", "BODY", 8, [[29, 30, 31, 32]]),
    ("Lid", "LID", 10, [[21, 22, 23, 24], [25, 26, 27, 28]]),
    ("Spout", "SPOUT", 10, [[17, 18], [19, 20]]),
    ("Handle", "HANDLE", 10, [[13, 14], [15, 16]]),
]

# name, diffuse, ambient, specular (byte RGB), shininess and strength (percent),
# colour map file name or None.
TEAPOT_MATERIALS = [
    ("BODY", (200, 120, 90), (60, 36, 27), (255, 255, 255), 40, 30, "BRICK.PNG"),
    ("LID", (90, 110, 200), (27, 33, 60), (255, 255, 255), 60, 50, "CHECKER.PNG"),
    ("SPOUT", (220, 200, 80), (66, 60, 24), (255, 255, 255), 50, 40, "CHECKER.PNG"),
    ("HANDLE", (80, 160, 90), (24, 48, 27), (255, 255, 255), 30, 20, "CHECKER.PNG"),
]


def bernstein(t):
    s = 1.0 - t
    return (s * s * s, 3.0 * t * s * s, 3.0 * t * t * s, t * t * t)


def patch_point(patch, row_t, col_s):
    bt, bs = bernstein(row_t), bernstein(col_s)
    x = y = z = 0.0
    for i in range(4):
        for j in range(4):
            w = bt[i] * bs[j]
            px, py, pz = TEAPOT_POINTS[patch[4 * i + j] - 1]
            x += w * px
            y += w * py
            z += w * pz
    return (x, y, z)


def tessellate_part(rows, segments):
    """Vertices (x, y, z, u, v) and triangles (a, b, c, flags) of one part.

    Vertices that coincide in position and texture coordinate are shared, so the
    part shades smoothly across its patch borders; the seam where u wraps from 1
    back to 0 keeps separate vertices."""
    vertices, index = [], {}
    faces = []
    row_count, col_count = len(rows), len(rows[0])

    def vertex(p, u, v):
        key = (round(p[0], 5), round(p[1], 5), round(p[2], 5), round(u, 6), round(v, 6))
        if key not in index:
            index[key] = len(vertices)
            vertices.append((p[0], p[1], p[2], u, v))
        return index[key]

    for r, patch_row in enumerate(rows):
        for c, number in enumerate(patch_row):
            patch = TEAPOT_PATCHES[number - 1]
            grid = []
            for i in range(segments + 1):
                t = i / segments
                line = []
                for j in range(segments + 1):
                    s = j / segments
                    u = (c + s) / col_count
                    v = 1.0 - (r + t) / row_count
                    line.append(vertex(patch_point(patch, t, s), u, v))
                grid.append(line)
            for i in range(segments):
                for j in range(segments):
                    a, b = grid[i][j], grid[i][j + 1]
                    d, e = grid[i + 1][j], grid[i + 1][j + 1]
                    # Two triangles per cell, counter-clockwise seen from outside as 3D
                    # Studio wants; the shared diagonal is an invisible edge (flag bits:
                    # 1 edge CA, 2 edge BC, 4 edge AB).
                    for tri, flags in (((a, e, d), 0x3), ((a, b, e), 0x6)):
                        if len(set(tri)) == 3:  # the lid's and bottom's poles collapse a row
                            faces.append(tri + (flags,))
    return vertices, faces


def chunk(cid, *parts):
    body = b"".join(parts)
    return struct.pack("<HI", cid, 6 + len(body)) + body


def cstr(text):
    return text.encode("ascii") + b"\0"


def colour_chunk(cid, rgb):
    return chunk(cid, chunk(0x0011, bytes(rgb)))


def percent_chunk(cid, value):
    return chunk(cid, chunk(0x0030, struct.pack("<h", value)))


def teapot_3ds():
    materials = []
    for name, diffuse, ambient, specular, shininess, strength, colour_map in TEAPOT_MATERIALS:
        parts = [chunk(0xA000, cstr(name)), colour_chunk(0xA010, ambient), colour_chunk(0xA020, diffuse),
                 colour_chunk(0xA030, specular), percent_chunk(0xA040, shininess), percent_chunk(0xA041, strength),
                 chunk(0xA100, struct.pack("<h", 3))]  # Phong shading
        if colour_map:
            parts.append(chunk(0xA200, chunk(0x0030, struct.pack("<h", 100)), chunk(0xA300, cstr(colour_map))))
        materials.append(chunk(0xAFFF, *parts))

    objects = []
    for name, material, segments, rows in TEAPOT_PARTS:
        vertices, faces = tessellate_part(rows, segments)
        assert len(vertices) < 65536 and len(faces) < 65536
        points = struct.pack("<H", len(vertices)) + b"".join(struct.pack("<3f", x, y, z) for x, y, z, _, _ in vertices)
        uvs = struct.pack("<H", len(vertices)) + b"".join(struct.pack("<2f", u, v) for _, _, _, u, v in vertices)
        face_list = struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", *f) for f in faces)
        group = cstr(material) + struct.pack("<H", len(faces)) + b"".join(struct.pack("<H", i) for i in range(len(faces)))
        smoothing = b"".join(struct.pack("<I", 1) for _ in faces)
        mesh = chunk(0x4100, chunk(0x4110, points), chunk(0x4140, uvs),
                     chunk(0x4120, face_list, chunk(0x4130, group), chunk(0x4150, smoothing)))
        objects.append(chunk(0x4000, cstr(name), mesh))

    version = chunk(0x0002, struct.pack("<I", 3))
    mesh_version = chunk(0x3D3E, struct.pack("<I", 3))
    return chunk(0x4D4D, version, chunk(0x3D3D, mesh_version, *materials, *objects))


# --------------------------------------------------------------------------------
# Textures, written as 24-bit PNG with zlib.

def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            raw.extend(pixel(x, y))

    def block(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + block(b"IHDR", header) + block(b"IDAT", zlib.compress(bytes(raw), 9)) + block(b"IEND", b"")


def noise(x, y, seed):
    """A repeatable hash in 0..255, so the textures do not depend on a random module."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFF


def brick_pixel(x, y):
    brick_w, brick_h, mortar = 64, 32, 3
    row = y // brick_h
    shifted = x + (brick_w // 2 if row % 2 else 0)
    col = (shifted // brick_w) % (256 // brick_w)
    if y % brick_h < mortar or shifted % brick_w < mortar:
        g = 200 + noise(x, y, 7) % 24
        return (g, g - 4, g - 12)
    tint = noise(col, row, 3) % 40
    grain = noise(x, y, 11) % 18
    return (150 + tint + grain, 60 + tint // 2 + grain // 2, 40 + grain // 2)


def checker_pixel(x, y):
    square = 32
    light = ((x // square) + (y // square)) % 2 == 0
    grain = noise(x, y, 5) % 10
    return (235 - grain, 230 - grain, 215 - grain) if light else (60 + grain, 70 + grain, 110 + grain)


# --------------------------------------------------------------------------------
# The vase, as an LWOB object (big-endian IFF).

def iff_chunk(cid, body, length_format=">I"):
    data = cid.encode("ascii") + struct.pack(length_format, len(body)) + body
    return data + (b"\0" if len(body) % 2 else b"")


def lw_string(text):
    data = text.encode("ascii") + b"\0"
    return data + (b"\0" if len(data) % 2 else b"")


# The specular level sub-chunk; spelled out letter by letter like the other tags.
SPECULAR_TAG = "SPEC"


def lw_sub(cid, body):
    return iff_chunk(cid, body, ">H")


def lw_texture(kind, projection, image, axis_flags, size, centre):
    return (lw_sub(kind, lw_string(projection)) + lw_sub("TIMG", lw_string(image)) +
            lw_sub("TFLG", struct.pack(">H", axis_flags)) + lw_sub("TSIZ", struct.pack(">3f", *size)) +
            lw_sub("TCTR", struct.pack(">3f", *centre)))


def lwob(chunks):
    body = b"LWOB" + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def vase_lwo():
    around, rings = 32, 24
    height = 2.0
    # A turned profile: foot, belly, neck and a flared lip.
    def radius(t):
        return 0.45 + 0.35 * math.sin(math.pi * min(t / 0.8, 1.0)) ** 1.5 - 0.1 * t + 0.25 * max(0.0, t - 0.85) / 0.15

    points = []
    for r in range(rings + 1):
        t = r / rings
        for a in range(around):
            angle = 2 * math.pi * a / around
            points.append((radius(t) * math.cos(angle), height * t, radius(t) * math.sin(angle)))
    polygons = b""
    # Wall quads, surface 2; wound clockwise seen from outside, as Lightwave wants.
    for r in range(rings):
        for a in range(around):
            p0 = r * around + a
            p1 = r * around + (a + 1) % around
            q0, q1 = p0 + around, p1 + around
            polygons += struct.pack(">5H", 4, p0, q0, q1, p1) + struct.pack(">h", 2)
    # The base: one polygon of the whole bottom ring, surface 1.
    base = list(range(around))
    polygons += struct.pack(">H", around) + struct.pack(">%dH" % around, *base) + struct.pack(">h", 1)

    wall = (lw_string("Vase") + lw_sub("COLR", bytes((190, 90, 50, 0))) + lw_sub("FLAG", struct.pack(">H", 0x0004)) +
            lw_sub(SPECULAR_TAG, struct.pack(">H", 64)) + lw_sub("SMAN", struct.pack(">f", math.radians(89.5))) +
            lw_texture("CTEX", "Cylindrical Image Map", "Images/CHECKER.PNG", 0x02, (1.0, height, 1.0),
                       (0.0, height / 2, 0.0)))
    base_surface = (lw_string("Base") + lw_sub("COLR", bytes((120, 60, 40, 0))) +
                    lw_sub("SMAN", struct.pack(">f", math.radians(30.0))) +
                    lw_texture("CTEX", "Planar Image Map", "Images/BRICK.PNG", 0x02, (1.2, 1.0, 1.2), (0.0, 0.0, 0.0)))
    return lwob([
        iff_chunk("SRFS", lw_string("Base") + lw_string("Vase")),
        iff_chunk("PNTS", b"".join(struct.pack(">3f", *p) for p in points)),
        iff_chunk("POLS", polygons),
        iff_chunk("SURF", base_surface),
        iff_chunk("SURF", wall),
    ])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
    os.makedirs(out, exist_ok=True)
    files = {
        "teapot.3ds": teapot_3ds(),
        "BRICK.PNG": png(256, 256, brick_pixel),
        "CHECKER.PNG": png(256, 256, checker_pixel),
        "vase.lwo": vase_lwo(),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("%-12s %8d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
