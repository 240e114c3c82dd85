/*
 * Checks that a scene in the asset library's in-memory form becomes the program's Scene, and that
 * model files read through the library arrive the same way. The helpers build library scenes by
 * hand and allocate every array with new[], so the aiScene destructor frees them as it would a
 * loaded scene. HierarchyScene is the fixture that both the conversion test and the refusal test
 * start from. The file tests write their inputs into a temporary directory and go through
 * importAssimpFile, so they also cover the library's parsing and the size limit applied before it.
 */
#include "io/import_assimp.h"
#include "io/model_formats.h"
#include "platform/image_library.h"
#include "tests/support/temp_dir.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace daub {
namespace {

namespace fs = std::filesystem;

// ---- Scenes built in memory, as the library would return them ---------------------
// The library's scene owns its arrays and frees them with delete[]; these helpers
// hand it arrays made the same way.

aiMesh* triangleMesh(std::vector<aiVector3D> points, std::vector<std::array<unsigned, 3>> faces, unsigned material)
{
    // Builds a triangle-only mesh with one face per index triple. The indices are not checked
    // against the points here, so the refusal test can later make one point past the vertices.
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned>(points.size());
    mesh->mVertices = new aiVector3D[points.size()];
    std::copy(points.begin(), points.end(), mesh->mVertices);
    mesh->mNumFaces = static_cast<unsigned>(faces.size());
    mesh->mFaces = new aiFace[faces.size()];
    for (std::size_t f = 0; f < faces.size(); ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        // Each face owns its own three-index array, because aiFace frees mIndices itself; sharing
        // one array between faces would free it twice.
        mesh->mFaces[f].mIndices = new unsigned[3]{faces[f][0], faces[f][1], faces[f][2]};
    }
    mesh->mMaterialIndex = material;
    return mesh;
}

// Two components per coordinate, so the set is read as plain UVs and z is ignored. The caller must
// pass exactly one UV per vertex of the mesh, since nothing here checks the count.
void addUVs(aiMesh& mesh, unsigned set, std::vector<aiVector3D> uvs)
{
    mesh.mTextureCoords[set] = new aiVector3D[uvs.size()];
    std::copy(uvs.begin(), uvs.end(), mesh.mTextureCoords[set]);
    mesh.mNumUVComponents[set] = 2;
}

// The mesh numbers are indices into the scene's mMeshes. An empty list still gets a zero-length
// new[] array, which the node can free like any other.
aiNode* node(const char* name, aiMatrix4x4 transform, std::vector<unsigned> meshes)
{
    auto* n = new aiNode(name);
    n->mTransformation = transform;
    n->mNumMeshes = static_cast<unsigned>(meshes.size());
    n->mMeshes = new unsigned[meshes.size()];
    std::copy(meshes.begin(), meshes.end(), n->mMeshes);
    return n;
}

void addChildren(aiNode& parent, std::vector<aiNode*> children)
{
    parent.mNumChildren = static_cast<unsigned>(children.size());
    parent.mChildren = new aiNode*[children.size()];
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Back-links are set as in a loaded scene, so the tree reads the same walked up or down.
        children[i]->mParent = &parent;
        parent.mChildren[i] = children[i];
    }
}

// A material with only a name and a diffuse colour, the two properties the conversion test reads
// back.
aiMaterial* namedMaterial(const char* name, aiColor3D diffuse)
{
    auto* m = new aiMaterial;
    const aiString n(name);
    m->AddProperty(&n, AI_MATKEY_NAME);
    m->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    return m;
}

// The scene takes over the meshes and frees them with itself.
void setMeshes(aiScene& scene, std::vector<aiMesh*> meshes)
{
    scene.mNumMeshes = static_cast<unsigned>(meshes.size());
    scene.mMeshes = new aiMesh*[meshes.size()];
    std::copy(meshes.begin(), meshes.end(), scene.mMeshes);
}

