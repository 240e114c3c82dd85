#pragma once
// The span shaders of the render levels, one type per way of colouring a pixel, all
// driven by raster::walkTriangle. The level is chosen once per face by choosing the
// shader; the pixel loops carry no level test, no floating point (apart from the
// square root of bumped lighting) and no bounds checks: the walker has clipped the
// run, and texel coordinates are kept inside the map by wrapping.
//
// Textured shaders take a depth policy: DrawPolicy for a frame (nearer depth wins
// and is stored), RefreshPolicy for re-shading after painting (only where the stored
// depth equals the face's and the texel lies in the changed rectangle).

#include "render/edge_walker.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace daub::raster {

// Intensities and per-channel lighting: channel x intensity >> 16.
constexpr int kIntensityShift = 16;
// A Self Illumination texel of 255 means 255 x 256 = 65280, nearly full light.
constexpr int kSelfIllumScale = 256;
// One grey step of the Bump map tilts the light-space normal by 256 / 32768.
constexpr std::int64_t kBumpStep = 256;
constexpr int kBumpDiffuseShift = 15;
constexpr std::int64_t kNormalScale = 32768;

// The maps one textured material shows. Bump and Self Illumination are 8-bit planes
// of the Colour map's size (a flat plane of zeros stands in for a missing one), so
// both have the row stride of an 8-bit plane of that width.
struct TextureMaps {
    const std::uint8_t* colour = nullptr;
    std::size_t colourStride = 0;
    int width = 0;
    int height = 0;
    const std::uint8_t* bump = nullptr;
    const std::uint8_t* selfIllum = nullptr;
    std::size_t greyStride = 0;
    // Offsets of an 8-bit plane from column 0 to the last column and from row 0 to the
    // last row: where the left and upper bump neighbours wrap to.
    std::size_t lastColumn = 0;
    std::size_t lastRowOffset = 0;
};

inline std::int64_t wrapInto(std::int64_t value, std::int64_t range)
{
    // Coordinates mostly lie within one map of the range: no division for those.
    if (value >= 0 && value < range)
        return value;
    if (value < 0 && value >= -range)
        return value + range;
    value %= range;
    return value < 0 ? value + range : value;
}

// One step of a wrapped texel coordinate; the step is already less than the range.
inline std::int64_t stepWrapped(std::int64_t value, std::int64_t step, std::int64_t range)
{
    value += step;
    value += value < 0 ? range : 0;
    value -= value >= range ? range : 0;
    return value;
}

inline std::uint8_t lit(std::uint8_t channel, std::int64_t intensity)
{
    return static_cast<std::uint8_t>((channel * intensity) >> kIntensityShift);
}

struct DrawPolicy {
    bool accept(std::int16_t stored, std::int32_t z, std::int64_t, std::int64_t) const { return stored < z; }
    void commit(std::int16_t& stored, std::int32_t z, int, int) { stored = static_cast<std::int16_t>(z); }
};

// Texel rectangle in whole texels, inclusive; a range whose low end is above its high
// end wraps round the map's seam.
struct RefreshPolicy {
    std::int64_t colLow = 0, colHigh = 0, rowLow = 0, rowHigh = 0;
    bool colWraps = false, rowWraps = false;
    int minX = 0, minY = 0, maxX = -1, maxY = -1; // bounds of rewritten pixels, inclusive
    bool any = false;

    bool accept(std::int16_t stored, std::int32_t z, std::int64_t col, std::int64_t row) const
    {
        if (stored != static_cast<std::int16_t>(z))
            return false;
        const bool colIn = colWraps ? (col >= colLow || col <= colHigh) : (col >= colLow && col <= colHigh);
        const bool rowIn = rowWraps ? (row >= rowLow || row <= rowHigh) : (row >= rowLow && row <= rowHigh);
        return colIn && rowIn;
    }
    void commit(std::int16_t&, std::int32_t, int x, int y)
    {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
};

// Level 1, and untextured faces at level 2: one colour for the whole face.
struct FlatColourShader {
    static constexpr int kCount = 1; // depth
    std::uint8_t colour[3] = {};
    std::int64_t dz = 0;

