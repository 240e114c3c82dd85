/*
 * Converts a scene returned by the general model library into the program's own scene arrays,
 * refusing with a reason any scene whose counts, indices or arrays do not hold together.
 * importAssimpFile and importAssimpMemory check the input size, configure an importer and pass its
 * scene to readWith, which hands a complete scene to convertAssimpScene. Conversion runs in
 * passes: collectInstances flattens the node tree into mesh instances with world transforms,
 * countMesh checks and counts each mesh's triangles, and the totals are checked against the
 * limits. Only then does allocateSceneArrays run, so the copying passes index the arrays by those
 * counts without checking again; a non-finite vertex position is the one refusal made after
 * allocation.
 */
#include "io/import_assimp.h"

#include "io/import_3ds.h"
#include "model/map_types.h"
#include "platform/image_library.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace daub {

namespace fs = std::filesystem;

namespace {

// Nodes a scene may have before it is taken for a damaged one (a cycle, or a
// hierarchy no model needs).
constexpr std::size_t kMaxNodes = std::size_t{1} << 20;
// The longest name a map slot keeps.
constexpr std::size_t kSlotNameLength = 123;

// Triangulate splits polygons, SortByPType (with the removal set in configure) drops points and
// lines, and JoinIdenticalVertices merges duplicate vertices before conversion sees them.
constexpr unsigned kReadSteps = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_JoinIdenticalVertices;

// One mesh reference of one node; the node supplies the object's name, and world is the product of
// the transforms from the root down to that node.
struct Instance {
    const aiNode* node;
    const aiMesh* mesh;
    aiMatrix4x4 world;
};

// Counts made once by countMesh and reused for allocation and for each object's face and vertex
// ranges.
struct Counted {
    std::uint64_t faces = 0;    // triangles of the mesh
    std::uint64_t vertices = 0;
};

// Builds a refusal reason such as "too many faces: 9000000, at most 8388608".
std::string tooMany(std::string_view what, std::uint64_t count, std::uint64_t most)
{
    return "too many " + std::string(what) + ": " + std::to_string(count) + ", at most " + std::to_string(most);
}

bool finite(const aiVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The triangles of a mesh whose corners all name vertices of the mesh; anything else
// (points, lines, a face the library left unsplit) is dropped. Null when the mesh's
// arrays do not hold what its counts say.
std::optional<Counted> countMesh(const aiMesh& mesh)
{
    // Only faces with exactly three indices are counted; the copying loop in convertAssimpScene
    // skips the same faces, so the faces written match the faces allocated.
    Counted c;
    if (mesh.mNumVertices > 0 && !mesh.mVertices)
        return std::nullopt;
    if (mesh.mNumFaces > 0 && !mesh.mFaces)
        return std::nullopt;
    c.vertices = mesh.mNumVertices;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3)
            continue;
        if (!face.mIndices)
            return std::nullopt;
        // Every corner is checked against mNumVertices here, which lets the copying loop read
        // positions, normals and texture coordinates by these indices unchecked.
        for (unsigned k = 0; k < 3; ++k)
            if (face.mIndices[k] >= mesh.mNumVertices)
                return std::nullopt;
        ++c.faces;
    }
    return c;
}

bool hasTextureCoordinates(const aiMesh& mesh)
{
    // The first coordinate set is used only when it has at least U and V.
    return mesh.mTextureCoords[0] != nullptr && mesh.mNumUVComponents[0] >= 2;
}

