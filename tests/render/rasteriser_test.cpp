// Small fixtures whose pixels can be worked out by hand. In every scene screen x, y
// equal model x, y and depth equals model z (see render_fixture.h).

#include "tests/render/render_fixture.h"
#include "render/projection.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace daub {
namespace {

using test::FixtureFace;
using test::makeScene;
using test::pixel;

constexpr std::uint32_t kBackdrop = 0x909090; // grey 144

// A(2,2) B(2,6) C(6,2): turned to the viewer (twice the area is +16). Rows 2..5 run
// from x = 2 up to, not including, the right edge x = 6 - (y - 2): 4, 3, 2, 1 pixels.
bool insideTriangle(int x, int y) { return y >= 2 && y < 6 && x >= 2 && x < 8 - y; }

Scene oneTriangle(std::uint32_t diffuse, float z = 5.0f)
{
    Scene s = makeScene(10, 10, {{2, 2, z}, {2, 6, z}, {6, 2, z}}, {{0, 1, 2, 1}}, 1);
    s.materials[1].diffuse = diffuse;
    return s;
}

TEST(Rasteriser, FlatShadedTriangleCoversExactlyItsHalfOpenRowsAndStoresDepth)
{
    Scene s = oneTriangle(0x804020);
    RenderSettings settings;
    settings.light = {16384, 32768, false}; // normal (0, 0, 1): 0.25 + 0.5 = 0.75
    Renderer renderer;
    renderer.renderView(s, 1, settings);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            if (insideTriangle(x, y)) {
                EXPECT_EQ(pixel(s, x, y), 0x603018u); // each channel x 0.75
                EXPECT_EQ(test::depthAt(s, x, y), 5);
            } else {
                EXPECT_EQ(pixel(s, x, y), kBackdrop);
                EXPECT_EQ(test::depthAt(s, x, y), kDepthCleared);
            }
        }
}

TEST(Rasteriser, FacesSharingAnEdgeNeitherOverlapNorLeaveGaps)
{
    // Quads split along a diagonal; each face rendered alone must cover a disjoint
    // set, and for the axis-aligned square the union is the whole half-open square.
    struct Quad {
        std::vector<std::array<float, 3>> v;
        bool square;
    };
    const Quad quads[] = {
        {{{2, 2, 0}, {2, 8, 0}, {8, 8, 0}, {8, 2, 0}}, true},
        {{{1, 1, 0}, {2, 9, 0}, {11, 12, 0}, {13, 3, 0}}, false},
        {{{0, 5, 0}, {6, 13, 0}, {13, 7, 0}, {7, 0, 0}}, false},
    };
    for (const Quad& q : quads) {
        std::set<std::pair<int, int>> covered;
        int total = 0;
        for (int face = 0; face < 2; ++face) {
            const FixtureFace f = face == 0 ? FixtureFace{0, 1, 2, 1} : FixtureFace{0, 2, 3, 1};
            Scene s = makeScene(16, 16, q.v, {f}, 1);
            Renderer r;
            r.renderView(s, 1, test::fullLight());
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (pixel(s, x, y) != kBackdrop) {
                        ++total;
                        covered.insert({x, y});
                    }
        }
        EXPECT_EQ(static_cast<std::size_t>(total), covered.size()) << "an edge pixel was drawn by both faces";
        if (q.square) {
            EXPECT_EQ(covered.size(), 36u);
        }
    }
}

TEST(Rasteriser, NearerDepthWinsAndEqualDepthKeepsTheFirstFace)
{
    // Three copies of one triangle: material 1 at depth 5, material 2 at the same
    // depth (must not overwrite), material 3 at depth 6 (nearer, must overwrite) only
    // in the third scene.
    for (const bool nearerThird : {false, true}) {
        Scene s = makeScene(10, 10,
                            {{2, 2, 5}, {2, 6, 5}, {6, 2, 5}, {2, 2, nearerThird ? 6.0f : 4.0f},
                             {2, 6, nearerThird ? 6.0f : 4.0f}, {6, 2, nearerThird ? 6.0f : 4.0f}},
                            {{0, 1, 2, 1}, {0, 1, 2, 2}, {3, 4, 5, 3}}, 3);
        s.materials[1].diffuse = 0x0000FF;
        s.materials[2].diffuse = 0x00FF00;
        s.materials[3].diffuse = 0xFF0000;
        Renderer r;
        r.renderView(s, 1, test::fullLight());
        EXPECT_EQ(pixel(s, 3, 3), nearerThird ? 0xFF0000u : 0x0000FFu);
    }
}

