/*
 * Lays out and reads the two shared-memory blocks of the link. A mesh block is a header of four
 * counts and 29 address fields, then the arrays in ArrayId order, then the pixels of every present
 * map; a return block is the header, its material records and their pixels. Every address is
 * stored as the writer's base plus an offset, and readers subtract the base the writer reports.
 * Writers refuse a mesh whose arrays disagree with its counts, and readers check every count and
 * offset against the view before allocating or reading.
 */
#include "link/link_block.h"

#include "platform/byte_io.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace daub::link {

namespace {

// Header fields.
constexpr std::size_t kObjectCountOffset = 0;
constexpr std::size_t kVertexCountOffset = 4;
constexpr std::size_t kFaceCountOffset = 8;
constexpr std::size_t kMaterialCountOffset = 12;
// The overwrite byte sits right after the last address field: 16 + 4 * 29 = 132, as the second
// static_assert below requires.
constexpr std::size_t kOverwriteOffset = 132;
constexpr std::size_t kPrefixOffset = 133;

// LinkObject fields.
constexpr std::size_t kObjectVertexCount = 0;
constexpr std::size_t kObjectFaceCount = 4;
constexpr std::size_t kObjectFirstFace = 8;
constexpr std::size_t kObjectFirstVertex = 12;
constexpr std::size_t kObjectName = 16;
constexpr std::size_t kObjectFlags = 34;

// LinkMaterial fields.
constexpr std::size_t kMaterialName = 0;
constexpr std::size_t kMaterialDiffuse = 20;
constexpr std::size_t kMaterialMaps = 32;
constexpr std::size_t kMaterialTextured = 332;

// LinkMap fields.
constexpr std::size_t kMapPresent = 40;
constexpr std::size_t kMapPixels = 44;
constexpr std::size_t kMapHeight = 48;
constexpr std::size_t kMapWidth = 52;
constexpr std::size_t kMapBitsPerPixel = 56;

// These tie the field offsets to the record sizes. A material record is the 32 bytes before its
// maps, kLinkMapCount map records and 4 bytes more; the header ends 3 bytes after the prefix; an
// object record ends with its 2-byte flags field.
static_assert(kMaterialMaps + kLinkMapCount * kMapByteSize + 4 == kMaterialByteSize);
static_assert(kPrefixOffset + kPrefixLength + 3 == kHeaderByteSize);
static_assert(kObjectFlags + 2 == kObjectByteSize);
static_assert(kMapBitsPerPixel + 4 == kMapByteSize);

// The arrays a header points to, in header order, which is also the packing order
// of a mesh block.
enum class Per : std::uint8_t { Object, Material, Vertex, Face };
// Numbered 0 Objects, 1 Materials, 2-7 corner UVs, 8-10 vertex coordinates, 11-13 face normal,
// 14-16 corner vertex indices, 17-25 corner normals, 26 edge flags, 27 smoothing, 28 face
// material, 29 Count. Each id is also the index of its address field.
enum class ArrayId : std::uint8_t {
    Objects, Materials, CornerUV0, VertexX = CornerUV0 + 6, FaceNormalX = VertexX + 3, CornerA = FaceNormalX + 3,
    CornerNormal0 = CornerA + 3, EdgeFlags = CornerNormal0 + 9, Smoothing, FaceMaterial, Count
};
constexpr std::size_t kArrayCount = static_cast<std::size_t>(ArrayId::Count);
constexpr std::size_t kFirstAddressOffset = 16;
static_assert(kFirstAddressOffset + 4 * (kArrayCount - 1) == 128, "the last address field sits at 128");
static_assert(kFirstAddressOffset + 4 * kArrayCount == kOverwriteOffset);

// Which count sizes an array, and how many bytes each of its elements takes.
struct ArrayShape {
    Per per;
    std::size_t elementBytes;
};

// Edge flags and face materials are 2-byte per-face arrays and the three vertex coordinates are
// 4-byte per-vertex arrays. Every other data array (UVs, normals, corner indices, smoothing) falls
// through to 4 bytes per face.
constexpr ArrayShape shapeOf(std::size_t id)
{
    switch (static_cast<ArrayId>(id)) {
    case ArrayId::Objects: return {Per::Object, kObjectByteSize};
    case ArrayId::Materials: return {Per::Material, kMaterialByteSize};
    case ArrayId::EdgeFlags:
    case ArrayId::FaceMaterial: return {Per::Face, 2};
    default: break;
    }
    if (id >= static_cast<std::size_t>(ArrayId::VertexX) && id < static_cast<std::size_t>(ArrayId::FaceNormalX))
        return {Per::Vertex, 4};
    return {Per::Face, 4};
}

constexpr std::size_t addressOffset(ArrayId id) { return kFirstAddressOffset + 4 * static_cast<std::size_t>(id); }

// Traced through shapeOf: the 6 UV, 3 normal, 3 corner and 9 corner normal arrays at 4 bytes,
// smoothing at 4 and the two 2-byte arrays give 24 + 12 + 12 + 36 + 4 + 2 + 2 = 92 bytes per face.
constexpr std::size_t packedBytesPerFace()
{
    std::size_t sum = 0;
    for (std::size_t i = 0; i < kArrayCount; ++i)
        if (shapeOf(i).per == Per::Face)
            sum += shapeOf(i).elementBytes;
    return sum;
}
static_assert(packedBytesPerFace() == kPackedBytesPerFace);

// Element counts by kind, widened to 64 bits so a count times an element size cannot overflow.
struct Counts {
    std::uint64_t objects = 0, materials = 0, vertices = 0, faces = 0;
    std::uint64_t of(Per per) const
    {
        switch (per) {
        case Per::Object: return objects;
        case Per::Material: return materials;
        case Per::Vertex: return vertices;
        case Per::Face: return faces;
        }
        return 0;
    }
};

// Sizes are added in 64 bits; a mapping is limited to what fits in size_t and the
// platform's file offsets, whichever is smaller.
constexpr std::uint64_t kMaxBlockBytes = std::min<std::uint64_t>(std::numeric_limits<std::size_t>::max(),
                                                                  std::numeric_limits<std::int64_t>::max());

// For example, 256 x 128 at 24 bits is 256 * 128 * 3 = 98304 bytes. A zero or negative side, or
// any depth but the two allowed, gives nullopt.
std::optional<std::uint64_t> mapPixelBytes(std::int64_t width, std::int64_t height, std::int64_t bitsPerPixel)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != kColourBitsPerPixel && bitsPerPixel != kGreyBitsPerPixel))
        return std::nullopt;
    // Both factors are below 2^31, so the product and the x3 fit in 64 bits.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(bitsPerPixel / 8);
}

