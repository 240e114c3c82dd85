#include "paint/blend_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define DAUB_BLEND_X86 1
#include <immintrin.h>
#endif

namespace daub {

namespace {

// ---------------------------------------------------------------------------------
// Portable forms: the rules written texel by texel.

void blendGreyScalar(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
    for (int i = 0; i < texels; ++i)
        dst[i] = blendComposite(dst[i], layer[i], alpha[i] + 1);
}

void blendColourScalar(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
    for (int i = 0; i < texels; ++i) {
        const int w = alpha[i] + 1;
        dst[0] = blendComposite(dst[0], layer[0], w);
        dst[1] = blendComposite(dst[1], layer[1], w);
        dst[2] = blendComposite(dst[2], layer[2], w);
        dst += 3;
        layer += 3;
    }
}

void compositeGreyPortable(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount, int texels)
{
    std::fill_n(dst, texels, start);
    for (int k = 0; k < layerCount; ++k)
        blendGreyScalar(dst, layers[k].image, layers[k].alpha, texels);
}

void compositeColourPortable(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount,
                             int texels)
{
    std::fill_n(dst, static_cast<std::ptrdiff_t>(texels) * 3, start);
    for (int k = 0; k < layerCount; ++k)
        blendColourScalar(dst, layers[k].image, layers[k].alpha, texels);
}

void paintColourPortable(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                         int strengthFactor, const std::uint8_t* target)
{
    for (int i = 0; i < texels; ++i)
        paintTexel<3>(colour + 3 * i, alpha + i, mask[i], strengthFactor, target);
}

void paintGreyPortable(std::uint8_t* value, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                       int strengthFactor, std::uint8_t target)
{
    for (int i = 0; i < texels; ++i)
        paintTexel<1>(value + i, alpha + i, mask[i], strengthFactor, &target);
}

void gatherColourPortable(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha, int texels)
{
    for (int i = 0; i < texels; ++i) {
        out[0] = alpha[i];
        out[1] = colour[0];
        out[2] = colour[1];
        out[3] = colour[2];
        out += 4;
        colour += 3;
    }
}

constexpr BlendKernels kPortable = {compositeGreyPortable, compositeColourPortable, paintColourPortable,
                                    paintGreyPortable, gatherColourPortable};

#ifdef DAUB_BLEND_X86

// The out-of-place vector kernels (composite, gather) step over a run at least one
// step long and move their last step back to end on the run's end: their output
// depends on their input alone, so texels done twice come out the same.
// (Written out in each kernel: a lambda would not be compiled for the kernel's
// instruction set.)

// The in-place dab cannot do a texel twice. Its last vector step moves back to end on
// the run's end with a zero mask on the texels the step before did (a zero mask leaves
// a texel as it is); a run shorter than one step goes through a zeroed copy.
// 16 bytes from kLastLanes + n: 16 - n zero bytes, then n bytes 0xFF (and 8 bytes
// from kLastLanes + 8 + n: 8 - n zero bytes, then n bytes 0xFF).
alignas(16) constexpr std::uint8_t kLastLanes[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                     0,    0,    0,    0,    0,    0,    0,    0,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

template <int Step, int Channels>
struct TailCopy {
    std::uint8_t mask[Step] = {};
    std::uint8_t alpha[Step] = {};
    std::uint8_t value[Channels * Step] = {};

    TailCopy(const std::uint8_t* v, const std::uint8_t* a, const std::uint8_t* m, int texels)
        : m_texels(static_cast<std::size_t>(texels))
    {
        std::memcpy(mask, m, m_texels);
        std::memcpy(alpha, a, m_texels);
        std::memcpy(value, v, Channels * m_texels);
    }
    void copyBack(std::uint8_t* v, std::uint8_t* a) const
    {
        std::memcpy(v, value, Channels * m_texels);
        std::memcpy(a, alpha, m_texels);
    }

private:
    std::size_t m_texels;
};

// ---------------------------------------------------------------------------------
// SSE2 and SSSE3: 16 bytes at a time.

// (p x 256 + (layer - p) x W) >> 8 in 16-bit lanes. The true sum lies in 0..65280,
// so computing it modulo 2^16 (p x 256 comes from unpacking p into the high byte)
// and shifting logically gives it exactly.
inline __m128i blendHalves(__m128i d, __m128i s, __m128i wLo, __m128i wHi)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)), wLo);
    __m128i hi = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)), wHi);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(zero, d)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(zero, d)), 8);
    return _mm_packus_epi16(lo, hi);
}

