#include "paint/stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace daub {
namespace {

constexpr int kMap = 256; // a power of two: 256 fraction steps per texel

// The surface point in the middle of texel (tx, ty) of a 256 x 256 map.
SurfacePoint at(int tx, int ty, int material = 1)
{
    return SurfacePoint{tx * 256 + 128, ty * 256 + 128, material, kMap, kMap};
}

struct Texel {
    int x, y;
    bool operator==(const Texel&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Texel& t) { return os << "(" << t.x << "," << t.y << ")"; }

std::vector<Texel> texels(const DabBatch& batch, int size = kMap)
{
    std::vector<Texel> out;
    for (const Dab& d : batch.dabs)
        out.push_back({texelOfFraction(d.u, size), texelOfFraction(d.v, size)});
    return out;
}

StrokeSettings settings(SpacingMode mode, int xSpacing = 0, int ySpacing = 0, int dabCount = 0, int scale = 1,
                        bool bitmapPaint = false)
{
    Brush b;
    b.spacingMode = static_cast<int>(mode);
    b.xSpacing = xSpacing;
    b.ySpacing = ySpacing;
    b.dabCount = dabCount;
    return StrokeSettings::of(b, scale, bitmapPaint);
}

const TabletSample kMouse{};

TEST(Stroke, NaturalModeDabsOncePerMoveAtThePickedPoint)
{
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Natural), at(10, 20), kMouse, out);
    EXPECT_TRUE(out.strokeBegan);
    // A repeating texture picks beyond the map: only the low 16 bits count.
    SurfacePoint repeated = at(30, 40);
    repeated.u += 65536 * 3;
    repeated.v -= 65536;
    s.moveTo(repeated, kMouse, out);
    s.moveTo(at(30, 40), kMouse, out); // the same point again still dabs
    ASSERT_EQ(out.dabs.size(), 3u);
    EXPECT_EQ(texels(out), (std::vector<Texel>{{10, 20}, {30, 40}, {30, 40}}));
    for (std::size_t i = 0; i < out.dabs.size(); ++i) {
        EXPECT_EQ(out.dabs[i].index, static_cast<int>(i) + 1);
        EXPECT_EQ(out.dabs[i].materialIndex, 1);
    }
    EXPECT_EQ(out.dabs[1].u, out.dabs[2].u);
    EXPECT_FALSE(out.unitedRedraw);
}

TEST(Stroke, MissedPicksIssueNothingAndChangeNothing)
{
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Natural), std::nullopt, kMouse, out);
    s.moveTo(std::nullopt, kMouse, out);
    SurfacePoint noMaps = at(5, 5);
    noMaps.mapWidth = 0; // a material without maps has nowhere to paint
    s.moveTo(noMaps, kMouse, out);
    EXPECT_TRUE(out.dabs.empty());
    EXPECT_FALSE(s.active());

    // Dragging onto the model after a press beside it begins the stroke there.
    s.moveTo(at(7, 8), kMouse, out);
    ASSERT_EQ(out.dabs.size(), 1u);
    EXPECT_TRUE(out.strokeBegan);
    EXPECT_EQ(out.dabs[0].index, 1);

    // A miss in the middle of a stroke leaves its state alone.
    out.clear();
    s.moveTo(std::nullopt, kMouse, out);
    s.moveTo(at(9, 8), kMouse, out);
    ASSERT_EQ(out.dabs.size(), 1u);
    EXPECT_EQ(out.dabs[0].index, 2);
    EXPECT_FALSE(out.strokeBegan);

    // After the release nothing paints until the next press.
    s.end();
    out.clear();
    s.moveTo(at(9, 9), kMouse, out);
    EXPECT_TRUE(out.dabs.empty());
    EXPECT_EQ(s.dabIndex(), 2);
}

// Grid with spacing 10 anchored at texel 100: a texel belongs to the cell whose
// centre is nearest, ties going away from the anchor; a dab lands on the cell's
// centre, once per change of cell.
TEST(Stroke, GridModeDabsOnCellsAroundTheAnchor)
{
    for (SpacingMode mode : {SpacingMode::Auto, SpacingMode::Manual}) {
        Stroke s;
        DabBatch out;
        s.begin(settings(mode, 10, 10), at(100, 100), kMouse, out);
        s.moveTo(at(104, 100), kMouse, out); // within half a spacing: still cell 0
        s.moveTo(at(105, 100), kMouse, out); // cell 1 -> 110
        s.moveTo(at(114, 96), kMouse, out);  // still cell (1, 0)
        s.moveTo(at(95, 100), kMouse, out);  // left of the anchor: cell -1 -> 90
        s.moveTo(at(96, 100), kMouse, out);  // back in cell 0 -> 100
        s.moveTo(at(96, 125), kMouse, out);  // cell (0, 3) -> (100, 130)
        EXPECT_EQ(texels(out), (std::vector<Texel>{{100, 100}, {110, 100}, {90, 100}, {100, 100}, {100, 130}}));
        EXPECT_EQ(out.dabs.back().index, 5);
    }
}