// Sums the pixels of every present map and fails as soon as the running total would pass
// kMaxBlockBytes; the subtraction form keeps the test itself from overflowing. Absent maps add
// nothing, whatever their fields hold.
std::optional<std::uint64_t> pixelBytesOf(const std::vector<LinkMaterial>& materials)
{
    std::uint64_t total = 0;
    for (const LinkMaterial& material : materials)
        for (const LinkMap& map : material.maps) {
            if (!map.present)
                continue;
            const auto bytes = mapPixelBytes(map.width, map.height, map.bitsPerPixel);
            if (!bytes || *bytes > kMaxBlockBytes - total)
                return std::nullopt;
            total += *bytes;
        }
    return total;
}

// The same overflow-free test for the fixed part plus the pixels; a nullopt pixel total stays
// nullopt.
std::optional<std::size_t> checkedSum(std::uint64_t fixed, std::optional<std::uint64_t> pixels)
{
    if (!pixels || *pixels > kMaxBlockBytes - fixed)
        return std::nullopt;
    return static_cast<std::size_t>(fixed + *pixels);
}

// Copies at most maxLength bytes and writes no terminator; the rest of the field keeps the bytes
// it already held.
void putName(std::uint8_t* field, std::string_view text, std::size_t maxLength)
{
    const std::size_t length = std::min(text.size(), maxLength);
    std::memcpy(field, text.data(), length);
}

// The text of a NUL-terminated field; nullopt when the field holds no NUL.
std::optional<std::string> getTerminatedName(const std::uint8_t* field, std::size_t fieldLength)
{
    // The NUL must lie inside the field, and the text is everything before the first one.
    const void* nul = std::memchr(field, 0, fieldLength);
    if (!nul)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(field), static_cast<const std::uint8_t*>(nul) - field);
}

