#pragma once
// Writes 3D Studio chunk files for tests, fuzz seeds and benchmarks: a low-level
// ChunkWriter (nested chunks with their lengths patched on close) and a builder
// that lays out meshes and materials the way different writers do. Header-only so
// the benchmarks can use it without the test libraries.

#include "io/chunk_ids.h"
#include "platform/byte_io.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace daub::test {

class ChunkWriter {
public:
    void begin(std::uint16_t id)
    {
        m_open.push_back(m_out.size());
        m_out.u16le(id);
        m_out.u32le(0);
    }
    void begin(tds::ChunkId id) { begin(tds::raw(id)); }
    void end()
    {
        const std::size_t at = m_open.back();
        m_open.pop_back();
        m_out.patchU32le(at + 2, static_cast<std::uint32_t>(m_out.size() - at));
    }
    // A chunk with no data.
    void empty(tds::ChunkId id)
    {
        begin(id);
        end();
    }
    ByteWriter& out() { return m_out; }
    const std::vector<std::uint8_t>& bytes() const { return m_out.buffer(); }

private:
    ByteWriter m_out;
    std::vector<std::size_t> m_open;
};

struct FixtureFace {
    std::uint16_t a, b, c;
    std::uint16_t flags = 0;
};

struct FixtureMesh {
    std::string name;
    std::vector<std::array<float, 3>> vertices; // file axes (z up)
    std::vector<FixtureFace> faces;
    std::vector<std::array<float, 2>> uvs;      // empty: no texture vertices chunk
    std::vector<std::uint32_t> smoothing;       // empty: no smoothing chunk
    std::vector<std::pair<std::string, std::vector<std::uint16_t>>> groups;
    bool hidden = false;
};

struct FixtureMaterial {
    std::string name;
    std::array<float, 3> diffuse{};
    float shininess = 0.0f, shininessStrength = 0.0f, transparency = 0.0f, selfIllumination = 0.0f;
    std::uint16_t shading = 3;
    bool twoSided = false, selfIlluminated = false;
    std::string textureMap, opacityMap, bumpMap, shininessMap, selfIllumMap;
};

// How a writer lays the file out.
struct FixtureStyle {
    bool project = false;        // 0xC23D root instead of 0x4D4D
    bool byteColour = false;     // 0x0011 instead of 0x0010
    bool floatPercent = false;   // 0x0031 instead of 0x0030
    bool materialsLast = false;  // materials after the objects
    bool extraSections = false;  // version, unknown chunks, viewport-like and keyframer sections
};

inline void writeName(ChunkWriter& w, tds::ChunkId id, const std::string& name)
{
    w.begin(id);
    w.out().cString(name);
    w.end();
}

inline void writeColour(ChunkWriter& w, tds::ChunkId id, const std::array<float, 3>& c, bool asBytes)
{
    w.begin(id);
    if (asBytes) {
        w.begin(tds::ChunkId::ColourByte);
        for (const float v : c)
            w.out().u8(static_cast<std::uint8_t>(v * 255.0f + 0.5f));
    } else {
        w.begin(tds::ChunkId::ColourFloat);
        for (const float v : c)
            w.out().f32le(v);
    }
    w.end();
    w.end();
}

inline void writePercent(ChunkWriter& w, tds::ChunkId id, float fraction, bool asFloat)
{
    w.begin(id);
    if (asFloat) {
        w.begin(tds::ChunkId::PercentFloat);
        w.out().f32le(fraction * 100.0f);
    } else {
        w.begin(tds::ChunkId::PercentInt);
        w.out().i16le(static_cast<std::int16_t>(fraction * 100.0f + 0.5f));
    }
    w.end();
    w.end();
}

inline void writeMaterial(ChunkWriter& w, const FixtureMaterial& m, const FixtureStyle& style)
{
    w.begin(tds::ChunkId::MaterialEntry);
    if (style.extraSections) {
        // Some writers put the colours before the name, and an unknown chunk or two.
        writeColour(w, tds::ChunkId::Ambient, {0.1f, 0.1f, 0.1f}, style.byteColour);
        w.begin(0xA0FF);
        w.out().u32le(0xDEADBEEF);
        w.end();
    }
    writeName(w, tds::ChunkId::MaterialName, m.name);
    writeColour(w, tds::ChunkId::Diffuse, m.diffuse, style.byteColour);
    writePercent(w, tds::ChunkId::Shininess, m.shininess, style.floatPercent);
    writePercent(w, tds::ChunkId::ShininessStrength, m.shininessStrength, style.floatPercent);
    writePercent(w, tds::ChunkId::Transparency, m.transparency, style.floatPercent);
    writePercent(w, tds::ChunkId::SelfIllumination, m.selfIllumination, style.floatPercent);
    w.begin(tds::ChunkId::Shading);
    w.out().u16le(m.shading);
    w.end();
    if (m.twoSided)
        w.empty(tds::ChunkId::TwoSided);
    if (m.selfIlluminated)
        w.empty(tds::ChunkId::SelfIlluminated);
    const std::pair<tds::ChunkId, const std::string*> maps[] = {
        {tds::ChunkId::TextureMap, &m.textureMap},     {tds::ChunkId::OpacityMap, &m.opacityMap},
        {tds::ChunkId::BumpMap, &m.bumpMap},           {tds::ChunkId::ShininessMap, &m.shininessMap},
        {tds::ChunkId::SelfIllumMap, &m.selfIllumMap},
    };
    for (const auto& [id, name] : maps) {
        if (name->empty())
            continue;
        w.begin(id);
        w.begin(tds::ChunkId::PercentInt); // the map's strength, which the reader ignores
        w.out().i16le(100);
        w.end();
        writeName(w, tds::ChunkId::MapFileName, *name);
        w.end();
    }
    w.end();
}

