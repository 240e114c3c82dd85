#include "paint/undo_buffer.h"

#include "session/session.h"
#include "paint/dab.h"
#include "paint/layer_commands.h"
#include "session/undo_preferences.h"
#include "tools/brush_tool.h"
#include "tests/paint_layers/layer_fixtures.h"
#include "tests/paint_layers/reference_paint.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

using test::setUpMaterial;
using test::snapshot;

// A scene of one material (index 1) painted by the default dab with undo recording,
// as the dispatcher does it: record, then paint.
struct Painter {
    test::ScriptedUi ui;
    Session session{ui};
    Scene& scene = session.scene;
    UndoBuffer& undo = session.undo;
    DabRandom random{5};
    std::vector<std::uint8_t> mask;
    int radius = 4;
    std::array<bool, kMapTypeCount> maps{true, false, false, false, false};
    int dirtiness = 0;

    Painter(int width, int height, std::array<int, kMapTypeCount> counts, int megabytes = 1)
    {
        test::setUpScene(scene, width, height, counts);
        undo.allocate(megabytes);
        setRadius(radius);
    }
    void setRadius(int r)
    {
        radius = r;
        mask = test::flatMask(r, 200);
    }
    Material& m(int i = 1) { return scene.materials[static_cast<std::size_t>(i)]; }
    bool dab(int n, std::uint16_t u, std::uint16_t v, int material = 1)
    {
        DabInput d;
        d.dabIndex = n;
        d.u = u;
        d.v = v;
        d.mask = mask;
        d.radius = radius;
        d.paintsMap = maps;
        d.dirtiness = dirtiness;
        d.strength = 150;
        d.targets = {static_cast<std::uint8_t>(n * 40), 90, 200, 30, 60, 250, 5};
        const bool recorded = recordDab(undo, m(material), material, d);
        applyDefaultDab(m(material), d, random);
        return recorded;
    }
};

// The header is written field by field, little-endian, in the stored order.
TEST(UndoRecord, HeaderLayoutIsFixed)
{
    UndoHeader h;
    h.materialIndex = 0x01020304;
    h.blockWidth = 31;
    h.blockHeight = 31;
    h.centreX = -2;
    h.centreY = 0x0A0B;
    h.flags = kUndoColourSaved | kUndoFirstDab;
    h.layers[index(MapType::Colour)] = 2;
    h.layers[index(MapType::Bump)] = 1;
    h.layers[index(MapType::SelfIllum)] = 3;
    h.layers[index(MapType::Shininess)] = 4;
    h.layers[index(MapType::Opacity)] = 5;
    std::array<std::uint8_t, kUndoHeaderByteSize> bytes{};
    h.encode(bytes);
    const std::array<std::uint8_t, kUndoHeaderByteSize> expected = {
        4, 3, 2, 1, 31, 0, 0, 0, 31, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x0B, 0x0A, 0, 0, 80,
        2, 1, 3, 4, 5, // Colour, Bump, Self Illumination, Shininess, Opacity
        0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(UndoHeader::decode(bytes), h);
}

// One 3x3 dab painting Colour and Bump: header, the block (per texel Colour alpha, B,
// G, R, then Bump alpha, value; the map types in the saved order), the header again.
TEST(UndoRecord, RecordHoldsHeaderBlockAndHeaderCopy)
{
    Painter p(8, 8, {3, 3, 0, 0, 0});
    p.setRadius(1);
    p.maps = {true, true, false, false, false};
    test::texel(p.m(), MapType::Colour, 2, 3, 3)[0] = 11; // the block's first texel
    test::alphaAt(p.m(), MapType::Colour, 2, 3, 3) = 12;
    *test::texel(p.m(), MapType::Bump, 2, 3, 3) = 13;
    ASSERT_TRUE(p.dab(1, 4 * 8192, 4 * 8192)); // centre (4, 4): block 3..5 x 3..5
    const auto ring = p.undo.bytes();
    const std::size_t block = 9 * (4 + 2);
    const auto header = UndoHeader::decode(ring.subspan<0, kUndoHeaderByteSize>());
    EXPECT_EQ(header.materialIndex, 1);
    EXPECT_EQ(header.blockWidth, 3);
    EXPECT_EQ(header.centreX, 4);
    EXPECT_EQ(header.flags, kUndoColourSaved | kUndoBumpSaved | kUndoFirstDab);
    EXPECT_EQ(header.layers[index(MapType::Bump)], 2);
    EXPECT_EQ(std::vector<int>(ring.begin() + 28, ring.begin() + 34), (std::vector<int>{12, 11, 0, 0, 0, 13}));
    EXPECT_TRUE(std::equal(ring.begin(), ring.begin() + 28, ring.begin() + 28 + block));
    EXPECT_EQ(ring[28 + block + 28], 0); // nothing beyond
}

TEST(Undo, UndoSingleThenUndoRestoreDabByDabThenTheStroke)
{
    Painter p(32, 32, {3, 0, 0, 0, 0});
    const auto s0 = snapshot(p.m());
    p.dab(1, 10000, 10000);
    p.dab(2, 12000, 11000);
    const auto s2 = snapshot(p.m());
    p.dab(3, 14000, 12000);
    ASSERT_NE(snapshot(p.m()), s2);

    const auto single = p.undo.undoSingle(p.scene);
    EXPECT_EQ(snapshot(p.m()), s2); // renderer layer included: it was recomposited
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].materialIndex, 1);
    EXPECT_TRUE(p.undo.redoAvailable());
    EXPECT_TRUE(p.undo.canUndo());
    p.undo.undo(p.scene);
    EXPECT_EQ(snapshot(p.m()), s0);
    // Nothing older: the flag stays until the next Undo finds no record, but the
    // menu's question is answered at once.
    EXPECT_TRUE(p.undo.undoAvailable());
    EXPECT_FALSE(p.undo.canUndo());
    EXPECT_TRUE(p.undo.undo(p.scene).empty());
    EXPECT_FALSE(p.undo.undoAvailable());
}

