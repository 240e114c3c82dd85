// daubwerk-cli convert IN OUT.dwk [--map-path DIR]... [--texture-size WxH]: opens a
// model as the program does (maps on the profile's map paths, then beside the model,
// then --map-path; materials without maps get a base layer of their colour) and
// saves it as a project.

#include "app/document.h"
#include "app/render_maps.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"

#include <algorithm>
#include <ostream>

namespace daub::cli {


int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    BatchLoadOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (takeSharedOption(args, i, options, nullptr, err, bad)) {
            if (bad)
                return kStatusUsage;
        } else if (!args[i].empty() && args[i][0] == '-') {
            err << "daubwerk-cli convert: unknown option '" << args[i] << "'\n";
            return kStatusUsage;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        err << "usage: daubwerk-cli convert IN OUT.dwk [--map-path DIR]... [--texture-size WxH]\n";
        return kStatusUsage;
    }
    BatchSession batch(err);
    if (!batch.load(files[0], options))
        return kStatusFailed;
    if (!saveDocumentTo(batch.session(), files[1]))
        return kStatusFailed;
    out << batch.session().documentPath << '\n';
    return 0;
}

int runExportMaps(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string format = "png";
    BatchLoadOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (takeSharedOption(args, i, options, nullptr, err, bad)) {
            if (bad)
                return kStatusUsage;
        } else if (args[i] == "--format" && i + 1 < args.size()) {
            format = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            err << "daubwerk-cli export-maps: unknown option '" << args[i] << "'\n";
            return kStatusUsage;
        } else {
            files.push_back(args[i]);
        }
    }
    static constexpr std::string_view kFormats[] = {"png", "jpg", "bmp", "tga", "tif", "pcx"};
    if (files.size() != 2 || std::find(std::begin(kFormats), std::end(kFormats), format) == std::end(kFormats)) {
        err << "usage: daubwerk-cli export-maps PROJECT DIR [--format png|jpg|bmp|tga|tif|pcx]\n";
        return kStatusUsage;
    }
    BatchSession batch(err);
    if (!batch.load(files[0], options))
        return kStatusFailed;
    std::error_code ec;
    std::filesystem::create_directories(files[1], ec);
    std::string error;
    const auto written = exportRenderMaps(batch.session(), files[1], format, saveImageByExtension, error);
    for (const ExportedMap& map : written)
        out << map.material << ' ' << map.mapType << ' ' << map.path.string() << '\n';
    if (!error.empty()) {
        err << error << '\n';
        return kStatusFailed;
    }
    return 0;
}

} // namespace daub::cli