    void setGradients(std::int64_t* g) { dz = g[0]; }
    void span(std::uint8_t* pixels, std::int16_t* depth, int count, int, int, const std::int64_t* start) const
    {
        // Locals: the byte stores below may alias the members.
        const std::uint8_t c0 = colour[0], c1 = colour[1], c2 = colour[2];
        const std::int64_t zStep = dz;
        std::int64_t z = start[0];
        for (int i = 0; i < count; ++i, pixels += 3, z += zStep) {
            const auto zi = static_cast<std::int32_t>(z >> kFixedShift);
            if (depth[i] < zi) {
                depth[i] = static_cast<std::int16_t>(zi);
                pixels[0] = c0;
                pixels[1] = c1;
                pixels[2] = c2;
            }
        }
    }
};

// Untextured faces at levels 3 and 4: corner colours interpolated (16.16 per channel).
struct GouraudShader {
    static constexpr int kCount = 4; // depth, channel 0, 1, 2
    std::int64_t g[4] = {};

    void setGradients(std::int64_t* gradients)
    {
        for (int k = 0; k < kCount; ++k)
            g[k] = gradients[k];
    }
    void span(std::uint8_t* pixels, std::int16_t* depth, int count, int, int, const std::int64_t* start) const
    {
        // Locals: the byte stores below may alias the members.
        const std::int64_t g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
        std::int64_t z = start[0], c0 = start[1], c1 = start[2], c2 = start[3];
        for (int i = 0; i < count; ++i, pixels += 3, z += g0, c0 += g1, c1 += g2, c2 += g3) {
            const auto zi = static_cast<std::int32_t>(z >> kFixedShift);
            if (depth[i] < zi) {
                depth[i] = static_cast<std::int16_t>(zi);
                pixels[0] = static_cast<std::uint8_t>(c0 >> kFixedShift);
                pixels[1] = static_cast<std::uint8_t>(c1 >> kFixedShift);
                pixels[2] = static_cast<std::uint8_t>(c2 >> kFixedShift);
            }
        }
    }
};

// Texel coordinates (u x map width, v x map height, 16.16) kept inside the map.
struct WrappedUV {
    std::int64_t rangeU = kFixedOne, rangeV = kFixedOne;
    std::int64_t du = 0, dv = 0;

    void setSize(int width, int height)
    {
        rangeU = std::int64_t{width} << kFixedShift;
        rangeV = std::int64_t{height} << kFixedShift;
    }
    // Stepping by the gradient modulo the range lands on the same texels, and keeps
    // every step within one wrap.
    void reduce(std::int64_t& gu, std::int64_t& gv)
    {
        if (gu >= rangeU || gu <= -rangeU)
            gu %= rangeU;
        if (gv >= rangeV || gv <= -rangeV)
            gv %= rangeV;
        du = gu;
        dv = gv;
    }
    // Whether a run of `count` pixels starting inside the map at (u, v) stays inside
    // without wrapping. The coordinates move linearly, so the last pixel decides; most
    // runs do, and then step with plain additions.
    bool staysInside(std::int64_t u, std::int64_t v, int count) const
    {
        const std::int64_t uLast = u + (count - 1) * du, vLast = v + (count - 1) * dv;
        return uLast >= 0 && uLast < rangeU && vLast >= 0 && vLast < rangeV;
    }
};

// The texel walk of one run: wrapping steps, or plain additions for a run that stays
// inside the map.
template <bool Wrap>
struct TexelStep {
    std::int64_t du, dv, rangeU, rangeV;

