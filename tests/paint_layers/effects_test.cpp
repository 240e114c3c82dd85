// The paint effects through the dispatcher, on maps of a few texels whose expected
// values are worked by hand from each effect's rule. Unless a test says otherwise the
// dab has strength 255 and a mask of 255, so the coverage is w = 255 x 256 = 65280.

#include "paint/effects.h"
#include "paint/stroke.h"
#include "paint/value_noise.h"
#include "platform/image_library.h"

#include "tests/paint_layers/layer_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace daub {
namespace {

using test::alphaAt;
using test::setUpMaterial;
using test::snapshot;
using test::texel;

using Bgr = std::array<int, 3>;

constexpr std::array<int, kMapTypeCount> kColourOnly = {3, 0, 0, 0, 0};

// One material painted with one paint: the dab is centred on a texel, the paint's
// effect, special values and the paint values are set by the test.
struct EffectPainter {
    Material m;
    Paint paint;
    EffectContext context;
    EffectState state;
    DabRandom random{3};
    std::vector<std::uint8_t> mask;
    DabInput dab;

    EffectPainter(int width, int height, std::array<int, kMapTypeCount> counts, std::int32_t effect, int radius = 0)
    {
        setUpMaterial(m, width, height, counts);
        paint.effectId = effect;
        context.paint = &paint;
        setRadius(radius);
        dab.strength = 255;
        setForeground({10, 20, 30});
        context.background = colourWord(240, 120, 60); // blue 60, green 120, red 240
    }
    void setRadius(int r)
    {
        mask = test::flatMask(r, 255);
        dab.mask = mask;
        dab.radius = r;
    }
    void setForeground(Bgr bgr)
    {
        dab.targets.blue = static_cast<std::uint8_t>(bgr[0]);
        dab.targets.green = static_cast<std::uint8_t>(bgr[1]);
        dab.targets.red = static_cast<std::uint8_t>(bgr[2]);
    }
    void setBackground(Bgr bgr)
    {
        context.background =
            colourWord(static_cast<std::uint8_t>(bgr[2]), static_cast<std::uint8_t>(bgr[1]), static_cast<std::uint8_t>(bgr[0]));
    }
    DispatchResult at(int x, int y, int n = 1, Material* target = nullptr, int materialIndex = 1)
    {
        Material& into = target ? *target : m;
        dab.dabIndex = n;
        dab.u = fractionOfTexel(x, into.mapWidth);
        dab.v = fractionOfTexel(y, into.mapHeight);
        return dispatchDab(into, materialIndex, dab, context, state, random);
    }
    void setColour(int layer, int x, int y, Bgr bgr, int alpha)
    {
        std::uint8_t* p = texel(m, MapType::Colour, layer, x, y);
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<std::uint8_t>(bgr[i]);
        alphaAt(m, MapType::Colour, layer, x, y) = static_cast<std::uint8_t>(alpha);
    }
    void setGrey(MapType type, int layer, int x, int y, int value, int alpha)
    {
        *texel(m, type, layer, x, y) = static_cast<std::uint8_t>(value);
        alphaAt(m, type, layer, x, y) = static_cast<std::uint8_t>(alpha);
    }
    Bgr colour(int layer, int x, int y)
    {
        const std::uint8_t* p = texel(m, MapType::Colour, layer, x, y);
        return {p[0], p[1], p[2]};
    }
    int colourAlpha(int layer, int x, int y) { return alphaAt(m, MapType::Colour, layer, x, y); }
};

// Darken, Lighten and Desaturate weaken the coverage by Amount: e = (S + 1) x A >> 8,
// w' = m x e = 255 x 255 = 65025 at A = 255.
TEST(Effects, AmountWeakensDarkenLightenAndDesaturate)
{
    struct Row {
        const char* what;
        EffectId effect;
        int amount;
        Bgr before;
        int alphaBefore;
        Bgr after;
        int alphaAfter;
    };
    const Row rows[] = {
        // 200 - (65025 x 200 >> 16) = 2 in one dab.
        {"darken 200 to 2", EffectId::Darken, 255, {200, 200, 200}, 255, {2, 2, 2}, 255},
        {"darken works on an empty texel too, its alpha grows by w'", EffectId::Darken, 255, {200, 200, 200}, 0,
         {2, 2, 2}, 253},
        {"an Amount of 0 changes nothing", EffectId::Darken, 0, {200, 200, 200}, 100, {200, 200, 200}, 100},
        // 200 + (65025 x 55 >> 16) = 254; 100 + 153; 0 + 253.
        {"lighten toward 255", EffectId::Lighten, 255, {200, 100, 0}, 255, {254, 253, 253}, 255},
        {"lighten leaves never-painted texels alone", EffectId::Lighten, 255, {200, 100, 0}, 0, {200, 100, 0}, 0},
        // mean 60: 30 + (30 x 65025 >> 16) = 59, 90 + floor(-30 x 65025 / 65536) = 60.
        {"desaturate toward the mean", EffectId::Desaturate, 255, {30, 60, 90}, 255, {59, 60, 60}, 255},
        {"desaturate leaves never-painted texels alone", EffectId::Desaturate, 255, {30, 60, 90}, 0, {30, 60, 90}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EffectPainter p(1, 1, kColourOnly, static_cast<std::int32_t>(r.effect));
        p.paint.specialA = r.amount;
        p.setColour(2, 0, 0, r.before, r.alphaBefore);
        EXPECT_TRUE(p.at(0, 0).dab.painted);
        EXPECT_EQ(p.colour(2, 0, 0), r.after);
        EXPECT_EQ(p.colourAlpha(2, 0, 0), r.alphaAfter);
    }

    // On the 8-bit map types an empty Shininess or Opacity texel takes the paint value,
    // while Bump is darkened where it stands: 128 - (65025 x 128 >> 16) = 1.
    EffectPainter p(1, 1, {3, 3, 3, 0, 0}, static_cast<std::int32_t>(EffectId::Darken));
    p.paint.specialA = 255;
    p.dab.paintsMap = {false, true, true, false, false};
    p.dab.targets.opacity = 77;
    p.at(0, 0);
    EXPECT_EQ(*texel(p.m, MapType::Opacity, 2, 0, 0), 77);
    EXPECT_EQ(*texel(p.m, MapType::Bump, 2, 0, 0), 1);
}

// Gradient: t = fg + (bg - fg) x k / N. fg (10, 20, 30), bg (60, 120, 240); each dab
// lands on an empty texel, which takes t outright.
TEST(Effects, GradientRunsFromForegroundToBackgroundOverTheDabs)
{
    struct Row {
        int dabCount;
        int n;
        Bgr expect;
    };
    const Row rows[] = {
        {0, 1, {10, 20, 30}},      // 50 / 255 = 0
        {0, 128, {35, 70, 135}},   // 50 x 128 / 255 = 25, 100 x 128 / 255 = 50, 210 x 128 / 255 = 105
        {0, 255, {60, 120, 240}},  // unlimited: the background at the 255th dab
        {0, 300, {60, 120, 240}},  // and stays there
        {4, 2, {35, 70, 135}},     // half way over a brush of four dabs
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "dab " << r.n << " of " << r.dabCount);
        EffectPainter p(1, 1, {3, 3, 0, 0, 0}, static_cast<std::int32_t>(EffectId::Gradient));
        p.dab.brushDabCount = r.dabCount;
        p.dab.paintsMap = {true, true, false, false, false};
        p.at(0, 0, r.n);
        EXPECT_EQ(p.colour(2, 0, 0), r.expect);
        EXPECT_EQ(*texel(p.m, MapType::Bump, 2, 0, 0), (r.expect[0] + r.expect[1] + r.expect[2]) / 3);
    }
}

// Multiply with a foreground of 128 halves: c x 128 >> 8 = 100 for c = 200, then
// 200 + ((100 - 200) x 65280 >> 16) = 100. Where the layer is empty the colour
// beneath is multiplied instead; with nothing beneath, the foreground is taken.
TEST(Effects, MultiplyReadsTheLayerOrTheColourBeneath)
{
    EffectPainter p(2, 1, {4, 0, 0, 0, 0}, static_cast<std::int32_t>(EffectId::Multiply));
    p.setForeground({128, 128, 128});
    p.setColour(3, 0, 0, {200, 200, 200}, 255);
    p.setColour(2, 1, 0, {200, 180, 160}, 255); // beneath texel 1, which is empty on layer 3
    p.at(0, 0);
    p.at(1, 0, 2);
    EXPECT_EQ(p.colour(3, 0, 0), (Bgr{100, 100, 100}));
    EXPECT_EQ(p.colour(3, 1, 0), (Bgr{100, 90, 80}));
    EXPECT_EQ(p.colourAlpha(3, 1, 0), 254);

    EffectPainter base(1, 1, {2, 0, 0, 0, 0}, static_cast<std::int32_t>(EffectId::Multiply));
    base.setColour(1, 0, 0, {200, 200, 200}, 0);
    base.at(0, 0);
    EXPECT_EQ(base.colour(1, 0, 0), (Bgr{10, 20, 30}));
}

// The effects that read the layer beneath (layer 1 here, under the painted layer 2).
TEST(Effects, ChiaroscuroInverseAndPointillistReadTheLayerBeneath)
{
    struct Row {
        const char* what;
        EffectId effect;
        int specialA;
        Bgr beneath;
        int beneathAlpha;
        Bgr expect;
    };
    const Bgr fg{10, 20, 30}, bg{60, 120, 240};
    const Row rows[] = {
        {"chiaroscuro: 129 is above 128, the foreground", EffectId::Chiaroscuro, 128, {129, 129, 129}, 255, fg},
        {"chiaroscuro: 128 is not, the background", EffectId::Chiaroscuro, 128, {128, 128, 128}, 255, bg},
        {"chiaroscuro: threshold 0 counts as 1", EffectId::Chiaroscuro, 0, {1, 1, 1}, 255, bg},
        {"chiaroscuro: threshold 0 counts as 1, 2 is above", EffectId::Chiaroscuro, 0, {2, 2, 2}, 255, fg},
        {"inverse", EffectId::Inverse, 0, {100, 0, 255}, 255, {155, 255, 0}},
        {"pointillist takes the colour beneath the centre", EffectId::Pointillist, 0, {7, 8, 9}, 255, {7, 8, 9}},
        {"pointillist takes the foreground where nothing is beneath", EffectId::Pointillist, 0, {7, 8, 9}, 0, fg},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EffectPainter p(3, 3, kColourOnly, static_cast<std::int32_t>(r.effect), 1);
        p.paint.specialA = r.specialA;
        p.setBackground(bg);
        p.setColour(1, 1, 1, r.beneath, r.beneathAlpha);
        p.setColour(2, 1, 1, {99, 99, 99}, 200);
        p.at(1, 1);
        EXPECT_EQ(p.colour(2, 1, 1), r.expect);
        EXPECT_EQ(p.colourAlpha(2, 1, 1), 200 + (55 * 65280 >> 16));
        if (r.effect == EffectId::Pointillist) { // one flat spot: a corner reads the centre too
            EXPECT_EQ(p.colour(2, 0, 0), r.expect);
        }
    }
}

// Self Masking paints only where the layer beneath lies within Tolerance of the
// background: b - (T x b >> 8) .. b + ((256 - b) x T >> 8), at T = 64 and b = 100
// that is 75..139 (and at b = 200, 150..214).
TEST(Effects, SelfMaskingPaintsOnlyOverTheBackgroundColour)
{
    EffectPainter p(4, 1, kColourOnly, static_cast<std::int32_t>(EffectId::SelfMasking), 2);
    p.paint.specialA = 64;
    p.setBackground({100, 100, 200});
    p.setColour(1, 0, 0, {75, 139, 150}, 255);  // every channel inside
    p.setColour(1, 1, 0, {74, 100, 200}, 255);  // blue just below
    p.setColour(1, 2, 0, {100, 140, 200}, 255); // green just above
    p.setColour(1, 3, 0, {100, 100, 214}, 255); // inside
    p.at(1, 0);
    EXPECT_EQ(p.colourAlpha(2, 0, 0), 254);
    EXPECT_EQ(p.colourAlpha(2, 1, 0), 0);
    EXPECT_EQ(p.colourAlpha(2, 2, 0), 0);
    EXPECT_EQ(p.colour(2, 3, 0), (Bgr{10, 20, 30}));
}

// Replace Paint changes no alpha: a texel within Threshold of the background becomes
// the foreground scaled by its luminance, others stay. Threshold 0 counts as 1, which
// at b = 100 accepts 100 only.
TEST(Effects, ReplacePaintSwapsTheBackgroundKeepingLuminance)
{
    EffectPainter p(2, 1, {3, 3, 0, 0, 0}, static_cast<std::int32_t>(EffectId::ReplacePaint), 1);
    p.paint.specialA = 0;
    p.dab.paintsMap = {true, true, false, false, false};
    p.dab.targets.bump = 7;
    p.setBackground({100, 100, 100});
    p.setForeground({255, 0, 128});
    p.setColour(2, 0, 0, {100, 100, 100}, 255);
    p.setColour(2, 1, 0, {101, 100, 100}, 128);
    p.setGrey(MapType::Bump, 2, 0, 0, 100, 30);
    p.setGrey(MapType::Bump, 2, 1, 0, 101, 30);
    p.at(0, 0);
    EXPECT_EQ(p.colour(2, 0, 0), (Bgr{99, 0, 50})); // L = 100: 100 x 255 >> 8, 0, 100 x 128 >> 8
    EXPECT_EQ(p.colour(2, 1, 0), (Bgr{101, 100, 100}));
    EXPECT_EQ(p.colourAlpha(2, 0, 0), 255);
    EXPECT_EQ(p.colourAlpha(2, 1, 0), 128);
    EXPECT_EQ(*texel(p.m, MapType::Bump, 2, 0, 0), 7);
    EXPECT_EQ(*texel(p.m, MapType::Bump, 2, 1, 0), 101);
    EXPECT_EQ(alphaAt(p.m, MapType::Bump, 2, 0, 0), 30);
}

// Checkers of size 8: the background on (0..7, 0..7), the foreground on (8..15, 0..7);
// Alpha Checkers keeps the existing colour on the background's squares. Bands count
// from the texel coordinate: vertical bands 3 wide are fg, bg, fg.
TEST(Effects, CheckersAndBandsFollowTheTexelCoordinates)
{
    const Bgr fg{10, 20, 30}, bg{60, 120, 240}, existing{1, 2, 3};
    for (EffectId effect : {EffectId::Checkers, EffectId::AlphaCheckers}) {
        SCOPED_TRACE(static_cast<int>(effect));
        EffectPainter p(16, 8, kColourOnly, static_cast<std::int32_t>(effect), 8);
        p.paint.specialA = 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                p.setColour(2, x, y, existing, 0);
        p.at(8, 4);
        const Bgr background = effect == EffectId::Checkers ? bg : existing;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(p.colour(2, x, y), x < 8 ? background : fg) << x << "," << y;
    }

    EffectPainter v(8, 1, kColourOnly, static_cast<std::int32_t>(EffectId::VerticalBands), 4);
    v.paint.specialA = 3;
    v.at(4, 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(v.colour(2, x, 0), x >= 3 && x <= 5 ? bg : fg) << x;
    EffectPainter h(1, 8, kColourOnly, static_cast<std::int32_t>(EffectId::HorizontalBands), 4);
    h.paint.specialA = 3;
    h.at(0, 4);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(h.colour(2, 0, y), y >= 3 && y <= 5 ? bg : fg) << y;
}

// Halo blends from the background, not from the texel: over paint, fg 200 and bg 100
// give 100 + (100 x 65280 >> 16) = 199 whatever the texel held; empty texels take fg.
TEST(Effects, HaloStartsFromTheBackground)
{
    EffectPainter p(2, 1, kColourOnly, static_cast<std::int32_t>(EffectId::Halo));
    p.setForeground({200, 200, 200});
    p.setBackground({100, 100, 100});
    p.setColour(2, 0, 0, {0, 50, 255}, 255);
    p.at(0, 0);
    p.at(1, 0, 2);
    EXPECT_EQ(p.colour(2, 0, 0), (Bgr{199, 199, 199}));
    EXPECT_EQ(p.colour(2, 1, 0), (Bgr{200, 200, 200}));
}

// Drybrush reads the shaded Bump layer h: f - (f x h >> 8) below 128, else
// f + ((256 - f) x h >> 8).
TEST(Effects, DrybrushFollowsTheShadedBump)
{
    struct Row {
        int h;
        int expect; // for f = 100
    };
    for (const Row& r : {Row{0, 100}, Row{64, 75}, Row{128, 178}, Row{255, 255}}) {
        EffectPainter p(1, 1, {3, 2, 0, 0, 0}, static_cast<std::int32_t>(EffectId::Drybrush));
        p.setForeground({100, 100, 100});
        p.m.stack(MapType::Bump).images[0]->fill(static_cast<std::uint8_t>(r.h));
        p.at(0, 0);
        EXPECT_EQ(p.colour(2, 0, 0), (Bgr{r.expect, r.expect, r.expect})) << "h " << r.h;
    }
}

// The alpha effects on a texel of value 50 and alpha 200.
TEST(Effects, AlphaMaskedIntensifyAndRemover)
{
    struct Row {
        EffectId effect;
        int value;
        int alpha;
    };
    const Row rows[] = {
        {EffectId::AlphaMasked, 50 + ((10 - 50) * 65280 >> 16), 200}, // values blend, alpha stays
        {EffectId::AlphaIntensify, 50, 200 + (55 * 65280 >> 16)},     // 254
        {EffectId::AlphaRemover, 50, 200 - (200 * 65280 >> 16)},      // 1
    };
    for (const Row& r : rows) {
        EffectPainter p(1, 1, kColourOnly, static_cast<std::int32_t>(r.effect));
        p.setForeground({10, 10, 10});
        p.setColour(2, 0, 0, {50, 50, 50}, 200);
        p.at(0, 0);
        EXPECT_EQ(p.colour(2, 0, 0)[0], r.value) << static_cast<int>(r.effect);
        EXPECT_EQ(p.colourAlpha(2, 0, 0), r.alpha) << static_cast<int>(r.effect);
    }
    // Alpha Masked never writes alpha: an empty texel stays invisible.
    EffectPainter empty(1, 1, kColourOnly, static_cast<std::int32_t>(EffectId::AlphaMasked));
    empty.at(0, 0);
    EXPECT_EQ(empty.colourAlpha(2, 0, 0), 0);
}

// Randomise Luma and Rainbow vary the foreground once per dab. A Variance of 0 (as a
// file may hold) means no variation; otherwise Randomise Luma keeps a grey grey and
// Rainbow moves each channel on its own.
TEST(Effects, RandomiseLumaAndRainbowVaryTheForegroundPerDab)
{
    for (EffectId effect : {EffectId::RandomiseLuma, EffectId::Rainbow}) {
        SCOPED_TRACE(static_cast<int>(effect));
        EffectPainter still(3, 3, kColourOnly, static_cast<std::int32_t>(effect), 1);
        still.paint.specialA = 0;
        still.at(1, 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(still.colour(2, x, y), (Bgr{10, 20, 30}));

        bool varied = false;
        bool hueMoved = false;
        for (int n = 1; n <= 20; ++n) {
            EffectPainter p(1, 1, kColourOnly, static_cast<std::int32_t>(effect));
            p.random = DabRandom(static_cast<std::uint32_t>(n));
            p.paint.specialA = 255;
            p.setForeground({100, 100, 100});
            p.at(0, 0);
            const Bgr c = p.colour(2, 0, 0);
            varied |= c[0] != 100;
            hueMoved |= c[0] != c[1] || c[1] != c[2];
        }
        EXPECT_TRUE(varied);
        EXPECT_EQ(hueMoved, effect == EffectId::Rainbow);
    }
}

// Brushed walks away from the foreground texel by texel; with Grunge 0 it cannot
// move, and with a grey foreground the walk stays grey.
TEST(Effects, BrushedWalksFromTheForeground)
{
    EffectPainter flat(5, 5, kColourOnly, static_cast<std::int32_t>(EffectId::Brushed), 2);
    flat.at(2, 2);
    EXPECT_EQ(flat.colour(2, 4, 4), (Bgr{10, 20, 30}));

    EffectPainter p(5, 5, kColourOnly, static_cast<std::int32_t>(EffectId::Brushed), 2);
    p.paint.specialA = 255;
    p.setForeground({128, 128, 128});
    p.at(2, 2);
    std::set<int> values;
    for (int x = 0; x < 5; ++x) {
        const Bgr c = p.colour(2, x, 2);
        EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]) << x;
        values.insert(c[0]);
    }
    EXPECT_GT(values.size(), 1u);
}

// Blur takes the 3 x 3 mean with the neighbours wrapped: on a 4 x 1 map holding
// 90, 0, 0, 9 the texel at x = 0 sees x = 3, 0, 1 in each of three rows (the one row
// wrapped): (9 + 90 + 0) x 3 / 9 = 33, and 90 + ((33 - 90) x 65025 >> 16) = 33.
// Clamping instead of wrapping would give 60.
TEST(Effects, BlurMeansTheWrappedNeighbourhood)
{
    EffectPainter p(4, 1, kColourOnly, static_cast<std::int32_t>(EffectId::Blur));
    p.paint.specialA = 255;
    const int values[] = {90, 0, 0, 9};
    for (int x = 0; x < 4; ++x)
        p.setColour(2, x, 0, {values[x], values[x], values[x]}, x == 3 ? 0 : 255);
    p.at(0, 0);
    EXPECT_EQ(p.colour(2, 0, 0), (Bgr{33, 33, 33}));
    // The alpha blends toward the neighbourhood's mean alpha: (0 + 255 + 255) x 3 / 9 = 170.
    EXPECT_EQ(p.colourAlpha(2, 0, 0), 255 + ((170 - 255) * 65025 >> 16));
}

// Smudge drags the texels at the previous centre's offsets to the new centre. The
// first dab of a stroke, and the first on another material, only remember the centre.
TEST(Effects, SmudgeDragsFromThePreviousCentre)
{
    EffectPainter p(8, 1, kColourOnly, static_cast<std::int32_t>(EffectId::Smudge));
    p.paint.specialA = 255; // e = (256 x 255 >> 8) + 1 = 256, w' = 65280
    for (int x = 0; x < 8; ++x)
        p.setColour(2, x, 0, {x * 20, x * 20, x * 20}, 255);
    const auto before = snapshot(p.m);
    EXPECT_FALSE(p.at(2, 0, 1).dab.painted);
    EXPECT_EQ(snapshot(p.m), before);

    EXPECT_TRUE(p.at(4, 0, 2).dab.painted);
    EXPECT_EQ(p.colour(2, 4, 0)[0], 80 + ((40 - 80) * 65280 >> 16)); // toward texel 2's 40

    Material other;
    setUpMaterial(other, 8, 1, kColourOnly);
    const auto otherBefore = snapshot(other);
    EXPECT_FALSE(p.at(4, 0, 3, &other, 2).dab.painted);
    EXPECT_EQ(snapshot(other), otherBefore);

    // Smudge and Paint lays a default dab first, so its first dab does paint.
    EffectPainter sp(8, 1, kColourOnly, static_cast<std::int32_t>(EffectId::SmudgeAndPaint));
    EXPECT_TRUE(sp.at(2, 0, 1).dab.painted);
    EXPECT_EQ(sp.colour(2, 2, 0), (Bgr{10, 20, 30}));
}

// Spread samples the current layers at its first dab's centre and paints that
// sample for the whole stroke.
TEST(Effects, SpreadPaintsTheFirstDabsSample)
{
    EffectPainter p(8, 1, kColourOnly, static_cast<std::int32_t>(EffectId::Spread));
    p.setColour(2, 1, 0, {7, 8, 9}, 255);
    p.at(1, 0, 1);
    p.at(6, 0, 2);
    EXPECT_EQ(p.colour(2, 6, 0), (Bgr{7, 8, 9}));
    p.at(3, 0, 1); // a new stroke samples again: texel 3 is empty, black
    p.at(5, 0, 2);
    EXPECT_EQ(p.colour(2, 5, 0), (Bgr{0, 0, 0}));
}

// The noise field at texel (0, 0) reads lattice point (0, 0) in every octave, whose
// value is the seed's bytes exclusive-ored: 1 ^ 2 ^ 3 ^ 4 = 4 for 0x01020304. Then
// N = trunc(4 x 16) + trunc(4 x 7.3732715) + trunc(4 x 3.3978212) + trunc(4 x 1.5658162)
// = 64 + 29 + 13 + 6 = 112, and with density 200 the field is 13 x 200 + 112 - 2048 = 664.
TEST(Effects, NoiseFieldMarbledAndCloudEffect)
{
    const ValueNoise noise(0, 200, 0x01020304u);
    EXPECT_EQ(noise.latticeValue(0, 0), 4u);
    EXPECT_EQ(noise.at(0, 0), 664);
    EXPECT_EQ(ValueNoise(0, 0, 0).at(0, 0), 0); // 13 - 2048 clamps to 0

    // Marbled at t = 664: step 2, 152/256 of the way from 165 to 170: g = 167; each
    // channel bg - ((bg - fg) x 168 >> 8): 200 - 65 = 135 for fg 100, bg 200.
    EffectPainter marbled(1, 1, kColourOnly, static_cast<std::int32_t>(EffectId::Marbled));
    marbled.paint.specialB = 200;
    marbled.context.noiseSeed = 0x01020304u;
    marbled.setForeground({100, 100, 100});
    marbled.setBackground({200, 200, 200});
    marbled.at(0, 0);
    EXPECT_EQ(marbled.colour(2, 0, 0), (Bgr{135, 135, 135}));

    // Cloud Effect: q = 664 >> 4 = 41, w'' = 41 x 65280 >> 8 = 10455; alpha from 0 is
    // 255 x 10455 >> 16 = 40, under the cap of 41. On the base layer alpha becomes 255.
    for (int layers : {3, 2}) {
        EffectPainter cloud(1, 1, {layers, 0, 0, 0, 0}, static_cast<std::int32_t>(EffectId::CloudEffect));
        cloud.paint.specialB = 200;
        cloud.context.noiseSeed = 0x01020304u;
        cloud.setColour(layers - 1, 0, 0, {0, 0, 0}, 0);
        cloud.at(0, 0);
        EXPECT_EQ(cloud.colourAlpha(layers - 1, 0, 0), layers == 3 ? 40 : 255);
        EXPECT_EQ(cloud.colour(layers - 1, 0, 0), (Bgr{10, 20, 30}));
    }

    // The same seed, size and density give the same pattern on every stroke; another
    // seed another one.
    auto pattern = [](std::uint32_t seed) {
        EffectPainter p(24, 24, kColourOnly, static_cast<std::int32_t>(EffectId::Marbled), 12);
        p.paint.specialA = 200;
        p.paint.specialB = 150;
        p.context.noiseSeed = seed;
        p.at(12, 12);
        return snapshot(p.m);
    };
    EXPECT_EQ(pattern(9), pattern(9));
    EXPECT_NE(pattern(9), pattern(10));
}

// A bitmap paint with a 4 x 2 colour image on an 8 x 8 map, dab centred on (4, 4):
// the anchor is (4 - 2, 4 - 1) = (2, 3), so texel (x, y) reads column (x - 2) mod 4
// and row (2 - (y - 3) - 1) mod 2 = (4 - y) mod 2.
struct BitmapFixture {
    EffectPainter p{8, 8, kColourOnly, kBitmapPaintEffectId, 3};

