#pragma once
// The light: its direction from the light angles, the light term of a unit normal,
// the intensity rule (ambient plus clamped or absolute diffuse term) and the
// rotation of a normal into the light frame used by per-pixel bump lighting.

#include "model/scene.h"
#include "render/projection.h"
#include "render/render_settings.h"

#include <cstdint>

namespace daub {

// Light-space normals are stored with unit length = 32768.
constexpr int kNormalShift = 15;
constexpr float kNormalUnit = 32768.0f;

struct LightFrame {
    float sinA = 0, cosA = 1, sinB = 0, cosB = 1, sinC = 0, cosC = 1;
};

LightFrame lightFrameFrom(const ViewState& view);

// z component of the normal after rotation by the light angles A and B.
inline float lightTerm(const LightFrame& l, float nx, float ny, float nz)
{
    return (ny * l.sinA + nz * l.cosA) * l.cosB + nx * l.sinB;
}

// An unset corner normal (the 1000.0 marker of a degenerate face) or a damaged file
// can carry anything: these bounds keep the interpolation arithmetic of such faces
// from overflowing.
constexpr std::int32_t kLightTermLimit = 1 << 24;
constexpr std::int32_t kLightNormalLimit = 1 << 16;

// Intensity (16.16) of a light term: AmbientLevel + max(t, 0), or + |t| with DualLight,
// where t = truncate(DiffuseLevel x d).
inline std::int32_t intensityFromTerm(const LightSettings& light, float d)
{
    const std::int32_t t = truncateClamped(static_cast<float>(light.diffuseLevel) * d, -kLightTermLimit, kLightTermLimit);
    if (light.dualLight)
        return light.ambientLevel + (t < 0 ? -t : t);
    return light.ambientLevel + (t > 0 ? t : 0);
}

// A normal rotated into the light frame (A, B, then C), each component truncated
// after scaling by 32768, and the intensity of its z component.
struct LightSpaceNormal {
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t intensity = 0;
};
inline LightSpaceNormal lightSpaceNormal(const LightFrame& l, const LightSettings& light, float nx, float ny, float nz)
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

// Lights the three corners of faces first..end-1 into the scene's per-face corner
// data: shadeIntensity always, and with `lightSpace` also shadeNormal (level 4). Every
// value is bit for bit what intensityFromTerm(lightTerm(...)) or lightSpaceNormal give
// for that corner: four corners go through the same float operations in the same
// order at once. The arrays must hold at least `end` entries.
void lightFaceCorners(Scene& scene, std::size_t first, std::size_t end, const LightFrame& frame,
                      const LightSettings& light, bool lightSpace);

} // namespace daub
