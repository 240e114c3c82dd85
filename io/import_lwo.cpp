#include "io/import_lwo.h"

#include "model/texture_coords.h"
#include "platform/byte_io.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace daub {

namespace {

constexpr std::uint32_t fourCC(const char (&id)[5])
{
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3]));
}

enum class ChunkId : std::uint32_t {
    Form = fourCC("FORM"),
    Lwob = fourCC("LWOB"),
    Lwo2 = fourCC("LWO2"),
    SurfaceNames = fourCC("SRFS"),
    Points = fourCC("PNTS"),
    Polygons = fourCC("POLS"),
    Surface = fourCC("SURF"),
};

enum class SurfaceTag : std::uint32_t {
    Colour = fourCC("COLR"),
    Flags = fourCC("FLAG"),
    Luminosity = fourCC("LUMI"),
    Specularity = fourCC("SPEC"), // specular level
    Transparency = fourCC("TRAN"),
    SmoothingAngle = fourCC("SMAN"),
    ColourTexture = fourCC("CTEX"),
    SpecularTexture = fourCC("STEX"),
    BumpTexture = fourCC("BTEX"),
    DiffuseTexture = fourCC("DTEX"),
    ReflectionTexture = fourCC("RTEX"),
    TransparencyTexture = fourCC("TTEX"),
    LuminosityTexture = fourCC("LTEX"),
    TextureImage = fourCC("TIMG"),
    TextureFlags = fourCC("TFLG"),
    TextureSize = fourCC("TSIZ"),
    TextureCentre = fourCC("TCTR"),
    TextureColour = fourCC("TCLR"),
};

constexpr std::size_t kFormHeaderByteSize = 12; // "FORM", length, "LWOB"
constexpr std::size_t kFormLengthBase = 8;      // the form length counts from after its own field
constexpr std::size_t kChunkHeaderByteSize = 8;
constexpr std::size_t kSubChunkHeaderByteSize = 6;
constexpr std::size_t kPointByteSize = 12;
constexpr std::size_t kVectorByteSize = 12;
constexpr std::size_t kColourByteSize = 3;
constexpr std::size_t kWordByteSize = 2;
constexpr std::size_t kFloatByteSize = 4;

// Face materials are signed 16-bit.
constexpr std::int64_t kMaxSurfaces = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

constexpr std::uint16_t kLightwaveFaceFlags = 0x00FF;
constexpr std::uint16_t kSurfaceTwoSidedBit = 0x100;
constexpr std::size_t kSurfaceNameLength = kMaterialNameLength - 1;
constexpr std::size_t kSlotNameLength = 99;

constexpr std::uint16_t kTextureAxisX = 0x01;
constexpr std::uint16_t kTextureAxisY = 0x02;
constexpr std::uint16_t kTextureAxisZ = 0x04;


constexpr double kInverseTwoPi = 0.15915494327375637;
constexpr double kInversePi = 0.31830988654751274;
constexpr double kLongitudeOffset = 0.75;
constexpr double kHalf = 0.5;

// Corner normals of faces without area keep this "unset" marker, as the renderer expects.
constexpr float kUnsetNormalX = 1000.0f;
// Within float rounding of a unit normal's dot product with itself: a face always
// smooths with itself, and angle 0 joins only faces of the same direction.
constexpr float kSameDirectionDot = 0.999999f;
// Every corner scans the faces around its vertex, so a vertex shared by k faces costs
// k x k normal comparisons. The whole pass may make kSmoothingPairsPerFace of them per
// face, and never fewer than kMinSmoothingPairs: a real model (a cone of thousands of
// sides included) smooths completely, while a file that piles faces onto a few points
// (a huge fan, or a hostile file) cannot make the import quadratic in its size.
constexpr std::uint64_t kSmoothingPairsPerFace = 64;
constexpr std::uint64_t kMinSmoothingPairs = std::uint64_t{1} << 24;

enum class TextureKind : std::uint8_t { Colour, Specular, Bump, Diffuse, Reflection, Transparency, Luminosity };
constexpr int kTextureKindCount = 7;

struct TextureKindTag {
    SurfaceTag tag;
    TextureKind kind;
};
constexpr std::array<TextureKindTag, kTextureKindCount> kTextureKindTags{{
    {SurfaceTag::ColourTexture, TextureKind::Colour},
    {SurfaceTag::SpecularTexture, TextureKind::Specular},
    {SurfaceTag::BumpTexture, TextureKind::Bump},
    {SurfaceTag::DiffuseTexture, TextureKind::Diffuse},
    {SurfaceTag::ReflectionTexture, TextureKind::Reflection},
    {SurfaceTag::TransparencyTexture, TextureKind::Transparency},
    {SurfaceTag::LuminosityTexture, TextureKind::Luminosity},
}};

