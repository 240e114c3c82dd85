#include "app/fit_draw.h"
#include "app/layer_production.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

// A 24-bit image filled with one colour.
std::unique_ptr<CDIB> solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    auto image = std::make_unique<CDIB>();
    image->createColour(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image->row(y)[x * 3] = b;
            image->row(y)[x * 3 + 1] = g;
            image->row(y)[x * 3 + 2] = r;
        }
    return image;
}

void giveMap(Material& m, MapType type, std::unique_ptr<CDIB> image)
{
    const auto slot = static_cast<std::size_t>(mapTypeInfo(type).slot);
    m.mapSlots[slot].setFileName("MAP.TGA");
    m.mapSlots[slot].setInUse(true);
    m.slotImages[slot][0] = std::move(image);
}

struct LayerProduction : ::testing::Test {
    test::ScriptedUi ui;
    Session session{ui};

    void SetUp() override
    {
        session.scene.objectCount = 0;
        session.scene.materialCount = 4;
        ASSERT_TRUE(session.allocateScene(false));
    }
    Material& material(int i) { return session.scene.materials[static_cast<std::size_t>(i)]; }
};

TEST_F(LayerProduction, MapsBecomeBaseLayersAndMissingMapsGetTheirDefaults)
{
    Material& m = material(1);
    giveMap(m, MapType::Colour, solid(4, 2, 10, 20, 30));
    giveMap(m, MapType::Bump, solid(4, 2, 100, 50, 0)); // grey = (100 + 50 + 0) / 3 = 50
    material(2).diffuse = 0x00102030;
    ui.bitmapTextureAnswers.push_back(BitmapTextureChoice{true, -8, 6}); // sizes taken as absolute values
    ui.bitmapTextureAnswers.push_back(BitmapTextureChoice{false, 8, 8});
    ui.bitmapTextureAnswers.push_back(BitmapTextureChoice{false, 8, 8});
    ASSERT_EQ(produceLayers(session), 0);

    EXPECT_EQ(m.textured, 1);
    EXPECT_EQ(m.mapWidth, 4);
    const LayerStack& colour = m.stack(MapType::Colour);
    ASSERT_EQ(colour.layerCount, 2);
    EXPECT_EQ(colour.names[0], "Renderer Layer (view only)");
    EXPECT_EQ(colour.names[1], "Colour Base Layer");
    EXPECT_EQ(colour.images[1]->row(1)[2], 30); // red of the first pixel of row 1
    EXPECT_EQ(colour.alphas[1]->row(0)[0], 255);
    const LayerStack& bump = m.stack(MapType::Bump);
    ASSERT_EQ(bump.layerCount, 2);
    EXPECT_EQ(bump.images[0]->row(0)[3], 50);
    EXPECT_EQ(bump.images[1]->row(1)[0], 50);
    EXPECT_EQ(m.currentLayer, (std::array<std::int8_t, 5>{1, 1, 0, 0, 0}));
    // Map types without a map: renderer layer only, with its default grey.
    EXPECT_EQ(m.stack(MapType::Opacity).layerCount, 1);
    EXPECT_EQ(m.stack(MapType::Opacity).images[0]->row(0)[0], 255);
    EXPECT_EQ(m.stack(MapType::SelfIllum).images[0]->row(0)[0], 0);
    EXPECT_EQ(m.stack(MapType::Shininess).images[0]->row(0)[0], 0);
    EXPECT_FALSE(m.slotImages[0][0]); // loaded maps are released

    // Generated from the diffuse colour 0x102030: blue 0x30, green 0x20, red 0x10.
    Material& gen = material(2);
    EXPECT_EQ(gen.mapWidth, 8);
    EXPECT_EQ(gen.mapHeight, 6);
    const CDIB& base = *gen.stack(MapType::Colour).images[1];
    EXPECT_EQ(base.row(5)[21], 0x30);
    EXPECT_EQ(base.row(5)[22], 0x20);
    EXPECT_EQ(base.row(5)[23], 0x10);
    EXPECT_EQ(gen.stack(MapType::Bump).images[0]->row(0)[0], 128);

    // "Use the diffuse colour for rendering": untextured, no layers.
    EXPECT_EQ(material(3).textured, 0);
    EXPECT_EQ(material(3).stack(MapType::Colour).layerCount, 0);
    EXPECT_EQ(ui.bitmapTextureRequests.size(), 3u);
    EXPECT_TRUE(ui.texturemapSizeRequests.empty());
}