// 16 bytes of composite and layer with the alpha byte under each (weights alpha + 1).
inline __m128i blend16(__m128i d, __m128i s, __m128i alphas)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    return blendHalves(d, s, _mm_add_epi16(_mm_unpacklo_epi8(alphas, zero), one),
                       _mm_add_epi16(_mm_unpackhi_epi8(alphas, zero), one));
}

inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline bool allOpaque16(__m128i alphas)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(alphas, _mm_set1_epi8(-1))) == 0xFFFF;
}

void blendGreySse2(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
    int i = 0;
    for (; i + 16 <= texels; i += 16)
        store16(dst + i, blend16(load16(dst + i), load16(layer + i), load16(alpha + i)));
    blendGreyScalar(dst + i, layer + i, alpha + i, texels - i);
}

// 16 composite texels: where a layer is opaque over all 16 (weight 256 gives the layer
// exactly), the layers below it cannot show and the blend starts from it.
inline void compositeGrey16(std::uint8_t* dst, __m128i start, const LayerRow* layers, int layerCount, int i)
{
    __m128i p = start;
    int k = layerCount - 1;
    for (; k >= 0; --k) {
        if (allOpaque16(load16(layers[k].alpha + i))) {
            p = load16(layers[k].image + i);
            break;
        }
    }
    for (++k; k < layerCount; ++k)
        p = blend16(p, load16(layers[k].image + i), load16(layers[k].alpha + i));
    store16(dst + i, p);
}

void compositeGreySse2(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount, int texels)
{
    if (texels < 16) {
        compositeGreyPortable(dst, start, layers, layerCount, texels);
        return;
    }
    const __m128i startBytes = _mm_set1_epi8(static_cast<char>(start));
    int i = 0;
    for (; i + 16 <= texels; i += 16)
        compositeGrey16(dst, startBytes, layers, layerCount, i);
    if (i < texels)
        compositeGrey16(dst, startBytes, layers, layerCount, texels - 16);
}

// Which of 16 texels' alphas lies under each byte of the three 16-byte pieces of
// their 48 colour bytes: byte b of the run belongs to texel b / 3.
constexpr std::array<std::array<std::uint8_t, 16>, 3> makeColourSpreads16()
{
    std::array<std::array<std::uint8_t, 16>, 3> t{};
    for (int piece = 0; piece < 3; ++piece)
        for (int j = 0; j < 16; ++j)
            t[piece][j] = static_cast<std::uint8_t>((16 * piece + j) / 3);
    return t;
}
alignas(16) constexpr std::array<std::array<std::uint8_t, 16>, 3> kColourSpreads16 = makeColourSpreads16();

// Colour needs each texel's alpha under its three bytes, a byte shuffle SSE2 lacks;
// the shuffle comes from SSSE3, used when the processor has it.
__attribute__((target("ssse3"))) void blendColourSsse3(std::uint8_t* dst, const std::uint8_t* layer,
                                                       const std::uint8_t* alpha, int texels)
{
    const __m128i spread0 = load16(kColourSpreads16[0].data());
    const __m128i spread1 = load16(kColourSpreads16[1].data());
    const __m128i spread2 = load16(kColourSpreads16[2].data());
    int i = 0;
    for (; i + 16 <= texels; i += 16) {
        const __m128i a = load16(alpha + i);
        std::uint8_t* d = dst + 3 * i;
        const std::uint8_t* s = layer + 3 * i;
        store16(d, blend16(load16(d), load16(s), _mm_shuffle_epi8(a, spread0)));
        store16(d + 16, blend16(load16(d + 16), load16(s + 16), _mm_shuffle_epi8(a, spread1)));
        store16(d + 32, blend16(load16(d + 32), load16(s + 32), _mm_shuffle_epi8(a, spread2)));
    }
    blendColourScalar(dst + 3 * i, layer + 3 * i, alpha + i, texels - i);
}

