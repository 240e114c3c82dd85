// daubwerk-cli info: loads a model as the painting program would
// and prints its scene as one JSON object (keys documented in the README).

#include "app/batch_ui.h"
#include "session/session.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "app/model_import.h"
#include "io/data_files.h"
#include "io/project_file.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace daub::cli {

namespace {

// Printed before the path when the file yields neither a brush table nor a paint table; the
// command then returns kStatusFailed.
constexpr std::string_view kNotADataFileText = "Not a brush or paint file: ";

// Writes one material as a JSON object whose "index" is its position in the scene's material list.
// withLayers adds the paintable side and is true only when writeScene is given
// ModelFormat::Project. Both exits close the object opened here, so the caller's array stays
// balanced.
void writeMaterial(JsonWriter& json, const Material& m, int index, bool withLayers)
{
    json.beginObject();
    json.key("index");
    json.value(index);
    json.key("name");
    json.value(m.nameView());
    json.key("diffuse");
    json.value(m.diffuse);
    json.key("shininess");
    // The int{} braces send each field through the int overload of value(), and because braces
    // reject narrowing, this only compiles while the field's type fits in an int.
    json.value(int{m.shininess});
    json.key("transparency");
    json.value(int{m.transparency});
    json.key("self_illumination");
    json.value(int{m.selfIllumination});
    json.key("shading");
    json.value(int{m.shading});
    json.key("two_sided");
    json.value(int{m.twoSided});
    json.key("self_illuminated");
    json.value(int{m.selfIlluminated});
    json.key("maps");
    json.beginObject();
    // The output keys follow this table's order, and each map slot is written as its file name.
    static constexpr std::pair<std::string_view, MapSlotIndex> kSlots[] = {
        {"colour", MapSlotIndex::Colour},       {"opacity", MapSlotIndex::Opacity},
        {"bump", MapSlotIndex::Bump},           {"shininess", MapSlotIndex::Shininess},
        {"self_illumination", MapSlotIndex::SelfIllum},
    };
    for (const auto& [key, slot] : kSlots) {
        json.key(key);
        json.value(m.slot(slot).fileName());
    }
    json.endObject();
    // "maps" is already closed here, so this endObject closes the material object itself before
    // the early return.
    if (!withLayers) {
        json.endObject();
        return;
    }
    // The paintable side, which only projects have: models get layers when opened.
    json.key("textured");
    json.value(int{m.textured});
    json.key("map_width");
    json.value(m.mapWidth);
    json.key("map_height");
    json.value(m.mapHeight);
    json.key("layers");
    json.beginObject();
    // This order, with bump before opacity, sets the key order of "layers" and differs from kSlots
    // above. Each stack is found by map type, not by its position in the table.
    static constexpr std::pair<std::string_view, MapType> kStacks[] = {
        {"colour", MapType::Colour},     {"bump", MapType::Bump},           {"opacity", MapType::Opacity},
        {"self_illumination", MapType::SelfIllum}, {"shininess", MapType::Shininess},
    };
    for (const auto& [key, type] : kStacks) {
        const LayerStack& stack = m.stack(type);
        json.key(key);
        json.beginObject();
        json.key("count");
        json.value(int{stack.layerCount});
        json.key("current");
        // currentLayer is indexed by the map type's number from daub::index, the same type the
        // stack was looked up with.
        json.value(int{m.currentLayer[static_cast<std::size_t>(daub::index(type))]});
        json.key("names");
        json.beginArray();
        // Only the first layerCount names are written, so the array's length always equals
        // "count".
        for (int j = 0; j < stack.layerCount; ++j)
            json.value(stack.names[static_cast<std::size_t>(j)]);
        json.endArray();
        json.endObject();
    }
    json.endObject();
    json.endObject();
}

// Appends "vertices" and "faces" as keys of the object the caller has open, so it must run between
// that object's begin and end, as writeScene does. The vertex list length follows modelX.size(),
// while the face list follows faceCount.
void writeGeometry(JsonWriter& json, const Scene& s)
{
    json.key("vertices");
    json.beginArray();
    for (std::size_t v = 0; v < s.modelX.size(); ++v) {
        json.beginArray();
        // Positions come from three parallel arrays: vertex v is written as [modelX[v], modelY[v],
        // modelZ[v]].
        json.value(s.modelX[v]);
        json.value(s.modelY[v]);
        json.value(s.modelZ[v]);
        json.endArray();
    }
    json.endArray();
    json.key("faces");
    json.beginArray();
    for (std::size_t f = 0; f < static_cast<std::size_t>(s.faceCount); ++f) {
        json.beginObject();
        json.key("corners");
        json.beginArray();
        // s.corner holds one array per corner position, each indexed by face, so this loop gathers
        // face f's value from every array in turn. cornerUV below is laid out the same way.
        for (const auto& corner : s.corner)
            json.value(static_cast<std::int64_t>(corner[f]));
        json.endArray();
        json.key("uv");
        json.beginArray();
        for (const auto& uv : s.cornerUV)
            json.value(static_cast<std::int64_t>(uv[f]));
        json.endArray();
        json.key("flags");
        json.value(int{s.faceFlags[f]});
        json.key("smoothing");
        json.value(s.faceSmoothing[f]);
        json.key("material");
        json.value(int{s.faceMaterial[f]});
        json.endObject();
    }
    json.endArray();
}

// Writes the whole scene as one JSON object followed by a newline. format sets the "format" text
// and decides whether materials carry layers; geometry adds every vertex and face after the
// materials.
void writeScene(std::ostream& out, const Scene& s, std::string_view path, ModelFormat format, bool geometry)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("file");
    json.value(path);
    json.key("format");
    json.value(modelFormatExtension(format));
    json.key("vertex_count");
    json.value(s.vertexCount);
    json.key("face_count");
    json.value(s.faceCount);
    json.key("object_count");
    json.value(s.objectCount);
    json.key("material_count");
    json.value(s.materialCount);
    json.key("model_scale");
    json.value(s.view.modelScale);
    json.key("objects");
    json.beginArray();
    for (const SceneObject& o : s.objects) {
        json.beginObject();
        json.key("name");
        json.value(o.nameView());
        json.key("vertex_count");
        json.value(o.vertexCount);
        json.key("face_count");
        json.value(o.faceCount);
        json.key("first_vertex");
        json.value(o.firstVertex);
        json.key("first_face");
        json.value(o.firstFace);
        json.key("flags");
        json.value(int{o.flags});
        json.endObject();
    }
    json.endArray();
    json.key("materials");
    json.beginArray();
    // Each material gets its list position as its index, and only the Project format asks
    // writeMaterial for layers.
    for (std::size_t m = 0; m < s.materials.size(); ++m)
        writeMaterial(json, s.materials[m], static_cast<int>(m), format == ModelFormat::Project);
    json.endArray();
    if (geometry)
        writeGeometry(json, s);
    json.endObject();
    out << '\n';
}

