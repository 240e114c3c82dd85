/*
 * Reads and writes the project file: a 140-byte header closed by its own checksum, then object,
 * material and geometry records, bookmarks, settings, the paint-system block and layer names, all
 * closed by a trailer checksum over everything before it. encodeProject builds the bytes, and
 * writeProject puts them on disk together with the layer image files. It either swaps in a whole
 * staged directory through saveBySwap or, when that is not possible, writes temporaries and
 * renames them through saveInPlace. decodeProject checks both checksums and then runs
 * parseProjectRecords, checkLayerRecords, a layer-memory limit, readLayerNames and loadLayerImages
 * in that order, all into a ProjectContents of its own. Writer and reader keep the same field
 * order through paired helpers and the shared forEachGeometryArray.
 */
#include "io/project_file.h"

#include "model/layer_memory.h"
#include "io/project_paint_block.h"
#include "platform/byte_io.h"
#include "platform/durable_files.h"
#include "platform/file_bytes.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace daub {

namespace fs = std::filesystem;

namespace {

// Widths of the zero-padded magic and version fields at the start of the header; writeFixedString
// and fixedString use the same widths, so the header keeps its fixed size.
constexpr std::size_t kMagicFieldSize = 32;
constexpr std::size_t kVersionFieldSize = 16;
// Settings always store exactly this many map-path strings, padding with empty ones; a longer list
// is cut to its first 32 when written.
constexpr int kStoredMapPathCount = 32;
// Bytes stored per face and per vertex in the geometry section.
constexpr std::uint64_t kGeometryBytesPerFace = 6 * 4 + 3 * 4 + 3 * 4 + 9 * 4 + 2 + 4 + 2;
// The per-face terms add up to 92 bytes and a vertex takes 12; parseProjectRecords multiplies
// these by the header counts to get a lower bound on the bytes that must follow before it
// allocates anything.
constexpr std::uint64_t kGeometryBytesPerVertex = 3 * 4;
// Textured materials larger than this are refused: no layer of that size can be painted.
constexpr std::uint64_t kMaxMapPixels = std::uint64_t{1} << 28;

// The refusal numbers show which check failed: 1 a reader too short for the header or a wrong
// magic, 2 and 3 the header sum and xor, 4 a file shorter than the trailer or a wrong trailer sum,
// 5 the trailer xor, 6 counts, sizes, strings or layers that do not fit, 7 indexes out of range.
const std::string kBadProject1{kUnreadableProjectText};
const std::string kBadProject2 = "Bad Project file. (2)  Cannot load";
const std::string kBadProject3 = "Bad Project file. (3)  Cannot load";
const std::string kBadProject4 = "Bad Project file (4).  Cannot load";
const std::string kBadProject5 = "Bad Project file (5).  Cannot load";
// Our own refusals of files whose checksums match but whose contents cannot be right.
const std::string kBadProject6 = "Bad Project file. (6)  Cannot load";
const std::string kBadProject7 = "Bad Project file. (7)  Cannot load";

// Writes exactly fieldSize bytes. Longer text is cut with no terminating NUL, and shorter text is
// padded with zeros, so "V1" in a 16-byte field takes 2 bytes plus 14 zeros.
void writeFixedString(ByteWriter& out, std::string_view text, std::size_t fieldSize)
{
    out.bytes(text.data(), std::min(text.size(), fieldSize));
    if (text.size() < fieldSize)
        out.zeros(fieldSize - text.size());
}

// A fixed field read as a NUL-terminated string (the whole field when it has no NUL).
std::string fixedString(std::span<const std::uint8_t> field)
{
    // memchr stops at the first NUL, so a field holding A B C 0 0 gives "ABC". A field with no NUL
    // yields all its bytes, which matches what writeFixedString stores for over-long text.
    const auto* p = reinterpret_cast<const char*>(field.data());
    const void* nul = std::memchr(p, 0, field.size());
    return std::string(p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : field.size());
}

void writeViewState(ByteWriter& out, const ViewState& v)
{
    // The field order must match readViewState exactly, since a view is stored both in the header
    // and in each bookmark.
    for (std::int32_t a : v.rotation)
        out.i32le(a);
    for (std::int32_t a : v.light)
        out.i32le(a);
    out.f32le(v.panX);
    out.f32le(v.panY);
    out.f32le(v.zoom);
    out.f32le(v.modelScale);
}

ViewState readViewState(ByteReader& in)
{
    ViewState v;
    for (std::int32_t& a : v.rotation)
        a = in.i32le();
    for (std::int32_t& a : v.light)
        a = in.i32le();
    v.panX = in.f32le();
    v.panY = in.f32le();
    v.zoom = in.f32le();
    v.modelScale = in.f32le();
    return v;
}

template <typename T>
void writeArray(ByteWriter& out, const std::vector<T>& values)
{
    // The storage width follows the element type: floats as 32-bit floats, other 4-byte types as
    // 32-bit words, and anything else as 16 bits. readArray applies the same rule, so the two stay
    // in step.
    for (T v : values) {
        if constexpr (std::is_same_v<T, float>)
            out.f32le(v);
        else if constexpr (sizeof(T) == 4)
            out.u32le(static_cast<std::uint32_t>(v));
        else
            out.u16le(static_cast<std::uint16_t>(v));
    }
}

template <typename T>
void readArray(ByteReader& in, std::vector<T>& values)
{
    // Fills a vector already sized by allocateSceneArrays and never changes its length, so the
    // header counts decide how many values are taken.
    for (T& v : values) {
        if constexpr (std::is_same_v<T, float>)
            v = in.f32le();
        else if constexpr (sizeof(T) == 4)
            v = static_cast<T>(in.u32le());
        else
            v = static_cast<T>(in.u16le());
    }
}

// The stored geometry arrays in file order; SceneT is Scene or const Scene.
template <typename SceneT, typename Fn>
void forEachGeometryArray(SceneT& s, Fn&& fn)
{
    // encodeProject and parseProjectRecords both walk the arrays through this one function, which
    // keeps the write and read order identical; adding or moving an array here changes the file
    // format on both sides.
    for (auto& a : s.cornerUV)
        fn(a);
    fn(s.modelX);
    fn(s.modelY);
    fn(s.modelZ);
    fn(s.faceNormalX);
    fn(s.faceNormalY);
    fn(s.faceNormalZ);
    for (auto& a : s.corner)
        fn(a);
    for (auto& a : s.cornerNormal)
        fn(a);
    fn(s.faceFlags);
    fn(s.faceSmoothing);
    fn(s.faceMaterial);
}

void writeMaterial(ByteWriter& out, const Material& m)
{
    // The whole fixed name buffer is written, including any bytes after its terminator.
    out.bytes(m.name, sizeof m.name);
    out.u32le(m.diffuse);
    out.u16le(m.shininess);
    out.u8(m.transparency);
    out.u8(m.selfIllumination);
    // Transparency and self-illumination are written a second time, filling the two bytes that
    // readMaterial skips.
    out.u8(m.transparency);
    out.u8(m.selfIllumination);
    out.u8(m.shading);
    out.u8(m.twoSided);
    out.u8(m.selfIlluminated);
    out.i32le(m.mapWidth);
    out.i32le(m.mapHeight);
    // Every slot is written at its full current size; readMaterial needs slotByteSize to know
    // whether an older file stored shorter slots.
    for (const MapSlot& s : m.mapSlots)
        out.bytes(s.bytes.data(), s.bytes.size());
    out.u8(m.textured);
    for (std::int8_t c : m.currentLayer)
        out.i8(c);
    out.u8(m.renderLayerOnObject);
    // One signed byte per stack holds its layer count; the layer names follow much later, after
    // the paint-system block.
    for (const LayerStack& st : m.stacks)
        out.i8(st.layerCount);
}

void readMaterial(ByteReader& in, Material& m, std::size_t slotByteSize)
{
    in.read(m.name, sizeof m.name);
    // Forcing the last byte to zero keeps the name terminated, whatever the file held.
    m.name[sizeof m.name - 1] = 0;
    m.diffuse = in.u32le();
    m.shininess = in.u16le();
    m.transparency = in.u8();
    m.selfIllumination = in.u8();
    in.skip(2); // the same two values again
    m.shading = in.u8();
    m.twoSided = in.u8();
    m.selfIlluminated = in.u8();
    m.mapWidth = in.i32le();
    m.mapHeight = in.i32le();
    for (MapSlot& s : m.mapSlots) {
        // Clearing first leaves every byte beyond an old slot's carried-over name as zero.
        s.bytes.fill(0);
        if (slotByteSize == kMapSlotByteSize) {
            in.read(s.bytes.data(), s.bytes.size());
        } else {
            // Old slots: only the map's file name (its first 14 bytes) carries over.
            std::array<std::uint8_t, kOldMapSlotByteSize> old{};
            in.read(old.data(), old.size());
            // Byte 13 is forced to zero so that the copied name is terminated within its 14 bytes.
            std::memcpy(s.bytes.data(), old.data(), 14);
            s.bytes[13] = 0;
        }
    }
    m.textured = in.u8();
    for (std::int8_t& c : m.currentLayer)
        c = in.i8();
    m.renderLayerOnObject = in.u8();
    for (LayerStack& st : m.stacks)
        st.layerCount = in.i8();
}

void writeSettings(ByteWriter& out, const Preferences& p)
{
    // Each flag is stored as a single byte; readSettings merges it back into the low byte only.
    out.u8(static_cast<std::uint8_t>(p.toolLock));
    out.u8(static_cast<std::uint8_t>(p.dualLight));
    out.u8(static_cast<std::uint8_t>(p.forceTwoSided));
    out.u8(static_cast<std::uint8_t>(p.lockLight));
    // The stored count is clipped to 32, the number of strings actually written below.
    out.i32le(static_cast<std::int32_t>(std::min<std::size_t>(p.mapPaths.size(), kStoredMapPathCount)));
    out.i8(p.stillRenderLevel);
    out.i8(p.moveRenderLevel);
    out.u8(static_cast<std::uint8_t>(p.fastDraw));
    out.i32le(p.ambientLevel);
    out.i32le(p.diffuseLevel);
    out.i32le(p.toolDialogValue);
    out.u8(p.autoUpdate);
    out.u8(p.backgroundColour);
    out.u8(p.iconCursors);
    out.u8(static_cast<std::uint8_t>(p.overwriteBitmaps));
    writeCountedString(out, p.bitmapNamePrefix);
    for (int i = 0; i < kStoredMapPathCount; ++i)
        writeCountedString(out, i < static_cast<int>(p.mapPaths.size()) ? p.mapPaths[static_cast<std::size_t>(i)] : "");
}

std::int32_t replaceLowByte(std::int32_t value, std::uint8_t low)
{
    // Keeps the upper three bytes of value and replaces the lowest one: value 0x0100 with low 1
    // gives 0x0101.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(value) & ~0xFFu) | low);
}

bool readSettings(ByteReader& in, Preferences& p)
{
    // Each flag starts from the preferences passed in, so bits above the low byte come from those
    // and not from the file.
    p.toolLock = replaceLowByte(p.toolLock, in.u8());
    p.dualLight = replaceLowByte(p.dualLight, in.u8());
    p.forceTwoSided = replaceLowByte(p.forceTwoSided, in.u8());
    p.lockLight = replaceLowByte(p.lockLight, in.u8());
    // The count is clamped into 0..kMaxMapPaths before it sizes the path list below.
    const std::int32_t mapPathCount = std::clamp(in.i32le(), 0, kMaxMapPaths);
    p.stillRenderLevel = in.i8();
    p.moveRenderLevel = in.i8();
    p.fastDraw = replaceLowByte(p.fastDraw, in.u8());
    p.ambientLevel = in.i32le();
    p.diffuseLevel = in.i32le();
    p.toolDialogValue = in.i32le();
    p.autoUpdate = in.u8();
    p.backgroundColour = in.u8();
    p.iconCursors = in.u8();
    p.overwriteBitmaps = in.u8();
    // Stops at the first short read, so no string is taken from a reader that has already run out.
    if (in.failed() || !readCountedString(in, p.bitmapNamePrefix))
        return false;
    // All 32 stored strings must be consumed to reach the paint-system block, whatever the count;
    // only afterwards is the list cut to the stored count.
    std::vector<std::string> paths(kStoredMapPathCount);
    for (std::string& s : paths)
        if (!readCountedString(in, s))
            return false;
    paths.resize(static_cast<std::size_t>(mapPathCount));
    p.mapPaths = std::move(paths);
    return true;
}

// Every layer file name a scene of materialCount materials could have left behind,
// in both extensions ever used.
template <typename Fn>
void forEachPossibleLayerFile(int materialCount, Fn&& fn)
{
    // Covers more than any save writes, including an alpha name for layer 0 and both extensions,
    // so that callers can recognise any layer file a scene with this many materials might own.
    for (int m = 1; m <= materialCount; ++m)
        for (const MapTypeInfo& info : kMapTypes)
            for (int j = 0; j < kMaxLayers; ++j)
                for (bool alpha : {false, true})
                    for (std::string_view ext : {"pcx", "tif"})
                        fn(layerFileName(m, info.type, j, alpha, ext));
}

mode_t existingMode(const fs::path& path, mode_t fallback)
{
    struct stat st {};
    // Returns only the permission bits of a regular file; anything else, or a failed stat, gives
    // fallback.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : fallback;
}

bool isReadOnlyFile(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The mode says what the owner meant even where access() would let root through.
    return (st.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && errno == EACCES);
}

// Writes the layer files and the project file, each to where(name), flushed, each
// keeping the mode of the file of that name in keepModeFrom. Returns the names written.
struct WrittenFiles {
    // Set at the first failure. names still holds every name begun so far, the failing one
    // included, so callers can remove its temporary.
    std::error_code error;
    std::set<std::string> names;
};

WrittenFiles writeProjectFiles(const ProjectSource& source, const WindowRect& window, LayerImageFiles& files,
                               const std::string& projectName, const fs::path& keepModeFrom,
                               const std::function<fs::path(const std::string&)>& where,
                               const platform::FileStepHook& hook)
{
    WrittenFiles out;
    const Scene& s = source.scene;
    // finish copies the mode of the same-named file in keepModeFrom onto the new file and then
    // flushes it through the hook. A mode of 0 means there is no old file, so chmod is skipped.
    auto finish = [&](const std::string& name) {
        const fs::path target = where(name);
        const mode_t oldMode = existingMode(keepModeFrom / name, 0);
        if (oldMode != 0 && ::chmod(target.c_str(), oldMode) != 0)
            return std::error_code(errno, std::generic_category());
        return platform::syncFile(target, hook);
    };
    // Index 0 is skipped, and only materials whose textured is exactly 1 get files; this matches
    // what readLayerNames and loadLayerImages expect.
    for (std::size_t m = 1; m < s.materials.size(); ++m) {
        const Material& mat = s.materials[m];
        if (mat.textured != 1)
            continue;
        for (const MapTypeInfo& info : kMapTypes) {
            const LayerStack& st = mat.stack(info.type);
            for (int j = 0; j < st.layerCount; ++j) {
                for (bool alpha : {false, true}) {
                    // Layer 0 has no alpha file; every other layer has both an image and an alpha.
                    if (alpha && j == 0)
                        continue;
                    const CDIB* image = (alpha ? st.alphas : st.images)[static_cast<std::size_t>(j)].get();
                    const std::string name = layerFileName(static_cast<int>(m), info.type, j, alpha);
                    // The name is recorded before the image is checked or written, so a failure
                    // still leaves it in the list for cleanup.
                    out.names.insert(name);
                    if (!image) {
                        out.error = std::make_error_code(std::errc::invalid_argument);
                        return out;
                    }
                    out.error = files.save(where(name), *image);
                    if (!out.error)
                        out.error = finish(name);
                    if (out.error)
                        return out;
                }
            }
        }
    }
    // The project file is written only after every layer file has succeeded.
    const std::vector<std::uint8_t> bytes = encodeProject(source, window);
    out.names.insert(projectName);
    out.error = platform::writeFileBytes(where(projectName), bytes);
    if (!out.error)
        out.error = finish(projectName);
    return out;
}

std::string savingError(const fs::path& projectPath, std::error_code error)
{
    // Gives the bare "Error saving" text with the file name when error is empty, and appends the
    // error message otherwise.
    std::string text = "Error saving " + projectPath.filename().string();
    if (error)
        text += ": " + error.message();
    return text;
}

} // namespace

