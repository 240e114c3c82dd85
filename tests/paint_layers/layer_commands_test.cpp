/*
 * Exercises the layer commands (adding, deleting, promoting, demoting and collapsing layers, the
 * new-layer name dialog and the layer view title) against small materials built by the fixtures. A
 * scripted UI supplies queued answers and texts and records every message shown. Each test checks
 * the command's LayerCommandResult, then the stack's names, count and current layer, texel and
 * alpha bytes, and the exact message texts. Where a command recomposites, the renderer layer 0 is
 * checked either with a worked number or against the floating-point reference composite.
 */
#include "paint/layer_commands.h"

#include "tests/paint_layers/layer_fixtures.h"
#include "tests/paint_layers/reference_paint.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

using test::alphaAt;
using test::setUpMaterial;
using test::snapshot;
using test::texel;

// Shared fixture: every TEST_F gets a fresh scripted UI and an empty material, which setUpMaterial
// then fills.
struct LayerCommands : ::testing::Test {
    test::ScriptedUi ui;
    Material m;

    // Only the first layerCount entries of the fixed name array are live layers, so the copy stops
    // there.
    std::vector<std::string> names(MapType type) const
    {
        const LayerStack& s = m.stack(type);
        return std::vector<std::string>(s.names.begin(), s.names.begin() + s.layerCount);
    }
    // Queues one Yes for the next confirmation the command asks for.
    void yes() { ui.answers.push_back(MessageAnswer::Yes); }
};

TEST_F(LayerCommands, NewLayerGoesOnTopFilledAndBecomesCurrent)
{
    // Colour and Bump stacks start with just the renderer layer; the other three map types stay
    // empty.
    setUpMaterial(m, 3, 2, {1, 1, 0, 0, 0});
    // Above a renderer layer alone the new layer is the base: neutral and opaque.
    ASSERT_EQ(newLayer(ui, m, MapType::Colour, "Base"), LayerCommandResult::Done);
    EXPECT_EQ(m.currentLayer[index(MapType::Colour)], 1);
    // Channel 1 of colour texel (2, 1) on the new base: 128 is the neutral fill.
    EXPECT_EQ(texel(m, MapType::Colour, 1, 2, 1)[1], 128);
    EXPECT_EQ(alphaAt(m, MapType::Colour, 1, 2, 1), 255);
    // Above the base: black (Bump flat 128), transparent.
    ASSERT_EQ(newLayer(ui, m, MapType::Colour, "Top"), LayerCommandResult::Done);
    // The Bump stack gets the same pair, so its "Dents" layer at index 2 shows the flat upper
    // value.
    ASSERT_EQ(newLayer(ui, m, MapType::Bump, "Base"), LayerCommandResult::Done);
    ASSERT_EQ(newLayer(ui, m, MapType::Bump, "Dents"), LayerCommandResult::Done);
    EXPECT_EQ(names(MapType::Colour), (std::vector<std::string>{"Renderer Layer (view only)", "Base", "Top"}));
    EXPECT_EQ(m.currentLayer[index(MapType::Colour)], 2);
    // Index 2 is "Top", the layer just made, which is also the current one.
    EXPECT_EQ(texel(m, MapType::Colour, 2, 0, 0)[0], 0);
    EXPECT_EQ(alphaAt(m, MapType::Colour, 2, 0, 0), 0);
    EXPECT_EQ(*texel(m, MapType::Bump, 2, 0, 0), 128);
    // The renderer layer was recomposited: transparent black pulls grey down by one.
    EXPECT_EQ(texel(m, MapType::Colour, 0, 0, 0)[0], 127);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LayerCommands, TwentiethLayerIsMadeAndTheNextRefused)
{
    // Nineteen colour layers, the renderer layer included, so one more reaches the limit of
    // twenty.
    setUpMaterial(m, 2, 2, {19, 0, 0, 0, 0});
    EXPECT_EQ(newLayer(ui, m, MapType::Colour, "20th"), LayerCommandResult::Done);
    EXPECT_EQ(m.stack(MapType::Colour).layerCount, 20);
    // Every byte of every layer is captured so the refusal can be shown to change nothing.
    const auto before = snapshot(m);
    EXPECT_EQ(newLayer(ui, m, MapType::Colour, "21st"), LayerCommandResult::Refused);
    EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{"Cannot create more than 20 layers."}));
    EXPECT_EQ(m.stack(MapType::Colour).layerCount, 20);
    // The current layer stays at index 19, the twentieth layer made above.
    EXPECT_EQ(m.currentLayer[index(MapType::Colour)], 19);
    EXPECT_EQ(snapshot(m), before);
}