__attribute__((target("ssse3"))) inline void compositeColour16(std::uint8_t* dst, __m128i start,
                                                               const LayerRow* layers, int layerCount, int i)
{
    const __m128i spread0 = load16(kColourSpreads16[0].data());
    const __m128i spread1 = load16(kColourSpreads16[1].data());
    const __m128i spread2 = load16(kColourSpreads16[2].data());
    __m128i p0 = start, p1 = start, p2 = start;
    int k = layerCount - 1;
    for (; k >= 0; --k) {
        if (allOpaque16(load16(layers[k].alpha + i))) {
            const std::uint8_t* s = layers[k].image + 3 * i;
            p0 = load16(s);
            p1 = load16(s + 16);
            p2 = load16(s + 32);
            break;
        }
    }
    for (++k; k < layerCount; ++k) {
        const __m128i a = load16(layers[k].alpha + i);
        const std::uint8_t* s = layers[k].image + 3 * i;
        p0 = blend16(p0, load16(s), _mm_shuffle_epi8(a, spread0));
        p1 = blend16(p1, load16(s + 16), _mm_shuffle_epi8(a, spread1));
        p2 = blend16(p2, load16(s + 32), _mm_shuffle_epi8(a, spread2));
    }
    std::uint8_t* d = dst + 3 * i;
    store16(d, p0);
    store16(d + 16, p1);
    store16(d + 32, p2);
}

__attribute__((target("ssse3"))) void compositeColourSsse3(std::uint8_t* dst, std::uint8_t start,
                                                           const LayerRow* layers, int layerCount, int texels)
{
    if (texels < 16) {
        compositeColourPortable(dst, start, layers, layerCount, texels);
        return;
    }
    const __m128i startBytes = _mm_set1_epi8(static_cast<char>(start));
    int i = 0;
    for (; i + 16 <= texels; i += 16)
        compositeColour16(dst, startBytes, layers, layerCount, i);
    if (i < texels)
        compositeColour16(dst, startBytes, layers, layerCount, texels - 16);
}

// The default dab's constants for eight texels in 16-bit lanes.
struct PaintConstants8 {
    __m128i strength;
    __m128i targets[3];
    __m128i spreads[3];
};

__attribute__((target("ssse3"))) inline PaintConstants8 paintConstants8(int strengthFactor,
                                                                        const std::uint8_t* target)
{
    const std::uint8_t b = target[0], g = target[1], r = target[2];
    // Targets and weight spreads for the three vectors of eight channel lanes that
    // eight texels' 24 bytes make: B G R B G R B G | R B G R B G R B | G R B G R B G R.
    return {_mm_set1_epi16(static_cast<short>(strengthFactor)),
            {_mm_setr_epi16(b, g, r, b, g, r, b, g), _mm_setr_epi16(r, b, g, r, b, g, r, b),
             _mm_setr_epi16(g, r, b, g, r, b, g, r)},
            {_mm_setr_epi8(0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5),
             _mm_setr_epi8(4, 5, 6, 7, 6, 7, 6, 7, 8, 9, 8, 9, 8, 9, 10, 11),
             _mm_setr_epi8(10, 11, 10, 11, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15)}};
}

// One vector of eight channel lanes of the default dab. The value moves by
// floor((t - c) x w / 2^16) with w up to 65280, which no 16-bit multiply gives
// directly: it is taken as the high half of |t - c| x w, negated and, when moving down
// with a non-zero low half, one further down (floor of a negative quotient). A texel of
// alpha 0 (take) gets the target, a texel of mask 0 (keep) keeps its value.
__attribute__((target("ssse3"))) inline __m128i paintChannels8(__m128i value, __m128i target, __m128i w,
                                                               __m128i keep, __m128i take)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i diff = _mm_sub_epi16(target, value);
    const __m128i down = _mm_cmplt_epi16(diff, zero);
    const __m128i size = _mm_abs_epi16(diff);
    const __m128i high = _mm_mulhi_epu16(size, w);
    const __m128i lowNonZero = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_mullo_epi16(size, w), zero), _mm_set1_epi16(-1));
    // -high on the way down ((high ^ -1) + 1), then -1 more where a remainder was cut.
    __m128i delta = _mm_sub_epi16(_mm_xor_si128(high, down), down);
    delta = _mm_add_epi16(delta, _mm_and_si128(down, lowNonZero));
    __m128i result = _mm_add_epi16(value, delta);
    result = _mm_or_si128(_mm_and_si128(take, target), _mm_andnot_si128(take, result));
    return _mm_or_si128(_mm_and_si128(keep, value), _mm_andnot_si128(keep, result));
}

