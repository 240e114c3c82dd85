// An edit made in the brush editor reaches the next dab: the session's head mask
// follows the current brush after every command that changed it.

#include "app/record_editing.h"

#include "session/session.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace daub {
namespace {

// Two masks match only when their dimensions are equal and their bytes are equal one for one.
bool sameMask(const HeadMask& a, const HeadMask& b)
{
    return a.dimension() == b.dimension() && std::ranges::equal(a.bytes(), b.bytes());
}

TEST(RecordEditing, TheHeadMaskFollowsEveryChangeOfTheCurrentBrush)
{
    test::ScriptedUi ui;
    Session session(ui);
    session.brushes.resetToDefault();
    // The scale of 2 set here is the same value each expected HeadMask is built with.
    session.brushScale = 2;
    auto soft = std::make_unique<Brush>(makeDefaultBrush());
    soft->name = "Soft";
    session.brushes.brushes.push_back(std::move(soft));
    session.brushes.current = 1;
    // Makes "Soft" at index 1 the current brush and has the session's mask rebuilt for it.
    currentRecordsChanged(session);

    Brush edited = session.brushes.currentBrush();
    edited.headType = static_cast<std::int32_t>(HeadType::Generated);
    edited.shape = static_cast<std::int32_t>(HeadShape::Circle);
    edited.xSize = 4;
    const HeadMask before = session.headMask;
    // This precondition matters: if the edited brush gave the same mask, every following check
    // could pass without anything changing.
    ASSERT_FALSE(sameMask(before, HeadMask(edited, 2)));

    // Declined: nothing changed, the mask stays.
    ui.answers = {MessageAnswer::No};
    EXPECT_EQ(runBrushEditor(session, EditorCommand::Apply, edited), EditOutcome::Declined);
    EXPECT_TRUE(sameMask(session.headMask, before));

    ui.answers = {MessageAnswer::Yes};
    // With Yes answered, the current brush is replaced and the mask is rebuilt from the edit.
    EXPECT_EQ(runBrushEditor(session, EditorCommand::Apply, edited), EditOutcome::Replaced);
    EXPECT_TRUE(sameMask(session.headMask, HeadMask(edited, 2)));

    edited.name = "Tiny";
    edited.xSize = 2;
    EXPECT_EQ(runBrushEditor(session, EditorCommand::SaveAsNew, edited), EditOutcome::Added);
    EXPECT_TRUE(sameMask(session.headMask, HeadMask(edited, 2)));

    ui.answers = {MessageAnswer::Yes};
    // Deleting the brush at index 2, the one just added, leaves brush 0 current, and the mask is
    // rebuilt for that brush.
    EXPECT_EQ(deleteBrushEntry(session, 2), EditOutcome::Deleted);
    EXPECT_EQ(session.brushes.current, 0);
    EXPECT_TRUE(sameMask(session.headMask, HeadMask(session.brushes.currentBrush(), 2)));
}

} // namespace
} // namespace daub
