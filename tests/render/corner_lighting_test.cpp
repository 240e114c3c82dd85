// Corner lighting done several corners at a time must give, bit for bit, what the
// one-corner rules give: for unit normals, the unset-corner marker and hostile values.

#include "tests/render/render_fixture.h"
#include "render/lighting.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace daub {
namespace {

// Compares lightFaceCorners, which lights a range of faces in one call, with lightSpaceNormal and
// with intensityFromTerm applied to lightTerm, both computed corner by corner.
TEST(CornerLighting, BatchedCornersEqualTheOneCornerRules)
{
    constexpr int kFaces = 203; // not a multiple of the batch: the tail runs one by one
    // Every face shares the same three vertices, so only the corner normals set below differ
    // between faces.
    std::vector<std::array<float, 3>> vertices(3, {0, 0, 0});
    std::vector<test::FixtureFace> faces(kFaces, test::FixtureFace{0, 1, 2});
    Scene s = test::makeScene(4, 4, vertices, faces);
    // A fixed seed makes a failing corner repeat from run to run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1000.0f, -3e9f, 1e-30f};
    for (int f = 0; f < kFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            float n[3] = {unit(rng), unit(rng), unit(rng)};
            // About one corner in eight gets one component replaced by NaN, an infinity, a huge or
            // a tiny value.
            if (rng() % 8 == 0)
                n[rng() % 3] = hostile[rng() % std::size(hostile)];
            test::setCornerNormal(s, f, k, n[0], n[1], n[2]);
        }

    for (const bool dual : {false, true})
        for (const bool lightSpace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "dual " << dual << ", light space " << lightSpace);
            ViewState view;
            view.light[0] = 137;
            view.light[1] = 901;
            view.light[2] = 422;
            const LightFrame frame = lightFrameFrom(view);
            // In the 1/65536 units of the lighting tests, 12288 is 0.1875 and 53248 is 0.8125.
            const LightSettings light{12288, 53248, dual};
            // Faces 1..end-1 only: face 0 keeps what it had.
            for (auto& a : s.shadeIntensity)
                a.assign(kFaces, -1);
            for (auto& a : s.shadeNormal)
                a.assign(kFaces, -1);
            // The range starts at face 1 and ends before kFaces.
            lightFaceCorners(s, 1, kFaces, frame, light, lightSpace);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(s.shadeIntensity[static_cast<std::size_t>(k)][0], -1);
                for (std::size_t f = 1; f < kFaces; ++f) {
                    const float nx = s.cornerNormal[static_cast<std::size_t>(3 * k)][f];
                    const float ny = s.cornerNormal[static_cast<std::size_t>(3 * k + 1)][f];
                    const float nz = s.cornerNormal[static_cast<std::size_t>(3 * k + 2)][f];
                    SCOPED_TRACE(testing::Message() << "face " << f << " corner " << k << " normal " << nx << ","
                                                    << ny << "," << nz);
                    const LightSpaceNormal n = lightSpaceNormal(frame, light, nx, ny, nz);
                    // The batched intensity must equal both one-corner paths exactly, NaN inputs
                    // included.
                    ASSERT_EQ(s.shadeIntensity[static_cast<std::size_t>(k)][f],
                              intensityFromTerm(light, lightTerm(frame, nx, ny, nz)));
                    ASSERT_EQ(s.shadeIntensity[static_cast<std::size_t>(k)][f], n.intensity);
                    // Without light space the shade normals are left untouched, so they still hold
                    // the -1 fill.
                    if (!lightSpace) {
                        ASSERT_EQ(s.shadeNormal[static_cast<std::size_t>(3 * k)][f], -1);
                        continue;
                    }
                    ASSERT_EQ(s.shadeNormal[static_cast<std::size_t>(3 * k)][f], n.x);
                    ASSERT_EQ(s.shadeNormal[static_cast<std::size_t>(3 * k + 1)][f], n.y);
                    ASSERT_EQ(s.shadeNormal[static_cast<std::size_t>(3 * k + 2)][f], n.z);
                }
            }
        }
}

} // namespace
} // namespace daub
