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

// The default dab on a run of distinct, adjacent Colour texels toward one constant
// target (blue, green, red): per texel with mask m, w = m x strengthFactor; m = 0
// leaves the texel alone; a texel of alpha 0 takes the target; otherwise value
// c + ((t - c) x w >> 16) (arithmetic shift) and alpha a + ((255 - a) x w >> 16).
void paintColourRun(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                    int strengthFactor, const std::uint8_t* target);

// The same for one texel of any channel count (the run's scalar form).
template <int Channels>
inline void paintTexel(std::uint8_t* value, std::uint8_t* alpha, int m, int strengthFactor, const std::uint8_t* target)
{
    if (m == 0)
        return;
    const int w = m * strengthFactor;
    const int a = *alpha;
    const int weight = a == 0 ? 65536 : w;
    for (int c = 0; c < Channels; ++c)
        value[c] = static_cast<std::uint8_t>(value[c] + (((target[c] - value[c]) * weight) >> 16));
    *alpha = static_cast<std::uint8_t>(a + (((255 - a) * w) >> 16));
}

// Interleaves a run of Colour texels with their alphas as the undo record stores
// them: alpha, blue, green, red, 4 bytes a texel.
void gatherColourRun(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha, int texels);

// The plain per-texel forms, used for the tails the vector loops leave and where no
// vector unit is available.
inline std::uint8_t blendComposite(int p, int layer, int weight)
{
    return static_cast<std::uint8_t>((p * (256 - weight) + layer * weight) >> 8);
}

} // namespace daub
