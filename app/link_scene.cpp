/*
 * Converts a link mesh block into an ImportedModel. modelFromLink sizes the scene arrays from the
 * block's counts, then copies objects, vertices (growing the bounding box) and the per-face
 * corners, texture coordinates, normals and flags, and last the materials. Each face's V
 * coordinates are flipped, and then shiftFaceTile uses shiftAxis to move each axis by whole maps.
 * Present maps become 24-bit images through imageOfMap and are stored beside the matching slot,
 * which is marked in use for later layer production.
 */
#include "app/link_scene.h"

#include "model/texture_coords.h"
#include "model/ui_services.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace daub {

namespace {

// Where each of the block's five maps goes among the material's six slots.
constexpr MapSlotIndex kSlotOfLinkMap[link::kLinkMapCount] = {
    MapSlotIndex::Colour, MapSlotIndex::Opacity, MapSlotIndex::Bump, MapSlotIndex::Shininess, MapSlotIndex::SelfIllum,
};

// Moves all three values by one multiple of kWholeMap, added in 64 bits. With kWholeMap 65536,
// {70000, 140000, 80000} has low 70000 and shift -65536, giving {4464, 74464, 14464}. {-70000,
// -10000, -20000} has high -10000 and shift (10000 + 65535) / 65536 * 65536 = 65536, giving
// {-4464, 55536, 45536}. A face already straddling zero is left alone.
void shiftAxis(std::int32_t (&values)[3])
{
    const std::int64_t low = std::min({values[0], values[1], values[2]});
    const std::int64_t high = std::max({values[0], values[1], values[2]});
    std::int64_t shift = 0;
    if (low >= kWholeMap)
        shift = -(low / kWholeMap) * kWholeMap; // as many whole maps as keep all three at 0 or above
    else if (high < 0)
        shift = (-high + kWholeMap - 1) / kWholeMap * kWholeMap; // until the largest is 0 or above
    for (std::int32_t& value : values)
        value = static_cast<std::int32_t>(value + shift);
}

// Map images wait for layer production as 24-bit images, as images loaded from
// files do; a grey map's level goes into all three channels, which production's
// grey rule (the mean of the three) turns back into the same level.
std::unique_ptr<CDIB> imageOfMap(const link::LinkMap& map)
{
    auto image = std::make_unique<CDIB>();
    if (!image->createColour(map.width, map.height))
        return nullptr;
    const std::size_t width = static_cast<std::size_t>(map.width);
    const bool colour = map.bitsPerPixel == link::kColourBitsPerPixel;
    // A colour map row is width * 3 bytes copied as it is; a grey row is width bytes, one per
    // pixel.
    const std::size_t rowBytes = width * (colour ? 3 : 1);
    // Row i of the block is row i of the image: the host chose the order.
    for (int y = 0; y < map.height; ++y) {
        const std::uint8_t* from = map.pixels.data() + rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* to = image->row(y);
        if (colour) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, to += 3)
            to[0] = to[1] = to[2] = from[x];
    }
    return image;
}

} // namespace

void shiftFaceTile(std::int32_t (&u)[3], std::int32_t (&v)[3])
{
    shiftAxis(u);
    shiftAxis(v);
    // Runs after both shifts, so a value that a shift lands exactly on kWholeMap is clamped too;
    // only exact matches change.
    for (std::int32_t* axis : {u, v})
        for (int k = 0; k < 3; ++k)
            if (axis[k] == kWholeMap)
                axis[k] = kWholeMap - 1;
}