TEST(Rasteriser, BackFaceTestDependsOnLevelAndForceTwoSided)
{
    struct Case {
        int level;
        bool reversed; // B and C swapped: twice the area is -16
        bool twoSided;
        bool drawn;
    };
    const Case cases[] = {
        {1, false, false, true}, {1, true, false, false}, {1, true, true, true},
        {2, false, false, true}, {2, true, false, false}, {2, true, true, true},
        {4, true, false, false}, {4, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " reversed " << c.reversed << " two-sided " << c.twoSided);
        Scene s = oneTriangle(0xFFFFFF);
        if (c.reversed)
            std::swap(s.corner[1][0], s.corner[2][0]);
        test::textureMaterial(s, 1, 1, 1, {0x123456});
        RenderSettings settings = test::fullLight();
        settings.forceTwoSided = c.twoSided;
        Renderer r;
        r.renderView(s, c.level, settings);
        EXPECT_EQ(pixel(s, 2, 2) != kBackdrop, c.drawn);
        EXPECT_EQ(s.faceVisible[0], c.drawn && c.level >= 2 ? 1 : 0);
    }
}

TEST(Rasteriser, ZeroAreaOnEdgeFaceIsDrawnOnlyByLevelOne)
{
    // Collinear corners: twice the area is 0, passing level 1's test (< 0 rejects)
    // but not the textured levels' (< 1 rejects); the face covers no pixel either way.
    Scene s = makeScene(10, 10, {{1, 1, 0}, {4, 4, 0}, {7, 7, 0}}, {{0, 1, 2, 1}}, 1);
    test::textureMaterial(s, 1, 1, 1, {0x123456});
    Renderer r;
    r.renderView(s, 2, test::fullLight());
    EXPECT_EQ(s.faceVisible[0], 0);
}

// A 4x4 map whose texel (column c, row r) is 0x00RRGGBB with red = 16 c, green = 16 r.
std::vector<std::uint32_t> codedTexels(int width, int height)
{
    std::vector<std::uint32_t> t;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            t.push_back((static_cast<std::uint32_t>(16 * c) << 16) | (static_cast<std::uint32_t>(16 * r) << 8) | 0x01);
    return t;
}

// Two faces forming the square 0..8 with u = x / 8 and v = y / 8 times `repeat`.
Scene texturedSquare(float repeat)
{
    const float r = repeat;
    Scene s = makeScene(8, 8, {{0, 0, 0}, {0, 8, 0}, {8, 8, 0}, {8, 0, 0}},
                        {{0, 1, 2, 1, {0, 0, 0, r, r, r}}, {0, 2, 3, 1, {0, 0, r, r, r, 0}}}, 1);
    test::textureMaterial(s, 1, 4, 4, codedTexels(4, 4));
    return s;
}

TEST(Rasteriser, TexelsAreAddressedByColumnAndRowAndRepeatOutsideTheMap)
{
    for (const float repeat : {1.0f, 2.0f}) {
        Scene s = texturedSquare(repeat);
        Renderer r;
        r.renderView(s, 2, test::fullLight());
        // Texel position at pixel x is x x 4 x repeat / 8 texels; with repeat 2 the
        // map shows twice (column x mod 4).
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int col = static_cast<int>(x * repeat / 2) % 4;
                const int row = static_cast<int>(y * repeat / 2) % 4;
                EXPECT_EQ(pixel(s, x, y), codedTexels(4, 4)[static_cast<std::size_t>(row * 4 + col)])
                    << "repeat " << repeat << " pixel " << x << "," << y;
            }
        EXPECT_EQ(s.faceVisible[0], 1);
        EXPECT_EQ(s.faceVisible[1], 1);
    }
}

TEST(Rasteriser, WrapFlagDrawsASeamFaceWithANarrowStripOfTheMap)
{
    // u runs 0.95 -> 0.05 across the face. With the wrap flag the 0.05 corners move to
    // 1.05, so only texel columns 3 (0.95 .. 1.0) and 0 (1.0 .. 1.05) show; without
    // it the face runs back across columns 3, 2, 1, 0.
    for (const bool wrapFlag : {true, false}) {
        Scene s = makeScene(16, 8, {{0, 0, 0}, {0, 8, 0}, {16, 0, 0}},
                            {{0, 1, 2, 1, {0.95f, 0.5f, 0.95f, 0.5f, 0.05f, 0.5f}, static_cast<std::uint16_t>(wrapFlag ? 0x0F : 0x07)}}, 1);
        test::textureMaterial(s, 1, 4, 4, codedTexels(4, 4));
        Renderer r;
        r.renderView(s, 2, test::fullLight());
        std::set<std::uint32_t> columns;
        for (int x = 0; x < 16; ++x)
            if (pixel(s, x, 0) != kBackdrop)
                columns.insert(pixel(s, x, 0) >> 20); // red / 16 = column
        const std::set<std::uint32_t> expected = wrapFlag ? std::set<std::uint32_t>({0, 3}) : std::set<std::uint32_t>({0, 1, 2, 3});
        EXPECT_EQ(columns, expected);
    }
}

