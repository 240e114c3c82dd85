/*
 * Builds the window title and the save question from the session's document path and changed flag,
 * and asks that question before a document is dropped, handing Save to saveDocument.
 */
#include "app/unsaved_changes.h"

#include "app/document.h"
#include "session/session.h"

#include <filesystem>

namespace daub {

std::string documentName(const Session& session)
{
    // No scene means no name, so the title falls back to the program title.
    if (session.scene.empty())
        return {};
    // Paths from Windows-made files may use either separator.
    const std::string& path = session.documentPath;
    // E.g. "C:\maps\teapot.dwk" gives "teapot.dwk".
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string documentTitle(const Session& session)
{
    const std::string name = documentName(session);
    if (name.empty())
        return std::string(kProgramTitle);
    return name + (session.documentChanged ? "*" : "") + " - " + std::string(kProgramTitle);
}

std::string saveChangesQuestion(std::string_view name) { return "Save changes to " + std::string(name) + "?"; }

bool confirmDiscardChanges(Session& session, const WindowRect& window)
{
    // Nothing is asked while the work is unchanged or no scene is loaded.
    if (!session.documentChanged || session.scene.empty())
        return true;
    switch (session.ui().askSaveChanges(saveChangesQuestion(documentName(session)))) {
    case SaveChangesAnswer::Save:
        // A save that fails or is cancelled returns false, so the document is kept.
        return saveDocument(session, window);
    case SaveChangesAnswer::Discard:
        return true;
    case SaveChangesAnswer::Cancel:
        // Cancel falls through to false.
        break;
    }
    return false;
}

} // namespace daub
