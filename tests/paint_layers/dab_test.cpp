#include "paint/dab.h"
#include "paint/dab_engine.h"

#include "tests/paint_layers/layer_fixtures.h"
#include "tests/paint_layers/reference_paint.h"

#include <gtest/gtest.h>

#include <random>

namespace daub {
namespace {

using test::alphaAt;
using test::flatMask;
using test::setUpMaterial;
using test::snapshot;
using test::texel;

DabInput colourDab(const std::vector<std::uint8_t>& mask, int r, std::uint16_t u, std::uint16_t v)
{
    DabInput dab;
    dab.mask = mask;
    dab.radius = r;
    dab.u = u;
    dab.v = v;
    dab.targets.blue = 10;
    dab.targets.green = 20;
    dab.targets.red = 30;
    return dab;
}

// A dab at u = v = 0 with r = 15 lands only on the first 16 rows and columns; the
// corner texel takes the 16 x 16 hits of every offset clamped onto it and so is
// covered most, an inner texel once.
TEST(DefaultDab, DabAtTheOriginPilesUpOnTheCornerAndStaysInside)
{
    Material m;
    setUpMaterial(m, 64, 32, {3, 0, 0, 0, 0});
    const auto mask = flatMask(15, 255);
    DabInput dab = colourDab(mask, 15, 0, 0);
    dab.strength = 31; // w = 255 x 32: one hit gives alpha 31
    DabRandom random;
    const DabResult result = applyDefaultDab(m, dab, random);

    ASSERT_TRUE(result.painted);
    EXPECT_EQ(result.texels, (TexelRect{0, 15, 0, 15}));
    EXPECT_EQ(result.ua, 0);
    EXPECT_EQ(result.ub, 16 * 65536 / 64);
    EXPECT_EQ(result.vb, 16 * 65536 / 32);
    EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 15, 15), 31);
    EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 0, 5), 220); // 16 hits along x
    EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 0, 0), 247); // 256 hits: as far as w / 65536 can push
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x > 15 || y > 15) {
                ASSERT_EQ(alphaAt(m, MapType::Colour, 2, x, y), 0) << x << "," << y;
            }
        }
    }
    // The first hit takes the target outright; later ones blend toward the same value.
    EXPECT_EQ(texel(m, MapType::Colour, 2, 0, 0)[2], 30);
}

// One dab from alpha 0 with coverage w = m x (S + 1): the value is the target at
// once, however weak w is; the alpha grows by 255 x w >> 16.
TEST(DefaultDab, FirstHitTakesTheTargetAndAlphaGrowsByCoverage)
{
    struct Case {
        std::uint8_t mask;
        int strength;
        int expectAlpha;
    };
    const Case cases[] = {
        {255, 255, 254}, // w = 65280: 254, never 255 from one dab
        {1, 0, 0},       // w = 1: alpha stays 0, yet the value is the target
        {128, 127, 63},  // w = 16384: 255/4
        {255, 0, 0},     // w = 255
    };
    for (const Case& c : cases) {
        Material m;
        setUpMaterial(m, 1, 1, {3, 0, 0, 0, 0});
        const auto mask = flatMask(0, c.mask);
        DabInput dab = colourDab(mask, 0, 0, 0);
        dab.strength = c.strength;
        DabRandom random;
        applyDefaultDab(m, dab, random);
        const std::uint8_t* p = texel(m, MapType::Colour, 2, 0, 0);
        EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 0, 0), c.expectAlpha) << int(c.mask) << "/" << c.strength;
        EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{10, 20, 30})) << int(c.mask) << "/" << c.strength;
    }
}

