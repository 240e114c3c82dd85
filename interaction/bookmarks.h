#pragma once
// The six standard views and the view bookmarks of the bookmarks page. Both are
// ViewBookmark records in Scene::bookmarks (at most kMaxBookmarks, standard views
// included), kept in list order and stored with the project file.

#include "session/session.h"
#include "interaction/view_display.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

struct StandardView {
    std::string_view name;
    std::int32_t rotation[3];
};

// Their light angles are the rotation with half a turn added to Y, as after
// "Light To Front".
constexpr std::array<StandardView, 6> kStandardViews{{
    {"Front", {512, 0, 0}},
    {"Back", {512, 512, 0}},
    {"Left", {512, 768, 0}},
    {"Right", {512, 256, 0}},
    {"Top", {256, 0, 0}},
    {"Bottom", {768, 0, 0}},
}};

constexpr std::string_view kBookmarkLimitText =
    "A maximum of 20 View Bookmarks is allowed, please delete one and try again";
constexpr std::string_view kBookmarkDeleteQuestion = "Are you sure you want to delete this bookmark";
constexpr std::string_view kBookmarkNoSelectionText = "Please select a View Bookmark to delete";
constexpr std::string_view kBookmarkNameTitle = "New Bookmark:";
constexpr std::string_view kBookmarkNamePrompt = "Name:";

// The standard view of that name (case-sensitive), if there is one.
const StandardView* findStandardView(std::string_view name);

// The record of a standard view with the scene's current zoom and model scale.
ViewBookmark standardViewBookmark(const StandardView& view, const ViewState& current);

// Replaces the scene's bookmarks by the six standard views (pan 0, 0, the current
// zoom and model scale).
void createStandardViews(Scene& scene);

// The names in list order.
std::vector<std::string> bookmarkNames(const Scene& scene);

// Add: refuses a 21st record with its message; otherwise asks for a name and, on
// OK, appends the current view under it. Returns true when a record was added.
bool addBookmark(Session& session);

// Select: copies the record's view values into the scene and redraws the screen.
// An index outside the list does nothing. Returns true when the view changed.
bool selectBookmark(Session& session, ViewDisplay& display, int index);

// Delete: asks for confirmation (OK/Cancel); on OK refuses a missing or stale
// selection with its message, otherwise removes the record, keeping list order.
// Returns true when a record was removed.
bool deleteBookmark(Session& session, std::optional<int> selected);

} // namespace daub