    explicit TexelStep(const WrappedUV& uv) : du(uv.du), dv(uv.dv), rangeU(uv.rangeU), rangeV(uv.rangeV) {}
    void advance(std::int64_t& u, std::int64_t& v) const
    {
        if constexpr (Wrap) {
            u = stepWrapped(u, du, rangeU);
            v = stepWrapped(v, dv, rangeV);
        } else {
            u += du;
            v += dv;
        }
    }
};

// Level 2, textured: the Colour texel lit by the face intensity.
template <class Policy>
struct FlatTexturedShader {
    static constexpr int kCount = 3; // depth, u, v
    TextureMaps maps;
    std::int64_t intensity = 0;
    Policy policy;
    WrappedUV uv;
    std::int64_t dz = 0;

    void setGradients(std::int64_t* g)
    {
        dz = g[0];
        uv.reduce(g[1], g[2]);
    }
    __attribute__((always_inline)) void span(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y,
                                             const std::int64_t* start)
    {
        const std::int64_t u = wrapInto(start[1], uv.rangeU), v = wrapInto(start[2], uv.rangeV);
        // Runs of one pixel, the most common ones on dense meshes, take their own copy
        // of the loop, with no steps.
        if (count == 1)
            run<false>(pixels, depth, 1, x, y, start[0], u, v);
        else if (uv.staysInside(u, v, count))
            run<false>(pixels, depth, count, x, y, start[0], u, v);
        else
            run<true>(pixels, depth, count, x, y, start[0], u, v);
    }
    template <bool Wrap>
    __attribute__((always_inline)) void run(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y, std::int64_t z, std::int64_t u,
             std::int64_t v)
    {
        const TexelStep<Wrap> step(uv);
        for (int i = 0; i < count; ++i, pixels += 3, z += dz, step.advance(u, v)) {
            const auto zi = static_cast<std::int32_t>(z >> kFixedShift);
            const std::int64_t col = u >> kFixedShift, row = v >> kFixedShift;
            if (policy.accept(depth[i], zi, col, row)) {
                const std::uint8_t* t = maps.colour + static_cast<std::size_t>(row) * maps.colourStride
                                        + static_cast<std::size_t>(col) * 3;
                pixels[0] = lit(t[0], intensity);
                pixels[1] = lit(t[1], intensity);
                pixels[2] = lit(t[2], intensity);
                policy.commit(depth[i], zi, x + i, y);
            }
        }
    }
};

// Level 3, textured: interpolated corner intensity, raised by the Self Illumination map.
template <class Policy>
struct SmoothTexturedShader {
    static constexpr int kCount = 4; // depth, intensity, u, v
    TextureMaps maps;
    Policy policy;
    WrappedUV uv;
    std::int64_t dz = 0, dI = 0;

    void setGradients(std::int64_t* g)
    {
        dz = g[0];
        dI = g[1];
        uv.reduce(g[2], g[3]);
    }
    __attribute__((always_inline)) void span(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y,
                                             const std::int64_t* start)
    {
        const std::int64_t u = wrapInto(start[2], uv.rangeU), v = wrapInto(start[3], uv.rangeV);
        if (count == 1)
            run<false>(pixels, depth, 1, x, y, start[0], start[1], u, v);
        else if (uv.staysInside(u, v, count))
            run<false>(pixels, depth, count, x, y, start[0], start[1], u, v);
        else
            run<true>(pixels, depth, count, x, y, start[0], start[1], u, v);
    }
    template <bool Wrap>
    __attribute__((always_inline)) void run(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y, std::int64_t z,
             std::int64_t intensity, std::int64_t u, std::int64_t v)
    {
        const TexelStep<Wrap> step(uv);
        for (int i = 0; i < count; ++i, pixels += 3, z += dz, intensity += dI, step.advance(u, v)) {
            const auto zi = static_cast<std::int32_t>(z >> kFixedShift);
            const std::int64_t col = u >> kFixedShift, row = v >> kFixedShift;
            if (policy.accept(depth[i], zi, col, row)) {
                const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
                const std::uint8_t* t = maps.colour + r * maps.colourStride + c * 3;
                const std::int64_t glow = std::int64_t{maps.selfIllum[r * maps.greyStride + c]} * kSelfIllumScale;
                const std::int64_t light = intensity > glow ? intensity : glow;
                pixels[0] = lit(t[0], light);
                pixels[1] = lit(t[1], light);
                pixels[2] = lit(t[2], light);
                policy.commit(depth[i], zi, x + i, y);
            }
        }
    }
};

// The correctly rounded square root of a sum of squares. The library call would also
// test for a negative argument to set errno; a sum of squares never is one.
inline double squareRoot(double value)
{
#ifdef __SSE2__
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(value)));
#else
    return std::sqrt(value);
