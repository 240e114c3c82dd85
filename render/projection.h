#pragma once
// The orthographic projection of the scene's model vertices into window pixels and
// depth-buffer units, and the angle conversions shared with the lighting.

#include "model/scene.h"
#include "render/screen_rect.h"

#include <cstdint>

namespace daub {

// 1024 angle steps per turn. The rotation divisor is the float constant the view has
// always used; the light uses its own rounded step, so both are kept as they are.
constexpr float kRotationStepsPerRadian = 162.97427f;
constexpr float kLightRadiansPerStep = 0.0061359233f;
constexpr std::int32_t kAngleMask = 1023;

// Screen coordinates are kept within this bound so that the rasteriser's 64-bit
// set-up arithmetic cannot overflow; a NaN coordinate lands on the negative bound
// and its face is rejected as off-screen.
constexpr std::int32_t kScreenCoordinateLimit = 1 << 28;
// Depth lands in the depth buffer's signed 16-bit range.
constexpr std::int32_t kDepthMin = -32768;
constexpr std::int32_t kDepthMax = 32767;

// Float to int by truncation, with NaN and out-of-range values pinned to the bounds
// instead of being undefined behaviour.
inline std::int32_t truncateClamped(float value, std::int32_t low, std::int32_t high)
{
    if (!(value >= static_cast<float>(low)))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<std::int32_t>(value);
}

// Writes workX/workY/workZ for every vertex (model arrays of vertexCount entries)
// from the view state and the view size, and returns the bounding rectangle of the
// projected vertices: minimum and maximum x and y, tracked from +32000 / -32000, so
// an empty scene gives an empty rectangle. Does nothing for an empty scene or when
// the arrays are shorter than the vertex count.
ScreenRect projectVertices(Scene& scene);

} // namespace daub