// A present map's pixels must hold exactly width * height * bytes per pixel.
bool mapMatchesPixels(const LinkMap& map)
{
    const auto bytes = mapPixelBytes(map.width, map.height, map.bitsPerPixel);
    return bytes && map.pixels.size() == *bytes;
}

// Writes one LinkMaterial record and lays its present maps' pixels at the cursor.
// withIdentity: the mesh block's name and diffuse colour (a return block leaves them 0).
void putMaterial(std::uint8_t* record, const LinkMaterial& material, bool withIdentity, std::uint8_t* block,
                 std::uint32_t base, std::size_t& pixelCursor)
{
    // The return block writes neither material names nor map file names, so only the present
    // flags, addresses, sizes and pixels are set.
    if (withIdentity) {
        putName(record + kMaterialName, material.name, kMaxNameLength);
        storeU32le(record + kMaterialDiffuse, material.diffuse);
    }
    for (int k = 0; k < kLinkMapCount; ++k) {
        const LinkMap& map = material.maps[static_cast<std::size_t>(k)];
        std::uint8_t* field = record + kMaterialMaps + kMapByteSize * static_cast<std::size_t>(k);
        if (withIdentity)
            putName(field, map.fileName, kMapFileNameLength - 1);
        if (!map.present)
            continue;
        // For an absent map, the present byte and the pixel fields are not written at all.
        field[kMapPresent] = 1;
        // The stored address is the pixels' offset plus base cut to 32 bits, the same rule the
        // arrays use.
        storeU32le(field + kMapPixels, base + static_cast<std::uint32_t>(pixelCursor));
        storeU32le(field + kMapHeight, static_cast<std::uint32_t>(map.height));
        storeU32le(field + kMapWidth, static_cast<std::uint32_t>(map.width));
        storeU32le(field + kMapBitsPerPixel, static_cast<std::uint32_t>(map.bitsPerPixel));
        std::memcpy(block + pixelCursor, map.pixels.data(), map.pixels.size());
        pixelCursor += map.pixels.size();
    }
    record[kMaterialTextured] = material.textured;
}

// Every element of an array goes to the block little-endian. On a little-endian
// machine that is the in-memory representation of an unpadded array, so one copy
// writes it; elsewhere the bytes are swapped element by element.
template <typename T>
void putArray(std::uint8_t* out, const std::vector<T>& values)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    // The branch is chosen at compile time, so the loop below is built only for other byte orders.
    // The copy is skipped for an empty vector, since its data() may be null.
    if constexpr (std::endian::native == std::endian::little) {
        if (!values.empty())
            std::memcpy(out, values.data(), values.size() * sizeof(T));
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if constexpr (sizeof(T) == 2)
            storeU16le(out + 2 * i, static_cast<std::uint16_t>(values[i]));
        else if constexpr (std::is_same_v<T, float>)
            storeU32le(out + 4 * i, ByteWriter::floatBits(values[i]));
        else
            storeU32le(out + 4 * i, static_cast<std::uint32_t>(values[i]));
    }
}

// The exact reverse of putArray. values must already have its size, which decode gives it through
// resize.
template <typename T>
void getArray(const std::uint8_t* in, std::vector<T>& values)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (!values.empty())
            std::memcpy(values.data(), in, values.size() * sizeof(T));
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if constexpr (sizeof(T) == 2)
            values[i] = static_cast<T>(loadU16le(in + 2 * i));
        else if constexpr (std::is_same_v<T, float>)
            values[i] = ByteReader::bitsToFloat(loadU32le(in + 4 * i));
        else
            values[i] = static_cast<T>(loadU32le(in + 4 * i));
    }
}

// Where each of the mesh arrays lives, as offsets into the block.
using ArrayOffsets = std::array<std::size_t, kArrayCount>;

// Calls fn(array index, the vector of that array) for each per-vertex or per-face array.
template <typename Mesh, typename Fn>
void forEachDataArray(Mesh& mesh, Fn&& fn)
{
    // Ids run up from CornerUV0 in the order of the ArrayId gaps. The member arrays must therefore
    // hold 6, 3, 3, 3 and 9 vectors for each id to land on its own address field.
    std::size_t id = static_cast<std::size_t>(ArrayId::CornerUV0);
    for (auto& a : mesh.cornerUV) fn(id++, a);
    for (auto& a : mesh.vertex) fn(id++, a);
    for (auto& a : mesh.faceNormal) fn(id++, a);
    for (auto& a : mesh.corner) fn(id++, a);
    for (auto& a : mesh.cornerNormal) fn(id++, a);
    fn(id++, mesh.edgeFlags);
    fn(id++, mesh.smoothing);
    fn(id++, mesh.faceMaterial);
}

