/*
 * Covers the conversion of mesh data received from a host program into the painter's scene.
 * shiftFaceTile moves a face's texture coordinates, fixed point with kMap as one whole map, whole
 * maps at a time toward the unit square. The table of cases includes negative values and values at
 * the limits of the integer range. A mesh block is written from a LinkMesh, checked, and turned
 * into an imported model for two host kinds. The test then compares names, UVs, normals, flags,
 * materials and map slots with what was sent.
 */
#include "app/link_scene.h"
#include "model/texture_coords.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <climits>

namespace daub {
namespace {

// One whole map in texture coordinate units, so 1.5 is kMap * 3 / 2 = 98304.
constexpr std::int32_t kMap = 65536;

TEST(LinkScene, TileShiftBringsAFaceNearTheUnitSquare)
{
    struct Row {
        const char* why;
        std::int32_t u[3], v[3];
        std::int32_t wantU[3], wantV[3];
    };
    // Tracing the first row: 98304, 131072 and 78643 each lose 65536. The middle one lands on
    // 65536, one past the map, and ends as 65535. In the all-negative row two maps are added:
    // -kMap - 1 becomes kMap - 1.
    const Row rows[] = {
        {"1.5, 2.0, 1.2 move one map down; the 1.0 becomes the last texel",
         {kMap * 3 / 2, 2 * kMap, kMap * 6 / 5}, {0, 0, 0},
         {kMap / 2, kMap - 1, kMap / 5}, {0, 0, 0}},
        {"a face straddling 0 stays where it is", {-100, 200, 300}, {10, 20, 30}, {-100, 200, 300}, {10, 20, 30}},
        {"all negative: up until the largest is 0 or more", {-3 * kMap, -2 * kMap - 5, -kMap - 1},
         {-1, -2, -3}, {-kMap, -5, kMap - 1}, {kMap - 1, kMap - 2, kMap - 3}},
        {"exactly one map at every corner", {kMap, kMap, kMap}, {kMap, 0, 1}, {0, 0, 0}, {kMap - 1, 0, 1}},
        {"V is shifted too, independently of U", {0, 1, 2}, {5 * kMap + 7, 6 * kMap, 5 * kMap}, {0, 1, 2},
         {7, kMap - 1, 0}},
        {"hostile extremes finish at once and stay in range", {INT_MAX, INT_MAX - 1, INT_MAX - 2},
         {INT_MIN, INT_MIN + 1, INT_MIN + 2}, {kMap - 1, kMap - 2, kMap - 3}, {0, 1, 2}},
    };
    for (const Row& row : rows) {
        // Copies, because shiftFaceTile changes its arrays in place.
        std::int32_t u[3] = {row.u[0], row.u[1], row.u[2]};
        std::int32_t v[3] = {row.v[0], row.v[1], row.v[2]};
        shiftFaceTile(u, v);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(u[k], row.wantU[k]) << row.why << " (U " << k << ")";
            EXPECT_EQ(v[k], row.wantV[k]) << row.why << " (V " << k << ")";
        }
    }
}

// One object of two faces and one material with a 2x1 Colour map and a 1x2 Opacity map.
link::LinkMesh smallMesh(std::vector<std::uint8_t>& colour, std::vector<std::uint8_t>& opacity)
{
    link::LinkMesh mesh;
    mesh.resize(4, 2);
    // The name is 17 bytes long, one more than the painter keeps.
    mesh.objects = {link::LinkObject{4, 2, 0, 0, "ABCDEFGHIJKLMNOPQ", link::kLinkObjectHasTexture}};
    const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 4, 4};
    for (std::size_t v = 0; v < 4; ++v) {
        mesh.vertex[0][v] = xs[v];
        mesh.vertex[1][v] = ys[v];
        mesh.vertex[2][v] = 2.0f;
    }
    // Both triangles share the diagonal from vertex 0 to vertex 2.
    const std::int32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t k = 0; k < 3; ++k) {
            mesh.corner[k][f] = corners[f][k];
            mesh.cornerUV[2 * k][f] = kMap / 4;
            // Sent as 0.25 in V and expected back as 0.75.
            mesh.cornerUV[2 * k + 1][f] = kMap / 4; // flipped: the painter's V is 0.75
        }
        mesh.faceNormal[2][f] = 1.0f;
        // Three normals of three components per face. Only the z components (k % 3 == 2) are 1.
        for (std::size_t k = 0; k < 9; ++k)
            mesh.cornerNormal[k][f] = k % 3 == 2 ? 1.0f : 0.0f;
        mesh.smoothing[f] = 1;
        mesh.faceMaterial[f] = 1;
        mesh.edgeFlags[f] = 7;
    }
    link::LinkMaterial m;
    m.name = "Brick";
    m.diffuse = 0x00102030;
    colour = {1, 2, 3, 4, 5, 6};
    opacity = {77, 200};
    // A 2x1 24-bit colour map is 6 bytes and a 1x2 8-bit opacity map is 2 bytes. Both are filled
    // into the caller's vectors.
    m.map(link::LinkMapKind::Colour) = {true, "BRICK.TGA", 2, 1, 24, colour};
    m.map(link::LinkMapKind::Opacity) = {true, "OPAC.TGA", 1, 2, 8, opacity};
    mesh.materials = {m};
    return mesh;
}

