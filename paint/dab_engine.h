#pragma once
// The texel loop shared by every effect. An effect supplies only the value a texel
// moves toward; coverage, alpha, the value blend, clamping, the wash/highlight test
// and the dirty rectangle are the same for all. An effect is a class with
//
//   void colourTarget(int x, int y, const std::uint8_t* bgr, std::uint8_t* target);
//   std::uint8_t greyTarget(MapType type, int x, int y, std::uint8_t value);
//
// called once per painted texel and map type, map types in the order Colour, Self
// Illumination, Bump, Shininess, Opacity, with the texel's value before the blend.
// The loop is a template so that a constant target inlines into it.

#include "paint/dab.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace daub::dab_detail {

struct Plane {
    MapType type = MapType::Colour;
    std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
    std::uint8_t* alpha = nullptr;
    std::size_t alphaStride = 0;
};

struct DabSetup {
    int cx = 0;
    int cy = 0;
    int width = 0;
    int height = 0;
    int radius = 0;
    const std::uint8_t* mask = nullptr;
    std::size_t maskStride = 0;
    int strengthFactor = 1; // S + 1
    bool hasColour = false;
    Plane colour;
    std::array<Plane, kMapTypeCount - 1> grey{};
    int greyCount = 0;
    const CDIB* washBump = nullptr; // the current Bump layer while an area mode is on
    AreaMode areaMode = AreaMode::Everywhere;
    int level = 0;
};

// Checks the dab count, the mask and the layers; false when nothing is to be painted.
bool prepareDab(Material& material, const DabInput& dab, DabSetup& setup);
// Fills the 16.16 rectangle and composites the dirty texels of the painted map types.
DabResult finishDab(Material& material, const DabInput& dab, const DabSetup& setup, const TexelRect& dirty);

// a + ((255 - a) x w >> 16), and the value blend: a texel never painted (alpha 0)
// takes the target outright, which the weight 65536 gives exactly.
inline int blendWeight(int oldAlpha, int w) { return oldAlpha == 0 ? kTexFixedOne : w; }
inline std::uint8_t blendAlpha(int a, int w) { return static_cast<std::uint8_t>(a + (((255 - a) * w) >> kTexFixedShift)); }
inline std::uint8_t blendValue(int c, int t, int weight)
{
    return static_cast<std::uint8_t>(c + (((t - c) * weight) >> kTexFixedShift));
}

// Index of the first non-zero byte of bytes[0..count), or count when there is none.
inline int firstNonZero(const std::uint8_t* bytes, int count)
{
    int i = 0;
#ifdef __SSE2__
    for (; i + 16 <= count; i += 16) {
        const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), _mm_setzero_si128())));
        if (zeros != 0xFFFFu)
            return i + __builtin_ctz(~zeros);
    }
#endif
    while (i < count && bytes[i] == 0)
        ++i;
    return i;
}

// Index of the last non-zero byte of bytes[0..count), which must hold one.
inline int lastNonZero(const std::uint8_t* bytes, int count)
{
    int end = count;
#ifdef __SSE2__
    for (; end >= 16; end -= 16) {
        const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end - 16)), _mm_setzero_si128())));
        if (zeros != 0xFFFFu)
            return end - 16 + (31 - __builtin_clz(~zeros & 0xFFFFu));
    }
#endif
    while (bytes[--end] == 0) {
    }
    return end;
}

// The first and last covering entries of a mask row (centre column at 0, entries
// -r..r); false when the row covers nothing. Only that span can paint, which skips a
// round head's corners whole and bounds the dirty texels.
inline bool maskRowSpan(const std::uint8_t* maskRow, int r, int& first, int& last)
{
    const std::uint8_t* row = maskRow - r;
    const int d = 2 * r + 1;
    const int lo = firstNonZero(row, d);
    if (lo == d)
        return false;
    first = lo - r;
    last = lo + lastNonZero(row + lo, d - lo) - r;
    return true;
}

