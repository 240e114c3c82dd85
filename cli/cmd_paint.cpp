// daubwerk-cli paint: opens IN as convert does (or a
// project as it is), sets the view as render does, presses the brush at the first
// point, drags along the path through the others (as a steady mouse reports it, or
// only the given points with --raw-events), releases at the last and saves the project.

#include "app/document.h"
#include "io/data_files.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "cli/paint_options.h"
#include "cli/paint_stroke.h"
#include "paint/effect_catalogue.h"
#include "paint/layer_commands.h"
#include "tools/brush_tool.h"
#include "interaction/bookmarks.h"
#include "interaction/camera.h"
#include "interaction/view_interaction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

namespace daub::cli {

namespace {

// Renders whole frames when the camera or the interaction asks.
class BatchView : public ViewDisplay {
public:
    // The view keeps references only, so the session and renderer must outlive it.
    BatchView(Session& session, Renderer& renderer) : m_session(session), m_renderer(renderer) {}
    // Each request renders the whole scene at the session's render level, with settings taken from
    // its preferences.
    void renderView() override
    {
        m_renderer.renderView(m_session.scene, static_cast<int>(m_session.renderLevel),
                              renderSettingsFrom(m_session.prefs));
    }
    // A redraw is the same full render.
    void redrawScreen() override { renderView(); }
    // Rubber bands are not drawn: both calls return at once.
    void drawRubberBand(const BandRect&) override {}
    void eraseRubberBand(const BandRect&) override {}

private:
    Session& m_session;
    Renderer& m_renderer;
};

// A mouse moved steadily reports a position about every this many view pixels; the
// stroke's points are joined by positions this far apart so that a brush sees a drag
// as it would from a hand, not a jump from one end to the other.
constexpr int kPointerStepPixels = 4;

// The positions a pointer reports going through the points in turn: the first, then
// along each segment at most kPointerStepPixels apart, each segment ending exactly on
// its point.
std::vector<Point> pointerPath(const std::vector<Point>& points)
{
    // points must not be empty, since front() is read first. The first point starts the path
    // unchanged.
    std::vector<Point> path{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        const double dx = static_cast<double>(x1) - x0;
        const double dy = static_cast<double>(y1) - y0;
        // Each segment is cut into ceil(length / kPointerStepPixels) steps, with at least one.
        // From (0,0) to (10,0) the length is 10 and 10/4 = 2.5, so there are 3 steps at t = 1/3,
        // 2/3 and 1, giving (3,0), (7,0) and (10,0). A repeated point has length 0 but still gets
        // one step, so it adds a copy of itself.
        const auto steps = std::max<long long>(1, static_cast<long long>(std::ceil(std::hypot(dx, dy) / kPointerStepPixels)));
        for (long long k = 1; k <= steps; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(steps);
            // At t = 1 the sum is x0 + (x1 - x0) in doubles, which is exact for ints, so each
            // segment ends exactly on its point.
            path.push_back({static_cast<int>(std::lround(x0 + dx * t)), static_cast<int>(std::lround(y0 + dy * t))});
        }
    }
    return path;
}

// Sets current to the first entry whose name matches, searching from index 0. With duplicate names
// the earliest wins; with no match, current is left as it was.
template <typename Table>
bool selectByName(Table& records, int& current, const std::string& name)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i]->name == name) {
            current = static_cast<int>(i);
            return true;
        }
    return false;
}

// The entry to paint with, chosen from a data file for this stroke only: it is put at
// the end of the project's table while the stroke is painted and taken out again
// before the save, so the project keeps the tables it had.
template <typename Record>
class BorrowedEntry {
public:
    // Remembers the current index, appends the entry and makes it current at index size() - 1.
    BorrowedEntry(std::vector<std::unique_ptr<Record>>& records, int& current, std::unique_ptr<Record> entry)
        : m_records(records), m_current(current), m_previous(current)
    {
        m_records.push_back(std::move(entry));
        m_current = static_cast<int>(m_records.size()) - 1;
    }
    // An early return from paintStroke still restores the table through this destructor.
    ~BorrowedEntry() { giveBack(); }
    // Copies are refused because two owners would each pop the table. The declared copy
    // constructor also leaves no implicit move, so the object is built in place with
    // std::optional::emplace.
    BorrowedEntry(const BorrowedEntry&) = delete;
    BorrowedEntry& operator=(const BorrowedEntry&) = delete;
    // A second call does nothing. It pops the last entry, so nothing may be appended to the table
    // between construction and this call.
    void giveBack()
    {
        if (m_given)
            return;
        m_given = true;
        m_records.pop_back();
        m_current = m_previous;
    }

private:
    std::vector<std::unique_ptr<Record>>& m_records;
    int& m_current;
    // The index current had before the borrow, which giveBack restores.
    int m_previous;
    bool m_given = false;
};

