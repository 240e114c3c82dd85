/*
 * Holds the painting effects in menu order, each with its name, up to two parameter labels,
 * whether it needs a layer beneath, a help string id and help text, and answers lookups by effect
 * id. findEffect indexes the list directly, which works only because position p holds id p + 1,
 * checked at compile time; Bitmap Paint sits outside the list and answers only to its own id.
 * dispatchedEffect turns any id into the effect that runs, and the refusal functions give the
 * message that stops a dab: a layer-beneath effect on a base layer, or Bitmap Paint without usable
 * images.
 */
#include "paint/effect_catalogue.h"

#include "paint/paint.h"

#include <algorithm>

namespace daub {

namespace {

// Help texts are string table entries in three runs: ids 1-18, 19-24 and 25-29.
constexpr int helpId(int effect)
{
    // Each run has its own base, with gaps between runs: effect 18 gives 61276, effect 19 gives
    // 61280 rather than 61277, effect 25 gives 61291; effect 20 gives 61280 + (20 - 19) = 61281.
    return effect <= 18 ? 61259 + (effect - 1) : (effect <= 24 ? 61280 + (effect - 19) : 61291 + (effect - 25));
}

// Indexed by id - 1. The fifth field, needsLayerBeneath, is true for Pointillist, Chiaroscuro,
// Inverse and Self Masking only, the same four effects that have base-layer refusal texts below.
constexpr std::array<EffectInfo, 29> kEffects{{
    {EffectId::Default, "<Default>", "", "", false, helpId(1),
     "Normal Paint uses all of the settings associated with Brushes and Paints."},
    {EffectId::Darken, "Darken", "Amount", "", false, helpId(2), "Darkens the paint beneath by Amount."},
    {EffectId::Lighten, "Lighten", "Amount", "", false, helpId(3), "Lightens the paint beneath by Amount."},
    {EffectId::Desaturate, "Desaturate", "Amount", "", false, helpId(4),
     "Removes colour from the paint beneath by Amount. Colour layers only."},
    {EffectId::Gradient, "Gradient", "", "", false, helpId(5),
     "Paints from the foreground to the background colour over the brush's number of dabs, or over 255 dabs "
     "when the number is unlimited."},
    {EffectId::Multiply, "Multiply", "", "", false, helpId(6),
     "Colour based on the colour beneath, like felt pens."},
    {EffectId::Pointillist, "Pointillist", "", "", true, helpId(7),
     "Dabs of colour based on the colour beneath. Needs a layer beneath the one painted."},
    {EffectId::Chiaroscuro, "Chiaroscuro", "Threshold", "", true, helpId(8),
     "Paints the foreground or the background colour by comparing the colour beneath with Threshold. Needs a "
     "layer beneath the one painted."},
    {EffectId::Inverse, "Inverse", "", "", true, helpId(9),
     "Inverts the paint beneath. Needs a layer beneath the one painted."},
    {EffectId::ReplacePaint, "Replace Paint", "Threshold", "", false, helpId(10),
     "Replaces colours within Threshold of the background colour by the foreground colour, keeping their "
     "luminance."},
    {EffectId::Checkers, "Checkers", "Size", "", false, helpId(11),
     "Checkers of the foreground and background colours, Size texels wide."},
    {EffectId::AlphaCheckers, "Alpha Checkers", "Size", "", false, helpId(12),
     "Checkers of the foreground colour and the existing colour, Size texels wide."},
    {EffectId::Blur, "Blur", "Amount", "", false, helpId(13), "Blurs existing paint by Amount."},
    {EffectId::SelfMasking, "Self Masking", "Tolerance", "", true, helpId(14),
     "Paints only where the layer beneath is within Tolerance of the background colour. Needs a layer beneath "
     "the one painted."},
    {EffectId::Brushed, "Brushed", "Grunge", "", false, helpId(15),
     "Brushed metal streaks, modulated by Grunge."},
    {EffectId::Halo, "Halo", "", "", false, helpId(16), "A foreground dab with a background halo."},
    {EffectId::RandomiseLuma, "Randomise Luma", "Variance", "", false, helpId(17),
     "A random luminance for each dab, varied by Variance."},
    {EffectId::Drybrush, "Drybrush", "", "", false, helpId(18),
     "The foreground colour, lightened where the bump is high."},
    {EffectId::AlphaMasked, "Alpha Masked", "", "", false, helpId(19), "Paints only where alpha already exists."},
    {EffectId::AlphaIntensify, "Alpha Intensify", "", "", false, helpId(20),
     "Raises alpha by the dab's coverage (the paint strength)."},
    {EffectId::AlphaRemover, "Alpha Remover", "", "", false, helpId(21),
     "Lowers alpha by the dab's coverage (the paint strength)."},
    {EffectId::Rainbow, "Rainbow", "Variance", "", false, helpId(22),
     "A random colour for each dab over the whole spectrum, varied by Variance."},
    {EffectId::HorizontalBands, "Horizontal Bands", "Height", "", false, helpId(23),
     "Bands of the foreground and background colours, Height texels high."},
    {EffectId::VerticalBands, "Vertical Bands", "Width", "", false, helpId(24),
     "Bands of the foreground and background colours, Width texels wide."},
    {EffectId::Spread, "Spread", "", "", false, helpId(25),
     "Samples the colour on the first dab and spreads it on later dabs."},
    {EffectId::Smudge, "Smudge", "Strength", "", false, helpId(26), "Smudges paint by Strength."},
    {EffectId::SmudgeAndPaint, "Smudge and Paint", "Strength", "", false, helpId(27),
     "Paints a dab, then smudges it by Strength."},
    {EffectId::Marbled, "Marbled", "Size", "Density", false, helpId(28),
     "Marbling between the foreground and background colours, of Size and Density."},
    {EffectId::CloudEffect, "Cloud Effect", "Size", "Density", false, helpId(29),
     "Noise of Size and Density modulating the foreground colour."},
}};

// Kept out of the list, so effectList never offers it and findEffect returns it only for its own
// id; its help id 0 lies outside every run helpId yields.
constexpr EffectInfo kBitmapPaintEffect{EffectId::BitmapPaint, "", "", "", false, 0, "Stamps the paint's images."};

// Compile-time check that position i holds the id effectIdForListPosition(i) gives; findEffect's
// id - 1 indexing depends on it, so reordering or inserting an entry without matching ids fails
// the build.
constexpr bool listIsInIdOrder()
{
    for (std::size_t i = 0; i < kEffects.size(); ++i)
        if (static_cast<std::int32_t>(kEffects[i].id) != effectIdForListPosition(static_cast<int>(i)))
            return false;
    return true;
}
static_assert(listIsInIdOrder(), "list position p must be effect id p + 1");
// Pins the first and last id of each run, so a change to a run's base or length shows up at
// compile time.
static_assert(helpId(18) == 61276 && helpId(19) == 61280 && helpId(24) == 61285 && helpId(25) == 61291 &&
              helpId(29) == 61295);

// One refusal message, keyed by the pair of effect and map type.
struct BaseLayerRefusal {
    EffectId effect;
    MapType type;
    std::string_view text;
};

// The wording differs by effect and map type, Pointillist's Shininess text included.
constexpr std::array<BaseLayerRefusal, 20> kBaseLayerRefusals{{
    {EffectId::Pointillist, MapType::Colour, "You can not apply Pointillist Paint to the Base Colour Layer"},
    {EffectId::Pointillist, MapType::SelfIllum,
     "You can not apply Pointillist Paint to the Base Self Illumination Layer"},
    {EffectId::Pointillist, MapType::Bump, "You can not apply Pointillist Paint to the Base Bump Layer"},
    {EffectId::Pointillist, MapType::Opacity, "You can not apply Pointillist Paint to the Base Opacity Layer"},
    {EffectId::Pointillist, MapType::Shininess, "You can not apply Pointillist to the Base Shininess Layer"},
    {EffectId::Chiaroscuro, MapType::Colour, "Can't paint Chiaroscuro on the base layer, please add a layer"},
    {EffectId::Chiaroscuro, MapType::SelfIllum, "Can't paint Chiaroscuro on the base layer, please add a layer"},
    {EffectId::Chiaroscuro, MapType::Bump, "Can't paint Chiaroscuro on the base layer, please add a layer"},
    {EffectId::Chiaroscuro, MapType::Opacity, "Can't paint Chiaroscuro on the base layer, please add a layer"},
    {EffectId::Chiaroscuro, MapType::Shininess, "Can't paint Chiaroscuro on the base layer, please add a layer"},
    {EffectId::Inverse, MapType::Colour, "Can't paint Inverse on the Colour base layer, please add a layer"},
    {EffectId::Inverse, MapType::SelfIllum,
     "Can't paint Inverse on the Self Illumination base layer, please add a layer"},
    {EffectId::Inverse, MapType::Bump, "Can't paint Inverse on the Bump base layer, please add a layer"},
    {EffectId::Inverse, MapType::Opacity, "Can't paint Inverse on the Opacity base layer, please add a layer"},
    {EffectId::Inverse, MapType::Shininess, "Can't paint Inverse on the Shininess base layer, please add a layer"},
    {EffectId::SelfMasking, MapType::Colour, "You can not apply Self Masking Paint to the Base Colour Layer"},
    {EffectId::SelfMasking, MapType::SelfIllum,
     "You can not apply Self Masking Paint to the Base Self Illumination Layer"},
    {EffectId::SelfMasking, MapType::Bump, "You can not apply Self Masking Paint to the Base Bump Layer"},
    {EffectId::SelfMasking, MapType::Opacity, "You can not apply Self Masking Paint to the Base Opacity Layer"},
    {EffectId::SelfMasking, MapType::Shininess, "You can not apply Self Masking Paint to the Base Shininess Layer"},
}};

// The current layer number that baseLayerRefusalForDab treats as the base layer.
constexpr std::int8_t kBaseLayer = 1;

} // namespace

std::span<const EffectInfo> effectList() { return kEffects; }

// Direct arithmetic lookup rather than a search; BitmapPaint is checked first because it has no
// list position.
const EffectInfo* findEffect(std::int32_t id)
{
    if (id == static_cast<std::int32_t>(EffectId::BitmapPaint))
        return &kBitmapPaintEffect;
    // Ids 0, negative or above 29 give null; for example id 30 gives null.
    if (id < 1 || id > static_cast<std::int32_t>(kEffects.size()))
        return nullptr;
    return &kEffects[static_cast<std::size_t>(id - 1)];
}

// Maps any id to the effect actually run: unknown ids such as 0 or 30 fall back to Default, and
// BitmapPaint maps to itself.
EffectId dispatchedEffect(std::int32_t id)
{
    const EffectInfo* info = findEffect(id);
    return info ? info->id : EffectId::Default;
}

// Linear search of the 20 entries; nullopt for any pair not in the table, which is every effect
// other than the four that need a layer beneath.
std::optional<std::string_view> baseLayerRefusal(EffectId effect, MapType type)
{
    const auto it = std::find_if(kBaseLayerRefusals.begin(), kBaseLayerRefusals.end(),
                                 [&](const BaseLayerRefusal& r) { return r.effect == effect && r.type == type; });
    if (it == kBaseLayerRefusals.end())
        return std::nullopt;
    return it->text;
}

// The message that stops a dab, or nullopt to let it paint. The paint's id is dispatched first, so
// an unknown id is judged as Default, which never refuses.
std::optional<std::string_view> baseLayerRefusalForDab(const Paint& paint,
                                                       std::span<const std::int8_t, kMapTypeCount> currentLayers)
{
    const EffectId effect = dispatchedEffect(paint.effectId);
    const EffectInfo* info = findEffect(static_cast<std::int32_t>(effect));
    if (!info || !info->needsLayerBeneath)
        return std::nullopt;
    // Map types are tried in kPaintingOrder and the first touched type whose current layer is 1
    // decides the text; a type the paint does not touch is never refused, even on the base layer.
    for (MapType type : kPaintingOrder)
        if (paint.touches(type) && currentLayers[index(type)] == kBaseLayer)
            return baseLayerRefusal(effect, type);
    return std::nullopt;
}

// Not-loaded is checked before image use, so a paint whose images are not loaded gets that text
// whatever images it uses.
std::optional<std::string_view> bitmapPaintRefusal(const Paint& paint)
{
    if (!paint.imagesLoaded)
        return kBitmapPaintNotLoadedText;
    constexpr PaintImage kMapImages[] = {PaintImage::Colour, PaintImage::Bump, PaintImage::SelfIllum,
                                         PaintImage::Opacity, PaintImage::Shininess};
    // Refuses only when the paint uses none of the five map images; one used image is enough.
    if (std::none_of(std::begin(kMapImages), std::end(kMapImages), [&](PaintImage i) { return paint.uses(i); }))
        return kBitmapPaintNoImageText;
    return std::nullopt;
}

} // namespace daub