// Checks a mesh before it is written, so writeMeshBlock never copies more than meshBlockSize
// counted.
bool meshArraysMatchCounts(const LinkMesh& mesh)
{
    // Negative counts would turn into huge sizes, and the material count is capped just as the
    // readers cap it.
    if (mesh.vertexCount < 0 || mesh.faceCount < 0 || mesh.materials.size() > static_cast<std::size_t>(kMaxLinkMaterials))
        return false;
    bool ok = true;
    forEachDataArray(mesh, [&](std::size_t id, const auto& values) {
        const auto want = shapeOf(id).per == Per::Vertex ? mesh.vertexCount : mesh.faceCount;
        ok = ok && values.size() == static_cast<std::size_t>(want);
    });
    // Objects must tile the vertex and face arrays in order with no gaps. With objects of 4 and 6
    // faces, the first starts at face 0 and the second at face 4, and the total must equal
    // faceCount.
    std::uint64_t faces = 0, vertices = 0;
    for (const LinkObject& object : mesh.objects) {
        ok = ok && object.firstFace == faces && object.firstVertex == vertices;
        faces += object.faceCount;
        vertices += object.vertexCount;
    }
    ok = ok && faces == static_cast<std::uint64_t>(mesh.faceCount) && vertices == static_cast<std::uint64_t>(mesh.vertexCount);
    // Absent maps are not checked, since their pixels are not written.
    for (const LinkMaterial& material : mesh.materials)
        for (const LinkMap& map : material.maps)
            ok = ok && (!map.present || mapMatchesPixels(map));
    return ok;
}

// Reads the maps of one LinkMaterial record; pixel spans point into the view.
LinkFault getMaps(std::span<const std::uint8_t> view, std::size_t record, std::uint32_t writerBase, bool withNames,
                  LinkMaterial& material)
{
    // The return block has no names, so withNames is false there and the map file names are left
    // as they were.
    for (int k = 0; k < kLinkMapCount; ++k) {
        const std::uint8_t* field = view.data() + record + kMaterialMaps + kMapByteSize * static_cast<std::size_t>(k);
        LinkMap& map = material.maps[static_cast<std::size_t>(k)];
        if (withNames) {
            auto name = getTerminatedName(field, kMapFileNameLength);
            if (!name)
                return LinkFault::UnterminatedName;
            map.fileName = std::move(*name);
        }
        if (field[kMapPresent] == 0)
            continue;
        map.present = true;
        map.height = static_cast<std::int32_t>(loadU32le(field + kMapHeight));
        map.width = static_cast<std::int32_t>(loadU32le(field + kMapWidth));
        map.bitsPerPixel = static_cast<std::int32_t>(loadU32le(field + kMapBitsPerPixel));
        // Checked before the size, so a bad depth reports its own fault.
        if (map.bitsPerPixel != kColourBitsPerPixel && map.bitsPerPixel != kGreyBitsPerPixel)
            return LinkFault::BadBitsPerPixel;
        const auto bytes = mapPixelBytes(map.width, map.height, map.bitsPerPixel);
        if (!bytes)
            return LinkFault::BadMapSize;
        // The address minus writerBase is taken in 32 bits, so an address below the base wraps to
        // a large offset that the bounds test then refuses.
        const std::uint64_t offset = static_cast<std::uint32_t>(loadU32le(field + kMapPixels) - writerBase);
        // Written as two comparisons so that offset + bytes is never formed and cannot overflow.
        if (offset > view.size() || *bytes > view.size() - offset)
            return LinkFault::PixelsOutOfBounds;
        // The pixels point into the view and stay usable only as long as the mapping does.
        map.pixels = view.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(*bytes));
    }
    return LinkFault::None;
}

