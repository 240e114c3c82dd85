#pragma once
// Unsaved work: the window title that shows it and the one question every path
// that would throw the document away asks first (Exit, the close box, Open, a
// recent file, a dropped file, a scene received from a host). The flag itself is
// Session::documentChanged; whatever changes the painted work sets it, opening and
// saving clear it.

#include "io/project_file.h"

#include <string>
#include <string_view>

namespace daub {

class Session;

constexpr std::string_view kProgramTitle = "Daubwerk";

// The document's file name ("teapot.dwk", "teapot.3ds", "Untitled"); empty while
// no scene is loaded.
std::string documentName(const Session& session);

// "teapot.dwk - Daubwerk", "teapot.dwk* - Daubwerk" with unsaved changes, or
// "Daubwerk" while no scene is loaded.
std::string documentTitle(const Session& session);

// "Save changes to teapot.dwk?"
std::string saveChangesQuestion(std::string_view name);

// Called before the document is discarded. Without unsaved changes it returns true
// at once. Otherwise it asks the question through the UiServices: Save runs the
// normal save (Save As while the document is not a project yet) and returns whether
// it saved; Discard returns true; Cancel returns false. False means the caller must
// keep the document and stop what it was doing.
bool confirmDiscardChanges(Session& session, const WindowRect& window = {});

} // namespace daub