TEST(Undo, RedoRepaintsExactlyOneUndoneStroke)
{
    Painter p(32, 32, {3, 0, 0, 0, 0});
    const auto s0 = snapshot(p.m());
    p.dab(1, 5000, 5000);
    p.dab(2, 9000, 5000);
    p.dab(3, 13000, 5000);
    const auto strokeA = snapshot(p.m());
    p.dab(1, 30000, 30000);
    p.dab(2, 33000, 30000);
    const auto strokeB = snapshot(p.m());

    p.undo.undo(p.scene);
    EXPECT_EQ(snapshot(p.m()), strokeA);
    p.undo.undo(p.scene);
    EXPECT_EQ(snapshot(p.m()), s0);
    p.undo.redo(p.scene);
    EXPECT_EQ(snapshot(p.m()), strokeA); // stops before the next stroke's first dab
    EXPECT_TRUE(p.undo.redoAvailable());
    EXPECT_TRUE(p.undo.undoAvailable());
    p.undo.redo(p.scene);
    EXPECT_EQ(snapshot(p.m()), strokeB);
    EXPECT_FALSE(p.undo.redoAvailable());
    EXPECT_TRUE(p.undo.redo(p.scene).empty());
}

TEST(Undo, NewDabAfterUndoKillsRedo)
{
    Painter p(32, 32, {3, 0, 0, 0, 0});
    p.dab(1, 5000, 5000);
    p.dab(1, 20000, 20000);
    p.undo.undo(p.scene);
    ASSERT_TRUE(p.undo.redoAvailable());
    p.dab(1, 40000, 40000);
    const auto after = snapshot(p.m());
    EXPECT_FALSE(p.undo.redoAvailable());
    EXPECT_TRUE(p.undo.redo(p.scene).empty());
    EXPECT_EQ(snapshot(p.m()), after);
    // Undo now takes back the new dab, then the first stroke.
    p.undo.undo(p.scene);
    p.undo.undo(p.scene);
    Painter fresh(32, 32, {3, 0, 0, 0, 0});
    EXPECT_EQ(snapshot(p.m()), snapshot(fresh.m()));
}