// Grows the dirty rectangle by one painted mask row: its columns clamped into the map
// (texels past the border land on the edge), and its row.
inline void growDirtyRect(int& minX, int& maxX, int& minY, int& maxY, int firstX, int lastXOfRow, int lastX, int y)
{
    minX = std::min(minX, std::clamp(firstX, 0, lastX));
    maxX = std::max(maxX, std::clamp(lastXOfRow, 0, lastX));
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

template <class Effect>
DabResult runDab(Material& material, const DabInput& dab, Effect& effect)
{
    DabSetup s;
    if (!prepareDab(material, dab, s))
        return {};
    // Everything the loop reads is copied into locals first: the loop stores bytes,
    // which may alias any memory whose address has escaped (the setup's has), and the
    // compiler would reload each field after every store.
    const int r = s.radius;
    const int cx = s.cx, cy = s.cy, lastX = s.width - 1, lastY = s.height - 1;
    const int strengthFactor = s.strengthFactor;
    const int level = s.level;
    const std::uint8_t* const mask = s.mask;
    const std::size_t maskStride = s.maskStride;
    const bool hasColour = s.hasColour;
    const Plane colour = s.colour;
    const std::array<Plane, kMapTypeCount - 1> grey = s.grey;
    const int greyCount = s.greyCount;
    const CDIB* const washBump = s.washBump;
    int minX = cx, maxX = cx, minY = cy, maxY = cy;
    const bool washing = washBump != nullptr;
    const bool washBelow = s.areaMode == AreaMode::Wash;

    for (int dy = -r; dy <= r; ++dy) {
        // The head is flipped top to bottom against the map's storage rows.
        const std::uint8_t* maskRow = mask + static_cast<std::size_t>(r - dy) * maskStride + r;
        int first = 0;
        int last = 0;
        if (!maskRowSpan(maskRow, r, first, last))
            continue;
        // No wrapping: texels past the border pile up on the edge row or column.
        const int y = std::clamp(cy + dy, 0, lastY);
        growDirtyRect(minX, maxX, minY, maxY, cx + first, cx + last, lastX, y);
        std::uint8_t* colourRow = hasColour ? colour.bits + y * colour.stride : nullptr;
        std::uint8_t* colourAlphaRow = hasColour ? colour.alpha + y * colour.alphaStride : nullptr;
        const std::uint8_t* washRow = washing ? washBump->row(y) : nullptr;
        for (int dx = first; dx <= last; ++dx) {
            const int m = maskRow[dx];
            if (m == 0)
                continue; // m x (S + 1) < 1
            const int x = std::clamp(cx + dx, 0, lastX);
            if (washing) {
                const int b = washRow[x];
                if (washBelow ? b > level : b < level)
                    continue;
            }
            const int w = m * strengthFactor;
            if (hasColour) {
                std::uint8_t* c = colourRow + static_cast<std::ptrdiff_t>(x) * 3;
                std::uint8_t* a = colourAlphaRow + x;
                std::uint8_t t[3];
                effect.colourTarget(x, y, c, t);
                const int oldAlpha = *a;
                const int weight = blendWeight(oldAlpha, w);
                const int c0 = c[0], c1 = c[1], c2 = c[2];
                c[0] = blendValue(c0, t[0], weight);
                c[1] = blendValue(c1, t[1], weight);
                c[2] = blendValue(c2, t[2], weight);
                *a = blendAlpha(oldAlpha, w);
            }
            for (int g = 0; g < greyCount; ++g) {
                const Plane& p = grey[g];
                std::uint8_t* c = p.bits + y * p.stride + x;
                std::uint8_t* a = p.alpha + y * p.alphaStride + x;
                const int t = effect.greyTarget(p.type, x, y, *c);
                const int oldAlpha = *a;
                *c = blendValue(*c, t, blendWeight(oldAlpha, w));
                *a = blendAlpha(oldAlpha, w);
            }
        }
    }
    return finishDab(material, dab, s, TexelRect{minX, maxX, minY, maxY});
}

} // namespace daub::dab_detail