// Every mesh reference of every node, depth first in node order, with the node's
// world transform. Fails on a reference to a mesh that is not there.
bool collectInstances(const aiScene& scene, std::vector<Instance>& out)
{
    // A scene without a root node yields no instances and is not refused.
    if (!scene.mRootNode)
        return true;
    if (scene.mNumMeshes > 0 && !scene.mMeshes)
        return false;
    struct Pending {
        const aiNode* node;
        aiMatrix4x4 parent;
    };
    // Iterative depth-first walk with an explicit stack, so a deep hierarchy cannot exhaust the
    // call stack.
    std::vector<Pending> stack{{scene.mRootNode, aiMatrix4x4()}};
    std::unordered_set<const aiNode*> visited;
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        // A node met twice makes the hierarchy a graph with a cycle or a shared branch.
        if (!p.node || visited.size() >= kMaxNodes || !visited.insert(p.node).second)
            return false;
        // The parent's accumulated transform is applied after this node's own, giving the node's
        // world transform.
        const aiMatrix4x4 world = p.parent * p.node->mTransformation;
        if (p.node->mNumMeshes > 0 && !p.node->mMeshes)
            return false;
        for (unsigned i = 0; i < p.node->mNumMeshes; ++i) {
            const unsigned m = p.node->mMeshes[i];
            if (m >= scene.mNumMeshes || !scene.mMeshes[m])
                return false;
            out.push_back({p.node, scene.mMeshes[m], world});
        }
        if (p.node->mNumChildren > 0 && !p.node->mChildren)
            return false;
        // Reversed, so the first child is taken next.
        for (unsigned c = p.node->mNumChildren; c-- > 0;)
            stack.push_back({p.node->mChildren[c], world});
    }
    return true;
}

std::uint8_t unitToByte(float v)
{
    // NaN and infinities give 0; everything else is clamped to 0..1 and truncated, e.g. 0.7 gives
    // 178.
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// An embedded texture named by a material: "*N" is the N-th of the scene's, any other
// name one whose file name it is (as FBX files embed them).
const aiTexture* embeddedTexture(const aiScene& scene, const std::string& name)
{
    if (scene.mNumTextures == 0 || !scene.mTextures)
        return nullptr;
    // Example: "*1" in a scene of two textures returns mTextures[1]; "*1x" or "*5" returns null,
    // since the number must end the name and be in range. A lone "*" falls through to the
    // file-name search.
    if (name.size() > 1 && name[0] == '*') {
        char* end = nullptr;
        const unsigned long n = std::strtoul(name.c_str() + 1, &end, 10);
        if (end && *end == '\0' && n < scene.mNumTextures)
            return scene.mTextures[n];
        return nullptr;
    }
    for (unsigned i = 0; i < scene.mNumTextures; ++i) {
        const aiTexture* t = scene.mTextures[i];
        if (t && t->mFilename.length > 0 && name == t->mFilename.C_Str())
            return t;
    }
    return nullptr;
}

// The texture's pixels as a colour map; null when they cannot be read.
std::unique_ptr<CDIB> decodeEmbedded(const aiTexture& texture)
{
    if (!texture.pcData)
        return nullptr;
    // A height of 0 marks a compressed image held in memory; otherwise pcData holds mWidth x
    // mHeight raw texels.
    if (texture.mHeight == 0) {
        // A whole image file held in memory, mWidth bytes long.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(texture.pcData);
        auto plane = ImageLibrary().loadPlane(std::span(bytes, texture.mWidth), PlaneKind::Colour);
        if (!plane.ok())
            return nullptr;
        return std::make_unique<CDIB>(plane.take());
    }
    // Each side is capped at 32768 before the int casts and the colour image is created.
    constexpr unsigned kMaxSide = 1u << 15;
    if (texture.mWidth == 0 || texture.mWidth > kMaxSide || texture.mHeight > kMaxSide)
        return nullptr;
    auto image = std::make_unique<CDIB>();
    const int w = static_cast<int>(texture.mWidth);
    const int h = static_cast<int>(texture.mHeight);
    if (!image->createColour(w, h))
        return nullptr;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image->row(y);
        const aiTexel* in = texture.pcData + static_cast<std::size_t>(y) * texture.mWidth;
        for (int x = 0; x < w; ++x) {
            // Each pixel is written as three bytes in blue, green, red order.
            row[3 * x] = in[x].b;
            row[3 * x + 1] = in[x].g;
            row[3 * x + 2] = in[x].r;
        }
    }
    return image;
}

// The first texture of the first of the kinds that has one.
std::optional<std::string> textureOf(const aiMaterial& material, std::initializer_list<aiTextureType> kinds)
{
    // The kinds are tried in order of preference; the first with a texture whose path is non-empty
    // wins.
    for (aiTextureType kind : kinds) {
        if (material.GetTextureCount(kind) == 0)
            continue;
        aiString path;
        if (material.GetTexture(kind, 0, &path) == aiReturn_SUCCESS && path.length > 0)
            return std::string(path.C_Str());
    }
    return std::nullopt;
}

