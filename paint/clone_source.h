#pragma once
// The clone source: the material and the point of its map that a clone stroke copies
// from, as the view picked it. A plain value kept with the session; the clone dab
// reads it. The point is kept as a dab's 16-bit fractions of the map, not as a
// texel, so it follows the source material's map size when the dab is laid.

#include <cstdint>

namespace daub {

struct CloneSource {
    int materialIndex = -1; // into Scene::materials; checked again at every dab
    std::uint16_t u = 0;    // the low 16 bits of the picked U and V (65536 = one map width or height)
    std::uint16_t v = 0;
};

} // namespace daub
