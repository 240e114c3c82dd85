/*
 * Checks how the scene arrays and the undo buffer are allocated from the scene's counts and freed
 * back to empty. It also covers the failure reports and the basic behaviour of CDIB and MapSlot.
 * Allocation sizes each array from the object, vertex, face and material counts. The materials
 * array gets one extra entry at index 0, which is filled as "Default" unless the keep flag leaves
 * it for a project reader. Freeing clears layers, bookmarks and the undo buffer, and freeing twice
 * is harmless.
 */
#include "model/scene.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

struct Counts {
    int objects, vertices, faces, materials;
};

class SceneAllocation : public ::testing::TestWithParam<Counts> {};

// Runs once for each Counts value in the instantiation below, from all zeros up to large counts.
TEST_P(SceneAllocation, AllocatesEveryArrayFromTheCountsAndFreesBackToEmpty)
{
    test::ScriptedUi ui;
    Session session(ui);
    session.prefs.useUndo = 1;
    Scene& s = session.scene;
    const Counts c = GetParam();
    s.objectCount = c.objects;
    s.vertexCount = c.vertices;
    s.faceCount = c.faces;
    s.materialCount = c.materials;
    ASSERT_TRUE(session.allocateScene(false));

    EXPECT_EQ(s.workX.size(), static_cast<std::size_t>(c.vertices));
    EXPECT_EQ(s.modelZ.size(), static_cast<std::size_t>(c.vertices));
    for (const auto& a : s.cornerUV)
        EXPECT_EQ(a.size(), static_cast<std::size_t>(c.faces));
    for (const auto& a : s.cornerNormal)
        EXPECT_EQ(a.size(), static_cast<std::size_t>(c.faces));
    EXPECT_EQ(s.faceVisible.size(), static_cast<std::size_t>(c.faces));
    EXPECT_EQ(s.objects.size(), static_cast<std::size_t>(c.objects));
    // There is one entry more than the count because index 0 holds the default material. Every
    // face starts out pointing at it.
    ASSERT_EQ(s.materials.size(), static_cast<std::size_t>(c.materials) + 1);
    EXPECT_EQ(s.materials[0].nameView(), "Default");
    EXPECT_EQ(s.materials[0].diffuse, 0xFFFFFFu);
    EXPECT_EQ(s.materials[0].textured, 0);
    for (auto m : s.faceMaterial)
        EXPECT_EQ(m, 0);
    // Undo is enabled and the Buffer Size is left at its default of 256, so 256 << 20 bytes are
    // allocated.
    EXPECT_EQ(session.undo.byteSize(), std::size_t{256} << 20); // the default Buffer Size

    session.freeScene();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.materials.empty());
    EXPECT_TRUE(s.workX.empty());
    EXPECT_FALSE(session.undo.allocated());
    // Freeing an empty scene changes nothing.
    session.freeScene();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// The last case sizes the vertex arrays at 100000 and the per-face arrays at 200000.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneAllocation,
                         ::testing::Values(Counts{0, 0, 0, 0}, Counts{1, 3, 1, 0}, Counts{2, 8, 12, 3},
                                           Counts{40, 100000, 200000, 30}));

TEST(Scene, KeepFlagLeavesMaterialsForTheReaderToFill)
{
    Scene s;
    s.objectCount = 1;
    s.vertexCount = 3;
    s.faceCount = 1;
    s.materialCount = 1;
    // With the keep flag set, material 0 is left blank rather than named "Default".
    ASSERT_EQ(allocateSceneArrays(s, true), AllocFailure::None);
    EXPECT_EQ(s.materials[0].nameView(), ""); // the project file supplies material 0
}

TEST(Scene, FreeReleasesLayersAndBookmarks)
{
    Scene s;
    s.objectCount = 1;
    s.materialCount = 1;
    ASSERT_EQ(allocateSceneArrays(s, false), AllocFailure::None);
    // Index 1 is the first real material, because index 0 is the default.
    auto& stack = s.materials[1].stack(MapType::Colour);
    stack.layerCount = 2;
    stack.images[0] = std::make_unique<CDIB>();
    ASSERT_TRUE(stack.images[0]->createColour(4, 4));
    s.bookmarks.push_back({"Front", {}});
    freeScene(s);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.bookmarks.empty());
}

