#pragma once
// The 3D Studio toolkit: reads a file into a chunk database and hands out filled
// mesh and material structures. Every failing operation records a toolkit error
// code (toolkit_errors.h); in stop-on-error mode (the default, and what the importer
// uses) it returns at once after recording.
//
// Everything handed out is validated: corner and texture-vertex indices lie inside
// their lists, group face indices inside the face list, coordinates are finite. A
// caller can index with what it gets without further checks.

#include "io/chunk_database.h"
#include "io/toolkit_errors.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace daub::tds {

struct Point3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct TexVertex {
    float u = 0.0f, v = 0.0f;
};

struct Face3ds {
    std::uint16_t a = 0, b = 0, c = 0;
    std::uint16_t flags = 0;
};

struct MaterialGroup3ds {
    std::string materialName;
    std::vector<std::uint16_t> faces; // indices into the mesh's face list
};

struct Mesh3ds {
    std::string name;
    bool hidden = false;
    std::vector<Point3> vertices;       // file axes (z up)
    std::vector<Face3ds> faces;
    std::vector<TexVertex> texVertices; // empty: the mesh has none
    std::vector<std::uint32_t> smoothing; // one per face, or empty: no smoothing data
    std::vector<MaterialGroup3ds> groups;
};

// Colour channels and fractions are 0.0 to 1.0 as stored; out-of-range values from
// odd writers are passed on and left to the importer's conversion.
struct Colour3ds {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

struct Material3ds {
    std::string name;
    Colour3ds diffuse;
    float shininess = 0.0f;
    float shininessStrength = 0.0f;
    float transparency = 0.0f;
    float selfIllumination = 0.0f;
    std::uint16_t shading = 0;
    bool twoSided = false;
    bool selfIlluminated = false;
    std::string textureMap, opacityMap, bumpMap, shininessMap, selfIllumMap;
};

class Toolkit3ds {
public:
    // Off (stop on error) by default. With it on, a structural fault in the file drops
    // the faulty chunk instead of failing the read.
    void setIgnoreErrors(bool ignore) { m_ignoreErrors = ignore; }

    bool errorPending() const { return m_errors.pending(); }
    const ErrorLog& errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }
    void record(ToolkitError code) { m_errors.record(code); }

    // Reads a whole file into memory. A missing file records NoSuchFile; an unreadable
    // one returns nothing without a record (the caller reports it).
    std::optional<std::vector<std::uint8_t>> openFile(const std::filesystem::path& path);

    // Builds the chunk database over a whole file; null after a recorded error. The
    // database views the bytes: they must outlive it.
    std::unique_ptr<ChunkDatabase> createDatabase(std::span<const std::uint8_t> file);

    // Named objects that hold a triangle mesh, in file order, and materials in file
    // order; both are looked up in the first editor section under the root.
    std::vector<std::string> meshNames(const ChunkDatabase& db);
    std::vector<std::string> materialNames(const ChunkDatabase& db);

    // Fills mesh / material number index of the lists above. False after a recorded
    // error (the structure is then partly filled and must not be used).
    bool getMesh(const ChunkDatabase& db, std::size_t index, Mesh3ds& mesh);
    bool getMaterial(const ChunkDatabase& db, std::size_t index, Material3ds& material);

private:
    bool fail(ToolkitError code)
    {
        m_errors.record(code);
        return false;
    }

    ErrorLog m_errors;
    bool m_ignoreErrors = false;
};

} // namespace daub::tds