// Over existing paint the value moves by (t - c) x w >> 16, an arithmetic shift of a
// signed product, so moving down rounds toward the target.
TEST(DefaultDab, ValueBlendShiftsTheSignedDifference)
{
    Material m;
    setUpMaterial(m, 1, 1, {2, 0, 0, 0, 0}); // the base: 128, alpha 255
    const auto mask = flatMask(0, 255);
    DabInput dab = colourDab(mask, 0, 0, 0);
    dab.strength = 127; // w = 32640
    DabRandom random;
    applyDefaultDab(m, dab, random);
    const std::uint8_t* p = texel(m, MapType::Colour, 1, 0, 0);
    // 128 + (-118 x 32640 >> 16) = 128 + floor(-58.77) = 69; -108 -> 74; -98 -> 79.
    EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{69, 74, 79}));
    EXPECT_EQ(alphaAt(m, MapType::Colour, 1, 0, 0), 255);
}

// The mask's row r - dy paints texel row cy + dy: a mask with only its top row set
// paints the dab's bottom storage row (the head is flipped against the map).
TEST(DefaultDab, MaskIsAddressedTopToBottomFlipped)
{
    Material m;
    setUpMaterial(m, 8, 8, {3, 0, 0, 0, 0});
    std::vector<std::uint8_t> mask(9, 0);
    mask[0] = mask[1] = mask[2] = 255; // top row of a 3x3 head
    DabInput dab = colourDab(mask, 1, 4 * 8192, 4 * 8192); // centre texel (4, 4)
    DabRandom random;
    const DabResult result = applyDefaultDab(m, dab, random);
    EXPECT_EQ(result.texels, (TexelRect{3, 5, 4, 5})); // the centre, then row 5
    for (int x = 3; x <= 5; ++x) {
        EXPECT_EQ(alphaAt(m, MapType::Colour, 2, x, 5), 254);
        EXPECT_EQ(alphaAt(m, MapType::Colour, 2, x, 3), 0);
    }
}

// Wash paints only where the current Bump layer is at most the level, highlight only
// where it is at least the level. The bump map here is 0 on the left half, 10 right.
TEST(DefaultDab, WashAndHighlightFollowTheCurrentBumpLayer)
{
    struct Case {
        AreaMode mode;
        int level;
        bool left, right;
    };
    const Case cases[] = {
        {AreaMode::Wash, 0, true, false},      // only texels whose bump is 0
        {AreaMode::Highlight, 0, true, true},  // nothing is below 0
        {AreaMode::Highlight, 10, false, true},
        {AreaMode::Wash, 10, true, true},
        {AreaMode::Everywhere, 200, true, true},
    };
    for (const Case& c : cases) {
        Material m;
        setUpMaterial(m, 4, 1, {3, 2, 0, 0, 0});
        for (int x = 0; x < 4; ++x)
            *texel(m, MapType::Bump, 1, x, 0) = x < 2 ? 0 : 10;
        const auto mask = flatMask(2, 255);
        DabInput dab = colourDab(mask, 2, 2 * 16384, 0);
        dab.areaMode = c.mode;
        dab.level = c.level;
        DabRandom random;
        const DabResult result = applyDefaultDab(m, dab, random);
        EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 0, 0) != 0, c.left) << static_cast<int>(c.mode) << "/" << c.level;
        EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 3, 0) != 0, c.right) << static_cast<int>(c.mode) << "/" << c.level;
        // Skipped texels still count in the dirty rectangle.
        EXPECT_EQ(result.texels, (TexelRect{0, 3, 0, 0}));
    }
}