#endif
}

// Truncating division for the bump lighting. A unit normal keeps both operands within
// 32 bits, where the division is several times cheaper than a 64-bit one.
inline std::int64_t scaledQuotient(std::int64_t numerator, std::int64_t length)
{
    const std::uint64_t magnitude = static_cast<std::uint64_t>(numerator < 0 ? -numerator : numerator);
    if (magnitude > 0xFFFFFFFFu || static_cast<std::uint64_t>(length) > 0xFFFFFFFFu)
        return numerator / length;
    const std::int64_t q = static_cast<std::uint32_t>(magnitude) / static_cast<std::uint32_t>(length);
    return numerator < 0 ? -q : q;
}

// Level 4, textured: the light-space normal interpolated and tilted per pixel by the
// Bump map's differences to its left and upper neighbours (wrapping at the edges).
template <class Policy, bool DualLight>
struct BumpedShader {
    static constexpr int kCount = 6; // depth, u, v, normal x, y, z
    TextureMaps maps;
    std::int64_t ambient = 0;
    std::int64_t diffuse = 0;
    Policy policy;
    WrappedUV uv;
    std::int64_t dz = 0, dnx = 0, dny = 0, dnz = 0;

    void setGradients(std::int64_t* g)
    {
        dz = g[0];
        uv.reduce(g[1], g[2]);
        dnx = g[3];
        dny = g[4];
        dnz = g[5];
    }
    __attribute__((always_inline)) void span(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y,
                                             const std::int64_t* start)
    {
        const std::int64_t u = wrapInto(start[1], uv.rangeU), v = wrapInto(start[2], uv.rangeV);
        if (count == 1)
            run<false>(pixels, depth, 1, x, y, start, u, v);
        else if (uv.staysInside(u, v, count))
            run<false>(pixels, depth, count, x, y, start, u, v);
        else
            run<true>(pixels, depth, count, x, y, start, u, v);
    }
    template <bool Wrap>
    __attribute__((always_inline)) void run(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y, const std::int64_t* start,
             std::int64_t u, std::int64_t v)
    {
        std::int64_t z = start[0], nx = start[3], ny = start[4], nz = start[5];
        const TexelStep<Wrap> step(uv);
        const std::size_t stride = maps.greyStride;
        for (int i = 0; i < count; ++i, pixels += 3, z += dz, nx += dnx, ny += dny, nz += dnz, step.advance(u, v)) {
            const auto zi = static_cast<std::int32_t>(z >> kFixedShift);
            const std::int64_t col = u >> kFixedShift, row = v >> kFixedShift;
            if (!policy.accept(depth[i], zi, col, row))
                continue;
            const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
            const std::size_t grey = r * stride + c;
            const std::int64_t b0 = maps.bump[grey];
            const std::int64_t bLeft = maps.bump[c != 0 ? grey - 1 : grey + maps.lastColumn];
            const std::int64_t bUp = maps.bump[r != 0 ? grey - stride : grey + maps.lastRowOffset];
            const std::int64_t lz = nz >> kFixedShift;
            std::int64_t t;
            if (bLeft != b0 || bUp != b0) {
                const bool reversed = DualLight && lz < 0;
                const std::int64_t tiltX = (reversed ? b0 - bLeft : bLeft - b0) * kBumpStep;
                const std::int64_t tiltY = (reversed ? b0 - bUp : bUp - b0) * kBumpStep;
                const std::int64_t px = (nx >> kFixedShift) + tiltX;
                const std::int64_t py = (ny >> kFixedShift) + tiltY;
                const auto length = static_cast<std::int64_t>(squareRoot(static_cast<double>(px * px + py * py + lz * lz)));
                if (length == 0)
                    break; // no direction to light: the rest of the row stays as it is
                t = scaledQuotient(lz * kNormalScale, length) * diffuse >> kBumpDiffuseShift;
            } else {
                t = lz * diffuse >> kBumpDiffuseShift;
            }
            std::int64_t light;
            if constexpr (DualLight)
                light = ambient + (t < 0 ? -t : t);
            else
                light = ambient + (t > 0 ? t : 0);
            const std::int64_t glow = std::int64_t{maps.selfIllum[grey]} * kSelfIllumScale;
            light = light > glow ? light : glow;
            const std::uint8_t* t3 = maps.colour + r * maps.colourStride + c * 3;
            pixels[0] = lit(t3[0], light);
            pixels[1] = lit(t3[1], light);
            pixels[2] = lit(t3[2], light);
            policy.commit(depth[i], zi, x + i, y);
        }
    }
};

