/*
 * Packs a mesh, or a smaller return block of materials, into one flat little-endian byte block and
 * reads it back. The block starts with a header of counts and 32-bit addresses, one per array;
 * each address is the writer's base plus the array's offset, so the reader is handed that base to
 * turn addresses back into offsets. Fixture builds a mesh of two objects and two materials; tests
 * check exact offsets, round trips under bases that wrap past 2^32, address conversion, and the
 * return block. Callers size the buffer from meshBlockSize or returnBlockSize before writing. A
 * damaged block is refused whole, with one LinkFault and an empty result.
 */
#include "link/link_block.h"
#include "platform/byte_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace daub::link {
namespace {

// Both helpers address the block by byte offset and need four bytes available from that offset.
std::uint32_t u32At(const std::vector<std::uint8_t>& block, std::size_t offset) { return loadU32le(block.data() + offset); }
void setU32(std::vector<std::uint8_t>& block, std::size_t offset, std::uint32_t v) { storeU32le(block.data() + offset, v); }

// Two objects (a triangle, then a quad of two faces), two materials: the first with
// a 2x2 Colour map and a 3x1 Bump map, the second without maps.
struct Fixture {
    // 12 bytes: 2 x 2 pixels at 3 bytes each for the 24-bit Colour map.
    std::vector<std::uint8_t> colourPixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; // 2x2, blue-green-red
    // 3 bytes: 3 x 1 pixels at 1 byte each for the 8-bit Bump map.
    std::vector<std::uint8_t> bumpPixels{200, 100, 50};                           // 3x1 grey
    LinkMesh mesh;

    Fixture()
    {
        // Seven vertices and three faces size every per-vertex and per-face array; the objects
        // below split them 3 + 4 vertices and 1 + 2 faces.
        mesh.resize(7, 3);
        LinkObject triangle;
        triangle.vertexCount = 3;
        triangle.faceCount = 1;
        triangle.name = "ABCDEFGHIJKLMNOPQRST"; // 20 characters: cut to 17
        triangle.flags = kLinkObjectHasTexture;
        LinkObject quad;
        quad.vertexCount = 4;
        quad.faceCount = 2;
        // The quad starts at face 1 and vertex 3, right where the triangle ends, which keeps the
        // objects contiguous and covering every face.
        quad.firstFace = 1;
        quad.firstVertex = 3;
        quad.name = "quad";
        quad.flags = kLinkObjectHidden;
        mesh.objects = {triangle, quad};

        LinkMaterial painted;
        painted.name = "Brick";
        painted.diffuse = 0x00A0B0C0;
        painted.textured = 1;
        // map returns a reference into the material, so assigning through it fills that slot; the
        // fields are present, file name, width, height, bits per pixel and pixels.
        LinkMap& colour = painted.map(LinkMapKind::Colour);
        colour = {true, "BRICK.TGA", 2, 2, 24, colourPixels};
        LinkMap& bump = painted.map(LinkMapKind::Bump);
        bump = {true, "BUMP.TGA", 3, 1, 8, bumpPixels};
        LinkMaterial plain;
        plain.name = "Plain";
        plain.diffuse = 0x00112233;
        mesh.materials = {painted, plain};

        // Coordinate value is 10 * v + axis, e.g. vertex 4 on axis 2 is 42, so every value is
        // distinct and a misplaced array shows up in the round trip.
        for (int v = 0; v < 7; ++v)
            for (int axis = 0; axis < 3; ++axis)
                mesh.vertex[static_cast<std::size_t>(axis)][static_cast<std::size_t>(v)] = static_cast<float>(10 * v + axis);
        // Corner indices are absolute: face 0 uses vertices 0..2 of the triangle, faces 1 and 2
        // use the quad's 3..6.
        const std::int32_t corners[3][3] = {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}};
        for (std::size_t f = 0; f < 3; ++f) {
            for (std::size_t k = 0; k < 3; ++k)
                mesh.corner[k][f] = corners[f][k];
            for (std::size_t k = 0; k < 6; ++k)
                mesh.cornerUV[k][f] = static_cast<std::int32_t>(1000 * f + k) - 70000; // outside 0..1: tiled
            for (std::size_t k = 0; k < 3; ++k)
                mesh.faceNormal[k][f] = k == 1 ? 1.0f : 0.0f;
            for (std::size_t k = 0; k < 9; ++k)
                mesh.cornerNormal[k][f] = 0.5f + static_cast<float>(k);
            mesh.edgeFlags[f] = 7;
            mesh.smoothing[f] = 1u << f;
            // Faces 0, 1 and 2 get materials 1, 2 and 0, spanning 0..2 with two materials; the
            // hostile test refuses 3.
            mesh.faceMaterial[f] = static_cast<std::uint16_t>(f == 2 ? 0 : f + 1);
        }
    }

