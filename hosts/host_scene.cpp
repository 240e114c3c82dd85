/*
 * Builds what a host would send over the link from a model file on disk. readModel picks the
 * importer by file format and sets a reason when it refuses. hostSceneOfModel moves the imported
 * scene into a scratch Session, lets the map search attach images, computes normals, then copies
 * objects, vertices, per-face corners, UVs, flags and materials into the LinkMesh. Each sent map's
 * pixels are built in a buffer kept in HostScene::pixels. returnedMapFileName names the PNG for a
 * map that comes back.
 */
#include "hosts/host_scene.h"

#include "app/document.h"
#include "app/map_search.h"
#include "io/import_3ds.h"
#include "io/import_lwo.h"
#include "io/model_formats.h"
#include "model/normals.h"
#include "platform/file_bytes.h"
#include "session/session.h"

#include <cstring>

namespace daub {

namespace {

// Indexed by link map kind: entry i is the material slot whose first image is sent as link map i.
constexpr MapSlotIndex kSlotOfLinkMap[link::kLinkMapCount] = {
    MapSlotIndex::Colour, MapSlotIndex::Opacity, MapSlotIndex::Bump, MapSlotIndex::Shininess, MapSlotIndex::SelfIllum,
};
// Indexed by LinkMapKind; the last part of a returned map's file name.
constexpr std::string_view kLinkMapTypeNames[link::kLinkMapCount] = {
    "colour", "opacity", "bump", "shininess", "self_illumination",
};
// The longest map file name a host sends: 13 characters and a NUL in 14 bytes.
constexpr std::size_t kMaxMapFileName = link::kMapFileNameLength - 1;

// 3D Studio files and projects both go through import3dsFile, while a Lightwave file is read into
// memory first. Every failure, including an unknown extension, sets reason and returns nullopt.
std::optional<ImportedModel> readModel(const std::filesystem::path& path, UiServices& ui, std::string& reason)
{
    switch (modelFormatOf(path)) {
    case ModelFormat::Studio3ds:
    case ModelFormat::StudioProject: {
        Import3dsResult read = import3dsFile(path, ui);
        if (read.ok)
            return std::move(read.model);
        reason = "it is not a 3D Studio file that can be read";
        return std::nullopt;
    }
    case ModelFormat::Lightwave: {
        std::vector<std::uint8_t> bytes;
        if (platform::readFileBytes(path, bytes) != platform::FileReadError::None) {
            reason = "it cannot be read";
            return std::nullopt;
        }
        LightwaveImport read = readLightwave(bytes, ui);
        if (read.fault == LightwaveFault::None)
            return std::move(read.model);
        reason = "it is not a Lightwave object that can be read";
        return std::nullopt;
    }
    default:
        reason = "it is not a model file (" + modelExtensionList() + " without .dwk)";
        return std::nullopt;
    }
}

// Keeps the text after the last '/' or '\' and cuts it to kMaxMapFileName characters. With a
// 13-character limit, "maps\brickwall_large.bmp" gives "brickwall_lar".
std::string baseName(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name.substr(0, kMaxMapFileName));
}

} // namespace