TEST(Lighting, DualLightLightsAFaceTurnedAwayAsBrightlyAsOneFacingTheLight)
{
    struct Case {
        float normalZ;
        bool dual;
        std::uint32_t expected; // white lit by 0.25 ambient (+ 0.5 diffuse)
    };
    const Case cases[] = {{1, false, 0xBFBFBF}, {-1, false, 0x3F3F3F}, {-1, true, 0xBFBFBF}};
    for (const Case& c : cases) {
        Scene s = oneTriangle(0xFFFFFF);
        s.faceNormalZ[0] = c.normalZ;
        RenderSettings settings;
        settings.light = {16384, 32768, c.dual};
        Renderer r;
        r.renderView(s, 1, settings);
        EXPECT_EQ(pixel(s, 2, 2), c.expected) << "normal z " << c.normalZ << " dual " << c.dual;
    }
}

TEST(Lighting, SelfIlluminationRaisesTheTexelToAtLeastItsOwnLevel)
{
    // Ambient only (the face looks away): 200 x 0.25 = 50; a glow texel of 255 gives
    // 65280 / 65536 instead: 200 x 65280 >> 16 = 199. Level 4 does the same.
    for (const int level : {3, 4}) {
        for (const std::uint8_t glow : {std::uint8_t{0}, std::uint8_t{255}}) {
            Scene s = oneTriangle(0xFFFFFF);
            for (int k = 0; k < 3; ++k)
                test::setCornerNormal(s, 0, k, 0, 0, -1);
            test::textureMaterial(s, 1, 1, 1, {0xC8C8C8}, {}, {glow});
            RenderSettings settings;
            settings.light = {16384, 32768, false};
            Renderer r;
            r.renderView(s, level, settings);
            EXPECT_EQ(pixel(s, 3, 3), glow ? 0xC7C7C7u : 0x323232u) << "level " << level;
        }
    }
}

TEST(Lighting, UntexturedSmoothFacesInterpolateCornerColours)
{
    // Corner A lit fully, B and C unlit (normals away, ambient 0): along the top row
    // from A (2,2) towards C (6,2) the colour falls from 255 in steps of 255 / 4.
    for (const int level : {3, 4}) {
        Scene s = oneTriangle(0xFFFFFF);
        test::setCornerNormal(s, 0, 1, 0, 0, -1);
        test::setCornerNormal(s, 0, 2, 0, 0, -1);
        Renderer r;
        r.renderView(s, level, test::fullLight());
        EXPECT_EQ(pixel(s, 2, 2), 0xFFFFFFu) << "level " << level;
        // 255 - 255 / 4 per pixel in 16.16: 255 - 63.75 = 191.25 -> 191
        EXPECT_EQ(pixel(s, 3, 2), 0xBFBFBFu) << "level " << level;
        EXPECT_EQ(s.shadeIntensity[0][0], 65536);
        EXPECT_EQ(s.shadeIntensity[1][0], 0);
    }
}

