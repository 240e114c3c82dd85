#pragma once
// The project file (.dwk): a flat little-endian dump of the scene, the view and its
// bookmarks, the settings, the brush and paint tables and the layer names, guarded by
// two checksum pairs. Layer pixels live beside it, one PCX file per layer image and
// per layer alpha, named "M<m><letter>M<j>.pcx" / "M<m><letter>A<j>.pcx".
//
// Saving is all or nothing: a project in its own directory is rebuilt beside it and
// swapped in whole, so a failure or a crash at any point leaves the complete old or the
// complete new project (and the old one whenever the save reports failure). The
// temporaries a killed save leaves are removed by the next save or open.
// Reading never trusts a count that the file's length cannot hold, and builds the new
// tables aside so a refused file leaves the brush and paint tables as they were.

#include "io/project_paint_block.h"
#include "model/map_types.h"
#include "model/preferences.h"
#include "model/scene.h"
#include "platform/durable_files.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace daub {

class ByteReader;
class ByteWriter;
class CDIB;

struct ProjectChecksum {
    std::uint32_t sum = 0;
    std::uint32_t xorWord = 0;
};

// Sum and XOR of all complete 32-bit little-endian words of bytes.
ProjectChecksum projectChecksum(std::span<const std::uint8_t> bytes);

// Counted strings: n < 255 as one byte; n < 0xFFFE as 0xFF + 16-bit; else 0xFF, 0xFFFF, 32-bit.
void writeCountedString(ByteWriter& out, std::string_view text);
// Fails when the length runs past the bytes present.
bool readCountedString(ByteReader& in, std::string& text);

constexpr std::size_t kProjectHeaderByteSize = 140;
constexpr std::size_t kProjectChecksumByteSize = 8;
constexpr std::size_t kMaterialRecordByteSize = 1635;
constexpr std::size_t kOldMapSlotByteSize = 96; // files before V01.20
constexpr std::string_view kProjectMagic = "Daubwerk Project File\n";
constexpr std::string_view kProjectVersion = "V01.20\n";
constexpr std::string_view kProjectVersionTif = "V01.00\n";
// The refusal of a project that cannot be read at all.
inline constexpr std::string_view kUnreadableProjectText = "Bad Project file. (1)  Cannot load";

struct WindowRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Name of a layer file: "M2CM1.pcx" for the image (alpha false) of layer 1 of the
// Colour stack of material 2.
std::string layerFileName(int material, MapType type, int layer, bool alpha, std::string_view extension = "pcx");

// How layer images reach the disk; the project code only names them.
class LayerImageFiles {
public:
    virtual ~LayerImageFiles() = default;
    // Writes a new file (need not flush it: the caller does). Returns the system's error.
    virtual std::error_code save(const std::filesystem::path& path, const CDIB& image) = 0;
    // Loads into image as 24-bit (colour) or 8-bit grey; false when missing or unreadable.
    virtual bool load(const std::filesystem::path& path, CDIB& image, bool colour) = 0;
    // Asked before load, without decoding: false when the file is missing or declares
    // another size, so a damaged or foreign file never makes a layer of its own size.
    virtual bool mayHold(const std::filesystem::path& path, int width, int height)
    {
        (void)width;
        (void)height;
        return std::filesystem::exists(path);
    }
};

struct ProjectWriteResult {
    bool ok = false;
    std::filesystem::path projectPath; // the path actually written (new projects get a directory)
    std::string error;                 // why it failed, for the user ("Error saving car.dwk: <reason>")
    bool readOnly = false;             // refused because the project file is read-only
};

struct ProjectWriteOptions {
    // A read-only project file is refused (readOnly) unless the user agreed to replace it.
    bool replaceReadOnly = false;
    // Tests: sees, and may fail, every flush and rename of the save.
    platform::FileStepHook fileStepHook;
};

// A project is saved as a directory holding a file of the same name ("car.dwk/car.dwk").
// Given such a directory (a trailing separator allowed), returns the file inside it;
// any other path (a file, a missing path, a directory without that file) comes back
// as it was given. Every way of opening a document goes through this, so users and
// scripts may name a project by either path.
std::filesystem::path projectFileOfDirectory(const std::filesystem::path& path);

// What a project is written from: the scene, the settings and the paint system.
struct ProjectSource {
    const Scene& scene;
    const Preferences& prefs;
    PaintSystemBlock paintSystem;
};

// Writes a project. When nothing exists at path yet, a
// directory of that exact name is created and the file goes inside it under its own
// last path component (its parent must exist; a failed save leaves no directory).
// When path is a directory the project file inside it is meant. Files of the user's
// in the project's directory are kept; stale layer files are dropped; replaced files
// keep their permissions. On failure the previous project is as it was.
ProjectWriteResult writeProject(const ProjectSource& source, const std::filesystem::path& path,
                                const WindowRect& window, LayerImageFiles& files,
                                const ProjectWriteOptions& options = {});

// Serialises everything but the layer images (used by writeProject and by tests).
std::vector<std::uint8_t> encodeProject(const ProjectSource& source, const WindowRect& window);

// What a project holds, read into values of its own: the scene (its geometry,
// materials with their layers, view, bookmarks and the file's undo settings), the
// settings and the paint system.
struct ProjectContents {
    Scene scene;
    Preferences prefs;
    PaintSystemBlock paintSystem;
    WindowRect window;
};

struct ProjectReadLimits {
    // The settings block of a project is read over these (the program's own).
    Preferences basePrefs;
    // Projects whose layers would need more bytes than this are refused before any
    // layer is allocated.
    std::uint64_t layerMemoryLimit = 0;
};

struct ProjectDecodeResult {
    bool ok = false;
    std::string message; // the refusal text for the user, empty on success
    // A scene array could not be allocated: the program's fatal report is due.
    AllocFailure allocFailure = AllocFailure::None;
    // Warnings met while reading (a layer file missing or damaged, replaced by a blank
    // layer), in order; the caller shows them, before any refusal.
    std::vector<std::string> warnings;
    std::unique_ptr<ProjectContents> contents; // set when ok
};

struct ProjectReadResult {
    bool ok = false;
    std::string message; // the refusal text shown to the user, empty on success
    std::vector<std::string> warnings;
    WindowRect window;
};

// The one check of the layer fields of a parsed project's material records, the
// Default material (index 0) included, made before any layer is allocated: every
// stack count must lie in 0..20 and a textured material with layers needs a map size
// that can be held. Settles what needs no refusal: materials that cannot have layers
// (the Default one, untextured ones) get empty stacks, and a current layer outside
// its stack becomes 0. Returns the refusal text, or nothing when the records can be used.
std::optional<std::string> checkLayerRecords(Scene& scene);

// Reads a project from bytes (the file's directory names the layer files): parses
// the records, checks them, then loads the layer images through files. Touches
// nothing of the caller's and shows nothing. Without files the layer images are not
// loaded and the stacks hold names only (the fuzzer).
ProjectDecodeResult decodeProject(std::span<const std::uint8_t> bytes, const std::filesystem::path& directory,
                                  LayerImageFiles* files, const ProjectReadLimits& limits);

} // namespace daub
