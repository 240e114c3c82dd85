#include "cli/commands.h"

#include <array>

namespace daub::cli {

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runExportMaps(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runPaint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::span<const Command> commands()
{
    // One row per command; keep the README's CLI section in step with this table.
    static constexpr std::array<Command, 5> kCommands{{
        {"info", "info FILE [--geometry]",
         "Load a model (.3ds, .prj, .lwo) or project (.dwk) and print its scene as JSON", &runInfo},
        {"convert", "convert IN OUT.dwk [--map-path DIR]... [--texture-size WxH]",
         "Open a model with its maps, produce its layers and save it as a project", &runConvert},
        {"export-maps", "export-maps PROJECT DIR [--format png|jpg|bmp|tga|tif|pcx]",
         "Save every textured material's render maps, named after their slots", &runExportMaps},
        {"render", "render FILE --out IMAGE [--size WxH] [--level 0-4] [--view NAME] [--rotate X,Y,Z] "
                   "[--light A,B,C] [--two-sided] [--dual-light] [--ambient N] [--diffuse N]",
         "Render one frame of a model or project with the software renderer", &runRender,
         "--rotate X,Y,Z and --light A,B,C replace the view's angles (they are absolute, not added),\n"
         "in 1/1024 turn (256 = a quarter turn). Without them the --view's angles are used: Front\n"
         "(the default) is rotate 512,0,0 and light 512,512,0, so --rotate 0,0,0 shows the model upside down."},
        {"paint", "paint IN OUT.dwk --stroke \"x,y x,y ...\" [--raw-events] [--size WxH] [--view NAME] [--brush NAME] "
                  "[--paint NAME] [--colour RRGGBB] [--strength S] [--scale N] [--new-layer]",
         "Paint one brush stroke through view points and save the project", &runPaint,
         "The pointer moves along the path through the points, reporting a position about every 4 pixels\n"
         "as a steady mouse does; --raw-events reports only the points given."},
    }};
    return kCommands;
}

} // namespace daub::cli