    BitmapFixture()
    {
        p.paint.bitmapPaint = 1;
        p.paint.useImage[static_cast<int>(PaintImage::Colour)] = 1;
        p.paint.alphaFromCorner = 0;
        auto image = std::make_unique<CDIB>();
        image->createColour(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* px = image->row(y) + x * 3;
                px[0] = static_cast<std::uint8_t>(10 * x + y);
                px[1] = 0;
                px[2] = 0;
            }
        p.paint.images[static_cast<int>(PaintImage::Colour)] = std::move(image);
        p.paint.imagesLoaded = 1;
    }
};

TEST(Effects, BitmapPaintStampsItsImageAnchoredAtTheFirstDab)
{
    BitmapFixture f;
    f.p.at(4, 4);
    auto pixel = [](int sx, int sy) { return 10 * sx + sy; };
    EXPECT_EQ(f.p.colour(2, 2, 3)[0], pixel(0, 1));
    EXPECT_EQ(f.p.colour(2, 3, 4)[0], pixel(1, 0));
    EXPECT_EQ(f.p.colour(2, 6, 3)[0], pixel(0, 1)); // column 4 wraps to 0
    EXPECT_EQ(f.p.colour(2, 1, 5)[0], pixel(3, 1)); // column -1 wraps to 3

    // A later dab of the same stroke keeps the anchor, so the image stays in place.
    f.p.at(6, 6, 2);
    EXPECT_EQ(f.p.colour(2, 7, 7)[0], pixel(1, 1));

    // At scale 0.5 the texels step through the image twice as fast: k = 2.
    BitmapFixture half;
    half.p.context.bitmapPaintScale = 0.5f;
    half.p.at(4, 4);
    EXPECT_EQ(half.p.colour(2, 3, 4)[0], pixel(0, 0)); // 3 x 2 - 2 = 4 -> 0; 2 - (8 - 3) - 1 = -4 -> 0

    // Alpha from the corner: pixels equal to the top-left one (10 x 0 + 0) stay clear.
    BitmapFixture corner;
    corner.p.paint.alphaFromCorner = 1;
    corner.p.at(4, 4);
    EXPECT_EQ(corner.p.colourAlpha(2, 2, 4), 0);   // reads (0, 0): transparent
    EXPECT_EQ(corner.p.colourAlpha(2, 2, 3), 254); // reads (0, 1)

    // An alpha image scales the coverage: 128 gives (65280 x 128 >> 8) -> alpha 127.
    BitmapFixture alpha;
    alpha.p.paint.useImage[static_cast<int>(PaintImage::Alpha)] = 1;
    auto a = std::make_unique<CDIB>();
    a->createGrey(2, 1); // another size: read at (sx x 2 / 4, sy x 1 / 2)
    a->row(0)[0] = 128;
    a->row(0)[1] = 0;
    alpha.p.paint.images[static_cast<int>(PaintImage::Alpha)] = std::move(a);
    alpha.p.at(4, 4);
    EXPECT_EQ(alpha.p.colourAlpha(2, 2, 3), 127); // column 0 -> alpha column 0
    EXPECT_EQ(alpha.p.colourAlpha(2, 4, 3), 0);   // column 2 -> alpha column 1
}

TEST(Effects, BitmapPaintRefusesWithoutImages)
{
    BitmapFixture notLoaded;
    notLoaded.p.paint.imagesLoaded = 0;
    const auto before = snapshot(notLoaded.p.m);
    EXPECT_EQ(notLoaded.p.at(4, 4).refusal, kBitmapPaintNotLoadedText);
    EXPECT_EQ(snapshot(notLoaded.p.m), before);

    BitmapFixture unused;
    unused.p.paint.useImage = {};
    EXPECT_EQ(unused.p.at(4, 4).refusal, kBitmapPaintNoImageText);
    // Flagged but absent (a paint edited by hand): nothing to stamp either.
    BitmapFixture absent;
    absent.p.paint.images = {};
    EXPECT_EQ(absent.p.at(4, 4).refusal, kBitmapPaintNoImageText);
    EXPECT_EQ(snapshot(absent.p.m), before);

    // The images are read from the paint's paths on use: Colour as 24-bit colour,
    // the others as 8-bit grey whatever the file holds. A used image that cannot be
    // read leaves the paint unloaded, so its dabs refuse.
    test::TempDir dir;
    CDIB grey;
    grey.createGrey(3, 2);
    grey.fill(90);
    ASSERT_TRUE(ImageLibrary().saveBitmap(grey, dir / "grey.png").ok());
    Paint loaded;
    loaded.effectId = kBitmapPaintEffectId;
    loaded.useImage[static_cast<int>(PaintImage::Colour)] = 1;
    loaded.useImage[static_cast<int>(PaintImage::Bump)] = 1;
    loaded.colourPath = loaded.bumpPath = (dir / "grey.png").string();
    ASSERT_TRUE(loadBitmapPaintImages(loaded, ImageLibrary()));
    EXPECT_TRUE(loaded.imagesLoaded);
    ASSERT_TRUE(loaded.image(PaintImage::Colour));
    EXPECT_EQ(loaded.image(PaintImage::Colour)->bitsPerPixel(), 24);
    EXPECT_EQ(loaded.image(PaintImage::Bump)->bitsPerPixel(), 8);
    EXPECT_EQ(loaded.image(PaintImage::Colour)->row(1)[2 * 3], 90);

    Paint missing;
    missing.effectId = kBitmapPaintEffectId;
    missing.useImage[static_cast<int>(PaintImage::Colour)] = 1;
    missing.colourPath = "/nonexistent/dir/stone.png";
    EXPECT_FALSE(loadBitmapPaintImages(missing, ImageLibrary()));
    EXPECT_FALSE(missing.imagesLoaded);

    // A bare file name (as the starter set's stamp paint has) is found in the
    // program's home directory, where the data files are.
    test::IsolatedHome home;
    home.use();
    ASSERT_TRUE(ImageLibrary().saveBitmap(grey, home.home() / "starter-tiles.png").ok());
    Paint starter;
    starter.effectId = kBitmapPaintEffectId;
    starter.useImage[static_cast<int>(PaintImage::Colour)] = 1;
    starter.colourPath = "starter-tiles.png";
    EXPECT_TRUE(loadBitmapPaintImages(starter, ImageLibrary()));
}

// The clone copies the source's current layers at the offset fixed by the first dab,
// wrapped into the source's map, weighting the alpha by the source's opacity.
TEST(Effects, CloneCopiesFromTheSourceAtTheFirstDabsOffset)
{
    std::vector<Material> materials(3);
    setUpMaterial(materials[1], 8, 8, {3, 3, 0, 0, 0});
    setUpMaterial(materials[2], 4, 4, {3, 2, 0, 0, 0}); // Bump has only its base layer
    Material& source = materials[2];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* px = texel(source, MapType::Colour, 2, x, y);
            px[0] = static_cast<std::uint8_t>(10 * x + y);
            alphaAt(source, MapType::Colour, 2, x, y) = x == 1 ? 128 : 255;
            *texel(source, MapType::Bump, 1, x, y) = static_cast<std::uint8_t>(100 + x);
        }
    EffectPainter p(1, 1, kColourOnly, 0);
    p.context.materials = materials;
    p.context.clone.active = true;
    p.dab.paintsMap = {false, false, false, false, false}; // the clone's switches decide, not the paint's
    Material& target = materials[1];

