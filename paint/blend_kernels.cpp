#include "paint/blend_kernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define DAUB_BLEND_X86 1
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace daub {

namespace {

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

#ifdef DAUB_BLEND_X86

// 16 bytes of composite and layer with their 16 weights (8 in each half, 1..256).
inline __m128i blend16(__m128i d, __m128i s, __m128i wLo, __m128i wHi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero);
    const __m128i dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i sLo = _mm_unpacklo_epi8(s, zero);
    const __m128i sHi = _mm_unpackhi_epi8(s, zero);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(k256, wLo)), _mm_mullo_epi16(sLo, wLo));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(k256, wHi)), _mm_mullo_epi16(sHi, wHi));
    lo = _mm_srli_epi16(lo, 8);
    hi = _mm_srli_epi16(hi, 8);
    return _mm_packus_epi16(lo, hi);
}

void blendGreySse2(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    int i = 0;
    for (; i + 16 <= texels; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + i));
        const __m128i wLo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), one);
        const __m128i wHi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend16(d, s, wLo, wHi));
    }
    blendGreyScalar(dst + i, layer + i, alpha + i, texels - i);
}

// Colour needs each texel's alpha under its three bytes, a byte shuffle SSE2 lacks;
// the shuffle comes from SSSE3, used when the processor has it.
__attribute__((target("ssse3"))) void blendColourSsse3(std::uint8_t* dst, const std::uint8_t* layer,
                                                       const std::uint8_t* alpha, int texels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    // Which of 16 texels' alphas lies under each byte of the three 16-byte pieces of
    // their 48 colour bytes.
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int i = 0;
    for (; i + 16 <= texels; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i));
        const __m128i spreads[3] = {spread0, spread1, spread2};
        for (int piece = 0; piece < 3; ++piece) {
            std::uint8_t* d = dst + 3 * i + 16 * piece;
            const std::uint8_t* s = layer + 3 * i + 16 * piece;
            const __m128i w = _mm_shuffle_epi8(a, spreads[piece]);
            const __m128i wLo = _mm_add_epi16(_mm_unpacklo_epi8(w, zero), one);
            const __m128i wHi = _mm_add_epi16(_mm_unpackhi_epi8(w, zero), one);
            const __m128i out = blend16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), wLo, wHi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
        }
    }
    // Eight more when there are: their 24 bytes are a full piece and half of the next,
    // whose weights come from the same spreads (alpha indices 0..7 only).
    if (i + 8 <= texels) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i));
        std::uint8_t* d = dst + 3 * i;
        const std::uint8_t* s = layer + 3 * i;
        const __m128i w0 = _mm_shuffle_epi8(a, spread0);
        const __m128i w1 = _mm_shuffle_epi8(a, spread1);
        const __m128i out0 = blend16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(w0, zero), one),
                                     _mm_add_epi16(_mm_unpackhi_epi8(w0, zero), one));
        const __m128i out1 = blend16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 16)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 16)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(w1, zero), one), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), out1);
        i += 8;
    }
    blendColourScalar(dst + 3 * i, layer + 3 * i, alpha + i, texels - i);
}