TEST_F(LayerCommands, NewLayerThatCannotBeAllocatedLeavesNothingHalfMade)
{
    setUpMaterial(m, 2, 2, {2, 0, 0, 0, 0});
    // At three bytes per colour texel this asks for about 30 GB for one image.
    m.mapWidth = 100000; // a map no layer image can be made for
    m.mapHeight = 100000;
    EXPECT_EQ(newLayer(ui, m, MapType::Colour, "Big"), LayerCommandResult::Refused);
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{"Not enough memory to complete this action.  Try increasing virtual memory settings."}));
    EXPECT_EQ(m.stack(MapType::Colour).layerCount, 2);
    // Slot 2 holds no image after the refusal, so no partial layer is left behind.
    EXPECT_FALSE(m.stack(MapType::Colour).images[2]);
    // An untextured material (no renderer layer) gets nothing.
    Material bare;
    // With no layers at all, newLayer reports Unchanged and adds nothing.
    EXPECT_EQ(newLayer(ui, bare, MapType::Colour, "X"), LayerCommandResult::Unchanged);
    EXPECT_EQ(bare.stack(MapType::Colour).layerCount, 0);
}

// The scripted UI does not keep the proposed text; this one does.
struct ProposalUi : test::ScriptedUi {
    std::vector<std::string> proposals;
    // Records the proposed initial text, then answers from the queue exactly as the base class
    // does.
    std::optional<std::string> askText(std::string_view title, std::string_view prompt,
                                       std::string_view initial) override
    {
        proposals.emplace_back(initial);
        return ScriptedUi::askText(title, prompt, initial);
    }
};

TEST(NewLayerName, DialogProposesTheMapTypesName)
{
    ProposalUi ui;
    ui.texts.push_back(std::string("Glow"));
    // The queued text comes back as the chosen name.
    EXPECT_EQ(askNewLayerName(ui, MapType::SelfIllum), std::optional<std::string>("Glow"));
    // A queued nullopt stands for a cancelled dialog, and askNewLayerName passes that through as
    // nullopt.
    ui.texts.push_back(std::nullopt);
    EXPECT_EQ(askNewLayerName(ui, MapType::Shininess), std::nullopt);
    // The proposal is "New <type name> Layer", with the type spelled out.
    EXPECT_EQ(ui.proposals, (std::vector<std::string>{"New Self Illum Layer", "New Shininess Layer"}));
    ASSERT_EQ(ui.textPrompts.size(), 2u);
    // Only the first 15 characters of the prompt are fixed here: the title followed by '|'.
    EXPECT_EQ(ui.textPrompts[0].substr(0, 15), "New Layer Name|");
}

// Counts layerRemoved notifications so the test can tell which viewer was told of its removal.
struct RecordingViewer : LayerViewer {
    int removed = 0;
    void layerRemoved() override { ++removed; }
};

TEST_F(LayerCommands, DeleteAsksThenRemovesTheCurrentLayerAndShiftsTheRest)
{
    setUpMaterial(m, 2, 2, {4, 0, 0, 0, 0});
    // "gone" watches the layer to be deleted; "moved" watches the one above it, which must shift
    // down a slot.
    RecordingViewer gone, moved;
    LayerStack& stack = m.stack(MapType::Colour);
    stack.viewers[2] = &gone;
    stack.viewers[3] = &moved;
    m.currentLayer[0] = 2;

    // No answer is queued, so the confirmation is declined and the stack keeps its four layers.
    EXPECT_EQ(deleteLayer(ui, m, MapType::Colour), LayerCommandResult::Declined); // No: nothing
    EXPECT_EQ(stack.layerCount, 4);
    yes();
    EXPECT_EQ(deleteLayer(ui, m, MapType::Colour), LayerCommandResult::Done);
    EXPECT_EQ(names(MapType::Colour), (std::vector<std::string>{"Renderer Layer (view only)", "Layer 1", "Layer 3"}));
    // The viewer of old layer 3 follows it down to slot 2, and slot 3 is cleared.
    EXPECT_EQ(stack.viewers[2], &moved);
    EXPECT_EQ(stack.viewers[3], nullptr);
    EXPECT_EQ(gone.removed, 1);
    // The layer below the deleted one becomes current.
    EXPECT_EQ(m.currentLayer[0], 1);

    // The renderer layer is selected; the confirmation is still asked first, and only then is the
    // deletion refused.
    m.currentLayer[0] = 0;
    yes();
    EXPECT_EQ(deleteLayer(ui, m, MapType::Colour), LayerCommandResult::Refused);
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{"Do you really want to delete this layer? <No Undo>",
                                        "Do you really want to delete this layer? <No Undo>",
                                        "Do you really want to delete this layer? <No Undo>",
                                        "Can't delete Renderer layer"}));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(stack.layerCount, 3);
    // Detaches the local viewer, because the fixture's material outlives this test body.
    stack.viewers[2] = nullptr;
}

