/*
 * Projects every model vertex to integer window x, y and depth, writing workX, workY and workZ,
 * and returns the box spanned by the projected x and y. The rotation runs about x, then y, then z;
 * pan and zoom follow, and then the integer half view is added. An SSE2 block projects four
 * vertices per pass and a scalar loop takes the rest, both feeding one running box.
 */
#include "render/projection.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace daub {

namespace {
// The box starts inverted, so the first vertex lowers the min and raises the max. The returned min
// is never above 32000, and the max is never below -32000.
constexpr std::int32_t kDirtyStartMin = 32000;
constexpr std::int32_t kDirtyStartMax = -32000;
} // namespace

ScreenRect projectVertices(Scene& scene)
{
    // When there is nothing to project, the default rect is returned and the working arrays keep
    // what they held.
    if (scene.empty() || scene.vertexCount <= 0)
        return {};
    const auto count = static_cast<std::size_t>(scene.vertexCount);
    // Every access below indexes 0..count-1, so all six arrays must reach count; a short one
    // returns before anything is written.
    if (scene.modelX.size() < count || scene.modelY.size() < count || scene.modelZ.size() < count
        || scene.workX.size() < count || scene.workY.size() < count || scene.workZ.size() < count)
        return {};

    const ViewState& view = scene.view;
    const float ax = static_cast<float>(view.rotation[0] & kAngleMask) / kRotationStepsPerRadian;
    const float ay = static_cast<float>(view.rotation[1] & kAngleMask) / kRotationStepsPerRadian;
    const float az = static_cast<float>(view.rotation[2] & kAngleMask) / kRotationStepsPerRadian;
    const float sinX = std::sin(ax), cosX = std::cos(ax);
    const float sinY = std::sin(ay), cosY = std::cos(ay);
    const float sinZ = std::sin(az), cosZ = std::cos(az);
    // Integer halves of the view, added as floats before the truncation.
    const auto halfWidth = static_cast<float>(scene.viewWidth / 2);
    // For example, a 641-pixel-high view adds 320.0, because the integer division drops the odd
    // pixel.
    const auto halfHeight = static_cast<float>(scene.viewHeight / 2);

    std::int32_t minX = kDirtyStartMin, minY = kDirtyStartMin;
    std::int32_t maxX = kDirtyStartMax, maxY = kDirtyStartMax;
    std::size_t i = 0;
#ifdef __SSE2__
    // Four vertices at a time through the same float operations in the same order, so
    // every coordinate is bit for bit the one-vertex result; truncateClamped becomes
    // max (which keeps its second operand for NaN), min and a truncating conversion.
    {
        const __m128 sx4 = _mm_set1_ps(sinX), cx4 = _mm_set1_ps(cosX);
        const __m128 sy4 = _mm_set1_ps(sinY), cy4 = _mm_set1_ps(cosY);
        const __m128 sz4 = _mm_set1_ps(sinZ), cz4 = _mm_set1_ps(cosZ);
        const __m128 panX = _mm_set1_ps(view.panX), panY = _mm_set1_ps(view.panY);
        const __m128 zoom = _mm_set1_ps(view.zoom), scale = _mm_set1_ps(view.modelScale);
        const __m128 halfW = _mm_set1_ps(halfWidth), halfH = _mm_set1_ps(halfHeight);
        const __m128 screenLow = _mm_set1_ps(static_cast<float>(-kScreenCoordinateLimit));
        const __m128 screenHigh = _mm_set1_ps(static_cast<float>(kScreenCoordinateLimit));
        const __m128 depthLow = _mm_set1_ps(static_cast<float>(kDepthMin));
        const __m128 depthHigh = _mm_set1_ps(static_cast<float>(kDepthMax));
        const auto clampTruncate = [](__m128 v, __m128 low, __m128 high) {
            return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, low), high));
        };
        // SSE2 has no packed 32-bit min or max. Each is built from a signed compare whose mask
        // selects b (min) or a (max) where a is greater; for a = 5 and b = 3 the mask is set, so
        // min picks 3.
        const auto minEpi32 = [](__m128i a, __m128i b) {
            const __m128i aGreater = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(aGreater, b), _mm_andnot_si128(aGreater, a));
        };
        const auto maxEpi32 = [](__m128i a, __m128i b) {
            const __m128i aGreater = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(aGreater, a), _mm_andnot_si128(aGreater, b));
        };
        // Each lane keeps the box of the vertices it saw (i, i+4, ...), and the four lane boxes
        // are folded into the scalar box after the loop.
        __m128i lowX = _mm_set1_epi32(kDirtyStartMin), lowY = lowX;
        __m128i highX = _mm_set1_epi32(kDirtyStartMax), highY = highX;
        // Stops when fewer than four vertices are left; the loads are unaligned because nothing
        // guarantees 16-byte alignment of the arrays.
        for (; i + 4 <= count; i += 4) {
            const __m128 x = _mm_loadu_ps(&scene.modelX[i]);
            const __m128 y = _mm_loadu_ps(&scene.modelY[i]);
            const __m128 z = _mm_loadu_ps(&scene.modelZ[i]);
            // Rotation about x turns (y, z) into (y1, z1), about y turns (x, z1) into (x2, z2),
            // and about z turns (x2, y1) into (x3, y3).
            const __m128 y1 = _mm_sub_ps(_mm_mul_ps(y, cx4), _mm_mul_ps(z, sx4));
            const __m128 z1 = _mm_add_ps(_mm_mul_ps(z, cx4), _mm_mul_ps(y, sx4));
            const __m128 x2 = _mm_sub_ps(_mm_mul_ps(x, cy4), _mm_mul_ps(z1, sy4));
            const __m128 z2 = _mm_add_ps(_mm_mul_ps(x, sy4), _mm_mul_ps(z1, cy4));
            const __m128 x3 = _mm_sub_ps(_mm_mul_ps(x2, cz4), _mm_mul_ps(y1, sz4));
            const __m128 y3 = _mm_add_ps(_mm_mul_ps(y1, cz4), _mm_mul_ps(x2, sz4));
            // Clamping to plus or minus kScreenCoordinateLimit bounds far-off vertices before
            // truncation.
            const __m128i sx =
                clampTruncate(_mm_add_ps(_mm_mul_ps(_mm_add_ps(x3, panX), zoom), halfW), screenLow, screenHigh);
            const __m128i sy =
                clampTruncate(_mm_add_ps(_mm_mul_ps(_mm_add_ps(y3, panY), zoom), halfH), screenLow, screenHigh);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&scene.workX[i]), sx);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&scene.workY[i]), sy);
            // Depth is z2 because the last rotation is about z and leaves depth unchanged, so no
            // z3 is formed.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&scene.workZ[i]),
                             clampTruncate(_mm_mul_ps(scale, z2), depthLow, depthHigh));
            lowX = minEpi32(lowX, sx);
            highX = maxEpi32(highX, sx);
            lowY = minEpi32(lowY, sy);
            highY = maxEpi32(highY, sy);
        }
        // Spilled to an aligned array for the fold. With fewer than four vertices every lane still
        // holds its start value, and the fold changes nothing.
        alignas(16) std::int32_t lanes[4][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), lowX);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), highX);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), lowY);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[3]), highY);
        for (int lane = 0; lane < 4; ++lane) {
            minX = std::min(minX, lanes[0][lane]);
            maxX = std::max(maxX, lanes[1][lane]);
            minY = std::min(minY, lanes[2][lane]);
            maxY = std::max(maxY, lanes[3][lane]);
        }
    }
