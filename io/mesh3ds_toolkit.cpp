/*
 * Turns a 3D Studio file's bytes into checked mesh and material records. openFile loads the bytes
 * and createDatabase builds a chunk tree that only views them, so the bytes must outlive it.
 * meshNames and materialNames list entries by position, and getMesh and getMaterial decode one
 * entry each at those positions. Each record array is checked once as a whole against its chunk
 * and then decoded with the little-endian helpers below. Every failure goes through fail(), which
 * records a toolkit error in m_errors and returns false.
 */
#include "io/mesh3ds_toolkit.h"

#include "platform/file_bytes.h"

#include "platform/byte_io.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace daub::tds {

namespace {

// Record sizes serve twice: once to count how many whole records the chunk holds, and once to size
// the span taken for decoding.
constexpr std::size_t kPointByteSize = 12;    // x, y, z floats
constexpr std::size_t kTexVertexByteSize = 8; // u, v floats
constexpr std::size_t kFaceByteSize = 8;      // a, b, c, flags
// Percent chunks are divided by this, so a stored 75 becomes 0.75.
constexpr float kPercent = 100.0f;

// A NUL-terminated string at the reader's position; the terminator must lie inside
// the chunk (an unterminated name is how a cut or corrupt chunk shows).
bool readName(ByteReader& r, std::string& out)
{
    // The NUL is searched only in what is left of this chunk, so a name can never run into the
    // next chunk's bytes.
    const auto rest = r.rest();
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (!nul)
        return false;
    // The length excludes the terminator; "Box\0" gives 3, and the skip of length + 1 leaves the
    // reader on the byte after the NUL.
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - rest.data());
    out.assign(reinterpret_cast<const char*>(rest.data()), length);
    r.skip(length + 1);
    return true;
}

// Record arrays are bounds-checked once as a whole (ByteReader::bytes) and then
// decoded from the checked span: per-value checks would dominate large meshes.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Least significant byte first: the bytes 01 00 00 00 give 1.
std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
// The 32-bit pattern is taken as an IEEE float as it stands, with no numeric conversion.
float leFloat(const std::uint8_t* p) { return ByteReader::bitsToFloat(le32(p)); }

bool finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