    // The buffer is sized exactly to meshBlockSize, and the writer must succeed into it.
    std::vector<std::uint8_t> write(std::uint32_t base) const
    {
        std::vector<std::uint8_t> block(meshBlockSize(mesh).value());
        EXPECT_EQ(writeMeshBlock(mesh, block, base), LinkFault::None);
        return block;
    }
};

TEST(LinkBlock, MeshBlockLayoutIsTheFixedPackingOrder)
{
    const Fixture fx;
    // 172 + 36 x 2 objects + 336 x 2 materials + 12 x 7 vertices + 104 x 3 faces + 12 + 3 pixel bytes
    EXPECT_EQ(meshBlockSize(fx.mesh), 172u + 72 + 672 + 84 + 312 + 15);
    const std::uint32_t base = 0x10000000;
    const auto block = fx.write(base);

    // Header counts in order: 2 objects, 7 vertices, 3 faces, 2 materials.
    EXPECT_EQ(u32At(block, 0), 2u);
    EXPECT_EQ(u32At(block, 4), 7u);
    EXPECT_EQ(u32At(block, 8), 3u);
    EXPECT_EQ(u32At(block, 12), 2u);
    // Objects right after the header, materials after them, then the per-face and
    // per-vertex arrays in header order: six UV arrays of 3 faces x 4 bytes, three vertex
    // arrays of 7 x 4, ...
    std::size_t expected = 168;
    const std::size_t sizes[29] = {72, 672, 12, 12, 12, 12, 12, 12, 28, 28, 28, 12, 12, 12, 12, 12, 12,
                                   12, 12, 12, 12, 12, 12, 12, 12, 12, 6, 12, 6};
    for (std::size_t field = 0; field < 29; ++field) {
        // Each address is base plus the running offset, e.g. field 0 at byte 16 holds base + 168
        // and field 1 holds base + 240.
        EXPECT_EQ(u32At(block, 16 + 4 * field), base + expected) << "address field at " << 16 + 4 * field;
        expected += sizes[field];
    }
    const std::size_t pixels = expected; // the pixel data follows the face materials
    // 92 bytes per face: 21 four-byte arrays plus 2 + 4 + 2, so pixels start at 168 + 744 + 276 +
    // 84 = 1272.
    EXPECT_EQ(pixels, 168u + 72 + 672 + 92 * 3 + 12 * 7);

    // Object 0: counts, then its name cut to 17 characters with the NUL in byte 33.
    const std::size_t object0 = 168;
    EXPECT_EQ(u32At(block, object0 + 0), 3u);
    EXPECT_EQ(u32At(block, object0 + 4), 1u);
    // An object is 36 bytes: counts at 0 and 4, first face at 8, first vertex at 12, an 18-byte
    // name at 16 whose last byte 33 holds the NUL, and flags at 34.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[object0 + 16])), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(block[object0 + 33], 0);
    EXPECT_EQ(block[object0 + 34], kLinkObjectHasTexture);
    const std::size_t object1 = object0 + 36;
    EXPECT_EQ(u32At(block, object1 + 8), 1u);
    EXPECT_EQ(u32At(block, object1 + 12), 3u);
    EXPECT_EQ(block[object1 + 34], kLinkObjectHidden);

    // Material 0: name, colour, then its Colour map (first LinkMap, at 32) and its
    // Bump map (third, at 152): present byte at 40, address at 44, height, width, bits.
    const std::size_t material0 = 168 + 72;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[material0])), "Brick");
    EXPECT_EQ(u32At(block, material0 + 20), 0x00A0B0C0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[material0 + 32])), "BRICK.TGA");
    EXPECT_EQ(block[material0 + 32 + 40], 1);
    EXPECT_EQ(u32At(block, material0 + 32 + 44), base + pixels);
    EXPECT_EQ(u32At(block, material0 + 32 + 48), 2u);
    EXPECT_EQ(u32At(block, material0 + 32 + 52), 2u);
    EXPECT_EQ(u32At(block, material0 + 32 + 56), 24u);
    // LinkMaps are 60 bytes apart from 32: Colour at 32, Opacity at 92, Bump at 152.
    EXPECT_EQ(block[material0 + 92 + 40], 0) << "no Opacity map";
    EXPECT_EQ(block[material0 + 152 + 40], 1);
    EXPECT_EQ(u32At(block, material0 + 152 + 44), base + pixels + 12) << "Bump pixels follow the Colour pixels";
    // Byte 332 of a material holds its textured flag.
    EXPECT_EQ(block[material0 + 332], 1);
    EXPECT_EQ(std::memcmp(&block[pixels], fx.colourPixels.data(), 12), 0);
    EXPECT_EQ(std::memcmp(&block[pixels + 12], fx.bumpPixels.data(), 3), 0);
    // The rest of the bound is slack and stays zero.
    for (std::size_t i = pixels + 15; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << i;
}

