// daubwerk-cli render: opens the file as convert does, sets
// the view (a standard view, then Zoom Extents), renders one frame with the
// program's own renderer and writes it.

#include "app/document.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "interaction/bookmarks.h"
#include "interaction/camera.h"
#include "render/renderer.h"

#include <ostream>

namespace daub::cli {

namespace {

// Every value is read before the load. --out is required and --level has the fallback "4", so both
// value() calls always find a value.
int runRender(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    // The table has one positional, and the parser refuses fewer, so index 0 exists.
    const std::string& file = args.positionals()[0];
    const std::string output = args.get<std::string>("--out").value();
    const int level = args.get<int>("--level").value();
    const BatchViewOptions view = viewOptionsFrom(args);
    // --rotate and --light have no fallback, so each stays nullopt unless given and goes to
    // setUpView that way.
    const auto rotate = args.get<std::array<int, 3>>("--rotate");
    const auto light = args.get<std::array<int, 3>>("--light");
    const auto ambient = args.get<int>("--ambient");
    const auto diffuse = args.get<int>("--diffuse");
    const BatchLoadOptions options = loadOptionsFrom(args);

    BatchSession batch(err);
    Session& session = batch.session();
    // A failed load ends the command with kStatusFailed before any preference is changed.
    if (!batch.load(file, options))
        return kStatusFailed;
    // The preferences are changed after the load and before setUpView is given the renderer.
    // Ambient and diffuse are overwritten only when given, otherwise the profile's levels stay.
    Preferences& prefs = session.prefs;
    if (args.flag("--two-sided"))
        prefs.forceTwoSided = 1;
    if (args.flag("--dual-light"))
        prefs.dualLight = 1;
    if (ambient)
        prefs.ambientLevel = *ambient;
    if (diffuse)
        prefs.diffuseLevel = *diffuse;

    Renderer renderer;
    // A failure here is reported as a frame that could not be made, sized from --size, which
    // defaults to 1024x768.
    if (!batch.setUpView(renderer, view, level, rotate, light)) {
        err << "daubwerk-cli render: cannot make a " << view.frame.width << "x" << view.frame.height << " frame\n";
        return kStatusFailed;
    }
    const Scene& scene = session.scene;
    // The image saved is the scene's back buffer after setUpView. The output's extension chooses
    // the format.
    if (!saveImageByExtension(scene.backBuffer, output)) {
        err << "Error saving " << output << '\n';
        return kStatusFailed;
    }
    // On success only the output path goes to out, on one line, and the status is 0.
    out << output << '\n';
    return 0;
}

// Light strengths are 16.16 fixed point: 65536 is full strength.
constexpr int kFullLightStrength = 65536;

constexpr PositionalSpec kRenderArguments[] = {{"FILE", "the model or project to render"}};
// --ambient and --diffuse keep the default min of 0, so the parser accepts 0 to 65536 for them.
// --level's 0 to 4 is checked by the parser, not here.
constexpr OptionSpec kRenderOptions[] = {
    {.name = "--out", .kind = ValueKind::Text, .placeholder = "IMAGE",
     .help = "the image to write; its extension chooses the format", .required = true},
    {.name = "--size", .kind = ValueKind::Size, .placeholder = "WxH", .help = "the frame in pixels",
     .fallback = "1024x768"},
    {.name = "--level", .kind = ValueKind::Int, .placeholder = "0-4",
     .help = "0 wire frame, 1 flat, 2 flat textured, 3 smooth textured, 4 smooth bumped", .fallback = "4",
     .min = 0, .max = 4},
    {.name = "--view", .kind = ValueKind::Choice, .help = "the standard view to start from", .fallback = "Front",
     .choices = kViewNames},
    {.name = "--rotate", .kind = ValueKind::Triple, .placeholder = "X,Y,Z",
     .help = "the view's rotation in 1/1024 turn, replacing the standard view's (see below)"},
    {.name = "--light", .kind = ValueKind::Triple, .placeholder = "A,B,C",
     .help = "the light's angles in 1/1024 turn, replacing the standard view's"},
    {.name = "--two-sided", .help = "draw both sides of every face"},
    {.name = "--dual-light", .help = "light faces from both sides"},
    {.name = "--ambient", .kind = ValueKind::Int, .placeholder = "N",
     .help = "ambient light strength, 0-65536 (65536 = full); the profile's when not given",
     .max = kFullLightStrength},
    {.name = "--diffuse", .kind = ValueKind::Int, .placeholder = "N",
     .help = "diffuse light strength, 0-65536 (65536 = full); the profile's when not given",
     .max = kFullLightStrength},
    kMapPathOption,
    kTextureSizeOption,
};

} // namespace

// As the notes' example shows, 512 of 1024 is a half turn, so replacing Front's rotate 512,0,0
// with 0,0,0 turns the model half a turn about X.
constexpr Command kRenderCommand{
    .name = "render",
    .summary = "Render one frame of a model or project with the software renderer",
    .positionals = kRenderArguments,
    .options = kRenderOptions,
    .run = &runRender,
    .notes = "--rotate X,Y,Z and --light A,B,C replace the view's angles (they are absolute, not added),\n"
             "in 1/1024 turn (256 = a quarter turn). Without them the --view's angles are used: Front\n"
             "(the default) is rotate 512,0,0 and light 512,512,0, so --rotate 0,0,0 shows the model upside down.",
};

} // namespace daub::cli
