#!/usr/bin/env python3
"""Writes the starter brushes and paints the program copies into a new home directory:
data/Brushes.Dat, data/Paints.Dat and the tile image of the stamp paint,
data/StarterTiles.bmp.

Everything here is our own content. Change a definition below and run
    scripts/make_starter_set.py
to regenerate the three files (the output is the same on every run); commit both.

The data files are Windows profile text: CRLF line ends, one section per entry,
every key in the order the program writes it, so the files look exactly as the
program would save them.
"""

import pathlib
import random
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"

HEAD_SIDE = 31  # the stored head: 31 x 31 intensities, top row first

# Head types and shapes as stored.
GENERATED, STORED = 0, 1
CIRCLE, RECTANGLE = 0, 1
# Spacing modes.
NATURAL, AUTO, GRID, CONTINUOUS = 0, 1, 2, 3


def speckle_head(seed=1995, dots=70):
    """Scattered dots inside a circle, each a small soft blob: a sponge-like head."""
    rng = random.Random(seed)
    head = [0] * (HEAD_SIDE * HEAD_SIDE)
    centre = (HEAD_SIDE - 1) / 2
    for _ in range(dots):
        while True:
            x, y = rng.uniform(1, HEAD_SIDE - 2), rng.uniform(1, HEAD_SIDE - 2)
            if (x - centre) ** 2 + (y - centre) ** 2 <= (centre - 1) ** 2:
                break
        peak = rng.randint(140, 255)
        for row in range(int(y) - 1, int(y) + 2):
            for col in range(int(x) - 1, int(x) + 2):
                fall = max(0.0, 1.0 - ((col - x) ** 2 + (row - y) ** 2) / 2.0)
                i = row * HEAD_SIDE + col
                head[i] = max(head[i], int(peak * fall))
    return head


# name, notes, and the fields that differ from a brush's defaults.
BRUSHES = [
    ("Soft Round 8", "A small round brush with a soft rim, for detail and shading.",
     dict(x_size=8, y_size=8, feathering=10, head_type=GENERATED, shape=CIRCLE)),
    ("Soft Round 16", "A medium soft round brush: the everyday shading brush.",
     dict(x_size=16, y_size=16, feathering=10, head_type=GENERATED, shape=CIRCLE)),
    ("Soft Round 31", "The largest soft round brush, for broad washes of colour.",
     dict(x_size=31, y_size=31, feathering=12, head_type=GENERATED, shape=CIRCLE)),
    ("Hard Round 4", "A fine hard-edged brush for lines and lettering.",
     dict(x_size=4, y_size=4, feathering=0, head_type=GENERATED, shape=CIRCLE)),
    ("Hard Round 12", "A medium round brush with a crisp edge.",
     dict(x_size=12, y_size=12, feathering=1, head_type=GENERATED, shape=CIRCLE)),
    ("Hard Round 24", "A large round brush with a crisp edge, for flat fills.",
     dict(x_size=24, y_size=24, feathering=1, head_type=GENERATED, shape=CIRCLE)),
    ("Airbrush", "A very soft wide spray that keeps painting while the button is held.",
     dict(x_size=31, y_size=31, feathering=15, auto_repeat=1, head_type=GENERATED, shape=CIRCLE)),
    ("Flat Rotated 30", "A flat chisel brush turned 30 degrees, for calligraphic strokes.",
     dict(x_size=30, y_size=8, rotation=30, feathering=2, head_type=GENERATED, shape=RECTANGLE)),
    ("Square 14", "A hard square brush for pixel-sharp blocks and edges.",
     dict(x_size=14, y_size=14, feathering=0, head_type=GENERATED, shape=RECTANGLE)),
    ("Speckle Sponge", "A stored head of scattered dots, for stipple, rust and dirt.",
     dict(x_size=31, y_size=31, feathering=0, head_type=STORED, shape=CIRCLE, head=speckle_head())),
    ("Grid Stamp 20", "Stamps a soft square on a 20-texel grid: tiles, rivets, patterns.",
     dict(spacing_mode=GRID, x_spacing=20, y_spacing=20, x_size=12, y_size=12, feathering=3,
          head_type=GENERATED, shape=RECTANGLE)),
    ("Dotted Line", "Small hard dots every 10 texels along the stroke: stitching, seams.",
     dict(spacing_mode=CONTINUOUS, x_spacing=10, x_size=6, y_size=6, feathering=0,
          head_type=GENERATED, shape=CIRCLE)),
]

BRUSH_KEYS = [  # (file key, field, default)
    ("Bump", "bump", 0), ("NumberOfDabs", "dab_count", 0), ("DabSpacing", "spacing_mode", 0),
    ("X Spacing", "x_spacing", 0), ("Y Spacing", "y_spacing", 0), ("AutoRepeat", "auto_repeat", 0),
    ("TimeToFade", "fade_time", 0), ("Rotation", "rotation", 0), ("X_Size", "x_size", 10),
    ("Y_Size", "y_size", 10), ("Feathering", "feathering", 4), ("Brush_Type", "head_type", 1),
    ("Brush_Shape", "shape", 1),
]