TEST(Scene, UndoBufferFailureIsReportedAndSwitchesUndoOff)
{
    test::ScriptedUi ui;
    Session session(ui);
    session.prefs.useUndo = 1;
    // A negative size makes only the undo allocation fail. The scene is still allocated, undo is
    // switched off and the program is not terminated.
    session.prefs.bufferSizeMegabytes = -3; // cannot be allocated
    session.scene.objectCount = 0;
    ASSERT_TRUE(session.allocateScene(false));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Not enough memory for undo buffer.  Try a smaller size.");
    EXPECT_EQ(ui.messages[0].title, "Memory allocation error.");
    EXPECT_EQ(session.prefs.useUndo, 0);
    EXPECT_EQ(ui.terminations, 0);
}

TEST(Scene, FatalAllocationReportTextsAndTermination)
{
    struct Row {
        int code;
        const char* text;
    };
    // Each failure code maps to its own text. Every text ends with the same termination line.
    const Row rows[] = {
        {1, "Couldn't allocate memory for vertices.\nApplication Terminating Ungracefully"},
        {2, "Couldn't allocate memory for vertex (U, V) information\nApplication Terminating Ungracefully"},
        {7, "Couldn't allocate memory for face materials array.\nApplication Terminating Ungracefully"},
        {9, "Couldn't allocate memory for undo buffer.\nApplication Terminating Ungracefully"},
        {12, "Couldn't allocate memory.  Generally out of memory.\nApplication Terminating Ungracefully"},
    };
    for (const Row& r : rows) {
        test::ScriptedUi ui;
        Session session(ui);
        session.fatalAllocationReport(r.code);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, r.text);
        EXPECT_EQ(ui.messages[0].title, "Memory allocation error.");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Stop);
        // Each report is shown with a stop icon, and the program then ends with status 0.
        EXPECT_EQ(ui.lastTerminationStatus, 0);
    }
}

TEST(Scene, NegativeCountsAreRefusedAndLeaveNothingBehind)
{
    Scene s;
    s.objectCount = 1;
    s.vertexCount = 3;
    s.faceCount = -5;
    // A negative face count fails the whole allocation. Not even the vertex arrays sized before it
    // are kept.
    EXPECT_NE(allocateSceneArrays(s, false), AllocFailure::None);
    EXPECT_TRUE(s.workX.empty());
    EXPECT_TRUE(s.materials.empty());
}

TEST(CDIB, RowsArePaddedToFourBytesAndKindsDiffer)
{
    CDIB colour, grey, back;
    ASSERT_TRUE(colour.createColour(5, 3));
    // Five colour pixels take 5*3 = 15 bytes per row, padded to 16. Three rows make 48 bytes in
    // all. A grey row of 5 bytes is padded to 8.
    EXPECT_EQ(colour.stride(), 16u); // 15 bytes of pixels padded to 16
    EXPECT_EQ(colour.byteSize(), 48u);
    ASSERT_TRUE(grey.createGrey(5, 3));
    EXPECT_EQ(grey.stride(), 8u);
    // The grey level is repeated in each of the three low bytes: 200 becomes 0xC8 three times.
    EXPECT_EQ(CDIB::greyPaletteEntry(200), 0x00C8C8C8u);
    ASSERT_TRUE(back.createWithDepth(5, 3));
    EXPECT_TRUE(back.hasDepth());
    EXPECT_FALSE(colour.hasDepth());
    // A zero width fails and leaves the image uncreated.
    EXPECT_FALSE(grey.createGrey(0, 10));
    EXPECT_FALSE(grey.created());
    EXPECT_FALSE(colour.createColour(100000, 100000)); // refused, not attempted
}

TEST(MapSlot, KeepsItsStoredBytesAndNamesBothReferences)
{
    MapSlot slot;
    // Setting the names and the in-use flag must not disturb this stored byte.
    slot.bytes[130] = 0xAB; // part of the stored 32-bit image pointer
    slot.setFileName("BRICK.JPG");
    slot.setFileName("MASK.TGA", 1);
    slot.setInUse(true);
    EXPECT_EQ(slot.fileName(), "BRICK.JPG");
    EXPECT_EQ(slot.fileName(1), "MASK.TGA");
    EXPECT_TRUE(slot.inUse());
    EXPECT_FALSE(slot.inUse(1));
    EXPECT_EQ(slot.bytes[130], 0xAB);
}

} // namespace
} // namespace daub
