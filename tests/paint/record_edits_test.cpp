// Apply, Save as new and Delete of the brush and paint editors: which question is
// asked, what each answer does to the table and the current record, and the limits.

#include "paint/record_edits.h"

#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace daub {
namespace {

using test::ScriptedUi;

// Default paint, then "Red" (current) and "Blue".
PaintTable threePaints()
{
    // The reset leaves the default paint at index 0. Two named paints follow, and the middle one
    // is made current, so the entry at index 2 is one the edits must leave alone.
    PaintTable table;
    table.resetToDefault();
    for (const char* name : {"Red", "Blue"}) {
        auto paint = std::make_unique<Paint>();
        paint->name = name;
        table.paints.push_back(std::move(paint));
    }
    table.current = 1;
    return table;
}

// Fills the table up to kMaxPaints, which the later checks expect to be 100, with paint 5 current,
// for the tests of the limit.
PaintTable fullPaintTable()
{
    PaintTable table;
    table.resetToDefault();
    while (table.paints.size() < kMaxPaints) {
        auto paint = std::make_unique<Paint>();
        paint->name = "Paint " + std::to_string(table.paints.size());
        table.paints.push_back(std::move(paint));
    }
    table.current = 5;
    return table;
}

// Gives the names in table order, so whole tables can be compared in one check.
std::vector<std::string> names(const PaintTable& table)
{
    std::vector<std::string> out;
    for (const auto& p : table.paints)
        out.push_back(p->name);
    return out;
}

// One row of the Apply table: the edit made, the scripted answer, the single question expected,
// the outcome, and the table state afterwards.
struct ApplyCase {
    const char* what;
    std::optional<std::string> rename; // none: the name box is left alone
    int dirtiness;                     // the edited field (the current paint has 0)
    std::optional<MessageAnswer> answer;
    std::string question;              // empty: nothing may be asked
    EditOutcome outcome;
    std::vector<std::string> namesAfter;
    int currentAfter;
    int currentDirtinessAfter;
};

TEST(PaintEditor, ApplyAsksAndActsOnTheAnswer)
{
    // Renaming asks whether to create a new paint. Yes appends it and makes it current, and No
    // overwrites the edited paint in place under the new name.
    const std::string create = "Create a new Paint called Crimson? If you select 'No' the paint you edited will be replaced.";
    // With no rename and dirtiness 0, the edit equals the current paint, so nothing is asked.
    // Keeping the name asks to replace, and answering No leaves the stored dirtiness at 0.
    const ApplyCase cases[] = {
        {"nothing differs", std::nullopt, 0, std::nullopt, "", EditOutcome::Unchanged, {"<Default Paint>", "Red", "Blue"}, 1, 0},
        {"same name, Yes", std::nullopt, 40, MessageAnswer::Yes, "Replace existing Red?", EditOutcome::Replaced,
         {"<Default Paint>", "Red", "Blue"}, 1, 40},
        {"same name, No", std::nullopt, 40, MessageAnswer::No, "Replace existing Red?", EditOutcome::Declined,
         {"<Default Paint>", "Red", "Blue"}, 1, 0},
        {"renamed, Yes adds", "Crimson", 40, MessageAnswer::Yes, create, EditOutcome::Added,
         {"<Default Paint>", "Red", "Blue", "Crimson"}, 3, 40},
        {"renamed, No replaces", "Crimson", 40, MessageAnswer::No, create, EditOutcome::Replaced,
         {"<Default Paint>", "Crimson", "Blue"}, 1, 40},
    };
    // Each case starts from a fresh table and a fresh scripted UI that holds at most one answer.
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        PaintTable table = threePaints();
        Paint edited = table.currentPaint();
        if (c.rename)
            edited.name = *c.rename;
        edited.dirtiness = c.dirtiness;
        ScriptedUi ui;
        if (c.answer)
            ui.answers.push_back(*c.answer);

        EXPECT_EQ(applyPaintEdit(table, edited, ui), c.outcome);
        if (c.question.empty()) {
            EXPECT_TRUE(ui.messages.empty());
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.question);
            EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        }
        EXPECT_EQ(names(table), c.namesAfter);
        EXPECT_EQ(table.current, c.currentAfter);
        EXPECT_EQ(table.currentPaint().dirtiness, c.currentDirtinessAfter);
        // Blue at index 2 survives every case, whether an entry is appended or the current one is
        // replaced.
        EXPECT_EQ(table.paints[2]->name, "Blue"); // other entries are never touched
    }
}