// Only map types whose paint flag is on and whose current layer is 1 or more are
// painted, and only that current layer.
TEST(DefaultDab, PaintsOnlyTheCurrentLayerOfFlaggedMapTypes)
{
    Material m;
    setUpMaterial(m, 4, 4, {3, 3, 2, 2, 2});
    m.currentLayer[index(MapType::Opacity)] = 0; // flagged, but nothing current
    const auto before = snapshot(m);
    const auto mask = flatMask(1, 255);
    DabInput dab = colourDab(mask, 1, 32768, 32768);
    dab.paintsMap = {false, true, true, false, false}; // Bump and Opacity
    dab.targets.bump = 7;
    DabRandom random;
    applyDefaultDab(m, dab, random);
    EXPECT_EQ(*texel(m, MapType::Bump, 2, 2, 2), 7);
    EXPECT_EQ(*texel(m, MapType::Bump, 1, 2, 2), 128); // the layer below is untouched
    EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 2, 2), 0);
    EXPECT_EQ(alphaAt(m, MapType::Opacity, 1, 2, 2), 255);
    EXPECT_EQ(*texel(m, MapType::Opacity, 1, 2, 2), 0);

    // All flags off: nothing at all changes.
    Material n;
    setUpMaterial(n, 4, 4, {3, 3, 2, 2, 2});
    dab.paintsMap = {};
    EXPECT_FALSE(applyDefaultDab(n, dab, random).painted);
    EXPECT_EQ(snapshot(n), before);
}

// The brush's dab count stops the stroke: dab 6 of a 5-dab brush paints nothing.
TEST(DefaultDab, DabCountLimitStopsPainting)
{
    Material m;
    setUpMaterial(m, 8, 8, {3, 0, 0, 0, 0});
    const auto before = snapshot(m);
    const auto mask = flatMask(1, 255);
    DabInput dab = colourDab(mask, 1, 0, 0);
    dab.brushDabCount = 5;
    dab.dabIndex = 6;
    DabRandom random;
    EXPECT_FALSE(applyDefaultDab(m, dab, random).painted);
    EXPECT_EQ(snapshot(m), before);
    dab.dabIndex = 5;
    EXPECT_TRUE(applyDefaultDab(m, dab, random).painted);
    dab.brushDabCount = -7; // unlimited
    dab.dabIndex = 1000;
    EXPECT_TRUE(applyDefaultDab(m, dab, random).painted);
}

// Dirt moves the three colour channels by one shared k, so a grey target stays grey.
TEST(DefaultDab, DirtinessVariesColourChannelsTogether)
{
    Material m;
    setUpMaterial(m, 16, 16, {3, 0, 0, 0, 0});
    const auto mask = flatMask(7, 255);
    DabInput dab = colourDab(mask, 7, 32768, 32768);
    dab.targets = {100, 100, 100};
    dab.dirtiness = 255;
    DabRandom random(7);
    applyDefaultDab(m, dab, random);
    bool varied = false;
    for (int y = 1; y < 16; ++y)
        for (int x = 1; x < 16; ++x) {
            const std::uint8_t* p = texel(m, MapType::Colour, 2, x, y);
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[1], p[2]);
            varied |= p[0] != 100;
        }
    EXPECT_TRUE(varied);
}

// Hostile inputs: a mask shorter than its radius says, a huge radius, a layer of the
// wrong size. Nothing is painted and nothing is read or written outside the data.
TEST(DefaultDab, RefusesMasksAndLayersThatDoNotFit)
{
    Material m;
    setUpMaterial(m, 8, 8, {3, 0, 0, 0, 0});
    DabRandom random;
    const auto shortMask = flatMask(2, 255);
    DabInput dab = colourDab(shortMask, 3, 0, 0);
    EXPECT_FALSE(applyDefaultDab(m, dab, random).painted);
    dab.radius = -1;
    EXPECT_FALSE(applyDefaultDab(m, dab, random).painted);
    dab.radius = 100000;
    EXPECT_FALSE(applyDefaultDab(m, dab, random).painted);

    m.stack(MapType::Colour).alphas[2]->createGrey(4, 4);
    const auto mask = flatMask(3, 255);
    dab = colourDab(mask, 3, 0, 0);
    EXPECT_FALSE(applyDefaultDab(m, dab, random).painted);
    // A head far bigger than the map clamps every texel into it.
    Material tiny;
    setUpMaterial(tiny, 2, 3, {3, 0, 0, 0, 0});
    const auto big = flatMask(60, 255);
    dab = colourDab(big, 60, 65535, 65535);
    EXPECT_EQ(applyDefaultDab(tiny, dab, random).texels, (TexelRect{0, 1, 0, 2}));
}