TEST(Stroke, GridSpacingBelowOneCountsAsOne)
{
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Manual, -5, 0), at(50, 50), kMouse, out);
    s.moveTo(at(51, 50), kMouse, out);
    s.moveTo(at(53, 51), kMouse, out);
    EXPECT_EQ(texels(out), (std::vector<Texel>{{50, 50}, {51, 50}, {53, 51}}));
}

TEST(Stroke, GridDabsLandOnTheirTexelOnMapsOfAnySize)
{
    // A 3-texel-wide map: truncating texel / 3 x 65536 would name the texel before.
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Manual, 1, 1), SurfacePoint{0, 0, 1, 3, 3}, kMouse, out);
    s.moveTo(SurfacePoint{30000, 50000, 1, 3, 3}, kMouse, out); // texel (1, 2)
    EXPECT_EQ(texels(out, 3), (std::vector<Texel>{{0, 0}, {1, 2}}));
}

TEST(TexelAddressing, FractionOfATexelRoundTrips)
{
    for (int size : {1, 3, 7, 100, 256, 1000, 1023, 4096, 8192}) {
        for (int t = 0; t < size; ++t)
            ASSERT_EQ(texelOfFraction(fractionOfTexel(t, size), size), t) << "size " << size;
        // Beyond the map the fraction wraps, as a repeating texture does.
        EXPECT_EQ(texelOfFraction(fractionOfTexel(-1, size), size), size - 1) << size;
        EXPECT_EQ(texelOfFraction(fractionOfTexel(size, size), size), 0) << size;
    }
    // On a power-of-two map the fraction is the plain t x 65536 / size.
    EXPECT_EQ(fractionOfTexel(5, 256), 5 * 256);
    EXPECT_EQ(fractionOfTexel(3, 0), 0);
}

TEST(Stroke, ContinuousModeStepsFromTheAnchorAndRedrawsOnce)
{
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Continuous, 4), at(100, 100), kMouse, out);
    out.clear();
    // D = 10, steps of 4: t = 0, 4, 8; the end point waits for the next move.
    s.moveTo(at(110, 100), kMouse, out);
    EXPECT_TRUE(out.unitedRedraw);
    EXPECT_EQ(texels(out), (std::vector<Texel>{{100, 100}, {104, 100}, {108, 100}}));
    EXPECT_EQ(out.dabs.front().index, 2);
    EXPECT_EQ(out.dabs.back().index, 4);
    out.clear();
    s.moveTo(at(110, 100), kMouse, out); // no movement, no dab
    EXPECT_TRUE(out.dabs.empty());
    s.moveTo(at(110, 106), kMouse, out); // from the new anchor, along V
    EXPECT_EQ(texels(out), (std::vector<Texel>{{110, 100}, {110, 104}}));

    // The step is the x spacing times the brush scale; a diagonal is measured
    // along its length (3-4-5: D = 10 for a move of (6, 8)).
    Stroke scaled;
    DabBatch s2;
    scaled.begin(settings(SpacingMode::Continuous, 2, 0, 0, 2), at(0, 0), kMouse, s2);
    s2.clear();
    scaled.moveTo(at(6, 8), kMouse, s2);
    EXPECT_EQ(texels(s2), (std::vector<Texel>{{0, 0}, {2, 3}, {4, 6}}));
    EXPECT_EQ(s2.dabs.front().brushScale, 2);
}

TEST(Stroke, ContinuousModeTakesTheShortWayAcrossTheSeam)
{
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Continuous, 4), at(250, 50), kMouse, out);
    out.clear();
    // 250 -> 6 is 12 texels to the right across the seam, not 244 to the left.
    s.moveTo(at(6, 50), kMouse, out);
    EXPECT_EQ(texels(out), (std::vector<Texel>{{250, 50}, {254, 50}, {2, 50}}));
    out.clear();
    // And back to the left across it, and across the top/bottom seam too.
    s.moveTo(at(252, 254), kMouse, out);
    ASSERT_FALSE(out.dabs.empty());
    for (const Texel& t : texels(out)) {
        EXPECT_TRUE(t.x <= 6 || t.x >= 252) << t;
        EXPECT_TRUE(t.y <= 50 || t.y >= 254) << t;
    }
}

