#include "view3d/lighting.h"

#include "view3d/projection.h"

#include <cmath>

namespace daub {

namespace {
// A normal is unit length, but an unset corner normal (the 1000.0 marker of a
// degenerate face) or a damaged file can carry anything: these bounds keep the
// interpolation arithmetic of such faces from overflowing.
constexpr std::int32_t kTermLimit = 1 << 24;
constexpr std::int32_t kLightNormalLimit = 1 << 16;
} // namespace

LightFrame lightFrameFrom(const ViewState& view)
{
    const float a = static_cast<float>(view.light[0] & kAngleMask) * kLightRadiansPerStep;
    const float b = static_cast<float>(view.light[1] & kAngleMask) * kLightRadiansPerStep;
    const float c = static_cast<float>(view.light[2] & kAngleMask) * kLightRadiansPerStep;
    return {std::sin(a), std::cos(a), std::sin(b), std::cos(b), std::sin(c), std::cos(c)};
}

std::int32_t intensityFromTerm(const LightSettings& light, float d)
{
    const std::int32_t t = truncateClamped(static_cast<float>(light.diffuseLevel) * d, -kTermLimit, kTermLimit);
    if (light.dualLight)
        return light.ambientLevel + (t < 0 ? -t : t);
    return light.ambientLevel + (t > 0 ? t : 0);
}

LightSpaceNormal lightSpaceNormal(const LightFrame& l, const LightSettings& light, float nx, float ny, float nz)
{
    const float y1 = ny * l.cosA - nz * l.sinA;
    const float z1 = ny * l.sinA + nz * l.cosA;
    const float z2 = z1 * l.cosB + nx * l.sinB;
    const float x2 = nx * l.cosB - z1 * l.sinB;
    const float lx = x2 * l.cosC - y1 * l.sinC;
    const float ly = x2 * l.sinC + y1 * l.cosC;
    LightSpaceNormal n;
    n.x = truncateClamped(lx * kNormalUnit, -kLightNormalLimit, kLightNormalLimit);
    n.y = truncateClamped(ly * kNormalUnit, -kLightNormalLimit, kLightNormalLimit);
    n.z = truncateClamped(z2 * kNormalUnit, -kLightNormalLimit, kLightNormalLimit);
    n.intensity = intensityFromTerm(light, z2);
    return n;
}

} // namespace daub
