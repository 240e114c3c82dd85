#pragma once
// The effect catalogue: every paint effect with its id, list name, parameter
// labels, help text and whether it needs a layer beneath the one painted. The
// paint editor's list shows the rows in order (list position p is id p + 1); the
// dispatcher runs the effect by id. The effects' pixel rules live elsewhere.

#include "model/map_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace daub {

struct Paint;

enum class EffectId : std::int32_t {
    Default = 1,
    Darken = 2,
    Lighten = 3,
    Desaturate = 4,
    Gradient = 5,
    Multiply = 6,
    Pointillist = 7,
    Chiaroscuro = 8,
    Inverse = 9,
    ReplacePaint = 10,
    Checkers = 11,
    AlphaCheckers = 12,
    Blur = 13,
    SelfMasking = 14,
    Brushed = 15,
    Halo = 16,
    RandomiseLuma = 17,
    Drybrush = 18,
    AlphaMasked = 19,
    AlphaIntensify = 20,
    AlphaRemover = 21,
    Rainbow = 22,
    HorizontalBands = 23,
    VerticalBands = 24,
    Spread = 25,
    Smudge = 26,
    SmudgeAndPaint = 27,
    Marbled = 28,
    CloudEffect = 29,
    BitmapPaint = 5000,
};

struct EffectInfo {
    EffectId id;
    std::string_view name;          // list text; empty for the bitmap paint
    std::string_view specialALabel; // empty: the effect reads no special A
    std::string_view specialBLabel;
    bool needsLayerBeneath;         // refuses to paint on a base layer
    int helpStringId;               // 0 for the bitmap paint
    std::string_view helpText;
};

// Range of the Special A and Special B sliders.
constexpr int kSpecialMin = 1;
constexpr int kSpecialMax = 255;

// The 29 listed effects, in list order.
std::span<const EffectInfo> effectList();
// The row of an id (1..29 or 5000); empty for any other id.
const EffectInfo* findEffect(std::int32_t id);
// The effect a paint with this id runs: its own, or the default effect for 0 and
// for any id outside the catalogue.
EffectId dispatchedEffect(std::int32_t id);
// List position p (0-based) of the paint editor's effect list to id, and back.
constexpr std::int32_t effectIdForListPosition(int position) { return position + 1; }

// The refusal shown when an effect that needs a layer beneath is painted on the
// base layer of a map type; empty for any other effect.
std::optional<std::string_view> baseLayerRefusal(EffectId effect, MapType type);
// The refusal for one dab of a paint into a material's current layers: the first
// map type the paint touches, in painting order (Colour, Self Illumination, Bump,
// Shininess, Opacity), whose current layer is the base layer. Empty when the dab
// may paint.
std::optional<std::string_view> baseLayerRefusalForDab(const Paint& paint,
                                                       std::span<const std::int8_t, kMapTypeCount> currentLayers);

// Checks a bitmap paint makes before stamping. Empty when it may paint.
inline constexpr std::string_view kBitmapPaintNotLoadedText =
    "Images for paint haven't loaded.  Try deselecting this paint,  and re-selecting";
inline constexpr std::string_view kBitmapPaintNoImageText =
    "At least one of Colour, Bump, Self Illum, Opacity, or Shininess maps must exist in the bitmap paint.\n"
    "Check path settings for bitmaps in paint editor";
std::optional<std::string_view> bitmapPaintRefusal(const Paint& paint);

// Map types in the order every dab paints them.
inline constexpr std::array<MapType, kMapTypeCount> kPaintingOrder{
    MapType::Colour, MapType::SelfIllum, MapType::Bump, MapType::Shininess, MapType::Opacity};

} // namespace daub