void gatherColourScalar(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha, int texels)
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

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Eight texels at a time in 16-bit lanes. The value moves by floor((t - c) x w / 2^16)
// with w up to 65280, which no 16-bit multiply gives directly: it is taken as the
// high half of |t - c| x w, negated and, when moving down with a non-zero low half,
// one further down (floor of a negative quotient).
__attribute__((target("ssse3"))) void paintColourSsse3(std::uint8_t* colour, std::uint8_t* alpha,
                                                       const std::uint8_t* mask, int texels, int strengthFactor,
                                                       const std::uint8_t* target)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v255 = _mm_set1_epi16(255);
    const __m128i strength = _mm_set1_epi16(static_cast<short>(strengthFactor));
    const std::uint8_t b = target[0], g = target[1], r = target[2];
    // Targets and weight spreads for the three vectors of eight channel lanes that
    // eight texels' 24 bytes make: B G R B G R B G | R B G R B G R B | G R B G R B G R.
    const __m128i targets[3] = {_mm_setr_epi16(b, g, r, b, g, r, b, g), _mm_setr_epi16(r, b, g, r, b, g, r, b),
                                _mm_setr_epi16(g, r, b, g, r, b, g, r)};
    const __m128i spreads[3] = {_mm_setr_epi8(0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5),
                                _mm_setr_epi8(4, 5, 6, 7, 6, 7, 6, 7, 8, 9, 8, 9, 8, 9, 10, 11),
                                _mm_setr_epi8(10, 11, 10, 11, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15)};
    int i = 0;
    for (; i + 8 <= texels; i += 8) {
        const __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)), zero);
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)), zero);
        const __m128i w = _mm_mullo_epi16(m, strength);
        const __m128i untouched = _mm_cmpeq_epi16(m, zero);
        const __m128i unpainted = _mm_cmpeq_epi16(a, zero);
        const __m128i newAlpha = _mm_add_epi16(a, _mm_mulhi_epu16(_mm_sub_epi16(v255, a), w));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(alpha + i), _mm_packus_epi16(newAlpha, zero));

        std::uint8_t* c = colour + 3 * i;
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 16));
        const __m128i values[3] = {_mm_unpacklo_epi8(lo, zero), _mm_unpackhi_epi8(lo, zero),
                                   _mm_unpacklo_epi8(hi, zero)};
        __m128i out[3];
        for (int k = 0; k < 3; ++k) {
            const __m128i wk = _mm_shuffle_epi8(w, spreads[k]);
            const __m128i keep = _mm_shuffle_epi8(untouched, spreads[k]);
            const __m128i take = _mm_shuffle_epi8(unpainted, spreads[k]);
            const __m128i diff = _mm_sub_epi16(targets[k], values[k]);
            const __m128i down = _mm_cmplt_epi16(diff, zero);
            const __m128i size = _mm_abs_epi16(diff);
            const __m128i high = _mm_mulhi_epu16(size, wk);
            const __m128i lowNonZero = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_mullo_epi16(size, wk), zero),
                                                        _mm_set1_epi16(-1));
            // -high on the way down ((high ^ -1) + 1), then -1 more where a remainder was cut.
            __m128i delta = _mm_sub_epi16(_mm_xor_si128(high, down), down);
            delta = _mm_add_epi16(delta, _mm_and_si128(down, lowNonZero));
            __m128i result = _mm_add_epi16(values[k], delta);
            result = _mm_or_si128(_mm_and_si128(take, targets[k]), _mm_andnot_si128(take, result));
            out[k] = _mm_or_si128(_mm_and_si128(keep, values[k]), _mm_andnot_si128(keep, result));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c), _mm_packus_epi16(out[0], out[1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(c + 16), _mm_packus_epi16(out[2], zero));
    }
    for (; i < texels; ++i)
        paintTexel<3>(colour + 3 * i, alpha + i, mask[i], strengthFactor, target);
}

#endif

} // namespace

void blendGreyRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
#ifdef DAUB_BLEND_X86
    blendGreySse2(dst, layer, alpha, texels);
#else
    blendGreyScalar(dst, layer, alpha, texels);
#endif
}

void paintColourRun(std::uint8_t* colour, std::uint8_t* alpha, const std::uint8_t* mask, int texels,
                    int strengthFactor, const std::uint8_t* target)
{
#ifdef DAUB_BLEND_X86
    if (hasSsse3()) {
        paintColourSsse3(colour, alpha, mask, texels, strengthFactor, target);
        return;
    }
#endif
    for (int i = 0; i < texels; ++i)
        paintTexel<3>(colour + 3 * i, alpha + i, mask[i], strengthFactor, target);
}

#ifdef DAUB_BLEND_X86
// Four texels a step. The 16-byte colour load takes 12 bytes and reads 4 beyond, so the
// last 2 texels (at least 4 bytes) always go through the plain loop.
__attribute__((target("ssse3"))) void gatherColourSsse3(std::uint8_t* out, const std::uint8_t* colour,
                                                        const std::uint8_t* alpha, int texels)
{
    const __m128i colourPlaces = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128i alphaPlaces = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1);
    int i = 0;
    for (; i + 6 <= texels; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + 3 * i));
        std::int32_t a4;
        std::memcpy(&a4, alpha + i, sizeof a4);
        const __m128i a = _mm_cvtsi32_si128(a4);
        const __m128i texel = _mm_or_si128(_mm_shuffle_epi8(c, colourPlaces), _mm_shuffle_epi8(a, alphaPlaces));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), texel);
    }
    gatherColourScalar(out + 4 * i, colour + 3 * i, alpha + i, texels - i);
}
#endif

void gatherColourRun(std::uint8_t* out, const std::uint8_t* colour, const std::uint8_t* alpha, int texels)
{
#ifdef DAUB_BLEND_X86
    if (hasSsse3()) {
        gatherColourSsse3(out, colour, alpha, texels);
        return;
    }
#endif
    gatherColourScalar(out, colour, alpha, texels);
}

void blendColourRun(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* alpha, int texels)
{
#ifdef DAUB_BLEND_X86
    if (hasSsse3()) {
        blendColourSsse3(dst, layer, alpha, texels);
        return;
    }
#endif
    blendColourScalar(dst, layer, alpha, texels);
}

} // namespace daub
