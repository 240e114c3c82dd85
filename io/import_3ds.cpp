#include "io/import_3ds.h"

#include "io/mesh3ds_toolkit.h"
#include "model/texture_coords.h"

#include <cmath>
#include <limits>
#include <string>

namespace daub {

namespace {

constexpr float kByteMax = 255.0f;
// A model whose box is a single point has no size to fit; it is shown unscaled.
constexpr int kMaxFaceMaterial = std::numeric_limits<std::int16_t>::max();
constexpr std::string_view kMessageTitle = "Daubwerk";
constexpr std::string_view kProgressTitle = "Reading 3D Studio meshes";

// Float to int truncating toward zero, like a C cast, but defined for every input.
std::int64_t truncSaturating(float v, std::int64_t low, std::int64_t high)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<float>(low))
        return low;
    if (v >= static_cast<float>(high))
        return high;
    return static_cast<std::int64_t>(v);
}

Import3dsResult toolkitFailure(const tds::Toolkit3ds& toolkit)
{
    Import3dsResult result;
    result.toolkitErrors = toolkit.errors().records();
    return result;
}

void fillMaterial(Material& out, const tds::Material3ds& in)
{
    out.setName(in.name);
    // Each channel truncates on its own, then the bytes are packed 0x00RRGGBB.
    out.diffuse = (std::uint32_t{fractionToByte(in.diffuse.r)} << 16) |
                  (std::uint32_t{fractionToByte(in.diffuse.g)} << 8) | fractionToByte(in.diffuse.b);
    out.shininess = static_cast<std::uint16_t>((fractionToByte(in.shininess) << 8) |
                                               fractionToByte(in.shininessStrength));
    out.transparency = fractionToByte(in.transparency);
    out.selfIllumination = fractionToByte(in.selfIllumination);
    out.shading = static_cast<std::uint8_t>(in.shading & 0xFF);
    out.twoSided = in.twoSided ? 1 : 0;
    out.selfIlluminated = in.selfIlluminated ? 1 : 0;
    out.renderLayerOnObject = 0;

    // 3D Studio map names are DOS names: 8.3 plus the terminator. Slot 1 and the
    // in-use bytes are settled when the maps are looked for.
    constexpr std::size_t kSlotNameLength = 13;
    const auto setSlot = [&](MapSlotIndex slot, const std::string& name) {
        out.slot(slot).setFileName(std::string_view(name).substr(0, kSlotNameLength));
    };
    setSlot(MapSlotIndex::Colour, in.textureMap);
    setSlot(MapSlotIndex::Opacity, in.opacityMap);
    setSlot(MapSlotIndex::Bump, in.bumpMap);
    setSlot(MapSlotIndex::Shininess, in.shininessMap);
    setSlot(MapSlotIndex::SelfIllum, in.selfIllumMap);
}

} // namespace

std::uint8_t fractionToByte(float fraction)
{
    return static_cast<std::uint8_t>(truncSaturating(fraction * kByteMax, 0, 255));
}