// Reading back what was written, from a reader whose view lies elsewhere: the writer's
// base near the top of the 32-bit range makes its addresses wrap past zero.
TEST(LinkBlock, MeshBlockReadsBackWithAddressesThatWrap)
{
    const Fixture fx;
    // With base 0xFFFFFF80 the first array's address is 0xFFFFFF80 + 168, which wraps to 0x28.
    for (const std::uint32_t base : {0u, 0x7FFFFF00u, 0xFFFFFF80u}) {
        const auto block = fx.write(base);
        const MeshRead read = readMeshBlock(block, base);
        ASSERT_EQ(read.fault, LinkFault::None) << linkFaultText(read.fault);
        const LinkMesh& mesh = read.mesh;
        ASSERT_EQ(mesh.objects.size(), 2u);
        EXPECT_EQ(mesh.objects[0].name, "ABCDEFGHIJKLMNOPQ");
        EXPECT_EQ(mesh.objects[1].firstVertex, 3u);
        EXPECT_EQ(mesh.objects[1].flags, kLinkObjectHidden);
        EXPECT_EQ(mesh.vertex, fx.mesh.vertex);
        EXPECT_EQ(mesh.cornerUV, fx.mesh.cornerUV);
        EXPECT_EQ(mesh.faceNormal, fx.mesh.faceNormal);
        EXPECT_EQ(mesh.corner, fx.mesh.corner);
        EXPECT_EQ(mesh.cornerNormal, fx.mesh.cornerNormal);
        EXPECT_EQ(mesh.edgeFlags, fx.mesh.edgeFlags);
        EXPECT_EQ(mesh.smoothing, fx.mesh.smoothing);
        EXPECT_EQ(mesh.faceMaterial, fx.mesh.faceMaterial);
        ASSERT_EQ(mesh.materials.size(), 2u);
        const LinkMaterial& m = mesh.materials[0];
        EXPECT_EQ(m.name, "Brick");
        EXPECT_EQ(m.diffuse, 0x00A0B0C0u);
        EXPECT_EQ(m.textured, 1);
        const LinkMap& colour = m.map(LinkMapKind::Colour);
        EXPECT_TRUE(colour.present);
        EXPECT_EQ(colour.fileName, "BRICK.TGA");
        // Pixels are copied into a byte vector so they can be compared with the fixture's.
        EXPECT_EQ(std::vector<std::uint8_t>(colour.pixels.begin(), colour.pixels.end()), fx.colourPixels);
        EXPECT_EQ(m.map(LinkMapKind::Bump).width, 3);
        EXPECT_EQ(std::vector<std::uint8_t>(m.map(LinkMapKind::Bump).pixels.begin(), m.map(LinkMapKind::Bump).pixels.end()),
                  fx.bumpPixels);
        EXPECT_FALSE(m.map(LinkMapKind::Opacity).present);
        EXPECT_FALSE(mesh.materials[1].map(LinkMapKind::Colour).present);
    }
}

