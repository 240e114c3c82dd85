#pragma once
// The painting engine's inner loops over runs of adjacent texels: the compositor's
// layer blend, the default dab's value and alpha blend, and the undo record's
// interleaving of a Colour run.
//
// The compositor lays a layer over a composite texel as
// p := p + ((layer - p) x (alpha + 1) >> 8) with an arithmetic shift. Written as
// (p x (256 - W) + layer x W) >> 8, which is the same integer for every input (p x 256
// is a multiple of 256, so flooring the sum floors only the signed term) and keeps
// every intermediate in 0..65280, so 16-bit vector lanes hold it.
//
// Each kernel exists in a portable form and in vector forms for the processor's
// instruction sets; the plain functions take the best one the processor has, once.
// All forms give the same bytes for every input.

#include <cstdint>

namespace daub {

// One layer of a composite run: its image and alpha planes at the run's first texel.
struct LayerRow {
    const std::uint8_t* image = nullptr;
    const std::uint8_t* alpha = nullptr;
};

// Composites a run of texels into dst: every channel starts from start and the layers
// are laid over it bottom to top (layers[0] first). dst must not overlap any layer.
void compositeGreyRun(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount, int texels);
// The same for Colour: three bytes (blue, green, red) a texel, one alpha a texel.
void compositeColourRun(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount, int texels);

// Lays one layer over a run of composite texels in place.
// Grey layers: one byte per texel.
void blendGreyRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels);
// Colour layers: blue, green, red per texel, one alpha per texel.
void blendColourRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels);

// The default dab on a run of distinct, adjacent Colour texels toward one constant
// target (blue, green, red): per texel with mask m, w = m x strengthFactor; m = 0
// leaves the texel alone; a texel of alpha 0 takes the target; otherwise value
// c + ((t - c) x w >> 16) (arithmetic shift) and alpha a + ((255 - a) x w >> 16).
// strengthFactor is S + 1, 1..256.
void paintColourRun(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                    int strengthFactor, const std::uint8_t* target);

// The same for a run of grey texels (one byte a texel) toward one target value.
void paintGreyRun(std::uint8_t* value, std::uint8_t* alpha, const std::uint8_t* mask, int texels, int strengthFactor,
                  std::uint8_t target);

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

// The kernels of one instruction-set level, so that tests can hold every form the
// processor can run against the same expectations.
enum class KernelLevel { Portable, Ssse3, Avx2 };

struct BlendKernels {
    void (*compositeGrey)(std::uint8_t*, std::uint8_t, const LayerRow*, int, int);
    void (*compositeColour)(std::uint8_t*, std::uint8_t, const LayerRow*, int, int);
    void (*paintColour)(std::uint8_t*, std::uint8_t*, const std::uint8_t*, int, int, const std::uint8_t*);
    void (*paintGrey)(std::uint8_t*, std::uint8_t*, const std::uint8_t*, int, int, std::uint8_t);
    void (*gatherColour)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int);
};

// The kernels of a level; null when this processor (or build) cannot run it.
const BlendKernels* blendKernelsAt(KernelLevel level);

} // namespace daub
