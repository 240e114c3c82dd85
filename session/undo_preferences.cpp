/*
 * Applies the Undo Preferences dialog's choices, freeing and reallocating the buffer only when the
 * switch or the size actually changed.
 */
#include "session/undo_preferences.h"

#include "session/session.h"

namespace daub {

bool applyUndoPreferences(Session& session, bool useUndo, std::int32_t megabytes)
{
    Preferences& prefs = session.prefs;
    const bool wasOn = prefs.useUndo != 0;
    // Unchanged settings return here, so the existing undo history is kept.
    if (wasOn == useUndo && prefs.bufferSizeMegabytes == megabytes)
        return wasOn;
    session.undo.free();
    prefs.bufferSizeMegabytes = megabytes;
    prefs.useUndo = useUndo ? 1 : 0;
    if (useUndo && !session.undo.allocate(megabytes)) {
        session.ui().message(kUndoPrefsMemoryText, "", MessageIcon::Warning, MessageButtons::Ok);
        prefs.useUndo = 0;
    }
    return prefs.useUndo != 0;
}

} // namespace daub