// The entry named in a table read from a data file; null (after saying why) when the
// file or the name is not there.
template <typename Record>
std::unique_ptr<Record> namedEntry(bool loaded, std::vector<std::unique_ptr<Record>>& records, const std::string& file,
                                   const std::string& name, std::string_view what, std::ostream& err)
{
    // loaded is false when the data file could not be loaded; the message names the kind of table
    // and the file.
    if (!loaded) {
        err << "daubwerk-cli paint: cannot read the " << what << " file '" << file << "'\n";
        return nullptr;
    }
    // The search starts at index 1, so entry 0 is never chosen. The first match is moved out,
    // leaving its slot null in a table the caller discards.
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i]->name == name)
            return std::move(records[i]);
    err << "daubwerk-cli paint: no " << what << " named '" << name << "' in '" << file << "'\n";
    return nullptr;
}

std::unique_ptr<Brush> brushFromFile(const std::string& file, const std::string& name, std::ostream& err)
{
    BrushTable table;
    table.resetToDefault();
    // The table starts from its defaults, and any load result other than Ok counts as unreadable.
    const bool loaded = loadBrushFile(file, table) == DataFileResult::Ok;
    return namedEntry(loaded, table.brushes, file, name, "brush", err);
}

std::unique_ptr<Paint> paintFromFile(const std::string& file, const std::string& name, std::ostream& err)
{
    PaintTable table;
    table.resetToDefault();
    const bool loaded = loadPaintFile(file, table) == DataFileResult::Ok;
    return namedEntry(loaded, table.paints, file, name, "paint", err);
}

} // namespace