// Eight texels of the default dab toward a constant target.
__attribute__((target("ssse3"))) inline void paint8(std::uint8_t* colour, std::uint8_t* alpha,
                                                    const std::uint8_t* mask, const PaintConstants8& k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v255 = _mm_set1_epi16(255);
    const __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)), zero);
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha)), zero);
    const __m128i w = _mm_mullo_epi16(m, k.strength);
    const __m128i untouched = _mm_cmpeq_epi16(m, zero);
    const __m128i unpainted = _mm_cmpeq_epi16(a, zero);
    const __m128i newAlpha = _mm_add_epi16(a, _mm_mulhi_epu16(_mm_sub_epi16(v255, a), w));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(alpha), _mm_packus_epi16(newAlpha, zero));

    const __m128i lo = load16(colour);
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colour + 16));
    const __m128i values[3] = {_mm_unpacklo_epi8(lo, zero), _mm_unpackhi_epi8(lo, zero), _mm_unpacklo_epi8(hi, zero)};
    __m128i out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = paintChannels8(values[c], k.targets[c], _mm_shuffle_epi8(w, k.spreads[c]),
                                _mm_shuffle_epi8(untouched, k.spreads[c]), _mm_shuffle_epi8(unpainted, k.spreads[c]));
    store16(colour, _mm_packus_epi16(out[0], out[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(colour + 16), _mm_packus_epi16(out[2], zero));
}

__attribute__((target("ssse3"))) void paintColourSsse3(std::uint8_t* colour, std::uint8_t* alpha,
                                                       const std::uint8_t* mask, int texels, int strengthFactor,
                                                       const std::uint8_t* target)
{
    if (texels <= 0)
        return;
    const PaintConstants8 k = paintConstants8(strengthFactor, target);
    if (texels < 8) {
        TailCopy<8, 3> tail(colour, alpha, mask, texels);
        paint8(tail.value, tail.alpha, tail.mask, k);
        tail.copyBack(colour, alpha);
        return;
    }
    int i = 0;
    for (; i + 8 <= texels; i += 8)
        paint8(colour + 3 * i, alpha + i, mask + i, k);
    if (const int rest = texels - i; rest > 0) {
        const int last = texels - 8;
        std::uint8_t m[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(m),
                         _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + last)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLastLanes + 8 + rest))));
        paint8(colour + 3 * last, alpha + last, m, k);
    }
}

// Four texels a step. The 16-byte colour load takes 12 bytes and reads 4 beyond, so the
// last 2 texels (at least 4 bytes) always go through the plain loop.
__attribute__((target("ssse3"))) void gatherColourSsse3(std::uint8_t* out, const std::uint8_t* colour,
                                                        const std::uint8_t* alpha, int texels)
{
    const __m128i colourPlaces = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128i alphaPlaces = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1);
    int i = 0;
    for (; i + 6 <= texels; i += 4) {
        const __m128i c = load16(colour + 3 * i);
        std::int32_t a4;
        std::memcpy(&a4, alpha + i, sizeof a4);
        const __m128i a = _mm_cvtsi32_si128(a4);
        store16(out + 4 * i, _mm_or_si128(_mm_shuffle_epi8(c, colourPlaces), _mm_shuffle_epi8(a, alphaPlaces)));
    }
    gatherColourPortable(out + 4 * i, colour + 3 * i, alpha + i, texels - i);
}

// Eight grey texels of the default dab: one channel lane a texel.
__attribute__((target("ssse3"))) inline void paintGrey8(std::uint8_t* value, std::uint8_t* alpha,
                                                        const std::uint8_t* mask, __m128i strength, __m128i target)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)), zero);
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha)), zero);
    const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(value)), zero);
    const __m128i w = _mm_mullo_epi16(m, strength);
    const __m128i newAlpha = _mm_add_epi16(a, _mm_mulhi_epu16(_mm_sub_epi16(_mm_set1_epi16(255), a), w));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(alpha), _mm_packus_epi16(newAlpha, zero));
    const __m128i out = paintChannels8(v, target, w, _mm_cmpeq_epi16(m, zero), _mm_cmpeq_epi16(a, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(value), _mm_packus_epi16(out, zero));
}

__attribute__((target("ssse3"))) void paintGreySsse3(std::uint8_t* value, std::uint8_t* alpha,
                                                     const std::uint8_t* mask, int texels, int strengthFactor,
                                                     std::uint8_t target)
{
    if (texels <= 0)
        return;
    const __m128i strength = _mm_set1_epi16(static_cast<short>(strengthFactor));
    const __m128i targets = _mm_set1_epi16(target);
    if (texels < 8) {
        TailCopy<8, 1> tail(value, alpha, mask, texels);
        paintGrey8(tail.value, tail.alpha, tail.mask, strength, targets);
        tail.copyBack(value, alpha);
        return;
    }
    int i = 0;
    for (; i + 8 <= texels; i += 8)
        paintGrey8(value + i, alpha + i, mask + i, strength, targets);
    if (const int rest = texels - i; rest > 0) {
        const int last = texels - 8;
        std::uint8_t m[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(m),
                         _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + last)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLastLanes + 8 + rest))));
        paintGrey8(value + last, alpha + last, m, strength, targets);
    }
}

