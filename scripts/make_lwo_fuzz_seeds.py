#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_lwo into fuzz/corpus/fuzz_lwo/: small LWOB files
that reach every chunk, polygon form, surface setting and projection. Deterministic."""

import os
import struct

from make_samples import SPECULAR_TAG, iff_chunk, lw_string, lw_sub, lw_texture, lwob, vase_lwo


def points(*ps):
    return iff_chunk("PNTS", b"".join(struct.pack(">3f", *p) for p in ps))


def polygon(indices, surface, details=()):
    data = struct.pack(">H", len(indices)) + struct.pack(">%dH" % len(indices), *indices) + struct.pack(">h", surface)
    if surface < 0:
        data += struct.pack(">H", len(details)) + b"".join(details)
    return data


def surface(name, *subs):
    return iff_chunk("SURF", lw_string(name) + b"".join(subs))


QUAD = points((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1), (0.5, 2, 0.5))


def seeds():
    yield "triangle.lwo", lwob([points((0, 0, 0), (1, 0, 0), (0, 1, 0)), iff_chunk("POLS", polygon([0, 1, 2], 1))])
    for name, projection, axis in (("planar", "Planar Image Map", 4), ("cylinder", "Cylindrical Image Map", 2),
                                   ("sphere", "Spherical Image Map", 1)):
        yield name + ".lwo", lwob([
            iff_chunk("SRFS", lw_string("S") + lw_string("T")), QUAD,
            iff_chunk("POLS", polygon([0, 1, 2, 3], 1) + polygon([1, 2, 4], 2) + polygon([0, 1], 1)),
            surface("S", lw_sub("COLR", bytes((255, 128, 0, 0))), lw_sub("FLAG", struct.pack(">H", 0x104)),
                    lw_sub("LUMI", struct.pack(">H", 0x80)), lw_sub(SPECULAR_TAG, struct.pack(">H", 0x200)),
                    lw_sub("TRAN", struct.pack(">H", 0x10)), lw_sub("SMAN", struct.pack(">f", 1.2)),
                    lw_texture("CTEX", projection, "C:\\maps\\skin.png", axis, (1, 2, 1), (0, 0.5, 0)),
                    lw_sub("TCLR", bytes((1, 2, 3, 0))),
                    lw_texture("BTEX", "Planar Image Map", "bump.png", 2, (1, 1, 1), (0, 0, 0))),
            surface("T", lw_sub("SMAN", struct.pack(">f", 0.0)),
                    lw_texture("LTEX", projection, "glow.iff", axis, (2, 2, 2), (0, 0, 0))),
        ])
    yield "details.lwo", lwob([
        iff_chunk("SRFS", lw_string("S")), QUAD,
        iff_chunk("POLS", polygon([0, 1, 2, 3], -1, [polygon([1, 2, 4], 1), polygon([0, 2, 4], -1, [polygon([0, 1, 2], 1)])])
                  + polygon([2, 3, 4], 1)),
        surface("Nobody", lw_sub("COLR", bytes((9, 9, 9, 0)))),
    ])
    yield "vase.lwo", vase_lwo()


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "fuzz_lwo")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