// Level 4, textured, for a material whose Bump map is flat everywhere (all texels
// equal, or no map): every pixel takes the flat-bump rule on the interpolated normal's
// z, so x and y are not interpolated and no Bump texel is read. The pixels are those
// BumpedShader draws for the same face.
template <class Policy, bool DualLight>
struct FlatBumpShader {
    static constexpr int kCount = 4; // depth, u, v, normal z
    TextureMaps maps;
    std::int64_t ambient = 0;
    std::int64_t diffuse = 0;
    Policy policy;
    WrappedUV uv;
    std::int64_t dz = 0, dnz = 0;

    void setGradients(std::int64_t* g)
    {
        dz = g[0];
        uv.reduce(g[1], g[2]);
        dnz = g[3];
    }
    __attribute__((always_inline)) void span(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y,
                                             const std::int64_t* start)
    {
        const std::int64_t u = wrapInto(start[1], uv.rangeU), v = wrapInto(start[2], uv.rangeV);
        if (count == 1)
            run<false>(pixels, depth, 1, x, y, start[0], start[3], u, v);
        else if (uv.staysInside(u, v, count))
            run<false>(pixels, depth, count, x, y, start[0], start[3], u, v);
        else
            run<true>(pixels, depth, count, x, y, start[0], start[3], u, v);
    }
    template <bool Wrap>
    __attribute__((always_inline)) void run(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y,
                                            std::int64_t z, std::int64_t nz, std::int64_t u, std::int64_t v)
    {
        const TexelStep<Wrap> step(uv);
        for (int i = 0; i < count; ++i, pixels += 3, z += dz, nz += dnz, step.advance(u, v)) {
            const auto zi = static_cast<std::int32_t>(z >> kFixedShift);
            const std::int64_t col = u >> kFixedShift, row = v >> kFixedShift;
            if (!policy.accept(depth[i], zi, col, row))
                continue;
            const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
            const std::int64_t t = (nz >> kFixedShift) * diffuse >> kBumpDiffuseShift;
            std::int64_t light;
            if constexpr (DualLight)
                light = ambient + (t < 0 ? -t : t);
            else
                light = ambient + (t > 0 ? t : 0);
            const std::int64_t glow = std::int64_t{maps.selfIllum[r * maps.greyStride + c]} * kSelfIllumScale;
            light = light > glow ? light : glow;
            const std::uint8_t* t3 = maps.colour + r * maps.colourStride + c * 3;
            pixels[0] = lit(t3[0], light);
            pixels[1] = lit(t3[1], light);
            pixels[2] = lit(t3[2], light);
            policy.commit(depth[i], zi, x + i, y);
        }
    }
};

} // namespace daub::raster