#endif
    // Takes the zero to three vertices left by the vector loop, or every vertex without SSE2.
    for (; i < count; ++i) {
        const float x = scene.modelX[i], y = scene.modelY[i], z = scene.modelZ[i];
        // Same operands in the same order as the vector body, term for term, which is what makes
        // the two paths agree bit for bit.
        const float y1 = y * cosX - z * sinX;
        const float z1 = z * cosX + y * sinX;
        const float x2 = x * cosY - z1 * sinY;
        const float z2 = x * sinY + z1 * cosY;
        const float x3 = x2 * cosZ - y1 * sinZ;
        const float y3 = y1 * cosZ + x2 * sinZ;
        const std::int32_t sx = truncateClamped((x3 + view.panX) * view.zoom + halfWidth,
                                                -kScreenCoordinateLimit, kScreenCoordinateLimit);
        const std::int32_t sy = truncateClamped((y3 + view.panY) * view.zoom + halfHeight,
                                                -kScreenCoordinateLimit, kScreenCoordinateLimit);
        scene.workX[i] = sx;
        scene.workY[i] = sy;
        scene.workZ[i] = truncateClamped(view.modelScale * z2, kDepthMin, kDepthMax);
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    // The box bounds the clamped, truncated values exactly as they were stored.
    return {minX, minY, maxX, maxY};
}

} // namespace daub