constexpr BlendKernels kSsse3 = {compositeGreySse2, compositeColourSsse3, paintColourSsse3, paintGreySsse3,
                                 gatherColourSsse3};

// ---------------------------------------------------------------------------------
// AVX2: 32 bytes at a time. Byte shuffles stay inside each 16-byte lane, so every
// table below is two lanes' worth.

#define DAUB_AVX2 __attribute__((target("avx2")))

DAUB_AVX2 inline __m256i load32(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
DAUB_AVX2 inline void store32(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
DAUB_AVX2 inline bool allOpaque32(__m256i alphas)
{
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(alphas, _mm256_set1_epi8(-1))) == -1;
}

DAUB_AVX2 inline __m256i blend32(__m256i d, __m256i s, __m256i alphas)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i wLo = _mm256_add_epi16(_mm256_unpacklo_epi8(alphas, zero), one);
    const __m256i wHi = _mm256_add_epi16(_mm256_unpackhi_epi8(alphas, zero), one);
    __m256i lo = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)), wLo);
    __m256i hi = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)), wHi);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_unpacklo_epi8(zero, d)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_unpackhi_epi8(zero, d)), 8);
    return _mm256_packus_epi16(lo, hi);
}

DAUB_AVX2 inline void compositeGrey32(std::uint8_t* dst, __m256i start, const LayerRow* layers, int layerCount, int i)
{
    __m256i p = start;
    int k = layerCount - 1;
    for (; k >= 0; --k) {
        if (allOpaque32(load32(layers[k].alpha + i))) {
            p = load32(layers[k].image + i);
            break;
        }
    }
    for (++k; k < layerCount; ++k)
        p = blend32(p, load32(layers[k].image + i), load32(layers[k].alpha + i));
    store32(dst + i, p);
}

DAUB_AVX2 void compositeGreyAvx2(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount,
                                 int texels)
{
    if (texels < 32) {
        compositeGreySse2(dst, start, layers, layerCount, texels);
        return;
    }
    const __m256i startBytes = _mm256_set1_epi8(static_cast<char>(start));
    int i = 0;
    for (; i + 32 <= texels; i += 32)
        compositeGrey32(dst, startBytes, layers, layerCount, i);
    if (i < texels)
        compositeGrey32(dst, startBytes, layers, layerCount, texels - 32);
}

// 32 texels' 96 colour bytes are three vectors of two lanes; lane L of vector v holds
// bytes 32v + 16L .. +15, whose texels are byte / 3. Each lane shuffles its alphas from
// a 16-byte source: alphas 0..15 for vector 0, the plain 32 alphas for vector 1 (lane 0
// from 0..15, lane 1 from 16..31), alphas 16..31 for vector 2.
constexpr int colourSpreadSource(int vector, int lane) { return vector == 0 ? 0 : vector == 1 ? 16 * lane : 16; }

constexpr std::array<std::array<std::uint8_t, 32>, 3> makeColourSpreads32()
{
    std::array<std::array<std::uint8_t, 32>, 3> t{};
    for (int v = 0; v < 3; ++v)
        for (int lane = 0; lane < 2; ++lane)
            for (int j = 0; j < 16; ++j)
                t[v][16 * lane + j] = static_cast<std::uint8_t>((32 * v + 16 * lane + j) / 3 - colourSpreadSource(v, lane));
    return t;
}
alignas(32) constexpr std::array<std::array<std::uint8_t, 32>, 3> kColourSpreads32 = makeColourSpreads32();