// Sets up the session for one stroke from the stroke options, paints it through the view
// interaction, gives back borrowed table entries and returns the number of dabs. On failure it
// returns nullopt after writing why to err, with who as the message prefix. batch must already
// hold a loaded document.
std::optional<int> paintStroke(BatchSession& batch, const ParsedArgs& args, std::string_view who, std::ostream& err)
{
    // --stroke is required and --scale has a fallback, so value() finds a value for both.
    std::vector<Point> stroke = args.get<std::vector<Point>>("--stroke").value();
    const std::string brushName = args.get<std::string>("--brush").value_or("");
    const std::string paintName = args.get<std::string>("--paint").value_or("");
    const auto colour = args.get<std::uint32_t>("--colour");
    const auto strength = args.get<int>("--strength");
    const int scale = args.get<int>("--scale").value();
    const BatchViewOptions view = viewOptionsFrom(args);
    PaintOptions paintOptions;
    // The options are read again here to fill paintOptions; a failure still stops the stroke
    // before anything is changed.
    if (!readPaintOptions(args, paintOptions, err))
        return std::nullopt;

    Session& session = batch.session();
    const auto brushFile = args.get<std::string>("--brushes");
    const auto paintFile = args.get<std::string>("--paints");
    std::optional<BorrowedEntry<Brush>> borrowedBrush;
    std::optional<BorrowedEntry<Paint>> borrowedPaint;
    // A data file is used only together with a name. A file without --brush is ignored, and a name
    // without a file selects from the project's own table.
    if (brushFile && !brushName.empty()) {
        auto brush = brushFromFile(*brushFile, brushName, err);
        if (!brush)
            return std::nullopt;
        // Built in place because BorrowedEntry can be neither copied nor moved. From here until
        // giveBack, the borrowed brush is the current one.
        borrowedBrush.emplace(session.brushes.brushes, session.brushes.current, std::move(brush));
    } else if (!brushName.empty() && !selectByName(session.brushes.brushes, session.brushes.current, brushName)) {
        err << who << ": no brush named '" << brushName << "'\n";
        return std::nullopt;
    }
    if (paintFile && !paintName.empty()) {
        auto paint = paintFromFile(*paintFile, paintName, err);
        if (!paint)
            return std::nullopt;
        borrowedPaint.emplace(session.paints.paints, session.paints.current, std::move(paint));
    } else if (!paintName.empty() && !selectByName(session.paints.paints, session.paints.current, paintName)) {
        err << who << ": no paint named '" << paintName << "'\n";
        return std::nullopt;
    }
    // Runs after both choices, so the effect options land on the paint that will be used, whether
    // borrowed or not.
    applyPaintOptions(paintOptions, session.paints.currentPaint(), session.paintValues);
    if (!loadBitmapPaintImages(session, err))
        return std::nullopt;
    std::uint32_t& fg = session.paintValues.foreground;
    if (colour) // RRGGBB as typed; the word keeps red in its low byte
        fg = (fg & 0xFF000000u) | ((*colour >> 16) & 0xFF) | (*colour & 0xFF00) | ((*colour & 0xFF) << 16);
    // Strength goes to the top byte and the colour bytes are kept: 128 gives 0x80000000 | (fg &
    // 0x00FFFFFF). This runs after the colour step, which left that byte alone.
    if (strength)
        fg = (fg & 0x00FFFFFFu) | static_cast<std::uint32_t>(*strength) << 24;
    session.brushScale = scale;
    // Built after the brush choice, so the mask is made from the borrowed or named brush at this
    // scale.
    session.headMask.build(session.brushes.currentBrush(), scale);
    session.currentTool = Tool::Brush;
    session.scene.interactionMode = 0;

    Renderer renderer;
    // The view must exist before the picks below, which take view pixel positions. On failure the
    // message gives the requested frame size.
    if (!batch.setUpView(renderer, view, static_cast<int>(session.renderLevel))) {
        err << who << ": cannot make a " << view.frame.width << "x" << view.frame.height << " frame\n";
        return std::nullopt;
    }
    Scene& scene = session.scene;

    // A clone source switches the tool from Brush to Clone. It is refused if the point hits no
    // paintable surface.
    if (paintOptions.cloneSource) {
        const Point at = *paintOptions.cloneSource;
        const auto source = pickCloneSource(scene, at);
        if (!source) {
            err << who << ": --clone-source " << at.x << "," << at.y << " is not on a paintable surface\n";
            return std::nullopt;
        }
        session.cloneSource = source;
        session.currentTool = Tool::Clone;
    }

    // The layer goes on the material of the face under the first stroke point. When that point
    // hits nothing, no layer is added and the stroke still goes on.
    if (args.flag("--new-layer")) {
        const PickResult pick = pickSurface(scene, stroke.front().x, stroke.front().y);
        if (pick.hit()) {
            Material& m = scene.materials[static_cast<std::size_t>(scene.faceMaterial[static_cast<std::size_t>(pick.face)])];
            newLayer(batch.ui(), m, MapType::Colour, std::string(mapTypeInfo(MapType::Colour).newLayerName));
        }
    }

    // The path is expanded after the picks; its first point is the same either way.
    if (!args.flag("--raw-events"))
        stroke = pointerPath(stroke);
    // All four objects hold references to the session, the renderer or each other, and they live
    // only for this stroke.
    BatchView display(session, renderer);
    Camera camera(session, display);
    BrushTool brush(session, renderer, {});
    ViewInteraction interaction(session, camera, display, brush);
    // Presses on the first point, moves through every later one including the last, and releases
    // on the last. A one-point stroke is a press and a release with no move.
    interaction.press({stroke.front().x, stroke.front().y});
    for (std::size_t i = 1; i < stroke.size(); ++i)
        interaction.move({stroke[i].x, stroke[i].y});
    interaction.release({stroke.back().x, stroke.back().y});

    // The entries borrowed from data files leave the tables before anything is saved.
    if (borrowedBrush)
        borrowedBrush->giveBack();
    if (borrowedPaint)
        borrowedPaint->giveBack();
    // Rebuilt so the session's mask matches the brush that is current again after the borrow is
    // given back.
    session.headMask.build(session.brushes.currentBrush(), scale);
    // The dab count comes from the brush tool.
    return brush.dabsPainted();
}

