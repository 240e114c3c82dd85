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
    {ChunkId::ColourFloat, "COLOR_F"},
    {ChunkId::ColourByte, "COLOR_24"},
    {ChunkId::LinearColourByte, "LIN_COLOR_24"},
    {ChunkId::LinearColourFloat, "LIN_COLOR_F"},
    {ChunkId::PercentInt, "INT_PERCENTAGE"},
    {ChunkId::PercentFloat, "FLOAT_PERCENTAGE"},
    {ChunkId::MeshVersion, "M3D_VERSION"},
    {ChunkId::MeshFile, "M3DMAGIC"},
    {ChunkId::ProjectFile, "CMAGIC"},
    {ChunkId::MeshData, "MDATA"},
    {ChunkId::NamedObject, "NAMED_OBJECT"},
    {ChunkId::ObjectHidden, "OBJ_HIDDEN"},
    {ChunkId::TriangleMesh, "N_TRI_OBJECT"},
    {ChunkId::VertexList, "POINT_ARRAY"},
    {ChunkId::FaceList, "FACE_ARRAY"},
    {ChunkId::FaceMaterialGroup, "MSH_MAT_GROUP"},
    {ChunkId::TextureVertices, "TEX_VERTS"},
    {ChunkId::SmoothingGroups, "SMOOTH_GROUP"},
    {ChunkId::MaterialEntry, "MAT_ENTRY"},
    {ChunkId::MaterialName, "MAT_NAME"},
    {ChunkId::Ambient, "MAT_AMBIENT"},
    {ChunkId::Diffuse, "MAT_DIFFUSE"},
    {ChunkId::Specular, "MAT_SPECULAR"},
    {ChunkId::Shininess, "MAT_SHININESS"},
    {ChunkId::ShininessStrength, "MAT_SHIN2PCT"},
    {ChunkId::Transparency, "MAT_TRANSPARENCY"},
    {ChunkId::SelfIlluminated, "MAT_SELF_ILLUM"},
    {ChunkId::TwoSided, "MAT_TWO_SIDE"},
    {ChunkId::SelfIllumination, "MAT_SELF_ILPCT"},
    {ChunkId::Shading, "MAT_SHADING"},
    {ChunkId::TextureMap, "MAT_TEXMAP"},
    {ChunkId::OpacityMap, "MAT_OPACMAP"},
    {ChunkId::BumpMap, "MAT_BUMPMAP"},
    {ChunkId::ShininessMap, "MAT_SHINMAP"},
    {ChunkId::SelfIllumMap, "MAT_SELFIMAP"},
    {ChunkId::MapFileName, "MAT_MAPNAME"},
    {ChunkId::Keyframer, "KFDATA"},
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