DAUB_AVX2 inline void compositeColour32(std::uint8_t* dst, __m256i start, const LayerRow* layers, int layerCount,
                                        int i)
{
    const __m256i spread0 = load32(kColourSpreads32[0].data());
    const __m256i spread1 = load32(kColourSpreads32[1].data());
    const __m256i spread2 = load32(kColourSpreads32[2].data());
    __m256i p0 = start, p1 = start, p2 = start;
    int k = layerCount - 1;
    for (; k >= 0; --k) {
        if (allOpaque32(load32(layers[k].alpha + i))) {
            const std::uint8_t* s = layers[k].image + 3 * i;
            p0 = load32(s);
            p1 = load32(s + 32);
            p2 = load32(s + 64);
            break;
        }
    }
    for (++k; k < layerCount; ++k) {
        const __m256i a = load32(layers[k].alpha + i);
        const std::uint8_t* s = layers[k].image + 3 * i;
        p0 = blend32(p0, load32(s), _mm256_shuffle_epi8(_mm256_permute2x128_si256(a, a, 0x00), spread0));
        p1 = blend32(p1, load32(s + 32), _mm256_shuffle_epi8(a, spread1));
        p2 = blend32(p2, load32(s + 64), _mm256_shuffle_epi8(_mm256_permute2x128_si256(a, a, 0x11), spread2));
    }
    std::uint8_t* d = dst + 3 * i;
    store32(d, p0);
    store32(d + 32, p1);
    store32(d + 64, p2);
}

// 16 composite texels as one vector of 32 bytes (texels 0..10, weights from the first
// vector of the 32-texel table) and one of 16 (texels 10..15), for runs too short for
// a 32-texel step.
DAUB_AVX2 inline void compositeColour16Avx2(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers,
                                            int layerCount, int i)
{
    const __m256i spread01 = load32(kColourSpreads32[0].data());
    const __m128i spread2 = load16(kColourSpreads16[2].data());
    __m256i p01 = _mm256_set1_epi8(static_cast<char>(start));
    __m128i p2 = _mm_set1_epi8(static_cast<char>(start));
    int k = layerCount - 1;
    for (; k >= 0; --k) {
        if (allOpaque16(load16(layers[k].alpha + i))) {
            const std::uint8_t* s = layers[k].image + 3 * i;
            p01 = load32(s);
            p2 = load16(s + 32);
            break;
        }
    }
    for (++k; k < layerCount; ++k) {
        const __m128i a = load16(layers[k].alpha + i);
        const std::uint8_t* s = layers[k].image + 3 * i;
        p01 = blend32(p01, load32(s), _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(a), spread01));
        p2 = blend16(p2, load16(s + 32), _mm_shuffle_epi8(a, spread2));
    }
    store32(dst + 3 * i, p01);
    store16(dst + 3 * i + 32, p2);
}

DAUB_AVX2 void compositeColourAvx2(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount,
                                   int texels)
{
    if (texels < 16) {
        compositeColourPortable(dst, start, layers, layerCount, texels);
        return;
    }
    int i = 0;
    if (texels < 32) {
        for (; i + 16 <= texels; i += 16)
            compositeColour16Avx2(dst, start, layers, layerCount, i);
        if (i < texels)
            compositeColour16Avx2(dst, start, layers, layerCount, texels - 16);
        return;
    }
    const __m256i startBytes = _mm256_set1_epi8(static_cast<char>(start));
    for (; i + 32 <= texels; i += 32)
        compositeColour32(dst, startBytes, layers, layerCount, i);
    if (i < texels)
        compositeColour32(dst, startBytes, layers, layerCount, texels - 32);
}

// paintChannels8 on two lanes of eight.
DAUB_AVX2 inline __m256i paintChannels16(__m256i value, __m256i target, __m256i w, __m256i keep, __m256i take)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i diff = _mm256_sub_epi16(target, value);
    const __m256i down = _mm256_cmpgt_epi16(zero, diff);
    const __m256i size = _mm256_abs_epi16(diff);
    const __m256i high = _mm256_mulhi_epu16(size, w);
    const __m256i lowNonZero =
        _mm256_andnot_si256(_mm256_cmpeq_epi16(_mm256_mullo_epi16(size, w), zero), _mm256_set1_epi16(-1));
    __m256i delta = _mm256_sub_epi16(_mm256_xor_si256(high, down), down);
    delta = _mm256_add_epi16(delta, _mm256_and_si256(down, lowNonZero));
    const __m256i result = _mm256_blendv_epi8(_mm256_add_epi16(value, delta), target, take);
    return _mm256_blendv_epi8(result, value, keep);
}

// The eight-texel constants in both lanes: each lane paints eight texels.
struct PaintConstants16 {
    __m256i strength;
    __m256i targets[3];
    __m256i spreads[3];
};

DAUB_AVX2 inline PaintConstants16 paintConstants16(int strengthFactor, const std::uint8_t* target)
{
    const PaintConstants8 k = paintConstants8(strengthFactor, target);
    PaintConstants16 out;
    out.strength = _mm256_broadcastsi128_si256(k.strength);
    for (int c = 0; c < 3; ++c) {
        out.targets[c] = _mm256_broadcastsi128_si256(k.targets[c]);
        out.spreads[c] = _mm256_broadcastsi128_si256(k.spreads[c]);
    }
    return out;
}

