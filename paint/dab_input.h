#pragma once
// The one place a dab's inputs are taken from the current paint, brush and paint
// values, so that the brush tool and the paint editor's swatch paint alike.

#include "paint/dab.h"
#include "paint/head_mask.h"

#include <cstdint>

namespace daub {

// Everything but the dab's index and position: the head mask (which must outlive
// the input), the brush's dab count, the map types the paint touches, its area
// mode, level and dirtiness, and the targets from the global values. colourWord is
// the foreground word this dab paints with (pressure may have lowered its strength).
DabInput dabInputFor(const Paint& paint, const PaintValues& values, std::uint32_t colourWord, const HeadMask& mask,
                     std::int32_t brushDabCount);

} // namespace daub