inline void writeMesh(ChunkWriter& w, const FixtureMesh& m, const FixtureStyle& style)
{
    w.begin(tds::ChunkId::NamedObject);
    w.out().cString(m.name);
    if (m.hidden)
        w.empty(tds::ChunkId::ObjectHidden);
    w.begin(tds::ChunkId::TriangleMesh);
    w.begin(tds::ChunkId::VertexList);
    w.out().u16le(static_cast<std::uint16_t>(m.vertices.size()));
    for (const auto& v : m.vertices) {
        w.out().f32le(v[0]);
        w.out().f32le(v[1]);
        w.out().f32le(v[2]);
    }
    w.end();
    if (style.extraSections) {
        w.begin(0x4160); // local axis: 12 floats the reader ignores
        for (int i = 0; i < 12; ++i)
            w.out().f32le(i % 4 == 0 ? 1.0f : 0.0f);
        w.end();
    }
    if (!m.uvs.empty()) {
        w.begin(tds::ChunkId::TextureVertices);
        w.out().u16le(static_cast<std::uint16_t>(m.uvs.size()));
        for (const auto& t : m.uvs) {
            w.out().f32le(t[0]);
            w.out().f32le(t[1]);
        }
        w.end();
    }
    w.begin(tds::ChunkId::FaceList);
    w.out().u16le(static_cast<std::uint16_t>(m.faces.size()));
    for (const FixtureFace& f : m.faces) {
        w.out().u16le(f.a);
        w.out().u16le(f.b);
        w.out().u16le(f.c);
        w.out().u16le(f.flags);
    }
    for (const auto& [material, faces] : m.groups) {
        w.begin(tds::ChunkId::FaceMaterialGroup);
        w.out().cString(material);
        w.out().u16le(static_cast<std::uint16_t>(faces.size()));
        for (const std::uint16_t f : faces)
            w.out().u16le(f);
        w.end();
    }
    if (!m.smoothing.empty()) {
        w.begin(tds::ChunkId::SmoothingGroups);
        for (const std::uint32_t s : m.smoothing)
            w.out().u32le(s);
        w.end();
    }
    w.end(); // face list
    w.end(); // triangle mesh
    w.end(); // named object
}

inline std::vector<std::uint8_t> build3ds(const std::vector<FixtureMesh>& meshes,
                                          const std::vector<FixtureMaterial>& materials,
                                          const FixtureStyle& style = {})
{
    ChunkWriter w;
    w.begin(style.project ? tds::ChunkId::ProjectFile : tds::ChunkId::MeshFile);
    if (style.extraSections) {
        w.begin(tds::ChunkId::MeshVersion);
        w.out().u32le(3);
        w.end();
        w.begin(0xC010); // a project-style settings chunk the reader does not know
        w.out().cString("C:\\3DS\\MESHES\\");
        w.end();
    }
    w.begin(tds::ChunkId::MeshData);
    if (style.extraSections) {
        w.begin(0x3D3E); // mesh version
        w.out().u32le(3);
        w.end();
        w.begin(0x7001); // viewport layout: opaque bytes
        w.out().zeros(40);
        w.end();
    }
    if (!style.materialsLast) {
        for (const FixtureMaterial& m : materials)
            writeMaterial(w, m, style);
    }
    for (const FixtureMesh& m : meshes)
        writeMesh(w, m, style);
    if (style.materialsLast) {
        for (const FixtureMaterial& m : materials)
            writeMaterial(w, m, style);
    }
    w.end();
    if (style.extraSections) {
        w.begin(tds::ChunkId::Keyframer);
        w.begin(0xB00A);
        w.out().u16le(5);
        w.out().cString("MAXSCENE");
        w.out().u32le(100);
        w.end();
        w.begin(0xB002); // object node whose contents the reader never opens
        w.out().zeros(30);
        w.end();
        w.end();
    }
    w.end();
    return w.bytes();
}

} // namespace daub::test