// Compares the extension without regard to case: "Brushes.DAT" gives ".DAT", which is lowered to
// ".dat" and matches. A name with no extension gives an empty string and does not match.
bool isDataFilePath(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".dat";
}

// Writes two uppercase hex digits per byte, high nibble first: byte 0x3C gives "3C". An empty span
// gives an empty string.
std::string hexOf(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// Writes a data-file table as a JSON array with one object per entry; the keys and their order are
// taken from fields.
template <class Record>
void writeEntries(JsonWriter& json, const std::vector<std::unique_ptr<Record>>& records,
                  std::span<const DataField<Record>> fields)
{
    json.beginArray();
    // Entry 0 is not written. "section" is each entry's index in the table, so the first object
    // written has section 1.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const Record& record = *records[i];
        json.beginObject();
        json.key("section");
        json.value(static_cast<int>(i));
        for (const DataField<Record>& field : fields) {
            json.key(field.jsonName);
            switch (field.kind) {
            // Text fields are read through a member pointer, while Word and Byte fields are read
            // through the field's getter.
            case FieldKind::Text:
                json.value(record.*field.text);
                break;
            case FieldKind::Word:
            case FieldKind::Byte:
                json.value(field.get(record));
                break;
            case FieldKind::Head:
                // if constexpr drops this branch from other instantiations, so record.head is only
                // required of Brush.
                if constexpr (std::is_same_v<Record, Brush>)
                    json.value(hexOf(record.head));
                break;
            }
        }
        json.endObject();
    }
    json.endArray();
}

