#pragma once
// The paint editor's swatch: what a paint and brush paint, made by the dab engine
// itself rather than imitated, so the swatch cannot drift from the real strokes.

#include "paint/brush.h"
#include "paint/paint.h"
#include "platform/cdib.h"

namespace daub {

// Sizes the swatch is clamped to; below the minimum a stroke has no room.
constexpr int kPaintPreviewMinSide = 8;
constexpr int kPaintPreviewMaxSide = 1024;

// A short wavy stroke from left to right across a width x height canvas (each side
// clamped to the range above), laid with the brush's spacing, dab count and head
// mask at the brush scale, the paint's effect and map types, and the global paint
// values, as one stroke of the brush tool would lay it. The canvas is neutral: a
// base layer of two light greys in checks with a transparent layer above it, which
// the stroke paints, so effects that need a layer beneath can paint.
//
// Returns a 24-bit image (blue, green, red bytes, rows top first) of the colour
// composite; for a paint that touches no Colour map, the composite of the first
// grey map type it touches (Self Illumination, Bump, Shininess, Opacity) as grey.
CDIB renderPaintPreview(const Paint& paint, const Brush& brush, const PaintValues& values, int scale, int width,
                        int height);

} // namespace daub
