/*
 * Checks the scene and file name, then turns every scene material into an aiMaterial (adding
 * embedded PNG textures for its Colour and Self Illumination layers) and every object into a node
 * with one mesh per material its faces use. Everything is built in unique_ptr vectors first, so an
 * early return frees it. Only at the end are the vectors released into raw arrays owned by a stack
 * aiScene, which frees them when it goes out of scope after the export. The texture and material
 * vectors keep the scene's order, so the indices that meshes and texture references store stay
 * valid.
 */
#include "io/export_gltf.h"

#include "model/map_types.h"
#include "platform/image_library.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace daub {

namespace {

// The library's scene owns what it points to and frees it with delete and delete[];
// its arrays are made here, once, in the form it expects.
template <typename T>
T** pointerArray(std::vector<std::unique_ptr<T>>& items)
{
    // The array is allocated before any item is released, so if the allocation throws, the vector
    // still owns every item; afterwards it holds only nulls and the caller owns the array.
    auto array = std::make_unique<T*[]>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        array[i] = items[i].release();
    return array.release();
}

template <typename T>
T* valueArray(const std::vector<T>& values)
{
    // The values are copied, so the source vector is left intact; an empty vector still yields a
    // non-null, zero-length array.
    auto array = std::make_unique<T[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array.release();
}

// A PNG of a layer image, held in the file as an embedded texture.
std::unique_ptr<aiTexture> pngTexture(const CDIB& image, std::string& error)
{
    // A failure sets error for the user and returns null, so the caller only has to pass the
    // message on.
    ImageLibrary library;
    auto imported = library.importBitmap(image);
    if (!imported.ok()) {
        error = "a layer image could not be converted";
        return nullptr;
    }
    auto png = library.encode(imported.value(), ImageFormat::Png);
    if (!png.ok()) {
        error = "a layer image could not be encoded as PNG";
        return nullptr;
    }
    const std::vector<std::uint8_t>& bytes = png.value();
    auto texture = std::make_unique<aiTexture>();
    // A height of zero tells the library that pcData holds a compressed file of mWidth bytes
    // rather than texels.
    texture->mWidth = static_cast<unsigned>(bytes.size());
    texture->mHeight = 0; // compressed: mWidth bytes of a file
    // pcData is typed as four-byte texels, so the byte count is rounded up: 10 PNG bytes need 3
    // texels (12 bytes), and the 2 spare bytes stay zero from value-initialisation.
    const std::size_t texels = (bytes.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel);
    auto data = std::make_unique<aiTexel[]>(texels);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    texture->pcData = data.release();
    std::strcpy(texture->achFormatHint, "png");
    return texture;
}

// Returns a material's first layer of the given map type only when the material is textured, has a
// layer, and that image passes imageFitsMap at 24 bits for Colour or 8 bits otherwise; any other
// case yields null and no texture.
const CDIB* rendererLayer(const Material& m, MapType type)
{
    const LayerStack& stack = m.stack(type);
    if (m.textured != 1 || stack.layerCount < 1)
        return nullptr;
    const CDIB* image = stack.images[0].get();
    if (!imageFitsMap(image, m, type == MapType::Colour ? 24 : 8))
        return nullptr;
    // A map type that is black all over adds nothing to the material (Self
    // Illumination where nothing glows).
    if (type != MapType::Colour) {
        // Each row of an 8-bit map is one byte per pixel; the scan stops at the first row holding
        // a non-zero byte.
        bool any = false;
        for (int y = 0; y < image->height() && !any; ++y) {
            const std::uint8_t* row = image->row(y);
            any = std::any_of(row, row + image->width(), [](std::uint8_t v) { return v != 0; });
        }
        if (!any)
            return nullptr;
    }
    return image;
}

// Collects the vertex arrays and triangles of one mesh, one material of one object; seen maps each
// corner key to the index its vertex was given.
struct MeshBuilder {
    std::vector<aiVector3D> positions;
    std::vector<aiVector3D> normals;
    std::vector<aiVector3D> uvs;
    std::vector<std::array<unsigned, 3>> triangles;
    // Position index, U, V and the normal's bits: corners equal in all share a vertex.
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t, float, float, float>, unsigned> seen;

    // Gives corner k (0..2) of the face a vertex index, reusing one already made for an equal key
    // and appending a new one otherwise.
    unsigned vertex(const Scene& s, std::int32_t face, int k)
    {
        const auto f = static_cast<std::size_t>(face);
        const std::int32_t v = s.corner[static_cast<std::size_t>(k)][f];
        const std::int32_t u = s.cornerUV[static_cast<std::size_t>(2 * k)][f];
        const std::int32_t t = s.cornerUV[static_cast<std::size_t>(2 * k + 1)][f];
        const float nx = s.cornerNormal[static_cast<std::size_t>(3 * k)][f];
        const float ny = s.cornerNormal[static_cast<std::size_t>(3 * k + 1)][f];
        const float nz = s.cornerNormal[static_cast<std::size_t>(3 * k + 2)][f];
        const auto key = std::make_tuple(v, u, t, nx, ny, nz);
        const auto found = seen.find(key);
        if (found != seen.end())
            return found->second;
        const auto at = static_cast<std::size_t>(v);
        // Our model space back to the right-handed y-up space of the file formats.
        positions.emplace_back(s.modelX[at], s.modelY[at], -s.modelZ[at]);
        normals.emplace_back(nx, ny, -nz);
        // Texture coordinates are 16.16 fixed point: 65536 becomes 1.0 and 32768 becomes 0.5.
        uvs.emplace_back(static_cast<float>(u) / 65536.0f, static_cast<float>(t) / 65536.0f, 0.0f);
        const auto index = static_cast<unsigned>(positions.size() - 1);
        seen.emplace(key, index);
        return index;
    }

    // Copies the collected arrays into a new aiMesh, giving each triangle its own three-index
    // array; the builder's vectors are not emptied.
    std::unique_ptr<aiMesh> take(unsigned material)
    {
        auto mesh = std::make_unique<aiMesh>();
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = material;
        mesh->mNumVertices = static_cast<unsigned>(positions.size());
        mesh->mVertices = valueArray(positions);
        mesh->mNormals = valueArray(normals);
        mesh->mTextureCoords[0] = valueArray(uvs);
        mesh->mNumUVComponents[0] = 2;
        mesh->mNumFaces = static_cast<unsigned>(triangles.size());
        auto faceArray = std::make_unique<aiFace[]>(triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            faceArray[i].mNumIndices = 3;
            faceArray[i].mIndices = valueArray(std::vector<unsigned>(triangles[i].begin(), triangles[i].end()));
        }
        mesh->mFaces = faceArray.release();
        return mesh;
    }
};

void addTexture(aiMaterial& material, aiTextureType type, unsigned index)
{
    // "*N" names embedded texture N of the scene, so the index passed must be the position that
    // texture takes in the texture vector.
    const aiString name("*" + std::to_string(index));
    material.AddProperty(&name, AI_MATKEY_TEXTURE(type, 0));
}

} // namespace

GltfExportResult exportGltf(const Scene& s, const std::filesystem::path& path)
{
    GltfExportResult result;
    // An empty scene is refused before any file is touched.
    if (s.empty()) {
        result.error = "no scene is open";
        return result;
    }
    // The extension is lowercased so that ".GLB" is accepted too; it also picks the exporter
    // format below.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".glb" && extension != ".gltf") {
        result.error = "the file name must end in .glb or .gltf";
        return result;
    }

