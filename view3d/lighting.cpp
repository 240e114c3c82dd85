/*
 * Converts the view's three light angle steps into sines and cosines, returned as a sine and
 * cosine pair for each angle in order.
 */
#include "view3d/lighting.h"

#include "view3d/projection.h"

#include <cmath>

namespace daub {

LightFrame lightFrameFrom(const ViewState& view)
{
    // Masking keeps only the low bits of each step count, so larger counts wrap before scaling.
    const float a = static_cast<float>(view.light[0] & kAngleMask) * kLightRadiansPerStep;
    const float b = static_cast<float>(view.light[1] & kAngleMask) * kLightRadiansPerStep;
    const float c = static_cast<float>(view.light[2] & kAngleMask) * kLightRadiansPerStep;
    return {std::sin(a), std::cos(a), std::sin(b), std::cos(b), std::sin(c), std::cos(c)};
}

} // namespace daub
