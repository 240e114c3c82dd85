// 3D Studio import: objects, faces, materials and normalisation from small files
// built here, writer variations, and the real files made with the original tool.

#include "session/session.h"
#include "io/import_3ds.h"
#include "app/model_import.h"
#include "tests/support/chunk_writer.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "model/normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace daub {
namespace {

using test::FixtureMaterial;
using test::FixtureMesh;
using test::FixtureStyle;

struct Loaded {
    test::ScriptedUi ui;
    Session session{ui};
    Import3dsResult result;
    Scene& scene() { return session.scene; }
};

void load(Loaded& l, const std::vector<std::uint8_t>& bytes)
{
    l.session.prefs.useUndo = 0;
    l.session.freeScene();
    l.result = import3ds(bytes, l.ui);
    if (l.result.ok)
        installModel(l.session, std::move(l.result.model), {});
}

// Mesh "Left": a textured, smoothed quad of two faces; mesh "Right": a hidden
// prism of 6 vertices without texture vertices or smoothing data.
std::vector<FixtureMesh> twoMeshes()
{
    FixtureMesh left;
    left.name = "Left";
    left.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 2, 6}, {0, 2, 6}};
    left.faces = {{0, 1, 2, 7}, {0, 2, 3, 0x0403}};
    // 0.3 x 65536 = 19660.8 and -0.3 x 65536 = -19660.8 truncate toward zero.
    left.uvs = {{0.3f, 1.5f}, {-0.3f, 0.0f}, {1.0f, 0.25f}, {0.0f, 1.0f}};
    left.smoothing = {1, 0x80000001u};
    left.groups = {{"RED", {1}}};

    FixtureMesh right;
    right.name = "Right";
    right.hidden = true;
    right.vertices = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 2, 2}, {2, 1, 2}};
    right.faces = {{0, 1, 2}, {3, 4, 5}};
    right.groups = {{"Default", {0}}};
    return {left, right};
}

std::vector<FixtureMaterial> twoMaterials()
{
    FixtureMaterial red;
    red.name = "RED";
    red.diffuse = {1.0f, 0.5f, 0.2f};
    red.shininess = 0.5f;
    red.shininessStrength = 0.3f;
    red.transparency = 0.25f;
    red.selfIllumination = 1.0f;
    red.twoSided = true;
    red.textureMap = "BRICK.TGA";
    red.bumpMap = "AVERYLONGMAPNAME.TGA";
    FixtureMaterial own;
    own.name = "Default"; // the file's own, which beats the default material
    own.diffuse = {0.0f, 0.0f, 1.0f};
    return {red, own};
}

TEST(Import3ds, ObjectsGetRunningOffsetsFlagsAndSwappedAxes)
{
    Loaded l;
    load(l, test::build3ds(twoMeshes(), twoMaterials()));
    ASSERT_TRUE(l.result.ok);
    const Scene& s = l.scene();
    ASSERT_EQ(s.objectCount, 2);
    EXPECT_EQ(s.vertexCount, 10);
    EXPECT_EQ(s.faceCount, 4);
    EXPECT_EQ(s.materialCount, 2);

    const SceneObject& left = s.objects[0];
    const SceneObject& right = s.objects[1];
    EXPECT_EQ(left.nameView(), "Left");
    EXPECT_EQ(left.firstVertex, 0u);
    EXPECT_EQ(left.firstFace, 0u);
    EXPECT_EQ(left.flags, kObjectHasTexture);
    EXPECT_EQ(right.nameView(), "Right");
    EXPECT_EQ(right.vertexCount, 6u);
    EXPECT_EQ(right.firstVertex, 4u);
    EXPECT_EQ(right.firstFace, 2u);
    EXPECT_EQ(right.flags, kObjectHidden);

    // The second mesh's corners are raised by its first vertex.
    EXPECT_EQ(s.corner[0][2], 4);
    EXPECT_EQ(s.corner[1][3], 8);
    EXPECT_EQ(s.corner[2][3], 9);
    EXPECT_EQ(s.faceFlags[0], 7);
    EXPECT_EQ(s.faceFlags[1], 0x0403);

    // Box over all 10 vertices (model axes): x 0..4, y (file z) 0..6, z (file y)
    // 0..2; its centre (2, 3, 1) is subtracted. File vertex 2 = (4, 2, 6).
    EXPECT_FLOAT_EQ(s.modelX[2], 4.0f - 2.0f);
    EXPECT_FLOAT_EQ(s.modelY[2], 6.0f - 3.0f);
    EXPECT_FLOAT_EQ(s.modelZ[2], 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(s.view.modelScale, 32000.0f / std::sqrt(16.0f + 36.0f + 4.0f));
}

TEST(Import3ds, TextureCoordinatesSmoothingAndFaceMaterials)
{
    Loaded l;
    load(l, test::build3ds(twoMeshes(), twoMaterials()));
    ASSERT_TRUE(l.result.ok);
    const Scene& s = l.scene();
    // Face 0 = vertices (0, 1, 2): U(a), V(a), U(b), V(b), U(c), V(c).
    const std::int32_t expected[6] = {19660, 98304, -19660, 0, 65536, 16384};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.cornerUV[i][0], expected[i]) << "value " << i;
    EXPECT_EQ(s.faceSmoothing[0], 1u);
    EXPECT_EQ(s.faceSmoothing[1], 0x80000001u);
    // The untextured, unsmoothed mesh reads as 0 there.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.cornerUV[i][3], 0);
    EXPECT_EQ(s.faceSmoothing[3], 0u);

    // Face 0 is in no group; face 1 in RED; face 2 names "Default", which the
    // file defines itself as material 2; face 3 in no group.
    EXPECT_EQ(s.faceMaterial[0], 0);
    EXPECT_EQ(s.faceMaterial[1], 1);
    EXPECT_EQ(s.faceMaterial[2], 2);
    EXPECT_EQ(s.faceMaterial[3], 0);
}