TEST(Bump, FlatBumpMapUsesTheInterpolatedNormalAndSteepBumpsTiltIt)
{
    // Light angles 0: the light-space normal of (0, 0, 1) is (0, 0, 32768).
    // Flat map: t = 32768 x diffuse >> 15 = diffuse = 0.5, texel 200 -> 100.
    // Map rising by 16 per column: the left neighbour is 16 lower, x' = -4096,
    // L = floor(sqrt(4096^2 + 32768^2)) = 33022, t = (32768^2 / 33022) x 32768 >> 15.
    const std::int64_t tilted = ((std::int64_t{32768} * 32768) / 33022) * 32768 >> 15;
    const auto expected = static_cast<std::uint32_t>((200 * tilted) >> 16);
    struct Case {
        std::vector<std::uint8_t> bump;
        std::uint32_t channel;
    };
    const Case cases[] = {{{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 100},
                          {{0, 16, 32, 48, 0, 16, 32, 48, 0, 16, 32, 48, 0, 16, 32, 48}, expected}};
    for (const Case& c : cases) {
        Scene s = texturedSquare(1.0f);
        test::textureMaterial(s, 1, 4, 4, std::vector<std::uint32_t>(16, 0xC8C8C8), c.bump);
        RenderSettings settings;
        settings.light = {0, 32768, false};
        Renderer r;
        r.renderView(s, 4, settings);
        // Pixel (3, 3) shows texel (1, 1): its left neighbour differs by 16 in the
        // rising map, its upper neighbour is equal.
        EXPECT_EQ(pixel(s, 3, 3), c.channel * 0x010101u);
        EXPECT_EQ(s.shadeNormal[2][0], 32768);
    }
}

TEST(Bump, BumpTexelsAtTheMapEdgesCompareWithTheOppositeEdge)
{
    // Texel column 0 compares with the last column, row 0 with the last row: a map
    // that is 9 only in its last column and last row tilts the pixels showing
    // texel (0, 0) but not those showing texel (1, 1).
    std::vector<std::uint8_t> bump(16, 5);
    for (int i = 0; i < 4; ++i) {
        bump[static_cast<std::size_t>(i * 4 + 3)] = 9;
        bump[static_cast<std::size_t>(12 + i)] = 9;
    }
    Scene s = texturedSquare(1.0f);
    test::textureMaterial(s, 1, 4, 4, std::vector<std::uint32_t>(16, 0xC8C8C8), bump);
    RenderSettings settings;
    settings.light = {0, 32768, false};
    Renderer r;
    r.renderView(s, 4, settings);
    EXPECT_EQ(pixel(s, 3, 3), 0x646464u); // flat: 100
    EXPECT_NE(pixel(s, 0, 0), 0x646464u);
}

TEST(Bump, ZeroLengthNormalEndsTheRow)
{
    // Normal (1, 0, 0): light-space (32768, 0, 0). A 2x1 map [0, 128]: at column 1 the
    // left neighbour is 128 lower, x' = 32768 - 128 x 256 = 0, so with y' = lz = 0 the
    // length is 0 and the rest of that row stays untouched. Column 0 (left neighbour
    // wraps to 128) gives L = 65536 and t = 0: ambient only.
    Scene s = makeScene(8, 4, {{0, 0, 0}, {0, 4, 0}, {8, 0, 0}, {8, 4, 0}},
                        {{0, 1, 2, 1, {0, 0, 0, 1, 1, 0}, 7, {1, 0, 0}}, {2, 1, 3, 1, {1, 0, 0, 1, 1, 1}, 7, {1, 0, 0}}}, 1);
    test::textureMaterial(s, 1, 2, 1, {0xC8C8C8, 0xC8C8C8}, {0, 128});
    RenderSettings settings;
    settings.light = {32768, 32768, false};
    Renderer r;
    r.renderView(s, 4, settings);
    EXPECT_EQ(pixel(s, 0, 0), 0x646464u);
    EXPECT_EQ(pixel(s, 4, 0), kBackdrop); // column 1 of the first face: row ended
}

TEST(Renderer, StoredLevelAboveFourIsDrawnAsLevelOne)
{
    Scene a = texturedSquare(1.0f);
    Scene b = texturedSquare(1.0f);
    Renderer r;
    r.renderView(a, 1, test::fullLight());
    r.renderView(b, 9, test::fullLight());
    EXPECT_EQ(test::compareFrames(a.backBuffer, b.backBuffer, "level9_as_level1"), "");
    EXPECT_EQ(b.faceVisible[0], 0);
    EXPECT_EQ(effectiveRenderLevel(-1), 1);
}

TEST(Renderer, HiddenObjectsAreNotDrawnAndLoseTheirVisibleFlags)
{
    Scene s = texturedSquare(1.0f);
    Renderer r;
    r.renderView(s, 2, test::fullLight());
    ASSERT_EQ(s.faceVisible[0], 1);
    s.objects[0].flags |= kObjectHidden;
    r.renderView(s, 2, test::fullLight());
    EXPECT_EQ(s.faceVisible[0], 0);
    EXPECT_EQ(pixel(s, 3, 3), kBackdrop);
}

TEST(Renderer, ClearFrameFillsPaddingAndDepth)
{
    CDIB frame;
    ASSERT_TRUE(frame.createWithDepth(3, 2)); // 9 bytes of pixels, 3 of padding per row
    clearFrame(frame, 77);
    for (std::size_t i = 0; i < frame.byteSize(); ++i)
        EXPECT_EQ(frame.bits()[i], 77);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frame.depth()[i], kDepthCleared);
}

