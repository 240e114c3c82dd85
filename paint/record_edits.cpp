/*
 * Implements Apply, Save as new and Delete for both the paint and brush tables through one set of
 * templates, with RecordRules supplying each record type's texts, its record list, its comparison
 * and its write. Every procedure reaches the current record through table.current, asks its
 * questions through UiServices and then writes into that record or appends a new one. appendEdited
 * copies the current record, writes the editor's fields over the copy, appends it and makes it
 * current. For paints, comparing and writing go through the mainFields and bitmapFields tuples,
 * and the bitmap ones count only when the edited paint is a bitmap paint.
 */
#include "paint/record_edits.h"

#include <memory>
#include <tuple>

namespace daub {

namespace {

// The texts and rules that differ between the two editors; the procedures are one.
template <class Record>
struct RecordRules;

// Paints compare and write through paintEditDiffers and writePaintEdit, so the bitmap-window
// fields count only for a bitmap paint.
template <>
struct RecordRules<Paint> {
    static constexpr std::string_view createText = kCreatePaintText;
    static constexpr std::string_view createTail = kCreatePaintTail;
    static constexpr std::string_view maximumText = kMaximumPaintsText;
    static constexpr std::string_view tooManyText = kTooManyPaintsText;
    static constexpr std::string_view undeletableText = kDefaultPaintUndeletableText;
    static constexpr std::string_view deleteText = kDeletePaintText;
    static auto& records(PaintTable& table) { return table.paints; }
    static bool differs(const Paint& current, const Paint& edited) { return paintEditDiffers(current, edited); }
    static void write(Paint& target, const Paint& edited) { writePaintEdit(target, edited); }
};

// Brushes compare and write as whole records, with operator== and plain assignment.
template <>
struct RecordRules<Brush> {
    static constexpr std::string_view createText = kCreateBrushText;
    static constexpr std::string_view createTail = kCreateBrushTail;
    static constexpr std::string_view maximumText = kMaximumBrushesText;
    static constexpr std::string_view tooManyText = kTooManyBrushesText;
    static constexpr std::string_view undeletableText = kDefaultBrushUndeletableText;
    static constexpr std::string_view deleteText = kDeleteBrushText;
    static auto& records(BrushTable& table) { return table.brushes; }
    static bool differs(const Brush& current, const Brush& edited) { return !(current == edited); }
    static void write(Brush& target, const Brush& edited) { target = edited; }
};

// One limit serves both tables; the static_assert stops the build if the two maxima ever part.
constexpr std::size_t kMaxRecords = kMaxPaints;
static_assert(kMaxPaints == kMaxBrushes);

bool askYes(UiServices& ui, const std::string& question)
{
    return ui.message(question, "", MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void refuse(UiServices& ui, std::string_view text) { ui.message(text, "", MessageIcon::Warning, MessageButtons::Ok); }

template <class Record, class Table>
Record& currentOf(Table& table)
{
    // at() throws std::out_of_range when table.current lies outside the list, so a bad current
    // index is never read through.
    return *RecordRules<Record>::records(table).at(static_cast<std::size_t>(table.current));
}

// The new record starts as a copy of the current one, so that the fields the editor
// does not show (and a non-bitmap paint's hidden bitmap settings) carry over.
template <class Record, class Table>
void appendEdited(Table& table, const Record& edited)
{
    auto& records = RecordRules<Record>::records(table);
    // The copy is taken before push_back, so a reallocating vector cannot disturb the source.
    auto added = std::make_unique<Record>(currentOf<Record>(table));
    RecordRules<Record>::write(*added, edited);
    records.push_back(std::move(added));
    // The appended record is the last, e.g. with 5 records before the append, current becomes 5.
    table.current = static_cast<int>(records.size() - 1);
}

template <class Record, class Table>
EditOutcome applyEdit(Table& table, const Record& edited, UiServices& ui)
{
    using Rules = RecordRules<Record>;
    Record& current = currentOf<Record>(table);
    // Nothing differs, so nothing is asked and nothing is written.
    if (!Rules::differs(current, edited))
        return EditOutcome::Unchanged;
    if (edited.name == current.name) {
        // Same name: answering No returns Declined and leaves the record untouched.
        if (!askYes(ui, std::string(kReplaceExistingText) + edited.name + "?"))
            return EditOutcome::Declined;
        Rules::write(current, edited);
        return EditOutcome::Replaced;
    }
    // The unnamed record takes the edit silently, without the create question.
    if (current.name == kUnnamedRecordName) {
        Rules::write(current, edited);
        return EditOutcome::Replaced;
    }
    // Here No means "replace the current record", as the tail text tells the user; only Yes goes
    // on to add.
    if (!askYes(ui, std::string(Rules::createText) + edited.name + std::string(Rules::createTail))) {
        Rules::write(current, edited);
        return EditOutcome::Replaced;
    }
    // Capacity is checked only after a Yes, so a full table refuses after the question, and
    // nothing is written.
    if (Rules::records(table).size() >= kMaxRecords) {
        refuse(ui, Rules::maximumText);
        return EditOutcome::Refused;
    }
    appendEdited(table, edited);
    return EditOutcome::Added;
}

template <class Record, class Table>
EditOutcome saveAsNew(Table& table, const Record& edited, UiServices& ui)
{
    using Rules = RecordRules<Record>;
    Record& current = currentOf<Record>(table);
    // A new name adds without asking; the same name asks before overwriting.
    if (edited.name != current.name) {
        if (Rules::records(table).size() >= kMaxRecords) {
            refuse(ui, Rules::tooManyText);
            return EditOutcome::Refused;
        }
        appendEdited(table, edited);
        return EditOutcome::Added;
    }
    if (!askYes(ui, std::string(kOverwriteExistingText) + edited.name))
        return EditOutcome::Declined;
    Rules::write(current, edited);
    return EditOutcome::Replaced;
}

template <class Record, class Table>
EditOutcome deleteEntry(Table& table, int index, UiServices& ui)
{
    using Rules = RecordRules<Record>;
    auto& records = Rules::records(table);
    // A negative or too-large index returns Unchanged without asking anything.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size())
        return EditOutcome::Unchanged;
    // Entry 0 is the default and is refused before the question is ever asked.
    if (index == 0) {
        refuse(ui, Rules::undeletableText);
        return EditOutcome::Refused;
    }
    if (!askYes(ui, std::string(Rules::deleteText)))
        return EditOutcome::Declined;
    // The record owns its head or its images, so erasing it frees them.
    records.erase(records.begin() + index);
    // Current goes back to 0 whichever entry was erased, so it can never point past the shortened
    // list.
    table.current = 0;
    return EditOutcome::Deleted;
}

// The fields of the paint editor's main window, and those of its bitmap-paint window.
template <class P>
auto mainFields(P& p)
{
    // std::tie builds tuples of references: != compares them member by member, and assigning one
    // tuple to another writes through to the target's fields.
    return std::tie(p.name, p.notes, p.areaMode, p.level, p.colourOn, p.selfIllumOn, p.bumpOn, p.shininessOn,
                    p.opacityOn, p.effectId, p.bitmapPaint, p.wetness, p.dirtiness, p.specialA, p.specialB);
}
template <class P>
auto bitmapFields(P& p)
{
    return std::tie(p.xTiling, p.yTiling, p.tileOrder, p.colourPath, p.bumpPath, p.selfIllumPath, p.shininessPath,
                    p.opacityPath, p.alphaPath, p.useImage);
}

// Effect ids above this are not effects of the list but the bitmap paint.
constexpr std::int32_t kBitmapEffectThreshold = 4000;

bool editedAsBitmapPaint(const Paint& edited)
{
    // An effect id of 4001 counts as the bitmap paint, but 4000 does not; a nonzero bitmapPaint
    // flag counts whatever the id.
    return edited.effectId > kBitmapEffectThreshold || edited.bitmapPaint != 0;
}

std::string shownName(const std::string& name, std::string_view placeholder)
{
    // Only the unnamed name is swapped for the placeholder; every other name is shown as it
    // stands.
    return name == kUnnamedRecordName ? std::string(placeholder) : name;
}

std::string nameFromEditor(std::string_view shown, std::string_view nameWhenShown, std::string_view placeholder)
{
    // Both conditions are needed: a named record renamed to the placeholder text keeps that text
    // as its real name.
    if (nameWhenShown == kUnnamedRecordName && shown == placeholder)
        return kUnnamedRecordName;
    return std::string(shown);
}

} // namespace

std::string shownPaintName(const std::string& name) { return shownName(name, kNewPaintShownName); }
std::string shownBrushName(const std::string& name) { return shownName(name, kNewBrushShownName); }

std::string paintNameFromEditor(std::string_view shown, std::string_view nameWhenShown)
{
    return nameFromEditor(shown, nameWhenShown, kNewPaintShownName);
}

std::string brushNameFromEditor(std::string_view shown, std::string_view nameWhenShown)
{
    return nameFromEditor(shown, nameWhenShown, kNewBrushShownName);
}

bool paintEditDiffers(const Paint& current, const Paint& edited)
{
    // The main-window fields decide first; the bitmap fields are compared only when they are
    // unequal.
    if (mainFields(current) != mainFields(edited))
        return true;
    // A paint made a bitmap paint by its flag alone has a bitmap-paint window too:
    // counting its fields only for the bitmap effect id would drop such an edit.
    return editedAsBitmapPaint(edited) && bitmapFields(current) != bitmapFields(edited);
}

void writePaintEdit(Paint& target, const Paint& edited)
{
    mainFields(target) = mainFields(edited);
    if (editedAsBitmapPaint(edited))
        bitmapFields(target) = bitmapFields(edited);
    // Images are unloaded even when the bitmap fields were not written.
    target.unloadImages();
}

// These wrappers instantiate the templates; the record type is deduced from the edited argument.
EditOutcome applyPaintEdit(PaintTable& table, const Paint& edited, UiServices& ui) { return applyEdit(table, edited, ui); }
EditOutcome savePaintAsNew(PaintTable& table, const Paint& edited, UiServices& ui) { return saveAsNew(table, edited, ui); }
// deleteEntry names the record type explicitly, because none of its arguments carries it.
EditOutcome deletePaint(PaintTable& table, int index, UiServices& ui) { return deleteEntry<Paint>(table, index, ui); }

EditOutcome applyBrushEdit(BrushTable& table, const Brush& edited, UiServices& ui) { return applyEdit(table, edited, ui); }
EditOutcome saveBrushAsNew(BrushTable& table, const Brush& edited, UiServices& ui) { return saveAsNew(table, edited, ui); }
EditOutcome deleteBrush(BrushTable& table, int index, UiServices& ui) { return deleteEntry<Brush>(table, index, ui); }

} // namespace daub
