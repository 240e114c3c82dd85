#pragma once
// The link block: the one shared-memory block that carries a scene from a host to
// the painter (the mesh block) and the painted maps back (the return block). Both
// kinds share one layout: a fixed 168-byte header of counts and 32-bit addresses,
// then the arrays it points to, packed without alignment, little-endian.
//
// Addresses are absolute in the writer's view of the block (its view base + the
// offset of the target), truncated to 32 bits because the format has no wider
// field. The writer announces the low 32 bits of its base with the block; a reader
// recovers each offset as (address - writer base) modulo 2^32 and checks it against
// the size it mapped before touching a byte.
//
// Writers fill a block that the caller created zero-filled and at least
// meshBlockSize()/returnBlockSize() bytes long. Readers take the whole mapped view
// and treat it as hostile: every count, address and length is checked against the
// view, and a block with any fault is refused whole (nothing of it is returned).
//
// Pixel data is never copied by the reader: the pixels of a map read from a block
// are a span into the caller's view and live only while that view stays mapped.
// For the writer they are the caller's own memory, read while the block is filled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daub::link {

constexpr std::size_t kHeaderByteSize = 168;
constexpr std::size_t kObjectByteSize = 36;
constexpr std::size_t kMaterialByteSize = 336;
constexpr std::size_t kMapByteSize = 60;

// The mesh block's size bound counts these per item; the packed arrays need 92
// bytes per face and the header 168 bytes, the rest is slack that stays zero.
constexpr std::size_t kMeshSizeBase = 172;
constexpr std::size_t kMeshBytesPerVertex = 12;
constexpr std::size_t kMeshBytesPerFace = 104;
constexpr std::size_t kPackedBytesPerFace = 92;

// Name fields: object and material names hold at most 17 characters and a NUL in
// 18 bytes; a map's image file name sits in 14 bytes, NUL-padded.
constexpr std::size_t kNameFieldLength = 18;
constexpr std::size_t kMaxNameLength = kNameFieldLength - 1;
constexpr std::size_t kMapFileNameLength = 14;
constexpr std::size_t kPrefixLength = 32;

// 16.16 texture coordinates: one whole map width or height.
constexpr std::int32_t kLinkWholeMap = 65536;

// Object flag bits as the hosts send them.
constexpr std::uint8_t kLinkObjectHasTexture = 0x01;
constexpr std::uint8_t kLinkObjectHidden = 0x02;

// The five maps of a material in the order the block stores them (not the
// painter's map type order).
enum class LinkMapKind : std::uint8_t { Colour = 0, Opacity = 1, Bump = 2, Shininess = 3, SelfIllum = 4 };
constexpr int kLinkMapCount = 5;
constexpr int kColourBitsPerPixel = 24;
constexpr int kGreyBitsPerPixel = 8;

// The bits per pixel a map of this kind is sent with: 24 for Colour, 8 for the rest.
constexpr int linkBitsPerPixel(LinkMapKind kind) { return kind == LinkMapKind::Colour ? kColourBitsPerPixel : kGreyBitsPerPixel; }

struct LinkMap {
    bool present = false;
    std::string fileName; // at most 13 characters are sent; empty in a return block
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0; // 24: blue, green, red per pixel; 8: grey
    // height rows of width x bitsPerPixel/8 bytes, no padding (see the file comment
    // for who owns them).
    std::span<const std::uint8_t> pixels;
};

struct LinkMaterial {
    std::string name;         // at most 17 characters; empty in a return block
    std::uint32_t diffuse = 0; // 0x00RRGGBB
    std::array<LinkMap, kLinkMapCount> maps; // by LinkMapKind
    std::uint8_t textured = 0;

    LinkMap& map(LinkMapKind kind) { return maps[static_cast<int>(kind)]; }
    const LinkMap& map(LinkMapKind kind) const { return maps[static_cast<int>(kind)]; }
};

struct LinkObject {
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t firstFace = 0;
    std::uint32_t firstVertex = 0;
    std::string name; // cut to 17 characters when written
    std::uint8_t flags = 0;
};

// A scene as a host sends it. Every per-vertex array has vertexCount entries and
// every per-face array faceCount entries; objects are contiguous ranges of both.
struct LinkMesh {
    std::vector<LinkObject> objects;
    std::vector<LinkMaterial> materials;
    std::int32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    std::array<std::vector<float>, 3> vertex;           // x, y, z (world space, Y up)
    std::array<std::vector<std::int32_t>, 6> cornerUV;  // U(a), V(a), U(b), V(b), U(c), V(c); 16.16, V flipped
    std::array<std::vector<float>, 3> faceNormal;       // x, y, z
    std::array<std::vector<std::int32_t>, 3> corner;    // global vertex index of a, b, c
    std::array<std::vector<float>, 9> cornerNormal;     // x(a), y(a), z(a), x(b), ... z(c)
    std::vector<std::uint16_t> edgeFlags;
    std::vector<std::uint32_t> smoothing;
    std::vector<std::uint16_t> faceMaterial;            // 0 none, k the k-th material (1-based)

    // Allocates every array for the given counts, zero-filled.
    void resize(std::int32_t vertices, std::int32_t faces);
};

// The painted maps on their way back to a host.
struct LinkReturn {
    std::uint8_t overwrite = 1;  // 1 "Overwrite Old Bitmaps", 0 "Generate New Bitmaps"
    std::string prefix;          // at most 32 characters are sent
    std::vector<LinkMaterial> materials;
};

