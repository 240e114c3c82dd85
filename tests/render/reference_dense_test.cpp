// The fast renderer against the plain reference on dense meshes of faces a pixel or
// two across, where the set-up of small faces (and its shortcuts for faces that
// cover few or no pixel centres) decides every pixel.

#include "tests/render/reference_renderer.h"
#include "tests/render/render_fixture.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace daub {
namespace {

// A rippled grid of `columns` x `rows` cells reaching past every border of the view
// whatever its turn, seen at an angle. Texture coordinates run smoothly over the grid (and past 1.0) and
// corner normals are shared per vertex, as smoothing makes them; a few faces are
// turned away and a few use the untextured materials.
Scene denseGrid(unsigned seed, int width, int height, int columns, int rows)
{
    std::mt19937 rng(seed);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float spanX = width * 1.8f, spanY = width * 1.8f;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 3>> normals;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const float x = spanX * (static_cast<float>(c) / columns - 0.5f) + uniform(-0.4f, 0.4f);
            const float y = spanY * (static_cast<float>(r) / rows - 0.5f) + uniform(-0.4f, 0.4f);
            vertices.push_back({x, y, 30.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f)});
            std::array<float, 3> n{uniform(-0.5f, 0.5f), uniform(-0.5f, 0.5f), uniform(-1, 1)};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-6f;
            normals.push_back({n[0] / len, n[1] / len, n[2] / len});
        }
    const auto vertex = [&](int c, int r) { return r * (columns + 1) + c; };
    std::vector<test::FixtureFace> faces;
    std::vector<std::array<int, 3>> corners;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int half = 0; half < 2; ++half) {
                std::array<int, 3> v = half == 0 ? std::array<int, 3>{vertex(c, r), vertex(c, r + 1), vertex(c + 1, r)}
                                                 : std::array<int, 3>{vertex(c + 1, r), vertex(c, r + 1), vertex(c + 1, r + 1)};
                if (rng() % 16 == 0)
                    std::swap(v[1], v[2]);
                const int material = rng() % 8 == 0 ? static_cast<int>(rng() % 4) : 1 + static_cast<int>(rng() % 2);
                test::FixtureFace face{v[0], v[1], v[2], material};
                for (int k = 0; k < 3; ++k) {
                    const int vc = v[static_cast<std::size_t>(k)] % (columns + 1);
                    const int vr = v[static_cast<std::size_t>(k)] / (columns + 1);
                    face.uv[static_cast<std::size_t>(2 * k)] = 1.7f * static_cast<float>(vc) / columns - 0.2f;
                    face.uv[static_cast<std::size_t>(2 * k + 1)] = 1.3f * static_cast<float>(vr) / rows;
                }
                face.flags = static_cast<std::uint16_t>(0x07 | (rng() % 4 == 0 ? 0x18 : 0));
                face.normal = normals[static_cast<std::size_t>(v[0])];
                faces.push_back(face);
                corners.push_back(v);
            }
    Scene s = test::makeScene(width, height, vertices, faces, 3);
    for (std::size_t f = 0; f < corners.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const auto& n = normals[static_cast<std::size_t>(corners[f][static_cast<std::size_t>(k)])];
            test::setCornerNormal(s, static_cast<int>(f), k, n[0], n[1], n[2]);
        }
    const int mw = 37, mh = 29;
    std::vector<std::uint32_t> colour(static_cast<std::size_t>(mw * mh));
    std::vector<std::uint8_t> bump(colour.size()), glow(colour.size());
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
            const auto i = static_cast<std::size_t>(y * mw + x);
            colour[i] = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
            // Odd seeds: flat on the left half, rough on the right, so both bump rules
            // run. Even seeds: flat but for one texel in the middle of the map, which a
            // shortcut for flat maps must notice.
            const bool rough = seed % 2 == 1 ? x >= mw / 2 : (x == mw / 2 && y == mh / 2);
            bump[i] = static_cast<std::uint8_t>(rough ? (seed % 2 == 1 ? 80 + rng() % 20 : 97) : 90);
            glow[i] = static_cast<std::uint8_t>(x % 9 == 0 ? 255 : 0);
        }
    test::textureMaterial(s, 1, mw, mh, colour, bump, glow);
    std::vector<std::uint32_t> small(64);
    for (auto& t : small)
        t = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
    // A Bump map that is flat everywhere.
    test::textureMaterial(s, 2, 8, 8, small, std::vector<std::uint8_t>(64, 77));
    s.materials[3].diffuse = 0x3080F0;
    s.view.rotation[0] = static_cast<std::int32_t>(rng() % 60);
    s.view.rotation[1] = static_cast<std::int32_t>(1024 - rng() % 60);
    s.view.rotation[2] = static_cast<std::int32_t>(rng() % 1024);
    s.view.panX = s.view.panY = 0; // the grid's centre at the view's centre
    s.view.modelScale = 50.0f;
    for (int k = 0; k < 3; ++k)
        s.view.light[k] = static_cast<std::int32_t>(rng() % 1024);
    return s;
}

TEST(ReferenceRasteriser, DenseMeshesOfPixelSizedFacesMatchThePlainOne)
{
    struct Case {
        int columns, rows; // cells over a square 1.8 times the view's width
    };
    // About 2.5, 1 and 0.5 pixels per cell: faces with a few, one or no pixel centres.
    const Case cases[] = {{86, 86}, {216, 216}, {432, 432}};
    unsigned seed = 10;
    for (const Case& c : cases)
        for (int level = 1; level <= 4; ++level)
            for (const bool dual : {false, true}) {
                ++seed;
                const std::string name = "dense_" + std::to_string(c.columns) + "_level" + std::to_string(level)
                                         + (dual ? "_dual" : "");
                SCOPED_TRACE(name);
                Scene s = denseGrid(seed, 120, 90, c.columns, c.rows);
                RenderSettings settings;
                settings.light = {12288, 53248, dual};
                settings.forceTwoSided = seed % 3 == 0;
                Renderer r;
                r.renderView(s, level, settings);

                CDIB expected;
                ASSERT_TRUE(expected.createWithDepth(120, 90));
                std::vector<std::uint8_t> visible;
                test::referenceRender(s, level, settings, expected, visible);
                EXPECT_EQ(test::compareFrames(expected, s.backBuffer, name), "");
                EXPECT_EQ(visible, s.faceVisible);
                int drawn = 0;
                for (int i = 0; i < 120 * 90; ++i)
                    drawn += s.backBuffer.depth()[i] != kDepthCleared;
                EXPECT_GT(drawn, 120 * 90 * 9 / 10); // the grid covers the view
            }
}

} // namespace
} // namespace daub
