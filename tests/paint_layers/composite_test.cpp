#include "paint/composite.h"

#include "tests/paint_layers/layer_fixtures.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

using test::alphaAt;
using test::setUpMaterial;
using test::texel;

// A 3x2 Colour stack of renderer and base only. The composite is the base over mid
// grey: p = 128 + ((base - 128) x (alpha + 1) >> 8), with an arithmetic shift.
TEST(Composite, BaseLayerAloneCompositesOverMidGreyWeightedByItsAlpha)
{
    Material m;
    setUpMaterial(m, 3, 2, {2, 0, 0, 0, 0});
    struct Case {
        int x, y;
        std::uint8_t b, g, r, alpha;
        std::uint8_t expectB, expectG, expectR;
    };
    const Case cases[] = {
        {0, 0, 200, 10, 128, 255, 200, 10, 128}, // opaque: the base exactly
        {1, 0, 200, 10, 0, 0, 128, 127, 127},    // transparent: grey, pulled by 1/256 (72/256 -> 0, -118/256 -> -1)
        {2, 0, 255, 0, 64, 127, 191, 64, 96},    // half: 128 + 127*128/256 = 191; 128 - 128*128/256 = 64; 128 - 32 = 96
        {0, 1, 0, 255, 129, 1, 127, 128, 128},   // alpha 1 (weight 2): -256/256 = -1; 254/256 -> 0; 2/256 -> 0
    };
    for (const Case& c : cases) {
        std::uint8_t* p = texel(m, MapType::Colour, 1, c.x, c.y);
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        alphaAt(m, MapType::Colour, 1, c.x, c.y) = c.alpha;
    }
    compositeWholeMap(m);
    for (const Case& c : cases) {
        const std::uint8_t* out = texel(m, MapType::Colour, 0, c.x, c.y);
        EXPECT_EQ(out[0], c.expectB) << c.x << "," << c.y;
        EXPECT_EQ(out[1], c.expectG) << c.x << "," << c.y;
        EXPECT_EQ(out[2], c.expectR) << c.x << "," << c.y;
    }
}

// Layers are laid bottom to top, each over the result so far; Bump starts from 128,
// the other grey map types from 0.
TEST(Composite, LayersBlendInOrderFromEachMapTypesStart)
{
    Material m;
    setUpMaterial(m, 2, 1, {3, 3, 2, 2, 2});
    // Colour: base 100 opaque, then 200 at alpha 127: 100 + (100 x 128 >> 8) = 150.
    texel(m, MapType::Colour, 1, 0, 0)[0] = 100;
    texel(m, MapType::Colour, 2, 0, 0)[0] = 200;
    alphaAt(m, MapType::Colour, 2, 0, 0) = 127;
    // Bump: base 40 at alpha 63 over 128: 128 - (88 x 64 >> 8) = 106; then 0 at alpha
    // 0 above: 106 + (-106 >> 8) = 105.
    *texel(m, MapType::Bump, 1, 0, 0) = 40;
    alphaAt(m, MapType::Bump, 1, 0, 0) = 63;
    *texel(m, MapType::Bump, 2, 0, 0) = 0;
    // Shininess: base 200 at alpha 127 over 0: 100.
    *texel(m, MapType::Shininess, 1, 0, 0) = 200;
    alphaAt(m, MapType::Shininess, 1, 0, 0) = 127;
    compositeWholeMap(m);
    EXPECT_EQ(texel(m, MapType::Colour, 0, 0, 0)[0], 150);
    EXPECT_EQ(*texel(m, MapType::Bump, 0, 0, 0), 105);
    EXPECT_EQ(*texel(m, MapType::Shininess, 0, 0, 0), 100);
    EXPECT_EQ(*texel(m, MapType::Opacity, 0, 0, 0), 0);
}

