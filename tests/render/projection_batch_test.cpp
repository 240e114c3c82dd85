// Vertices projected several at a time must land exactly where the one-vertex rule
// puts them, hostile coordinates included, and the dirty rectangle must bound them.

#include "tests/render/render_fixture.h"
#include "render/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace daub {
namespace {

// Checks projectVertices, which handles several vertices at a time, against a step-by-step float
// reference of the same rotation, pan, zoom and clamping. It also checks that the returned bounds
// cover every projected vertex.
TEST(Projection, BatchedVerticesEqualTheOneVertexRule)
{
    constexpr int kVertices = 203; // not a multiple of the batch
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3e9f, -3e9f};
    std::vector<std::array<float, 3>> vertices;
    for (int i = 0; i < kVertices; ++i) {
        std::array<float, 3> v{coordinate(rng), coordinate(rng), coordinate(rng)};
        // About one vertex in ten gets one coordinate replaced by NaN, an infinity or plus or
        // minus 3e9.
        if (rng() % 10 == 0)
            v[rng() % 3] = hostile[rng() % std::size(hostile)];
        vertices.push_back(v);
    }
    // With turn 901, the z rotation of 6307 goes past the mask and wraps, so it exercises the
    // kAngleMask reduction.
    for (const int turn : {0, 77, 300, 901}) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        Scene s = test::makeScene(640, 480, vertices, {});
        s.view.rotation[0] = turn;
        s.view.rotation[1] = turn * 3;
        s.view.rotation[2] = turn * 7;
        s.view.zoom = 0.7f;
        s.view.panX = 3.25f;
        s.view.panY = -11.5f;
        s.view.modelScale = 40.0f;
        const ScreenRect bounds = projectVertices(s);

        // Angles are rebuilt from the masked step counts, as the projection must do.
        const float ax = static_cast<float>(turn & kAngleMask) / kRotationStepsPerRadian;
        const float ay = static_cast<float>((turn * 3) & kAngleMask) / kRotationStepsPerRadian;
        const float az = static_cast<float>((turn * 7) & kAngleMask) / kRotationStepsPerRadian;
        // The bounds start inverted, so the first vertex sets all four sides.
        ScreenRect expectedBounds{32000, 32000, -32000, -32000};
        for (std::size_t i = 0; i < kVertices; ++i) {
            const float x = vertices[i][0], y = vertices[i][1], z = vertices[i][2];
            // The rotation goes about x, then y, then z, and each step uses the values from the
            // step before.
            const float y1 = y * std::cos(ax) - z * std::sin(ax);
            const float z1 = z * std::cos(ax) + y * std::sin(ax);
            const float x2 = x * std::cos(ay) - z1 * std::sin(ay);
            const float z2 = x * std::sin(ay) + z1 * std::cos(ay);
            const float x3 = x2 * std::cos(az) - y1 * std::sin(az);
            const float y3 = y1 * std::cos(az) + x2 * std::sin(az);
            // Pan is added before zoom, then the result is offset to the middle of the 640 x 480
            // view and clamped to the screen limits.
            const std::int32_t sx = truncateClamped((x3 + 3.25f) * 0.7f + 320.0f, -kScreenCoordinateLimit,
                                                    kScreenCoordinateLimit);
            const std::int32_t sy = truncateClamped((y3 - 11.5f) * 0.7f + 240.0f, -kScreenCoordinateLimit,
                                                    kScreenCoordinateLimit);
            ASSERT_EQ(s.workX[i], sx) << "vertex " << i;
            ASSERT_EQ(s.workY[i], sy) << "vertex " << i;
            // Depth is the model scale times the rotated z, clamped to the depth range.
            ASSERT_EQ(s.workZ[i], truncateClamped(40.0f * z2, kDepthMin, kDepthMax)) << "vertex " << i;
            expectedBounds = {std::min(expectedBounds.left, sx), std::min(expectedBounds.top, sy),
                              std::max(expectedBounds.right, sx), std::max(expectedBounds.bottom, sy)};
        }
        // The bounds must be the exact minimum and maximum of the clamped screen positions,
        // hostile vertices included.
        EXPECT_EQ(bounds, expectedBounds);
    }
}

} // namespace
} // namespace daub
