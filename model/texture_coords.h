#pragma once
// Texture coordinates and the face flags that govern them. Corner coordinates are
// 16.16 fixed point of the material's map size: kWholeMap is one whole map width or
// height, and the painting engine uses the low 16 bits as the place inside the map,
// so maps repeat. The importers write these values, the renderer draws with them and
// picking reads them back, and all three must agree texel for texel: the seam rule
// lives here once.

#include "model/scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace daub {

constexpr std::int32_t kWholeMap = 65536;
constexpr std::int32_t kHalfMap = kWholeMap / 2;
// A face whose coordinates spread over more than 0.8 of the map is taken to cross
// the seam.
constexpr std::int32_t kSeamSpread = 52428;

// Face flag bits (Scene::faceFlags): the face's U or V coordinates may cross the
// map's seam and get the seam repair.
constexpr std::uint16_t kFaceWrapsU = 8;
constexpr std::uint16_t kFaceWrapsV = 16;

// The seam repair of one axis of a face: when the three values spread over more than
// kSeamSpread, those below one half move on by the spread rounded up to whole maps.
inline void repairSeam(std::int64_t (&values)[3])
{
    const std::int64_t low = std::min({values[0], values[1], values[2]});
    const std::int64_t high = std::max({values[0], values[1], values[2]});
    const std::int64_t spread = high - low;
    if (spread <= kSeamSpread)
        return;
    const std::int64_t shift = (spread + kWholeMap - 1) / kWholeMap * kWholeMap;
    for (std::int64_t& v : values)
        if (v < kHalfMap)
            v += shift;
}

// Corner u and v of face f (in A, B, C order) after the seam repair its flags ask
// for, as 16.16 fractions of the map (unbounded). The caller checks f against the
// scene's face arrays.
inline void repairedCornerUV(const Scene& scene, std::size_t f, std::int64_t (&u)[3], std::int64_t (&v)[3])
{
    for (int k = 0; k < 3; ++k) {
        u[k] = scene.cornerUV[static_cast<std::size_t>(2 * k)][f];
        v[k] = scene.cornerUV[static_cast<std::size_t>(2 * k + 1)][f];
    }
    const std::uint16_t flags = scene.faceFlags[f];
    if (flags & kFaceWrapsU)
        repairSeam(u);
    if (flags & kFaceWrapsV)
        repairSeam(v);
}

} // namespace daub
