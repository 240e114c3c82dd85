#pragma once
// Drawing a map into a texture of another size, as the layer set-up does: stretched
// over the whole texture (Scale), repeated from the top-left corner (Tile) or drawn
// once at its own size in the centre (Decal). Both bitmaps are 24-bit.

#include "platform/cdib.h"
#include "model/ui_services.h"

namespace daub {

// Scale resamples with an area-weighted box filter when shrinking and bilinear
// interpolation when enlarging, per axis, so stripes and text keep their weight.
// Pixels of dest outside a decal are left as they were.
void drawFitted(const CDIB& source, CDIB& dest, FitMode mode);

} // namespace daub
