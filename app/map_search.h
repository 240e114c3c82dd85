#pragma once
// Finding the map images a scene names. Scenes made on other systems name maps in any
// letter case and with backslashes ("MAPS\BRICK.JPG" for maps/brick.jpg), so names
// are matched case-insensitively inside each map path directory.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace daub {

class CDIB;
class Session;
struct MapSlot;

// The file in dir that name refers to: the exact name first, then a case-insensitive
// match component by component. Backslashes count as separators.
std::optional<std::filesystem::path> findInDirectory(const std::filesystem::path& dir, std::string_view name);

// Loads a map file into image (24-bit). Returns false only when the image object could
// not be created; a refused or unreadable file returns true with the image empty.
using MapLoader = std::function<bool(const std::filesystem::path& path, CDIB& image)>;

// Looks up the map half (reference 0) of a slot along the map paths, asking the user
// to locate it by hand when it is not found (and offering to add that directory to
// the map paths). Sets the slot's in-use byte and the loaded image beside it.
// Returns 0, or 1 when the image object could not be created.
int findMap(Session& session, MapSlot& slot, std::unique_ptr<CDIB>& image, const MapLoader& load);

// Extra directories searched after the map paths without asking (the CLI's model
// directory and --map-path); empty for the program.
struct MapSearchExtras {
    std::vector<std::filesystem::path> directories;
    bool askUser = true;
    // Where the locate dialog starts (the model's own directory); empty: nowhere in particular.
    std::filesystem::path modelDirectory;
};
int findMap(Session& session, MapSlot& slot, std::unique_ptr<CDIB>& image, const MapLoader& load,
            const MapSearchExtras& extras);

// Finds the maps of the colour, opacity, bump, shininess and self-illumination slots of
// every material 1..count; the sum of findMap's results. A slot whose image is already
// there (a map embedded in the model file) is only marked in use.
int findAllMaps(Session& session, const MapLoader& load, const MapSearchExtras& extras = {});

} // namespace daub