std::optional<HostScene> hostSceneOfModel(const std::filesystem::path& path, link::HostKind kind, UiServices& ui,
                                          std::string& reason)
{
    auto model = readModel(path, ui, reason);
    if (!model)
        return std::nullopt;
    // The session only lends the map search its settings: no map is asked for.
    Session session(ui);
    Scene& scene = session.scene;
    moveModelInto(scene, std::move(model->scene));
    const MapLoader loader = [&session](const std::filesystem::path& p, CDIB& image) { return loadMapImage(session, p, image); };
    // The model's own directory goes into the search extras, so maps lying beside the file can be
    // found.
    findAllMaps(session, loader, MapSearchExtras{{path.parent_path()}, false, path.parent_path()});

    computeFaceNormals(scene);
    // Corner normals are only needed for a SoftImage host. Smoothing-angle models use the file's
    // cosine threshold; all others use computeNormals.
    if (kind == link::HostKind::SoftImage) {
        if (model->normals == NormalRule::SmoothingAngle)
            smoothLightwaveNormals(scene, model->cosThreshold, {});
        else
            computeNormals(scene, true);
    }

    HostScene out;
    link::LinkMesh& mesh = out.mesh;
    // Sizes every per-vertex and per-face array before the indexed writes below.
    mesh.resize(scene.vertexCount, scene.faceCount);
    for (const SceneObject& object : scene.objects) {
        link::LinkObject o;
        o.vertexCount = object.vertexCount;
        o.faceCount = object.faceCount;
        o.firstFace = object.firstFace;
        o.firstVertex = object.firstVertex;
        o.name = std::string(object.nameView());
        // Only the texture and hidden bits pass to the host.
        o.flags = object.flags & (link::kLinkObjectHasTexture | link::kLinkObjectHidden);
        mesh.objects.push_back(std::move(o));
    }
    for (std::size_t v = 0; v < static_cast<std::size_t>(scene.vertexCount); ++v) {
        mesh.vertex[0][v] = scene.modelX[v];
        mesh.vertex[1][v] = scene.modelY[v];
        mesh.vertex[2][v] = scene.modelZ[v];
    }
    // Keeps the low three bits of faceFlags, so flags 0x0D send as 5.
    constexpr std::uint16_t kEdgeBits = 7;
    for (std::size_t f = 0; f < static_cast<std::size_t>(scene.faceCount); ++f) {
        for (std::size_t k = 0; k < 3; ++k) {
            // U passes unchanged; V becomes kLinkWholeMap minus v, computed in 64 bits.
            mesh.cornerUV[2 * k][f] = scene.cornerUV[2 * k][f];
            // Hosts measure v from the bottom of the image and send it flipped.
            mesh.cornerUV[2 * k + 1][f] =
                static_cast<std::int32_t>(static_cast<std::int64_t>(link::kLinkWholeMap) - scene.cornerUV[2 * k + 1][f]);
            mesh.corner[k][f] = scene.corner[k][f];
        }
        mesh.faceNormal[0][f] = scene.faceNormalX[f];
        mesh.faceNormal[1][f] = scene.faceNormalY[f];
        mesh.faceNormal[2][f] = scene.faceNormalZ[f];
        if (kind == link::HostKind::SoftImage)
            for (std::size_t k = 0; k < 9; ++k)
                mesh.cornerNormal[k][f] = scene.cornerNormal[k][f];
        mesh.edgeFlags[f] = scene.faceFlags[f] & kEdgeBits;
        mesh.smoothing[f] = scene.faceSmoothing[f];
        // A negative face material is sent as 0.
        mesh.faceMaterial[f] = static_cast<std::uint16_t>(std::max<std::int16_t>(scene.faceMaterial[f], 0));
    }
    // Starts at 1, so scene material 0 is not sent; link material k-1 is scene material k.
    for (std::size_t k = 1; k < scene.materials.size(); ++k) {
        const Material& m = scene.materials[k];
        link::LinkMaterial& out_m = mesh.materials.emplace_back();
        out_m.name = std::string(m.nameView());
        out_m.diffuse = m.diffuse;
        for (int i = 0; i < link::kLinkMapCount; ++i) {
            const MapSlotIndex slot = kSlotOfLinkMap[i];
            const CDIB* image = m.slotImages[static_cast<std::size_t>(slot)][0].get();
            // A map is sent only from an in-use slot holding a created 24-bit image. Otherwise it
            // stays not present.
            if (!m.slot(slot).inUse() || !image || !image->created() || image->bitsPerPixel() != 24)
                continue;
            const bool colour = i == static_cast<int>(link::LinkMapKind::Colour);
            const auto width = static_cast<std::size_t>(image->width());
            std::vector<std::uint8_t>& pixels =
                out.pixels.emplace_back(width * static_cast<std::size_t>(image->height()) * (colour ? 3 : 1));
            for (int y = 0; y < image->height(); ++y) {
                const std::uint8_t* row = image->row(y);
                std::uint8_t* to = pixels.data() + static_cast<std::size_t>(y) * width * (colour ? 3 : 1);
                if (colour) {
                    std::memcpy(to, row, width * 3);
                    continue;
                }
                // The grey level the painter's own layer set-up takes from a colour map.
                for (std::size_t x = 0; x < width; ++x, row += 3)
                    to[x] = static_cast<std::uint8_t>((row[0] + row[1] + row[2]) / 3);
            }
            link::LinkMap& map = out_m.maps[static_cast<std::size_t>(i)];
            map.present = true;
            map.fileName = baseName(m.slot(slot).fileName());
            map.width = image->width();
            map.height = image->height();
            map.bitsPerPixel = colour ? link::kColourBitsPerPixel : link::kGreyBitsPerPixel;
            map.pixels = pixels;
            // For SoftImage, a material is marked textured as soon as any of its maps is sent.
            if (kind == link::HostKind::SoftImage)
                out_m.textured = 1;
        }
    }
    return out;
}

// Any byte outside A-Z, a-z, 0-9, '-', '_' and '.' becomes '_', so each byte of a multi-byte
// character gives one '_'. An empty or dot-led name gets a leading '_': "Red Brick" with Colour
// gives "Red_Brick_colour.png", and ".x" with Opacity gives "_.x_opacity.png".
std::string returnedMapFileName(std::string_view materialName, link::LinkMapKind kind)
{
    std::string name;
    for (const char c : materialName) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        name += safe ? c : '_';
    }
    if (name.empty() || name.front() == '.')
        name.insert(name.begin(), '_');
    return name + "_" + std::string(kLinkMapTypeNames[static_cast<int>(kind)]) + ".png";
}

} // namespace daub
