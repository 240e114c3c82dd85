/*
 * Turns the view's three light angles into sines and cosines, and lights the corners of a run of
 * faces from their float normals. For each of a face's three corners it reads one normal array per
 * axis and writes an intensity, plus a light-frame normal when asked. An SSE2 body lights four
 * faces per pass, and a scalar tail using the header's inline rules finishes the run.
 */
#include "render/lighting.h"

#include "render/projection.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace daub {

LightFrame lightFrameFrom(const ViewState& view)
{
    // Each angle is masked and then scaled to radians; the frame keeps one sine and cosine pair
    // per angle.
    const float a = static_cast<float>(view.light[0] & kAngleMask) * kLightRadiansPerStep;
    const float b = static_cast<float>(view.light[1] & kAngleMask) * kLightRadiansPerStep;
    const float c = static_cast<float>(view.light[2] & kAngleMask) * kLightRadiansPerStep;
    return {std::sin(a), std::cos(a), std::sin(b), std::cos(b), std::sin(c), std::cos(c)};
}

namespace {

#ifdef __SSE2__
// truncateClamped on four floats: NaN and values below the low bound give the low
// bound (maxps returns its second operand for NaN), values at or above the high bound
// the high one, the rest truncate.
__m128i truncateClamped4(__m128 value, __m128 low, __m128 high)
{
    // Max comes before min, so a NaN becomes the low bound instead of reaching the conversion.
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(value, low), high));
}

// intensityFromTerm on four light terms.
__m128i intensity4(__m128 term, __m128 diffuse, __m128i ambient, bool dualLight)
{
    const __m128 limit = _mm_set1_ps(static_cast<float>(kLightTermLimit));
    const __m128i t = truncateClamped4(_mm_mul_ps(diffuse, term), _mm_sub_ps(_mm_setzero_ps(), limit), limit);
    // sign is all ones for a negative t and zero otherwise.
    const __m128i sign = _mm_srai_epi32(t, 31);
    // With dual light, (t xor sign) - sign is |t|: t = -5 gives 4 - (-1) = 5. Otherwise andnot
    // clears a negative t to 0 and keeps a positive one.
    const __m128i lit = dualLight ? _mm_sub_epi32(_mm_xor_si128(t, sign), sign) : _mm_andnot_si128(sign, t);
    return _mm_add_epi32(ambient, lit);
}
#endif

} // namespace

void lightFaceCorners(Scene& scene, std::size_t first, std::size_t end, const LightFrame& l, const LightSettings& light,
                      bool lightSpace)
{
    // Corner k's normal components sit at cornerNormal[k*3 + axis] and its light-frame normal at
    // shadeNormal[k*3 + axis], with one value per face.
    for (std::size_t k = 0; k < 3; ++k) {
        const float* nxs = scene.cornerNormal[k * 3 + 0].data();
        const float* nys = scene.cornerNormal[k * 3 + 1].data();
        const float* nzs = scene.cornerNormal[k * 3 + 2].data();
        std::int32_t* intensity = scene.shadeIntensity[k].data();
        std::int32_t* lx = scene.shadeNormal[k * 3 + 0].data();
        std::int32_t* ly = scene.shadeNormal[k * 3 + 1].data();
        std::int32_t* lz = scene.shadeNormal[k * 3 + 2].data();
        // f is shared by both loops: the vector loop leaves it at the first unlit face, and the
        // tail resumes there.
        std::size_t f = first;
#ifdef __SSE2__
        const __m128 sinA = _mm_set1_ps(l.sinA), cosA = _mm_set1_ps(l.cosA);
        const __m128 sinB = _mm_set1_ps(l.sinB), cosB = _mm_set1_ps(l.cosB);
        const __m128 sinC = _mm_set1_ps(l.sinC), cosC = _mm_set1_ps(l.cosC);
        const __m128 diffuse = _mm_set1_ps(static_cast<float>(light.diffuseLevel));
        const __m128i ambient = _mm_set1_epi32(light.ambientLevel);
        const __m128 unit = _mm_set1_ps(kNormalUnit);
        const __m128 normalHigh = _mm_set1_ps(static_cast<float>(kLightNormalLimit));
        const __m128 normalLow = _mm_set1_ps(-static_cast<float>(kLightNormalLimit));
        // Stops when fewer than four faces are left. first need not be a multiple of four, so
        // loads and stores are unaligned.
        for (; f + 4 <= end; f += 4) {
            const __m128 nx = _mm_loadu_ps(nxs + f), ny = _mm_loadu_ps(nys + f), nz = _mm_loadu_ps(nzs + f);
            // The light term is the z of the normal turned by A then B.
            const __m128 z1 = _mm_add_ps(_mm_mul_ps(ny, sinA), _mm_mul_ps(nz, cosA));
            const __m128 z2 = _mm_add_ps(_mm_mul_ps(z1, cosB), _mm_mul_ps(nx, sinB));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(intensity + f), intensity4(z2, diffuse, ambient, light.dualLight));
            // Without lightSpace only shadeIntensity is written, and shadeNormal keeps its old
            // contents.
            if (!lightSpace)
                continue;
            // y1, x2, x3 and y3 repeat lightSpaceNormal's expressions in its order; z2 doubles as
            // the light-frame z.
            const __m128 y1 = _mm_sub_ps(_mm_mul_ps(ny, cosA), _mm_mul_ps(nz, sinA));
            const __m128 x2 = _mm_sub_ps(_mm_mul_ps(nx, cosB), _mm_mul_ps(z1, sinB));
            const __m128 x3 = _mm_sub_ps(_mm_mul_ps(x2, cosC), _mm_mul_ps(y1, sinC));
            const __m128 y3 = _mm_add_ps(_mm_mul_ps(x2, sinC), _mm_mul_ps(y1, cosC));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lx + f),
                             truncateClamped4(_mm_mul_ps(x3, unit), normalLow, normalHigh));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ly + f),
                             truncateClamped4(_mm_mul_ps(y3, unit), normalLow, normalHigh));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lz + f),
                             truncateClamped4(_mm_mul_ps(z2, unit), normalLow, normalHigh));
        }
#endif
        // Takes the zero to three faces left, or the whole run without SSE2. A first at or past
        // end writes nothing in either loop.
        for (; f < end; ++f) {
            if (lightSpace) {
                const LightSpaceNormal n = lightSpaceNormal(l, light, nxs[f], nys[f], nzs[f]);
                lx[f] = n.x;
                ly[f] = n.y;
                lz[f] = n.z;
                intensity[f] = n.intensity;
            } else {
                intensity[f] = intensityFromTerm(light, lightTerm(l, nxs[f], nys[f], nzs[f]));
            }
        }
    }
}

} // namespace daub
