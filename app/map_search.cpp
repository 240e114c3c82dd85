/*
 * Finds map files for material slots. findInDirectory splits a name on either kind of slash, and
 * matchComponents walks the parts down a directory, trying each one exactly and then with a
 * case-insensitive scan. findMap searches the preference map paths, then the extra directories,
 * then may ask the user, and loads through the caller's MapLoader. findAllMaps runs findMap over
 * five slots of every material from 1 on.
 */
#include "app/map_search.h"

#include "session/session.h"

#include <algorithm>
#include <cctype>

namespace daub {

namespace fs = std::filesystem;

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Empty components vanish, so a leading or doubled separator adds nothing: \MAPS\\BRICK.JPG gives
// MAPS and BRICK.JPG.
std::vector<std::string> components(std::string_view name)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

std::optional<fs::path> matchComponents(const fs::path& dir, const std::vector<std::string>& parts)
{
    fs::path at = dir;
    std::error_code ec;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        fs::path exact = at / parts[i];
        // The last component must be a regular file and every earlier one a directory; the error
        // codes make failed checks false instead of throwing.
        if (fs::exists(exact, ec) && (last ? fs::is_regular_file(exact, ec) : fs::is_directory(exact, ec))) {
            at = std::move(exact);
            continue;
        }
        std::optional<fs::path> found;
        // Directory order is unspecified, so among several case-insensitive matches the first one
        // listed wins; an iteration error ends the scan as not found.
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (equalsIgnoringCase(it->path().filename().string(), parts[i]) &&
                (last ? it->is_regular_file(ec) : it->is_directory(ec))) {
                found = it->path();
                break;
            }
        }
        if (!found)
            return std::nullopt;
        at = *found;
    }
    return at;
}

constexpr int kLookedUpSlots[] = {0, 2, 3, 4, 5}; // colour, opacity, bump, shininess, self-illumination

} // namespace

std::optional<fs::path> findInDirectory(const fs::path& dir, std::string_view name)
{
    const std::vector<std::string> parts = components(name);
    if (parts.empty())
        return std::nullopt;
    if (auto whole = matchComponents(dir, parts))
        return whole;
    // A name carrying another system's directories ("C:\MAPS\BRICK.JPG"): the file
    // itself may still be in this directory.
    if (parts.size() > 1)
        return matchComponents(dir, {parts.back()});
    return std::nullopt;
}

int findMap(Session& session, MapSlot& slot, std::unique_ptr<CDIB>& image, const MapLoader& load)
{
    return findMap(session, slot, image, load, {});
}

int findMap(Session& session, MapSlot& slot, std::unique_ptr<CDIB>& image, const MapLoader& load,
            const MapSearchExtras& extras)
{
    // The slot is marked unused up front, so every path that finds nothing leaves it unused.
    slot.setInUse(false);
    const std::string name = slot.fileName();
    if (name.empty())
        return 0;
    // Returns 1 only when the loader reports that the image object could not be made; a file that
    // loads to an empty image returns 0 with the slot unused.
    auto loadFrom = [&](const fs::path& path) {
        image = std::make_unique<CDIB>();
        if (!load(path, *image)) {
            image.reset();
            return 1;
        }
        slot.setInUse(image->created());
        return 0;
    };
    for (const std::string& dir : session.prefs.mapPaths)
        if (auto path = findInDirectory(dir, name))
            return loadFrom(*path);
    for (const fs::path& dir : extras.directories)
        if (auto path = findInDirectory(dir, name))
            return loadFrom(*path);
    if (!extras.askUser)
        return 0;

    UiServices& ui = session.ui();
    if (ui.message(name + "could not be found in your current map paths. Would you like to locate it manually?", "",
                   MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return 0;
    // The file chooser starts at the name inside the model's directory when one is known,
    // otherwise at the bare name.
    const std::string start = extras.modelDirectory.empty() ? name : (extras.modelDirectory / name).string();
    const auto chosen = ui.chooseOpenFile({"", "All Files (*.*) |*.*||", start, ""});
    if (!chosen)
        return 0;
    if (loadFrom(*chosen) != 0)
        return 1;
    if (ui.message("Would you like to add this directory to your Map Path list?", "", MessageIcon::Question,
                   MessageButtons::YesNo) == MessageAnswer::Yes) {
        // The directory is added only while fewer than kMaxMapPaths entries exist.
        if (static_cast<int>(session.prefs.mapPaths.size()) >= kMaxMapPaths) {
            ui.message("Sorry, you can only have 32 Map Paths and those are already used", "", MessageIcon::Stop);
        } else {
            std::string dir = fs::path(*chosen).parent_path().string();
            // Trailing separators are trimmed but one character is always kept, so a root of /
            // survives.
            while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
                dir.pop_back();
            session.prefs.mapPaths.push_back(dir);
        }
    }
    return 0;
}

int findAllMaps(Session& session, const MapLoader& load, const MapSearchExtras& extras)
{
    int result = 0;
    Scene& scene = session.scene;
    for (std::size_t m = 1; m < scene.materials.size(); ++m) {
        Material& mat = scene.materials[m];
        for (int slot : kLookedUpSlots) {
            std::unique_ptr<CDIB>& image = mat.slotImages[static_cast<std::size_t>(slot)][0];
            // A map the model file carried inside itself was decoded when it was read.
            if (image && image->created()) {
                mat.mapSlots[static_cast<std::size_t>(slot)].setInUse(true);
                continue;
            }
            // The results add up, so the total counts the slots whose image object could not be
            // made.
            result += findMap(session, mat.mapSlots[static_cast<std::size_t>(slot)], image, load, extras);
        }
    }
    return result;
}

} // namespace daub