void fillMaterial(Material& out, const aiMaterial& in, const aiScene& scene)
{
    aiString name;
    if (in.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS)
        out.setName(name.C_Str());
    // A material with neither a base nor a diffuse colour stays mid grey.
    aiColor4D diffuse(0.7f, 0.7f, 0.7f, 1.0f);
    if (in.Get(AI_MATKEY_BASE_COLOR, diffuse) != aiReturn_SUCCESS)
        in.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    // Packed 0xRRGGBB, one byte per channel from unitToByte.
    out.diffuse = (std::uint32_t{unitToByte(diffuse.r)} << 16) | (std::uint32_t{unitToByte(diffuse.g)} << 8) |
                  unitToByte(diffuse.b);
    float opacity = 1.0f;
    in.Get(AI_MATKEY_OPACITY, opacity);
    // Fully opaque gives transparency 0; opacity 0.25 gives unitToByte(0.75) = 191.
    out.transparency = unitToByte(1.0f - opacity);
    // Shininess exponents run to about 100 in most files; strength defaults to full.
    float shininess = 0.0f;
    float strength = 1.0f;
    in.Get(AI_MATKEY_SHININESS, shininess);
    in.Get(AI_MATKEY_SHININESS_STRENGTH, strength);
    // Exponent over 100 in the high byte, strength in the low byte; shininess 50 with strength 1
    // gives 127 << 8 | 255 = 32767.
    out.shininess = static_cast<std::uint16_t>((unitToByte(shininess / 100.0f) << 8) | unitToByte(strength));
    int twoSided = 0;
    in.Get(AI_MATKEY_TWOSIDED, twoSided);
    out.twoSided = twoSided != 0 ? 1 : 0;

    struct Kind {
        MapSlotIndex slot;
        std::initializer_list<aiTextureType> kinds;
    };
    const Kind kinds[] = {
        {MapSlotIndex::Colour, {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}},
        {MapSlotIndex::SelfIllum, {aiTextureType_EMISSION_COLOR, aiTextureType_EMISSIVE}},
        {MapSlotIndex::Opacity, {aiTextureType_OPACITY}},
        {MapSlotIndex::Bump, {aiTextureType_HEIGHT, aiTextureType_DISPLACEMENT}},
        {MapSlotIndex::Shininess, {aiTextureType_SPECULAR, aiTextureType_SHININESS}},
    };
    for (const Kind& k : kinds) {
        const auto path = textureOf(in, k.kinds);
        if (!path)
            continue;
        MapSlot& slot = out.slot(k.slot);
        // A texture found in the scene is decoded now; if decoding fails the slot is left as it
        // was rather than naming a file that does not exist.
        if (const aiTexture* texture = embeddedTexture(scene, *path)) {
            // Decoded now: there is no file for the map search to find.
            auto image = decodeEmbedded(*texture);
            if (!image)
                continue;
            // The embedded texture's own file name is shown when it has one, else the material's
            // reference; both are cut to kSlotNameLength characters.
            const std::string shown = texture->mFilename.length > 0 ? texture->mFilename.C_Str() : *path;
            slot.setFileName(std::string_view(shown).substr(0, kSlotNameLength));
            out.slotImages[static_cast<std::size_t>(k.slot)][0] = std::move(image);
        } else {
            slot.setFileName(std::string_view(*path).substr(0, kSlotNameLength));
        }
    }
}

// ok stays false and allocFailure None, so the caller reports only the reason.
AssimpImport refused(std::string reason)
{
    AssimpImport r;
    r.reason = std::move(reason);
    return r;
}

} // namespace