TEST(PaintEditor, RenamingTheUnnamedPaintAsksNothing)
{
    PaintTable table = threePaints();
    // The unnamed record shows as the placeholder in the name box. Reading the placeholder back
    // gives the unnamed name again, so an untouched box is not an edit.
    table.currentPaint().name = kUnnamedRecordName;
    ScriptedUi ui;
    // The name box shows the placeholder; left as it is, the paint stays unnamed.
    EXPECT_EQ(shownPaintName(table.currentPaint().name), "New Paint");
    Paint edited = table.currentPaint();
    edited.name = paintNameFromEditor("New Paint", kUnnamedRecordName);
    EXPECT_EQ(applyPaintEdit(table, edited, ui), EditOutcome::Unchanged);

    // A real name typed over the placeholder, together with a field change, replaces the paint in
    // place without asking anything and without adding an entry.
    edited.name = paintNameFromEditor("Sunset", kUnnamedRecordName);
    edited.specialA = 12;
    EXPECT_EQ(applyPaintEdit(table, edited, ui), EditOutcome::Replaced);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(table.paints.size(), 3u);
    EXPECT_EQ(table.currentPaint().name, "Sunset");
    EXPECT_EQ(table.currentPaint().specialA, 12);
    // "New Paint" typed for a named paint is an ordinary name.
    EXPECT_EQ(paintNameFromEditor("New Paint", "Red"), "New Paint");
}

TEST(PaintEditor, FullTableRefusesANewPaintAndKeepsEverything)
{
    // With the table full, Yes to the create question is refused with a second message, and the
    // current paint keeps its name and fields. No overwrites the edited paint, which adds nothing
    // and so succeeds.
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        PaintTable table = fullPaintTable();
        Paint edited = table.currentPaint();
        edited.name = "One too many";
        edited.wetness = 1;
        ScriptedUi ui;
        ui.answers.push_back(answer);
        const EditOutcome outcome = applyPaintEdit(table, edited, ui);
        EXPECT_EQ(table.paints.size(), 100u);
        EXPECT_EQ(table.current, 5);
        if (answer == MessageAnswer::Yes) {
            EXPECT_EQ(outcome, EditOutcome::Refused);
            ASSERT_EQ(ui.messageTexts().size(), 2u);
            EXPECT_EQ(ui.messageTexts()[1],
                      "A maximum of 100 Paints are allowed, to add a new Paint, delete an existing one first.");
            EXPECT_EQ(table.currentPaint().name, "Paint 5");
            EXPECT_EQ(table.currentPaint().wetness, 0);
        } else {
            // No means "overwrite the paint I edited", which needs no room.
            EXPECT_EQ(outcome, EditOutcome::Replaced);
            EXPECT_EQ(table.currentPaint().name, "One too many");
            EXPECT_EQ(table.currentPaint().wetness, 1);
        }
    }

    // Save as new checks for room before asking anything: the only message shown is the refusal.
    PaintTable table = fullPaintTable();
    Paint edited = table.currentPaint();
    edited.name = "Another";
    ScriptedUi ui;
    EXPECT_EQ(savePaintAsNew(table, edited, ui), EditOutcome::Refused);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Can't create more than 100 Paints.  Sorry"});
    EXPECT_EQ(table.paints.size(), 100u);
}