// A dab recorded on a layer since deleted: the other map types are restored, the
// deleted layer's bytes are skipped (nothing is written into whatever is there now).
TEST(Undo, SkipsMapTypesWhoseLayerNoLongerExists)
{
    Painter p(16, 16, {3, 3, 0, 0, 0});
    p.maps = {true, true, false, false, false};
    p.dab(1, 30000, 30000);
    test::ScriptedUi ui;
    ui.answers.push_back(MessageAnswer::Yes);
    ASSERT_EQ(deleteLayer(ui, p.m(), MapType::Bump), LayerCommandResult::Done); // bump layer 2 goes
    const CDIB& bumpBase = *p.m().stack(MapType::Bump).images[1];
    const std::vector<std::uint8_t> baseBefore(bumpBase.bits(), bumpBase.bits() + bumpBase.byteSize());

    p.undo.undo(p.scene);
    EXPECT_EQ(std::vector<std::uint8_t>(bumpBase.bits(), bumpBase.bits() + bumpBase.byteSize()), baseBefore);
    Painter fresh(16, 16, {3, 0, 0, 0, 0});
    const CDIB& colour = *p.m().stack(MapType::Colour).images[2];
    const CDIB& colourFresh = *fresh.m().stack(MapType::Colour).images[2];
    EXPECT_TRUE(std::equal(colour.bits(), colour.bits() + colour.byteSize(), colourFresh.bits()));
}

// The layers (images and alphas) of one map type above the renderer layer.
std::vector<std::uint8_t> layerBytes(const Material& m, MapType type)
{
    std::vector<std::uint8_t> bytes;
    const LayerStack& stack = m.stack(type);
    for (int k = 1; k < stack.layerCount; ++k)
        for (const CDIB* image : {stack.images[k].get(), stack.alphas[k].get()})
            bytes.insert(bytes.end(), image->bits(), image->bits() + image->byteSize());
    return bytes;
}

// Promote renumbers the stack: a dab recorded on layer 2 must not be undone into the
// base layer that now sits at number 2. The changed map type is left alone in older
// records, both ways; their other map types and the dabs made after the command undo
// as usual.
TEST(Undo, LayerCommandsFenceTheirMapTypeInEarlierRecords)
{
    Painter p(16, 16, {3, 3, 0, 0, 0});
    p.maps = {true, true, false, false, false};
    const auto bumpBefore = layerBytes(p.m(), MapType::Bump);
    p.dab(1, 30000, 30000);
    test::ScriptedUi ui;
    ASSERT_EQ(promoteLayer(ui, p.m(), MapType::Colour), LayerCommandResult::Done);
    p.undo.layersChanged(1, MapType::Colour, 1, 2);
    const auto colourAfterPromote = layerBytes(p.m(), MapType::Colour);
    p.dab(1, 10000, 10000); // on the promoted layer, now number 1

    p.undo.undo(p.scene);
    EXPECT_EQ(layerBytes(p.m(), MapType::Colour), colourAfterPromote);
    p.undo.undo(p.scene);
    EXPECT_EQ(layerBytes(p.m(), MapType::Colour), colourAfterPromote);
    EXPECT_EQ(layerBytes(p.m(), MapType::Bump), bumpBefore);
    p.undo.redo(p.scene);
    EXPECT_EQ(layerBytes(p.m(), MapType::Colour), colourAfterPromote);
    EXPECT_NE(layerBytes(p.m(), MapType::Bump), bumpBefore);
}

// Records that stood undone when the command ran were made before it too; a dab made
// after it overwrites them and undoes normally.
TEST(Undo, DabAfterALayerCommandIsNotFenced)
{
    Painter p(16, 16, {3, 0, 0, 0, 0});
    p.dab(1, 30000, 30000);
    p.dab(1, 10000, 10000);
    p.undo.undo(p.scene);
    test::ScriptedUi ui;
    ASSERT_EQ(promoteLayer(ui, p.m(), MapType::Colour), LayerCommandResult::Done);
    p.undo.layersChanged(1, MapType::Colour, 1, 2);
    const auto before = snapshot(p.m());
    p.dab(1, 50000, 50000);
    ASSERT_NE(snapshot(p.m()), before);
    p.undo.undo(p.scene);
    EXPECT_EQ(snapshot(p.m()), before);
}

