// The wire frame of level 0: pen choice, edges by face flag, FastDraw, face step.

#include "tests/render/render_fixture.h"
#include "render/renderer.h"
#include "render/wire_frame.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

int countValue(const CDIB& frame, std::uint32_t value)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const std::uint8_t* p = frame.row(y) + x * 3;
            n += ((std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]) == value;
        }
    return n;
}

TEST(WireFrame, PenIsWhiteOnDarkBackdropsAndBlackFromMidGrey)
{
    EXPECT_EQ(wirePenValue(127), 255);
    EXPECT_EQ(wirePenValue(128), 0);
}

TEST(WireFrame, LinesLeaveOutTheirEndPointAndClipToTheFrame)
{
    CDIB frame;
    ASSERT_TRUE(frame.createColour(8, 4));
    frame.fill(0);
    drawLine(frame, 1, 1, 5, 1, 200); // pixels 1..4 of row 1
    EXPECT_EQ(countValue(frame, 0xC8C8C8), 4);
    EXPECT_EQ(frame.row(1)[5 * 3], 0);
    // A line from far outside: only the visible part is walked and drawn. The
    // diagonal from (-1000, -1000) ends at (1000, 1000) and crosses (0,0)..(3,3).
    frame.fill(0);
    drawLine(frame, -1000, -1000, 1000, 1000, 255);
    EXPECT_EQ(countValue(frame, 0xFFFFFF), 4);
    drawLine(frame, -2000000000, 3, 2000000000, 3, 255); // bounded by the frame width
    EXPECT_EQ(frame.row(3)[7 * 3], 255);
}

TEST(WireFrame, EdgesFollowFaceFlagsFastDrawAndTheFaceStep)
{
    // Face 0: A(1,1) B(1,9) C(9,1), front facing. Edge AB is the vertical x = 1 (8
    // pixels), BC the diagonal (8), CA the horizontal y = 1 (8, sharing none).
    struct Case {
        std::uint16_t flags;
        bool fastDraw;
        std::uint8_t step;
        int litPixels;
    };
    const Case cases[] = {
        {0x07, false, 1, 24}, // all three edges
        {0x04, false, 1, 8},  // only AB
        {0x03, false, 1, 16}, // BC and CA
        {0x07, true, 1, 8},   // FastDraw: only AB
        {0x03, true, 1, 0},   // FastDraw without AB: nothing
    };
    for (const Case& c : cases) {
        Scene s = test::makeScene(12, 12, {{1, 1, 0}, {1, 9, 0}, {9, 1, 0}}, {{0, 1, 2, 0, {}, c.flags}});
        s.acceleration = c.step;
        RenderSettings settings = test::fullLight();
        settings.backgroundColour = 20; // white lines
        settings.fastDraw = c.fastDraw;
        Renderer r;
        r.renderView(s, 0, settings);
        EXPECT_EQ(countValue(s.backBuffer, 0xFFFFFF), c.litPixels) << "flags " << c.flags << " fast " << c.fastDraw;
    }
}

TEST(WireFrame, FaceStepDrawsEveryNthFaceAndBackFacesOnlyWhenTwoSided)
{
    // Four copies of one face at different heights, each edge AB a 4-pixel line.
    std::vector<std::array<float, 3>> v;
    std::vector<test::FixtureFace> faces;
    for (int i = 0; i < 4; ++i) {
        const float y = static_cast<float>(1 + 5 * i);
        v.push_back({1, y, 0});
        v.push_back({1, y + 4, 0});
        v.push_back({5, y, 0});
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2, 0, {}, 0x04});
    }
    struct Case {
        std::uint8_t step;
        bool reversed;
        bool twoSided;
        int faces;
    };
    const Case cases[] = {{1, false, false, 4}, {2, false, false, 2}, {3, false, false, 2}, {1, true, false, 0}, {1, true, true, 4}};
    for (const Case& c : cases) {
        Scene s = test::makeScene(8, 22, v, faces);
        if (c.reversed)
            for (int f = 0; f < 4; ++f)
                std::swap(s.corner[1][static_cast<std::size_t>(f)], s.corner[2][static_cast<std::size_t>(f)]);
        s.acceleration = c.step;
        s.faceVisible.assign(4, 1);
        RenderSettings settings = test::fullLight();
        settings.forceTwoSided = c.twoSided;
        Renderer r;
        r.renderView(s, 0, settings); // backdrop 144: black lines
        // A reversed face's edge AB runs from A to C instead, also 4 pixels.
        EXPECT_EQ(countValue(s.backBuffer, 0), 4 * c.faces) << "step " << int{c.step};
        EXPECT_EQ(s.faceVisible, std::vector<std::uint8_t>(4, 0));
    }
}

} // namespace
} // namespace daub