// Folds the data, taken as little-endian 32-bit words, into a wrapping sum and an xor; any last
// one to three bytes past a whole word are ignored. For the bytes 01 00 00 00 02 00 00 00 the sum
// is 3 and the xor is 3.
ProjectChecksum projectChecksum(std::span<const std::uint8_t> bytes)
{
    ProjectChecksum c;
    const std::size_t words = bytes.size() / 4;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint8_t* p = bytes.data() + i * 4;
        const std::uint32_t w = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        c.sum += w;
        c.xorWord ^= w;
    }
    return c;
}

void writeCountedString(ByteWriter& out, std::string_view text)
{
    const std::size_t n = text.size();
    // Lengths up to 254 take one byte, because 255 is the escape. Up to 65533 the escape is
    // followed by a 16-bit length, so 300 becomes FF 2C 01. Longer strings write FF, then FF FF,
    // then a 32-bit length.
    if (n < 0xFF) {
        out.u8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        out.u8(0xFF);
        out.u16le(static_cast<std::uint16_t>(n));
    } else {
        out.u8(0xFF);
        out.u16le(0xFFFF);
        out.u32le(static_cast<std::uint32_t>(n));
    }
    out.bytes(text.data(), n);
}

bool readCountedString(ByteReader& in, std::string& text)
{
    // Mirrors writeCountedString's escapes: 0xFF means a 16-bit length follows, and 0xFFFF there
    // means a 32-bit one follows.
    std::size_t n = in.u8();
    if (n == 0xFF) {
        n = in.u16le();
        if (n == 0xFFFF)
            n = in.u32le();
    }
    // The length is checked against the bytes left before any are taken, so a damaged length fails
    // here rather than reading past the end or allocating from it.
    if (in.failed() || n > in.remaining())
        return false;
    const auto bytes = in.bytes(n);
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

std::string layerFileName(int material, MapType type, int layer, bool alpha, std::string_view extension)
{
    // Joins M, the material number, the type's file letter, A for an alpha or M for an image, the
    // layer number and the extension. Material 3, layer 2, alpha and tif give M3?A2.tif, with ?
    // being the type's letter.
    char name[64];
    std::snprintf(name, sizeof name, "M%d%c%c%d.%.*s", material, mapTypeInfo(type).fileLetter, alpha ? 'A' : 'M',
                  layer, static_cast<int>(extension.size()), extension.data());
    return name;
}

std::vector<std::uint8_t> encodeProject(const ProjectSource& source, const WindowRect& window)
{
    const Scene& s = source.scene;
    const Preferences& p = source.prefs;
    ByteWriter out;
    // The header fields are written in the order parseProjectRecords reads them back.
    writeFixedString(out, kProjectMagic, kMagicFieldSize);
    writeFixedString(out, kProjectVersion, kVersionFieldSize);
    out.i32le(window.left);
    out.i32le(window.top);
    out.i32le(window.right);
    out.i32le(window.bottom);
    out.i32le(s.objectCount);
    out.i32le(s.vertexCount);
    out.i32le(s.faceCount);
    out.i32le(s.materialCount);
    writeViewState(out, s.view);
    out.u8(s.interactionMode);
    out.u8(s.acceleration);
    out.i32le(static_cast<std::int32_t>(s.bookmarks.size()));
    out.u8(s.hints);
    out.i32le(s.cursorId);
    out.i32le(p.beepOnWarning);
    // Undo settings loaded with the project are written back as they were; a scene without them
    // stores the current preferences instead.
    const StoredUndoSettings undo = s.projectUndo.value_or(StoredUndoSettings{p.useUndo, p.bufferSizeMegabytes});
    out.u8(undo.useUndo);
    out.i32le(undo.bufferSizeMegabytes);
    // The header checksum covers exactly the 140 bytes written so far, the same span
    // parseProjectRecords checks with kProjectHeaderByteSize.
    static_assert(kProjectHeaderByteSize == 140);
    const ProjectChecksum header = projectChecksum(out.buffer());
    out.u32le(header.sum);
    out.u32le(header.xorWord);

    // Each object record ends with two zero bytes, the flags byte and one more zero byte, which
    // the reader skips around.
    for (const SceneObject& o : s.objects) {
        out.u32le(o.vertexCount);
        out.u32le(o.faceCount);
        out.u32le(o.firstFace);
        out.u32le(o.firstVertex);
        out.bytes(o.name, sizeof o.name);
        out.u16le(0);
        out.u8(o.flags);
        out.u8(0);
    }
    // Every material in the scene is written, index 0 included; parseProjectRecords budgets for
    // materialCount + 1 records.
    for (const Material& m : s.materials)
        writeMaterial(out, m);

    forEachGeometryArray(s, [&](const auto& values) { writeArray(out, values); });

    for (const ViewBookmark& b : s.bookmarks) {
        writeCountedString(out, b.name);
        writeViewState(out, b.view);
    }
    writeSettings(out, p);
    writePaintSystemBlock(out, source.paintSystem);

    // Layer names come last: textured materials from index 1, stack by stack. readLayerNames must
    // read them in the same order to pair each name with its layer.
    for (std::size_t m = 1; m < s.materials.size(); ++m) {
        const Material& mat = s.materials[m];
        if (mat.textured != 1)
            continue;
        for (const LayerStack& st : mat.stacks)
            for (int j = 0; j < st.layerCount; ++j)
                writeCountedString(out, st.names[static_cast<std::size_t>(j)]);
    }
    // The trailer covers everything before it. decodeProject recomputes it over the whole words
    // before the trailer, so any last odd bytes are outside both sums.
    const ProjectChecksum trailer = projectChecksum(out.buffer());
    out.u32le(trailer.sum);
    out.u32le(trailer.xorWord);
    return std::move(out.buffer());
}

fs::path projectFileOfDirectory(const fs::path& path)
{
    // A path with a trailing separator has no file name, so its parent is used: "/a/Ship/" looks
    // for "/a/Ship/Ship". A path that is not a directory holding such a regular file is returned
    // unchanged.
    const fs::path directory = path.has_filename() ? path : path.parent_path();
    std::error_code ec;
    if (directory.empty() || !fs::is_directory(directory, ec))
        return path;
    const fs::path inside = directory / directory.filename();
    return fs::is_regular_file(inside, ec) ? inside : path;
}

namespace {

// The whole directory at once: the new project is built beside the old one and
// swapped in. The user's own files in the directory are carried over as links.
// fallBack is set when this file system or directory does not allow the swap.
ProjectWriteResult saveBySwap(const ProjectSource& source, const fs::path& dir, const fs::path& projectPath,
                              const WindowRect& window, LayerImageFiles& files, const platform::FileStepHook& hook,
                              bool& fallBack)
{
    ProjectWriteResult result;
    result.projectPath = projectPath;
    // Through a symbolic link to the project's directory, the real directory is replaced.
    std::error_code ec;
    fs::path real = dir;
    // canonical resolves the link, so the directory that gets replaced is the real one and not the
    // link itself.
    if (fs::is_symlink(fs::symlink_status(dir, ec))) {
        real = fs::canonical(dir, ec);
        if (ec) {
            result.error = savingError(projectPath, ec);
            return result;
        }
    }
    platform::DirectoryReplacement replacement(real, hook);
    std::error_code error = replacement.begin();
    if (error) {
        // Falling back to saveInPlace is allowed only if the directory exists and the error says a
        // swap cannot work here; otherwise the error is reported.
        fallBack = fs::exists(real, ec) && platform::swapNotPossible(error);
        result.error = savingError(projectPath, error);
        return result;
    }
    const fs::path staging = replacement.staging();
    // Modes are taken from the files already in dir, while everything new is written into staging.
    const WrittenFiles written =
        writeProjectFiles(source, window, files, projectPath.filename().string(), dir,
                          [&](const std::string& name) { return staging / name; }, hook);
    if (written.error) {
        result.error = savingError(projectPath, written.error);
        return result;
    }
    // Carried over are the old directory's files that this save did not write and that could not
    // be any layer file of the scene. Layer files of removed layers, or with the other extension,
    // are therefore left out of the new directory.
    std::set<std::string> dropped;
    forEachPossibleLayerFile(source.scene.materialCount, [&](const std::string& name) { dropped.insert(name); });
    error = replacement.carryOver([&](const std::string& name) {
        return !written.names.count(name) && !dropped.count(name);
    });
    if (!error)
        error = replacement.commit();
    if (error) {
        // A failure at carry-over or commit may still fall back, but only when the error shows
        // that swapping is impossible here.
        fallBack = platform::swapNotPossible(error);
        result.error = savingError(projectPath, error);
        return result;
    }
    result.ok = true;
    return result;
}

// For a project file that shares its directory with other things (the layout of
// projects made elsewhere): every file is written under a temporary name and renamed
// over the old one only once all are complete. Not all-or-nothing across the renames.
ProjectWriteResult saveInPlace(const ProjectSource& source, const fs::path& dir, const fs::path& projectPath,
                               const WindowRect& window, LayerImageFiles& files, const platform::FileStepHook& hook)
{
    ProjectWriteResult result;
    result.projectPath = projectPath;
    // Each file is written first under its name plus this suffix, beside the old one, so the old
    // files stay whole until they are renamed over.
    const std::string tempSuffix = platform::savingSuffix();
    const WrittenFiles written =
        writeProjectFiles(source, window, files, projectPath.filename().string(), dir,
                          [&](const std::string& name) { return dir / (name + tempSuffix); }, hook);
    std::error_code ec;
    // Removal errors go to ec and are ignored; names already renamed simply have no temporary
    // left.
    auto removeTemporaries = [&] {
        for (const std::string& name : written.names)
            fs::remove(dir / (name + tempSuffix), ec);
    };
    if (written.error) {
        removeTemporaries();
        result.error = savingError(projectPath, written.error);
        return result;
    }
    // The project file goes last: until it is renamed the old project names its layers.
    std::vector<std::string> order(written.names.begin(), written.names.end());
    // The set yields sorted names; stable_partition moves the project file to the end and keeps
    // the layer files in that order.
    std::stable_partition(order.begin(), order.end(),
                          [&](const std::string& n) { return n != projectPath.filename().string(); });
    for (const std::string& name : order) {
        std::error_code renameError;
        // The hook can stop a rename with an error before it happens. A failure here leaves the
        // files renamed earlier already in place.
        if (hook)
            renameError = hook(platform::FileStep::Rename, dir / name);
        if (!renameError)
            fs::rename(dir / (name + tempSuffix), dir / name, renameError);
        if (renameError) {
            removeTemporaries();
            result.error = savingError(projectPath, renameError);
            return result;
        }
    }
    // Layer files of layers that no longer exist would be read by nobody, but they
    // would confuse a later save of more layers; remove them now.
    forEachPossibleLayerFile(source.scene.materialCount, [&](const std::string& name) {
        // Any possible layer file not written by this save is deleted, including those with the
        // other extension; errors are ignored.
        if (!written.names.count(name))
            fs::remove(dir / name, ec);
    });
    // The directory is synced last, so the renames and removals are made durable too.
    if (const std::error_code e = platform::syncDirectory(dir, hook)) {
        result.error = savingError(projectPath, e);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

ProjectWriteResult writeProject(const ProjectSource& source, const fs::path& path, const WindowRect& window,
                                LayerImageFiles& files, const ProjectWriteOptions& options)
{
    std::error_code ec;
    fs::path projectPath = path;
    // A new project gets a directory of its own, named exactly as the file.
    if (!fs::exists(path, ec) || fs::is_directory(path, ec))
        projectPath = path / path.filename();
    // A bare file name has no parent, so the current directory is used.
    const fs::path dir = projectPath.parent_path().empty() ? fs::path(".") : projectPath.parent_path();

    ProjectWriteResult result;
    result.projectPath = projectPath;
    // Stale temporaries are cleared only when the directory already exists.
    if (fs::is_directory(dir, ec))
        platform::removeStaleTemporaries(dir);
    // A read-only project file is refused with readOnly set, so the caller can tell this refusal
    // apart and try again with replaceReadOnly.
    if (isReadOnlyFile(projectPath) && !options.replaceReadOnly) {
        result.readOnly = true;
        result.error = "Error saving " + projectPath.filename().string() + ": the file is read-only";
        return result;
    }
    // Only a directory that is the project's own can be replaced as a whole.
    if (dir.filename() == projectPath.filename()) {
        bool fallBack = false;
        result = saveBySwap(source, dir, projectPath, window, files, options.fileStepHook, fallBack);
        // When the swap fails and fallBack stays false, that error is returned; otherwise the
        // files are written in place.
        if (result.ok || !fallBack)
            return result;
    }
    return saveInPlace(source, dir, projectPath, window, files, options.fileStepHook);
}

std::optional<std::string> checkLayerRecords(Scene& scene)
{
    for (std::size_t mi = 0; mi < scene.materials.size(); ++mi) {
        Material& m = scene.materials[mi];
        // No writer produces a count outside 0..20, whatever the material: such a
        // record is damage the checksums could not catch.
        for (const LayerStack& st : m.stacks)
            if (st.layerCount < 0 || st.layerCount > kMaxLayers)
                return kBadProject6;
        // The Default material and untextured ones never have layer files or names.
        const bool textured = mi > 0 && m.textured == 1;
        for (LayerStack& st : m.stacks) {
            // Viewer pointers are cleared on every stack before the scene is used.
            st.viewers.fill(nullptr);
            if (!textured)
                st.layerCount = 0;
        }
        if (textured) {
            // Computed in 64 bits so that width times height cannot overflow: 16384 by 16384 is
            // exactly 2^28 and passes, while one more row does not.
            const bool sizeOk = m.mapWidth > 0 && m.mapHeight > 0 &&
                                static_cast<std::uint64_t>(m.mapWidth) * static_cast<std::uint64_t>(m.mapHeight) <=
                                    kMaxMapPixels;
            // A bad size is refused only when some stack has layers; a textured material with no
            // layers may keep it.
            for (const LayerStack& st : m.stacks)
                if (!sizeOk && st.layerCount > 0)
                    return kBadProject6;
        }
        // A current layer outside its stack would be painted into by whoever trusts it.
        for (int t = 0; t < kMapTypeCount; ++t) {
            std::int8_t& current = m.currentLayer[static_cast<std::size_t>(t)];
            // After this, every current index lies inside its stack, and a stack with 0 layers
            // always gets 0.
            if (current < 0 || current >= m.stacks[static_cast<std::size_t>(t)].layerCount)
                current = 0;
        }
    }
    return std::nullopt;
}

namespace {

// The project's records, everything before the layer names: header, objects,
// materials, geometry, bookmarks, settings and the paint system, read into a scene
// of their own. Returns the refusal, or nothing with the reader just past them.
std::optional<std::string> parseProjectRecords(ByteReader& in, std::span<const std::uint8_t> bytes,
                                               std::size_t slotByteSize, ProjectContents& out, AllocFailure& failure)
{
    WindowRect& window = out.window;
    // Most header values are read into locals and go into the scene only once every record has
    // parsed.
    window.left = in.i32le();
    window.top = in.i32le();
    window.right = in.i32le();
    window.bottom = in.i32le();
    Scene& s = out.scene;
    const std::int32_t objectCount = in.i32le();
    const std::int32_t vertexCount = in.i32le();
    const std::int32_t faceCount = in.i32le();
    const std::int32_t materialCount = in.i32le();
    const ViewState view = readViewState(in);
    const std::uint8_t interactionMode = in.u8();
    const std::uint8_t acceleration = in.u8();
    const std::int32_t bookmarkCount = in.i32le();
    const std::uint8_t hints = in.u8();
    const std::int32_t cursorId = in.i32le();
    Preferences& prefs = out.prefs;
    prefs.beepOnWarning = in.i32le();
    StoredUndoSettings fileUndo;
    fileUndo.useUndo = in.u8();
    fileUndo.bufferSizeMegabytes = in.i32le();
    {
        // The checksum covers the first kProjectHeaderByteSize bytes of the file, magic and
        // version included, which the reader has just passed.
        const ProjectChecksum c = projectChecksum(bytes.first(kProjectHeaderByteSize));
        if (in.u32le() != c.sum)
            return kBadProject2;
        if (in.u32le() != c.xorWord)
            return kBadProject3;
    }

    // Checksums prove nothing against a crafted file: the counts must fit the bytes
    // that are actually there before anything is allocated from them.
    if (objectCount < 0 || vertexCount < 0 || faceCount < 0 || materialCount < 0 || bookmarkCount < 0 ||
        bookmarkCount > kMaxBookmarks || materialCount > 0x7FFF)
        return kBadProject6;
    // Old files have shorter map slots, so each material record is smaller by the slot difference
    // times the slot count.
    const std::size_t materialBytes = kMaterialRecordByteSize - kMapSlotCount * (kMapSlotByteSize - slotByteSize);
    // A lower bound in 64 bits: each count is below 2^31, so the products cannot overflow, and the
    // +1 covers material 0. Each bookmark is counted as one length byte plus a view.
    const std::uint64_t needed = static_cast<std::uint64_t>(objectCount) * kSceneObjectByteSize +
                                 (static_cast<std::uint64_t>(materialCount) + 1) * materialBytes +
                                 static_cast<std::uint64_t>(faceCount) * kGeometryBytesPerFace +
                                 static_cast<std::uint64_t>(vertexCount) * kGeometryBytesPerVertex +
                                 static_cast<std::uint64_t>(bookmarkCount) * (1 + sizeof(ViewState));
    if (needed > in.remaining())
        return kBadProject6;

    s.objectCount = objectCount;
    s.vertexCount = vertexCount;
    s.faceCount = faceCount;
    s.materialCount = materialCount;
    // Only now, with counts that the remaining bytes could hold, are the arrays allocated; an
    // allocation failure is passed out through failure and refused.
    failure = allocateSceneArrays(s, true);
    if (failure != AllocFailure::None)
        return kBadProject6;

    for (SceneObject& o : s.objects) {
        o.vertexCount = in.u32le();
        o.faceCount = in.u32le();
        o.firstFace = in.u32le();
        o.firstVertex = in.u32le();
        in.read(o.name, sizeof o.name);
        in.skip(2);
        o.flags = in.u8();
        in.skip(1);
        // Sums in 64 bits so that a start plus a count cannot wrap: firstFace 0xFFFFFFFF with
        // faceCount 1 exceeds any face count.
        if (static_cast<std::uint64_t>(o.firstFace) + o.faceCount > static_cast<std::uint64_t>(faceCount) ||
            static_cast<std::uint64_t>(o.firstVertex) + o.vertexCount > static_cast<std::uint64_t>(vertexCount))
            return kBadProject7;
    }
    for (Material& m : s.materials)
        readMaterial(in, m, slotByteSize);

    forEachGeometryArray(s, [&](auto& values) { readArray(in, values); });
    // Every corner must name an existing vertex, and every face a material from 0 to
    // materialCount, so later code can index without checks.
    for (const auto& a : s.corner)
        for (std::int32_t v : a)
            if (v < 0 || v >= vertexCount)
                return kBadProject7;
    for (std::int16_t m : s.faceMaterial)
        if (m < 0 || m > materialCount)
            return kBadProject7;

    // The count was bounded by kMaxBookmarks above, so this list stays small.
    std::vector<ViewBookmark> bookmarks(static_cast<std::size_t>(bookmarkCount));
    for (ViewBookmark& b : bookmarks) {
        if (!readCountedString(in, b.name))
            return kBadProject6;
        b.view = readViewState(in);
    }
    // readSettings updates prefs, which started as the caller's base preferences.
    if (!readSettings(in, prefs) || !readPaintSystemBlock(in, out.paintSystem))
        return kBadProject6;

    // The remaining header values are stored only after all records have parsed.
    s.view = view;
    s.interactionMode = interactionMode;
    s.acceleration = acceleration;
    s.hints = hints;
    s.cursorId = cursorId;
    s.bookmarks = std::move(bookmarks);
    s.beepOnWarning = prefs.beepOnWarning;
    s.projectUndo = fileUndo;
    return std::nullopt;
}

// The names of every layer of the textured materials, stored after the records.
bool readLayerNames(ByteReader& in, Scene& s)
{
    // Same order as encodeProject writes the names: materials from 1, textured exactly 1, one
    // stack per map type. A different order would pair names with the wrong layers.
    for (std::size_t mi = 1; mi < s.materials.size(); ++mi) {
        Material& m = s.materials[mi];
        if (m.textured != 1)
            continue;
        for (const MapTypeInfo& info : kMapTypes) {
            LayerStack& st = m.stack(info.type);
            for (int j = 0; j < st.layerCount; ++j)
                if (!readCountedString(in, st.names[static_cast<std::size_t>(j)]))
                    return false;
        }
    }
    // Also catches a reader that had already failed before any name was read.
    return !in.failed();
}

// Every layer image and alpha from the files beside the project. A file that is
// missing or does not fit becomes a blank layer of the material's size, so painting
// and drawing stay inside it, with a warning. Fails only when a blank cannot be made.
bool loadLayerImages(Scene& s, const fs::path& directory, std::string_view extension, LayerImageFiles& files,
                     std::vector<std::string>& warnings)
{
    for (std::size_t mi = 1; mi < s.materials.size(); ++mi) {
        Material& m = s.materials[mi];
        if (m.textured != 1)
            continue;
        for (const MapTypeInfo& info : kMapTypes) {
            LayerStack& st = m.stack(info.type);
            const bool colour = info.type == MapType::Colour;
            for (int j = 0; j < st.layerCount; ++j) {
                for (bool alpha : {false, true}) {
                    if (alpha && j == 0)
                        continue;
                    // Each image starts empty. Only a file that loads with the material's exact
                    // size and depth is kept: 24 bits for colour images, 8 for alphas and other
                    // maps.
                    auto image = std::make_unique<CDIB>();
                    const bool wantColour = colour && !alpha;
                    const std::string name = layerFileName(static_cast<int>(mi), info.type, j, alpha, extension);
                    // mayHold is asked first, so a file that cannot hold an image of this size is
                    // never loaded.
                    const bool loaded = files.mayHold(directory / name, m.mapWidth, m.mapHeight) &&
                                        files.load(directory / name, *image, wantColour) &&
                                        image->width() == m.mapWidth && image->height() == m.mapHeight &&
                                        image->bitsPerPixel() == (wantColour ? 24 : 8);
                    if (!loaded) {
                        warnings.push_back(name + "  -  file load error.\nPossibly corrupt or missing file.");
                        // A blank of the right size keeps painting within bounds; only a failure
                        // to create one aborts the load.
                        const bool created = wantColour ? image->createColour(m.mapWidth, m.mapHeight)
                                                        : image->createGrey(m.mapWidth, m.mapHeight);
                        if (!created)
                            return false;
                    }
                    (alpha ? st.alphas : st.images)[static_cast<std::size_t>(j)] = std::move(image);
                }
            }
        }
    }
    return true;
}

} // namespace

ProjectDecodeResult decodeProject(std::span<const std::uint8_t> bytes, const fs::path& directory,
                                  LayerImageFiles* files, const ProjectReadLimits& limits)
{
    ProjectDecodeResult result;
    // Every refusal drops any contents and moves the result out with its message.
    auto refuse = [&](const std::string& text) {
        result.contents.reset();
        result.message = text;
        return std::move(result);
    };

    const std::size_t length = bytes.size();
    // A file shorter than the trailer cannot hold its checksums.
    if (length < kProjectChecksumByteSize)
        return refuse(kBadProject4);
    {
        // Rounds down to whole words before the trailer, the same span encodeProject's trailer
        // checksum saw.
        const ProjectChecksum c = projectChecksum(bytes.first(((length - kProjectChecksumByteSize) / 4) * 4));
        ByteReader tail(bytes.subspan(length - kProjectChecksumByteSize));
        const std::uint32_t sum = tail.u32le();
        const std::uint32_t xorWord = tail.u32le();
        if (c.sum != sum)
            return refuse(kBadProject4);
        if (c.xorWord != xorWord)
            return refuse(kBadProject5);
    }
    // From here on the reader never sees the trailer.
    ByteReader in(bytes.first(length - kProjectChecksumByteSize));
    // A reader too short for the header and its checksum is refused like a wrong magic.
    if (in.size() < kProjectHeaderByteSize + kProjectChecksumByteSize)
        return refuse(kBadProject1);
    if (fixedString(in.bytes(kMagicFieldSize)) != kProjectMagic)
        return refuse(kBadProject1);
    const std::string version = fixedString(in.bytes(kVersionFieldSize));
    // Only the exact tif version reads tif layer files; every other accepted version reads pcx.
    const std::string_view imageExtension = version == kProjectVersionTif ? "tif" : "pcx";
    // Versions compare as strings: anything ordered below the current version has the shorter old
    // map slots.
    const std::size_t slotByteSize = version < kProjectVersion ? kOldMapSlotByteSize : kMapSlotByteSize;
    // Versions ordered after the current one are refused with a message naming the file's version.
    if (version > kProjectVersion) {
        return refuse("DWK file is version " + version +
                      "\nThis version of Daubwerk can only read files up to version V01.20");
    }

    // Parse: into a scene and settings of the project's own, so a refusal at any
    // point leaves the caller's as they were.
    auto contents = std::make_unique<ProjectContents>();
    // Settings start from the caller's base preferences, so fields the file stores only in part,
    // such as the low bytes of flags, keep the rest.
    contents->prefs = limits.basePrefs;
    if (const auto refusal = parseProjectRecords(in, bytes, slotByteSize, *contents, result.allocFailure))
        return refuse(*refusal);

    // Check: the layer records, and what the layers will take, before the first of
    // them is allocated.
    Scene& s = contents->scene;
    if (const auto refusal = checkLayerRecords(s))
        return refuse(*refusal);
    // The memory all layers will need is totalled before any is allocated; untextured materials
    // already have layer count 0 from checkLayerRecords.
    std::uint64_t layerBytes = 0;
    for (const Material& m : s.materials)
        for (const MapTypeInfo& info : kMapTypes)
            layerBytes += layerStackBytes(m.mapWidth, m.mapHeight, info.type == MapType::Colour,
                                          m.stack(info.type).layerCount);
    if (layerBytes > limits.layerMemoryLimit)
        return refuse(layerMemoryRefusal(layerBytes, limits.layerMemoryLimit));
    if (!readLayerNames(in, s))
        return refuse(kBadProject6);

    // Without files (fuzzing) the stacks hold names only.
    if (files && !loadLayerImages(s, directory, imageExtension, *files, result.warnings))
        return refuse(kBadProject6);

    result.ok = true;
    result.contents = std::move(contents);
    return result;
}

} // namespace daub