// The offset an array's address field points to, checked to hold count elements.
std::optional<std::size_t> arrayOffset(std::span<const std::uint8_t> view, std::size_t id, std::uint32_t writerBase,
                                       const Counts& counts)
{
    // The address field at 16 + 4 * id is read only for arrays that have elements.
    const ArrayShape shape = shapeOf(id);
    const std::uint64_t count = counts.of(shape.per);
    if (count == 0)
        return 0; // never read: an empty array may hold any address, 0 included
    const std::uint64_t offset = static_cast<std::uint32_t>(loadU32le(view.data() + kFirstAddressOffset + 4 * id) - writerBase);
    // count is below 2^31 and an element at most 336 bytes, so this cannot overflow.
    const std::uint64_t bytes = count * shape.elementBytes;
    if (offset > view.size() || bytes > view.size() - offset)
        return std::nullopt;
    return static_cast<std::size_t>(offset);
}

} // namespace

// These texts are shown after the host's damaged-return prefix.
std::string_view linkFaultText(LinkFault fault)
{
    switch (fault) {
    case LinkFault::None: return "no fault";
    case LinkFault::TooSmall: return "the block is too small for its content";
    case LinkFault::BadCounts: return "a count is negative or beyond the limits";
    case LinkFault::ArrayOutOfBounds: return "an array runs outside the block";
    case LinkFault::ObjectsNotContiguous: return "the objects do not cover the vertex and face arrays in order";
    case LinkFault::UnterminatedName: return "a name has no terminating NUL";
    case LinkFault::BadVertexIndex: return "a face names a vertex that does not exist";
    case LinkFault::BadFaceMaterial: return "a face names a material that does not exist";
    case LinkFault::BadMapSize: return "a map has no pixels or an impossible size";
    case LinkFault::BadBitsPerPixel: return "a map has neither 8 nor 24 bits per pixel";
    case LinkFault::PixelsOutOfBounds: return "a map's pixels run outside the block";
    case LinkFault::BadMesh: return "the mesh's arrays do not match its counts";
    }
    // Reached only for a value outside the enumerators.
    return "unknown fault";
}

// Sets both counts, then sizes every data array to its count of value-initialised elements.
void LinkMesh::resize(std::int32_t vertices, std::int32_t faces)
{
    vertexCount = vertices;
    faceCount = faces;
    forEachDataArray(*this, [&](std::size_t id, auto& values) {
        values.assign(static_cast<std::size_t>(shapeOf(id).per == Per::Vertex ? vertices : faces), {});
    });
}

// The fixed part counts the header, the object and material records, and the per-vertex and
// per-face bytes. The pixels are added with the overflow check, so the result is nullopt when any
// present map is impossible or the total is too large.
std::optional<std::size_t> meshBlockSize(const LinkMesh& mesh)
{
    if (mesh.vertexCount < 0 || mesh.faceCount < 0)
        return std::nullopt;
    // Every count is below 2^32 and every factor small, so the fixed part fits in 64 bits.
    const std::uint64_t fixed = kMeshSizeBase + kObjectByteSize * static_cast<std::uint64_t>(mesh.objects.size()) +
                                kMaterialByteSize * static_cast<std::uint64_t>(mesh.materials.size()) +
                                kMeshBytesPerVertex * static_cast<std::uint64_t>(mesh.vertexCount) +
                                kMeshBytesPerFace * static_cast<std::uint64_t>(mesh.faceCount);
    return checkedSum(fixed, pixelBytesOf(mesh.materials));
}

// The header, one material record per material, and the pixels of the present maps.
std::optional<std::size_t> returnBlockSize(const LinkReturn& block)
{
    const std::uint64_t fixed = kHeaderByteSize + kMaterialByteSize * static_cast<std::uint64_t>(block.materials.size());
    return checkedSum(fixed, pixelBytesOf(block.materials));
}