TEST_F(LayerProduction, MapsOfDifferentSizesAskForTheTextureSize)
{
    Material& m = material(1);
    giveMap(m, MapType::Colour, solid(256, 256, 0, 0, 200));
    giveMap(m, MapType::Bump, solid(512, 128, 90, 90, 90));
    TexturemapSizeChoice choice{512, 256, {FitMode::Tile, FitMode::Scale, FitMode::Scale, FitMode::Scale, FitMode::Scale}};
    ui.texturemapSizeAnswers.push_back(choice);
    for (int i = 0; i < 3; ++i)
        ui.bitmapTextureAnswers.push_back(BitmapTextureChoice{false, 8, 8});
    ASSERT_EQ(produceLayers(session), 0);
    ASSERT_EQ(ui.texturemapSizeRequests.size(), 1u);
    EXPECT_EQ(ui.texturemapSizeRequests[0].width, 512); // the largest of each
    EXPECT_EQ(ui.texturemapSizeRequests[0].height, 256);
    EXPECT_EQ(m.mapWidth, 512);
    EXPECT_EQ(m.mapHeight, 256);
    // Tiled: the 256-wide map repeats, so the far right column is red too.
    EXPECT_EQ(m.stack(MapType::Colour).images[0]->row(255)[511 * 3 + 2], 200);
    EXPECT_EQ(m.stack(MapType::Bump).images[1]->row(200)[300], 90);
}

TEST_F(LayerProduction, CancelStopsAndReleasesWhatWasMade)
{
    giveMap(material(1), MapType::Colour, solid(4, 4, 1, 2, 3));
    ui.bitmapTextureAnswers.push_back(std::nullopt); // Cancel on material 2
    EXPECT_EQ(produceLayers(session), kProductionCancelled);
    EXPECT_EQ(material(1).textured, 0);
    EXPECT_EQ(material(1).stack(MapType::Colour).layerCount, 0);
    EXPECT_FALSE(material(1).mapSlots[0].inUse());
}

TEST_F(LayerProduction, AScenePastTheLayerMemoryLimitIsRefusedBeforeAnyLayerIsMade)
{
    // Four generated 512 x 512 materials: Colour renderer and base layers (768 KB
    // each) and the base's alpha (256 KB), and one 256 KB renderer layer for each of
    // the other four map types: 2.75 MB per material, 11 MB in all.
    const std::uint64_t perMaterial = 2 * 786432 + 262144 + 4 * 262144;
    session.layerMemoryLimit = std::uint64_t{8} << 20;
    EXPECT_EQ(produceLayers(session), kProductionCancelled);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{
                                     "This scene needs 11 MB of layer memory, more than the 8 MB this machine can "
                                     "give.  Cannot load"});
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(material(i).stack(MapType::Colour).layerCount, 0) << i;

    ui.messages.clear();
    session.layerMemoryLimit = 4 * perMaterial;
    EXPECT_EQ(produceLayers(session), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(LayerMemory, AThousandMaterialsAskForGigabytes)
{
    // The 17 KB 3D Studio file of a thousand materials, each given the default 512 x 512.
    test::ScriptedUi ui;
    Session session(ui);
    session.scene.objectCount = 0;
    session.scene.materialCount = 1000;
    ASSERT_TRUE(session.allocateScene(false));
    session.layerMemoryLimit = std::uint64_t{1} << 30;
    EXPECT_EQ(produceLayers(session), kProductionCancelled);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{
                                     "This scene needs 2.7 GB of layer memory, more than the 1.0 GB this machine can "
                                     "give.  Cannot load"});
}

TEST(FitDraw, ScaleTileAndDecal)
{
    // Source: 2x1, a black and a white pixel.
    CDIB src;
    src.createColour(2, 1);
    src.row(0)[3] = src.row(0)[4] = src.row(0)[5] = 255;

    CDIB dest;
    dest.createColour(4, 1);
    drawFitted(src, dest, FitMode::Scale);
    // Enlarged 2x by interpolation between centres: 0, 64, 191, 255.
    const int expected[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(dest.row(0)[x * 3], expected[x], 1) << x;

    drawFitted(src, dest, FitMode::Tile);
    EXPECT_EQ(dest.row(0)[0], 0);
    EXPECT_EQ(dest.row(0)[3], 255);
    EXPECT_EQ(dest.row(0)[6], 0);
    EXPECT_EQ(dest.row(0)[9], 255);

    dest.fill(7);
    drawFitted(src, dest, FitMode::Decal); // centred: columns 1 and 2
    EXPECT_EQ(dest.row(0)[0], 7);
    EXPECT_EQ(dest.row(0)[3], 0);
    EXPECT_EQ(dest.row(0)[6], 255);
    EXPECT_EQ(dest.row(0)[9], 7);

    // Shrinking averages by area: black-white-black-white into two pixels gives two mid greys.
    CDIB wide, narrow;
    wide.createColour(4, 1);
    wide.row(0)[3] = wide.row(0)[9] = 255;
    narrow.createColour(2, 1);
    drawFitted(wide, narrow, FitMode::Scale);
    EXPECT_NEAR(narrow.row(0)[0], 128, 1);
    EXPECT_NEAR(narrow.row(0)[3], 128, 1);
}

} // namespace
} // namespace daub
