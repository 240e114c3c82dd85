/*
 * Projects every model vertex onto the screen. Each vertex is rotated about x, then y, then z by
 * the view's angles, panned, zoomed and centred on the view. Integer screen x and y and a scaled
 * depth are written into the work arrays. The returned rectangle bounds the projected points; an
 * empty scene or short arrays give a default rectangle and write nothing.
 */
#include "view3d/projection.h"

#include <algorithm>
#include <cmath>

namespace daub {

namespace {
// Start values that are replaced by the first vertex: min starts high and max starts low.
constexpr std::int32_t kDirtyStartMin = 32000;
constexpr std::int32_t kDirtyStartMax = -32000;
} // namespace

ScreenRect projectVertices(Scene& scene)
{
    if (scene.empty() || scene.vertexCount <= 0)
        return {};
    const auto count = static_cast<std::size_t>(scene.vertexCount);
    // Every array must hold vertexCount entries before any index is touched.
    if (scene.modelX.size() < count || scene.modelY.size() < count || scene.modelZ.size() < count
        || scene.workX.size() < count || scene.workY.size() < count || scene.workZ.size() < count)
        return {};

    const ViewState& view = scene.view;
    // Divides by steps per radian, where lighting multiplies by radians per step.
    const float ax = static_cast<float>(view.rotation[0] & kAngleMask) / kRotationStepsPerRadian;
    const float ay = static_cast<float>(view.rotation[1] & kAngleMask) / kRotationStepsPerRadian;
    const float az = static_cast<float>(view.rotation[2] & kAngleMask) / kRotationStepsPerRadian;
    const float sinX = std::sin(ax), cosX = std::cos(ax);
    const float sinY = std::sin(ay), cosY = std::cos(ay);
    const float sinZ = std::sin(az), cosZ = std::cos(az);
    // Integer halves of the view, added as floats before the truncation.
    const auto halfWidth = static_cast<float>(scene.viewWidth / 2);
    const auto halfHeight = static_cast<float>(scene.viewHeight / 2);

    std::int32_t minX = kDirtyStartMin, minY = kDirtyStartMin;
    std::int32_t maxX = kDirtyStartMax, maxY = kDirtyStartMax;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = scene.modelX[i], y = scene.modelY[i], z = scene.modelZ[i];
        const float y1 = y * cosX - z * sinX;
        const float z1 = z * cosX + y * sinX;
        const float x2 = x * cosY - z1 * sinY;
        const float z2 = x * sinY + z1 * cosY;
        const float x3 = x2 * cosZ - y1 * sinZ;
        const float y3 = y1 * cosZ + x2 * sinZ;
        // Clamped to the coordinate limit, so a vertex far off screen still yields a bounded
        // integer.
        const std::int32_t sx = truncateClamped((x3 + view.panX) * view.zoom + halfWidth,
                                                -kScreenCoordinateLimit, kScreenCoordinateLimit);
        const std::int32_t sy = truncateClamped((y3 + view.panY) * view.zoom + halfHeight,
                                                -kScreenCoordinateLimit, kScreenCoordinateLimit);
        scene.workX[i] = sx;
        scene.workY[i] = sy;
        // Depth comes only from the rotated z and modelScale; pan and zoom do not affect it.
        scene.workZ[i] = truncateClamped(view.modelScale * z2, kDepthMin, kDepthMax);
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    // The rectangle is not clipped to the view, so it can extend past the screen.
    return {minX, minY, maxX, maxY};
}

} // namespace daub