AssimpImport convertAssimpScene(const aiScene& in)
{
    std::vector<Instance> instances;
    if (!collectInstances(in, instances))
        return refused("the file's node hierarchy is damaged");
    if (in.mNumMaterials > kMaxImportMaterials)
        return refused(tooMany("materials", in.mNumMaterials, kMaxImportMaterials));
    if (in.mNumMaterials > 0 && !in.mMaterials)
        return refused("the file's materials are damaged");

    std::uint64_t faces = 0;
    std::uint64_t vertices = 0;
    std::vector<Counted> counts;
    counts.reserve(instances.size());
    bool allHaveNormals = true;
    for (const Instance& i : instances) {
        const auto c = countMesh(*i.mesh);
        if (!c)
            return refused("a mesh's faces name vertices it does not have");
        counts.push_back(*c);
        faces += c->faces;
        vertices += c->vertices;
        if (faces > kMaxImportFaces)
            return refused(tooMany("faces", faces, kMaxImportFaces));
        if (vertices > kMaxImportVertices)
            return refused(tooMany("vertices", vertices, kMaxImportVertices));
        if (c->faces > 0 && !i.mesh->mNormals)
            allHaveNormals = false;
        // With no materials at all, index 0 is still accepted; such faces get material 0 below.
        if (i.mesh->mMaterialIndex >= std::max(in.mNumMaterials, 1u))
            return refused("a mesh names a material that is not there");
    }
    // Object indices must fit the scene's 32-bit counts; faces and vertices are already held to
    // 2^23 above.
    if (instances.size() > static_cast<std::size_t>(INT32_MAX))
        return refused(tooMany("objects", instances.size(), INT32_MAX));
    // Only materials some face uses become scene materials (the library adds a default
    // one of its own to some formats), in the file's order.
    std::vector<std::int16_t> materialOf(in.mNumMaterials, 0);
    std::int32_t materialCount = 0;
    for (std::size_t n = 0; n < instances.size(); ++n) {
        const unsigned m = instances[n].mesh->mMaterialIndex;
        if (counts[n].faces > 0 && m < in.mNumMaterials)
            materialOf[m] = 1;
    }
    for (std::int16_t& m : materialOf)
        m = m ? static_cast<std::int16_t>(++materialCount) : std::int16_t{0};

    AssimpImport result;
    Scene& scene = result.model.scene;
    scene.objectCount = static_cast<std::int32_t>(instances.size());
    scene.vertexCount = static_cast<std::int32_t>(vertices);
    scene.faceCount = static_cast<std::int32_t>(faces);
    scene.materialCount = materialCount;
    // Nothing has been written to the scene before this, so a failed allocation returns a result
    // with only the failure and reason set.
    result.allocFailure = allocateSceneArrays(scene, false);
    if (result.allocFailure != AllocFailure::None) {
        result.reason = "not enough memory for the model";
        return result;
    }
    for (unsigned m = 0; m < in.mNumMaterials; ++m)
        if (materialOf[m] > 0 && in.mMaterials[m])
            fillMaterial(scene.materials[static_cast<std::size_t>(materialOf[m])], *in.mMaterials[m], in);

    std::uint32_t firstFace = 0;
    std::uint32_t firstVertex = 0;
    for (std::size_t n = 0; n < instances.size(); ++n) {
        const aiMesh& mesh = *instances[n].mesh;
        const aiMatrix4x4& world = instances[n].world;
        // The inverse transpose of the upper 3x3 keeps normals perpendicular to their surfaces
        // when the world transform scales unevenly.
        const aiMatrix3x3 normalMatrix = aiMatrix3x3(world).Inverse().Transpose();
        SceneObject& object = scene.objects[n];
        object.vertexCount = static_cast<std::uint32_t>(counts[n].vertices);
        object.faceCount = static_cast<std::uint32_t>(counts[n].faces);
        object.firstFace = firstFace;
        // Objects take consecutive face and vertex ranges in instance order, and corner indices
        // below add firstVertex to address the shared vertex arrays.
        object.firstVertex = firstVertex;
        const bool textured = hasTextureCoordinates(mesh);
        object.flags = textured ? kObjectHasTexture : 0;
        // The node's name is preferred; the mesh's name is used when the node has none.
        const aiString& name = instances[n].node->mName.length > 0 ? instances[n].node->mName : mesh.mName;
        object.setName(name.C_Str());

        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D p = world * mesh.mVertices[v];
            if (!finite(p))
                return refused("a vertex position is not a number");
            const std::size_t at = firstVertex + v;
            // Right-handed y-up to our space: z turns round, as for our other formats.
            scene.modelX[at] = p.x;
            scene.modelY[at] = p.y;
            // The same negated z is applied to the box, so the box describes the stored positions.
            scene.modelZ[at] = -p.z;
            result.model.box.include(p.x, p.y, -p.z);
        }
        std::uint32_t at = firstFace;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // Same filter as countMesh, keeping at in step with the counted faces.
            if (face.mNumIndices != 3)
                continue;
            for (int k = 0; k < 3; ++k) {
                const unsigned index = face.mIndices[k];
                scene.corner[static_cast<std::size_t>(k)][at] = static_cast<std::int32_t>(firstVertex + index);
                if (textured) {
                    const aiVector3D& t = mesh.mTextureCoords[0][index];
                    scene.cornerUV[static_cast<std::size_t>(2 * k)][at] = textureToFixed(t.x);
                    scene.cornerUV[static_cast<std::size_t>(2 * k + 1)][at] = textureToFixed(t.y);
                }
                if (allHaveNormals) {
                    aiVector3D normal = normalMatrix * mesh.mNormals[index];
                    const float length = normal.Length();
                    // A normal that transforms to zero length or a non-finite value is replaced by
                    // straight up rather than divided.
                    if (!finite(normal) || !(length > 0.0f))
                        normal = aiVector3D(0.0f, 1.0f, 0.0f);
                    else
                        normal /= length;
                    scene.cornerNormal[static_cast<std::size_t>(3 * k)][at] = normal.x;
                    scene.cornerNormal[static_cast<std::size_t>(3 * k + 1)][at] = normal.y;
                    // Normals take the same z negation as positions so they stay consistent with
                    // the flipped geometry.
                    scene.cornerNormal[static_cast<std::size_t>(3 * k + 2)][at] = -normal.z;
                }
            }
            // Without the file's normals every face of an object is smoothed with its
            // neighbours, as one smoothing group.
            scene.faceSmoothing[at] = 1;
            // Meshes with faces always marked their material, so this gives a non-zero scene
            // material whenever the file has materials.
            scene.faceMaterial[at] = mesh.mMaterialIndex < in.mNumMaterials ? materialOf[mesh.mMaterialIndex] : 0;
            ++at;
        }
        firstFace = at;
        firstVertex += mesh.mNumVertices;
    }
    // When any mesh with faces lacks normals, no corner normals were written and the installer
    // computes them from the smoothing groups set above.
    result.model.normals = allHaveNormals ? NormalRule::GivenCorners : NormalRule::SmoothingGroups;
    result.ok = true;
    return result;
}