DAUB_AVX2 inline __m256i twoLanes(__m128i low, __m128i high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Sixteen texels: lane 0 paints texels 0..7 (colour bytes 0..23), lane 1 texels 8..15
// (bytes 24..47), each exactly as paint8 does.
DAUB_AVX2 inline void paint16(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask,
                              const PaintConstants16& k)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v255 = _mm256_set1_epi16(255);
    const __m256i m = _mm256_cvtepu8_epi16(load16(mask));
    const __m256i a = _mm256_cvtepu8_epi16(load16(alpha));
    const __m256i w = _mm256_mullo_epi16(m, k.strength);
    const __m256i untouched = _mm256_cmpeq_epi16(m, zero);
    const __m256i unpainted = _mm256_cmpeq_epi16(a, zero);
    const __m256i newAlpha = _mm256_add_epi16(a, _mm256_mulhi_epu16(_mm256_sub_epi16(v255, a), w));
    const __m256i packedAlpha = _mm256_permute4x64_epi64(_mm256_packus_epi16(newAlpha, zero), 0xD8);
    store16(alpha, _mm256_castsi256_si128(packedAlpha));

    const __m256i lo = twoLanes(load16(colour), load16(colour + 24));
    const __m256i hi = twoLanes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(colour + 16)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colour + 40)));
    const __m256i values[3] = {_mm256_unpacklo_epi8(lo, zero), _mm256_unpackhi_epi8(lo, zero),
                               _mm256_unpacklo_epi8(hi, zero)};
    __m256i out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = paintChannels16(values[c], k.targets[c], _mm256_shuffle_epi8(w, k.spreads[c]),
                                 _mm256_shuffle_epi8(untouched, k.spreads[c]),
                                 _mm256_shuffle_epi8(unpainted, k.spreads[c]));
    const __m256i first = _mm256_packus_epi16(out[0], out[1]);
    const __m256i last = _mm256_packus_epi16(out[2], zero);
    store16(colour, _mm256_castsi256_si128(first));
    store16(colour + 24, _mm256_extracti128_si256(first, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(colour + 16), _mm256_castsi256_si128(last));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(colour + 40), _mm256_extracti128_si256(last, 1));
}

DAUB_AVX2 void paintColourAvx2(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                               int strengthFactor, const std::uint8_t* target)
{
    if (texels < 16) {
        paintColourSsse3(colour, alpha, mask, texels, strengthFactor, target);
        return;
    }
    const PaintConstants16 k = paintConstants16(strengthFactor, target);
    int i = 0;
    for (; i + 16 <= texels; i += 16)
        paint16(colour + 3 * i, alpha + i, mask + i, k);
    if (const int rest = texels - i; rest > 0) {
        const int last = texels - 16;
        std::uint8_t m[16];
        store16(m, _mm_and_si128(load16(mask + last), load16(kLastLanes + rest)));
        paint16(colour + 3 * last, alpha + last, m, k);
    }
}

// Eight texels a step, four in each lane: lane 0 from colour bytes 0..15 (texels 0..3
// are its first 12), lane 1 from bytes 8..23 (texels 4..7 are its last 12), so no load
// reaches past the eight texels. The output depends on the input alone, so the last
// step moves back to end on the run's end.
DAUB_AVX2 inline void gather8(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha,
                              __m256i colourPlaces, __m256i alphaPlaces)
{
    const __m256i c = twoLanes(load16(colour), load16(colour + 8));
    std::int64_t a8;
    std::memcpy(&a8, alpha, sizeof a8);
    const __m256i a = _mm256_set1_epi64x(a8);
    store32(out, _mm256_or_si256(_mm256_shuffle_epi8(c, colourPlaces), _mm256_shuffle_epi8(a, alphaPlaces)));
}

DAUB_AVX2 void gatherColourAvx2(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha, int texels)
{
    if (texels < 8) {
        gatherColourSsse3(out, colour, alpha, texels);
        return;
    }
    const __m256i colourPlaces = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                                  -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
    const __m256i alphaPlaces = _mm256_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1, //
                                                 4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1);
    int i = 0;
    for (; i + 8 <= texels; i += 8)
        gather8(out + 4 * i, colour + 3 * i, alpha + i, colourPlaces, alphaPlaces);
    if (const int last = texels - 8; i < texels)
        gather8(out + 4 * last, colour + 3 * last, alpha + last, colourPlaces, alphaPlaces);
}