// A Brushes or Paints data file: its entries as a load reads them.
int runDataFileInfo(const std::string& path, std::ostream& out, std::ostream& err)
{
    platform::Profile file;
    BrushTable brushes;
    // Both tables start from their defaults before the read. A table whose read fails is never
    // written, because only tables that were read reach the JSON.
    brushes.resetToDefault();
    PaintTable paints;
    paints.resetToDefault();
    // One open serves both reads, so a file holding brushes, paints or both is accepted. The file
    // is refused only when neither read succeeds.
    const bool opened = openDataFile(path, file) == DataFileResult::Ok;
    const bool hasBrushes = opened && readBrushes(file, brushes);
    const bool hasPaints = opened && readPaints(file, paints);
    if (!hasBrushes && !hasPaints) {
        err << kNotADataFileText << path << '\n';
        return kStatusFailed;
    }
    JsonWriter json(out);
    json.beginObject();
    json.key("file");
    json.value(path);
    json.key("format");
    json.value("dat");
    if (hasBrushes) {
        json.key("brushes");
        writeEntries<Brush>(json, brushes.brushes, brushFields());
    }
    if (hasPaints) {
        json.key("paints");
        writeEntries<Paint>(json, paints.paints, paintFields());
    }
    json.endObject();
    out << '\n';
    return 0;
}

// Chooses one of three loaders. A .dat extension goes to the data-file reader first. A path whose
// resolved project file has the Project format is loaded with its layers. Anything else goes
// through the model importer.
int runInfo(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    // The FILE positional is declared in kInfoArguments, so index 0 is taken without a check.
    const std::string& path = args.positionals()[0];
    const bool geometry = args.flag("--geometry");
    if (isDataFilePath(path))
        return runDataFileInfo(path, out, err);
    if (modelFormatOf(projectFileOfDirectory(path)) == ModelFormat::Project) {
        // A project (or its directory) brings its layers: load it as the program opens it.
        BatchSession batch(err);
        // The project is loaded with default options; on failure only the status is returned here.
        if (!batch.load(path, {}))
            return kStatusFailed;
        // Written as Project so that each material includes its layers.
        writeScene(out, batch.session().scene, path, ModelFormat::Project, geometry);
        return 0;
    }
    BatchUi ui(err);
    Session session(ui);
    session.prefs.useUndo = 0; // nothing is painted: no undo buffer needed
    const ModelImportResult result = importModelFile(session, path);
    // On failure, the generic message and path come first, then the importer's reason when it gave
    // one, then one line per toolkit error code.
    if (!result.ok) {
        err << kBadMeshFileText << path << '\n';
        if (!result.reason.empty())
            err << result.reason << '\n';
        for (const tds::ToolkitError code : result.toolkitErrors)
            err << tds::toolkitErrorText(code) << '\n';
        return kStatusFailed;
    }
    // The format the importer reports fills "format" and decides whether materials are written
    // with layers.
    writeScene(out, session.scene, path, result.format, geometry);
    return 0;
}

constexpr PositionalSpec kInfoArguments[] = {{"FILE", "the model, project, or brush or paint file (.dat) to read"}};
constexpr OptionSpec kInfoOptions[] = {
    {.name = "--geometry", .help = "add every vertex and face"},
};

} // namespace

// Ties the "info" name, help text and argument specs to runInfo.
constexpr Command kInfoCommand{
    .name = "info",
    .summary = "Load a model or project and print its scene as JSON (or a .dat file's brushes and paints)",
    .positionals = kInfoArguments,
    .options = kInfoOptions,
    .run = &runInfo,
};

} // namespace daub::cli