// A stroke longer than the ring loses its oldest dabs. 121 x 121 Colour texels make a
// record of 58 620 bytes; 17 of them fit 1 MB, so undoing a 30-dab stroke takes back
// dabs 14..30 and leaves the first 13 painted.
TEST(Undo, RingWrapLosesTheOldestDabs)
{
    Painter p(256, 256, {3, 0, 0, 0, 0});
    p.setRadius(60);
    std::vector<std::vector<std::uint8_t>> states{snapshot(p.m())};
    for (int n = 1; n <= 30; ++n) {
        p.dab(n, static_cast<std::uint16_t>(n * 2000), static_cast<std::uint16_t>(n * 1500));
        states.push_back(snapshot(p.m()));
    }
    EXPECT_TRUE(p.undo.canUndo());
    p.undo.undo(p.scene);
    EXPECT_EQ(snapshot(p.m()), states[13]);
    EXPECT_FALSE(p.undo.undoAvailable());
    EXPECT_FALSE(p.undo.canUndo());
    EXPECT_TRUE(p.undo.undo(p.scene).empty());
    p.undo.redo(p.scene);
    EXPECT_EQ(snapshot(p.m()), states[30]);
}

// The user is told when Undo leaves the start of a stroke painted (the ring test
// above: dabs 1..13 are lost), and not when the whole stroke comes back.
TEST(Undo, UndoCommandSaysWhenTheStrokeWasCutShort)
{
    struct Row {
        const char* name;
        int dabs;
        std::vector<std::string> status;
    };
    const Row rows[] = {
        {"stroke longer than the ring", 30, {std::string(kPartialUndoText)}},
        {"stroke that fits", 5, {}},
    };
    for (const Row& row : rows) {
        Painter p(256, 256, {3, 0, 0, 0, 0});
        p.setRadius(60);
        for (int n = 1; n <= row.dabs; ++n)
            p.dab(n, static_cast<std::uint16_t>(n * 2000), static_cast<std::uint16_t>(n * 1500));
        EXPECT_TRUE(runUndoCommand(p.session, UndoCommand::Undo)) << row.name;
        EXPECT_EQ(p.ui.statusTexts, row.status) << row.name;
        // Redo and Undo Single never speak of it.
        p.ui.statusTexts.clear();
        runUndoCommand(p.session, UndoCommand::Redo);
        runUndoCommand(p.session, UndoCommand::UndoSingle);
        EXPECT_TRUE(p.ui.statusTexts.empty()) << row.name;
    }
}

// A record larger than the whole ring is not written and leaves undo unavailable;
// the older history is dropped too, since undoing it under the unrecorded dab would
// paint stale texels over that dab.
TEST(Undo, RecordBiggerThanTheBufferLeavesUndoUnavailable)
{
    Painter p(64, 64, {3, 0, 0, 0, 0});
    p.dab(1, 1000, 1000);
    ASSERT_TRUE(p.undo.undoAvailable());
    p.setRadius(300); // 601 x 601 x 4 bytes: more than 1 MB
    EXPECT_FALSE(p.dab(1, 30000, 30000));
    EXPECT_FALSE(p.undo.undoAvailable());
    const auto after = snapshot(p.m());
    EXPECT_TRUE(p.undo.undo(p.scene).empty());
    EXPECT_EQ(snapshot(p.m()), after);
    // Recording goes on normally with the next dab that fits.
    p.setRadius(2);
    EXPECT_TRUE(p.dab(1, 50000, 50000));
    p.undo.undo(p.scene);
    EXPECT_EQ(snapshot(p.m()), after);
}

// Dabs at the borders save clamped rows and columns, which repeat texels. Undo, Redo
// and Undo again must each land exactly on the state they name.
TEST(Undo, BorderDabsUndoAndRedoExactly)
{
    Painter p(20, 12, {3, 0, 0, 0, 0});
    p.setRadius(15);
    const auto s0 = snapshot(p.m());
    p.dab(1, 0, 0);
    p.dab(2, 65535, 65535);
    const auto s1 = snapshot(p.m());
    for (int round = 0; round < 2; ++round) {
        p.undo.undo(p.scene);
        ASSERT_EQ(snapshot(p.m()), s0) << "round " << round;
        p.undo.redo(p.scene);
        ASSERT_EQ(snapshot(p.m()), s1) << "round " << round;
    }
}

