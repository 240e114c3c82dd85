/*
 * Keeps an editable list of map paths capped at kMaxMapPaths. The constructor truncates a longer
 * list, and addNew and browse check refuseWhenFull before adding. append tracks the widest entry
 * for the horizontal extent.
 */
#include "app/map_paths.h"

#include "model/ui_services.h"

#include <algorithm>

namespace daub {

namespace {
constexpr int kExtentPixelsPerCharacter = 5;
}

MapPathEditor::MapPathEditor(std::vector<std::string> paths) : m_paths(std::move(paths))
{
    if (m_paths.size() > kMaxMapPaths)
        m_paths.resize(kMaxMapPaths);
}

bool MapPathEditor::refuseWhenFull(UiServices& ui) const
{
    if (m_paths.size() < kMaxMapPaths)
        return false;
    ui.message(kTooManyMapPathsText, kTooManyMapPathsTitle, MessageIcon::Stop);
    return true;
}

void MapPathEditor::append(std::string text)
{
    // Capping the count at 100000 keeps characters * 5 within int; 20 characters give (100 - 5) *
    // 2 = 190.
    const int characters = static_cast<int>(std::min<std::size_t>(text.size(), 100000));
    m_extent = std::max(m_extent, (characters * kExtentPixelsPerCharacter - kExtentPixelsPerCharacter) * 2);
    m_paths.push_back(std::move(text));
}

bool MapPathEditor::addNew(std::string_view text, UiServices& ui)
{
    if (refuseWhenFull(ui) || text.empty())
        return false;
    append(std::string(text));
    return true;
}

bool MapPathEditor::browse(UiServices& ui)
{
    if (refuseWhenFull(ui))
        return false;
    // The chooser opens at the last entry, or with no starting point when the list is empty.
    const auto chosen = ui.chooseDirectory("Map Path", m_paths.empty() ? std::string_view() : m_paths.back());
    if (!chosen || chosen->empty())
        return false;
    append(*chosen);
    return true;
}

bool MapPathEditor::remove(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_paths.size())
        return false;
    // Removal leaves the extent as it was.
    m_paths.erase(m_paths.begin() + index);
    return true;
}

} // namespace daub