TEST_F(LayerCommands, PromoteAndDemoteSwapWithTheirNeighbour)
{
    // Four colour layers with "Layer 3" current; the test then selects "Layer 2".
    setUpMaterial(m, 2, 2, {4, 0, 0, 0, 0});
    m.currentLayer[0] = 2;
    EXPECT_EQ(promoteLayer(ui, m, MapType::Colour), LayerCommandResult::Done); // layer 2 becomes the base
    EXPECT_EQ(names(MapType::Colour)[1], "Layer 2");
    EXPECT_EQ(m.currentLayer[0], 1);
    // Grey, then transparent black (-1), the opaque old base (back to 128), then the
    // transparent top (-1).
    EXPECT_EQ(texel(m, MapType::Colour, 0, 0, 0)[0], 127);
    // Layer 1 is already the base, so promoting again is refused without a confirmation.
    EXPECT_EQ(promoteLayer(ui, m, MapType::Colour), LayerCommandResult::Refused);

    // Demoting swaps it back up, restoring the original order checked below.
    EXPECT_EQ(demoteLayer(ui, m, MapType::Colour), LayerCommandResult::Done);
    EXPECT_EQ(m.currentLayer[0], 2);
    m.currentLayer[0] = 3;
    EXPECT_EQ(demoteLayer(ui, m, MapType::Colour), LayerCommandResult::Refused); // the top
    m.currentLayer[0] = 0;
    EXPECT_EQ(demoteLayer(ui, m, MapType::Colour), LayerCommandResult::Refused);
    EXPECT_EQ(names(MapType::Colour), (std::vector<std::string>{"Renderer Layer (view only)", "Layer 1", "Layer 2",
                                                                "Layer 3"}));
    // Both refusals message directly, with no "Do you really" confirmation before them.
    EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{"Can't promote Renderer layer, or Layer 1",
                                                           "Can't demote Renderer layer, or Top Layer",
                                                           "Can't demote Renderer layer, or Top Layer"}));
}

// Collapse merges with W = upper alpha + 1: an opaque upper layer gives its values
// exactly; a transparent one moves the lower by 1/256 of the difference; a lower
// texel never painted (alpha 0) takes the upper value outright.
TEST_F(LayerCommands, CollapseMergesIntoTheLayerBelow)
{
    // Three texels wide, one per case; layer 3 is collapsed into layer 2.
    setUpMaterial(m, 3, 1, {4, 0, 0, 0, 0});
    m.currentLayer[0] = 3;
    struct Case {
        int x;
        std::uint8_t upper, upperAlpha, lower, lowerAlpha;
        std::uint8_t value, alpha;
    };
    const Case cases[] = {
        {0, 200, 255, 50, 100, 200, 255}, // opaque: exactly the upper; alpha 100 + 155
        {1, 200, 0, 50, 100, 50, 100},    // transparent: 150/256 -> 0; 155/256 -> 0
        {2, 20, 127, 90, 0, 20, 127},     // unpainted below: takes 20; alpha 255 x 128 >> 8
    };
    // Only the green channel and the alpha of each texel are set on the two layers involved.
    for (const Case& c : cases) {
        texel(m, MapType::Colour, 3, c.x, 0)[1] = c.upper;
        alphaAt(m, MapType::Colour, 3, c.x, 0) = c.upperAlpha;
        texel(m, MapType::Colour, 2, c.x, 0)[1] = c.lower;
        alphaAt(m, MapType::Colour, 2, c.x, 0) = c.lowerAlpha;
    }
    yes();
    ASSERT_EQ(collapseLayerDown(ui, m, MapType::Colour), LayerCommandResult::Done);
    // The upper layer is gone and the layer it merged into becomes current.
    EXPECT_EQ(m.stack(MapType::Colour).layerCount, 3);
    EXPECT_EQ(m.currentLayer[0], 2);
    for (const Case& c : cases) {
        EXPECT_EQ(texel(m, MapType::Colour, 2, c.x, 0)[1], c.value) << c.x;
        EXPECT_EQ(alphaAt(m, MapType::Colour, 2, c.x, 0), c.alpha) << c.x;
    }
    // Layer 1 cannot collapse (asked first, then refused).
    m.currentLayer[0] = 1;
    yes();
    EXPECT_EQ(collapseLayerDown(ui, m, MapType::Colour), LayerCommandResult::Refused);
    // After the first confirmation the later ones are not compared; the last message is the
    // refusal.
    EXPECT_EQ(ui.messageTexts().back(), "Can't collapse into layer below.");
    EXPECT_EQ(ui.messageTexts().front(),
              "Do you really want to collapse this layer into the layer below? <No Undo>");
}

