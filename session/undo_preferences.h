#pragma once
// The Undo Preferences dialog's OK: applies a new Use Undo switch and buffer size.

#include <cstdint>
#include <string_view>

namespace daub {

class Session;

constexpr std::string_view kUndoPrefsMemoryText = "Not enough memory for Undo Buffer, try a smaller size";
constexpr std::string_view kUndoSliderHelpText =
    "This slider sets how much memory Daubwerk allocates to the Undo buffer. The larger the amount the more levels "
    "of Undo and redo you will have available.";

// When the switch or the size changed: frees the buffer (losing all history) and,
// with undo on, allocates an empty one of the new size. When that fails the user is
// told and undo is switched off. Stores both settings in the session's preferences.
// Returns whether undo is in use afterwards.
bool applyUndoPreferences(Session& session, bool useUndo, std::int32_t megabytes);

} // namespace daub