TILE_IMAGE = "StarterTiles.bmp"

# One paint per effect, in the catalogue's order (id = position + 1), each with values
# that show the effect at its best: name, notes, effect id, fields.
PAINTS = [
    ("Plain Colour", "Paints the foreground colour with the brush's coverage.", 1, {}),
    ("Shadow (Darken)", "Darkens what is beneath: ambient occlusion, grime in corners.", 2, dict(special_a=48)),
    ("Highlight (Lighten)", "Lightens what is beneath: worn edges, sun-bleached spots.", 3, dict(special_a=48)),
    ("Faded (Desaturate)", "Takes the colour out of what is beneath, for age and sun damage.", 4,
     dict(special_a=128)),
    ("Fore to Back Gradient", "Each dab moves from the foreground to the background colour.", 5, {}),
    ("Felt Pen (Multiply)", "Colours multiply with what is beneath, like layered felt pens.", 6, {}),
    ("Pointillist Dabs", "Dots of colour taken from the layer beneath (paint on an upper layer).", 7,
     dict(dirtiness=40)),
    ("Chiaroscuro Contrast", "Foreground on light areas, background on dark (paint on an upper layer).", 8,
     dict(special_a=128)),
    ("Inverse", "Inverts the layer beneath (paint on an upper layer).", 9, {}),
    ("Replace Background", "Replaces colours near the background colour by the foreground.", 10,
     dict(special_a=40)),
    ("Checkers 8", "Checks of foreground and background, 8 texels each.", 11, dict(special_a=8)),
    ("Alpha Checkers 8", "Checks of foreground over the existing colour, 8 texels each.", 12, dict(special_a=8)),
    ("Soft Blur", "Blurs the paint beneath, to soften seams and hard edges.", 13, dict(special_a=128)),
    ("Masked by Background", "Paints only where the layer beneath matches the background colour.", 14,
     dict(special_a=30)),
    ("Brushed Metal", "Streaks for brushed steel and aluminium.", 15, dict(special_a=60)),
    ("Halo Glow", "A foreground dab with a halo of the background colour.", 16, {}),
    ("Mottled Luma", "Varies the brightness of each dab, for stone and skin.", 17, dict(special_a=60)),
    ("Drybrush Edges", "Lightens the raised parts of the bump map, like a dry brush.", 18, dict(wetness=64)),
    ("Inside Alpha Only", "Paints only where paint already is (its alpha).", 19, {}),
    ("Alpha Build-Up", "Raises the layer's alpha with the brush's coverage.", 20, {}),
    ("Alpha Eraser", "Lowers the layer's alpha with the brush's coverage.", 21, {}),
    ("Rainbow Confetti", "A random colour for every dab.", 22, dict(special_a=255)),
    ("Horizontal Stripes 6", "Bands of foreground and background, 6 texels high.", 23, dict(special_a=6)),
    ("Vertical Stripes 6", "Bands of foreground and background, 6 texels wide.", 24, dict(special_a=6)),
    ("Colour Spread", "Picks up the colour under the first dab and spreads it along the stroke.", 25, {}),
    ("Finger Smudge", "Pushes the paint along the stroke.", 26, dict(special_a=160)),
    ("Wet Smudge", "Paints a dab, then smudges it into its surroundings.", 27, dict(special_a=100)),
    ("Marble Veins", "Marbling between the foreground and background colours.", 28,
     dict(special_a=64, special_b=128)),
    ("Cloud Wisps", "Soft noise of the foreground colour, for sky, smoke and dust.", 29,
     dict(special_a=48, special_b=100)),
    ("Tile Stamp", "Stamps the four tiles of StarterTiles.bmp in random order; magenta is clear.", 5000,
     dict(bitmap_paint=1, x_tiling=2, y_tiling=2, tile_order=1, use_colour=1, alpha_from_corner=1,
          colour_path=TILE_IMAGE)),
]