    std::vector<std::unique_ptr<aiTexture>> textures;
    std::vector<std::unique_ptr<aiMaterial>> materials;
    // Materials are added in scene order, so aiMaterial k is scene material k, the number each
    // face stores.
    for (const Material& m : s.materials) {
        auto material = std::make_unique<aiMaterial>();
        const aiString name{std::string(m.nameView())};
        material->AddProperty(&name, AI_MATKEY_NAME);
        const CDIB* colour = rendererLayer(m, MapType::Colour);
        const CDIB* selfIllum = rendererLayer(m, MapType::SelfIllum);
        // The base colour multiplies the texture: white where there is one.
        aiColor4D base(1.0f, 1.0f, 1.0f, 1.0f);
        if (!colour) {
            // diffuse is packed 0x00RRGGBB: for example, 0x00FF8000 gives r 1.0, g 128/255 ≈ 0.502
            // and b 0.
            base.r = static_cast<float>((m.diffuse >> 16) & 0xFF) / 255.0f;
            base.g = static_cast<float>((m.diffuse >> 8) & 0xFF) / 255.0f;
            base.b = static_cast<float>(m.diffuse & 0xFF) / 255.0f;
        }
        // The same colour is set under both the base colour key and the diffuse key.
        material->AddProperty(&base, 1, AI_MATKEY_BASE_COLOR);
        material->AddProperty(&base, 1, AI_MATKEY_COLOR_DIFFUSE);
        if (colour) {
            auto texture = pngTexture(*colour, result.error);
            // Returns with the message pngTexture set; the textures and materials built so far are
            // freed by their unique_ptrs.
            if (!texture)
                return result;
            // Both texture references use the index the colour texture will take when it is pushed
            // on the next lines.
            addTexture(*material, aiTextureType_BASE_COLOR, static_cast<unsigned>(textures.size()));
            addTexture(*material, aiTextureType_DIFFUSE, static_cast<unsigned>(textures.size()));
            textures.push_back(std::move(texture));
        }
        if (selfIllum) {
            auto texture = pngTexture(*selfIllum, result.error);
            if (!texture)
                return result;
            const aiColor3D full(1.0f, 1.0f, 1.0f);
            material->AddProperty(&full, 1, AI_MATKEY_COLOR_EMISSIVE);
            addTexture(*material, aiTextureType_EMISSIVE, static_cast<unsigned>(textures.size()));
            textures.push_back(std::move(texture));
        }
        materials.push_back(std::move(material));
    }