// The kinds that feed map slots, in the order that chooses the projection.
struct TextureSlot {
    TextureKind kind;
    MapSlotIndex slot;
};
constexpr std::array<TextureSlot, 5> kTextureSlots{{
    {TextureKind::Colour, MapSlotIndex::Colour},
    {TextureKind::Bump, MapSlotIndex::Bump},
    {TextureKind::Transparency, MapSlotIndex::Opacity},
    {TextureKind::Luminosity, MapSlotIndex::SelfIllum},
    {TextureKind::Specular, MapSlotIndex::Shininess},
}};

enum class Projection : std::int8_t { None = -1, Planar = 0, Cylindrical = 1, Spherical = 2 };

struct ProjectionName {
    std::string_view typeName;
    Projection projection;
};
constexpr std::array<ProjectionName, 3> kProjectionNames{{
    {"Planar Image Map", Projection::Planar},
    {"Cylindrical Image Map", Projection::Cylindrical},
    {"Spherical Image Map", Projection::Spherical},
}};

constexpr std::array<std::string_view, 14> kFaultTexts{{
    "no fault",
    "not an LWOB file",
    "an LWO2 object",
    "a chunk runs past the end of the file",
    "a surface name is not terminated",
    "it names more than 32767 surfaces",
    "its point list does not hold whole points",
    "a point has a coordinate that is not a finite number",
    "it has more points than the program can hold",
    "a polygon runs past the end of its chunk",
    "a polygon names a point beyond the point list",
    "it has more faces than the program can hold",
    "a surface setting runs past the end of its surface",
    "out of memory",
}};
static_assert(kFaultTexts.size() == static_cast<std::size_t>(LightwaveFault::OutOfMemory) + 1);

struct TextureDefinition {
    std::string typeName;
    std::string imageName;
    std::uint16_t flags = 0;
    std::array<float, 3> size{};
    std::array<float, 3> centre{};
    std::array<std::uint8_t, 3> colour{};
};

// What a surface brings beyond its material values; lives only during the import.
struct SurfaceRecord {
    float smoothingAngle = -1000000.0f;
    bool smoothingAngleSet = false;
    std::array<TextureDefinition, kTextureKindCount> textures;
};

struct ProjectionSetup {
    Projection type = Projection::None;
    std::array<float, 3> centre{};
    std::array<float, 3> size{};
    std::uint16_t flags = 0;
};

// The chunk area of an LWOB form, bounded by both the form length and the bytes present.
std::optional<std::span<const std::uint8_t>> formChunks(std::span<const std::uint8_t> bytes, LightwaveFault& refusal)
{
    ByteReader header(bytes);
    const std::uint32_t form = header.u32be();
    const std::uint32_t formLength = header.u32be();
    const std::uint32_t type = header.u32be();
    refusal = LightwaveFault::NotLwob;
    if (header.failed() || form != static_cast<std::uint32_t>(ChunkId::Form))
        return std::nullopt;
    if (type == static_cast<std::uint32_t>(ChunkId::Lwo2)) {
        // Worth naming: the newer form is what current modellers write.
        refusal = LightwaveFault::Lwo2Form;
        return std::nullopt;
    }
    if (type != static_cast<std::uint32_t>(ChunkId::Lwob))
        return std::nullopt;
    const std::size_t end = std::min<std::uint64_t>(bytes.size(), std::uint64_t{formLength} + kFormLengthBase);
    if (end <= kFormHeaderByteSize)
        return bytes.subspan(kFormHeaderByteSize, 0);
    return bytes.subspan(kFormHeaderByteSize, end - kFormHeaderByteSize);
}

// Calls visit(id, body) for every chunk; a chunk running past the area is a fault.
// Fewer than a header's bytes at the end are ignored; odd chunks are followed by
// the container's pad byte.
template <typename Visit>
LightwaveFault walkChunks(std::span<const std::uint8_t> area, Visit&& visit)
{
    ByteReader r(area);
    while (r.remaining() >= kChunkHeaderByteSize) {
        const std::uint32_t id = r.u32be();
        const std::uint32_t length = r.u32be();
        if (length > r.remaining())
            return LightwaveFault::TruncatedChunk;
        ByteReader body = r.sub(length);
        if ((length & 1u) != 0 && !r.atEnd())
            r.skip(1);
        if (const LightwaveFault fault = visit(id, body); fault != LightwaveFault::None)
            return fault;
    }
    return LightwaveFault::None;
}

