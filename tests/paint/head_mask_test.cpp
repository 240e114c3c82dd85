#include "paint/head_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace daub {
namespace {

Brush generated(int shape, int xSize, int ySize, int feathering, int rotation = 0)
{
    Brush b;
    b.headType = static_cast<int>(HeadType::Generated);
    b.shape = shape;
    b.xSize = xSize;
    b.ySize = ySize;
    b.feathering = feathering;
    b.rotation = rotation;
    return b;
}
constexpr int kCircle = static_cast<int>(HeadShape::Circle);
constexpr int kRect = static_cast<int>(HeadShape::Rectangle);

// Prints the mask as rows of hex pairs, for failure messages.
std::string dump(const HeadMask& m)
{
    std::string s;
    char buf[4];
    for (int y = 0; y < m.dimension(); ++y) {
        for (int x = 0; x < m.dimension(); ++x) {
            std::snprintf(buf, sizeof buf, "%02x", m.entry(x, y));
            s += buf;
        }
        s += '\n';
    }
    return s;
}

TEST(HeadMask, SizeFollowsTheScaleAndRowsArePaddedWithZeros)
{
    for (int scale = 0; scale <= 5; ++scale) {
        const HeadMask m(generated(kRect, 31, 31, 0), scale);
        const int s = std::clamp(scale, 1, 4); // out-of-range scales are clamped
        EXPECT_EQ(m.radius(), 15 * s);
        EXPECT_EQ(m.dimension(), 30 * s + 1);
        EXPECT_EQ(m.stride() % 4, 0u);
        ASSERT_EQ(m.bytes().size(), m.stride() * static_cast<std::size_t>(m.dimension()));
        for (int y = 0; y < m.dimension(); ++y)
            for (std::size_t x = static_cast<std::size_t>(m.dimension()); x < m.stride(); ++x)
                ASSERT_EQ(m.row(y)[x], 0) << "padding of row " << y;
    }
}

// A 31-wide square at scale 1 has A = 31 / 31 = 1, so level t draws the square of
// half-width t; drawn from the outside in, each texel keeps the level of its ring
// (Chebyshev distance from the centre). With feathering 4 the core reaches
// r - F = 11 and the rim falls by 255 / 4 = 63.75 per level: 191, 127, 63, 0.
TEST(HeadMask, FeatheredSquareFallsOffRingByRing)
{
    const HeadMask m(generated(kRect, 31, 31, 4), 1);
    const int expected[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 191, 127, 63, 0};
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(m.entry(x, y), expected[std::max(std::abs(x - 15), std::abs(y - 15))])
                << "at " << x << "," << y << "\n" << dump(m);
}

TEST(HeadMask, NoFeatheringGivesAHardEdgedHead)
{
    // 10 texels wide: A = 10/31, the outer square's half-width 4.84; truncation
    // toward zero keeps columns -4..4 of the centre, a 9-texel square of 255.
    const HeadMask m(generated(kRect, 10, 10, 0), 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            const bool inside = std::abs(x - 15) <= 4 && std::abs(y - 15) <= 4;
            ASSERT_EQ(m.entry(x, y), inside ? 255 : 0) << x << "," << y << "\n" << dump(m);
        }
}

// A circle of size 4 at scale 1 has rings of at most 4/31 x 15 = 1.94 texels: every
// ring point truncates into the centre 3 x 3. Without feathering all of it is 255.
// With feathering 4 the outermost ring (value 0) is drawn last and overwrites all
// eight neighbours, while the centre keeps the value of the last ring small enough
// to land in it (radius 7.5, inside the hard core): outer rings win.
TEST(HeadMask, SmallCircleShowsThatOuterRingsWin)
{
    const HeadMask hard(generated(kCircle, 4, 4, 0), 1);
    const HeadMask soft(generated(kCircle, 4, 4, 4), 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            const bool centre3x3 = std::abs(x - 15) <= 1 && std::abs(y - 15) <= 1;
            ASSERT_EQ(hard.entry(x, y), centre3x3 ? 255 : 0) << x << "," << y << "\n" << dump(hard);
            ASSERT_EQ(soft.entry(x, y), (x == 15 && y == 15) ? 255 : 0) << x << "," << y << "\n" << dump(soft);
        }
}

TEST(HeadMask, CircleIsRoundAndSymmetric)
{
    // 21 texels across at scale 2 with feathering: the centre is full, the corners
    // of the bounding square are empty, and the head is mirror-symmetric up to the
    // one texel that truncation toward zero adds on the centre lines.
    const HeadMask m(generated(kCircle, 21, 21, 3), 2);
    const int r = m.radius();
    EXPECT_EQ(m.footprint(0, 0), 255);
    EXPECT_GT(m.footprint(10, 0), 0);
    EXPECT_GT(m.footprint(0, -10), 0);
    // radius 42/61 x 30 = 20.7: (12, 12) lies inside, (16, 16) outside
    EXPECT_GT(m.footprint(12, 12), 0);
    EXPECT_GT(m.footprint(-12, -12), 0);
    EXPECT_EQ(m.footprint(16, 16), 0);
    EXPECT_EQ(m.footprint(-16, -16), 0);
    EXPECT_EQ(m.footprint(r, r), 0);
    int filled = 0;
    for (int y = 0; y < m.dimension(); ++y)
        for (int x = 0; x < m.dimension(); ++x)
            filled += m.entry(x, y) > 0;
    // A disc of radius ~21 texels: pi x 21^2 = 1385.
    EXPECT_NEAR(filled, 1385, 200) << dump(m);
}

TEST(HeadMask, RotationTurnsTheHeadAboutItsCentre)
{
    // A 31 x 3 bar: rows 14..16 of the head.
    const HeadMask flat(generated(kRect, 31, 3, 0, 0), 1);
    for (int x = 0; x < 31; ++x) {
        EXPECT_EQ(flat.entry(x, 13), 0);
        EXPECT_EQ(flat.entry(x, 15), 255);
        EXPECT_EQ(flat.entry(x, 17), 0);
    }
    // Turned 90 degrees it stands in columns 14..16 (the float angle leaves a hair
    // of cosine, so the very ends may truncate one texel short).
    const HeadMask upright(generated(kRect, 31, 3, 0, 90), 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            if (std::abs(x - 15) > 1) {
                ASSERT_EQ(upright.entry(x, y), 0) << x << "," << y << "\n" << dump(upright);
            } else if (y >= 1 && y <= 29) {
                ASSERT_EQ(upright.entry(x, y), 255) << x << "," << y << "\n" << dump(upright);
            }
        }
    // Turned 45 degrees it lies along the diagonal that runs down and to the right
    // (column and row grow together), not the other one.
    const HeadMask diagonal(generated(kRect, 31, 3, 0, 45), 1);
    for (int k = -10; k <= 10; ++k)
        EXPECT_EQ(diagonal.entry(15 + k, 15 + k), 255) << k << "\n" << dump(diagonal);
    for (int k = 3; k <= 10; ++k) {
        EXPECT_EQ(diagonal.entry(15 + k, 15 - k), 0) << k;
        EXPECT_EQ(diagonal.entry(15 - k, 15 + k), 0) << k;
    }
}

TEST(HeadMask, FootprintFlipsRowsAgainstTheTexture)
{
    // Texel offset (dx, dy) reads column dx + r, row r - dy: positive dy is above
    // the centre row in the mask.
    Brush b;
    b.headType = static_cast<int>(HeadType::Bristle);
    b.head.fill(0);
    b.head[2 * kStoredHeadSide + 20] = 99; // row 2, column 20
    const HeadMask m(b, 1);
    EXPECT_EQ(m.footprint(20 - 15, 15 - 2), 99);
    EXPECT_EQ(m.footprint(20 - 15, 2 - 15), 0);
}

// Stored head h[j][i] = 4 (i + j), a plane: enlarging a plane bilinearly gives a
// plane, so the expected values are exact and simple at every scale.
Brush planeHead()
{
    Brush b;
    b.headType = static_cast<int>(HeadType::Bitmap);
    for (int j = 0; j < kStoredHeadSide; ++j)
        for (int i = 0; i < kStoredHeadSide; ++i)
            b.head[static_cast<std::size_t>(j) * kStoredHeadSide + i] = static_cast<std::uint8_t>(4 * (i + j));
    return b;
}

TEST(HeadMask, StoredHeadsAtEveryScale)
{
    const Brush b = planeHead();
    const HeadMask s1(b, 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(s1.entry(x, y), b.head[static_cast<std::size_t>(y) * 31 + x]) << "scale 1 is the head itself";

    // Scale 2 averages 2 x 2 neighbours: (4 (i+j) x 4 + 8a + 8b) / 4 = 2 (x + y).
    const HeadMask s2(b, 2);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(s2.entry(x, y), 2 * (x + y)) << "scale 2 at " << x << "," << y;

    // Scale 4 with weight 1/4: 4 (i + j) + fx + fy = x + y, also on the last row and
    // column, where the missing neighbour has weight 0.
    const HeadMask s4(b, 4);
    for (int y = 0; y < 121; ++y)
        for (int x = 0; x < 121; ++x)
            ASSERT_EQ(s4.entry(x, y), x + y) << "scale 4 at " << x << "," << y;

    // Scale 3 with weight 0.33333334: 4 (i + j) + 4 (fx + fy) / 3, truncated; the
    // single-precision weight may land a hair either side of a whole number.
    const HeadMask s3(b, 3);
    for (int y = 0; y < 91; ++y)
        for (int x = 0; x < 91; ++x) {
            const int exact = 4 * (x / 3 + y / 3) + 4 * (x % 3 + y % 3) / 3;
            ASSERT_NEAR(s3.entry(x, y), exact, 1) << "scale 3 at " << x << "," << y;
        }
    EXPECT_EQ(s3.entry(90, 90), 240);
    EXPECT_EQ(s3.entry(0, 0), 0);
}

TEST(HeadMask, ScaleTwoDoublesAStoredDot)
{
    // One full texel at (10, 10): at scale 2 its 2 x 2 block (20..21) is full and the
    // odd texels on either side average it with its zero neighbours.
    Brush b;
    b.head.fill(0);
    b.head[10 * 31 + 10] = 255;
    const HeadMask m(b, 2);
    EXPECT_EQ(m.entry(20, 20), 255);
    EXPECT_EQ(m.entry(19, 20), 127); // (0 + 255 + 0 + 255) / 4
    EXPECT_EQ(m.entry(19, 19), 63);  // (0 + 0 + 0 + 255) / 4
    EXPECT_EQ(m.entry(21, 20), 127); // (255 + 0 + 255 + 0) / 4
    EXPECT_EQ(m.entry(21, 21), 63);
    EXPECT_EQ(m.entry(22, 20), 0);
    EXPECT_EQ(m.entry(18, 20), 0);
}

struct AbsurdBrush {
    const char* fault;
    int shape, xSize, ySize, feathering, rotation, headType;
};

// Values a damaged file could hold. Each must give a mask of the scale's size in
// bounded time without touching memory outside it (run under the sanitizers).
class AbsurdBrushes : public ::testing::TestWithParam<AbsurdBrush> {};

TEST_P(AbsurdBrushes, GiveAMaskOfTheScaleSize)
{
    const AbsurdBrush& a = GetParam();
    Brush b = generated(a.shape, a.xSize, a.ySize, a.feathering, a.rotation);
    b.headType = a.headType;
    for (int scale = 1; scale <= 4; ++scale) {
        const HeadMask m(b, scale);
        EXPECT_EQ(m.dimension(), 30 * scale + 1) << a.fault;
    }
}

constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    Table, AbsurdBrushes,
    ::testing::Values(AbsurdBrush{"size 0 circle", kCircle, 0, 0, 4, 0, 0},
                      AbsurdBrush{"size 0 square", kRect, 0, 0, 4, 0, 0},
                      AbsurdBrush{"size 100000 circle", kCircle, 100000, 100000, 4, 0, 0},
                      AbsurdBrush{"size 100000 square, turned", kRect, 100000, 100000, 4, 33, 0},
                      AbsurdBrush{"largest sizes", kRect, kMaxInt, kMaxInt, kMaxInt, kMaxInt, 0},
                      AbsurdBrush{"smallest sizes", kRect, kMinInt, kMinInt, kMinInt, kMinInt, 0},
                      AbsurdBrush{"negative sizes circle", kCircle, -10, -10, -4, -720, 0},
                      AbsurdBrush{"unknown shape", 7, 10, 10, 4, 0, 0},
                      AbsurdBrush{"unknown head type", kCircle, 10, 10, 4, 0, -3}));

TEST(HeadMask, AbsurdValuesGiveSensibleHeads)
{
    // Size 0: every point lands on the centre; without feathering it is one dot.
    HeadMask m(generated(kCircle, 0, 0, 0), 1);
    EXPECT_EQ(m.footprint(0, 0), 255);
    EXPECT_EQ(m.footprint(1, 0), 0);
    EXPECT_EQ(std::count_if(m.bytes().begin(), m.bytes().end(), [](std::uint8_t v) { return v != 0; }), 1);

    // Size 100000: the square covers the whole head at every level, so the last,
    // innermost level (full strength) fills it.
    m.build(generated(kRect, 100000, 100000, 4), 4);
    for (int y = 0; y < m.dimension(); ++y)
        for (int x = 0; x < m.dimension(); ++x)
            ASSERT_EQ(m.entry(x, y), 255) << x << "," << y;

    // Feathering wider than the radius: soft all the way in; the centre reaches only
    // 255 x r / F = 255 x 15 / 100 = 38.
    m.build(generated(kRect, 31, 31, 100), 1);
    EXPECT_EQ(m.footprint(0, 0), 38);
    EXPECT_LT(m.footprint(10, 0), m.footprint(5, 0));

    // Negative sizes draw no square but the innermost level's single centre point.
    m.build(generated(kRect, -10, -10, 4), 1);
    EXPECT_EQ(m.footprint(0, 0), 255);
    EXPECT_EQ(std::count_if(m.bytes().begin(), m.bytes().end(), [](std::uint8_t v) { return v != 0; }), 1);
}

TEST(HeadMask, RebuildingReplacesTheWholeMask)
{
    HeadMask m(generated(kRect, 100000, 100000, 0), 4);
    m.build(generated(kRect, 4, 4, 0), 1);
    EXPECT_EQ(m.dimension(), 31);
    EXPECT_EQ(m.footprint(10, 10), 0);
    m.build(generated(kRect, 4, 4, 0), 3);
    EXPECT_EQ(m.footprint(40, 40), 0);
}

TEST(HeadMask, DefaultBrushPaintsASoftSquare)
{
    const HeadMask m; // the default brush at scale 1
    EXPECT_EQ(m.footprint(0, 0), 255);
    EXPECT_EQ(m.footprint(15, 15), 0);
    // Stored head of the default brush equals its generated square at scale 1.
    const Brush def = makeDefaultBrush();
    EXPECT_EQ(def.headType, static_cast<int>(HeadType::Bristle));
    const HeadMask fromFields(generated(def.shape, def.xSize, def.ySize, def.feathering), 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(m.entry(x, y), fromFields.entry(x, y));
    EXPECT_LT(fromFields.footprint(4, 0), 255); // the rim is soft
}

} // namespace
} // namespace daub
