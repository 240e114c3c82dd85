#pragma once
// Corner texture coordinates of a face as the rasteriser uses them: the seam (wrap)
// repair, then scaling to 16.16 texel coordinates of the map.

#include "model/scene.h"
#include "render/edge_walker.h"

#include <algorithm>
#include <cstdint>

namespace daub {

constexpr std::uint16_t kFaceWrapsU = 8;
constexpr std::uint16_t kFaceWrapsV = 16;
// A face whose coordinates spread over more than 0.8 of the map is taken to cross
// the seam; its coordinates below one half are moved one (or more) maps on.
constexpr std::int64_t kWrapSpread = 52428;
constexpr std::int64_t kWrapHalf = 32768;
constexpr std::int64_t kWholeMap = 65536;

inline void repairWrap(std::int64_t (&values)[3])
{
    const std::int64_t low = std::min({values[0], values[1], values[2]});
    const std::int64_t high = std::max({values[0], values[1], values[2]});
    const std::int64_t spread = high - low;
    if (spread <= kWrapSpread)
        return;
    const std::int64_t shift = (spread + kWholeMap - 1) / kWholeMap * kWholeMap;
    for (std::int64_t& v : values)
        if (v < kWrapHalf)
            v += shift;
}

// Corner u and v of a face after the wrap repair its flags ask for, as 16.16
// fractions of the map (unbounded).
inline void repairedCornerUV(const Scene& scene, std::size_t f, std::int64_t (&u)[3], std::int64_t (&v)[3])
{
    for (int k = 0; k < 3; ++k) {
        u[k] = scene.cornerUV[static_cast<std::size_t>(2 * k)][f];
        v[k] = scene.cornerUV[static_cast<std::size_t>(2 * k + 1)][f];
    }
    const std::uint16_t flags = scene.faceFlags[f];
    if (flags & kFaceWrapsU)
        repairWrap(u);
    if (flags & kFaceWrapsV)
        repairWrap(v);
}

// Writes the 16.16 texel coordinates (u x width, v x height) into interpolants
// `first` and `first + 1` of the corners (in A, B, C order).
template <int N>
void setTexelCorners(raster::Corner<N> (&corners)[3], const Scene& scene, std::size_t f, int width, int height,
                     int first)
{
    std::int64_t u[3], v[3];
    repairedCornerUV(scene, f, u, v);
    for (int k = 0; k < 3; ++k) {
        corners[k].q[first] = u[k] * width;
        corners[k].q[first + 1] = v[k] * height;
    }
}

// Whether the texels a face can show, along one axis, may include the inclusive texel
// range low..high (wrapping round the seam when `wraps`). `texel` holds the corners'
// 16.16 texel coordinates. The box is widened by its own extent and two texels,
// because the constant gradients may carry a row slightly past the corners' range.
inline bool texelRangeMayMeet(const std::int64_t (&texel)[3], std::int64_t size, std::int64_t low, std::int64_t high,
                              bool wraps)
{
    const std::int64_t lowCol = std::min({texel[0], texel[1], texel[2]}) >> raster::kFixedShift;
    const std::int64_t highCol = std::max({texel[0], texel[1], texel[2]}) >> raster::kFixedShift;
    const std::int64_t extent = highCol - lowCol;
    const std::int64_t first = lowCol - extent - 2;
    const std::int64_t last = highCol + extent + 2;
    if (wraps || last - first + 1 >= size)
        return true;
    std::int64_t start = first % size;
    if (start < 0)
        start += size;
    const std::int64_t end = start + (last - first);
    return (start <= high && end >= low) || end >= size + low;
}

} // namespace daub