// A replayed set of strokes over two materials with every map type painted and dirt:
// undoing everything gives back the original layers byte for byte, redoing everything
// the painted ones, and the renderer layers always match a fresh composite.
TEST(Undo, ReplayedStrokesUndoToTheOriginalAndRedoToTheEnd)
{
    Painter p(40, 24, {4, 3, 3, 2, 2}, 2);
    p.scene.materialCount = 2;
    p.scene.materials.resize(3);
    setUpMaterial(p.m(2), 17, 9, {2, 2, 2, 2, 2});
    p.maps = {true, true, true, true, true};
    p.dirtiness = 40;
    p.setRadius(6);
    struct Dab {
        int n;
        std::uint16_t u, v;
        int material;
    };
    const Dab stroke[] = {
        {1, 0, 0, 1},         {2, 3000, 2000, 1},   {3, 6000, 4000, 1},  {4, 9000, 6000, 2},
        {1, 65535, 65535, 2}, {2, 64000, 100, 2},   {3, 100, 64000, 1},  {1, 32768, 32768, 1},
        {2, 33768, 30000, 1}, {3, 34768, 28000, 1}, {4, 35768, 26000, 2}, {1, 20000, 50000, 1},
    };
    const auto original1 = snapshot(p.m(1));
    const auto original2 = snapshot(p.m(2));
    for (const Dab& d : stroke)
        p.dab(d.n, d.u, d.v, d.material);
    const auto final1 = snapshot(p.m(1));
    const auto final2 = snapshot(p.m(2));

    int strokes = 0;
    while (p.undo.undoAvailable() && !p.undo.undo(p.scene).empty())
        ++strokes;
    EXPECT_EQ(strokes, 4);
    EXPECT_EQ(snapshot(p.m(1)), original1);
    EXPECT_EQ(snapshot(p.m(2)), original2);
    while (p.undo.redoAvailable())
        p.undo.redo(p.scene);
    EXPECT_EQ(snapshot(p.m(1)), final1);
    EXPECT_EQ(snapshot(p.m(2)), final2);
    for (int i = 1; i <= 2; ++i) {
        const auto shown = snapshot(p.m(i));
        test::referenceComposite(p.m(i));
        EXPECT_EQ(snapshot(p.m(i)), shown) << "material " << i;
    }
}

// Records from a scene that no longer matches (material gone, map made smaller) are
// swapped only where they still fit, never outside a layer.
TEST(Undo, StaleRecordsStayInsideTheLayers)
{
    Painter p(64, 64, {3, 0, 0, 0, 0});
    p.setRadius(10);
    p.dab(1, 60000, 60000);
    p.dab(1, 30000, 30000);
    Material& m = p.m();
    m.mapWidth = m.mapHeight = 8;
    for (int k = 0; k < 3; ++k) {
        m.stack(MapType::Colour).images[k]->createColour(8, 8);
        if (k > 0)
            m.stack(MapType::Colour).alphas[k]->createGrey(8, 8);
    }
    p.undo.undo(p.scene);
    p.scene.materialCount = 0;
    p.undo.undo(p.scene);
    p.undo.redo(p.scene);
    SUCCEED();
}

TEST(UndoPreferences, ReallocateOnChangeAndSwitchOffWhenAllocationFails)
{
    test::ScriptedUi ui;
    Session session(ui);
    session.prefs.bufferSizeMegabytes = 1;
    ASSERT_TRUE(session.undo.allocate(1));
    Material m;
    setUpMaterial(m, 8, 8, {3, 0, 0, 0, 0});
    UndoHeader h;
    h.materialIndex = 1;
    h.blockWidth = h.blockHeight = 3;
    h.flags = kUndoColourSaved | kUndoFirstDab;
    h.layers[0] = 2;
    ASSERT_TRUE(session.undo.record(m, h));

    EXPECT_TRUE(applyUndoPreferences(session, true, 1)); // unchanged: history kept
    EXPECT_TRUE(session.undo.undoAvailable());
    EXPECT_TRUE(applyUndoPreferences(session, true, 2));
    EXPECT_EQ(session.undo.byteSize(), std::size_t{2} << 20);
    EXPECT_FALSE(session.undo.undoAvailable());
    EXPECT_EQ(session.prefs.bufferSizeMegabytes, 2);

    EXPECT_FALSE(applyUndoPreferences(session, false, 2));
    EXPECT_FALSE(session.undo.allocated());
    EXPECT_EQ(session.prefs.useUndo, 0);

    EXPECT_FALSE(applyUndoPreferences(session, true, -1));
    EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{"Not enough memory for Undo Buffer, try a smaller size"}));
    EXPECT_EQ(session.prefs.useUndo, 0);
    EXPECT_FALSE(session.undo.allocated());
}

} // namespace
} // namespace daub