// The rectangle's coordinates wrap into the map; only its texels are rebuilt.
TEST(Composite, RectangleWrapsAndTouchesOnlyItsTexels)
{
    Material m;
    setUpMaterial(m, 4, 3, {0, 2, 0, 0, 0});
    m.stack(MapType::Bump).images[1]->fill(10); // composite 10 where rebuilt
    m.stack(MapType::Bump).images[0]->fill(77); // stale marker elsewhere
    composite(m, TexelRect{-1, 0, 2, 3}); // columns 3 and 0, rows 2 and 0
    const char* expected[] = {"10 77 77 10", "77 77 77 77", "10 77 77 10"};
    for (int y = 0; y < 3; ++y) {
        std::string row;
        for (int x = 0; x < 4; ++x)
            row += (x ? " " : "") + std::to_string(*texel(m, MapType::Bump, 0, x, y));
        EXPECT_EQ(row, expected[y]) << "row " << y;
    }
    // Wider than the map: every texel once, no fault.
    composite(m, TexelRect{-100, 100, -7, 50});
    EXPECT_EQ(*texel(m, MapType::Bump, 0, 1, 1), 10);
}

// With the render-layer-on-object flag the chosen layer (here a Bump layer) shows in
// every channel of the Colour renderer layer, weighted by its alpha; the other
// renderer layers are 0. A choice that names no layer leaves the plain composite.
TEST(Composite, RenderLayerOnObjectShowsTheChosenLayer)
{
    Material m;
    setUpMaterial(m, 2, 1, {2, 3, 2, 0, 0});
    *texel(m, MapType::Bump, 2, 0, 0) = 200;
    alphaAt(m, MapType::Bump, 2, 0, 0) = 127; // 200 x 128 >> 8 = 100
    *texel(m, MapType::Bump, 2, 1, 0) = 200;
    alphaAt(m, MapType::Bump, 2, 1, 0) = 255; // 200 x 256 >> 8 = 200
    m.renderLayerOnObject = 1;
    m.shownLayer = {MapType::Bump, 2};
    compositeWholeMap(m);
    const std::uint8_t* c0 = texel(m, MapType::Colour, 0, 0, 0);
    const std::uint8_t* c1 = texel(m, MapType::Colour, 0, 1, 0);
    EXPECT_EQ(std::vector<int>(c0, c0 + 3), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(std::vector<int>(c1, c1 + 3), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(*texel(m, MapType::Bump, 0, 0, 0), 0);
    EXPECT_EQ(*texel(m, MapType::Opacity, 0, 0, 0), 0);

    m.shownLayer = {MapType::Bump, 5}; // gone: plain composite
    compositeWholeMap(m);
    EXPECT_EQ(texel(m, MapType::Colour, 0, 0, 0)[0], 128);
    EXPECT_EQ(*texel(m, MapType::Bump, 0, 1, 0), 200);
}

struct RecordingViewer : LayerViewer {
    std::vector<TexelRect> rects;
    void layerChanged(int x0, int x1, int y0, int y1) override { rects.push_back({x0, x1, y0, y1}); }
};

TEST(Composite, OpenLayerViewsRedrawTheWrappedRectangle)
{
    Material m;
    setUpMaterial(m, 8, 8, {3, 0, 0, 0, 0});
    RecordingViewer viewer;
    m.stack(MapType::Colour).viewers[2] = &viewer;
    composite(m, TexelRect{6, 9, 1, 2});
    EXPECT_EQ(viewer.rects, (std::vector<TexelRect>{{6, 7, 1, 2}, {0, 1, 1, 2}}));
    composite(m, TexelRect{0, 1, 0, 0}, false);
    EXPECT_EQ(viewer.rects.size(), 2u);
    m.stack(MapType::Colour).viewers[2] = nullptr;
}

// A layer that does not match the map (a corrupt project) is skipped, not read past.
TEST(Composite, SkipsLayersOfTheWrongSize)
{
    Material m;
    setUpMaterial(m, 4, 4, {3, 0, 0, 0, 0});
    m.stack(MapType::Colour).images[2]->createColour(2, 2);
    m.stack(MapType::Colour).images[2]->fill(0);
    compositeWholeMap(m);
    EXPECT_EQ(texel(m, MapType::Colour, 0, 3, 3)[0], 128);
}

} // namespace
} // namespace daub