// The engine against the plain reference on a random stroke: random centres (the
// borders included), soft masks, strengths, map types, area modes and dirt. Without
// dirt and area modes (plain) the dab takes its vector path, checked on wider heads.
void checkRandomStroke(bool plainDabs, int maxRadius)
{
    Material fast, plain;
    const std::array<int, kMapTypeCount> counts = {4, 3, 2, 3, 2};
    setUpMaterial(fast, 57, 23, counts);
    setUpMaterial(plain, 57, 23, counts);
    std::mt19937 gen(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    DabRandom fastRandom(99), plainRandom(99);
    for (int n = 1; n <= 60; ++n) {
        const int r = pick(0, maxRadius);
        const int d = 2 * r + 1;
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(d * d));
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x) {
                const int dist = std::max(std::abs(x - r), std::abs(y - r));
                mask[static_cast<std::size_t>(y * d + x)] =
                    static_cast<std::uint8_t>(std::max(0, 255 - dist * 40 + pick(-20, 20)));
            }
        DabInput dab;
        dab.dabIndex = n;
        dab.mask = mask;
        dab.radius = r;
        dab.u = static_cast<std::uint16_t>(n % 7 == 0 ? 0 : n % 7 == 1 ? 65535 : pick(0, 65535));
        dab.v = static_cast<std::uint16_t>(pick(0, 65535));
        for (bool& on : dab.paintsMap)
            on = pick(0, 2) != 0;
        dab.areaMode = plainDabs ? AreaMode::Everywhere : static_cast<AreaMode>(pick(0, 2));
        dab.level = pick(0, 255);
        dab.dirtiness = plainDabs || pick(0, 3) == 0 ? 0 : pick(1, 255);
        dab.strength = pick(0, 255);
        dab.targets = {static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255)),
                       static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255)),
                       static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255)),
                       static_cast<std::uint8_t>(pick(0, 255))};
        applyDefaultDab(fast, dab, fastRandom);
        test::referenceDab(plain, dab, plainRandom);
        ASSERT_EQ(snapshot(fast), snapshot(plain)) << "after dab " << n;
    }
    EXPECT_EQ(fastRandom.state(), plainRandom.state());
}

TEST(DefaultDab, MatchesThePlainReferenceOnARandomStroke) { checkRandomStroke(false, 9); }

TEST(DefaultDab, PlainDabsMatchTheReferenceOnARandomStroke) { checkRandomStroke(true, 20); }

} // namespace
} // namespace daub

namespace daub {
namespace {

// The span of a mask row is found sixteen entries at a time; every radius up to 40
// (rows shorter and longer than a step) with the covering entries at every pair of
// places, and rows of zeros, against a plain scan.
TEST(DefaultDab, MaskRowSpanFindsTheFirstAndLastCoveringEntries)
{
    for (int r = 0; r <= 40; ++r) {
        const int d = 2 * r + 1;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(d) + 32, 7); // non-zero bytes around the row
        for (int a = -1; a < d; ++a)
            for (int b = a; b < d; ++b) {
                std::fill_n(row.begin() + 16, d, std::uint8_t{0});
                if (a >= 0) {
                    row[static_cast<std::size_t>(16 + a)] = 1;
                    row[static_cast<std::size_t>(16 + b)] = 255;
                }
                int first = 99, last = 99;
                const bool covers = dab_detail::maskRowSpan(row.data() + 16 + r, r, first, last);
                ASSERT_EQ(covers, a >= 0) << "r " << r << ", " << a << ".." << b;
                if (covers) {
                    ASSERT_EQ(first, a - r) << "r " << r << ", " << a << ".." << b;
                    ASSERT_EQ(last, b - r) << "r " << r << ", " << a << ".." << b;
                }
            }
    }
}

} // namespace
} // namespace daub