TEST(Import3ds, MaterialValuesTruncateAndMapNamesKeepThirteenCharacters)
{
    Loaded l;
    load(l, test::build3ds(twoMeshes(), twoMaterials()));
    ASSERT_TRUE(l.result.ok);
    const Material& red = l.scene().materials[1];
    EXPECT_EQ(red.nameView(), "RED");
    // 0.5 x 255 = 127.5 and 0.2 x 255 = 51.0 truncate to 127 and 51.
    EXPECT_EQ(red.diffuse, 0xFF7F33u);
    // Shininess 50 % -> 127 in the high byte, strength 30 % -> 76.5 -> 76 low.
    EXPECT_EQ(red.shininess, (127 << 8) | 76);
    EXPECT_EQ(red.transparency, 63); // 63.75
    EXPECT_EQ(red.selfIllumination, 255);
    EXPECT_EQ(red.shading, 3);
    EXPECT_EQ(red.twoSided, 1);
    EXPECT_EQ(red.selfIlluminated, 0);
    EXPECT_EQ(red.slot(MapSlotIndex::Colour).fileName(), "BRICK.TGA");
    EXPECT_EQ(red.slot(MapSlotIndex::Bump).fileName(), "AVERYLONGMAPN");
    EXPECT_EQ(red.slot(MapSlotIndex::Opacity).fileName(), "");
    EXPECT_FALSE(red.slot(MapSlotIndex::Colour).inUse());
    EXPECT_EQ(l.scene().materials[0].nameView(), "Default");
    EXPECT_EQ(l.scene().materials[0].diffuse, 0xFFFFFFu);
}

TEST(Import3ds, FractionConversionTruncatesAndSaturates)
{
    struct Case {
        float fraction;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 0},    {1.0f, 255},       {0.5f, 127}, {0.999f, 254},
        // Odd writers store percentages beyond 100 or below 0: clamp, not wrap.
        {1.5f, 255},  {-0.2f, 0},        {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fractionToByte(c.fraction), c.expected) << c.fraction;
    EXPECT_EQ(textureToFixed(-0.3f), -19660);
    EXPECT_EQ(textureToFixed(1e30f), INT32_MAX);
    EXPECT_EQ(textureToFixed(NAN), 0);
}

