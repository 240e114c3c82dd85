// A model sent through the link arrives as the same scene the painter makes when it
// opens the file itself, allowing for what the link changes on the way: the tile
// shift of texture coordinates and normals computed from world-space vertices.

#include "app/link_scene.h"
#include "app/model_import.h"
#include "hosts/host_scene.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <cmath>

namespace daub {
namespace {

// Sample models and their maps are read from the source tree, whose root the build supplies as
// DAUB_SOURCE_DIR.
const std::filesystem::path kSamples = std::filesystem::path(DAUB_SOURCE_DIR) / "samples";

// The scene the painter builds from what the host wrote into a block.
void receiveThroughBlock(const HostScene& sent, link::HostKind kind, Session& painter)
{
    // The block is sized by meshBlockSize for this mesh, so the writer below is expected to fill
    // it without a fault.
    std::vector<std::uint8_t> block(link::meshBlockSize(sent.mesh).value());
    ASSERT_EQ(link::writeMeshBlock(sent.mesh, block, 0xFFFF0000u), link::LinkFault::None);
    // The checker gets the bytes exactly as written and the same tag value as the writer; the
    // model is then built from the block the checker returns, not from the raw bytes.
    const link::MeshCheck checked = link::checkMeshBlock(block, 0xFFFF0000u);
    ASSERT_EQ(checked.fault, link::LinkFault::None);
    auto model = modelFromLink(checked.block, kind, painter.ui());
    ASSERT_TRUE(model);
    // The received model is installed under the name "3D Scene", and the test reads the painter's
    // scene from there afterwards.
    installModel(painter, std::move(*model), "3D Scene");
}

TEST(HostScene, ModelsArriveAsThePainterWouldOpenThem)
{
    // Two files and two host kinds give four runs, each named in the trace.
    for (const char* file : {"teapot.3ds", "vase.lwo"}) {
        for (const link::HostKind kind : {link::HostKind::Max, link::HostKind::SoftImage}) {
            SCOPED_TRACE(std::string(file) + (kind == link::HostKind::Max ? " as max" : " as softimage"));
            // Each side has its own scripted UI, and the painter and the direct import have their
            // own sessions.
            test::ScriptedUi hostUi, painterUi, directUi;
            std::string reason;
            const auto sent = hostSceneOfModel(kSamples / file, kind, hostUi, reason);
            ASSERT_TRUE(sent) << reason;
            Session painter(painterUi);
            receiveThroughBlock(*sent, kind, painter);
            Session direct(directUi);
            ASSERT_TRUE(importModelFile(direct, kSamples / file).ok);

            const Scene& a = painter.scene;
            const Scene& b = direct.scene;
            // The counts must match first, because the loops below index the direct scene with the
            // painter scene's sizes.
            ASSERT_EQ(a.objectCount, b.objectCount);
            ASSERT_EQ(a.vertexCount, b.vertexCount);
            ASSERT_EQ(a.faceCount, b.faceCount);
            ASSERT_EQ(a.materialCount, b.materialCount);
            EXPECT_FLOAT_EQ(a.view.modelScale, b.view.modelScale);
            for (std::size_t i = 0; i < a.objects.size(); ++i) {
                EXPECT_EQ(a.objects[i].nameView(), b.objects[i].nameView());
                EXPECT_EQ(a.objects[i].faceCount, b.objects[i].faceCount);
                // Only the two low bits of the directly imported flags are expected on the
                // received object.
                EXPECT_EQ(a.objects[i].flags, b.objects[i].flags & 3);
            }
            for (std::size_t v = 0; v < static_cast<std::size_t>(a.vertexCount); ++v) {
                ASSERT_FLOAT_EQ(a.modelX[v], b.modelX[v]) << v;
                ASSERT_FLOAT_EQ(a.modelY[v], b.modelY[v]) << v;
                ASSERT_FLOAT_EQ(a.modelZ[v], b.modelZ[v]) << v;
            }
            for (std::size_t f = 0; f < static_cast<std::size_t>(a.faceCount); ++f) {
                // U of corner k sits in row 2k and V in row 2k + 1. The reference values are
                // shifted as the link shifts tiles, and the received ones must match that exactly.
                std::int32_t u[3], v[3];
                for (std::size_t k = 0; k < 3; ++k) {
                    u[k] = b.cornerUV[2 * k][f];
                    v[k] = b.cornerUV[2 * k + 1][f];
                    ASSERT_EQ(a.corner[k][f], b.corner[k][f]);
                }
                shiftFaceTile(u, v);
                for (std::size_t k = 0; k < 3; ++k) {
                    ASSERT_EQ(a.cornerUV[2 * k][f], u[k]) << "face " << f;
                    ASSERT_EQ(a.cornerUV[2 * k + 1][f], v[k]) << "face " << f;
                }
                ASSERT_EQ(a.faceMaterial[f], b.faceMaterial[f]);
                ASSERT_EQ(a.faceSmoothing[f], b.faceSmoothing[f]);
                // Normals from world-space rather than centred vertices differ only in rounding
                // (and for a Lightwave object sent as MAX, whose corners are smoothed by groups).
                if (kind == link::HostKind::SoftImage || std::string(file) != "vase.lwo") {
                    for (std::size_t k = 0; k < 9; ++k)
                        ASSERT_NEAR(a.cornerNormal[k][f], b.cornerNormal[k][f], 1e-3) << "face " << f;
                }
            }
            // Material 0 is not compared; names and diffuse colours are checked from material 1
            // on.
            for (std::size_t m = 1; m < a.materials.size(); ++m) {
                EXPECT_EQ(a.materials[m].nameView(), b.materials[m].nameView());
                EXPECT_EQ(a.materials[m].diffuse, b.materials[m].diffuse);
            }
        }
    }
}

TEST(HostScene, MapsGoAsPixelsAndNamesAreCut)
{
    test::ScriptedUi ui;
    std::string reason;
    const auto sent = hostSceneOfModel(kSamples / "teapot.3ds", link::HostKind::Max, ui, reason);
    ASSERT_TRUE(sent) << reason;
    int maps = 0;
    // Each present map must have a name of at most 13 characters and exactly width x height x
    // bytes per pixel of data, for example 12288 bytes for a 64 x 64 map at 24 bits.
    for (const auto& m : sent->mesh.materials)
        for (const auto& map : m.maps)
            if (map.present) {
                ++maps;
                EXPECT_LE(map.fileName.size(), 13u);
                EXPECT_EQ(map.pixels.size(),
                          static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height) * (map.bitsPerPixel / 8));
            }
    EXPECT_GT(maps, 0) << "the teapot's brick and checker maps are found beside it";

    // An image file is refused, with a reason that says it is not a model file.
    EXPECT_FALSE(hostSceneOfModel(kSamples / "BRICK.PNG", link::HostKind::Max, ui, reason));
    EXPECT_NE(reason.find("not a model file"), std::string::npos) << reason;

    // The kind of map adds a suffix and .png. In the second case the slash and the space become
    // underscores, and a leading underscore is added.
    EXPECT_EQ(returnedMapFileName("Brick", link::LinkMapKind::Colour), "Brick_colour.png");
    EXPECT_EQ(returnedMapFileName("../a b", link::LinkMapKind::SelfIllum), "_.._a_b_self_illumination.png");
}

} // namespace
} // namespace daub