// Same ownership as setMeshes; a mesh's mMaterialIndex counts from 0 in this array.
void setMaterials(aiScene& scene, std::vector<aiMaterial*> materials)
{
    scene.mNumMaterials = static_cast<unsigned>(materials.size());
    scene.mMaterials = new aiMaterial*[materials.size()];
    std::copy(materials.begin(), materials.end(), scene.mMaterials);
}

// Wraps the library's out-parameter form so a transform can be written inline.
aiMatrix4x4 translation(float x, float y, float z)
{
    aiMatrix4x4 m;
    aiMatrix4x4::Translation(aiVector3D(x, y, z), m);
    return m;
}

// Two instances of one triangle under a moved parent, a second UV set, and a
// material no face uses ahead of the one the faces use.
struct HierarchyScene {
    // Destroying the struct destroys the scene, and with it every array the helpers allocated.
    aiScene scene;
    HierarchyScene()
    {
        // Material index 1 skips the unused material at index 0, so the conversion must drop index
        // 0 and renumber.
        aiMesh* tri = triangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 1);
        addUVs(*tri, 0, {{0.25f, 0.5f, 0}, {1.5f, -0.25f, 0}, {0, 1, 0}});
        // A second UV set of all 9s: if it leaked into the result, the UV checks would see 9 ×
        // 65536 = 589824 instead of the first set's values.
        addUVs(*tri, 1, {{9, 9, 0}, {9, 9, 0}, {9, 9, 0}});
        setMeshes(scene, {tri});
        setMaterials(scene, {namedMaterial("Unused", {1, 1, 1}), namedMaterial("Brick", {0.8f, 0.4f, 0.2f})});
        // The mesh-less root carries +10 in z, which both children inherit; first adds nothing,
        // second adds +5 in x, and both show mesh 0.
        scene.mRootNode = node("root", translation(0, 0, 10), {});
        aiNode* first = node("first", aiMatrix4x4(), {0});
        aiNode* second = node("second", translation(5, 0, 0), {0});
        addChildren(*scene.mRootNode, {first, second});
    }
};

TEST(AssimpConversion, NodesBecomeObjectsInOrderWithWorldTransformsUVsAndUsedMaterials)
{
    HierarchyScene h;
    AssimpImport r = convertAssimpScene(h.scene);
    ASSERT_TRUE(r.ok) << r.reason;
    const Scene& s = r.model.scene;
    ASSERT_EQ(s.objectCount, 2);
    EXPECT_EQ(s.objects[0].nameView(), "first");
    EXPECT_EQ(s.objects[1].nameView(), "second");
    EXPECT_EQ(s.vertexCount, 6);
    EXPECT_EQ(s.faceCount, 2);
    // The two instances are laid end to end. Each copy of the triangle brings 3 vertices and 1
    // face, so the second object starts at vertex 3 and face 1.
    EXPECT_EQ(s.objects[1].firstVertex, 3u);
    EXPECT_EQ(s.objects[1].firstFace, 1u);
    // kObjectHasTexture comes from the mesh having a first UV set.
    EXPECT_EQ(s.objects[0].flags, kObjectHasTexture);

    // World space, z turned round: the root's +10 in z is -10 here; the second copy
    // also moved 5 in x.
    EXPECT_FLOAT_EQ(s.modelZ[0], -10.0f);
    // Vertex 4 is the second copy's (1, 0, 0): 1 plus the parent's 5 gives 6.
    EXPECT_FLOAT_EQ(s.modelX[4], 6.0f);
    EXPECT_FLOAT_EQ(s.modelZ[4], -10.0f);
    // corner is indexed [corner][face]. Face 1 belongs to the second copy, so its corners are face
    // 0's 0 and 2 shifted by 3.
    EXPECT_EQ(s.corner[0][1], 3);
    EXPECT_EQ(s.corner[2][1], 5);

    // The first UV set, 16.16 as stored, outside 0..1 kept (maps repeat).
    EXPECT_EQ(s.cornerUV[0][0], 16384);
    // U and V alternate per corner, 2c for corner c's U and 2c + 1 for its V. Corner 0 is (0.25,
    // 0.5): 0.25 × 65536 = 16384 and 0.5 × 65536 = 32768.
    EXPECT_EQ(s.cornerUV[1][0], 32768);
    // Corner 1's (1.5, -0.25) comes through unwrapped, as 98304 and -16384.
    EXPECT_EQ(s.cornerUV[2][0], 98304);
    EXPECT_EQ(s.cornerUV[3][0], -16384);
    // Corner 2 of face 1 has V = 1, that is 65536, from the first set and not the 9s.
    EXPECT_EQ(s.cornerUV[5][1], 65536);

    // Only the used material, renumbered from 1.
    ASSERT_EQ(s.materialCount, 1);
    // The used material lands in slot 1, and materialCount does not count slot 0.
    EXPECT_EQ(s.materials[1].nameView(), "Brick");
    // Diffuse is packed 8 bits per channel as 0xRRGGBB from the 0..1 floats: 0.8, 0.4 and 0.2 of
    // 255 are 204, 102 and 51, that is CC, 66 and 33.
    EXPECT_EQ(s.materials[1].diffuse, 0xCC6633u);
    EXPECT_EQ(s.faceMaterial[0], 1);
    EXPECT_EQ(s.faceMaterial[1], 1);
    // No normals in the mesh: computed on install, every face of an object smoothed.
    EXPECT_EQ(r.model.normals, NormalRule::SmoothingGroups);
    // The whole object shares smoothing group bit 1.
    EXPECT_EQ(s.faceSmoothing[0], 1u);
}

