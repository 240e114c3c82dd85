/*
 * Runs the brush and paint editors' commands and deletions on the session's tables. Only a
 * Replaced, Added or Deleted outcome calls currentRecordsChanged, which gives the current brush
 * the bitmap paint spacing and rebuilds the head mask; any other outcome leaves both as they were.
 */
#include "app/record_editing.h"

#include "session/session.h"

namespace daub {

namespace {

// The outcome is returned unchanged, so callers see exactly what the table operation reported.
EditOutcome settled(Session& session, EditOutcome outcome)
{
    if (outcome == EditOutcome::Replaced || outcome == EditOutcome::Added || outcome == EditOutcome::Deleted)
        currentRecordsChanged(session);
    return outcome;
}

} // namespace

EditOutcome runBrushEditor(Session& session, EditorCommand command, const Brush& edited)
{
    return settled(session, command == EditorCommand::Apply ? applyBrushEdit(session.brushes, edited, session.ui())
                                                            : saveBrushAsNew(session.brushes, edited, session.ui()));
}

EditOutcome runPaintEditor(Session& session, EditorCommand command, const Paint& edited)
{
    return settled(session, command == EditorCommand::Apply ? applyPaintEdit(session.paints, edited, session.ui())
                                                            : savePaintAsNew(session.paints, edited, session.ui()));
}

EditOutcome deleteBrushEntry(Session& session, int index)
{
    return settled(session, deleteBrush(session.brushes, index, session.ui()));
}

EditOutcome deletePaintEntry(Session& session, int index)
{
    return settled(session, deletePaint(session.paints, index, session.ui()));
}

void currentRecordsChanged(Session& session)
{
    Brush& brush = session.brushes.currentBrush();
    // Spacing first, so the mask is built from the brush as the paint's spacing leaves it.
    applyBitmapPaintSpacing(session.paints.currentPaint(), session.paintValues.effectiveBitmapPaintScale(), brush);
    session.headMask.build(brush, session.brushScale);
}

} // namespace daub
