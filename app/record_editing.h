#pragma once
// The brush and paint editors' commands on the session's tables (the rules are in
// paint/record_edits.h), each followed by what a change of the current brush or
// paint needs before the next dab: the head mask rebuilt for the current brush at
// the brush scale, and a bitmap paint's spacing given to the brush.

#include "paint/record_edits.h"

namespace daub {

class Session;

enum class EditorCommand { Apply, SaveAsNew };

EditOutcome runBrushEditor(Session& session, EditorCommand command, const Brush& edited);
EditOutcome runPaintEditor(Session& session, EditorCommand command, const Paint& edited);
// Delete from the control panel's lists: index is the entry chosen there.
EditOutcome deleteBrushEntry(Session& session, int index);
EditOutcome deletePaintEntry(Session& session, int index);

// Call whenever the current brush or paint, one of their fields or the brush scale
// changed by any other way (a list choice, a loaded table).
void currentRecordsChanged(Session& session);

} // namespace daub