TEST(AssimpConversion, GivenNormalsAreTurnedIntoOurSpaceAndKept)
{
    aiScene scene;
    aiMesh* tri = triangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0);
    // Normals of length 2, 1 and 0: the first must come out normalised, and the last exercises the
    // zero case.
    tri->mNormals = new aiVector3D[3]{{0, 0, 2}, {0, 0, 1}, {0, 0, 0}};
    setMeshes(scene, {tri});
    setMaterials(scene, {namedMaterial("Only", {1, 1, 1})});
    aiMatrix4x4 turn; // a quarter turn about y: +z becomes +x
    aiMatrix4x4::RotationY(static_cast<float>(M_PI / 2), turn);
    // The root itself holds the mesh, so its rotation is the whole world transform.
    scene.mRootNode = node("root", turn, {0});
    AssimpImport r = convertAssimpScene(scene);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.model.normals, NormalRule::GivenCorners);
    const Scene& s = r.model.scene;
    // cornerNormal is indexed [3 × corner + axis][face]. (0, 0, 2) normalises to (0, 0, 1), the
    // turn makes it (1, 0, 0), and flipping z leaves x at 1. Index 7 below is corner 2's y.
    EXPECT_NEAR(s.cornerNormal[0][0], 1.0f, 1e-6f); // normalised and turned
    EXPECT_NEAR(s.cornerNormal[2][0], 0.0f, 1e-6f);
    // A zero normal in the file cannot light anything: it points up instead.
    EXPECT_FLOAT_EQ(s.cornerNormal[7][0], 1.0f);
    // No UV set: the object loads, unpaintable.
    EXPECT_EQ(s.objects[0].flags, 0);
}

