#pragma once
// What the brush and paint editors do to their tables: Apply (the editor's OK),
// Save as new (its add button) and Delete (from the control panel's lists). Each
// asks its questions and shows its refusals through UiServices with the system's
// texts and returns what it did; the windows only show fields and forward.
//
// An editor holds a copy of the current record (made when it was shown) and
// changes only the fields the user touched, so an editor nobody touched equals the
// current record field for field. The editor must follow the current record: when
// the current record or the table changes it shows the new current record again.

#include "model/ui_services.h"
#include "paint/brush.h"
#include "paint/paint.h"

#include <string>
#include <string_view>

namespace daub {

enum class EditOutcome {
    Unchanged, // the editor equals the current record: nothing asked, nothing written
    Declined,  // the user answered No where No means "leave it"
    Replaced,  // the current record took the editor's fields
    Added,     // a new record with the editor's fields was appended and made current
    Refused,   // the table is full, or the default entry cannot be deleted; nothing changed
    Deleted,   // the entry was removed and entry 0 made current
};

// The name box of an editor never shows the unnamed record's placeholder name.
inline constexpr std::string_view kNewPaintShownName = "New Paint";
inline constexpr std::string_view kNewBrushShownName = "New Brush";

inline constexpr std::string_view kReplaceExistingText = "Replace existing ";
inline constexpr std::string_view kOverwriteExistingText = "Do you really want to overwrite existing ";

inline constexpr std::string_view kCreatePaintText = "Create a new Paint called ";
inline constexpr std::string_view kCreatePaintTail = "? If you select 'No' the paint you edited will be replaced.";
inline constexpr int kMaximumPaintsStringId = 61278;
inline constexpr std::string_view kMaximumPaintsText =
    "A maximum of 100 Paints are allowed, to add a new Paint, delete an existing one first.";
inline constexpr std::string_view kDeletePaintText = "Do you really want to delete the current paint?";

inline constexpr std::string_view kCreateBrushText = "Create a new Brush called ";
inline constexpr std::string_view kCreateBrushTail = "? If you select 'No' the brush you edited will be replaced.";
inline constexpr int kMaximumBrushesStringId = 61277;
inline constexpr std::string_view kMaximumBrushesText =
    "A maximum of 100 Brushes are allowed, to add a new Brush, delete an existing one first.";
inline constexpr std::string_view kDeleteBrushText = "Do you really want to delete the current brush?";

// The text the name box shows for a record name, and the record name an editor's
// name box stands for. A box still showing the placeholder of an unnamed record
// leaves it unnamed; any other text is the name.
std::string shownPaintName(const std::string& name);
std::string shownBrushName(const std::string& name);
std::string paintNameFromEditor(std::string_view shown, std::string_view nameWhenShown);
std::string brushNameFromEditor(std::string_view shown, std::string_view nameWhenShown);

// Whether Apply would see a change: any field the paint editor shows differs.
// The bitmap-paint window's fields (tiling, tile order, paths, use flags) count
// when the edited paint is a bitmap paint, by its effect or by its flag.
bool paintEditDiffers(const Paint& current, const Paint& edited);
// Writes the editor's fields into a paint as Apply does: every shown field, the
// bitmap-paint window's only for a bitmap paint; images unloaded so that they are
// read again on next use. Fields the editor does not show are kept.
void writePaintEdit(Paint& target, const Paint& edited);

EditOutcome applyPaintEdit(PaintTable& table, const Paint& edited, UiServices& ui);
EditOutcome savePaintAsNew(PaintTable& table, const Paint& edited, UiServices& ui);
// index: the list entry chosen; out of range does nothing (Unchanged).
EditOutcome deletePaint(PaintTable& table, int index, UiServices& ui);

// The brush editor shows every brush field, the stored head included.
EditOutcome applyBrushEdit(BrushTable& table, const Brush& edited, UiServices& ui);
EditOutcome saveBrushAsNew(BrushTable& table, const Brush& edited, UiServices& ui);
EditOutcome deleteBrush(BrushTable& table, int index, UiServices& ui);

} // namespace daub