PAINT_KEYS = [  # (file key, field, default); the bitmap group follows
    ("AOE Level", "level", 0), ("Wash / Highlight", "area_mode", 0), ("Colour Map", "colour_on", 1),
    ("Self Illumination Map", "self_illum_on", 0), ("Bump Map", "bump_on", 0),
    ("Shininess Map", "shininess_on", 0), ("Opacity Map", "opacity_on", 0),
    ("Special Paint No.", "effect_id", 0), ("Bitmap Paint", "bitmap_paint", 0), ("Wetness", "wetness", 0),
    ("Dirtiness", "dirtiness", 0), ("Special A: ", "special_a", 0), ("Special B: ", "special_b", 0),
]
BITMAP_KEYS = [
    ("X Tiling", "x_tiling", 1), ("Y Tiling", "y_tiling", 1), ("Tile Sequence", "tile_order", 0),
    ("Use Colour BitMap", "use_colour", 0), ("Use Bump BitMap", "use_bump", 0),
    ("Use Self Illum BitMap", "use_self_illum", 0), ("Use Opacity BitMap", "use_opacity", 0),
    ("Use Shininess BitMap", "use_shininess", 0), ("Use Alpha BitMap", "use_alpha", 0),
    ("Alpha From Top Left", "alpha_from_corner", 1), ("Colour Path", "colour_path", ""),
    ("Bump Path", "bump_path", ""), ("Self Illum Path", "self_illum_path", ""),
    ("Shininess Path", "shininess_path", ""), ("Opacity Path", "opacity_path", ""),
    ("Alpha Path", "alpha_path", ""),
]


def head_value(head):
    """A profile structure: two upper-case hex digits a byte, then the byte sum mod 256."""
    data = bytes(head)
    return data.hex().upper() + "%02X" % (sum(data) & 0xFF)


def key_line(key, value):
    # Profile readers trim key names, and so does the program when it writes.
    return "%s=%s" % (key.rstrip(), value)


def write_profile(path, sections):
    lines = []
    for name, entries in sections:
        lines.append("[%s]" % name)
        lines.extend(key_line(k, v) for k, v in entries)
        lines.append("")
    path.write_bytes("\r\n".join(lines).encode("ascii"))


def brush_sections():
    sections = [("General", [("BrushCount", len(BRUSHES))])]
    for n, (name, notes, fields) in enumerate(BRUSHES, 1):
        entries = [("Name", name), ("Notes", notes),
                   ("BrushHead", head_value(fields.get("head", [0] * (HEAD_SIDE * HEAD_SIDE))))]
        entries += [(key, fields.get(field, default)) for key, field, default in BRUSH_KEYS]
        sections.append(("Brush_%d" % n, entries))
    return sections


def paint_sections():
    sections = [("General", [("PaintCount", len(PAINTS))])]
    for n, (name, notes, effect, fields) in enumerate(PAINTS, 1):
        values = dict(fields, effect_id=effect)
        entries = [("Name", name), ("Notes", notes)]
        entries += [(key, values.get(field, default)) for key, field, default in PAINT_KEYS]
        if values.get("bitmap_paint", 0):
            entries += [(key, values.get(field, default)) for key, field, default in BITMAP_KEYS]
        sections.append(("Paint_%d" % n, entries))
    return sections


# ---- The stamp paint's tiles: 2 x 2 tiles of 32 x 32 on a magenta key colour ----
TILE = 32
KEY = (255, 0, 255)


def tile_pixel(tx, ty, x, y):
    """The colour of texel (x, y) of tile (tx, ty), or the key colour (clear)."""
    cx, cy = x - (TILE - 1) / 2, y - (TILE - 1) / 2
    d2 = cx * cx + cy * cy
    if (tx, ty) == (0, 0):  # a brick with mortar lines
        if 2 <= x < 30 and 6 <= y < 26:
            mortar = y in (15, 16) or (y < 15 and x == 15) or (y > 16 and x in (8, 23))
            return (200, 190, 180) if mortar else (160 + (x * 7 + y * 3) % 30, 60, 40)
        return KEY
    if (tx, ty) == (1, 0):  # a leaf: a pointed ellipse with a vein
        u, v = (cx + cy) / 1.4142, (cy - cx) / 1.4142
        if (u / 14) ** 2 + (v / 6) ** 2 <= 1:
            return (40, 110, 30) if abs(v) < 0.8 else (70, 150 + int(u) % 20, 50)
        return KEY
    if (tx, ty) == (0, 1):  # a four-pointed star
        if abs(cx) * abs(cy) <= 10 and abs(cx) <= 14 and abs(cy) <= 14:
            return (240, 200, 60)
        return KEY
    if 64 <= d2 <= 196:  # a rivet ring
        shade = 120 + int(100 * (cy + 14) / 28)
        return (shade, shade, min(255, shade + 20))
    return KEY


def tile_image():
    """A 24-bit Windows bitmap, bottom row first, as every image library reads it."""
    width = height = 2 * TILE
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = tile_pixel(x // TILE, y // TILE, x % TILE, y % TILE)
            row += bytes((b, g, r))
        rows.append(bytes(row))
    pixels = b"".join(rows)  # 64 x 3 bytes a row: no padding needed
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    write_profile(DATA / "Brushes.Dat", brush_sections())
    write_profile(DATA / "Paints.Dat", paint_sections())
    (DATA / TILE_IMAGE).write_bytes(tile_image())
    print("wrote %d brushes, %d paints and %s" % (len(BRUSHES), len(PAINTS), TILE_IMAGE))


if __name__ == "__main__":
    main()