    std::vector<std::unique_ptr<aiMesh>> meshes;
    std::vector<std::unique_ptr<aiNode>> nodes;
    for (const SceneObject& object : s.objects) {
        auto node = std::make_unique<aiNode>(std::string(object.nameView()));
        // A std::map keyed by face material, so an object's meshes come out in ascending material
        // order.
        std::map<std::int16_t, MeshBuilder> byMaterial;
        for (std::uint32_t f = 0; f < object.faceCount; ++f) {
            const auto face = static_cast<std::int32_t>(object.firstFace + f);
            // Faces that would run past the scene's face count end the object early.
            if (face >= s.faceCount)
                break;
            MeshBuilder& b = byMaterial[s.faceMaterial[static_cast<std::size_t>(face)]];
            b.triangles.push_back({b.vertex(s, face, 0), b.vertex(s, face, 1), b.vertex(s, face, 2)});
        }
        std::vector<unsigned> nodeMeshes;
        for (auto& [material, builder] : byMaterial) {
            // A node refers to meshes by their index in the scene-wide mesh array, which is the
            // size before this push.
            nodeMeshes.push_back(static_cast<unsigned>(meshes.size()));
            meshes.push_back(builder.take(static_cast<unsigned>(material)));
        }
        node->mNumMeshes = static_cast<unsigned>(nodeMeshes.size());
        node->mMeshes = valueArray(nodeMeshes);
        nodes.push_back(std::move(node));
    }

    aiScene scene;
    scene.mRootNode = std::make_unique<aiNode>("root").release(); // the scene frees it
    // Parents are set while the nodes are still owned here; pointerArray empties the vector on the
    // next lines.
    for (auto& node : nodes)
        node->mParent = scene.mRootNode;
    scene.mRootNode->mNumChildren = static_cast<unsigned>(nodes.size());
    scene.mRootNode->mChildren = pointerArray(nodes);
    scene.mNumMeshes = static_cast<unsigned>(meshes.size());
    scene.mMeshes = pointerArray(meshes);
    scene.mNumMaterials = static_cast<unsigned>(materials.size());
    scene.mMaterials = pointerArray(materials);
    scene.mNumTextures = static_cast<unsigned>(textures.size());
    scene.mTextures = pointerArray(textures);

    Assimp::Exporter exporter;
    // "glb2" writes one binary file and "gltf2" writes text with separate buffers.
    const char* format = extension == ".glb" ? "glb2" : "gltf2";
    if (exporter.Export(&scene, format, path.string()) != aiReturn_SUCCESS) {
        // The exporter's own message becomes the user's error.
        result.error = exporter.GetErrorString();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace daub
