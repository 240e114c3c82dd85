#pragma once
// Turns a 3D Studio mesh (.3ds) or project (.prj) file into the session's scene:
// one object per triangle mesh, one material per material entry, face materials
// from the meshes' material groups, vertices centred on the bounding box and the
// model scale set. Normals are not computed here (see model/normals.h).
//
// Expects the previous scene to be freed. On failure the scene may hold partly
// filled arrays; the caller discards it.

#include "io/toolkit_errors.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace daub {

class Session;

struct Import3dsResult {
    bool ok = false;
    // What the toolkit recorded, in order; empty when the failure was the importer's
    // own (and shown through the session's UiServices).
    std::vector<tds::ToolkitError> toolkitErrors;
};

constexpr std::string_view kNoMaterialDefinitionSuffix = "  -  Eeep!  No definition in Mesh file!";
constexpr std::string_view kUnableToOpenFileText = "Error: Unable to open file";

// Reads the file and imports it.
Import3dsResult import3dsFile(Session& session, const std::filesystem::path& path);
// Imports a whole file held in memory.
Import3dsResult import3ds(Session& session, std::span<const std::uint8_t> file);

// Conversions of the import, exposed for tests. A fraction (0..1) becomes 0..255 by
// truncating fraction x 255; values outside 0..1 saturate.
std::uint8_t fractionToByte(float fraction);
// Texture coordinate to 16.16 fixed point, truncated toward zero; saturates at the
// 32-bit range, NaN gives 0.
std::int32_t textureToFixed(float coordinate);

} // namespace daub
