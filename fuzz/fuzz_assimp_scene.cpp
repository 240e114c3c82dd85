// Feeds scenes built from arbitrary bytes to the conversion of what the general model
// library returns: counts, corner indices, material indices, node references, UV and
// normal arrays, positions that are not numbers and embedded textures of any size.
// The library itself is not fuzzed here; our conversion must not trust its output.
// A crash or sanitizer report is a finding; a refusal is the expected outcome, and a
// scene that is accepted must be safe to draw.
#include "io/import_assimp.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Hands out the input bytes in order and returns 0 once they run out, so an input of any length
// still builds a whole scene.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Gives 0 to most. For example, upTo(12) on byte 200 gives 200 % 13 = 5.
    unsigned upTo(unsigned most) { return byte() % (most + 1); }
    // Joins four bytes, high byte first, and reinterprets them as a float, so NaN, infinities and
    // denormals all reach the conversion.
    float number()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = bits << 8 | byte();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The library's scene frees what it points to with delete and delete[]: arrays are
// handed over in that form.
template <typename T>
T* handOver(std::size_t count)
{
    // make_unique<T[]> value-initialises the elements; release then gives up ownership, so the
    // scene's own delete[] is the only free.
    return std::make_unique<T[]>(count).release();
}

aiMesh* makeMesh(Bytes& in)
{
    auto mesh = std::make_unique<aiMesh>();
    // Up to 12 vertices, while face indices run up to 14, so corners that point past the vertex
    // array happen often.
    mesh->mNumVertices = in.upTo(12);
    mesh->mVertices = mesh->mNumVertices ? handOver<aiVector3D>(mesh->mNumVertices) : nullptr;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        mesh->mVertices[v] = aiVector3D(in.number(), in.number(), in.number());
    if (in.byte() & 1) {
        // With zero vertices the normal pointer stays null even when the flag asks for normals.
        mesh->mNormals = mesh->mNumVertices ? handOver<aiVector3D>(mesh->mNumVertices) : nullptr;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            mesh->mNormals[v] = aiVector3D(in.number(), in.number(), in.number());
    }
    if (in.byte() & 1) {
        mesh->mTextureCoords[0] = mesh->mNumVertices ? handOver<aiVector3D>(mesh->mNumVertices) : nullptr;
        // The component count (0 to 3) is chosen apart from the data; every coordinate is written
        // with z = 0.
        mesh->mNumUVComponents[0] = in.upTo(3);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            mesh->mTextureCoords[0][v] = aiVector3D(in.number(), in.number(), 0.0f);
    }
    mesh->mNumFaces = in.upTo(12);
    mesh->mFaces = mesh->mNumFaces ? handOver<aiFace>(mesh->mNumFaces) : nullptr;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        // Faces get 0 to 4 corners, so empty, point, line, triangle and quad faces all occur.
        face.mNumIndices = in.upTo(4);
        face.mIndices = face.mNumIndices ? handOver<unsigned>(face.mNumIndices) : nullptr;
        for (unsigned k = 0; k < face.mNumIndices; ++k)
            face.mIndices[k] = in.upTo(14);
    }
    // Up to 4, while the scene holds at most 3 materials, so the index can name a material that is
    // not there.
    mesh->mMaterialIndex = in.upTo(4);
    return mesh.release();
}

aiMaterial* makeMaterial(Bytes& in)
{
    auto material = std::make_unique<aiMaterial>();
    const aiColor4D colour(in.number(), in.number(), in.number(), 1.0f);
    material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    const float opacity = in.number();
    material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    if (in.byte() & 1) {
        // The "*" names pick an embedded texture by index in the library's convention; the list
        // holds a valid-looking index, out-of-range, empty and negative forms, and a plain file
        // name.
        const char* names[] = {"*0", "*1", "*9", "*", "brick.png", "*-1"};
        const aiString name(names[in.upTo(5)]);
        material->AddProperty(&name, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
    }
    return material.release();
}

aiTexture* makeTexture(Bytes& in)
{
    auto texture = std::make_unique<aiTexture>();
    texture->mWidth = in.upTo(8);
    texture->mHeight = in.upTo(3);
    // A compressed texture is mWidth bytes; a raw one mWidth x mHeight texels.
    const std::size_t texels = texture->mHeight == 0 ? (texture->mWidth + 3) / 4 : texture->mWidth * texture->mHeight;
    // For example, a compressed texture with mWidth 5 gets (5 + 3) / 4 = 2 texels, which is 8
    // bytes and covers the 5.
    texture->pcData = texels ? handOver<aiTexel>(texels) : nullptr;
    for (std::size_t i = 0; i < texels; ++i)
        texture->pcData[i] = aiTexel{in.byte(), in.byte(), in.byte(), in.byte()};
    return texture.release();
}

aiNode* makeNode(Bytes& in, int depth)
{
    auto node = std::make_unique<aiNode>("node");
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            node->mTransformation[i][j] = (in.byte() & 3) == 0 ? in.number() : (i == j ? 1.0f : 0.0f);
    node->mNumMeshes = in.upTo(3);
    node->mMeshes = node->mNumMeshes ? handOver<unsigned>(node->mNumMeshes) : nullptr;
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        node->mMeshes[i] = in.upTo(4);
    // Children stop at depth 3, so a tree has at most 1 + 2 + 4 + 8 = 15 nodes.
    node->mNumChildren = depth < 3 ? in.upTo(2) : 0;
    node->mChildren = node->mNumChildren ? handOver<aiNode*>(node->mNumChildren) : nullptr;
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        node->mChildren[i] = makeNode(in, depth + 1);
        // The child's back pointer refers to this node, which owns it through mChildren.
        node->mChildren[i]->mParent = node.get();
    }
    return node.release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    // Built on the stack, so its destructor frees everything handed over when the call returns.
    aiScene scene;
    scene.mNumMeshes = in.upTo(3);
    scene.mMeshes = scene.mNumMeshes ? handOver<aiMesh*>(scene.mNumMeshes) : nullptr;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        scene.mMeshes[i] = makeMesh(in);
    scene.mNumMaterials = in.upTo(3);
    scene.mMaterials = scene.mNumMaterials ? handOver<aiMaterial*>(scene.mNumMaterials) : nullptr;
    for (unsigned i = 0; i < scene.mNumMaterials; ++i)
        scene.mMaterials[i] = makeMaterial(in);
    scene.mNumTextures = in.upTo(2);
    scene.mTextures = scene.mNumTextures ? handOver<aiTexture*>(scene.mNumTextures) : nullptr;
    for (unsigned i = 0; i < scene.mNumTextures; ++i)
        scene.mTextures[i] = makeTexture(in);
    scene.mRootNode = makeNode(in, 0);

    const daub::AssimpImport r = daub::convertAssimpScene(scene);
    if (r.ok) {
        const daub::Scene& s = r.model.scene;
        // For an accepted scene, every face's corner indices are checked against the vertex count
        // and its material index against 0 and materialCount; a trap is reported as a finding.
        for (std::int32_t f = 0; f < s.faceCount; ++f) {
            for (const auto& corner : s.corner)
                if (corner[static_cast<std::size_t>(f)] < 0 || corner[static_cast<std::size_t>(f)] >= s.vertexCount)
                    __builtin_trap();
            const std::int16_t m = s.faceMaterial[static_cast<std::size_t>(f)];
            if (m < 0 || m > s.materialCount)
                __builtin_trap();
        }
    }
    return 0;
}