TEST(Stroke, ContinuousModeFallsBackToOneDabPerMove)
{
    // A bitmap paint stamps whole cells: one dab per move.
    Stroke s;
    DabBatch out;
    s.begin(settings(SpacingMode::Continuous, 1, 0, 0, 1, true), at(0, 0), kMouse, out);
    s.moveTo(at(40, 0), kMouse, out);
    EXPECT_EQ(texels(out), (std::vector<Texel>{{0, 0}, {40, 0}}));
    EXPECT_FALSE(out.unitedRedraw);

    // On another material: one dab there, and the path goes on from there.
    Stroke m;
    DabBatch o;
    m.begin(settings(SpacingMode::Continuous, 4), at(10, 10, 1), kMouse, o);
    o.clear();
    m.moveTo(at(100, 100, 2), kMouse, o);
    EXPECT_EQ(texels(o), (std::vector<Texel>{{100, 100}}));
    EXPECT_EQ(o.dabs[0].materialIndex, 2);
    o.clear();
    m.moveTo(at(108, 100, 2), kMouse, o);
    EXPECT_EQ(texels(o), (std::vector<Texel>{{100, 100}, {104, 100}}));
}

struct DabLimitCase {
    int dabCount;
    SpacingMode mode;
    std::size_t expected;
};

class DabLimit : public ::testing::TestWithParam<DabLimitCase> {};

