#pragma once
// One dab into a material's current layers: the default effect's per-texel blend of
// value and alpha, the wash/highlight test, the dirty rectangle and the composite of
// it. The 3D view's refresh over the returned 16.16 rectangle is the caller's.
//
// The inputs are a narrow record of their own so that the brush, paint and tool
// code only has to fill it: the mask is the brush's head mask at the current scale,
// the flags and values come from the current paint and the global paint values.

#include "model/scene.h"
#include "paint/composite.h"
#include "paint/paint.h"
#include "paint/dab_random.h"
#include "paint/undo_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace daub {

// 65536 = one whole map width or height.
constexpr int kTexFixedShift = 16;
constexpr std::int32_t kTexFixedOne = 1 << kTexFixedShift;

// The value each map type moves toward (the global paint values).
struct DabTargets {
    std::uint8_t blue = 255;
    std::uint8_t green = 255;
    std::uint8_t red = 255;
    std::uint8_t bump = 255;
    std::uint8_t selfIllum = 255;
    std::uint8_t opacity = 0;
    std::uint8_t shininess = 255;
};

struct DabInput {
    int dabIndex = 1;     // 1 for a stroke's first dab
    std::uint16_t u = 0;  // position in the map, 16-bit fractions of its width and height
    std::uint16_t v = 0;
    // The head mask: (2 radius + 1) rows of maskStride bytes (0: 2 radius + 1), top
    // row first, values 0..255. A mask shorter than that paints nothing.
    std::span<const std::uint8_t> mask;
    int radius = 15;
    std::size_t maskStride = 0;
    int brushDabCount = 0; // 0 or less: unlimited
    std::array<bool, kMapTypeCount> paintsMap{true, false, false, false, false}; // indexed by MapType
    AreaMode areaMode = AreaMode::Everywhere;
    int level = 0;     // bump level 0..255 of the area mode
    int dirtiness = 0; // 0..255
    int strength = 255; // S, 0..255
    DabTargets targets;
    // Whether the composite redraws the open layer views (not while the line tool draws).
    bool refreshLayerViews = true;
};

struct DabResult {
    bool painted = false;  // false: stopped by the dab count, no layer, or a bad mask
    TexelRect texels;      // the dirty rectangle, inside the map
    // The same rectangle as 16.16 fractions of the map size, right and bottom ends
    // exclusive: ua = trunc(x0 / W x 65536), ub = trunc((x1 + 1) / W x 65536).
    std::int32_t ua = 0;
    std::int32_t ub = 0;
    std::int32_t va = 0;
    std::int32_t vb = 0;
};

struct TexelPoint {
    int x = 0;
    int y = 0;
};

// The texel a dab is centred on: trunc(u x 1.5258789e-5 x W), in single precision as
// the texture coordinates were made.
TexelPoint dabCentre(const Material& material, std::uint16_t u, std::uint16_t v);

// The undo record of a dab: its centre, a block of the head's size (2 radius + 1), the
// map types it paints with a current layer, the current layer numbers, and the first
// dab flag for dab index 1.
UndoHeader dabUndoHeader(const Material& material, int materialIndex, const DabInput& dab);

// Records the texels the dab can touch, before it is applied. A dab that the brush's
// dab count stops paints nothing and is not recorded. False when nothing was recorded.
bool recordDab(UndoBuffer& undo, const Material& material, int materialIndex, const DabInput& dab);

// Applies one default-effect dab to the material's current layers and composites the
// dirty rectangle. random is drawn only when dirtiness is above 0.
DabResult applyDefaultDab(Material& material, const DabInput& dab, DabRandom& random);

} // namespace daub