    EXPECT_EQ(p.at(5, 5, 1, &target).refusal, kNoCloneSourceText);
    p.context.clone.source = CloneSource{2, fractionOfTexel(1, 4), fractionOfTexel(2, 4)};
    p.context.clone.mapTypes = {true, true, false, false, false};
    p.setRadius(3);
    p.at(5, 5, 1, &target); // offset (5 - 1, 5 - 2) = (4, 3)
    EXPECT_EQ(texel(target, MapType::Colour, 2, 5, 5)[0], 12);
    EXPECT_EQ(texel(target, MapType::Colour, 2, 3, 6)[0], 3 * 10 + 3); // (-1, 3) wraps to (3, 3)
    EXPECT_EQ(texel(target, MapType::Colour, 2, 7, 7)[0], 3 * 10 + 0); // (3, 4) wraps to (3, 0)
    // Source alpha 128 on the layer above its base: 0 + ((255 x 65280 >> 16) x 128 >> 8) = 127.
    EXPECT_EQ(alphaAt(target, MapType::Colour, 2, 5, 5), 127);
    EXPECT_EQ(alphaAt(target, MapType::Colour, 2, 6, 5), 253); // (254 x 255) >> 8
    // The source's Bump is its base layer, opaque wherever it is read.
    EXPECT_EQ(*texel(target, MapType::Bump, 2, 5, 5), 101);
    EXPECT_EQ(alphaAt(target, MapType::Bump, 2, 5, 5), 253);