namespace {

AssimpImport readWith(Assimp::Importer& importer, const aiScene* scene)
{
    // A null scene means the library failed; its own error text becomes the reason.
    if (!scene)
        return refused(importer.GetErrorString());
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)
        return refused("the file holds no complete model");
    return convertAssimpScene(*scene);
}

void configure(Assimp::Importer& importer)
{
    // Must run before reading: it tells SortByPType to remove point and line primitives from the
    // scene entirely.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

} // namespace

AssimpImport importAssimpFile(const fs::path& path)
{
    std::error_code ec;
    // The size is checked before the library reads anything, so an oversized file is refused
    // without being loaded.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return refused(ec.message());
    if (size > kMaxModelFileBytes)
        return refused("the file is " + std::to_string(size) + " bytes long, at most " +
                       std::to_string(kMaxModelFileBytes) + " can be read");
    Assimp::Importer importer;
    configure(importer);
    return readWith(importer, importer.ReadFile(path.string(), kReadSteps));
}

AssimpImport importAssimpMemory(std::span<const std::uint8_t> bytes, std::string_view hint)
{
    if (bytes.size() > kMaxModelFileBytes)
        return refused("the model is too large to be read");
    Assimp::Importer importer;
    configure(importer);
    // The hint is copied into a string because the library takes a NUL-terminated extension.
    const std::string format(hint);
    return readWith(importer, importer.ReadFileFromMemory(bytes.data(), bytes.size(), kReadSteps, format.c_str()));
}

} // namespace daub
