/*
 * Checks how the render maps of textured materials are saved and exported. saveAllRenderMaps asks
 * for a file for the first map and for any map whose name another map shares regardless of letter
 * case. It writes the remaining maps straight into the chosen directory through the injected
 * ImageSaver. exportRenderMaps names each file after its slot's file name with the requested
 * extension and adds a numeric suffix when names clash. Files queued in ScriptedUi answer the save
 * dialogs in order, and an empty queue acts as Cancel.
 */
#include "app/render_maps.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

namespace fs = std::filesystem;

// Gives both the Colour and the Bump stack a 2x2 grey base image. A file name adds a second layer
// and is stored in the map's slot. A null name leaves one layer and no name.
void makeTextured(Material& m, const char* name, const char* colourMap, const char* bumpMap)
{
    m.setName(name);
    m.textured = 1;
    auto give = [&](MapType type, const char* file) {
        LayerStack& st = m.stack(type);
        st.layerCount = file ? 2 : 1;
        st.images[0] = std::make_unique<CDIB>();
        st.images[0]->createGrey(2, 2);
        if (file)
            m.slot(mapTypeInfo(type).slot).setFileName(file);
    };
    give(MapType::Colour, colourMap);
    give(MapType::Bump, bumpMap);
}

struct RenderMaps : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    Session session{ui};
    std::vector<fs::path> saved;
    // Records every path it is asked to write and fails only for FAIL.PNG, so tests can check both
    // the order of writes and a failing save.
    ImageSaver saver = [this](const CDIB&, const fs::path& p) {
        saved.push_back(p);
        return p.filename() != "FAIL.PNG";
    };

    void SetUp() override
    {
        // No objects and three materials. The allocation also creates material 0, so index 3 is
        // the third real material.
        session.scene.objectCount = 0;
        session.scene.materialCount = 3;
        ASSERT_TRUE(session.allocateScene(false));
        makeTextured(session.scene.materials[1], "WALL", "BRICK.JPG", "BUMPS.TGA");
        makeTextured(session.scene.materials[2], "FLOOR", "brick.jpg", nullptr);
        // Material 3 stays untextured and is skipped.
    }
};

TEST_F(RenderMaps, AsksForTheFirstAndForClashingNamesAndWritesTheRestDirectly)
{
    // WALL's colour map name clashes with FLOOR's (letter case does not matter), so the
    // first dialog comes with the warning; once WALL's map is renamed, FLOOR's name is
    // its own and goes straight into the chosen directory.
    ui.files.push_back((dir / "WALL.JPG").string());
    ASSERT_TRUE(saveAllRenderMaps(session, saver));
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Save WALL - Colour Map");
    EXPECT_EQ(ui.fileRequests[0].initialPath, "BRICK.JPG");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "BRICK.JPG is in use by more than one material or map-type.\nIf you don't change "
                                    "the name of one of them,  it will be overwitten by the other");
    // WALL's colour map goes to the chosen file. WALL's bump map and FLOOR's colour map, whose
    // names no longer clash, then go straight into the same directory.
    EXPECT_EQ(saved, (std::vector<fs::path>{dir / "WALL.JPG", dir / "BUMPS.TGA", dir / "brick.jpg"}));
    EXPECT_EQ(session.scene.materials[1].slot(MapSlotIndex::Colour).fileName(), (dir / "WALL.JPG").string());
    EXPECT_EQ(session.renderMapDirectory, dir.path().string());
    EXPECT_EQ(ui.statusTexts.front(), "Saving all rendermaps...");
    EXPECT_EQ(ui.statusTexts.back(), "Ready");
}

TEST_F(RenderMaps, AClashLaterInTheRunAsksAgain)
{
    // ROOF's colour name TILES.JPG clashes with its own bump name tiles.jpg, so a second dialog is
    // needed.
    makeTextured(session.scene.materials[3], "ROOF", "TILES.JPG", "tiles.jpg");
    ui.files.push_back((dir / "WALL.JPG").string());
    ui.files.push_back((dir / "ROOF.JPG").string());
    ASSERT_TRUE(saveAllRenderMaps(session, saver));
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[1].title, "Save ROOF - Colour Map");
    EXPECT_EQ(saved.back(), dir / "tiles.jpg"); // the bump map keeps its name once the clash is gone
}

TEST_F(RenderMaps, CancelOrAFailedSaveEndsTheCommand)
{
    // With nothing queued, the first dialog is cancelled before any save takes place.
    EXPECT_FALSE(saveAllRenderMaps(session, saver)); // no file queued: Cancel
    EXPECT_TRUE(saved.empty());

    ui.files.push_back((dir / "FAIL.PNG").string());
    EXPECT_FALSE(saveAllRenderMaps(session, saver));
    // The failing save stops the command after that one write and names the file in the error
    // message.
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(ui.messages.back().text, "Error saving FAIL.PNG");
}

TEST_F(RenderMaps, ExportNamesFilesAfterTheirSlotsWithoutClashes)
{
    std::string error;
    const auto written = exportRenderMaps(session, dir.path(), "png", saver, error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].path, dir / "BRICK.png");
    EXPECT_EQ(written[1].path, dir / "BUMPS.png");
    // The second "brick" in the run, which is FLOOR's colour map, gets the _2 suffix. The
    // extension is replaced by the one requested.
    EXPECT_EQ(written[2].path, dir / "brick_2.png");
    EXPECT_EQ(written[2].mapType, "Colour");
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
} // namespace daub
