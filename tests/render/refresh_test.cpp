// Refresh after painting: re-shading only the pixels that show changed texels must
// leave the frame exactly as a full render of the changed maps would.

#include "tests/render/render_fixture.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace daub {
namespace {

// Texel columns colLow..colHigh and rows rowLow..rowHigh, inclusive, as a dab's
// rectangle: it may run past the map's edges and then continues on the other side.
struct TexelBox {
    int colLow, colHigh, rowLow, rowHigh;
};

bool inRange(int value, int low, int high, int size)
{
    for (int v = low; v <= high; ++v)
        if (((v % size) + size) % size == value)
            return true;
    return false;
}

// Paints new values into material 1's maps inside the box. Bump texels are changed
// only where their right and lower neighbours are inside the box too, as a painter
// widens its rectangle by the bump neighbourhood.
void paintBox(Scene& s, const TexelBox& box, unsigned salt)
{
    Material& m = s.materials[1];
    CDIB& colour = *m.stack(MapType::Colour).images[0];
    CDIB& bump = *m.stack(MapType::Bump).images[0];
    CDIB& glow = *m.stack(MapType::SelfIllum).images[0];
    const int w = colour.width(), h = colour.height();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (!inRange(c, box.colLow, box.colHigh, w) || !inRange(r, box.rowLow, box.rowHigh, h))
                continue;
            const unsigned v = (static_cast<unsigned>(c * 31 + r * 17) + salt) * 2654435761u;
            colour.row(r)[c * 3] = static_cast<std::uint8_t>(v >> 8);
            colour.row(r)[c * 3 + 1] = static_cast<std::uint8_t>(v >> 16);
            colour.row(r)[c * 3 + 2] = static_cast<std::uint8_t>(v >> 24);
            glow.row(r)[c] = static_cast<std::uint8_t>(v >> 4);
            if (inRange((c + 1) % w, box.colLow, box.colHigh, w) && inRange((r + 1) % h, box.rowLow, box.rowHigh, h))
                bump.row(r)[c] = static_cast<std::uint8_t>(95 + (v >> 28));
        }
}

// The fractions a painter passes: trunc(x0 / W x 65536) .. trunc((x1 + 1) / W x 65536).
TextureRect fractionsOf(const TexelBox& box, int w, int h)
{
    const auto frac = [](int texel, int size) { return static_cast<std::int32_t>(std::int64_t{texel} * 65536 / size); };
    return {frac(box.colLow, w), frac(box.colHigh + 1, w), frac(box.rowLow, h), frac(box.rowHigh + 1, h)};
}

TEST(Refresh, RefreshedPixelsEqualAFullRenderAtEveryTexturedLevel)
{
    // Inside the map, the whole map, across the right and bottom seam, across the
    // left seam, one texel.
    const TexelBox boxes[] = {{2, 6, 1, 4}, {0, 12, 0, 6}, {11, 14, 2, 8}, {-2, 1, 2, 5}, {4, 4, 3, 3}};
    for (unsigned seed = 11; seed <= 13; ++seed)
        for (int level = 2; level <= 4; ++level)
            for (const bool dual : {false, true})
                for (const TexelBox& box : boxes) {
                    const std::string name = "refresh_seed" + std::to_string(seed) + "_level" + std::to_string(level)
                                             + (dual ? "_dual" : "") + "_box" + std::to_string(box.colLow + 2);
                    SCOPED_TRACE(name);
                    RenderSettings settings;
                    settings.light = {12288, 53248, dual};
                    Scene painted = test::generatedScene(seed, 96, 72, 90, true);
                    Scene full = test::generatedScene(seed, 96, 72, 90, true);
                    Renderer refresher, renderer;
                    refresher.renderView(painted, level, settings);
                    CDIB before;
                    ASSERT_TRUE(before.createWithDepth(96, 72));
                    std::copy_n(painted.backBuffer.bits(), before.byteSize(), before.bits());

                    paintBox(painted, box, seed);
                    paintBox(full, box, seed);
                    const ScreenRect rect =
                        refresher.refreshView(painted, fractionsOf(box, 13, 7), 1, level, Tool::Brush, settings);
                    renderer.renderView(full, level, settings);
                    EXPECT_EQ(test::compareFrames(full.backBuffer, painted.backBuffer, name), "");

                    // Every changed pixel lies in the returned rectangle.
                    int changed = 0;
                    for (int y = 0; y < 72; ++y)
                        for (int x = 0; x < 96; ++x)
                            if (std::memcmp(before.row(y) + x * 3, painted.backBuffer.row(y) + x * 3, 3) != 0) {
                                ++changed;
                                EXPECT_TRUE(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
                                    << x << "," << y;
                            }
                    EXPECT_GT(changed, 0);
                }
}

TEST(Refresh, DoesNothingForTheLineToolOrAMaterialWithoutVisibleFaces)
{
    Scene s = test::generatedScene(5, 96, 72, 60, true);
    RenderSettings settings;
    Renderer r;
    r.renderView(s, 4, settings);
    const TextureRect all{0, 65536, 0, 65536};
    EXPECT_TRUE(r.refreshView(s, {100, 100, 0, 65536}, 1, 4, Tool::Brush, settings).empty()); // no whole texel
    EXPECT_TRUE(r.refreshView(s, all, 1, 4, Tool::Line, settings).empty());
    EXPECT_FALSE(r.refreshView(s, all, 1, 4, Tool::Brush, settings).empty());
    EXPECT_TRUE(r.refreshView(s, all, 3, 4, Tool::Brush, settings).empty()); // untextured
    EXPECT_TRUE(r.refreshView(s, all, 0, 4, Tool::Brush, settings).empty()); // default material
    EXPECT_TRUE(r.refreshView(s, all, 99, 4, Tool::Brush, settings).empty());
    // Level 1 draws nothing textured, so nothing is refreshed.
    r.renderView(s, 1, settings);
    EXPECT_TRUE(r.refreshView(s, all, 1, 1, Tool::Brush, settings).empty());
}

TEST(Refresh, ATexelHiddenBehindAnotherFaceChangesNothingOnScreen)
{
    // Face 0 (material 1, depth 1) is behind face 1 (material 2, depth 9) over the
    // same pixels; repainting material 1 must leave the frame untouched.
    Scene s = test::makeScene(10, 10, {{0, 0, 1}, {0, 8, 1}, {8, 0, 1}, {0, 0, 9}, {0, 8, 9}, {8, 0, 9}},
                              {{0, 1, 2, 1, {0, 0, 0, 1, 1, 0}}, {3, 4, 5, 2, {0, 0, 0, 1, 1, 0}}}, 2);
    test::textureMaterial(s, 1, 2, 2, {1, 2, 3, 4});
    test::textureMaterial(s, 2, 2, 2, {5, 6, 7, 8});
    Renderer r;
    r.renderView(s, 3, test::fullLight());
    s.materials[1].stack(MapType::Colour).images[0]->fill(0xAA);
    EXPECT_TRUE(r.refreshView(s, {0, 65536, 0, 65536}, 1, 3, Tool::Brush, test::fullLight()).empty());
}

} // namespace
} // namespace daub
