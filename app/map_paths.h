#pragma once
// The Map Paths dialog's logic: an editable copy of the map path list that the
// dialog commits to the preferences on OK.

#include "model/preferences.h"

#include <string>
#include <string_view>
#include <vector>

namespace daub {

class UiServices;

inline constexpr std::string_view kTooManyMapPathsText = "Cant have more than 32 map paths defined.  Sorry.";
inline constexpr std::string_view kTooManyMapPathsTitle = "Too many Map Paths";

class MapPathEditor {
public:
    explicit MapPathEditor(std::vector<std::string> paths);

    // Appends the text when it is not empty. A full list (32 entries) shows the
    // limit message instead and adds nothing. True when an entry was added.
    bool addNew(std::string_view text, UiServices& ui);
    // Appends a directory chosen in the directory chooser. A full list shows the
    // limit message before the chooser opens.
    bool browse(UiServices& ui);
    // Removes entry index; out-of-range indices (no selection) do nothing.
    bool remove(int index);

    const std::vector<std::string>& paths() const { return m_paths; }

    // The list's horizontal scroll extent in pixels: (characters x 5 - 5) x 2 for
    // the longest entry added so far, never shrinking.
    int horizontalExtent() const { return m_extent; }

private:
    bool refuseWhenFull(UiServices& ui) const;
    void append(std::string text);

    std::vector<std::string> m_paths;
    int m_extent = 0;
};

} // namespace daub
