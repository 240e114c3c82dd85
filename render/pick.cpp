#include "render/pick.h"

#include "model/texture_coords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace daub {

namespace {

// The projection's own constant for 1024 angle steps per turn; the pick must land
// on the same corners as the frame it reads, so it uses the very same one.
constexpr float kStepsPerRadian = 162.97427f;
constexpr std::int32_t kAngleBits = 1023;
// Depths lie within -16000..16000; anything found beats this start.
constexpr double kNoDepth = -32000.0;

bool arraysCover(const Scene& scene)
{
    const auto faces = static_cast<std::size_t>(std::max(scene.faceCount, 0));
    const auto vertices = static_cast<std::size_t>(std::max(scene.vertexCount, 0));
    if (scene.faceVisible.size() < faces || scene.faceFlags.size() < faces)
        return false;
    for (const auto& a : scene.corner)
        if (a.size() < faces)
            return false;
    for (const auto& a : scene.cornerUV)
        if (a.size() < faces)
            return false;
    return scene.workX.size() >= vertices && scene.workY.size() >= vertices && scene.workZ.size() >= vertices
        && scene.modelX.size() >= vertices && scene.modelY.size() >= vertices && scene.modelZ.size() >= vertices;
}

std::int32_t truncateToInt32(double value)
{
    if (!(value > static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The plane through three (x, y, value) corners, evaluated at P relative to A.
// Nz is the same for every quantity of one face; the caller has rejected Nz = 0.
double planeValue(double valueA, double e1x, double e1y, double e1v, double e2x, double e2y, double e2v, double px,
                  double py, double nz)
{
    const double nx = e1y * e2v - e2y * e1v;
    const double ny = e1v * e2x - e2v * e1x;
    return valueA - (nx * px + ny * py) / nz;
}

} // namespace

FloatProjection::FloatProjection(const Scene& scene)
{
    const ViewState& view = scene.view;
    const float ax = static_cast<float>(view.rotation[0] & kAngleBits) / kStepsPerRadian;
    const float ay = static_cast<float>(view.rotation[1] & kAngleBits) / kStepsPerRadian;
    const float az = static_cast<float>(view.rotation[2] & kAngleBits) / kStepsPerRadian;
    m_sinX = std::sin(ax);
    m_cosX = std::cos(ax);
    m_sinY = std::sin(ay);
    m_cosY = std::cos(ay);
    m_sinZ = std::sin(az);
    m_cosZ = std::cos(az);
    m_panX = view.panX;
    m_panY = view.panY;
    m_zoom = view.zoom;
    m_modelScale = view.modelScale;
    // The projection adds the integer halves of the view.
    m_halfWidth = static_cast<float>(scene.viewWidth / 2);
    m_halfHeight = static_cast<float>(scene.viewHeight / 2);
}

ProjectedPoint FloatProjection::project(float x, float y, float z) const
{
    const float y1 = y * m_cosX - z * m_sinX;
    const float z1 = z * m_cosX + y * m_sinX;
    const float x2 = x * m_cosY - z1 * m_sinY;
    const float z2 = x * m_sinY + z1 * m_cosY;
    const float x3 = x2 * m_cosZ - y1 * m_sinZ;
    const float y3 = y1 * m_cosZ + x2 * m_sinZ;
    return {(x3 + m_panX) * m_zoom + m_halfWidth, (y3 + m_panY) * m_zoom + m_halfHeight, m_modelScale * z2};
}

PickResult pickSurface(const Scene& scene, std::int32_t x, std::int32_t y)
{
    PickResult result;
    if (scene.empty() || scene.faceCount <= 0 || !arraysCover(scene))
        return result;

    const FloatProjection projection(scene);
    const double px = x, py = y;
    double best = kNoDepth;
    const auto faceCount = static_cast<std::uint64_t>(scene.faceCount);
    const auto vertexCount = scene.vertexCount;
    const std::size_t objectCount =
        std::min(static_cast<std::size_t>(std::max(scene.objectCount, 0)), scene.objects.size());

    for (std::size_t o = 0; o < objectCount; ++o) {
        const SceneObject& object = scene.objects[o];
        // Hidden objects are skipped too: the renderer never visits them, so their
        // faces may still carry the visible flags of an earlier frame.
        if (object.flags & (kObjectNoPick | kObjectHidden))
            continue;
        const std::uint64_t first = std::min<std::uint64_t>(object.firstFace, faceCount);
        const std::uint64_t end = std::min<std::uint64_t>(first + object.faceCount, faceCount);
        for (std::uint64_t f = first; f < end; ++f) {
            if (!scene.faceVisible[f])
                continue;
            const std::int32_t corner[3] = {scene.corner[0][f], scene.corner[1][f], scene.corner[2][f]};
            if (std::any_of(std::begin(corner), std::end(corner),
                            [&](std::int32_t c) { return c < 0 || c >= vertexCount; }))
                continue;
            const auto a = static_cast<std::size_t>(corner[0]);
            const auto b = static_cast<std::size_t>(corner[1]);
            const auto c = static_cast<std::size_t>(corner[2]);

            // Cheap integer rejection first: the point must lie in the face's screen
            // box (its border included) ...
            const std::int32_t sx[3] = {scene.workX[a], scene.workX[b], scene.workX[c]};
            const std::int32_t sy[3] = {scene.workY[a], scene.workY[b], scene.workY[c]};
            if ((x > sx[0] && x > sx[1] && x > sx[2]) || (x < sx[0] && x < sx[1] && x < sx[2])
                || (y > sy[0] && y > sy[1] && y > sy[2]) || (y < sy[0] && y < sy[1] && y < sy[2]))
                continue;
            // ... and some corner must be at least as near as the best hit so far.
            if (scene.workZ[a] < best && scene.workZ[b] < best && scene.workZ[c] < best)
                continue;

            const ProjectedPoint pa = projection.project(scene.modelX[a], scene.modelY[a], scene.modelZ[a]);
            const ProjectedPoint pb = projection.project(scene.modelX[b], scene.modelY[b], scene.modelZ[b]);
            const ProjectedPoint pc = projection.project(scene.modelX[c], scene.modelY[c], scene.modelZ[c]);

            // Inside when P is on the inner side of all three edges (edges included);
            // only the winding of a front face makes these non-negative.
            const auto cross = [&](const ProjectedPoint& from, const ProjectedPoint& to) {
                return (static_cast<double>(from.x) - to.x) * (py - to.y)
                    - (static_cast<double>(from.y) - to.y) * (px - to.x);
            };
            if (!(cross(pa, pb) >= 0.0 && cross(pb, pc) >= 0.0 && cross(pc, pa) >= 0.0))
                continue;

            const double e1x = static_cast<double>(pb.x) - pa.x, e1y = static_cast<double>(pb.y) - pa.y;
            const double e2x = static_cast<double>(pc.x) - pa.x, e2y = static_cast<double>(pc.y) - pa.y;
            const double nz = e2y * e1x - e1y * e2x;
            if (nz == 0.0 || !std::isfinite(nz))
                continue; // no plane to interpolate on
            const double dx = px - pa.x, dy = py - pa.y;
            const double depth = planeValue(pa.depth, e1x, e1y, static_cast<double>(pb.depth) - pa.depth, e2x, e2y,
                                            static_cast<double>(pc.depth) - pa.depth, dx, dy, nz);
            // At least as near: among equal depths the face met last wins.
            if (!(depth >= best))
                continue;
            best = depth;

            std::int64_t u[3], v[3];
            repairedCornerUV(scene, f, u, v);
            result.face = static_cast<std::int32_t>(f);
            result.u = truncateToInt32(planeValue(static_cast<double>(u[0]), e1x, e1y,
                                                  static_cast<double>(u[1] - u[0]), e2x, e2y,
                                                  static_cast<double>(u[2] - u[0]), dx, dy, nz));
            result.v = truncateToInt32(planeValue(static_cast<double>(v[0]), e1x, e1y,
                                                  static_cast<double>(v[1] - v[0]), e2x, e2y,
                                                  static_cast<double>(v[2] - v[0]), dx, dy, nz));
        }
    }
    return result;
}

} // namespace daub