std::optional<ImportedModel> modelFromLink(const link::MeshBlockView& mesh, link::HostKind kind, UiServices& ui)
{
    ImportedModel model;
    Scene& scene = model.scene;
    scene.objectCount = static_cast<std::int32_t>(mesh.objects().size());
    scene.vertexCount = mesh.vertexCount();
    scene.faceCount = mesh.faceCount();
    scene.materialCount = static_cast<std::int32_t>(mesh.materials().size());
    // The arrays are sized from the counts set just above; a failure returns nullopt before
    // anything is copied.
    if (allocateSceneArrays(scene, false) != AllocFailure::None)
        return std::nullopt;

    for (std::size_t i = 0; i < mesh.objects().size(); ++i) {
        const link::LinkObject& from = mesh.objects()[i];
        SceneObject& to = scene.objects[i];
        to.vertexCount = from.vertexCount;
        to.faceCount = from.faceCount;
        to.firstFace = from.firstFace;
        to.firstVertex = from.firstVertex;
        to.setName(from.name);
        to.flags = from.flags;
    }

    for (std::size_t v = 0; v < static_cast<std::size_t>(mesh.vertexCount()); ++v) {
        scene.modelX[v] = mesh.vertex(0, v);
        scene.modelY[v] = mesh.vertex(1, v);
        scene.modelZ[v] = mesh.vertex(2, v);
        // The box gathers the raw extent; installModel does the centring.
        model.box.include(scene.modelX[v], scene.modelY[v], scene.modelZ[v]);
    }

    // Only a SoftImage host's nine corner normal components per face are copied. Other hosts get
    // normals computed from smoothing groups with the given face normals, as the NormalRule set
    // below tells installModel.
    const bool keepCornerNormals = kind == link::HostKind::SoftImage;
    for (std::size_t f = 0; f < static_cast<std::size_t>(mesh.faceCount()); ++f) {
        std::int32_t u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = mesh.cornerUV(2 * k, f);
            // Hosts send V flipped (measured from the bottom of the image); turn it back.
            v[k] = static_cast<std::int32_t>(static_cast<std::int64_t>(link::kLinkWholeMap) - mesh.cornerUV(2 * k + 1, f));
        }
        // The shift runs on the flipped V, so the flipped value, not the host's, decides the tile.
        shiftFaceTile(u, v);
        for (int k = 0; k < 3; ++k) {
            scene.cornerUV[static_cast<std::size_t>(2 * k)][f] = u[k];
            scene.cornerUV[static_cast<std::size_t>(2 * k + 1)][f] = v[k];
            scene.corner[static_cast<std::size_t>(k)][f] = mesh.corner(k, f);
        }
        scene.faceNormalX[f] = mesh.faceNormal(0, f);
        scene.faceNormalY[f] = mesh.faceNormal(1, f);
        scene.faceNormalZ[f] = mesh.faceNormal(2, f);
        if (keepCornerNormals)
            for (int k = 0; k < 9; ++k)
                scene.cornerNormal[static_cast<std::size_t>(k)][f] = mesh.cornerNormal(k, f);
        scene.faceFlags[f] = mesh.edgeFlags(f);
        scene.faceSmoothing[f] = mesh.smoothing(f);
        scene.faceMaterial[f] = static_cast<std::int16_t>(mesh.faceMaterial(f));
    }
    model.normals = keepCornerNormals ? NormalRule::Given : NormalRule::SmoothingGroupsGivenFaces;

    for (std::size_t k = 0; k < mesh.materials().size(); ++k) {
        const link::LinkMaterial& from = mesh.materials()[k];
        // Materials fill indices 1 onward, each reset first; index 0 is not written, which matches
        // layer production starting at 1.
        Material& to = scene.materials[k + 1];
        to = Material();
        to.setName(from.name);
        to.diffuse = from.diffuse;
        for (int m = 0; m < link::kLinkMapCount; ++m) {
            const link::LinkMap& map = from.maps[static_cast<std::size_t>(m)];
            if (!map.present)
                continue;
            auto image = imageOfMap(map);
            // A map whose image cannot be made is skipped after the message; its slot gets no file
            // name and stays unused.
            if (!image) {
                ui.message(kLinkMapMemoryText, "", MessageIcon::Stop);
                continue;
            }
            const MapSlotIndex slot = kSlotOfLinkMap[m];
            to.slot(slot).setFileName(map.fileName);
            to.slot(slot).setInUse(true);
            to.slotImages[static_cast<std::size_t>(slot)][0] = std::move(image);
        }
    }
    return model;
}

} // namespace daub