LinkFault writeMeshBlock(const LinkMesh& mesh, std::span<std::uint8_t> view, std::uint32_t base)
{
    // Checked first, so every later write stays inside the size meshBlockSize reports.
    if (!meshArraysMatchCounts(mesh))
        return LinkFault::BadMesh;
    const auto size = meshBlockSize(mesh);
    if (!size)
        return LinkFault::BadMesh;
    // A view larger than needed is accepted, and the bytes past the content are left untouched.
    if (view.size() < *size)
        return LinkFault::TooSmall;
    std::uint8_t* block = view.data();
    Counts counts;
    counts.objects = mesh.objects.size();
    counts.materials = mesh.materials.size();
    counts.vertices = static_cast<std::uint64_t>(mesh.vertexCount);
    counts.faces = static_cast<std::uint64_t>(mesh.faceCount);
    storeU32le(block + kObjectCountOffset, static_cast<std::uint32_t>(counts.objects));
    storeU32le(block + kVertexCountOffset, static_cast<std::uint32_t>(counts.vertices));
    storeU32le(block + kFaceCountOffset, static_cast<std::uint32_t>(counts.faces));
    storeU32le(block + kMaterialCountOffset, static_cast<std::uint32_t>(counts.materials));

    // Each array starts where the previous one ended: objects at kHeaderByteSize, materials after
    // the object records, and so on up to the face materials. An empty array still gets an
    // address, equal to that of the next array.
    ArrayOffsets offsets{};
    std::size_t cursor = kHeaderByteSize;
    for (std::size_t id = 0; id < kArrayCount; ++id) {
        offsets[id] = cursor;
        storeU32le(block + kFirstAddressOffset + 4 * id, base + static_cast<std::uint32_t>(cursor));
        cursor += static_cast<std::size_t>(counts.of(shapeOf(id).per)) * shapeOf(id).elementBytes;
    }

    for (std::size_t i = 0; i < mesh.objects.size(); ++i) {
        const LinkObject& object = mesh.objects[i];
        // offsets[0] and offsets[1] are the Objects and Materials arrays.
        std::uint8_t* record = block + offsets[0] + kObjectByteSize * i;
        storeU32le(record + kObjectVertexCount, object.vertexCount);
        storeU32le(record + kObjectFaceCount, object.faceCount);
        storeU32le(record + kObjectFirstFace, object.firstFace);
        storeU32le(record + kObjectFirstVertex, object.firstVertex);
        putName(record + kObjectName, object.name, kMaxNameLength);
        record[kObjectFlags] = object.flags;
    }
    // The pixels follow the last fixed array.
    std::size_t pixelCursor = cursor;
    // Material records are filled before the data arrays, but their pixels go past the last array,
    // starting at cursor, in material and map order.
    for (std::size_t i = 0; i < mesh.materials.size(); ++i)
        putMaterial(block + offsets[1] + kMaterialByteSize * i, mesh.materials[i], true, block, base, pixelCursor);
    forEachDataArray(mesh, [&](std::size_t id, const auto& values) { putArray(block + offsets[id], values); });
    return LinkFault::None;
}

// Of the header, only the material count, the Materials address, the overwrite byte and the prefix
// are written; the other counts and addresses keep whatever the view held.
LinkFault writeReturnBlock(const LinkReturn& block, std::span<std::uint8_t> view, std::uint32_t base)
{
    if (block.materials.size() > static_cast<std::size_t>(kMaxLinkMaterials))
        return LinkFault::BadMesh;
    for (const LinkMaterial& material : block.materials)
        for (const LinkMap& map : material.maps)
            if (map.present && !mapMatchesPixels(map))
                return LinkFault::BadMesh;
    const auto size = returnBlockSize(block);
    if (!size)
        return LinkFault::BadMesh;
    if (view.size() < *size)
        return LinkFault::TooSmall;
    std::uint8_t* out = view.data();
    storeU32le(out + kMaterialCountOffset, static_cast<std::uint32_t>(block.materials.size()));
    // The material records follow the header directly, and the pixels follow the records.
    storeU32le(out + addressOffset(ArrayId::Materials), base + static_cast<std::uint32_t>(kHeaderByteSize));
    out[kOverwriteOffset] = block.overwrite;
    putName(out + kPrefixOffset, block.prefix, kPrefixLength);
    std::size_t pixelCursor = kHeaderByteSize + kMaterialByteSize * block.materials.size();
    for (std::size_t i = 0; i < block.materials.size(); ++i)
        putMaterial(out + kHeaderByteSize + kMaterialByteSize * i, block.materials[i], false, out, base, pixelCursor);
    return LinkFault::None;
}

struct MeshBlockChecker {
    static MeshCheck check(std::span<const std::uint8_t> view, std::uint32_t writerBase);
};

