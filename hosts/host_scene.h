#pragma once
// What a host sends: a model file read with our importers and turned into a mesh
// block's content as a host would give it. Vertices stay in world space (the file's
// own, not centred), V is sent flipped, face normals always and corner normals only
// for a SoftImage host, edge flags without our own bits, and each map found beside
// the model as pixels (Colour 24-bit blue-green-red, the others 8-bit grey), rows
// in the order the image holds them.

#include "link/link_block.h"
#include "link/link_messages.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace daub {

class UiServices;

struct HostScene {
    link::LinkMesh mesh;
    // The pixels the mesh's map spans point into.
    std::vector<std::vector<std::uint8_t>> pixels;
};

// nullopt when the file cannot be read as a model; reason then says why.
std::optional<HostScene> hostSceneOfModel(const std::filesystem::path& model, link::HostKind kind, UiServices& ui,
                                          std::string& reason);

// A file name for a returned map: the material's name with characters that are not
// safe in a file name replaced by '_', then the map type ("Brick_colour.png").
std::string returnedMapFileName(std::string_view materialName, link::LinkMapKind kind);

} // namespace daub