TEST(PaintEditor, SaveAsNewAddsUnderANewNameAndAsksBeforeOverwriting)
{
    // A name not in the table is appended without a question and becomes current, and the paint it
    // was copied from keeps its level of 0.
    PaintTable table = threePaints();
    Paint edited = table.currentPaint();
    edited.name = "Copy of Red";
    edited.level = 77;
    ScriptedUi ui;
    EXPECT_EQ(savePaintAsNew(table, edited, ui), EditOutcome::Added);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(table.current, 3);
    EXPECT_EQ(table.currentPaint().level, 77);
    EXPECT_EQ(table.paints[1]->level, 0);

    // Same name: "unless the answer is No" the fields are written.
    for (const auto& [answer, levelAfter] : {std::pair{MessageAnswer::No, 77}, std::pair{MessageAnswer::Yes, 5}}) {
        // Saving under the current name asks with a question icon. No declines and keeps level 77,
        // Yes overwrites it with 5, and the table never grows.
        Paint same = table.currentPaint();
        same.level = 5;
        ui.messages.clear();
        ui.answers.push_back(answer);
        EXPECT_EQ(savePaintAsNew(table, same, ui), answer == MessageAnswer::Yes ? EditOutcome::Replaced : EditOutcome::Declined);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Do you really want to overwrite existing Copy of Red");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
        EXPECT_EQ(table.currentPaint().level, levelAfter);
        EXPECT_EQ(table.paints.size(), 4u);
    }
}

TEST(PaintEditor, BitmapWindowFieldsCountForEitherKindOfBitmapPaint)
{
    // Whether the bitmap-window fields, tiling and image paths, count as an edit depends on the
    // paint being a bitmap paint, either by its effect id or by its flag.
    PaintTable table = threePaints();
    // Sets the current paint's effect id and bitmap flag, then returns a copy that differs only in
    // x tiling and colour path.
    const auto editTiling = [&](std::int32_t effectId, std::int32_t bitmapFlag) {
        Paint& current = table.currentPaint();
        current.effectId = effectId;
        current.bitmapPaint = bitmapFlag;
        Paint edited = current;
        edited.xTiling = 4;
        edited.colourPath = "bricks.bmp";
        return edited;
    };
    // A plain paint has no bitmap-paint window: its hidden settings are no edit.
    EXPECT_FALSE(paintEditDiffers(table.currentPaint(), editTiling(0, 0)));
    EXPECT_TRUE(paintEditDiffers(table.currentPaint(), editTiling(kBitmapPaintEffectId, 0)));
    // Made a bitmap paint by its flag, the paint's tiling edit must not be lost.
    const Paint flagged = editTiling(13, 1);
    EXPECT_TRUE(paintEditDiffers(table.currentPaint(), flagged));

    // Writing loads the images again on next use, and keeps what the editor never shows.
    Paint& current = table.currentPaint();
    // A replace drops the loaded images and clears imagesLoaded, so they are read again. It keeps
    // the stored alphaFromCorner of 0, although the edited copy, taken earlier, still holds the
    // default.
    current.imagesLoaded = 1;
    current.images[0] = std::make_unique<CDIB>();
    current.alphaFromCorner = 0;
    ScriptedUi ui;
    ui.answers.push_back(MessageAnswer::Yes);
    EXPECT_EQ(applyPaintEdit(table, flagged, ui), EditOutcome::Replaced);
    EXPECT_EQ(current.xTiling, 4);
    EXPECT_EQ(current.colourPath, "bricks.bmp");
    EXPECT_EQ(current.imagesLoaded, 0);
    EXPECT_EQ(current.image(PaintImage::Colour), nullptr);
    EXPECT_EQ(current.alphaFromCorner, 0);
}

TEST(PaintEditor, DeleteRefusesTheDefaultAndMakesPaintZeroCurrent)
{
    {
        // Index 0 is refused with a message, and an index past the end returns Unchanged.
        PaintTable table = threePaints();
        ScriptedUi ui;
        EXPECT_EQ(deletePaint(table, 0, ui), EditOutcome::Refused);
        EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Paint 0, the default paint, cannot be deleted."});
        EXPECT_EQ(table.paints.size(), 3u);
        EXPECT_EQ(deletePaint(table, 7, ui), EditOutcome::Unchanged);
    }
    {
        // Answering No to the delete question keeps every entry and the current index.
        PaintTable table = threePaints();
        ScriptedUi ui;
        ui.answers.push_back(MessageAnswer::No);
        EXPECT_EQ(deletePaint(table, 1, ui), EditOutcome::Declined);
        EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Do you really want to delete the current paint?"});
        EXPECT_EQ(table.paints.size(), 3u);
        EXPECT_EQ(table.current, 1);
    }
    // After a confirmed delete, paint 0 becomes current whichever entry was removed.
    for (const int index : {1, 2}) { // a middle entry moves the later ones down; the last moves none
        PaintTable table = threePaints();
        ScriptedUi ui;
        ui.answers.push_back(MessageAnswer::Yes);
        EXPECT_EQ(deletePaint(table, index, ui), EditOutcome::Deleted);
        EXPECT_EQ(names(table), (std::vector<std::string>{"<Default Paint>", index == 1 ? "Blue" : "Red"}));
        EXPECT_EQ(table.current, 0);
    }
}

