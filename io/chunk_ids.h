#pragma once
// Chunk ids of the 3D Studio mesh and project formats, and their names for dumps
// and error reports. Only the chunks the reader interprets are listed; every other
// chunk is kept in the database as an opaque leaf.

#include <array>
#include <cstdint>
#include <string_view>

namespace daub::tds {

enum class ChunkId : std::uint16_t {
    ColourFloat = 0x0010,       // 3 floats, 0..1
    ColourByte = 0x0011,        // 3 bytes
    LinearColourByte = 0x0012,  // gamma-free variants some writers add
    LinearColourFloat = 0x0013,
    PercentInt = 0x0030,        // signed 16-bit, 0..100
    PercentFloat = 0x0031,      // float, 0..100
    MeshVersion = 0x0002,
    MeshFile = 0x4D4D,          // root of a mesh file
    ProjectFile = 0xC23D,       // root of a project file
    MeshData = 0x3D3D,          // editor section: objects and materials
    NamedObject = 0x4000,       // name string, then sub-chunks
    ObjectHidden = 0x4010,
    TriangleMesh = 0x4100,
    VertexList = 0x4110,
    FaceList = 0x4120,          // count, faces, then sub-chunks
    FaceMaterialGroup = 0x4130,
    TextureVertices = 0x4140,
    SmoothingGroups = 0x4150,
    MaterialEntry = 0xAFFF,
    MaterialName = 0xA000,
    Ambient = 0xA010,
    Diffuse = 0xA020,
    Specular = 0xA030,
    Shininess = 0xA040,
    ShininessStrength = 0xA041,
    Transparency = 0xA050,
    SelfIlluminated = 0xA080,
    TwoSided = 0xA081,
    SelfIllumination = 0xA084,
    Shading = 0xA100,
    TextureMap = 0xA200,
    OpacityMap = 0xA210,
    BumpMap = 0xA230,
    ShininessMap = 0xA33C,
    SelfIllumMap = 0xA33D,
    MapFileName = 0xA300,
    Keyframer = 0xB000,
};

struct ChunkName {
    ChunkId id;
    std::string_view name;
};

constexpr std::array<ChunkName, 37> kChunkNames{{
    {ChunkId::ColourFloat, "colour (float)"},
    {ChunkId::ColourByte, "colour (bytes)"},
    {ChunkId::LinearColourByte, "linear colour (bytes)"},
    {ChunkId::LinearColourFloat, "linear colour (float)"},
    {ChunkId::PercentInt, "percentage (integer)"},
    {ChunkId::PercentFloat, "percentage (float)"},
    {ChunkId::MeshVersion, "file version"},
    {ChunkId::MeshFile, "mesh file"},
    {ChunkId::ProjectFile, "project file"},
    {ChunkId::MeshData, "mesh data"},
    {ChunkId::NamedObject, "named object"},
    {ChunkId::ObjectHidden, "object hidden"},
    {ChunkId::TriangleMesh, "triangle mesh"},
    {ChunkId::VertexList, "vertex list"},
    {ChunkId::FaceList, "face list"},
    {ChunkId::FaceMaterialGroup, "face material group"},
    {ChunkId::TextureVertices, "texture vertices"},
    {ChunkId::SmoothingGroups, "smoothing groups"},
    {ChunkId::MaterialEntry, "material entry"},
    {ChunkId::MaterialName, "material name"},
    {ChunkId::Ambient, "ambient colour"},
    {ChunkId::Diffuse, "diffuse colour"},
    {ChunkId::Specular, "specular colour"},
    {ChunkId::Shininess, "shininess"},
    {ChunkId::ShininessStrength, "shininess strength"},
    {ChunkId::Transparency, "transparency"},
    {ChunkId::SelfIlluminated, "self-illuminated"},
    {ChunkId::TwoSided, "two-sided"},
    {ChunkId::SelfIllumination, "self-illumination"},
    {ChunkId::Shading, "shading type"},
    {ChunkId::TextureMap, "texture map"},
    {ChunkId::OpacityMap, "opacity map"},
    {ChunkId::BumpMap, "bump map"},
    {ChunkId::ShininessMap, "shininess map"},
    {ChunkId::SelfIllumMap, "self-illumination map"},
    {ChunkId::MapFileName, "map file name"},
    {ChunkId::Keyframer, "keyframer"},
}};

// The chunk's name, or "" for an id this reader does not interpret.
constexpr std::string_view chunkName(std::uint16_t id)
{
    for (const ChunkName& entry : kChunkNames) {
        if (static_cast<std::uint16_t>(entry.id) == id)
            return entry.name;
    }
    return {};
}

constexpr std::uint16_t raw(ChunkId id) { return static_cast<std::uint16_t>(id); }

} // namespace daub::tds
