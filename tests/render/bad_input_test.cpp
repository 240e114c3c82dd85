// Hostile scenes and views: no crash, no hang, and no byte written outside the frame
// (run under the asan preset to check the last).

#include "tests/render/render_fixture.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <limits>

namespace daub {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Renders at every level and refreshes; checks that the row padding (filled with the
// backdrop by the clear) was not touched.
void renderEverything(Scene& s, const std::string& name)
{
    SCOPED_TRACE(name);
    Renderer r;
    RenderSettings settings = test::fullLight();
    for (const bool twoSided : {false, true}) {
        settings.forceTwoSided = twoSided;
        for (int level = 0; level <= 5; ++level) {
            r.renderView(s, level, settings);
            r.refreshView(s, {-70000, 140000, -70000, 140000}, 1, level, Tool::Brush, settings);
            const CDIB& frame = s.backBuffer;
            if (!frame.created() || level == 0)
                continue;
            const std::size_t used = static_cast<std::size_t>(frame.width()) * 3;
            for (int y = 0; y < frame.height(); ++y)
                for (std::size_t i = used; i < frame.stride(); ++i)
                    ASSERT_EQ(frame.row(y)[i], settings.backgroundColour) << "padding written, row " << y;
        }
    }
}

Scene triangleWith(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c, int width = 10,
                   int height = 10)
{
    Scene s = test::makeScene(width, height, {a, b, c}, {{0, 1, 2, 1, {0, 0, 0, 1, 1, 0}, 0x1F}}, 1);
    test::textureMaterial(s, 1, 3, 3, std::vector<std::uint32_t>(9, 0x808080), std::vector<std::uint8_t>(9, 5),
                          std::vector<std::uint8_t>(9, 9));
    return s;
}

TEST(BadInput, HostileVerticesNormalsAndTextureCoordinates)
{
    struct Case {
        const char* name;
        std::array<float, 3> a, b, c;
    };
    const Case cases[] = {
        {"nan", {kNaN, 1, 0}, {1, kNaN, 0}, {5, 5, kNaN}},
        {"huge", {-1e30f, -1e30f, 1e30f}, {1e30f, 5, -1e30f}, {5, 1e30f, 0}},
        {"huge_spanning_the_view", {-3e8f, -3e8f, 0}, {-3e8f, 3e8f, 0}, {3e8f, 0, 0}},
        {"infinite", {-std::numeric_limits<float>::infinity(), 0, 0}, {5, 5, 0}, {9, 0, 0}},
        {"zero_area", {1, 1, 0}, {5, 5, 0}, {9, 9, 0}},
        {"coincident", {4, 4, 0}, {4, 4, 0}, {4, 4, 0}},
        {"depth_beyond_16_bits", {0, 0, 1e6f}, {0, 9, -1e6f}, {9, 0, 40000}},
    };
    for (const Case& c : cases) {
        Scene s = triangleWith(c.a, c.b, c.c);
        renderEverything(s, c.name);
    }

    // Texture coordinates at the ends of the 32-bit range, and normals that are
    // NaN, the unset marker and far from unit length.
    Scene s = triangleWith({0, 0, 0}, {0, 9, 0}, {9, 0, 0});
    for (int k = 0; k < 6; ++k)
        s.cornerUV[static_cast<std::size_t>(k)][0] = k % 2 ? std::numeric_limits<std::int32_t>::min()
                                                            : std::numeric_limits<std::int32_t>::max();
    test::setCornerNormal(s, 0, 0, kNaN, kNaN, kNaN);
    test::setCornerNormal(s, 0, 1, 1000, 0, 0);
    test::setCornerNormal(s, 0, 2, 0, -1e20f, 1e20f);
    s.faceNormalZ[0] = kNaN;
    renderEverything(s, "extreme_uv_and_normals");
}

TEST(BadInput, IndicesAndRangesOutsideTheArrays)
{
    Scene s = triangleWith({0, 0, 0}, {0, 9, 0}, {9, 0, 0});
    s.corner[1][0] = 7;                           // no such vertex
    renderEverything(s, "corner index past the vertices");
    s.corner[1][0] = -1;
    renderEverything(s, "negative corner index");
    s.corner[1][0] = 1;
    s.faceMaterial[0] = 300;                      // no such material: drawn as the default
    s.objects[0].faceCount = 1000;                // range past the faces
    s.objects[0].firstFace = 0xFFFFFFFFu;
    renderEverything(s, "material and object range");
    s.objects[0].firstFace = 0;
    s.faceCount = 5;                              // count larger than the arrays
    renderEverything(s, "count past the arrays");
}

TEST(BadInput, UnfittedAndDegenerateZoom)
{
    for (const float zoom : {0.0f, -1.0f, kNaN, 1e30f}) {
        Scene s = triangleWith({-3, -3, 0}, {-3, 3, 0}, {3, -3, 0});
        s.view.panX = s.view.panY = 0;
        s.view.zoom = zoom;
        renderEverything(s, "zoom " + std::to_string(zoom));
    }
}

TEST(BadInput, TinyAndHugeViews)
{
    for (const int size : {1, 0}) {
        Scene s = triangleWith({-5, -5, 0}, {-5, 20, 0}, {20, -5, 0}, size, size);
        Renderer r;
        r.resizeView(s, size, size, 4, test::fullLight());
        renderEverything(s, "view " + std::to_string(size));
        if (size == 1) {
            r.renderView(s, 4, test::fullLight());
            EXPECT_EQ(test::pixel(s, 0, 0), 0x808080u);
        }
    }

    // 10000 x 10000: a face over the last rows and columns is clipped at the far
    // borders, its last pixel drawn.
    Scene s = triangleWith({9990, 9990, 0}, {9990, 10020, 0}, {10020, 9990, 0}, 10000, 10000);
    ASSERT_TRUE(s.backBuffer.created());
    Renderer r;
    r.renderView(s, 4, test::fullLight());
    EXPECT_NE(test::pixel(s, 9999, 9999), 0x909090u);
    EXPECT_EQ(test::pixel(s, 9989, 9999), 0x909090u);
}

} // namespace
} // namespace daub