TEST(Import3ds, WriterVariationsGiveTheSameScene)
{
    // Byte or float colours, integer or float percentages, material order, version,
    // viewport, keyframer and unknown chunks, and the project-file root: one scene.
    const FixtureStyle styles[] = {
        {true, false, false, false, false},
        {false, true, true, false, false},
        {false, false, false, true, true},
        {true, true, true, true, true},
    };
    Loaded reference;
    load(reference, test::build3ds(twoMeshes(), twoMaterials()));
    ASSERT_TRUE(reference.result.ok);
    const Scene& r = reference.scene();
    for (const FixtureStyle& style : styles) {
        SCOPED_TRACE(testing::Message() << "project " << style.project << " bytes " << style.byteColour
                                        << " float% " << style.floatPercent << " extras " << style.extraSections);
        Loaded l;
        load(l, test::build3ds(twoMeshes(), twoMaterials(), style));
        ASSERT_TRUE(l.result.ok);
        const Scene& s = l.scene();
        ASSERT_EQ(s.materialCount, r.materialCount);
        for (int m = 0; m <= s.materialCount; ++m) {
            EXPECT_EQ(s.materials[m].nameView(), r.materials[m].nameView());
            EXPECT_EQ(s.materials[m].shininess, r.materials[m].shininess);
            EXPECT_EQ(s.materials[m].transparency, r.materials[m].transparency);
            EXPECT_EQ(s.materials[m].slot(MapSlotIndex::Colour).fileName(),
                      r.materials[m].slot(MapSlotIndex::Colour).fileName());
        }
        // Byte colours are the float ones rounded to bytes: 0.5 -> 128, not 127.
        EXPECT_EQ(s.materials[1].diffuse, style.byteColour ? 0xFF8033u : 0xFF7F33u);
        EXPECT_EQ(s.faceMaterial, r.faceMaterial);
        EXPECT_EQ(s.corner, r.corner);
        EXPECT_EQ(s.cornerUV, r.cornerUV);
        EXPECT_EQ(s.modelY, r.modelY);
    }
}

TEST(Import3ds, FullSixteenCharacterNamesAreKept)
{
    auto meshes = twoMeshes();
    auto materials = twoMaterials();
    meshes[0].name = "ABCDEFGHIJKLMNOP";
    materials[0].name = "QRSTUVWXYZ012345";
    meshes[0].groups = {{"QRSTUVWXYZ012345", {0, 1}}};
    Loaded l;
    load(l, test::build3ds(meshes, materials));
    ASSERT_TRUE(l.result.ok);
    EXPECT_EQ(l.scene().objects[0].nameView(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(l.scene().materials[1].nameView(), "QRSTUVWXYZ012345");
    EXPECT_EQ(l.scene().faceMaterial[0], 1);
}

TEST(Import3ds, GroupNamingAnUndefinedMaterialFailsWithItsMessage)
{
    auto meshes = twoMeshes();
    meshes[1].groups = {{"GHOST", {1}}};
    Loaded l;
    load(l, test::build3ds(meshes, twoMaterials()));
    EXPECT_FALSE(l.result.ok);
    EXPECT_TRUE(l.result.toolkitErrors.empty());
    EXPECT_EQ(l.ui.messageTexts(), std::vector<std::string>{"GHOST  -  Eeep!  No definition in Mesh file!"});
}

TEST(Import3ds, SinglePointModelKeepsScaleOne)
{
    FixtureMesh dot;
    dot.name = "Dot";
    dot.vertices = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    dot.faces = {{0, 1, 2}};
    Loaded l;
    load(l, test::build3ds({dot}, {}));
    ASSERT_TRUE(l.result.ok);
    EXPECT_EQ(l.scene().view.modelScale, 1.0f);
    EXPECT_EQ(l.scene().modelX[0], 0.0f);
    EXPECT_EQ(l.scene().materialCount, 0);
}

// The corpus: files made with the original tool in 1993, and eight files that
// share the .PRJ extension but are compiler project files (they start with the
// text "Turbo C Project"), which must be refused.
const char* const kForeignFiles[] = {
    "ALKU_ALKU.PRJ", "CREDITS_CRED.PRJ", "ENDSCRL_ENDSCRL.PRJ", "MAIN_PROT_CRYPT.PRJ",
    "PAM_ANIM.PRJ",  "PAM_PAM.PRJ",      "PANIC_SD.PRJ",        "PLZPART_PLZPART.PRJ",
};

bool isForeign(const std::string& name)
{
    for (const char* f : kForeignFiles) {
        if (name == f)
            return true;
    }
    return false;
}

TEST(Import3dsCorpus, EveryRealFileLoadsAndEveryForeignFileIsRefused)
{
    const std::filesystem::path dir = std::filesystem::path(DAUB_TEST_DATA_DIR) / "real-3ds";
    int loaded = 0;
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (modelFormatOf(entry.path()) == ModelFormat::Unknown)
            continue; // the note
        SCOPED_TRACE(name);
        test::ScriptedUi ui;
        Session session(ui);
        session.prefs.useUndo = 0;
        const ModelImportResult result = importModelFile(session, entry.path());
        if (isForeign(name)) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.toolkitErrors, std::vector<tds::ToolkitError>{tds::ToolkitError::InvalidChunk});
            EXPECT_TRUE(session.scene.empty());
            ++refused;
            continue;
        }
        ASSERT_TRUE(result.ok);
        const Scene& s = session.scene;
        EXPECT_GT(s.faceCount, 0);
        // Objects tile the face and vertex arrays in order.
        std::uint32_t faces = 0, vertices = 0;
        for (const SceneObject& o : s.objects) {
            EXPECT_EQ(o.firstFace, faces);
            EXPECT_EQ(o.firstVertex, vertices);
            faces += o.faceCount;
            vertices += o.vertexCount;
        }
        EXPECT_EQ(faces, static_cast<std::uint32_t>(s.faceCount));
        for (std::size_t f = 0; f < faces; ++f) {
            EXPECT_LE(s.faceMaterial[f], s.materialCount);
            EXPECT_TRUE(std::isfinite(s.faceNormalX[f]) && std::isfinite(s.cornerNormal[0][f]));
        }
        EXPECT_TRUE(ui.messages.empty());
        ++loaded;
    }
    EXPECT_EQ(loaded, 32);
    EXPECT_EQ(refused, 8);
}