    // A deleted source material counts as no source.
    p.context.clone.source->materialIndex = 7;
    EXPECT_EQ(p.at(5, 5, 1, &target).refusal, kNoCloneSourceText);
}

// Every effect id through the dispatcher on the same small fixture, twice: on the
// base layers (the four that need a layer beneath refuse and change nothing) and on
// the layers above (every effect paints only the map types the paint touches, and
// Undo restores every texel).
TEST(Effects, EveryIdDispatchesRefusesOrPaintsAndUndoes)
{
    std::vector<std::int32_t> ids = {0, 77, -3, kBitmapPaintEffectId};
    for (const EffectInfo& info : effectList())
        ids.push_back(static_cast<std::int32_t>(info.id));
    for (std::int32_t id : ids) {
        SCOPED_TRACE(testing::Message() << "effect " << id);
        const EffectId effect = dispatchedEffect(id);
        const EffectInfo* info = findEffect(static_cast<std::int32_t>(effect));
        for (bool onBase : {true, false}) {
            SCOPED_TRACE(onBase ? "base layers" : "upper layers");
            Scene scene;
            test::setUpScene(scene, 12, 10, {onBase ? 2 : 4, onBase ? 2 : 4, 3, 3, 3});
            Material& m = scene.materials[1];
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) // a pattern to read beneath, with some alpha
                    for (int k = 1; k < m.stack(MapType::Colour).layerCount; ++k) {
                        std::uint8_t* px = texel(m, MapType::Colour, k, x, y);
                        px[0] = static_cast<std::uint8_t>(x * 20);
                        px[1] = static_cast<std::uint8_t>(y * 25);
                        alphaAt(m, MapType::Colour, k, x, y) = static_cast<std::uint8_t>(k == 1 ? 255 : x * 20);
                    }
            compositeWholeMap(m);
            BitmapFixture bitmap;
            Paint& paint = bitmap.p.paint;
            paint.effectId = id;
            paint.bitmapPaint = id == kBitmapPaintEffectId;
            paint.specialA = 40;
            paint.specialB = 90;
            paint.dirtiness = 30;
            paint.bumpOn = 1;
            if (paint.isBitmapPaint()) {
                paint.useImage[static_cast<int>(PaintImage::Bump)] = 1;
                auto bump = std::make_unique<CDIB>();
                bump->createGrey(3, 3);
                bump->fill(200);
                paint.images[static_cast<int>(PaintImage::Bump)] = std::move(bump);
            }
            EffectContext context = bitmap.p.context;
            EffectState state;
            DabRandom random(11);
            UndoBuffer undo;
            ASSERT_TRUE(undo.allocate(1));
            const auto mask = test::flatMask(3, 200);
            DabInput dab;
            dab.mask = mask;
            dab.radius = 3;
            for (MapType type : kPaintingOrder)
                dab.paintsMap[index(type)] = paint.touches(type);
            const auto before = snapshot(m);
            auto otherTypes = [&] {
                std::vector<std::uint8_t> bytes;
                for (MapType type : {MapType::Opacity, MapType::SelfIllum, MapType::Shininess})
                    for (int k = 0; k < m.stack(type).layerCount; ++k) {
                        const CDIB& image = *m.stack(type).images[k];
                        bytes.insert(bytes.end(), image.bits(), image.bits() + image.byteSize());
                    }
                return bytes;
            };
            const auto othersBefore = otherTypes();
            bool painted = false;
            for (int n = 1; n <= 3; ++n) {
                dab.dabIndex = n;
                dab.u = fractionOfTexel(3 + 2 * n, 12);
                dab.v = fractionOfTexel(4, 10);
                const DispatchResult r = dispatchDab(m, 1, dab, context, state, random, &undo);
                EXPECT_EQ(r.effect, effect);
                if (onBase && info && info->needsLayerBeneath) {
                    EXPECT_EQ(r.refusal, baseLayerRefusal(effect, MapType::Colour));
                } else {
                    EXPECT_FALSE(r.refusal.has_value()) << *r.refusal;
                }
                painted |= r.dab.painted;
            }
            EXPECT_EQ(otherTypes(), othersBefore);
            if (onBase && info && info->needsLayerBeneath) {
                EXPECT_EQ(snapshot(m), before);
                continue;
            }
            EXPECT_TRUE(painted);
            undo.undo(scene);
            EXPECT_EQ(snapshot(m), before);
        }
    }
}