// Why a block was refused (or could not be written). Each names the first check
// that failed.
enum class LinkFault {
    None,
    TooSmall,           // the view cannot hold the header (or, writing, the content)
    BadCounts,          // a negative count, no object, or a count beyond the limits
    ArrayOutOfBounds,   // an array's address and length run outside the view
    ObjectsNotContiguous, // object ranges do not tile the vertex and face arrays
    UnterminatedName,   // a name field without its NUL
    BadVertexIndex,     // a corner names a vertex outside the vertex arrays
    BadFaceMaterial,    // a face names a material beyond the material count
    BadMapSize,         // a present map with no pixels or a size that overflows
    BadBitsPerPixel,    // a present map with neither 8 nor 24 bits per pixel
    PixelsOutOfBounds,  // a present map's pixels run outside the view
    BadMesh,            // writing: arrays of the wrong length or inconsistent counts
};

std::string_view linkFaultText(LinkFault fault);

// The most materials a scene can hold: face materials are 16-bit and the painter's
// own are signed.
constexpr std::int32_t kMaxLinkMaterials = 0x7FFF;

// Bytes a mesh block of this content needs (the shared bound with its slack); nullopt
// when the sum does not fit in the size of a mapping.
std::optional<std::size_t> meshBlockSize(const LinkMesh& mesh);
// The exact size of a return block of this content; nullopt as above.
std::optional<std::size_t> returnBlockSize(const LinkReturn& block);

// Fills a zeroed view of at least meshBlockSize(mesh) bytes. base is the low 32 bits
// of the view's address. Names longer than their fields are cut; a map's pixel span
// must hold exactly height x width x bitsPerPixel/8 bytes. Returns the fault (BadMesh
// for arrays or objects that do not match the counts; TooSmall) or None.
LinkFault writeMeshBlock(const LinkMesh& mesh, std::span<std::uint8_t> view, std::uint32_t base);
LinkFault writeReturnBlock(const LinkReturn& block, std::span<std::uint8_t> view, std::uint32_t base);

// A checked mesh block, read where it lies: the counts, objects and materials are
// decoded (they are small), the per-vertex and per-face values are read from the view
// when asked for, so checking a block copies none of its arrays. Valid while the view
// it was checked in stays mapped; indices must be below the counts.
class MeshBlockView {
public:
    std::int32_t vertexCount() const { return m_vertexCount; }
    std::int32_t faceCount() const { return m_faceCount; }
    const std::vector<LinkObject>& objects() const { return m_objects; }
    const std::vector<LinkMaterial>& materials() const { return m_materials; }

    float vertex(int axis, std::size_t v) const { return f32(kVertexArray + axis, v); }
    std::int32_t cornerUV(int k, std::size_t f) const { return i32(kCornerUVArray + k, f); } // U(a), V(a), U(b), ...
    float faceNormal(int axis, std::size_t f) const { return f32(kFaceNormalArray + axis, f); }
    std::int32_t corner(int k, std::size_t f) const { return i32(kCornerArray + k, f); }
    float cornerNormal(int k, std::size_t f) const { return f32(kCornerNormalArray + k, f); }
    std::uint16_t edgeFlags(std::size_t f) const { return u16(kEdgeFlagsArray, f); }
    std::uint32_t smoothing(std::size_t f) const { return u32(kSmoothingArray, f, 4); }
    std::uint16_t faceMaterial(std::size_t f) const { return u16(kFaceMaterialArray, f); }

    // Every array copied out (the pixel spans still point into the view).
    LinkMesh decode() const;

private:
    friend struct MeshBlockChecker;
    static constexpr int kCornerUVArray = 2, kVertexArray = 8, kFaceNormalArray = 11, kCornerArray = 14,
                         kCornerNormalArray = 17, kEdgeFlagsArray = 26, kSmoothingArray = 27, kFaceMaterialArray = 28,
                         kArrayCount = 29;
    std::uint32_t u32(int array, std::size_t i, std::size_t bytes) const;
    std::uint16_t u16(int array, std::size_t i) const;
    std::int32_t i32(int array, std::size_t i) const { return static_cast<std::int32_t>(u32(array, i, 4)); }
    float f32(int array, std::size_t i) const;

    const std::uint8_t* m_block = nullptr;
    std::array<std::size_t, kArrayCount> m_offsets{};
    std::int32_t m_vertexCount = 0;
    std::int32_t m_faceCount = 0;
    std::vector<LinkObject> m_objects;
    std::vector<LinkMaterial> m_materials;
};

struct MeshCheck {
    LinkFault fault = LinkFault::None;
    MeshBlockView block; // empty unless fault is None
};
struct MeshRead {
    LinkFault fault = LinkFault::None;
    LinkMesh mesh; // empty unless fault is None
};
struct ReturnRead {
    LinkFault fault = LinkFault::None;
    LinkReturn block;
};

// Checks a whole mapped view; writerBase is the base the writer announced.
MeshCheck checkMeshBlock(std::span<const std::uint8_t> view, std::uint32_t writerBase);
// The same, decoded into arrays of its own.
MeshRead readMeshBlock(std::span<const std::uint8_t> view, std::uint32_t writerBase);
ReturnRead readReturnBlock(std::span<const std::uint8_t> view, std::uint32_t writerBase);

// The address a field holds after conversion for a reader whose view starts at
// readerBase: the writer's address moved by (readerBase - writerBase), modulo 2^32.
constexpr std::uint32_t convertAddress(std::uint32_t address, std::uint32_t writerBase, std::uint32_t readerBase)
{
    return address - writerBase + readerBase;
}

// The low 32 bits of a view's address, as the block's address fields carry it.
std::uint32_t viewBase(const void* view);

} // namespace daub::link