namespace {

// Checks the effect options, loads IN, paints the stroke and saves to OUT.dwk. An option error
// prints the usage line and returns kStatusUsage; every other failure returns kStatusFailed.
int runPaint(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    const auto& files = args.positionals();
    // Bad effect options are usage errors, found before any file is opened.
    PaintOptions checked;
    if (!readPaintOptions(args, checked, err)) {
        err << "usage: daubwerk-cli " << usageLine(kPaintCommand) << '\n';
        return kStatusUsage;
    }
    BatchSession batch(err);
    Session& session = batch.session();
    if (!batch.load(files[0], loadOptionsFrom(args)))
        return kStatusFailed;
    const auto dabs = paintStroke(batch, args, "daubwerk-cli paint", err);
    if (!dabs)
        return kStatusFailed;
    // The borrowed entries are already out of the tables when this save runs, because paintStroke
    // gave them back before returning.
    if (!saveDocumentTo(session, files[1]))
        return kStatusFailed;
    // Prints the saved document's path and the dab count on two lines.
    out << session.documentPath << '\n' << *dabs << " dabs\n";
    return 0;
}

// The values --area accepts.
constexpr std::string_view kAreaChoices[] = {"everywhere", "wash", "highlight"};

constexpr PositionalSpec kPaintArguments[] = {
    {"IN", "the model (opened as convert does) or project to paint on"},
    {"OUT.dwk", "the project to write"},
};
// A stroke alone: the paint command without its files and load options, and so also
// one line of a serve paint script.
constexpr OptionSpec kStrokeOptions[] = {
    {.name = "--stroke", .kind = ValueKind::Points, .placeholder = "\"x,y x,y ...\"",
     .help = "the points the pointer goes through, in view pixels from the top left", .required = true},
    {.name = "--raw-events", .help = "report only the points given, one brush event each"},
    {.name = "--size", .kind = ValueKind::Size, .placeholder = "WxH", .help = "the view in pixels",
     .fallback = "640x480"},
    {.name = "--view", .kind = ValueKind::Choice, .help = "the standard view to paint in", .fallback = "Front",
     .choices = kViewNames},
    {.name = "--brush", .kind = ValueKind::Text, .placeholder = "NAME",
     .help = "the brush to use: an entry of --brushes FILE when given, else of the brush table"},
    {.name = "--paint", .kind = ValueKind::Text, .placeholder = "NAME",
     .help = "the paint to use: an entry of --paints FILE when given, else of the paint table"},
    {.name = "--brushes", .kind = ValueKind::Text, .placeholder = "FILE",
     .help = "a brush file (.dat) to choose --brush from; the project's tables are saved unchanged"},
    {.name = "--paints", .kind = ValueKind::Text, .placeholder = "FILE",
     .help = "a paint file (.dat) to choose --paint from; the project's tables are saved unchanged"},
    {.name = "--colour", .kind = ValueKind::Colour, .placeholder = "RRGGBB", .help = "the foreground colour"},
    {.name = "--strength", .kind = ValueKind::Int, .placeholder = "S", .help = "the foreground colour's strength, 0-255",
     .max = 255},
    {.name = "--scale", .kind = ValueKind::Int, .placeholder = "N", .help = "the brush scale, 1-4", .fallback = "1",
     .min = 1, .max = 4},
    {.name = "--new-layer", .help = "first add a Colour layer on top of the material under the first point"},
    {.name = "--effect", .kind = ValueKind::Text, .placeholder = "NAME|ID",
     .help = "the effect the paint runs: a name of the effect list in any letter case (\"default\",\n"
             "\"darken\", \"smudge and paint\", ...) or its number (0-29, 5000 the bitmap paint)"},
    {.name = "--special-a", .kind = ValueKind::Int, .placeholder = "N",
     .help = "the effect's first parameter (its Amount, Size, Threshold, ...), 1-255", .min = kSpecialMin,
     .max = kSpecialMax},
    {.name = "--special-b", .kind = ValueKind::Int, .placeholder = "N",
     .help = "the effect's second parameter (the Density of Marbled and Cloud Effect), 1-255", .min = kSpecialMin,
     .max = kSpecialMax},
    {.name = "--dirtiness", .kind = ValueKind::Int, .placeholder = "N",
     .help = "random variation of the painted values, 0-255", .max = 255},
    {.name = "--background", .kind = ValueKind::Colour, .placeholder = "RRGGBB", .help = "the background colour"},
    {.name = "--area", .kind = ValueKind::Choice,
     .help = "where the paint may land by the material's Bump layer: everywhere, wash (where\n"
             "the bump value is at most --area-level) or highlight (at least --area-level)",
     .choices = kAreaChoices},
    {.name = "--area-level", .kind = ValueKind::Int, .placeholder = "N",
     .help = "the bump level of wash and highlight, 0-255 (else the paint's own; 0 in a new paint)", .max = 255},
    {.name = "--bitmap-paint", .kind = ValueKind::Text, .placeholder = "IMAGE",
     .help = "make the paint a bitmap paint that stamps IMAGE into the Colour layer"},
    {.name = "--bitmap-scale", .kind = ValueKind::Text, .placeholder = "X",
     .help = "the bitmap paint's stamp scale, a number above 0 (the project keeps it)"},
    {.name = "--clone-source", .kind = ValueKind::Points, .placeholder = "X,Y",
     .help = "paint with the clone tool, copying from the surface under view point X,Y"},
    {.name = "--seed", .kind = ValueKind::Int, .placeholder = "N",
     .help = "the seed of the procedural paints' noise (Marbled, Cloud Effect); 0 at start-up",
     .max = std::numeric_limits<int>::max()},
};

// Built at compile time from the stroke options followed by the map path and texture size options,
// so paint accepts two options that kStrokeOptions alone does not. The + 2 must match the two
// assignments below.
constexpr auto kPaintOptions = [] {
    std::array<OptionSpec, std::size(kStrokeOptions) + 2> all{};
    std::copy(std::begin(kStrokeOptions), std::end(kStrokeOptions), all.begin());
    all[std::size(kStrokeOptions)] = kMapPathOption;
    all[std::size(kStrokeOptions) + 1] = kTextureSizeOption;
    return all;
}();

// Returns 0 without doing anything; readPaintScript uses kStrokeLineCommand as the spec a line is
// parsed against.
int runStrokeLine(const ParsedArgs&, std::ostream&, std::ostream&) { return 0; }

} // namespace