// What the library returns is checked, not trusted.
TEST(AssimpConversion, ScenesThatDoNotHoldTogetherAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        void (*damage)(aiScene&);
        const char* reason;
    };
    // Each damage breaks one rule the conversion checks: index 3 into three vertices, mesh 7 of
    // one, material 2 of two, a NaN coordinate, and a cycle through the root.
    const Case cases[] = {
        {"a corner past the mesh's vertices", [](aiScene& s) { s.mMeshes[0]->mFaces[0].mIndices[2] = 3; },
         "a mesh's faces name vertices it does not have"},
        {"a node naming a mesh that is not there", [](aiScene& s) { s.mRootNode->mChildren[0]->mMeshes[0] = 7; },
         "the file's node hierarchy is damaged"},
        {"a material index past the materials", [](aiScene& s) { s.mMeshes[0]->mMaterialIndex = 2; },
         "a mesh names a material that is not there"},
        {"a vertex that is not a number", [](aiScene& s) { s.mMeshes[0]->mVertices[1].y = NAN; },
         "a vertex position is not a number"},
        {"a node that is its own child",
         [](aiScene& s) { s.mRootNode->mChildren[1] = s.mRootNode; },
         "the file's node hierarchy is damaged"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so every damage is seen on its own.
        HierarchyScene h;
        // Remembered before the damage, so the cycle case can put the real child back at the end
        // of its iteration.
        aiNode* second = h.scene.mRootNode->mChildren[1];
        c.damage(h.scene);
        const AssimpImport r = convertAssimpScene(h.scene);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        if (h.scene.mRootNode->mChildren[1] != second) {
            // Undo the cycle before the scene frees its nodes.
            h.scene.mRootNode->mChildren[1] = second;
        }
    }
}

// ---- Files read through the library -------------------------------------------------

std::vector<std::uint8_t> pngBytes(int width, int height)
{
    // A 24-bit image whose second and third bytes grow by 20 with y and x, so the pixels of a
    // small image differ. Past 12 in either direction the values would wrap.
    CDIB image;
    image.createColour(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* t = image.row(y) + 3 * x;
            t[0] = 10;
            t[1] = static_cast<std::uint8_t>(y * 20);
            t[2] = static_cast<std::uint8_t>(x * 20);
        }
    ImageLibrary library;
    auto imported = library.importBitmap(image);
    auto bytes = library.encode(imported.value(), ImageFormat::Png);
    return bytes.take();
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three input bytes make one 24-bit group and four output digits, and a short last group is
    // padded with '='. The 92-byte buffer gives 30 full groups plus 2 bytes, which end as three
    // digits and one '='.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

void appendFloats(std::vector<std::uint8_t>& out, std::initializer_list<float> values)
{
    for (float v : values) {
        std::uint8_t b[4];
        std::memcpy(b, &v, 4); // glTF buffers are little-endian, as this machine
        out.insert(out.end(), b, b + 4);
    }
}

// A quad (two triangles) in one glTF file: positions, UVs and indices in a data-URI
// buffer, the base colour texture a data-URI PNG (the library embeds it).
std::string quadGltf()
{
    std::vector<std::uint8_t> buffer;
    appendFloats(buffer, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});   // 48 bytes of positions
    appendFloats(buffer, {0, 0, 1, 0, 1, 1, 0, 1});               // 32 bytes of UVs
    // Each index is written as two bytes, low byte first; all values are under 256, so the high
    // byte is 0.
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3})                    // 12 bytes of indices
        buffer.insert(buffer.end(), {static_cast<std::uint8_t>(i), 0});
    // The JSON's byte figures must match what was appended: byteLength is 48 + 32 + 12 = 92, and
    // the views start at 0, 48 and 80. The accessors declare 4 positions, 4 UVs and 6 indices.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Panel","mesh":0,"translation":[0,2,0]}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"name":"Painted","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],
"images":[{"uri":"data:image/png;base64,)" +
           base64(pngBytes(4, 2)) + R"("}],
