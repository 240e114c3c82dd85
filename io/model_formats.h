#pragma once
// The model file formats the program opens, as one table: open dispatches on it, and
// the CLI's info output and help and the file dialog's filter are made from it, so a
// new format is one row here and one reader.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace daub {

// Project files are opened by the project reader, not imported; the value lets
// callers dispatch on one function.
enum class ModelFormat {
    Unknown,
    Studio3ds,
    StudioProject,
    Lightwave,
    Project,
    // Read through the general model library (io/import_assimp.h).
    Wavefront,
    Gltf,
    GltfBinary,
    Fbx,
    Collada,
    Ply,
    Stl,
};

// Whether the general model library reads the format (LWO2 Lightwave files too,
// which the Lightwave reader hands on).
constexpr bool readsThroughAssimp(ModelFormat format)
{
    return format >= ModelFormat::Wavefront;
}

struct ModelFormatInfo {
    ModelFormat format;
    std::string_view extension;   // lower case, without the dot
    std::string_view description; // the file dialog's text for it, pattern included
};

// In the order the file dialog lists them.
inline constexpr std::array<ModelFormatInfo, 11> kModelFormats{{
    {ModelFormat::Project, "dwk", "Daubwerk Project Files (*.dwk) "},
    {ModelFormat::Studio3ds, "3ds", "3D Studio files (*.3ds) "},
    {ModelFormat::StudioProject, "prj", "3D Studio Projects (*.prj) "},
    {ModelFormat::Lightwave, "lwo", "Lightwave Objects (*.lwo)"},
    {ModelFormat::Wavefront, "obj", "Wavefront OBJ (*.obj)"},
    {ModelFormat::Gltf, "gltf", "glTF 2.0 (*.gltf)"},
    {ModelFormat::GltfBinary, "glb", "glTF 2.0 binary (*.glb)"},
    {ModelFormat::Fbx, "fbx", "FBX (*.fbx)"},
    {ModelFormat::Collada, "dae", "Collada (*.dae)"},
    {ModelFormat::Ply, "ply", "Stanford PLY (*.ply)"},
    {ModelFormat::Stl, "stl", "STL (*.stl)"},
}};

// By the lower-cased text after the last dot of the file name; Unknown without one.
ModelFormat modelFormatOf(const std::filesystem::path& path);

// The table's extension of a format ("3ds"), or "unknown".
std::string_view modelFormatExtension(ModelFormat format);

// ".dwk, .3ds, .prj, .lwo": the extensions in table order, for help texts.
std::string modelExtensionList();

// The Open dialog's filter ("text|pattern|" pairs, ending "||"): all supported files
// first, then each format in table order, then all files.
std::string openFileFilter();

} // namespace daub
