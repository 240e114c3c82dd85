#pragma once
// Safe walking of the scene's objects and faces for the renderer. The counts and
// index arrays come from files and hosts, so object ranges are clipped to the face
// arrays and corner indices are checked against the vertex arrays before use.

#include "model/scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace daub {

// True when every per-face and per-vertex array the renderer reads or writes holds
// at least the scene's counts.
bool renderArraysUsable(const Scene& scene);

// Calls fn(first, end) with the face range of each object that is not hidden, in
// object order, clipped to the face arrays. Call only when renderArraysUsable(scene).
template <class Fn>
void forEachVisibleObjectRange(const Scene& scene, Fn&& fn)
{
    const auto faceCount = static_cast<std::uint64_t>(std::max(scene.faceCount, 0));
    const auto objectCount = std::min<std::size_t>(static_cast<std::size_t>(std::max(scene.objectCount, 0)),
                                                   scene.objects.size());
    for (std::size_t o = 0; o < objectCount; ++o) {
        const SceneObject& object = scene.objects[o];
        if (object.flags & kObjectHidden)
            continue;
        const std::uint64_t first = std::min<std::uint64_t>(object.firstFace, faceCount);
        const std::uint64_t end = std::min<std::uint64_t>(first + object.faceCount, faceCount);
        if (first < end)
            fn(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
    }
}

// Calls fn(faceIndex) for each face of each object that is not hidden, in object
// and face order. Call only when renderArraysUsable(scene).
template <class Fn>
void forEachVisibleObjectFace(const Scene& scene, Fn&& fn)
{
    forEachVisibleObjectRange(scene, [&](std::size_t first, std::size_t end) {
        for (std::size_t f = first; f < end; ++f)
            fn(f);
    });
}

struct CornerIndices {
    std::size_t a = 0, b = 0, c = 0;
};

inline bool cornerIndices(const Scene& scene, std::size_t face, CornerIndices& out)
{
    const std::int32_t a = scene.corner[0][face], b = scene.corner[1][face], c = scene.corner[2][face];
    const std::int32_t n = scene.vertexCount;
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
        return false;
    out = {static_cast<std::size_t>(a), static_cast<std::size_t>(b), static_cast<std::size_t>(c)};
    return true;
}

// Twice the signed screen area of a face; positive for a face turned to the viewer.
inline std::int64_t screenArea(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                               std::int64_t y2)
{
    return (x0 - x1) * (y2 - y1) + (x2 - x1) * (y1 - y0);
}

} // namespace daub