MeshCheck MeshBlockChecker::check(std::span<const std::uint8_t> view, std::uint32_t writerBase)
{
    MeshCheck result;
    // Every refusal also clears the view, so a faulty block never leaves half-filled objects or
    // materials in the result.
    const auto refuse = [&result](LinkFault fault) {
        result.fault = fault;
        result.block = MeshBlockView();
        return std::move(result);
    };
    if (view.size() < kHeaderByteSize)
        return refuse(LinkFault::TooSmall);
    const std::uint8_t* block = view.data();
    // Counts are read as signed 32-bit values, so a stored value of 2^31 or more becomes negative
    // and is refused. At least one object is required.
    const auto objectCount = static_cast<std::int32_t>(loadU32le(block + kObjectCountOffset));
    const auto vertexCount = static_cast<std::int32_t>(loadU32le(block + kVertexCountOffset));
    const auto faceCount = static_cast<std::int32_t>(loadU32le(block + kFaceCountOffset));
    const auto materialCount = static_cast<std::int32_t>(loadU32le(block + kMaterialCountOffset));
    if (objectCount < 1 || vertexCount < 0 || faceCount < 0 || materialCount < 0 || materialCount > kMaxLinkMaterials)
        return refuse(LinkFault::BadCounts);
    Counts counts;
    counts.objects = static_cast<std::uint64_t>(objectCount);
    counts.materials = static_cast<std::uint64_t>(materialCount);
    counts.vertices = static_cast<std::uint64_t>(vertexCount);
    counts.faces = static_cast<std::uint64_t>(faceCount);

    // Every array is checked against the view before anything is allocated for it,
    // so no count can ask for more memory than the block itself holds.
    MeshBlockView& out = result.block;
    // Every array, objects and materials included, is bounds-checked here, so the resizes below
    // never ask for more records than the view holds.
    for (std::size_t id = 0; id < kArrayCount; ++id) {
        const auto offset = arrayOffset(view, id, writerBase, counts);
        if (!offset)
            return refuse(LinkFault::ArrayOutOfBounds);
        out.m_offsets[id] = *offset;
    }
    out.m_block = block;
    out.m_vertexCount = vertexCount;
    out.m_faceCount = faceCount;

    out.m_objects.resize(static_cast<std::size_t>(objectCount));
    std::uint64_t faces = 0, vertices = 0;
    for (std::size_t i = 0; i < out.m_objects.size(); ++i) {
        const std::uint8_t* record = block + out.m_offsets[0] + kObjectByteSize * i;
        LinkObject& object = out.m_objects[i];
        object.vertexCount = loadU32le(record + kObjectVertexCount);
        object.faceCount = loadU32le(record + kObjectFaceCount);
        object.firstFace = loadU32le(record + kObjectFirstFace);
        object.firstVertex = loadU32le(record + kObjectFirstVertex);
        object.flags = record[kObjectFlags];
        // Each object is checked as it is read and must start where the previous one ended.
        if (object.firstFace != faces || object.firstVertex != vertices)
            return refuse(LinkFault::ObjectsNotContiguous);
        faces += object.faceCount;
        vertices += object.vertexCount;
        auto name = getTerminatedName(record + kObjectName, kNameFieldLength);
        if (!name)
            return refuse(LinkFault::UnterminatedName);
        object.name = std::move(*name);
    }
    // Taken together, the objects must cover exactly the vertex and face counts.
    if (faces != counts.faces || vertices != counts.vertices)
        return refuse(LinkFault::ObjectsNotContiguous);

    out.m_materials.resize(static_cast<std::size_t>(materialCount));
    for (std::size_t i = 0; i < out.m_materials.size(); ++i) {
        const std::size_t record = out.m_offsets[1] + kMaterialByteSize * i;
        LinkMaterial& material = out.m_materials[i];
        auto name = getTerminatedName(block + record + kMaterialName, kNameFieldLength);
        if (!name)
            return refuse(LinkFault::UnterminatedName);
        material.name = std::move(*name);
        material.diffuse = loadU32le(block + record + kMaterialDiffuse);
        material.textured = block[record + kMaterialTextured];
        // Materials in a mesh block carry names, so each map's file name must be terminated too.
        if (const LinkFault fault = getMaps(view, record, writerBase, true, material); fault != LinkFault::None)
            return refuse(fault);
    }

    const auto faceTotal = static_cast<std::size_t>(faceCount);
    // All three corner arrays are scanned for every face, and any index outside 0..vertexCount-1
    // refuses the block.
    for (int k = 0; k < 3; ++k)
        for (std::size_t f = 0; f < faceTotal; ++f) {
            const std::int32_t v = out.corner(k, f);
            if (v < 0 || v >= vertexCount)
                return refuse(LinkFault::BadVertexIndex);
        }
    for (std::size_t f = 0; f < faceTotal; ++f)
        if (out.faceMaterial(f) > materialCount)
            return refuse(LinkFault::BadFaceMaterial);
    // Only a block that passed every test keeps its offsets, objects and materials.
    return result;
}