TEST(Import3dsCorpus, KnownValuesOfOneRealFile)
{
    test::ScriptedUi ui;
    Session session(ui);
    ASSERT_TRUE(importModelFile(session, std::filesystem::path(DAUB_TEST_DATA_DIR) / "real-3ds" / "3DS_PASKA2.3DS").ok);
    const Scene& s = session.scene;
    ASSERT_EQ(s.objectCount, 3);
    EXPECT_EQ(s.objects[0].nameView(), "b1");
    EXPECT_EQ(s.objects[1].firstVertex, 142u);
    EXPECT_EQ(s.objects[1].firstFace, 238u);
    EXPECT_EQ(s.materials[1].nameView(), "BLUE");
    EXPECT_EQ(s.materials[1].diffuse, 2632527u);
    // The load shows its progress and the normals' status text.
    EXPECT_FALSE(ui.progressTitles.empty());
    EXPECT_FALSE(ui.progressValues.empty());
    ASSERT_FALSE(ui.statusTexts.empty());
    EXPECT_EQ(ui.statusTexts.back().rfind("Creating Normal Arrays for ", 0), 0u);
    EXPECT_TRUE(ui.statusTexts.back().ends_with("3DS_PASKA2.3DS  -  Please wait..."));
}

// The Open dialog's filter is made from the formats table; the per-format part must
// stay the program's own text, spacing included.
TEST(ModelFormats, OpenFilterListsAllSupportedFilesThenEachFormat)
{
    EXPECT_EQ(openFileFilter(),
              "All supported files (*.dwk;*.3ds;*.prj;*.lwo;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl) "
              "|*.dwk;*.3ds;*.prj;*.lwo;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl|"
              "Daubwerk Project Files (*.dwk) |*.dwk|3D Studio files (*.3ds) |*.3ds|3D Studio Projects (*.prj) |*.prj|"
              "Lightwave Objects (*.lwo)|*.lwo|Wavefront OBJ (*.obj)|*.obj|glTF 2.0 (*.gltf)|*.gltf|"
              "glTF 2.0 binary (*.glb)|*.glb|FBX (*.fbx)|*.fbx|Collada (*.dae)|*.dae|Stanford PLY (*.ply)|*.ply|"
              "STL (*.stl)|*.stl|All Files (*.*) |*.*||");
}

TEST(ModelImport, DispatchesByExtensionAndLeavesTheSceneEmptyOnFailure)
{
    EXPECT_EQ(modelFormatOf("a/b.3DS"), ModelFormat::Studio3ds);
    EXPECT_EQ(modelFormatOf("x.tar.prj"), ModelFormat::StudioProject);
    EXPECT_EQ(modelFormatOf("obj.LwO"), ModelFormat::Lightwave);
    EXPECT_EQ(modelFormatOf("dir.3ds/model"), ModelFormat::Unknown);

    test::TempDir dir;
    test::writeFile(dir / "ghost.3ds", [] {
        auto meshes = twoMeshes();
        meshes[0].groups = {{"GHOST", {0}}};
        const auto bytes = test::build3ds(meshes, {});
        return std::string(bytes.begin(), bytes.end());
    }());
    test::ScriptedUi ui;
    Session session(ui);
    const ModelImportResult result = importModelFile(session, dir / "ghost.3ds");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(session.scene.empty()); // the half-filled scene is discarded
    EXPECT_FALSE(importModelFile(session, dir / "model.obj").ok);
}

} // namespace
} // namespace daub
