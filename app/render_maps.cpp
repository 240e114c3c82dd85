/*
 * Writes the renderer layer (images[0]) of each map type in kSavedMapTypes for every material from
 * 1 up that is textured and whose stack holds more than that layer. saveAllRenderMaps asks for a
 * file for the first map and for any name another saved map also uses, stores each chosen path in
 * the slot and uses its directory for the maps that follow. exportRenderMaps names files in a
 * given directory from the slots' stems and makes clashing names unique. Both stop at the first
 * failed save.
 */
#include "app/render_maps.h"

#include "session/session.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace daub {

namespace fs = std::filesystem;

namespace {

// The order and dialog titles of the maps this command saves.
struct SavedMapType {
    MapType type;
    std::string_view titleSuffix;
};
constexpr SavedMapType kSavedMapTypes[] = {
    {MapType::Colour, " - Colour Map"},       {MapType::Bump, " - Bump Map"},
    {MapType::Opacity, " - Opacity Map"},     {MapType::SelfIllum, " - Illumination Map"},
    {MapType::Shininess, " - Shininess Map"},
};

constexpr std::size_t kMaxInitialNameLength = 100;
constexpr std::size_t kMaxStoredPathLength = 99;

// Used so that name comparisons ignore ASCII case.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool hasBaseLayer(const Material& m, MapType type) { return m.textured == 1 && m.stack(type).layerCount > 1; }

// Whether another saved map (material and map type) names the same file.
bool nameClashes(const Scene& scene, std::size_t material, MapType type, const std::string& name)
{
    // Compared case-insensitively against every other material and map type that would be saved;
    // the map being checked is skipped.
    const std::string key = lower(name);
    for (std::size_t m = 1; m < scene.materials.size(); ++m) {
        const Material& mat = scene.materials[m];
        for (const SavedMapType& t : kSavedMapTypes) {
            if ((m == material && t.type == type) || !hasBaseLayer(mat, t.type))
                continue;
            if (lower(mat.slot(mapTypeInfo(t.type).slot).fileName()) == key)
                return true;
        }
    }
    return false;
}

} // namespace

bool saveAllRenderMaps(Session& session, const ImageSaver& save)
{
    UiServices& ui = session.ui();
    Scene& scene = session.scene;
    ui.setStatusText("Saving all rendermaps...");
    // True until the first name is chosen; after that a dialog appears only for an empty or
    // clashing name.
    bool ask = true;
    bool completed = true;
    // The break below leaves only the inner loop, so completed also ends this one.
    for (std::size_t m = 1; m < scene.materials.size() && completed; ++m) {
        Material& mat = scene.materials[m];
        for (const SavedMapType& t : kSavedMapTypes) {
            if (!hasBaseLayer(mat, t.type))
                continue;
            MapSlot& slot = mat.slot(mapTypeInfo(t.type).slot);
            const std::string name = slot.fileName();
            // An empty name is never a clash, but it still leads to the dialog.
            const bool clash = !name.empty() && nameClashes(scene, m, t.type, name);
            fs::path target;
            if (!ask && !name.empty() && !clash) {
                // Relative slot names are resolved against the directory of the last chosen file.
                target = fs::path(name).is_absolute() ? fs::path(name) : fs::path(session.renderMapDirectory) / name;
            } else {
                if (clash)
                    ui.message(name + " is in use by more than one material or map-type.\nIf you don't change the name "
                                      "of one of them,  it will be overwitten by the other",
                               "", MessageIcon::Warning);
                FileDialogRequest request;
                request.title = "Save " + std::string(mat.nameView()) + std::string(t.titleSuffix);
                request.filter = "Image Files|*.jpg;*.bmp;*.tga;*.tif;*.pcx;*.png;*.iff|All files (*.*)|*.*||";
                const std::string initial = name.substr(0, kMaxInitialNameLength);
                // The dialog starts in the remembered directory with only the file part of the
                // slot name.
                request.initialPath = session.renderMapDirectory.empty()
                                          ? initial
                                          : (fs::path(session.renderMapDirectory) / fs::path(initial).filename()).string();
                // "jpg" is added only when the slot name has no extension.
                request.defaultExtension = fs::path(name).has_extension() ? "" : "jpg";
                const auto chosen = ui.chooseSaveFile(request);
                // Cancelling any dialog ends the whole command.
                if (!chosen) {
                    completed = false;
                    break;
                }
                target = *chosen;
                // The full path is written, but at most 99 characters of it are stored in the
                // slot.
                slot.setFileName(chosen->substr(0, kMaxStoredPathLength));
                session.renderMapDirectory = target.parent_path().string();
                ask = false;
            }
            const CDIB* composite = mat.stack(t.type).images[0].get();
            // A missing composite counts as a failed save.
            if (!composite || !save(*composite, target)) {
                ui.message("Error saving " + target.filename().string(), "", MessageIcon::Stop);
                completed = false;
                break;
            }
        }
    }
    ui.setStatusText("Ready");
    return completed;
}

std::vector<ExportedMap> exportRenderMaps(const Session& session, const fs::path& directory,
                                          const std::string& extension, const ImageSaver& save, std::string& error)
{
    std::vector<ExportedMap> written;
    std::set<std::string> used;
    const Scene& scene = session.scene;
    for (std::size_t m = 1; m < scene.materials.size(); ++m) {
        const Material& mat = scene.materials[m];
        for (const SavedMapType& t : kSavedMapTypes) {
            if (!hasBaseLayer(mat, t.type))
                continue;
            std::string stem = fs::path(mat.slot(mapTypeInfo(t.type).slot).fileName()).stem().string();
            // Windows-made names may carry directories with backslashes.
            if (const auto cut = stem.find_last_of("\\/"); cut != std::string::npos)
                stem = stem.substr(cut + 1);
            // A slot with no file name falls back to the material name and the map type's letter.
            if (stem.empty())
                stem = std::string(mat.nameView()) + "_" + mapTypeInfo(t.type).fileLetter;
            std::string fileName = stem + "." + extension;
            // For example, once "wood.png" is used the next gets "wood_2.png", then "wood_3.png";
            // "Wood.png" also clashes because keys are lowercased.
            for (int n = 2; used.count(lower(fileName)); ++n)
                fileName = stem + "_" + std::to_string(n) + "." + extension;
            used.insert(lower(fileName));
            const fs::path path = directory / fileName;
            const CDIB* composite = mat.stack(t.type).images[0].get();
            if (!composite || !save(*composite, path)) {
                error = "Error saving " + fileName;
                // The maps written before the failure are still returned.
                return written;
            }
            written.push_back({static_cast<int>(m), std::string(mapTypeInfo(t.type).uiName), path});
        }
    }
    return written;
}

} // namespace daub