"buffers":[{"byteLength":92,"uri":"data:application/octet-stream;base64,)" +
           base64(buffer) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

TEST(AssimpFiles, ObjQuadIsSplitAndItsMtlNamesTheMap)
{
    test::TempDir dir;
    // One four-cornered face with shared vt/vn indices, and a material file with a colour map in a
    // subdirectory and a bump map.
    test::writeFile(dir / "quad.obj", "mtllib quad.mtl\no Plane\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nv -1 0 -1\n"
                                      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 1 0\nusemtl Brick\n"
                                      "f 1/1/1 2/2/1 3/3/1 4/4/1\n");
    test::writeFile(dir / "quad.mtl", "newmtl Brick\nKd 0.8 0.4 0.2\nmap_Kd maps/brick.png\nmap_bump bumps.png\n");
    AssimpImport r = importAssimpFile(dir / "quad.obj");
    ASSERT_TRUE(r.ok) << r.reason;
    const Scene& s = r.model.scene;
    // The quad becomes two triangles that share its four vertices.
    EXPECT_EQ(s.faceCount, 2);
    EXPECT_EQ(s.vertexCount, 4);
    EXPECT_EQ(s.objects[0].nameView(), "Plane");
    ASSERT_EQ(s.materialCount, 1); // not the library's own default material
    EXPECT_EQ(s.materials[1].slot(MapSlotIndex::Colour).fileName(), "maps/brick.png");
    // Map file names are kept as written in the material file, subdirectory included.
    EXPECT_EQ(s.materials[1].slot(MapSlotIndex::Bump).fileName(), "bumps.png");
    EXPECT_EQ(r.model.normals, NormalRule::GivenCorners);
    // Corner 0's normal y, from vn 0 1 0.
    EXPECT_FLOAT_EQ(s.cornerNormal[1][0], 1.0f);
}

TEST(AssimpFiles, GltfEmbeddedTextureIsDecodedIntoTheColourSlot)
{
    test::TempDir dir;
    test::writeFile(dir / "panel.gltf", quadGltf());
    AssimpImport r = importAssimpFile(dir / "panel.gltf");
    ASSERT_TRUE(r.ok) << r.reason;
    const Scene& s = r.model.scene;
    EXPECT_EQ(s.objects[0].nameView(), "Panel");
    EXPECT_EQ(s.faceCount, 2);
    // Vertex 2 is (1, 1, 0); the node's translation of 2 in y makes its y 3.
    EXPECT_FLOAT_EQ(s.modelY[2], 3.0f); // the node's translation applied
    // The first image of the Colour slot, decoded from the embedded PNG; 4 by 2 matches
    // pngBytes(4, 2).
    const CDIB* map = s.materials[1].slotImages[static_cast<int>(MapSlotIndex::Colour)][0].get();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->width(), 4);
    EXPECT_EQ(map->height(), 2);
    // glTF's V runs down the image; the library turns it up, as our other formats.
    EXPECT_EQ(s.cornerUV[1][0], 65536); // (0, 0) in glTF is V = 1 here
}

TEST(AssimpFiles, DamagedAndOversizedFilesAreRefusedWithTheirReason)
{
    test::TempDir dir;
    // Only the presence of a reason is checked, since its wording comes from the library.
    test::writeFile(dir / "junk.glb", "glTF this is not");
    AssimpImport r = importAssimpFile(dir / "junk.glb");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.empty());

    // A sparse file that claims more than can be read is refused before reading.
    {
        std::ofstream big(dir / "huge.obj", std::ios::binary);
        // Seeking to kMaxModelFileBytes and writing one byte gives a file of kMaxModelFileBytes +
        // 1 bytes, most of them never written.
        big.seekp(static_cast<std::streamoff>(kMaxModelFileBytes));
        big.put('\n');
    }
    r = importAssimpFile(dir / "huge.obj");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("at most"), std::string::npos) << r.reason;
}

TEST(AssimpFiles, FormatsTableSendsTodaysFormatsToTheLibrary)
{
    // Extensions match regardless of case, as "b.GLTF" shows.
    for (const char* name : {"a.obj", "b.GLTF", "c.glb", "d.fbx", "e.dae", "f.ply", "g.stl"})
        EXPECT_TRUE(readsThroughAssimp(modelFormatOf(name))) << name;
    // These must not be routed to the library.
    for (const char* name : {"a.3ds", "b.prj", "c.lwo", "d.dwk"})
        EXPECT_FALSE(readsThroughAssimp(modelFormatOf(name))) << name;
}

} // namespace
} // namespace daub