std::int32_t textureToFixed(float coordinate)
{
    return static_cast<std::int32_t>(truncSaturating(coordinate * static_cast<float>(kWholeMap), std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

Import3dsResult import3dsFile(const std::filesystem::path& path, UiServices& ui)
{
    tds::Toolkit3ds toolkit;
    toolkit.setIgnoreErrors(false);
    const auto bytes = toolkit.openFile(path);
    if (toolkit.errorPending())
        return toolkitFailure(toolkit);
    if (!bytes) {
        ui.message(std::string(kUnableToOpenFileText) + path.string(), kMessageTitle, MessageIcon::None);
        return {};
    }
    return import3ds(*bytes, ui);
}

Import3dsResult import3ds(std::span<const std::uint8_t> file, UiServices& ui)
{
    tds::Toolkit3ds toolkit;
    toolkit.setIgnoreErrors(false);
    const auto db = toolkit.createDatabase(file);
    if (toolkit.errorPending())
        return toolkitFailure(toolkit);

    // Counting pass. Meshes and materials are read in full here, before anything is
    // allocated, so a broken file fails with the scene untouched; the fill below
    // reuses them instead of reading them a second time.
    const std::vector<std::string> meshNames = toolkit.meshNames(*db);
    std::vector<tds::Mesh3ds> meshes(meshNames.size());
    std::int64_t vertexTotal = 0;
    std::int64_t faceTotal = 0;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (!toolkit.getMesh(*db, i, meshes[i]) || toolkit.errorPending())
            return toolkitFailure(toolkit);
        vertexTotal += static_cast<std::int64_t>(meshes[i].vertices.size());
        faceTotal += static_cast<std::int64_t>(meshes[i].faces.size());
    }
    const std::vector<std::string> materialNames = toolkit.materialNames(*db);
    // Face materials are 16-bit, so no face could use a material past 32767; a file
    // with more is refused rather than allocating several kilobytes of layer
    // bookkeeping for each of its (possibly empty) material entries.
    if (materialNames.size() > static_cast<std::size_t>(kMaxFaceMaterial)) {
        toolkit.record(tds::ToolkitError::InvalidData);
        return toolkitFailure(toolkit);
    }
    std::vector<tds::Material3ds> materials(materialNames.size());
    for (std::size_t k = 0; k < materials.size(); ++k) {
        if (!toolkit.getMaterial(*db, k, materials[k]) || toolkit.errorPending())
            return toolkitFailure(toolkit);
    }
    constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
    if (vertexTotal > kMaxCount || faceTotal > kMaxCount || static_cast<std::int64_t>(meshes.size()) > kMaxCount) {
        toolkit.record(tds::ToolkitError::NoMemory);
        return toolkitFailure(toolkit);
    }

    Import3dsResult result;
    Scene& scene = result.model.scene;
    scene.objectCount = static_cast<std::int32_t>(meshes.size());
    scene.vertexCount = static_cast<std::int32_t>(vertexTotal);
    scene.faceCount = static_cast<std::int32_t>(faceTotal);
    scene.materialCount = static_cast<std::int32_t>(materials.size());
    result.allocFailure = allocateSceneArrays(scene, false);
    if (result.allocFailure != AllocFailure::None)
        return result;

    for (std::size_t k = 0; k < materials.size(); ++k)
        fillMaterial(scene.materials[k + 1], materials[k]);

    std::uint32_t firstFace = 0;
    std::uint32_t firstVertex = 0;
    ui.progressBegin(kProgressTitle, scene.objectCount);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        tds::Mesh3ds& mesh = meshes[i];
        SceneObject& object = scene.objects[i];
        const auto vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
        const auto faceCount = static_cast<std::uint32_t>(mesh.faces.size());
        const bool textured = !mesh.texVertices.empty();
        object.vertexCount = vertexCount;
        object.faceCount = faceCount;
        object.firstFace = firstFace;
        object.firstVertex = firstVertex;
        object.flags = 0;
        if (mesh.hidden)
            object.flags |= kObjectHidden;
        if (textured)
            object.flags |= kObjectHasTexture;
        object.setName(mesh.name);

        // The file is z-up, model space is y-up: file z becomes model y.
        for (std::uint32_t v = 0; v < vertexCount; ++v) {
            const tds::Point3& p = mesh.vertices[v];
            const float model[3] = {p.x, p.z, p.y};
            const std::size_t at = firstVertex + v;
            scene.modelX[at] = model[0];
            scene.modelY[at] = model[1];
            scene.modelZ[at] = model[2];
            result.model.box.include(model[0], model[1], model[2]);
        }
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const tds::Face3ds& face = mesh.faces[f];
            const std::size_t at = firstFace + f;
            scene.corner[0][at] = static_cast<std::int32_t>(face.a + firstVertex);
            scene.corner[1][at] = static_cast<std::int32_t>(face.b + firstVertex);
            scene.corner[2][at] = static_cast<std::int32_t>(face.c + firstVertex);
            scene.faceFlags[at] = face.flags;
            if (textured) {
                const std::uint16_t corners[3] = {face.a, face.b, face.c};
                for (int k = 0; k < 3; ++k) {
                    const tds::TexVertex& t = mesh.texVertices[corners[k]];
                    scene.cornerUV[2 * k][at] = textureToFixed(t.u);
                    scene.cornerUV[2 * k + 1][at] = textureToFixed(t.v);
                }
            }
            if (!mesh.smoothing.empty())
                scene.faceSmoothing[at] = mesh.smoothing[f];
        }
        for (const tds::MaterialGroup3ds& group : mesh.groups) {
            // Scene material names hold 17 characters; a longer name in the file is
            // compared as it was stored. The last equal name wins, so a file's own
            // "Default" material takes the faces that name it.
            const std::string_view wanted = std::string_view(group.materialName).substr(0, kMaterialNameLength - 1);
            int found = -1;
            for (int m = 0; m <= scene.materialCount; ++m) {
                if (scene.materials[static_cast<std::size_t>(m)].nameView() == wanted)
                    found = m;
            }
            if (found < 0) {
                ui.progressEnd();
                ui.message(group.materialName + std::string(kNoMaterialDefinitionSuffix), kMessageTitle,
                           MessageIcon::None);
                return {};
            }
            for (const std::uint16_t face : group.faces)
                scene.faceMaterial[firstFace + face] = static_cast<std::int16_t>(found);
        }
        firstFace += faceCount;
        firstVertex += vertexCount;
        mesh = tds::Mesh3ds{}; // released as soon as it is copied
        ui.progressStep(static_cast<int>(i + 1));
    }
    ui.progressEnd();
    result.model.normals = NormalRule::SmoothingGroups;
    result.ok = true;
    return result;
}

} // namespace daub