// Ties paint to runPaint, with both file positionals and the combined options.
constexpr Command kPaintCommand{
    .name = "paint",
    .summary = "Paint one brush stroke through view points and save the project",
    .positionals = kPaintArguments,
    .options = kPaintOptions,
    .run = &runPaint,
    .notes = "The pointer moves along the path through the points, reporting a position about every 4 pixels\n"
             "as a steady mouse does; --raw-events reports only the points given. The effect options set\n"
             "their fields on the current paint (--paint, else the default paint).",
};

} // namespace daub::cli

namespace daub::cli {

namespace {

// Lists only the stroke options, without the map path and texture size options that kPaintOptions
// adds.
constexpr Command kStrokeLineCommand{
    .name = "paint-script line",
    .summary = "One stroke of a paint script",
    .options = kStrokeOptions,
    .run = &runStrokeLine,
};

// Splits a line into words at blanks; double quotes group blanks into a word.
std::optional<std::vector<std::string>> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    // Quotes toggle quoting and are dropped. A quote also marks a word as begun, so "" yields an
    // empty word and a"b c"d yields ab cd.
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Only a begun word is pushed, so runs of blanks yield no empty words.
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole line unusable.
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace

// Parses a script into ParsedArgs against kStrokeLineCommand, one stroke per line. The first bad
// line stops the parse with a message naming its line number, and nothing is returned.
std::optional<std::vector<ParsedArgs>> readPaintScript(std::string_view text, std::string_view who, std::ostream& err)
{
    std::vector<ParsedArgs> lines;
    int number = 0;
    std::size_t start = 0;
    // Using <= reads a last line that has no newline. Text ending in '\n' yields one more empty
    // line, which is skipped as blank, and empty text yields no strokes.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Every line is counted, including blank and comment lines, so number is the line's
        // 1-based position in text.
        ++number;
        // Drops the carriage return of CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto first = line.find_first_not_of(" \t");
        // Lines holding only blanks, or whose first non-blank is '#', are skipped.
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        const auto words = splitWords(line);
        ParsedArgs parsed(kStrokeLineCommand);
        std::ostringstream why;
        if (!words || parseArguments(*words, parsed, why) != ParseStatus::Ok) {
            // A split failure has no parser message, so the quote text is used in its place;
            // otherwise the parser's own text is used.
            std::string reason = words ? why.str() : "a quote is not closed\n";
            err << who << ": paint script line " << number << ": " << reason;
            // Ends the message with a newline when the reason lacks one.
            if (reason.empty() || reason.back() != '\n')
                err << '\n';
            return std::nullopt;
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

} // namespace daub::cli