// Calls visit(name) for every name of a "SRFS" chunk (NUL-terminated, padded to even).
template <typename Visit>
LightwaveFault walkSurfaceNames(ByteReader body, Visit&& visit)
{
    std::string name;
    while (!body.atEnd()) {
        if (!body.cString(name, body.remaining()))
            return LightwaveFault::UnterminatedName;
        if ((name.size() & 1u) == 0 && !body.atEnd())
            body.skip(1);
        if (const LightwaveFault fault = visit(name); fault != LightwaveFault::None)
            return fault;
    }
    return LightwaveFault::None;
}

// Calls visit(vertexCount, indexBytes, surface) for every polygon of a "POLS"
// chunk. A negative surface announces detail polygons after it; they are read past
// (their records must be whole) but never visited, nested details included.
template <typename Visit>
LightwaveFault walkPolygons(ByteReader body, Visit&& visit)
{
    std::uint64_t pendingDetails = 0;
    while (!body.atEnd()) {
        if (body.remaining() < kWordByteSize)
            return LightwaveFault::TruncatedPolygon;
        const std::uint16_t vertexCount = body.u16be();
        if (body.remaining() < (std::size_t{vertexCount} + 1) * kWordByteSize)
            return LightwaveFault::TruncatedPolygon;
        const std::span<const std::uint8_t> indices = body.bytes(std::size_t{vertexCount} * kWordByteSize);
        const std::int16_t surface = body.i16be();
        const bool detail = pendingDetails > 0;
        if (detail)
            --pendingDetails;
        if (surface < 0) {
            if (body.remaining() < kWordByteSize)
                return LightwaveFault::TruncatedPolygon;
            pendingDetails += body.u16be();
        }
        if (detail)
            continue;
        if (const LightwaveFault fault = visit(vertexCount, indices, surface); fault != LightwaveFault::None)
            return fault;
    }
    return pendingDetails > 0 ? LightwaveFault::TruncatedPolygon : LightwaveFault::None;
}

std::uint16_t pointIndex(std::span<const std::uint8_t> indices, std::size_t i)
{
    return static_cast<std::uint16_t>((indices[i * kWordByteSize] << 8) | indices[i * kWordByteSize + 1]);
}

// A string value: up to its NUL, or the whole value when the writer left it out.
std::string stringValue(ByteReader& value)
{
    const auto rest = value.rest();
    const auto* text = reinterpret_cast<const char*>(rest.data());
    const void* nul = std::memchr(text, 0, rest.size());
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : rest.size();
    return std::string(text, length);
}

std::array<float, 3> vectorValue(ByteReader& value)
{
    std::array<float, 3> v{};
    for (float& c : v)
        c = value.f32be();
    return v;
}

