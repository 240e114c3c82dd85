/*
 * Covers how a material's map file is found. Names are matched inside a directory in any letter
 * case and with either slash. The session's map paths are searched in order. When a map is still
 * missing, the user is asked to locate it and may add its directory to the paths, which are
 * limited to 32. fakeLoad takes the place of image decoding, so only the searching and its
 * questions are tested. SetUp builds a small tree: one map under a subdirectory, one unreadable
 * file, and one map outside the map paths.
 */
#include "app/map_search.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

namespace fs = std::filesystem;

// Stands in for the image loader: every file becomes a 2x2 image; "bad" files stay empty.
bool fakeLoad(const fs::path& path, CDIB& image)
{
    // Always returns true. A "bad" file leaves the image uncreated, and that alone must make the
    // slot go out of use.
    if (path.filename().string().find("bad") == std::string::npos)
        image.createColour(2, 2);
    return true;
}

struct MapSearch : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    Session session{ui};
    // Reused across the calls in a test, so a file name set later replaces the earlier one.
    MapSlot slot;
    std::unique_ptr<CDIB> image;

    void SetUp() override
    {
        fs::create_directories(dir / "maps" / "Sub");
        fs::create_directories(dir / "elsewhere");
        test::writeFile(dir / "maps" / "brick.jpg", "x");
        test::writeFile(dir / "maps" / "Sub" / "Wood.TGA", "x");
        test::writeFile(dir / "maps" / "bad.png", "x");
        test::writeFile(dir / "elsewhere" / "stone.png", "x");
    }
};

TEST_F(MapSearch, NamesMatchInAnyLetterCaseAndWithBackslashes)
{
    const fs::path maps = dir / "maps";
    struct Row {
        const char* name;
        const char* expected; // relative to maps, empty when not found
    };
    // Backslashes act as separators, and a full foreign path falls back to its file name.
    // stone.png lies outside maps, and an empty name matches nothing.
    const Row rows[] = {
        {"brick.jpg", "brick.jpg"},     {"BRICK.JPG", "brick.jpg"},        {"sub\\wood.tga", "Sub/Wood.TGA"},
        {"SUB/WOOD.TGA", "Sub/Wood.TGA"}, {"C:\\3DS\\MAPS\\BRICK.JPG", "brick.jpg"}, {"stone.png", ""},
        {"", ""},
    };
    for (const Row& r : rows) {
        const auto found = findInDirectory(maps, r.name);
        // A non-empty expected name means the map must be found.
        if (*r.expected)
            EXPECT_EQ(found, maps / r.expected) << r.name;
        else
            EXPECT_FALSE(found) << r.name;
    }
}

TEST_F(MapSearch, FoundOnTheMapPathsLoadsAndMarksTheSlotInUse)
{
    // The first path lacks the map, so the search must go on to the second.
    session.prefs.mapPaths = {(dir / "elsewhere").string(), (dir / "maps").string()};
    slot.setFileName("BRICK.JPG");
    EXPECT_EQ(findMap(session, slot, image, fakeLoad), 0);
    EXPECT_TRUE(slot.inUse());
    ASSERT_TRUE(image);
    EXPECT_TRUE(ui.messages.empty());

    slot.setFileName("BAD.PNG"); // found but unreadable: out of use, no question
    EXPECT_EQ(findMap(session, slot, image, fakeLoad), 0);
    EXPECT_FALSE(slot.inUse());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MapSearch, LocatedByHandAddsItsDirectoryForTheNextScene)
{
    session.prefs.mapPaths = {(dir / "maps").string()};
    slot.setFileName("STONE.PNG");
    // Yes to locating by hand, then Yes to adding the directory.
    ui.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    ui.files.push_back((dir / "elsewhere" / "stone.png").string());
    EXPECT_EQ(findMap(session, slot, image, fakeLoad), 0);
    EXPECT_TRUE(slot.inUse());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text,
              "STONE.PNGcould not be found in your current map paths. Would you like to locate it manually?");
    EXPECT_EQ(ui.messages[1].text, "Would you like to add this directory to your Map Path list?");
    // The locate dialog starts at the map's bare file name.
    EXPECT_EQ(ui.fileRequests.at(0).initialPath, "STONE.PNG");
    ASSERT_EQ(session.prefs.mapPaths.size(), 2u);
    // The new directory is appended after the existing path.
    EXPECT_EQ(session.prefs.mapPaths[1], (dir / "elsewhere").string());

    // The next scene finds it without asking.
    MapSlot again;
    again.setFileName("stone.png");
    ui.messages.clear();
    EXPECT_EQ(findMap(session, again, image, fakeLoad), 0);
    EXPECT_TRUE(again.inUse());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MapSearch, NoLeavesTheMapOutOfUseAndTheThirtyThirdPathIsRefused)
{
    slot.setFileName("STONE.PNG");
    EXPECT_EQ(findMap(session, slot, image, fakeLoad), 0); // the scripted answer is No
    EXPECT_FALSE(slot.inUse());
    EXPECT_EQ(ui.messages.size(), 1u);

    // Thirty-two copies fill the list, so adding a directory must be refused.
    session.prefs.mapPaths.assign(32, (dir / "maps").string());
    ui.messages.clear();
    ui.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    ui.files.push_back((dir / "elsewhere" / "stone.png").string());
    EXPECT_EQ(findMap(session, slot, image, fakeLoad), 0);
    EXPECT_TRUE(slot.inUse()); // the map itself still loads
    EXPECT_EQ(session.prefs.mapPaths.size(), 32u);
    EXPECT_EQ(ui.messages.back().text, "Sorry, you can only have 32 Map Paths and those are already used");
}

TEST_F(MapSearch, ExtraDirectoriesAreSearchedWithoutAsking)
{
    slot.setFileName("stone.png");
    // The extra directory is searched without any question. A map missing even there stays out of
    // use silently.
    MapSearchExtras extras{{dir / "elsewhere"}, false};
    EXPECT_EQ(findMap(session, slot, image, fakeLoad, extras), 0);
    EXPECT_TRUE(slot.inUse());
    slot.setFileName("missing.png");
    EXPECT_EQ(findMap(session, slot, image, fakeLoad, extras), 0);
    EXPECT_FALSE(slot.inUse());
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
} // namespace daub