TEST_P(DabLimit, StopsPaintingAtTheBrushsDabCount)
{
    const DabLimitCase c = GetParam();
    Stroke s;
    DabBatch out;
    s.begin(settings(c.mode, 2, 2, c.dabCount), at(0, 0), kMouse, out);
    for (int i = 1; i <= 20; ++i)
        s.moveTo(at(i * 3, 0), kMouse, out); // 20 moves of 3 texels: 2 continuous steps each
    EXPECT_EQ(out.dabs.size(), c.expected);
    for (std::size_t i = 0; i < out.dabs.size(); ++i)
        EXPECT_EQ(out.dabs[i].index, static_cast<int>(i) + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, DabLimit,
                         ::testing::Values(DabLimitCase{5, SpacingMode::Natural, 5},
                                           DabLimitCase{5, SpacingMode::Manual, 5},
                                           DabLimitCase{5, SpacingMode::Continuous, 5},
                                           DabLimitCase{1, SpacingMode::Natural, 1},
                                           DabLimitCase{0, SpacingMode::Natural, 21},
                                           DabLimitCase{-7, SpacingMode::Natural, 21},
                                           DabLimitCase{-7, SpacingMode::Continuous, 41}));

TEST(Stroke, AbsurdSpacingStaysBounded)
{
    for (int mode : {-3, 0, 1, 2, 3, 99}) {
        for (int spacing : {std::numeric_limits<int>::min(), -1, 0, std::numeric_limits<int>::max()}) {
            Brush b;
            b.spacingMode = mode;
            b.xSpacing = spacing;
            b.ySpacing = spacing;
            Stroke s;
            DabBatch out;
            s.begin(StrokeSettings::of(b, 99, false), at(0, 0), kMouse, out);
            s.moveTo(at(255, 255), kMouse, out);
            s.moveTo(at(128, 3), kMouse, out);
            // Never more dabs than the spacing of 1 could give across half a map.
            EXPECT_LE(out.dabs.size(), 1u + 2u * 182u) << mode << " " << spacing;
            EXPECT_GE(out.dabs.size(), 1u);
        }
    }
}

TEST(Pressure, StrengthFollowsThePenRoundedDownToEven)
{
    struct Row {
        std::uint32_t word;
        int pressure;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {0xFF123456u, 128, 0xFE123456u}, // full pressure: 255 -> 254
        {0xFF123456u, 64, 0x7E123456u},  // half: 127.5 -> 126
        {0x64ABCDEFu, 127, 0x62ABCDEFu}, // 100 x 127 / 128 = 99.2 -> 98
        {0xFFFFFFFFu, 0, 0x00FFFFFFu},   // no pressure, no paint; the colour stays
        {0xFF000000u, 1, 0x00000000u},
        {0xFF123456u, 300, 0xFE123456u}, // beyond full pressure counts as full
        {0xFF123456u, -5, 0x00123456u},
    };
    for (const Row& r : rows)
        EXPECT_EQ(pressureColourWord(r.word, r.pressure), r.expected) << std::hex << r.word << " p " << std::dec
                                                                       << r.pressure;
}

TEST(Pressure, PenPressureMapsOntoThePacketScale)
{
    EXPECT_EQ(tabletPressure(0.0), 0);
    EXPECT_EQ(tabletPressure(0.5), 64);
    EXPECT_EQ(tabletPressure(0.999), 127);
    EXPECT_EQ(tabletPressure(1.0), 128);
    EXPECT_EQ(tabletPressure(7.0), 128);
    EXPECT_EQ(tabletPressure(-1.0), 0);
    EXPECT_EQ(tabletPressure(std::nan("")), 0);
}

TEST(Pressure, DabsCarryThePacketsPressureAndEraserEnd)
{
    Stroke s;
    DabBatch out;
    TabletSample pen{true, true, 1, 90};
    s.begin(settings(SpacingMode::Natural), at(1, 1), pen, out);
    pen.cursor = kPenEraserCursor;
    pen.pressure = 500;
    s.moveTo(at(2, 1), pen, out);
    pen.pressureSensitive = false;
    s.moveTo(at(3, 1), pen, out);
    s.moveTo(at(4, 1), kMouse, out);
    ASSERT_EQ(out.dabs.size(), 4u);
    EXPECT_EQ(out.dabs[0].pressure, 90);
    EXPECT_FALSE(out.dabs[0].penEraser);
    EXPECT_EQ(out.dabs[1].pressure, kFullPressure);
    EXPECT_TRUE(out.dabs[1].penEraser);
    EXPECT_EQ(out.dabs[2].pressure, kNoPressure); // sensitivity switched off
    EXPECT_TRUE(out.dabs[2].penEraser);
    EXPECT_EQ(out.dabs[3].pressure, kNoPressure);
    EXPECT_FALSE(out.dabs[3].penEraser);
}

// The view picks texel (x, y) of material 1 at view pixel (x, y) for x below 200;
// right of that is background.
std::optional<SurfacePoint> flatPick(int x, int y)
{
    if (x < 0 || x >= 200 || y < 0 || y >= kMap)
        return std::nullopt;
    return at(x, y);
}

TEST(LinePainting, NaturalModeDabsEverySampleOnTheModel)
{
    Stroke s;
    DabBatch out;
    s.beginLine(settings(SpacingMode::Natural));
    s.paintLine({10, 10}, {14, 12}, flatPick, kMouse, out);
    // n = 4 samples after the first: x steps by 1, y by 2 / 4 in integer division.
    EXPECT_EQ(texels(out), (std::vector<Texel>{{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}}));
    EXPECT_EQ(out.dabs.back().index, 5);

    out.clear();
    s.paintLine({197, 0}, {203, 0}, flatPick, kMouse, out); // runs off the model
    EXPECT_EQ(texels(out), (std::vector<Texel>{{197, 0}, {198, 0}, {199, 0}}));
    EXPECT_EQ(out.dabs.front().index, 6); // the same stroke goes on counting

    out.clear();
    s.paintLine({50, 50}, {50, 50}, flatPick, kMouse, out); // no length, no dab
    EXPECT_TRUE(out.dabs.empty());
}

TEST(LinePainting, SpacedModesUseAGridAnchoredAtEachSegmentsStart)
{
    for (SpacingMode mode : {SpacingMode::Auto, SpacingMode::Manual, SpacingMode::Continuous}) {
        Stroke s;
        DabBatch out;
        s.beginLine(settings(mode, 4, 4));
        // Anchor 10; texels 12..15 are cell 1, 16..19 cell 2, 20 rounds to cell 3.
        s.paintLine({10, 10}, {20, 10}, flatPick, kMouse, out);
        EXPECT_EQ(texels(out), (std::vector<Texel>{{14, 10}, {18, 10}, {22, 10}}));
        out.clear();
        // The next segment re-anchors at its own start (19 still rounds to cell 2).
        s.paintLine({21, 10}, {21, 19}, flatPick, kMouse, out);
        EXPECT_EQ(texels(out), (std::vector<Texel>{{21, 14}, {21, 18}}));
    }
}

} // namespace
} // namespace daub