// Applies one surface sub-chunk to a material and its import record. Sub-chunks
// too short for their value are a fault; unknown ones are ignored.
LightwaveFault applySurfaceValue(std::uint32_t tag, ByteReader value, Material& material, SurfaceRecord& record,
                                 TextureDefinition*& current)
{
    const auto need = [&](std::size_t byteSize) { return value.remaining() >= byteSize; };
    switch (static_cast<SurfaceTag>(tag)) {
    case SurfaceTag::Colour: {
        if (!need(kColourByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        const std::uint32_t red = value.u8();
        const std::uint32_t green = value.u8();
        const std::uint32_t blue = value.u8();
        material.diffuse = (red << 16) | (green << 8) | blue;
        return LightwaveFault::None;
    }
    case SurfaceTag::Flags:
        if (!need(kWordByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        if ((value.u16be() & kSurfaceTwoSidedBit) != 0)
            material.twoSided = 1;
        return LightwaveFault::None;
    case SurfaceTag::Luminosity:
        if (!need(kWordByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        material.selfIlluminated = static_cast<std::uint8_t>(value.u16be() & 0xFF);
        return LightwaveFault::None;
    case SurfaceTag::Specularity:
        if (!need(kWordByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        material.shininess = value.u16be();
        return LightwaveFault::None;
    case SurfaceTag::Transparency:
        if (!need(kWordByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        material.transparency = static_cast<std::uint8_t>(value.u16be() & 0xFF);
        return LightwaveFault::None;
    case SurfaceTag::SmoothingAngle:
        if (!need(kFloatByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        record.smoothingAngle = value.f32be();
        record.smoothingAngleSet = true;
        return LightwaveFault::None;
    case SurfaceTag::ColourTexture:
    case SurfaceTag::SpecularTexture:
    case SurfaceTag::BumpTexture:
    case SurfaceTag::DiffuseTexture:
    case SurfaceTag::ReflectionTexture:
    case SurfaceTag::TransparencyTexture:
    case SurfaceTag::LuminosityTexture:
        for (const TextureKindTag& t : kTextureKindTags) {
            if (static_cast<std::uint32_t>(t.tag) == tag) {
                current = &record.textures[static_cast<int>(t.kind)];
                current->typeName = stringValue(value);
            }
        }
        return LightwaveFault::None;
    case SurfaceTag::TextureImage:
        if (current)
            current->imageName = stringValue(value);
        return LightwaveFault::None;
    case SurfaceTag::TextureFlags:
        if (!need(kWordByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        if (current)
            current->flags = value.u16be();
        return LightwaveFault::None;
    case SurfaceTag::TextureSize:
        if (!need(kVectorByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        if (current)
            current->size = vectorValue(value);
        return LightwaveFault::None;
    case SurfaceTag::TextureCentre:
        if (!need(kVectorByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        if (current)
            current->centre = vectorValue(value);
        return LightwaveFault::None;
    case SurfaceTag::TextureColour:
        if (!need(kColourByteSize))
            return LightwaveFault::TruncatedSurfaceValue;
        if (current)
            for (auto& c : current->colour)
                c = value.u8();
        return LightwaveFault::None;
    }
    return LightwaveFault::None; // "DIFF", "REFL", "GLOS" and anything unknown
}

// Reads a "SURF" chunk's name, then hands every sub-chunk to applySurfaceValue.
// target chooses the material and record from the name; nullptr skips the surface.
template <typename Target>
LightwaveFault readSurface(ByteReader body, Target&& target)
{
    std::string name;
    if (!body.cString(name, body.remaining()))
        return LightwaveFault::UnterminatedName;
    if ((name.size() & 1u) == 0 && !body.atEnd())
        body.skip(1);
    if (name.size() > kSurfaceNameLength)
        name.resize(kSurfaceNameLength);
    const auto [material, record] = target(name);
    TextureDefinition* current = nullptr;
    while (body.remaining() >= kSubChunkHeaderByteSize) {
        const std::uint32_t tag = body.u32be();
        const std::uint16_t length = body.u16be();
        if (length > body.remaining())
            return LightwaveFault::TruncatedSurfaceValue;
        ByteReader value = body.sub(length);
        if ((length & 1u) != 0 && !body.atEnd())
            body.skip(1);
        if (const LightwaveFault fault = applySurfaceValue(tag, value, *material, *record, current);
            fault != LightwaveFault::None)
            return fault;
    }
    return LightwaveFault::None;
}

struct Counts {
    std::int64_t surfaces = 0;
    std::int64_t points = 0;
    std::int64_t faces = 0;
    std::int32_t highestPointIndex = -1;
    bool shortPolygon = false;
};

// The counting pass. It also checks everything the reading pass will rely on, so
// that nothing is allocated for a damaged file and the reading pass cannot fail.
LightwaveFault countAndCheck(std::span<const std::uint8_t> area, Counts& counts)
{
    Material scratchMaterial;
    SurfaceRecord scratchRecord;
    const LightwaveFault fault = walkChunks(area, [&](std::uint32_t id, ByteReader body) {
        switch (static_cast<ChunkId>(id)) {
        case ChunkId::SurfaceNames:
            return walkSurfaceNames(body, [&](const std::string&) {
                return ++counts.surfaces > kMaxSurfaces ? LightwaveFault::TooManySurfaces : LightwaveFault::None;
            });
        case ChunkId::Points: {
            if (body.size() % kPointByteSize != 0)
                return LightwaveFault::PartialPoint;
            while (!body.atEnd())
                if (!std::isfinite(body.f32be()))
                    return LightwaveFault::BadCoordinate;
            counts.points += static_cast<std::int64_t>(body.size() / kPointByteSize);
            return counts.points > kMaxCount ? LightwaveFault::TooManyPoints : LightwaveFault::None;
        }
        case ChunkId::Polygons:
            return walkPolygons(body, [&](std::uint16_t n, std::span<const std::uint8_t> indices, std::int16_t) {
                if (n < 3) {
                    counts.shortPolygon = true;
                    return LightwaveFault::None;
                }
                for (std::size_t i = 0; i < n; ++i)
                    counts.highestPointIndex = std::max<std::int32_t>(counts.highestPointIndex, pointIndex(indices, i));
                counts.faces += n - 2;
                return counts.faces > kMaxCount ? LightwaveFault::TooManyFaces : LightwaveFault::None;
            });
        case ChunkId::Surface:
            return readSurface(body, [&](const std::string&) {
                scratchRecord = SurfaceRecord{};
                return std::pair{&scratchMaterial, &scratchRecord};
            });
        default:
            return LightwaveFault::None;
        }
    });
    if (fault != LightwaveFault::None)
        return fault;
    if (counts.highestPointIndex >= counts.points)
        return LightwaveFault::PointIndexOutOfRange;
    return LightwaveFault::None;
}

// File name and extension of an image path written on any system: directories
// ('/' or '\\') and drive or volume prefixes (':') are removed.
std::string_view imageFileName(std::string_view path)
{
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// trunc(t x 65536). Values beyond 32 bits saturate and a NaN gives 0: a zero or
// tiny texture size in the file must not turn into an undefined conversion.
std::int32_t toFixed(double t)
{
    const double v = t * static_cast<double>(kWholeMap);
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

ProjectionSetup chooseProjection(Material& material, const SurfaceRecord& record)
{
    ProjectionSetup setup;
    for (const TextureSlot& ts : kTextureSlots) {
        const TextureDefinition& def = record.textures[static_cast<int>(ts.kind)];
        if (def.imageName.empty())
            continue;
        if (setup.type == Projection::None) {
            for (const ProjectionName& p : kProjectionNames) {
                if (def.typeName == p.typeName) {
                    setup.type = p.projection;
                    setup.centre = def.centre;
                    setup.size = def.size;
                    setup.flags = def.flags;
                }
            }
        }
        material.slot(ts.slot).setFileName(imageFileName(def.imageName).substr(0, kSlotNameLength));
    }
    return setup;
}

struct CornerUV {
    std::int32_t u = 0;
    std::int32_t v = 0;
};

CornerUV projectCorner(const ProjectionSetup& p, float x, float y, float z)
{
    // Scaled in float as the positions are; the angle and fixed-point steps in double.
    const float px = (x - p.centre[0]) / p.size[0];
    const float py = (y - p.centre[1]) / p.size[1];
    const float pz = (z - p.centre[2]) / p.size[2];
    if (p.type == Projection::Planar) {
        double u, v;
        if (p.flags & kTextureAxisY) {
            u = px;
            v = pz;
        } else if (p.flags & kTextureAxisX) {
            u = pz;
            v = py;
        } else {
            u = px;
            v = py;
        }
        return {toFixed(u + kHalf), toFixed(v + kHalf)};
    }
    double height, a, b; // the longitude is atan2(a, b)
    if (p.flags & kTextureAxisX) {
        height = px;
        a = -static_cast<double>(py);
        b = -static_cast<double>(pz);
    } else if (p.flags & kTextureAxisZ) {
        height = pz;
        a = -static_cast<double>(py);
        b = px;
    } else {
        height = py;
        a = pz;
        b = px;
    }
    const double longitude = std::atan2(a, b);
    const std::int32_t u = toFixed(longitude * kInverseTwoPi + kLongitudeOffset);
    if (p.type == Projection::Cylindrical)
        return {u, toFixed(height + kHalf)};
    const double latitude = std::atan2(height, std::sqrt(a * a + b * b));
    return {u, toFixed(latitude * kInversePi + kHalf)};
}

// Keeps a wrapped face's corners within one repeat of each other so that the
// painter's texel walk does not sweep the whole map across it.
void fixWrappedFace(std::array<CornerUV, 3>& c)
{
    for (CornerUV& k : c) {
        if (k.v != 0 && k.v % kWholeMap == 0)
            ++k.v;
        else if (k.v == 0)
            k.v = -1;
    }
    // Whole repeats while all three lie above the first: computed at once rather than
    // looped, since a saturated V would otherwise take tens of thousands of steps.
    const std::int32_t lowest = std::min({c[0].v, c[1].v, c[2].v});
    if (lowest > kWholeMap) {
        const std::int32_t repeats = (lowest - 1) / kWholeMap;
        for (CornerUV& k : c)
            k.v -= repeats * kWholeMap;
    }
    // The same seam rule the renderer and picking apply, so U is kept within 32 bits.
    std::int64_t u[3] = {c[0].u, c[1].u, c[2].u};
    repairSeam(u);
    for (int k = 0; k < 3; ++k)
        c[k].u = static_cast<std::int32_t>(std::min<std::int64_t>(u[k], std::numeric_limits<std::int32_t>::max()));
}

void generateTextureCoordinates(Scene& s, std::vector<SurfaceRecord>& records)
{
    std::vector<ProjectionSetup> projections(static_cast<std::size_t>(s.materialCount) + 1);
    for (std::int32_t m = 1; m <= s.materialCount; ++m)
        projections[m] = chooseProjection(s.materials[m], records[m]);

    // Surfaces are visited in order and each writes the object's flag for its faces,
    // so the last surface that has faces decides whether the object has coordinates.
    std::int32_t lastSurface = 0;
    // A vertex's raw projection depends only on the vertex and its surface's setup;
    // the six or so faces around it reuse it instead of repeating the arc tangents.
    struct ProjectedVertex {
        std::int16_t material = 0; // 0: not projected yet
        CornerUV uv;
    };
    std::vector<ProjectedVertex> projected(static_cast<std::size_t>(s.vertexCount));
    for (std::int32_t f = 0; f < s.faceCount; ++f) {
        const std::int32_t m = s.faceMaterial[f];
        if (m == 0)
            continue; // no surface: the coordinates stay 0
        lastSurface = std::max(lastSurface, m);
        const ProjectionSetup& p = projections[m];
        if (p.type == Projection::None) {
            for (auto& a : s.cornerUV)
                a[f] = 0;
            continue;
        }
        std::array<CornerUV, 3> c;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t v = s.corner[k][f];
            ProjectedVertex& cached = projected[static_cast<std::size_t>(v)];
            if (cached.material != m) {
                cached.material = static_cast<std::int16_t>(m);
                cached.uv = projectCorner(p, s.modelX[v], s.modelY[v], s.modelZ[v]);
            }
            c[k] = cached.uv;
        }
        if (p.type != Projection::Planar)
            fixWrappedFace(c);
        for (int k = 0; k < 3; ++k) {
            s.cornerUV[2 * k][f] = c[k].u;
            s.cornerUV[2 * k + 1][f] = c[k].v;
        }
    }
    if (lastSurface > 0)
        s.objects[0].flags = projections[lastSurface].type == Projection::None ? 0 : kObjectHasTexture;
}

std::vector<float> smoothingThresholds(const Scene& s, const std::vector<SurfaceRecord>& records)
{
    // Faces without a surface, and surfaces that set no angle, are not smoothed.
    std::vector<float> thresholds(static_cast<std::size_t>(s.materialCount) + 1, kSameDirectionDot);
    for (std::int32_t m = 1; m <= s.materialCount; ++m) {
        const SurfaceRecord& r = records[m];
        if (r.smoothingAngleSet && std::isfinite(r.smoothingAngle))
            thresholds[m] = std::min(static_cast<float>(std::cos(static_cast<double>(r.smoothingAngle))), kSameDirectionDot);
    }
    return thresholds;
}

// The largest number of faces around a vertex that is still smoothed. All vertices
// are when the whole pass fits the budget (every real model); otherwise the most
// crowded ones give way, largest first, until the rest fits. Vertices with equally
// many faces are treated alike, so the result does not depend on vertex order.
std::uint32_t largestSmoothedFan(const std::vector<std::uint32_t>& firstOfVertex, std::size_t faceCount)
{
    const std::uint64_t budget = std::max(kMinSmoothingPairs, kSmoothingPairsPerFace * faceCount);
    std::vector<std::uint32_t> fans;
    fans.reserve(firstOfVertex.size());
    std::uint64_t total = 0;
    for (std::size_t v = 0; v + 1 < firstOfVertex.size(); ++v) {
        const std::uint32_t k = firstOfVertex[v + 1] - firstOfVertex[v];
        fans.push_back(k);
        total += std::uint64_t{k} * k;
    }
    if (total <= budget)
        return std::numeric_limits<std::uint32_t>::max();
    std::sort(fans.begin(), fans.end());
    std::uint64_t spent = 0;
    std::uint32_t limit = 0;
    for (std::size_t i = 0; i < fans.size();) {
        const std::uint32_t k = fans[i];
        std::size_t j = i;
        while (j < fans.size() && fans[j] == k)
            ++j;
        const std::uint64_t cost = std::uint64_t{k} * k * (j - i);
        if (spent + cost > budget)
            break;
        spent += cost;
        limit = k;
        i = j;
    }
    return limit;
}

bool samePosition(const Scene& s, std::int32_t v, std::int32_t w)
{
    return s.modelX[v] == s.modelX[w] && s.modelY[v] == s.modelY[w] && s.modelZ[v] == s.modelZ[w];
}

} // namespace

std::string_view lightwaveFaultText(LightwaveFault fault) { return kFaultTexts[static_cast<std::size_t>(fault)]; }

bool lightwaveFaceHasArea(const Scene& s, std::int32_t f)
{
    const std::int32_t a = s.corner[0][f], b = s.corner[1][f], c = s.corner[2][f];
    return !samePosition(s, a, b) && !samePosition(s, b, c) && !samePosition(s, a, c);
}

void smoothLightwaveNormals(Scene& s, std::span<const float> cosThreshold, const LightwaveProgress& progress)
{
    const auto faces = static_cast<std::size_t>(s.faceCount);
    const auto vertices = static_cast<std::size_t>(s.vertexCount);
    std::vector<std::uint8_t> hasArea(faces);
    for (std::size_t f = 0; f < faces; ++f)
        hasArea[f] = lightwaveFaceHasArea(s, static_cast<std::int32_t>(f)) ? 1 : 0;

    // Faces around each vertex, in ascending face order so that each sum adds the
    // same normals in the same order as a scan over all faces would.
    std::vector<std::uint32_t> firstOfVertex(vertices + 1, 0);
    const auto cornerCounted = [&](std::size_t f, int k) {
        const std::int32_t v = s.corner[k][f];
        for (int j = 0; j < k; ++j)
            if (s.corner[j][f] == v)
                return false; // a face is listed once per vertex
        return true;
    };
    for (std::size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            if (cornerCounted(f, k))
                ++firstOfVertex[static_cast<std::size_t>(s.corner[k][f]) + 1];
    for (std::size_t v = 0; v < vertices; ++v)
        firstOfVertex[v + 1] += firstOfVertex[v];
    std::vector<std::uint32_t> facesAround(firstOfVertex[vertices]);
    std::vector<std::uint32_t> fill(firstOfVertex.begin(), firstOfVertex.end() - 1);
    for (std::size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            if (cornerCounted(f, k))
                facesAround[fill[static_cast<std::size_t>(s.corner[k][f])]++] = static_cast<std::uint32_t>(f);

    const std::uint32_t smoothedFanLimit = largestSmoothedFan(firstOfVertex, faces);

    int reported = -1;
    for (std::size_t f = 0; f < faces; ++f) {
        if (!hasArea[f]) {
            for (int k = 0; k < 3; ++k) {
                s.cornerNormal[3 * k][f] = kUnsetNormalX;
                s.cornerNormal[3 * k + 1][f] = 0.0f;
                s.cornerNormal[3 * k + 2][f] = 0.0f;
            }
        } else {
            const std::int16_t material = s.faceMaterial[f];
            const float threshold = cosThreshold[static_cast<std::size_t>(material)];
            const float nx = s.faceNormalX[f], ny = s.faceNormalY[f], nz = s.faceNormalZ[f];
            for (int k = 0; k < 3; ++k) {
                const auto v = static_cast<std::size_t>(s.corner[k][f]);
                float sx = 0.0f, sy = 0.0f, sz = 0.0f;
                const std::uint32_t begin = firstOfVertex[v], end = firstOfVertex[v + 1];
                // A crowded vertex leaves the sum empty: the corner takes the face normal.
                const bool crowded = end - begin > smoothedFanLimit;
                for (std::uint32_t i = begin; !crowded && i < end; ++i) {
                    const std::uint32_t g = facesAround[i];
                    if (s.faceMaterial[g] != material || !hasArea[g])
                        continue;
                    const float gx = s.faceNormalX[g], gy = s.faceNormalY[g], gz = s.faceNormalZ[g];
                    if (nx * gx + ny * gy + nz * gz >= threshold) {
                        sx += gx;
                        sy += gy;
                        sz += gz;
                    }
                }
                const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
                if (length > 0.0f && std::isfinite(length)) {
                    sx /= length;
                    sy /= length;
                    sz /= length;
                } else {
                    sx = nx;
                    sy = ny;
                    sz = nz;
                }
                s.cornerNormal[3 * k][f] = sx;
                s.cornerNormal[3 * k + 1][f] = sy;
                s.cornerNormal[3 * k + 2][f] = sz;
            }
        }
        if (progress) {
            const int percent = static_cast<int>((f + 1) * 100 / faces);
            if (percent != reported) {
                reported = percent;
                progress(percent);
            }
        }
    }
}

LightwaveImport readLightwave(std::span<const std::uint8_t> bytes, UiServices& ui)
{
    LightwaveImport result;
    LightwaveFault refusal = LightwaveFault::None;
    const auto area = formChunks(bytes, refusal);
    if (!area) {
        result.fault = refusal;
        return result;
    }
    Counts counts;
    if (const LightwaveFault fault = countAndCheck(*area, counts); fault != LightwaveFault::None) {
        result.fault = fault;
        return result;
    }

    Scene& s = result.model.scene;
    s.objectCount = 1;
    s.vertexCount = static_cast<std::int32_t>(counts.points);
    s.faceCount = static_cast<std::int32_t>(counts.faces);
    s.materialCount = static_cast<std::int32_t>(counts.surfaces);
    result.allocFailure = allocateSceneArrays(s, false);
    if (result.allocFailure != AllocFailure::None) {
        s.objectCount = kNoScene;
        result.fault = LightwaveFault::OutOfMemory;
        return result;
    }
    SceneObject& object = s.objects[0];
    object.setName("");
    object.flags = 0;
    object.firstFace = 0;
    object.faceCount = static_cast<std::uint32_t>(s.faceCount);
    object.firstVertex = 0;
    object.vertexCount = static_cast<std::uint32_t>(s.vertexCount);
    for (std::int32_t m = 1; m <= s.materialCount; ++m) {
        Material& material = s.materials[m];
        material.name[0] = '\0';
        for (MapSlot& slot : material.mapSlots) {
            slot.setInUse(false, 0);
            slot.setInUse(false, 1);
        }
    }

    // The reading pass: the counting pass has checked every record it reads.
    std::vector<SurfaceRecord> records(static_cast<std::size_t>(s.materialCount) + 1);
    std::unordered_map<std::string, std::int32_t> materialByName;
    Material unmatchedMaterial;
    SurfaceRecord unmatchedRecord;
    std::int32_t nextMaterial = 1;
    std::int32_t nextVertex = 0;
    std::int32_t nextFace = 0;
    const auto surfaceMaterial = [&](std::int16_t surface) -> std::int16_t {
        // A negative index marks a polygon with details; its own surface is the magnitude.
        const std::int32_t index = surface < 0 ? -std::int32_t{surface} : surface;
        return index >= 1 && index <= s.materialCount ? static_cast<std::int16_t>(index) : 0;
    };
    walkChunks(*area, [&](std::uint32_t id, ByteReader body) {
        switch (static_cast<ChunkId>(id)) {
        case ChunkId::SurfaceNames:
            return walkSurfaceNames(body, [&](const std::string& name) {
                std::string kept = name.substr(0, kSurfaceNameLength);
                s.materials[nextMaterial].setName(kept);
                materialByName.try_emplace(std::move(kept), nextMaterial);
                ++nextMaterial;
                return LightwaveFault::None;
            });
        case ChunkId::Points:
            while (!body.atEnd()) {
                const std::array<float, 3> p{body.f32be(), body.f32be(), body.f32be()};
                result.model.box.include(p[0], p[1], p[2]);
                s.modelX[nextVertex] = p[0];
                s.modelY[nextVertex] = p[1];
                s.modelZ[nextVertex] = p[2];
                ++nextVertex;
            }
            return LightwaveFault::None;
        case ChunkId::Polygons:
            return walkPolygons(body, [&](std::uint16_t n, std::span<const std::uint8_t> indices, std::int16_t surface) {
                if (n < 3)
                    return LightwaveFault::None;
                const std::int16_t material = surfaceMaterial(surface);
                const std::int32_t first = pointIndex(indices, 0);
                // A fan around the first point, each triangle wound first, next, current.
                for (std::size_t k = 1; k + 1 < n; ++k) {
                    s.corner[0][nextFace] = first;
                    s.corner[1][nextFace] = pointIndex(indices, k + 1);
                    s.corner[2][nextFace] = pointIndex(indices, k);
                    s.faceFlags[nextFace] = kLightwaveFaceFlags;
                    s.faceSmoothing[nextFace] = 0;
                    s.faceMaterial[nextFace] = material;
                    ++nextFace;
                }
                return LightwaveFault::None;
            });
        case ChunkId::Surface:
            return readSurface(body, [&](const std::string& name) {
                const auto it = materialByName.find(name);
                if (it == materialByName.end())
                    return std::pair{&unmatchedMaterial, &unmatchedRecord}; // no such surface: ignored
                Material& material = s.materials[it->second];
                material.renderLayerOnObject = 0;
                return std::pair{&material, &records[it->second]};
            });
        default:
            return LightwaveFault::None;
        }
    });

    if (counts.shortPolygon)
        ui.message(kLightwaveShortPolygonText, kLightwaveMessageTitle, MessageIcon::Warning);
    // Texture coordinates are projected from the file's own positions, before the
    // installer centres the model.
    if (s.materialCount > 0)
        generateTextureCoordinates(s, records);
    result.model.normals = NormalRule::SmoothingAngle;
    result.model.cosThreshold = smoothingThresholds(s, records);
    return result;
}

} // namespace daub