// Conversion subtracts the writer's base and adds the reader's, modulo 2^32: row 3 gives 0x10 -
// 0xFFFFFFF0 = 0x20, plus 0x2000; row 4 gives 0x100 - 0xFFFFFF00 = 0x200, plus 0xFFFFFFFF wraps to
// 0x1FF.
TEST(LinkBlock, AddressConversion)
{
    struct Row {
        std::uint32_t address, writerBase, readerBase, expected;
        const char* why;
    };
    const Row rows[] = {
        {0x1000 + 168, 0x1000, 0x1000, 0x1000 + 168, "same base: unchanged"},
        {0x1000 + 168, 0x1000, 0x9000, 0x9000 + 168, "moved by the difference of the bases"},
        {0x00000010, 0xFFFFFFF0, 0x2000, 0x2000 + 0x20, "writer's addresses wrapped past 2^32"},
        {0xFFFFFF00 + 0x200, 0xFFFFFF00, 0xFFFFFFFF, 0x1FF, "reader's addresses wrap too"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(convertAddress(row.address, row.writerBase, row.readerBase), row.expected) << row.why;
}

TEST(LinkBlock, OneFaceWithoutMaterials)
{
    LinkMesh mesh;
    mesh.resize(3, 1);
    mesh.objects = {LinkObject{3, 1, 0, 0, "tri", 0}};
    mesh.corner = {std::vector<std::int32_t>{0}, {1}, {2}};
    // Header 172, one object 36, three vertices at 12 bytes each, one face 104, and no material
    // bytes.
    EXPECT_EQ(meshBlockSize(mesh), 172u + 36 + 36 + 104);
    std::vector<std::uint8_t> block(meshBlockSize(mesh).value());
    ASSERT_EQ(writeMeshBlock(mesh, block, 0x4000), LinkFault::None);
    EXPECT_EQ(u32At(block, 12), 0u);
    const MeshRead read = readMeshBlock(block, 0x4000);
    ASSERT_EQ(read.fault, LinkFault::None);
    EXPECT_TRUE(read.mesh.materials.empty());
    // Face material 0 is accepted with an empty material list.
    EXPECT_EQ(read.mesh.faceMaterial, std::vector<std::uint16_t>{0});
}

TEST(LinkBlock, ReturnBlockLayoutAndSize)
{
    const std::vector<std::uint8_t> grey{9, 8, 7, 6};
    LinkReturn back;
    back.overwrite = 0;
    back.prefix = std::string(40, 'p'); // cut to 32, with no terminator inside the field
    back.materials.resize(3);
    // Materials without paint layers return no map: the block is 168 + 336 x 3 bytes.
    EXPECT_EQ(returnBlockSize(back), 168u + 336 * 3);
    back.materials[1].textured = 1;
    back.materials[1].map(LinkMapKind::Shininess) = {true, "", 2, 2, 8, grey};
    // A present 2 x 2 map at 8 bits adds 4 pixel bytes.
    EXPECT_EQ(returnBlockSize(back), 168u + 336 * 3 + 4);

    const std::uint32_t base = 0xFFFFFFF0;
    std::vector<std::uint8_t> block(returnBlockSize(back).value());
    ASSERT_EQ(writeReturnBlock(back, block, base), LinkFault::None);
    for (std::size_t offset : {0u, 4u, 8u, 16u, 24u, 128u})
        EXPECT_EQ(u32At(block, offset), 0u) << offset;
    EXPECT_EQ(u32At(block, 12), 3u);
    // 0xFFFFFFF0 + 168 wraps to 0x98, the address of the first material.
    EXPECT_EQ(u32At(block, 20), base + 168) << "wraps to 0x98";
    EXPECT_EQ(block[132], 0);
    // The 40-character prefix is cut to 32 bytes filling 133..164, with no terminator inside the
    // field; byte 165 stays zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[133]), 32), std::string(32, 'p'));
    EXPECT_EQ(block[165], 0);
    const std::size_t material1 = 168 + 336;
    EXPECT_EQ(block[material1 + 332], 1);
    // Shininess sits at 32 + 3 x 60 = 212 in the material, and its pixels follow the three
    // materials.
    EXPECT_EQ(block[material1 + 212 + 40], 1) << "Shininess is the fourth LinkMap";
    EXPECT_EQ(u32At(block, material1 + 212 + 44), base + 168 + 336 * 3);

    const ReturnRead read = readReturnBlock(block, base);
    ASSERT_EQ(read.fault, LinkFault::None);
    EXPECT_EQ(read.block.overwrite, 0);
    EXPECT_EQ(read.block.prefix, std::string(32, 'p'));
    ASSERT_EQ(read.block.materials.size(), 3u);
    const LinkMap& shininess = read.block.materials[1].map(LinkMapKind::Shininess);
    ASSERT_TRUE(shininess.present);
    EXPECT_EQ(std::vector<std::uint8_t>(shininess.pixels.begin(), shininess.pixels.end()), grey);
    EXPECT_FALSE(read.block.materials[0].map(LinkMapKind::Colour).present);
}

TEST(LinkBlock, WriterRefusesWhatItCannotLayOut)
{
    Fixture fx;
    // One byte short of the computed size must fail with TooSmall before anything is laid out.
    std::vector<std::uint8_t> small(meshBlockSize(fx.mesh).value() - 1);
    EXPECT_EQ(writeMeshBlock(fx.mesh, small, 0), LinkFault::TooSmall);

    const std::vector<std::function<void(LinkMesh&)>> breakers = {
        [](LinkMesh& m) { m.vertex[1].pop_back(); },                       // an array shorter than its count
        [](LinkMesh& m) { m.objects[1].firstFace = 0; },                   // objects overlap
        [](LinkMesh& m) { m.objects[1].faceCount = 1; },                   // objects do not cover every face
        [](LinkMesh& m) { m.materials[0].map(LinkMapKind::Colour).width = 3; }, // pixels do not match the size
        [](LinkMesh& m) { m.materials[0].map(LinkMapKind::Bump).bitsPerPixel = 16; },
    };
    for (std::size_t i = 0; i < breakers.size(); ++i) {
        LinkMesh mesh = fx.mesh;
        breakers[i](mesh);
        // The size of a broken mesh may be unavailable, so a generous buffer keeps TooSmall from
        // masking the expected BadMesh.
        std::vector<std::uint8_t> block(meshBlockSize(mesh).value_or(4096) + 4096);
        EXPECT_EQ(writeMeshBlock(mesh, block, 0), LinkFault::BadMesh) << "breaker " << i;
    }
}

// Damaged or hostile mesh blocks: each row changes one thing in a good block and
// names the fault the reader must refuse it with.
TEST(LinkBlock, HostileMeshBlocksAreRefusedWhole)
{
    const Fixture fx;
    const std::uint32_t base = 0x5000;
    const std::size_t material0 = 168 + 72;
    const std::size_t colourMap = material0 + 32;
    // Field 14 at byte 72 addresses the first corner array and field 28 at byte 128 the face
    // materials; subtracting base turns each address into an offset.
    const std::size_t cornerA = u32At(fx.write(base), 72) - base;
    const std::size_t faceMaterials = u32At(fx.write(base), 128) - base;
    struct Row {
        const char* fault;
        LinkFault expected;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Rows cover counts, address bounds, contiguity, names, map sizes and indices. Signed reads
    // turn 0xFFFFFFFF into -1 and 0xFFFFFFFE into -2. A height of 0x10000 needs 0x10000 x 2 x 3
    // bytes, far past the block; with width 0x10000 too, 2^32 pixels overflow 32 bits. The
    // face-material array needs 6 bytes, so starting it at size - 5 ends one byte past the block.
    // Corner index 7 is one past vertices 0..6, and face material 3 is one past the two materials.
    const std::vector<Row> rows = {
        {"shorter than a header", LinkFault::TooSmall, [](auto& b) { b.resize(100); }},
        {"no object", LinkFault::BadCounts, [](auto& b) { setU32(b, 0, 0); }},
        {"negative face count", LinkFault::BadCounts, [](auto& b) { setU32(b, 8, 0xFFFFFFFF); }},
        {"material count above the scene's limit", LinkFault::BadCounts, [](auto& b) { setU32(b, 12, 0x8000); }},
        {"face count whose arrays run past the end", LinkFault::ArrayOutOfBounds, [](auto& b) { setU32(b, 8, 0x7FFFFFFF); }},
        {"object count that would overflow a 32-bit size", LinkFault::ArrayOutOfBounds,
         [](auto& b) { setU32(b, 0, 0x7FFFFFFF); }},
        {"vertex array address before the block", LinkFault::ArrayOutOfBounds,
         [base](auto& b) { setU32(b, 48, base - 4); }},
        {"last array shifted one byte past the end", LinkFault::ArrayOutOfBounds,
         [base](auto& b) { setU32(b, 128, base + static_cast<std::uint32_t>(b.size()) - 5); }},
        {"objects overlap", LinkFault::ObjectsNotContiguous, [](auto& b) { setU32(b, 168 + 36 + 8, 0); }},
        {"objects leave faces uncovered", LinkFault::ObjectsNotContiguous, [](auto& b) { setU32(b, 168 + 36 + 4, 1); }},
        {"object name without NUL", LinkFault::UnterminatedName,
         [](auto& b) { std::memset(&b[168 + 16], 'x', 18); }},
        {"material name without NUL", LinkFault::UnterminatedName,
         [material0](auto& b) { std::memset(&b[material0], 'x', 18); }},
        {"map file name without NUL", LinkFault::UnterminatedName,
         [colourMap](auto& b) { std::memset(&b[colourMap], 'x', 14); }},
        {"16 bits per pixel", LinkFault::BadBitsPerPixel, [colourMap](auto& b) { setU32(b, colourMap + 56, 16); }},
        {"zero width", LinkFault::BadMapSize, [colourMap](auto& b) { setU32(b, colourMap + 52, 0); }},
        {"negative height", LinkFault::BadMapSize, [colourMap](auto& b) { setU32(b, colourMap + 48, 0xFFFFFFFE); }},
        {"pixels run past the end", LinkFault::PixelsOutOfBounds,
         [colourMap](auto& b) { setU32(b, colourMap + 48, 0x10000); }},
        {"pixel size that overflows 32 bits", LinkFault::PixelsOutOfBounds, [colourMap](auto& b) {
             setU32(b, colourMap + 48, 0x10000);
             setU32(b, colourMap + 52, 0x10000);
         }},
        {"pixel address before the block", LinkFault::PixelsOutOfBounds,
         [colourMap, base](auto& b) { setU32(b, colourMap + 44, base - 1); }},
        {"corner index past the vertices", LinkFault::BadVertexIndex, [cornerA](auto& b) { setU32(b, cornerA + 4, 7); }},
        {"negative corner index", LinkFault::BadVertexIndex, [cornerA](auto& b) { setU32(b, cornerA, 0xFFFFFFFF); }},
        {"face material past the materials", LinkFault::BadFaceMaterial,
         [faceMaterials](auto& b) { b[faceMaterials + 2] = 3; }},
    };
    for (const Row& row : rows) {
        auto block = fx.write(base);
        row.damage(block);
        const MeshRead read = readMeshBlock(block, base);
        EXPECT_EQ(read.fault, row.expected) << row.fault << ": got " << linkFaultText(read.fault);
        // Refused whole: no objects, materials or vertices survive any fault.
        EXPECT_TRUE(read.mesh.objects.empty() && read.mesh.materials.empty() && read.mesh.vertex[0].empty()) << row.fault;
    }
    // The wrong writer base moves every address away from its array.
    EXPECT_NE(readMeshBlock(fx.write(base), base + 0x100000).fault, LinkFault::None);
}

TEST(LinkBlock, HostileReturnBlocksAreRefused)
{
    const std::vector<std::uint8_t> grey{1, 2};
    LinkReturn back;
    back.materials.resize(1);
    back.materials[0].map(LinkMapKind::Opacity) = {true, "", 2, 1, 8, grey};
    const std::uint32_t base = 0x20;
    std::vector<std::uint8_t> good(returnBlockSize(back).value());
    ASSERT_EQ(writeReturnBlock(back, good, base), LinkFault::None);
    // Material 0 starts at 168 and its Opacity map at 92 within it.
    const std::size_t opacity = 168 + 92;
    struct Row {
        const char* fault;
        LinkFault expected;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // A count of 2 needs a second 336-byte material that is not there, 0x80000000 reads as
    // negative, and address 0 minus base 0x20 wraps far outside the block. A width of 24 at 8 bits
    // and height 1 needs 24 pixel bytes where only 2 exist.
    const std::vector<Row> rows = {
        {"material count past the end", LinkFault::ArrayOutOfBounds, [](auto& b) { setU32(b, 12, 2); }},
        {"negative material count", LinkFault::BadCounts, [](auto& b) { setU32(b, 12, 0x80000000); }},
        {"material array address wrong", LinkFault::ArrayOutOfBounds, [](auto& b) { setU32(b, 20, 0); }},
        {"8-bit map of 24 x 1 pixels past the end", LinkFault::PixelsOutOfBounds,
         [opacity](auto& b) { setU32(b, opacity + 52, 24); }},
        {"bits per pixel 32", LinkFault::BadBitsPerPixel, [opacity](auto& b) { setU32(b, opacity + 56, 32); }},
    };
    for (const Row& row : rows) {
        auto block = good;
        row.damage(block);
        const ReturnRead read = readReturnBlock(block, base);
        EXPECT_EQ(read.fault, row.expected) << row.fault;
        // Every refused return block leaves the material list empty.
        EXPECT_TRUE(read.block.materials.empty()) << row.fault;
    }
}

} // namespace
} // namespace daub::link