// Paint records from files may hold any value: every effect takes special values
// far outside 0..255, dirtiness past 255 and stamp scales of 0, below 0 or not a
// number, and bitmap images of 1 x 1 or of sizes that do not match, without reading
// outside a layer (the sanitizer builds check that) and without dividing by zero.
TEST(Effects, HostileParametersPaintWithinTheLayers)
{
    const std::int32_t specials[] = {0, 1, 255, 256, -1, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
    const float scales[] = {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1e-30f, 1e30f,
                            std::numeric_limits<float>::infinity()};
    std::vector<std::int32_t> ids = {kBitmapPaintEffectId};
    for (const EffectInfo& info : effectList())
        ids.push_back(static_cast<std::int32_t>(info.id));
    for (std::int32_t id : ids)
        for (std::size_t i = 0; i < std::size(specials); ++i) {
            SCOPED_TRACE(testing::Message() << "effect " << id << ", special " << specials[i]);
            BitmapFixture f;
            f.p.paint.effectId = id;
            f.p.paint.specialA = specials[i];
            f.p.paint.specialB = specials[(i + 3) % std::size(specials)];
            f.p.dab.dirtiness = 1000;
            f.p.dab.strength = 9999;
            f.p.dab.brushDabCount = -1;
            f.p.context.bitmapPaintScale = scales[i % std::size(scales)];
            auto one = std::make_unique<CDIB>();
            one->createGrey(1, 1);
            f.p.paint.useImage[static_cast<int>(PaintImage::Alpha)] = 1;
            f.p.paint.images[static_cast<int>(PaintImage::Alpha)] = std::move(one);
            bool painted = false;
            for (int n = 1; n <= 3; ++n) {
                const DispatchResult r = f.p.at(n == 2 ? 0 : 7, n == 3 ? 7 : 0, n);
                EXPECT_FALSE(r.refusal.has_value());
                painted |= r.dab.painted;
            }
            EXPECT_TRUE(painted);
        }
}

} // namespace
} // namespace daub