std::optional<std::vector<std::uint8_t>> Toolkit3ds::openFile(const std::filesystem::path& path)
{
    // Chunk lengths are 32-bit: a larger file cannot be read, so it is not loaded.
    std::vector<std::uint8_t> bytes;
    // Files above UINT32_MAX come back as TooLarge, which is recorded as ReadingFile just as a
    // failed read is.
    switch (platform::readFileBytes(path, bytes, UINT32_MAX)) {
    case platform::FileReadError::None:
        return bytes;
    case platform::FileReadError::NotFound:
        record(ToolkitError::NoSuchFile);
        return std::nullopt;
    case platform::FileReadError::CannotOpen:
        // An unopenable file records nothing; the header leaves reporting it to the caller.
        return std::nullopt;
    case platform::FileReadError::NoMemory:
        record(ToolkitError::NoMemory);
        return std::nullopt;
    case platform::FileReadError::TooLarge:
    case platform::FileReadError::ReadFailed:
        record(ToolkitError::ReadingFile);
        return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

std::unique_ptr<ChunkDatabase> Toolkit3ds::createDatabase(std::span<const std::uint8_t> file)
{
    auto db = std::make_unique<ChunkDatabase>();
    // With ignore-errors on, the database is returned even when the read failed; whatever was
    // recorded stays in m_errors.
    if (!db->read(file, m_errors, m_ignoreErrors) && !m_ignoreErrors)
        return nullptr;
    return db;
}

std::vector<std::string> Toolkit3ds::meshNames(const ChunkDatabase& db)
{
    std::vector<std::string> names;
    names.reserve(db.meshObjects().size());
    for (const std::int32_t n : db.meshObjects()) {
        // An object chunk's data begins with its name, so the reader starts at the chunk's first
        // byte.
        ByteReader r(db.data(n));
        std::string name;
        readName(r, name); // checked when the database was read
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> Toolkit3ds::materialNames(const ChunkDatabase& db)
{
    std::vector<std::string> names;
    names.reserve(db.materialEntries().size());
    for (const std::int32_t n : db.materialEntries()) {
        std::string name;
        // A material without a name chunk yields an empty string, so positions in the result still
        // match materialEntries.
        if (const std::int32_t c = db.findChild(n, ChunkId::MaterialName); c != kNoChunk) {
            ByteReader r(db.data(c));
            readName(r, name);
        }
        names.push_back(std::move(name));
    }
    return names;
}

bool Toolkit3ds::getMesh(const ChunkDatabase& db, std::size_t meshIndex, Mesh3ds& mesh)
{
    if (meshIndex >= db.meshObjects().size())
        return fail(ToolkitError::InvalidArgument);
    // Reset first so that fields the file lacks do not keep values from an earlier mesh.
    mesh = Mesh3ds{};
    const std::int32_t object = db.meshObjects()[meshIndex];
    {
        ByteReader r(db.data(object));
        readName(r, mesh.name);
    }
    // Only the presence of the hidden chunk matters; its contents are not read.
    mesh.hidden = db.findChild(object, ChunkId::ObjectHidden) != kNoChunk;
    const std::int32_t tri = db.findChild(object, ChunkId::TriangleMesh);

    if (const std::int32_t c = db.findChild(tri, ChunkId::VertexList); c != kNoChunk) {
        ByteReader r(db.data(c));
        const std::uint16_t count = r.u16le();
        // Division compares whole records instead of bytes; with 30 bytes left, 30 / 12 = 2 points
        // fit, so a count of 3 fails.
        if (r.failed() || r.remaining() / kPointByteSize < count)
            return fail(ToolkitError::InvalidChunk);
        // The span was checked just above, so data() is valid for all count * 12 bytes.
        const std::uint8_t* p = r.bytes(count * kPointByteSize).data();
        mesh.vertices.resize(count);
        for (Point3& point : mesh.vertices) {
            point = {leFloat(p), leFloat(p + 4), leFloat(p + 8)};
            p += kPointByteSize;
            // Infinite or NaN positions would poison the bounding box and every
            // normal; no writer produces them on purpose.
            if (!finite(point))
                return fail(ToolkitError::InvalidData);
        }
    }
    if (const std::int32_t c = db.findChild(tri, ChunkId::TextureVertices); c != kNoChunk) {
        ByteReader r(db.data(c));
        const std::uint16_t count = r.u16le();
        // Same whole-record check as the vertex list: 8 bytes per texture vertex.
        if (r.failed() || r.remaining() / kTexVertexByteSize < count)
            return fail(ToolkitError::InvalidChunk);
        const std::uint8_t* p = r.bytes(count * kTexVertexByteSize).data();
        mesh.texVertices.resize(count);
        for (TexVertex& t : mesh.texVertices) {
            t = {leFloat(p), leFloat(p + 4)};
            p += kTexVertexByteSize;
        }
    }
    const std::int32_t faceList = db.findChild(tri, ChunkId::FaceList);
    if (faceList == kNoChunk)
        return true;

    ByteReader r(db.data(faceList));
    // Checked again here: in ignore-errors mode a face list whose count did not fit
    // was kept as a plain leaf.
    const std::uint16_t faceCount = r.u16le();
    if (r.failed() || r.remaining() / kFaceByteSize < faceCount)
        return fail(ToolkitError::InvalidChunk);
    mesh.faces.resize(faceCount);
    // Taken after the vertex list is read; a mesh with no vertex list has a count of 0, so any
    // face in it fails the index check.
    const auto vertexCount = mesh.vertices.size();
    const auto texCount = mesh.texVertices.size();
    const std::uint8_t* p = r.bytes(faceCount * kFaceByteSize).data();
    for (Face3ds& f : mesh.faces) {
        // Flags are copied as stored; only the three corner indices are checked.
        f = {le16(p), le16(p + 2), le16(p + 4), le16(p + 6)};
        p += kFaceByteSize;
        if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount)
            return fail(ToolkitError::InvalidChunk);
        // Texture vertices are indexed by the corner's vertex index.
        if (texCount != 0 && (f.a >= texCount || f.b >= texCount || f.c >= texCount))
            return fail(ToolkitError::InvalidChunk);
    }

    // The face list's children follow its face records; only smoothing groups and material groups
    // are read, and other ids are skipped.
    for (std::int32_t c = db.node(faceList).firstChild; c != kNoChunk; c = db.node(c).nextSibling) {
        const std::uint16_t id = db.node(c).id;
        if (id == raw(ChunkId::SmoothingGroups)) {
            // The first smoothing chunk wins, and later copies are ignored.
            if (!mesh.smoothing.empty())
                continue;
            ByteReader s(db.data(c));
            // One 32-bit group is needed per face; bytes past that are ignored.
            if (s.remaining() / sizeof(std::uint32_t) < faceCount)
                return fail(ToolkitError::InvalidChunk);
            const std::uint8_t* g = s.bytes(faceCount * sizeof(std::uint32_t)).data();
            mesh.smoothing.resize(faceCount);
            for (std::uint32_t& group : mesh.smoothing) {
                group = le32(g);
                g += sizeof(std::uint32_t);
            }
        } else if (id == raw(ChunkId::FaceMaterialGroup)) {
            ByteReader g(db.data(c));
            MaterialGroup3ds group;
            // A group name without its NUL inside the chunk is reported as StringTooLong.
            if (!readName(g, group.materialName))
                return fail(ToolkitError::StringTooLong);
            const std::uint16_t count = g.u16le();
            if (g.failed() || g.remaining() / sizeof(std::uint16_t) < count)
                return fail(ToolkitError::InvalidChunk);
            const std::uint8_t* q = g.bytes(count * sizeof(std::uint16_t)).data();
            group.faces.resize(count);
            for (std::uint16_t& face : group.faces) {
                face = le16(q);
                q += sizeof(std::uint16_t);
                // Group entries index the face list read above, so each must be below faceCount.
                if (face >= faceCount)
                    return fail(ToolkitError::InvalidChunk);
            }
            mesh.groups.push_back(std::move(group));
        }
    }
    return true;
}

namespace {

// A colour container: the first gamma-corrected sub-chunk wins; the linear variants
// are used only when a writer stored nothing else.
bool readColour(const ChunkDatabase& db, std::int32_t chunk, Colour3ds& out)
{
    // A gamma-corrected chunk ends the search at once; a linear one is kept only if nothing was
    // chosen yet. With children Linear then Float, Float is used.
    std::int32_t chosen = kNoChunk;
    for (std::int32_t c = db.node(chunk).firstChild; c != kNoChunk; c = db.node(c).nextSibling) {
        const std::uint16_t id = db.node(c).id;
        if (id == raw(ChunkId::ColourFloat) || id == raw(ChunkId::ColourByte)) {
            chosen = c;
            break;
        }
        if ((id == raw(ChunkId::LinearColourFloat) || id == raw(ChunkId::LinearColourByte)) && chosen == kNoChunk)
            chosen = c;
    }
    // With no colour sub-chunk the output keeps its value and the read succeeds.
    if (chosen == kNoChunk)
        return true;
    ByteReader r(db.data(chosen));
    const std::uint16_t id = db.node(chosen).id;
    if (id == raw(ChunkId::ColourFloat) || id == raw(ChunkId::LinearColourFloat)) {
        out.r = r.f32le();
        out.g = r.f32le();
        out.b = r.f32le();
    } else {
        // Byte channels scale to 0..1: 255 gives 1.0 and 128 about 0.502.
        constexpr float kByteMax = 255.0f;
        out.r = static_cast<float>(r.u8()) / kByteMax;
        out.g = static_cast<float>(r.u8()) / kByteMax;
        out.b = static_cast<float>(r.u8()) / kByteMax;
    }
    // A chunk too short for three channels sets the reader's failed flag, and the colour is
    // refused.
    return !r.failed();
}

bool readPercent(const ChunkDatabase& db, std::int32_t chunk, float& out)
{
    // The first integer or float percent child decides; with none, the output is left unchanged
    // and the read succeeds.
    for (std::int32_t c = db.node(chunk).firstChild; c != kNoChunk; c = db.node(c).nextSibling) {
        const std::uint16_t id = db.node(c).id;
        ByteReader r(db.data(c));
        if (id == raw(ChunkId::PercentInt)) {
            out = static_cast<float>(r.i16le()) / kPercent;
            return !r.failed();
        }
        if (id == raw(ChunkId::PercentFloat)) {
            out = r.f32le() / kPercent;
            return !r.failed();
        }
    }
    return true;
}

} // namespace

bool Toolkit3ds::getMaterial(const ChunkDatabase& db, std::size_t materialIndex, Material3ds& m)
{
    if (materialIndex >= db.materialEntries().size())
        return fail(ToolkitError::InvalidArgument);
    // Reset so that absent chunks leave default values.
    m = Material3ds{};
    const std::int32_t entry = db.materialEntries()[materialIndex];

    // Member-pointer tables let one loop fill every map name and every percent field the same way.
    struct MapRule {
        ChunkId id;
        std::string Material3ds::*name;
    };
    static constexpr MapRule kMaps[] = {
        {ChunkId::TextureMap, &Material3ds::textureMap},   {ChunkId::OpacityMap, &Material3ds::opacityMap},
        {ChunkId::BumpMap, &Material3ds::bumpMap},         {ChunkId::ShininessMap, &Material3ds::shininessMap},
        {ChunkId::SelfIllumMap, &Material3ds::selfIllumMap},
    };
    struct PercentRule {
        ChunkId id;
        float Material3ds::*value;
    };
    static constexpr PercentRule kPercents[] = {
        {ChunkId::Shininess, &Material3ds::shininess},
        {ChunkId::ShininessStrength, &Material3ds::shininessStrength},
        {ChunkId::Transparency, &Material3ds::transparency},
        {ChunkId::SelfIllumination, &Material3ds::selfIllumination},
    };

    // Chunk order varies between writers; when a chunk repeats, its first copy counts.
    if (const std::int32_t c = db.findChild(entry, ChunkId::MaterialName); c != kNoChunk) {
        ByteReader r(db.data(c));
        if (!readName(r, m.name))
            return fail(ToolkitError::StringTooLong);
    }
    if (const std::int32_t c = db.findChild(entry, ChunkId::Diffuse); c != kNoChunk) {
        if (!readColour(db, c, m.diffuse))
            return fail(ToolkitError::InvalidChunk);
    }
    for (const PercentRule& rule : kPercents) {
        if (const std::int32_t c = db.findChild(entry, rule.id); c != kNoChunk) {
            if (!readPercent(db, c, m.*rule.value))
                return fail(ToolkitError::InvalidChunk);
        }
    }
    if (const std::int32_t c = db.findChild(entry, ChunkId::Shading); c != kNoChunk) {
        ByteReader r(db.data(c));
        // The shading value is kept as the raw 16-bit number without interpretation.
        m.shading = r.u16le();
        if (r.failed())
            return fail(ToolkitError::InvalidChunk);
    }
    // These flags depend only on whether the chunk exists.
    m.twoSided = db.findChild(entry, ChunkId::TwoSided) != kNoChunk;
    m.selfIlluminated = db.findChild(entry, ChunkId::SelfIlluminated) != kNoChunk;
    for (const MapRule& rule : kMaps) {
        const std::int32_t map = db.findChild(entry, rule.id);
        if (map == kNoChunk)
            continue;
        // A map chunk without a file-name child leaves that map's name empty.
        if (const std::int32_t c = db.findChild(map, ChunkId::MapFileName); c != kNoChunk) {
            ByteReader r(db.data(c));
            if (!readName(r, m.*rule.name))
                return fail(ToolkitError::StringTooLong);
        }
    }
    return true;
}

} // namespace daub::tds
