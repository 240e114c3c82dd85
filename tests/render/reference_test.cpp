// The fast renderer against the plain reference, pixel for pixel, on generated
// scenes at every shaded level and lighting variant.

#include "tests/render/reference_renderer.h"
#include "tests/render/render_fixture.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

TEST(ReferenceRasteriser, FastRendererMatchesThePlainOnePixelForPixel)
{
    // Sixty-four cases: four seeds, levels 1 to 4, one or two lights, and one- or two-sided; even
    // seeds get layered depth and odd seeds a rotated view.
    for (unsigned seed = 1; seed <= 4; ++seed)
        for (int level = 1; level <= 4; ++level)
            for (const bool dual : {false, true})
                for (const bool twoSided : {false, true}) {
                    const std::string name = "reference_seed" + std::to_string(seed) + "_level" + std::to_string(level)
                                             + (dual ? "_dual" : "") + (twoSided ? "_twosided" : "");
                    SCOPED_TRACE(name);
                    Scene s = test::generatedScene(seed, 96, 72, 90, seed % 2 == 0);
                    RenderSettings settings;
                    // The first light value grows by 1000 per seed, so seed 3 gives 15288.
                    settings.light = {12288 + static_cast<std::int32_t>(seed) * 1000, 40000, dual};
                    settings.forceTwoSided = twoSided;
                    Renderer r;
                    // The fast render must run first, because the reference reads the projected
                    // vertices it leaves in the scene.
                    r.renderView(s, level, settings);

                    CDIB expected;
                    ASSERT_TRUE(expected.createWithDepth(96, 72));
                    std::vector<std::uint8_t> visible;
                    test::referenceRender(s, level, settings, expected, visible);
                    // The expected frame has a depth plane, so depth is compared as well as
                    // colour; an empty string means every byte matched.
                    EXPECT_EQ(test::compareFrames(expected, s.backBuffer, name), "");
                    EXPECT_EQ(visible, s.faceVisible);
                }
}

} // namespace
} // namespace daub
