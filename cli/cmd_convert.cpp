// daubwerk-cli convert: opens a model as the program does (maps on the profile's map
// paths, then beside the model, then --map-path; materials without maps get a base
// layer of their colour) and saves it as a project. daubwerk-cli export-maps: writes
// a project's render maps as plain images. daubwerk-cli export-gltf: writes the scene
// and its painted maps as glTF 2.0.

#include "app/document.h"
#include "app/render_maps.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "io/export_gltf.h"

#include <ostream>

namespace daub::cli {

namespace {

// files[0] is IN and files[1] is OUT, in the order of kConvertArguments. It prints documentPath
// rather than files[1], because saving a new project places it inside a directory of its own.
int runConvert(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    const auto& files = args.positionals();
    // Load and save failures are reported on err through the batch session's UI.
    BatchSession batch(err);
    if (!batch.load(files[0], loadOptionsFrom(args)))
        return kStatusFailed;
    if (!saveDocumentTo(batch.session(), files[1]))
        return kStatusFailed;
    out << batch.session().documentPath << '\n';
    return 0;
}

constexpr PositionalSpec kConvertArguments[] = {
    {"IN", "the model to open (a project is saved again)"},
    {"OUT.dwk", "the project to write; a new one becomes a directory holding it and its layers"},
};
constexpr OptionSpec kConvertOptions[] = {kMapPathOption, kTextureSizeOption};

int runExportMaps(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    const auto& files = args.positionals();
    const std::string format = args.get<std::string>("--format").value();
    BatchSession batch(err);
    if (!batch.load(files[0], loadOptionsFrom(args)))
        return kStatusFailed;
    std::error_code ec;
    // Errors from creating the directory are caught in ec and not checked here.
    std::filesystem::create_directories(files[1], ec);
    std::string error;
    const auto written = exportRenderMaps(batch.session(), files[1], format, saveImageByExtension, error);
    // The maps already written are listed even when an error follows, so the output shows what was
    // made before the failure.
    for (const ExportedMap& map : written)
        out << map.material << ' ' << map.mapType << ' ' << map.path.string() << '\n';
    if (!error.empty()) {
        err << error << '\n';
        return kStatusFailed;
    }
    return 0;
}

constexpr PositionalSpec kExportMapsArguments[] = {
    {"PROJECT", "the project (or a model, opened as convert does)"},
    {"DIR", "the directory to write into; made when missing"},
};
// These are the values --format accepts; png is used when it is not given.
constexpr std::string_view kImageFormats[] = {"png", "jpg", "bmp", "tga", "tif", "pcx"};
constexpr OptionSpec kExportMapsOptions[] = {
    {.name = "--format", .kind = ValueKind::Choice, .help = "the image format of the files",
     .fallback = "png", .choices = kImageFormats},
    kMapPathOption,
    kTextureSizeOption,
};

int runExportGltf(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    const auto& files = args.positionals();
    BatchSession batch(err);
    if (!batch.load(files[0], loadOptionsFrom(args)))
        return kStatusFailed;
    // Only the scene is passed, so nothing of the session beyond its scene reaches the glTF file.
    const GltfExportResult written = exportGltf(batch.session().scene, files[1]);
    if (!written.ok) {
        err << "Error exporting " << files[1] << ": " << written.error << '\n';
        return kStatusFailed;
    }
    out << files[1] << '\n';
    return 0;
}

constexpr PositionalSpec kExportGltfArguments[] = {
    {"PROJECT", "the project (or a model, opened as convert does)"},
    {"OUT.glb", "the glTF 2.0 file to write (.glb, or .gltf with its buffers beside it)"},
};
constexpr OptionSpec kExportGltfOptions[] = {kMapPathOption, kTextureSizeOption};

} // namespace

// Each command binds its name, its tables of arguments and options, and its run function; runCli
// matches the first argument against name.
constexpr Command kConvertCommand{
    .name = "convert",
    .summary = "Open a model with its maps, produce its layers and save it as a project",
    .positionals = kConvertArguments,
    .options = kConvertOptions,
    .run = &runConvert,
};

constexpr Command kExportMapsCommand{
    .name = "export-maps",
    .summary = "Save every textured material's render maps, named after their slots",
    .positionals = kExportMapsArguments,
    .options = kExportMapsOptions,
    .run = &runExportMaps,
};

} // namespace daub::cli

namespace daub::cli {

// It follows the same pattern as convert and export-maps: the same map-path and texture-size
// options, and an output file as the second positional.
constexpr Command kExportGltfCommand{
    .name = "export-gltf",
    .summary = "Write the scene with its painted maps as glTF 2.0, for other 3D programs",
    .positionals = kExportGltfArguments,
    .options = kExportGltfOptions,
    .run = &runExportGltf,
};

} // namespace daub::cli
