#pragma once
// Saving the composites (renderer layers) of every textured material as plain map
// images: interactively, as the "Save all Maps" command does, or in one go into a
// directory for batch work.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace daub {

class CDIB;
class Session;

// Writes a bitmap in the format of the path's extension; false on failure.
using ImageSaver = std::function<bool(const CDIB& image, const std::filesystem::path& path)>;

// The "Save all Maps" command: asks for the first file name and for names that several
// materials or map types share, writes the rest under their slot names in the same
// directory. Returns false when cancelled or when a save failed (after its message).
bool saveAllRenderMaps(Session& session, const ImageSaver& save);

struct ExportedMap {
    int material = 0;
    std::string mapType;
    std::filesystem::path path;
};

// Without dialogs: every textured material's map types that have a base layer, named
// after the slot's file name with the given extension (or "<material>_<letter>" when
// the slot names no file); names that would collide get "_2", "_3", ... Returns the
// files written; stops at the first failure (error set).
std::vector<ExportedMap> exportRenderMaps(const Session& session, const std::filesystem::path& directory,
                                          const std::string& extension, const ImageSaver& save, std::string& error);

} // namespace daub
