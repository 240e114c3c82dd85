#pragma once
// The compositor's inner loop: lays one layer over a run of composite texels,
// p := p + ((layer - p) x (alpha + 1) >> 8) with an arithmetic shift. Written as
// (p x (256 - W) + layer x W) >> 8, which is the same integer for every input (p x 256
// is a multiple of 256, so flooring the sum floors only the signed term) and keeps
// every intermediate in 0..65280, so 16-bit vector lanes hold it.

#include <cstdint>

namespace daub {

// Grey layers: one byte per texel.
void blendGreyRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels);
// Colour layers: blue, green, red per texel, one alpha per texel.
void blendColourRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels);

// The plain per-texel forms, used for the tails the vector loops leave and where no
// vector unit is available.
inline std::uint8_t blendComposite(int p, int layer, int weight)
{
    return static_cast<std::uint8_t>((p * (256 - weight) + layer * weight) >> 8);
}

} // namespace daub