TEST(Renderer, DirtyRectangleIsTheUnionOfLastAndNewProjectedBounds)
{
    Scene s = oneTriangle(0xFFFFFF);
    Renderer r;
    // First frame after a resize repaints the whole view.
    EXPECT_EQ(r.resizeView(s, 10, 10, 1, test::fullLight()), (ScreenRect{0, 0, 10, 10}));
    EXPECT_EQ(r.previousDirty(), (ScreenRect{2, 2, 6, 6}));
    s.view.panX += 1; // moves one pixel right
    EXPECT_EQ(r.renderView(s, 1, test::fullLight()), (ScreenRect{2, 2, 7, 6}));
    // Level 0 widens it by 2 on every side, within the view.
    EXPECT_EQ(r.renderView(s, 0, test::fullLight()), (ScreenRect{1, 0, 9, 8}));
}

TEST(Renderer, DrawsNothingThroughAMissingBackBuffer)
{
    Scene s = texturedSquare(1.0f);
    s.backBuffer.destroy();
    Renderer r;
    for (int level = 0; level <= 4; ++level)
        r.renderView(s, level, test::fullLight());
    EXPECT_TRUE(r.refreshView(s, {0, 65536, 0, 65536}, 1, 4, Tool::Brush, test::fullLight()).empty());
    // A view of 0 x 0 cannot hold a buffer either.
    EXPECT_EQ(r.resizeView(s, 0, 0, 4, test::fullLight()), (ScreenRect{0, 0, 0, 0}));
    EXPECT_FALSE(s.backBuffer.created());
}

TEST(Projection, TruncatesAndPinsNonFiniteAndHugeCoordinates)
{
    struct Case {
        float value;
        std::int32_t expected;
    };
    const Case cases[] = {{2.9f, 2}, {-2.9f, -2}, {std::numeric_limits<float>::quiet_NaN(), -kScreenCoordinateLimit},
                          {1e30f, kScreenCoordinateLimit}, {-std::numeric_limits<float>::infinity(), -kScreenCoordinateLimit}};
    for (const Case& c : cases)
        EXPECT_EQ(truncateClamped(c.value, -kScreenCoordinateLimit, kScreenCoordinateLimit), c.expected) << c.value;
}

} // namespace
} // namespace daub

namespace daub {
namespace {

TEST(Projection, RotatesAboutXThenYThenZAndTruncatesTowardsZero)
{
    // Vertex (10.5, 20.5, 30.5), view 100 x 80, zoom 2, pan (0.25, 0.25), model scale
    // 10. Quarter and half turns make the rotated values easy to follow; the .5s keep
    // them away from the float noise of sin(pi).
    struct Case {
        std::int32_t rx, ry, rz;
        std::int32_t x, y, depth;
    };
    const Case cases[] = {
        {0, 0, 0, 71, 81, 305},       // (10.75 x 2 + 50, 20.75 x 2 + 40, 305)
        {512, 0, 0, 71, 0, -305},     // y and z flip: (-20.25) x 2 + 40 = -0.5 -> 0
        {1536, 0, 0, 71, 0, -305},    // angles are used modulo 1024
        // x2 = -z: -30.25 x 2 + 50 = -10.5 -> -10; depth 10 x 10.5 less the float
        // cosine of a quarter turn (-4e-8 x 30.5) truncates to 104
        {0, 256, 0, -10, 81, 104},
        {0, 0, 256, 9, 61, 305},      // x3 = -y, y3 = x
    };
    for (const Case& c : cases) {
        Scene s = test::makeScene(100, 80, {{10.5f, 20.5f, 30.5f}}, {});
        s.view.rotation[0] = c.rx;
        s.view.rotation[1] = c.ry;
        s.view.rotation[2] = c.rz;
        s.view.zoom = 2;
        s.view.panX = s.view.panY = 0.25f;
        s.view.modelScale = 10;
        projectVertices(s);
        EXPECT_EQ(s.workX[0], c.x) << c.rx << "," << c.ry << "," << c.rz;
        EXPECT_EQ(s.workY[0], c.y) << c.rx << "," << c.ry << "," << c.rz;
        EXPECT_EQ(s.workZ[0], c.depth) << c.rx << "," << c.ry << "," << c.rz;
    }
}

} // namespace
} // namespace daub