TEST_F(LayerCommands, CollapseAllPutsTheCompositeIntoTheBase)
{
    // Four layers on a 4 by 3 map; layers 2 and 3 get merged into the base.
    setUpMaterial(m, 4, 3, {4, 0, 0, 0, 0});
    // Renderer plus base only: nothing happens.
    Material small;
    setUpMaterial(small, 2, 2, {2, 0, 0, 0, 0});
    const auto before = snapshot(small);
    yes();
    // Nothing is collapsed, and the snapshot shows no byte changed.
    EXPECT_EQ(collapseAllLayers(ui, small, MapType::Colour), LayerCommandResult::Unchanged);
    EXPECT_EQ(snapshot(small), before);

    texel(m, MapType::Colour, 2, 1, 1)[2] = 250;
    alphaAt(m, MapType::Colour, 2, 1, 1) = 200;
    // Only texel (0, 0) of the base alpha is lowered, to 17; the rest stays 255.
    alphaAt(m, MapType::Colour, 1, 0, 0) = 17; // the base alpha survives as it was
    compositeWholeMap(m);
    // Even while the object shows another layer, the base takes the true composite.
    m.renderLayerOnObject = 1;
    m.shownLayer = {MapType::Colour, 3};
    compositeWholeMap(m);
    // Built the same way, then composited by the reference; its renderer image is the expected new
    // base.
    Material expected;
    setUpMaterial(expected, 4, 3, {4, 0, 0, 0, 0});
    texel(expected, MapType::Colour, 2, 1, 1)[2] = 250;
    alphaAt(expected, MapType::Colour, 2, 1, 1) = 200;
    alphaAt(expected, MapType::Colour, 1, 0, 0) = 17;
    test::referenceComposite(expected);

    yes();
    ASSERT_EQ(collapseAllLayers(ui, m, MapType::Colour), LayerCommandResult::Done);
    LayerStack& stack = m.stack(MapType::Colour);
    EXPECT_EQ(stack.layerCount, 2);
    EXPECT_EQ(m.currentLayer[0], 1);
    // The merged upper layers' images are released, not just hidden behind the lower count.
    EXPECT_FALSE(stack.images[2]);
    const CDIB& want = *expected.stack(MapType::Colour).images[0];
    // Byte-for-byte match of the whole base image against the reference composite.
    EXPECT_TRUE(std::equal(want.bits(), want.bits() + want.byteSize(), stack.images[1]->bits()));
    EXPECT_EQ(alphaAt(m, MapType::Colour, 1, 0, 0), 17);
    // Base alpha elsewhere stays 255, even at the texel that layer 2 covered with alpha 200.
    EXPECT_EQ(alphaAt(m, MapType::Colour, 1, 1, 1), 255);
    EXPECT_EQ(ui.messageTexts().front(), "Do you really want to collapse all the layers? <No Undo>");
}

TEST_F(LayerCommands, LayerViewTitleNamesMaterialLayerAndType)
{
    // Bump has three layers, so index 2 exists and can be renamed.
    setUpMaterial(m, 2, 2, {2, 3, 2, 2, 2});
    m.setName("Skin");
    m.stack(MapType::Bump).names[2] = "Pores";
    EXPECT_EQ(layerViewTitle(m, MapType::Bump, 2), "Material: Skin  -  Layer: Pores  -  Type: Bump");
    // These type words are short forms, unlike the spelled-out names in the new-layer proposal.
    const std::pair<MapType, const char*> words[] = {{MapType::Colour, "Colour"}, {MapType::SelfIllum, "Illum"},
                                                     {MapType::Shininess, "Shiny"}, {MapType::Opacity, "Opacity"}};
    for (const auto& [type, word] : words)
        EXPECT_EQ(layerViewTitle(m, type, 1), std::string("Material: Skin  -  Layer: Layer 1  -  Type: ") + word);
    Material bare;
    // With no texture, the title is a fixed notice and no layer or type is named.
    EXPECT_EQ(layerViewTitle(bare, MapType::Colour, 1), "Material has no texture.  No layers defined");
}

} // namespace
} // namespace daub