MeshCheck checkMeshBlock(std::span<const std::uint8_t> view, std::uint32_t writerBase)
{
    return MeshBlockChecker::check(view, writerBase);
}

// Element i of an array is read at the array's checked offset plus i times the element width, so
// it is meaningful only on a view the check accepted.
std::uint32_t MeshBlockView::u32(int array, std::size_t i, std::size_t bytes) const
{
    return loadU32le(m_block + m_offsets[static_cast<std::size_t>(array)] + bytes * i);
}

std::uint16_t MeshBlockView::u16(int array, std::size_t i) const
{
    return loadU16le(m_block + m_offsets[static_cast<std::size_t>(array)] + 2 * i);
}

float MeshBlockView::f32(int array, std::size_t i) const { return ByteReader::bitsToFloat(u32(array, i, 4)); }

// Copies the objects, the materials and every data array out of the block into a LinkMesh of its
// own; the map pixels still point into the view.
LinkMesh MeshBlockView::decode() const
{
    LinkMesh mesh;
    // A refused check leaves no block, so decode gives an empty mesh.
    if (!m_block)
        return mesh;
    mesh.objects = m_objects;
    mesh.materials = m_materials;
    mesh.resize(m_vertexCount, m_faceCount);
    forEachDataArray(mesh, [&](std::size_t id, auto& values) { getArray(m_block + m_offsets[id], values); });
    return mesh;
}

// The mesh is decoded only when the check found no fault; otherwise it stays default.
MeshRead readMeshBlock(std::span<const std::uint8_t> view, std::uint32_t writerBase)
{
    MeshRead result;
    MeshCheck checked = checkMeshBlock(view, writerBase);
    result.fault = checked.fault;
    if (checked.fault == LinkFault::None)
        result.mesh = checked.block.decode();
    return result;
}

// Uses only the material count, the Materials address, the overwrite byte, the prefix and the
// material records; the other header counts are never read.
ReturnRead readReturnBlock(std::span<const std::uint8_t> view, std::uint32_t writerBase)
{
    ReturnRead result;
    const auto refuse = [&result](LinkFault fault) {
        result.fault = fault;
        result.block = LinkReturn();
        return std::move(result);
    };
    if (view.size() < kHeaderByteSize)
        return refuse(LinkFault::TooSmall);
    const std::uint8_t* block = view.data();
    const auto materialCount = static_cast<std::int32_t>(loadU32le(block + kMaterialCountOffset));
    if (materialCount < 0 || materialCount > kMaxLinkMaterials)
        return refuse(LinkFault::BadCounts);
    Counts counts;
    counts.materials = static_cast<std::uint64_t>(materialCount);
    // Only materials are counted, so only the Materials address is read and checked.
    const auto materials = arrayOffset(view, static_cast<std::size_t>(ArrayId::Materials), writerBase, counts);
    if (!materials)
        return refuse(LinkFault::ArrayOutOfBounds);

    LinkReturn& out = result.block;
    out.overwrite = block[kOverwriteOffset];
    const auto* prefix = reinterpret_cast<const char*>(block + kPrefixOffset);
    // strnlen stops at kPrefixLength, so a prefix with no NUL is taken whole instead of being read
    // past its field.
    out.prefix.assign(prefix, strnlen(prefix, kPrefixLength));
    out.materials.resize(static_cast<std::size_t>(materialCount));
    for (std::size_t i = 0; i < out.materials.size(); ++i) {
        const std::size_t record = *materials + kMaterialByteSize * i;
        LinkMaterial& material = out.materials[i];
        material.textured = block[record + kMaterialTextured];
        if (const LinkFault fault = getMaps(view, record, writerBase, false, material); fault != LinkFault::None)
            return refuse(fault);
    }
    return result;
}

// The low 32 bits of the view's address. Writer and reader both work modulo 2^32, so base plus
// offset minus base gives the offset back even where addresses are wider.
std::uint32_t viewBase(const void* view)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(view));
}

} // namespace daub::link
