/*
 * Manages the scene's named view bookmarks. Standard views can be looked up by name and turned
 * into bookmarks, or used to replace the whole list. Bookmark names are listed for display, and
 * entries are added, applied or removed through the session's UI. Every index from the caller
 * passes validIndex before use.
 */
#include "interaction/bookmarks.h"

#include "interaction/camera.h"

namespace daub {

namespace {

bool validIndex(const Scene& scene, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < scene.bookmarks.size();
}

} // namespace

const StandardView* findStandardView(std::string_view name)
{
    for (const StandardView& view : kStandardViews)
        if (view.name == name)
            return &view;
    return nullptr;
}

// Pan is reset to zero, the standard rotation is used with the light moved to the front, and zoom
// and model scale come from the current view, so the model keeps its size on screen.
ViewBookmark standardViewBookmark(const StandardView& standard, const ViewState& current)
{
    ViewBookmark record;
    record.name = std::string(standard.name);
    for (int i = 0; i < 3; ++i)
        record.view.rotation[i] = standard.rotation[i];
    lightToFront(record.view);
    record.view.panX = 0.0f;
    record.view.panY = 0.0f;
    record.view.zoom = current.zoom;
    record.view.modelScale = current.modelScale;
    return record;
}

void createStandardViews(Scene& scene)
{
    // Any user bookmarks are discarded.
    scene.bookmarks.clear();
    for (const StandardView& view : kStandardViews)
        scene.bookmarks.push_back(standardViewBookmark(view, scene.view));
}

std::vector<std::string> bookmarkNames(const Scene& scene)
{
    std::vector<std::string> names;
    names.reserve(scene.bookmarks.size());
    for (const ViewBookmark& record : scene.bookmarks)
        names.push_back(record.name);
    return names;
}

bool addBookmark(Session& session)
{
    Scene& scene = session.scene;
    // The limit is checked before prompting, so a full list never asks for a name. A cancelled
    // prompt adds nothing.
    if (scene.bookmarks.size() >= static_cast<std::size_t>(kMaxBookmarks)) {
        session.ui().message(kBookmarkLimitText, {}, MessageIcon::Warning);
        return false;
    }
    std::optional<std::string> name = session.ui().askText(kBookmarkNameTitle, kBookmarkNamePrompt, {});
    if (!name)
        return false;
    scene.bookmarks.push_back({std::move(*name), scene.view});
    return true;
}

bool selectBookmark(Session& session, ViewDisplay& display, int index)
{
    Scene& scene = session.scene;
    // An out-of-range index returns false without changing the view or redrawing.
    if (!validIndex(scene, index))
        return false;
    scene.view = scene.bookmarks[static_cast<std::size_t>(index)].view;
    display.redrawScreen();
    return true;
}

bool deleteBookmark(Session& session, std::optional<int> selected)
{
    UiServices& ui = session.ui();
    // Confirmation comes before the selection check, so the user is asked even when nothing valid
    // is selected. Cancel and a bad index both leave the list unchanged.
    if (ui.message(kBookmarkDeleteQuestion, {}, MessageIcon::Question, MessageButtons::OkCancel)
        != MessageAnswer::Ok)
        return false;
    Scene& scene = session.scene;
    if (!selected || !validIndex(scene, *selected)) {
        ui.message(kBookmarkNoSelectionText, {}, MessageIcon::Warning);
        return false;
    }
    scene.bookmarks.erase(scene.bookmarks.begin() + *selected);
    return true;
}

} // namespace daub