// The brush editor runs the same procedures; what differs are its texts, and that
// the stored head is one of its fields.
TEST(BrushEditor, ProceduresUseTheBrushTexts)
{
    // The default brush plus "Soft", which is made current.
    BrushTable table;
    table.resetToDefault();
    auto soft = std::make_unique<Brush>(makeDefaultBrush());
    soft->name = "Soft";
    table.brushes.push_back(std::move(soft));
    table.current = 1;

    Brush edited = table.currentBrush();
    // A change to the stored head alone counts as an edit, so Apply asks to replace, and the head
    // is written.
    edited.head[480] = 7; // a loaded bitmap head is an edit
    ScriptedUi ui;
    ui.answers = {MessageAnswer::Yes};
    EXPECT_EQ(applyBrushEdit(table, edited, ui), EditOutcome::Replaced);
    EXPECT_EQ(table.currentBrush().head[480], 7);

    // Renaming with Yes adds the brush at index 2 and makes it current, and Soft at index 1 keeps
    // its feathering of 4.
    edited = table.currentBrush();
    edited.name = "Softer";
    edited.feathering = 9;
    ui.answers = {MessageAnswer::Yes};
    EXPECT_EQ(applyBrushEdit(table, edited, ui), EditOutcome::Added);
    EXPECT_EQ(table.current, 2);
    EXPECT_EQ(table.brushes[1]->feathering, 4);

    // Saving under the current name asks to overwrite. Deleting index 0 is refused, and deleting
    // the current brush asks first and then makes brush 0 current.
    ui.answers = {MessageAnswer::Yes};
    EXPECT_EQ(saveBrushAsNew(table, edited, ui), EditOutcome::Replaced);
    EXPECT_EQ(deleteBrush(table, 0, ui), EditOutcome::Refused);
    ui.answers = {MessageAnswer::Yes};
    EXPECT_EQ(deleteBrush(table, 2, ui), EditOutcome::Deleted);
    EXPECT_EQ(table.brushes.size(), 2u);
    EXPECT_EQ(table.current, 0);
    EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{
                                     "Replace existing Soft?",
                                     "Create a new Brush called Softer? If you select 'No' the brush you edited will be replaced.",
                                     "Do you really want to overwrite existing Softer",
                                     "Brush 0, the default brush, cannot be deleted.",
                                     "Do you really want to delete the current brush?",
                                 }));

    // With the table full, save as new refuses before asking anything, while Apply first asks the
    // create question and refuses only after the answer Yes.
    while (table.brushes.size() < kMaxBrushes)
        table.brushes.push_back(std::make_unique<Brush>());
    table.current = 1;
    edited = table.currentBrush();
    edited.name = "Extra";
    ui.messages.clear();
    EXPECT_EQ(saveBrushAsNew(table, edited, ui), EditOutcome::Refused);
    ui.answers = {MessageAnswer::Yes};
    EXPECT_EQ(applyBrushEdit(table, edited, ui), EditOutcome::Refused);
    EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{
                                     "Can't create more than 100 brushes.  Sorry",
                                     "Create a new Brush called Extra? If you select 'No' the brush you edited will be replaced.",
                                     "A maximum of 100 Brushes are allowed, to add a new Brush, delete an existing one first.",
                                 }));
    EXPECT_EQ(table.brushes.size(), 100u);
    // Brushes use their own placeholder, and reading it back for the unnamed record gives the
    // unnamed name.
    EXPECT_EQ(shownBrushName(kUnnamedRecordName), "New Brush");
    EXPECT_EQ(brushNameFromEditor("New Brush", kUnnamedRecordName), kUnnamedRecordName);
}

} // namespace
} // namespace daub
