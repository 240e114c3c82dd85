#pragma once
// The texel loop shared by every effect. The loop owns the skeleton: the dab-count
// stop, the painted layers, the clamped footprint walk, the wash/highlight test, the
// coverage w = m x (S + 1) and the dirty rectangle. An effect owns one rule: what a
// painted texel becomes. It is a class with
//
//   void colour(const Site& site, const EffectPlane& plane, std::uint8_t* bgr, std::uint8_t& alpha);
//   void grey(const Site& site, const EffectPlane& plane, std::uint8_t& value, std::uint8_t& alpha);
//
// and optionally `bool begin(const DabSetup&)`, called once the layers are known and
// before the first texel; false paints nothing. colour and grey are called once per
// painted texel and map type, map types in the order Colour, Self Illumination, Bump,
// Shininess, Opacity; most rules are a target and one of the blend helpers below.
// The loop is a template so that each rule inlines into it.

#include "paint/dab.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace daub::dab_detail {

// The current layer of one painted map type.
struct Plane {
    MapType type = MapType::Colour;
    std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
    std::uint8_t* alpha = nullptr;
    std::size_t alphaStride = 0;
};

// The layer beneath a plane's layer.
struct BeneathLayer {
    const std::uint8_t* bits;
    std::size_t stride;
    const std::uint8_t* alpha;
    std::size_t alphaStride;
};

// What an effect sees of a plane: its layer number, and the layer beneath when that
// is a painted layer itself (1 or above) of the map's size; null otherwise.
struct EffectPlane : Plane {
    int layer = 0;
    const BeneathLayer* beneath = nullptr;

    int channels() const { return type == MapType::Colour ? 3 : 1; }
    std::uint8_t* valueAt(int x, int y) const
    {
        return bits + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels();
    }
    std::uint8_t& alphaAt(int x, int y) const { return alpha[static_cast<std::size_t>(y) * alphaStride + x]; }
    bool hasBeneath() const { return beneath != nullptr; }
    const std::uint8_t* beneathAt(int x, int y) const
    {
        return beneath->bits + static_cast<std::size_t>(y) * beneath->stride + static_cast<std::size_t>(x) * channels();
    }
    int beneathAlphaAt(int x, int y) const
    {
        return beneath->alpha[static_cast<std::size_t>(y) * beneath->alphaStride + x];
    }
};

// One painted texel: where it is, its offset from the dab centre before clamping,
// its mask value m and the default coverage w = m x (S + 1).
struct Site {
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    int m = 0;
    int w = 0;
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
    // Per plane (0 Colour, 1 + g the grey plane g) its layer number and the layer
    // beneath; written only when prepared for an effect, which the default dab is not.
    struct Around {
        int layer;
        bool hasBeneath;
        BeneathLayer beneath;
    };
    std::array<Around, kMapTypeCount> around;
    const CDIB* washBump = nullptr; // the current Bump layer while an area mode is on
    AreaMode areaMode = AreaMode::Everywhere;
    int level = 0;

    EffectPlane effectPlane(const Plane& plane, int slot) const
    {
        EffectPlane p;
        static_cast<Plane&>(p) = plane;
        p.layer = around[slot].layer;
        p.beneath = around[slot].hasBeneath ? &around[slot].beneath : nullptr;
        return p;
    }
    EffectPlane effectColour() const { return effectPlane(colour, 0); }
    EffectPlane effectGrey(int g) const { return effectPlane(grey[g], 1 + g); }
};

// Checks the dab count, the mask and the layers; false when nothing is to be painted.
bool prepareDab(Material& material, const DabInput& dab, DabSetup& setup);
// The same, and finds each plane's layer number and layer beneath for an effect (the
// default dab's fast path reads neither).
bool prepareEffectDab(Material& material, const DabInput& dab, DabSetup& setup);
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

// The rules most effects end in. "Paint" is the default dab's: the value blends
// toward the target with w (or takes it where the alpha was 0) and the alpha
// accumulates with w. "Blend" leaves the alpha alone.
inline void blendColour(std::uint8_t* c, const std::uint8_t* t, int oldAlpha, int w)
{
    const int weight = blendWeight(oldAlpha, w);
    c[0] = blendValue(c[0], t[0], weight);
    c[1] = blendValue(c[1], t[1], weight);
    c[2] = blendValue(c[2], t[2], weight);
}
inline void paintColour(std::uint8_t* c, std::uint8_t& a, const std::uint8_t* t, int w)
{
    const int oldAlpha = a;
    blendColour(c, t, oldAlpha, w);
    a = blendAlpha(oldAlpha, w);
}
inline void paintGrey(std::uint8_t& c, std::uint8_t& a, int t, int w)
{
    const int oldAlpha = a;
    c = blendValue(c, t, blendWeight(oldAlpha, w));
    a = blendAlpha(oldAlpha, w);
}

// The dirtiness variation of a target: one draw picks lighter or darker, a second the
// amount k = draw mod (D + 1); colour channels share both so that dirt changes
// brightness, not hue. D must be 1..255.
inline void varyTarget(DabRandom& random, int dirtiness, std::uint8_t* t, int channels)
{
    const bool lighten = (random.next() & 1) != 0;
    const int k = static_cast<int>(random.next() % static_cast<std::uint32_t>(dirtiness + 1));
    for (int i = 0; i < channels; ++i) {
        const int t0 = t[i];
        t[i] = static_cast<std::uint8_t>(lighten ? t0 + (((256 - t0) * k) >> 8) : t0 - ((k * t0) >> 8));
    }
}

// The paint value an 8-bit map type moves toward.
inline std::uint8_t greyTarget(const DabTargets& t, MapType type)
{
    switch (type) {
    case MapType::Bump: return t.bump;
    case MapType::SelfIllum: return t.selfIllum;
    case MapType::Opacity: return t.opacity;
    case MapType::Shininess: return t.shininess;
    case MapType::Colour: break;
    }
    return 0;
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
    if (!prepareEffectDab(material, dab, s))
        return {};
    if constexpr (requires { effect.begin(s); }) {
        if (!effect.begin(s))
            return {};
    }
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
    const EffectPlane colour = hasColour ? s.effectColour() : EffectPlane{};
    std::array<EffectPlane, kMapTypeCount - 1> grey{};
    for (int g = 0; g < s.greyCount; ++g)
        grey[g] = s.effectGrey(g);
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
            const Site site{x, y, dx, dy, m, m * strengthFactor};
            if (hasColour)
                effect.colour(site, colour, colourRow + static_cast<std::ptrdiff_t>(x) * 3, colourAlphaRow[x]);
            for (int g = 0; g < greyCount; ++g) {
                const EffectPlane& p = grey[g];
                effect.grey(site, p, p.bits[y * p.stride + x], p.alpha[y * p.alphaStride + x]);
            }
        }
    }
    return finishDab(material, dab, s, TexelRect{minX, maxX, minY, maxY});
}

} // namespace daub::dab_detail
