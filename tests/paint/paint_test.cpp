/*
 * Checks the paint record and the effect catalogue through their free functions: the defaults of a
 * fresh Paint and of a new Session, how colour words are packed, what copying a paint keeps, the
 * effect list and how ids dispatch, the refusal messages for base layers and bitmap paints, the
 * stamp spacing a bitmap paint takes from its first used image, and the warning that names map
 * types without a paintable layer. Each test builds its own records, so no test depends on
 * another. Only the session test needs a scripted UI, because a Session is constructed with one.
 */
#include "model/scene.h"
#include "session/session.h"
#include "paint/effect_catalogue.h"
#include "paint/paint.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace daub {
namespace {

// A default-constructed Paint paints colour only, tiles once on each axis and has effect id 0,
// which dispatches to the default effect.
TEST(PaintRecord, DefaultsAndTheDefaultPaint)
{
    const Paint unnamed;
    EXPECT_EQ(unnamed.name, "stababanda");
    EXPECT_EQ(unnamed.colourOn, 1);
    EXPECT_EQ(unnamed.bumpOn + unnamed.selfIllumOn + unnamed.shininessOn + unnamed.opacityOn, 0);
    EXPECT_EQ(unnamed.xTiling, 1);
    EXPECT_EQ(unnamed.yTiling, 1);
    EXPECT_EQ(unnamed.alphaFromCorner, 1);
    EXPECT_EQ(unnamed.effectId, 0);
    EXPECT_EQ(dispatchedEffect(unnamed.effectId), EffectId::Default);

    // A new Session starts with exactly one paint and one brush under the default names, a brush
    // scale of 1 and a head mask of dimension 31.
    test::ScriptedUi ui;
    Session session(ui);
    ASSERT_EQ(session.paints.paints.size(), 1u);
    EXPECT_EQ(session.paints.currentPaint().name, "<Default Paint>");
    EXPECT_EQ(session.brushes.currentBrush().name, "<Default Brush>");
    EXPECT_EQ(session.brushScale, 1);
    EXPECT_EQ(session.headMask.dimension(), 31);

    // The session's starting values are a white foreground, a mid-grey background with a full
    // strength byte, bump, self-illumination and shininess at 255, opacity at 0, and every swatch
    // white with strength 0.
    const PaintValues& v = session.paintValues;
    EXPECT_EQ(v.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(v.background, 0xFF808080u);
    EXPECT_EQ(v.mapValue(MapType::Bump), 255);
    EXPECT_EQ(v.mapValue(MapType::SelfIllum), 255);
    EXPECT_EQ(v.mapValue(MapType::Opacity), 0);
    EXPECT_EQ(v.mapValue(MapType::Shininess), 255);
    for (std::uint32_t swatch : v.swatches)
        EXPECT_EQ(swatch, 0x00FFFFFFu);
}

// Red is in the low byte and strength in the high byte, so 0x11, 0x22, 0x33, 0x44 packs to
// 0x44332211, and withStrength replaces only the top byte. These are static_asserts, so a change
// to the layout fails the build.
TEST(PaintRecord, ColourWordsKeepRedLowAndStrengthHigh)
{
    constexpr std::uint32_t w = colourWord(0x11, 0x22, 0x33, 0x44);
    static_assert(w == 0x44332211u);
    static_assert(redOf(w) == 0x11 && greenOf(w) == 0x22 && blueOf(w) == 0x33 && strengthOf(w) == 0x44);
    static_assert(withStrength(w, 0x99) == 0x99332211u);
}

// A copy keeps the name, paths, effect, use flags and special values, but it holds no image and
// reports its images as not loaded. The source keeps its own image.
TEST(PaintRecord, CopiesCarryEveryStoredFieldButNoImages)
{
    Paint p;
    p.name = "Rust";
    p.colourPath = "rust.bmp";
    p.effectId = kBitmapPaintEffectId;
    p.useImage[0] = 1;
    p.specialA = 77;
    p.images[0] = std::make_unique<CDIB>();
    p.imagesLoaded = 1;
    const Paint copy = p;
    EXPECT_EQ(copy.name, "Rust");
    EXPECT_EQ(copy.colourPath, "rust.bmp");
    EXPECT_EQ(copy.specialA, 77);
    EXPECT_EQ(copy.useImage[0], 1);
    EXPECT_EQ(copy.imagesLoaded, 0);
    EXPECT_EQ(copy.image(PaintImage::Colour), nullptr);
    EXPECT_NE(p.image(PaintImage::Colour), nullptr);
}

// The list has 29 entries. Every position's id matches effectIdForListPosition, every entry has
// help text, and no two names are equal.
TEST(EffectCatalogue, ListOrderNamesAndLabels)
{
    const auto list = effectList();
    ASSERT_EQ(list.size(), 29u);
    std::set<std::string_view> names;
    for (std::size_t p = 0; p < list.size(); ++p) {
        EXPECT_EQ(static_cast<int>(list[p].id), effectIdForListPosition(static_cast<int>(p)));
        EXPECT_FALSE(list[p].helpText.empty());
        names.insert(list[p].name);
    }
    EXPECT_EQ(names.size(), 29u) << "names are unique";
    EXPECT_EQ(list[0].name, "<Default>");
    EXPECT_EQ(list[0].helpText, "Normal Paint uses all of the settings associated with Brushes and Paints.");
    // Help string ids run in sequence from 61259 up to Drybrush at 61276, then jump to 61280 and
    // go on to 61295 at the last entry.
    EXPECT_EQ(list[0].helpStringId, 61259);
    EXPECT_EQ(list[17].helpStringId, 61276); // Drybrush ends the first run of strings
    EXPECT_EQ(list[18].helpStringId, 61280);
    EXPECT_EQ(list[28].helpStringId, 61295);
    EXPECT_EQ(list[9].name, "Replace Paint");
    EXPECT_EQ(list[26].name, "Smudge and Paint");
    EXPECT_EQ(list[16].name, "Randomise Luma");

    // Parameter labels are looked up by effect id. An empty label marks a parameter that the
    // effect does not read.
    const EffectInfo* marbled = findEffect(28);
    ASSERT_NE(marbled, nullptr);
    EXPECT_EQ(marbled->specialALabel, "Size");
    EXPECT_EQ(marbled->specialBLabel, "Density");
    EXPECT_EQ(findEffect(5)->specialALabel, ""); // Gradient reads no parameter
    EXPECT_EQ(findEffect(14)->specialALabel, "Tolerance");

    // Exactly ids 7, 8, 9 and 14 need a layer beneath the one being painted.
    std::set<int> refusing;
    for (const EffectInfo& e : list)
        if (e.needsLayerBeneath)
            refusing.insert(static_cast<int>(e.id));
    EXPECT_EQ(refusing, (std::set<int>{7, 8, 9, 14}));
}

TEST(EffectCatalogue, UnknownIdsRunTheDefaultEffect)
{
    // Id 0, negative ids, ids past the list and the ids next to the bitmap-paint id all fall back
    // to the default effect.
    for (int id : {0, -1, 30, 4999, 5001, std::numeric_limits<int>::min()})
        EXPECT_EQ(dispatchedEffect(id), EffectId::Default) << id;
    // findEffect gives null for id 0, while 5000 and 29 dispatch to effects of their own.
    EXPECT_EQ(findEffect(0), nullptr);
    EXPECT_EQ(dispatchedEffect(5000), EffectId::BitmapPaint);
    EXPECT_EQ(dispatchedEffect(29), EffectId::CloudEffect);
}

TEST(EffectCatalogue, BaseLayerRefusalTexts)
{
    struct Row {
        EffectId effect;
        MapType type;
        const char* text;
    };
    // The refusal texts differ by effect and by map type, so each one is compared word for word.
    const Row rows[] = {
        {EffectId::Pointillist, MapType::Colour, "You can not apply Pointillist Paint to the Base Colour Layer"},
        // Shininess drops the word "Paint".
        {EffectId::Pointillist, MapType::Shininess, "You can not apply Pointillist to the Base Shininess Layer"},
        {EffectId::Chiaroscuro, MapType::Bump, "Can't paint Chiaroscuro on the base layer, please add a layer"},
        {EffectId::Inverse, MapType::SelfIllum,
         "Can't paint Inverse on the Self Illumination base layer, please add a layer"},
        {EffectId::SelfMasking, MapType::Opacity, "You can not apply Self Masking Paint to the Base Opacity Layer"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(baseLayerRefusal(r.effect, r.type), std::optional<std::string_view>(r.text));
    // Each effect that refuses does so on every map type in the painting order. Darken on colour
    // gets no refusal.
    for (EffectId e : {EffectId::Pointillist, EffectId::Chiaroscuro, EffectId::Inverse, EffectId::SelfMasking})
        for (MapType t : kPaintingOrder)
            EXPECT_TRUE(baseLayerRefusal(e, t).has_value());
    EXPECT_FALSE(baseLayerRefusal(EffectId::Darken, MapType::Colour).has_value());
}

TEST(EffectCatalogue, ADabOnABaseLayerIsRefusedOncePerDab)
{
    // For a dab, only the map types the paint paints are checked, in painting order. The first one
    // whose current layer is 1, the base, gives the message.
    Paint p;
    p.effectId = static_cast<int>(EffectId::SelfMasking);
    p.bumpOn = 1;
    // Current layers indexed by map type: Colour, Bump, Opacity, SelfIllum, Shininess.
    std::array<std::int8_t, kMapTypeCount> layers{1, 1, 0, 0, 0};
    // Colour is painted first, so its message is the one shown.
    EXPECT_EQ(baseLayerRefusalForDab(p, layers),
              std::optional<std::string_view>("You can not apply Self Masking Paint to the Base Colour Layer"));
    // Once colour has a layer of its own, bump is the next painted type on its base layer, so its
    // text is returned.
    layers = {2, 1, 0, 0, 0};
    EXPECT_EQ(baseLayerRefusalForDab(p, layers),
              std::optional<std::string_view>("You can not apply Self Masking Paint to the Base Bump Layer"));
    layers = {2, 3, 1, 1, 1}; // base layers only where the paint does not paint
    EXPECT_FALSE(baseLayerRefusalForDab(p, layers).has_value());
    // An effect that needs no layer beneath is never refused, even when every current layer is the
    // base.
    p.effectId = static_cast<int>(EffectId::Darken);
    layers = {1, 1, 1, 1, 1};
    EXPECT_FALSE(baseLayerRefusalForDab(p, layers).has_value());
    p.effectId = 0; // the default effect never needs a layer beneath
    EXPECT_FALSE(baseLayerRefusalForDab(p, layers).has_value());
}

TEST(EffectCatalogue, BitmapPaintChecks)
{
    // A bitmap paint is refused while its images are not loaded. Once they are loaded, it is
    // refused if no map image is used, and the alpha image alone does not count.
    Paint p;
    p.effectId = kBitmapPaintEffectId;
    p.bitmapPaint = 1;
    p.useImage[static_cast<int>(PaintImage::Colour)] = 1;
    EXPECT_EQ(bitmapPaintRefusal(p), std::optional<std::string_view>(kBitmapPaintNotLoadedText));
    p.imagesLoaded = 1;
    EXPECT_FALSE(bitmapPaintRefusal(p).has_value());
    p.useImage = {0, 0, 0, 0, 0, 1}; // an alpha alone paints nothing
    EXPECT_EQ(bitmapPaintRefusal(p), std::optional<std::string_view>(kBitmapPaintNoImageText));
    EXPECT_EQ(kBitmapPaintNoImageText,
              "At least one of Colour, Bump, Self Illum, Opacity, or Shininess maps must exist in the bitmap "
              "paint.\nCheck path settings for bitmaps in paint editor");
}

// Returns a heap colour image of the given size. A failed creation is reported through EXPECT, but
// the image is still returned.
std::unique_ptr<CDIB> image(int w, int h)
{
    auto dib = std::make_unique<CDIB>();
    EXPECT_TRUE(dib->createColour(w, h));
    return dib;
}

// The spacing is one image cell: the first used image's width divided by xTiling and its height by
// yTiling, times the stamp scale, truncated to whole texels. For example, 256 by 128 with tiling 2
// by 1 gives 128 by 128.
TEST(BitmapPaintSpacing, OneImageCellAtTheStampScale)
{
    Paint p;
    p.bitmapPaint = 1;
    p.useImage[static_cast<int>(PaintImage::Colour)] = 1;
    p.images[static_cast<int>(PaintImage::Colour)] = image(256, 128);
    p.xTiling = 2;
    p.yTiling = 1;
    Brush brush;
    // With no images in memory there is no spacing, and apply returns false without touching the
    // brush.
    EXPECT_FALSE(bitmapPaintSpacing(p, 1.0f).has_value()) << "images not in memory";
    EXPECT_FALSE(applyBitmapPaintSpacing(p, 1.0f, brush));
    EXPECT_EQ(brush.xSpacing, 0);
    p.imagesLoaded = 1;
    // Apply writes both spacings and returns true only when the brush changed, so a second
    // identical call returns false.
    EXPECT_TRUE(applyBitmapPaintSpacing(p, 1.0f, brush));
    EXPECT_EQ(brush.xSpacing, 128);
    EXPECT_EQ(brush.ySpacing, 128);
    EXPECT_FALSE(applyBitmapPaintSpacing(p, 1.0f, brush)) << "already so";

    struct Row {
        int xTiling, yTiling;
        float scale;
        int x, y;
    };
    // A tiling of 0 or less acts as 1, and so does a scale of 0 or less. A huge scale saturates at
    // the int maximum instead of overflowing.
    const Row rows[] = {
        {2, 1, 1.0f, 128, 128},
        {2, 1, 0.5f, 64, 64},
        {3, 1, 1.0f, 85, 128},  // 256 / 3 in whole texels
        {3, 1, 1.5f, 127, 192}, // (256 / 3) x 1.5 = 127.5, truncated
        {0, 0, 1.0f, 256, 128}, // tiling 0 counts as 1
        {-4, 1, 1.0f, 256, 128},
        {2, 1, 0.0f, 128, 128}, // scale 0 or less counts as 1
        {2, 1, -3.0f, 128, 128},
        {1, 1, 1e30f, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
    };
    for (const Row& r : rows) {
        p.xTiling = r.xTiling;
        p.yTiling = r.yTiling;
        const auto spacing = bitmapPaintSpacing(p, r.scale);
        ASSERT_TRUE(spacing.has_value());
        EXPECT_EQ(spacing->x, r.x) << r.xTiling << " " << r.scale;
        EXPECT_EQ(spacing->y, r.y) << r.yTiling << " " << r.scale;
    }

    // The first used image in the order Colour, Bump, Self Illum, ... sets it.
    p.xTiling = p.yTiling = 1;
    // Only Self Illum and Shininess are used. Self Illum comes first, so its 40 by 30 image sets
    // the spacing rather than the 10 by 10 one.
    p.useImage = {0, 0, 1, 0, 1, 0};
    p.images[static_cast<int>(PaintImage::SelfIllum)] = image(40, 30);
    p.images[static_cast<int>(PaintImage::Shininess)] = image(10, 10);
    const auto spacing = bitmapPaintSpacing(p, 1.0f);
    ASSERT_TRUE(spacing.has_value());
    EXPECT_EQ(spacing->x, 40);
    EXPECT_EQ(spacing->y, 30);
}

TEST(MissingLayers, WarningListsTheMapTypesWithoutAPaintableLayer)
{
    Material m;
    // A current layer of 0 counts as missing, so Colour, Bump and Self Illumination are named and
    // Opacity and Shininess are not. Each name is followed by a space.
    m.currentLayer = {0, 0, 1, 0, 2}; // Colour, Bump, Opacity, SelfIllum, Shininess
    Paint p;
    p.colourOn = p.bumpOn = p.selfIllumOn = p.opacityOn = p.shininessOn = 1;
    EXPECT_EQ(missingLayerWarning(p, m),
              "Your Material does not have a currently selected paintable layer for\nthe following Map Types that "
              "your paint is trying to paint, add layers\nin order to paint these Map types:\n\tBump Self "
              "Illumination Colour ");
    // When every map type has a layer set, the warning is empty.
    m.currentLayer = {1, 1, 1, 1, 1};
    EXPECT_EQ(missingLayerWarning(p, m), "");
    // A paint with every map type off paints nothing and warns of nothing.
    Paint none;
    none.colourOn = 0;
    m.currentLayer = {};
    EXPECT_EQ(missingLayerWarning(none, m), "");
    // A bitmap paint is checked by the images it uses, not by the map switches.
    Paint bitmap;
    // With colourOn set but only the Shininess and Alpha images used, only Shininess is named, so
    // the alpha image needs no layer.
    bitmap.bitmapPaint = 1;
    bitmap.colourOn = 1;
    bitmap.useImage[static_cast<int>(PaintImage::Shininess)] = 1;
    bitmap.useImage[static_cast<int>(PaintImage::Alpha)] = 1;
    EXPECT_EQ(missingLayerWarning(bitmap, m), std::string(kMissingLayerWarningText) + "Shininess ");
}

} // namespace
} // namespace daub
