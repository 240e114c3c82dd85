#pragma once
// Corner texture coordinates of a face as the rasteriser uses them: the seam (wrap)
// repair, then scaling to 16.16 texel coordinates of the map.

#include "model/scene.h"
#include "model/texture_coords.h"
#include "render/edge_walker.h"

#include <algorithm>
#include <cstdint>

namespace daub {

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