// Sixteen grey texels, one 16-bit lane each.
DAUB_AVX2 inline void paintGrey16(std::uint8_t* value, std::uint8_t* alpha, const std::uint8_t* mask, __m256i strength,
                                  __m256i target)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_cvtepu8_epi16(load16(mask));
    const __m256i a = _mm256_cvtepu8_epi16(load16(alpha));
    const __m256i v = _mm256_cvtepu8_epi16(load16(value));
    const __m256i w = _mm256_mullo_epi16(m, strength);
    const __m256i newAlpha = _mm256_add_epi16(a, _mm256_mulhi_epu16(_mm256_sub_epi16(_mm256_set1_epi16(255), a), w));
    const __m256i out = paintChannels16(v, target, w, _mm256_cmpeq_epi16(m, zero), _mm256_cmpeq_epi16(a, zero));
    // Packing works per lane: gather the two lanes' low halves.
    store16(alpha, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(newAlpha, zero), 0xD8)));
    store16(value, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(out, zero), 0xD8)));
}

DAUB_AVX2 void paintGreyAvx2(std::uint8_t* value, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                             int strengthFactor, std::uint8_t target)
{
    if (texels < 16) {
        paintGreySsse3(value, alpha, mask, texels, strengthFactor, target);
        return;
    }
    const __m256i strength = _mm256_set1_epi16(static_cast<short>(strengthFactor));
    const __m256i targets = _mm256_set1_epi16(target);
    int i = 0;
    for (; i + 16 <= texels; i += 16)
        paintGrey16(value + i, alpha + i, mask + i, strength, targets);
    if (const int rest = texels - i; rest > 0) {
        const int last = texels - 16;
        std::uint8_t m[16];
        store16(m, _mm_and_si128(load16(mask + last), load16(kLastLanes + rest)));
        paintGrey16(value + last, alpha + last, m, strength, targets);
    }
}

constexpr BlendKernels kAvx2 = {compositeGreyAvx2, compositeColourAvx2, paintColourAvx2, paintGreyAvx2,
                                gatherColourAvx2};

#endif

// The best kernels the processor runs, chosen once.
const BlendKernels& bestKernels()
{
    static const BlendKernels* const best = [] {
        for (KernelLevel level : {KernelLevel::Avx2, KernelLevel::Ssse3})
            if (const BlendKernels* k = blendKernelsAt(level))
                return k;
        return &kPortable;
    }();
    return *best;
}

} // namespace

const BlendKernels* blendKernelsAt(KernelLevel level)
{
    switch (level) {
    case KernelLevel::Portable: return &kPortable;
#ifdef DAUB_BLEND_X86
    case KernelLevel::Ssse3: return __builtin_cpu_supports("ssse3") ? &kSsse3 : nullptr;
    case KernelLevel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3") ? &kAvx2 : nullptr;
#else
    case KernelLevel::Ssse3:
    case KernelLevel::Avx2: return nullptr;
#endif
    }
    return nullptr;
}

void compositeGreyRun(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount, int texels)
{
    bestKernels().compositeGrey(dst, start, layers, layerCount, texels);
}

void compositeColourRun(std::uint8_t* dst, std::uint8_t start, const LayerRow* layers, int layerCount, int texels)
{
    bestKernels().compositeColour(dst, start, layers, layerCount, texels);
}

void paintColourRun(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                    int strengthFactor, const std::uint8_t* target)
{
    bestKernels().paintColour(colour, alpha, mask, texels, strengthFactor, target);
}

void paintGreyRun(std::uint8_t* value, std::uint8_t* alpha, const std::uint8_t* mask, int texels, int strengthFactor,
                  std::uint8_t target)
{
    bestKernels().paintGrey(value, alpha, mask, texels, strengthFactor, target);
}

void gatherColourRun(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha, int texels)
{
    bestKernels().gatherColour(out, colour, alpha, texels);
}

void blendGreyRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
#ifdef DAUB_BLEND_X86
    blendGreySse2(dst, layer, alpha, texels);
#else
    blendGreyScalar(dst, layer, alpha, texels);
#endif
}

void blendColourRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
#ifdef DAUB_BLEND_X86
    if (blendKernelsAt(KernelLevel::Ssse3)) {
        blendColourSsse3(dst, layer, alpha, texels);
        return;
    }
#endif
    blendColourScalar(dst, layer, alpha, texels);
}

} // namespace daub