TEST(LinkScene, MeshBlockContentBecomesAnImportedModel)
{
    std::vector<std::uint8_t> colour, opacity;
    const link::LinkMesh mesh = smallMesh(colour, opacity);
    // The block is sized by meshBlockSize, then written and checked with the same 0x100 argument.
    std::vector<std::uint8_t> block(link::meshBlockSize(mesh).value());
    ASSERT_EQ(link::writeMeshBlock(mesh, block, 0x100), link::LinkFault::None);
    const link::MeshCheck checked = link::checkMeshBlock(block, 0x100);
    ASSERT_EQ(checked.fault, link::LinkFault::None);
    test::ScriptedUi ui;
    // The same checked block is read as both host kinds. They differ only in how normals are
    // taken.
    for (const link::HostKind kind : {link::HostKind::Max, link::HostKind::SoftImage}) {
        auto model = modelFromLink(checked.block, kind, ui);
        ASSERT_TRUE(model);
        const Scene& s = model->scene;
        EXPECT_EQ(s.objectCount, 1);
        EXPECT_EQ(s.faceCount, 2);
        EXPECT_EQ(s.materialCount, 1);
        EXPECT_EQ(s.objects[0].nameView(), "ABCDEFGHIJKLMNOP") << "the painter keeps 16 bytes of a name";
        EXPECT_EQ(s.cornerUV[1][0], kMap * 3 / 4) << "V turned back";
        EXPECT_EQ(s.corner[2][1], 3);
        EXPECT_FLOAT_EQ(model->box.maximum()[0], 10.0f) << "vertices are not centred yet";
        EXPECT_EQ(s.faceMaterial[1], 1);
        EXPECT_EQ(s.faceFlags[0], 7);
        if (kind == link::HostKind::SoftImage) {
            EXPECT_EQ(model->normals, NormalRule::Given);
            EXPECT_FLOAT_EQ(s.cornerNormal[5][0], 1.0f);
        } else {
            EXPECT_EQ(model->normals, NormalRule::SmoothingGroupsGivenFaces) << "corner normals are made from the face normals";
            EXPECT_FLOAT_EQ(s.faceNormalZ[0], 1.0f);
        }
        const Material& m = s.materials[1];
        EXPECT_EQ(m.nameView(), "Brick");
        EXPECT_EQ(m.diffuse, 0x00102030u);
        EXPECT_EQ(s.materials[0].nameView(), "Default") << "material 0 stays the default";
        // Colour goes to slot 0 and Opacity to slot 2, each with its file name and image.
        const CDIB* c = m.slotImages[static_cast<int>(MapSlotIndex::Colour)][0].get();
        ASSERT_TRUE(c && m.slot(MapSlotIndex::Colour).inUse());
        EXPECT_EQ(m.slot(MapSlotIndex::Colour).fileName(), "BRICK.TGA");
        // Byte 3 of row 0 is the first byte of the second pixel, the fourth colour byte sent.
        EXPECT_EQ(c->row(0)[3], 4) << "rows copied as received";
        const CDIB* o = m.slotImages[static_cast<int>(MapSlotIndex::Opacity)][0].get();
        ASSERT_TRUE(o && m.slot(MapSlotIndex::Opacity).inUse());
        ASSERT_EQ(o->height(), 2);
        // The grey level in all three channels, as production expects of a map image.
        EXPECT_EQ(o->row(1)[0], 200);
        // Checking the first and last channel of the pixel shows the grey level was copied across.
        EXPECT_EQ(o->row(1)[2], 200);
        EXPECT_FALSE(m.slot(MapSlotIndex::Bump).inUse());
    }
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
} // namespace daub
