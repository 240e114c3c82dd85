#pragma once
// The undo ring buffer. Before each dab the texels it can touch (a block around its
// centre, for every map type it paints) are copied into a ring of Buffer Size
// megabytes; Undo swaps them back, Redo swaps them forward again. Layer commands are
// not recorded.
//
// A record is a 28-byte header, the saved block and a copy of the header (so the ring
// can be walked backward from its write position):
//   header: material index, block width, block height, centre x, centre y (signed
//           32-bit little-endian each); flags (8-bit); current layer numbers (signed
//           8-bit) of Colour, Bump, Self Illumination, Shininess, Opacity; 2 bytes 0.
//   block:  rows cy - h/2 .. cy - h/2 + h - 1, columns cx - w/2 .. cx - w/2 + w - 1,
//           each clamped into the map, row by row; per texel, for each saved map type
//           in the order Colour, Self Illumination, Bump, Opacity, Shininess: Colour as
//           alpha, blue, green, red; the others as alpha, value.
// Records may straddle the end of the ring. Recording over the oldest record loses it
// (and everything before it).

#include "model/map_types.h"
#include "model/preferences.h"
#include "paint/composite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace daub {

struct Scene;
struct Material;

constexpr std::size_t kUndoHeaderByteSize = 28;

// Flag bits of a record.
constexpr std::uint8_t kUndoColourSaved = 16;
constexpr std::uint8_t kUndoSelfIllumSaved = 8;
constexpr std::uint8_t kUndoBumpSaved = 4;
constexpr std::uint8_t kUndoOpacitySaved = 2;
constexpr std::uint8_t kUndoShininessSaved = 1;
constexpr std::uint8_t kUndoFirstDab = 64;

// The saved bit of a map type.
std::uint8_t undoSavedFlag(MapType type);

struct UndoHeader {
    std::int32_t materialIndex = 0;
    std::int32_t blockWidth = 0;
    std::int32_t blockHeight = 0;
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::uint8_t flags = 0;
    std::array<std::int8_t, kMapTypeCount> layers{}; // indexed by MapType

    void encode(std::span<std::uint8_t, kUndoHeaderByteSize> out) const;
    static UndoHeader decode(std::span<const std::uint8_t, kUndoHeaderByteSize> in);
    // Bytes the saved block takes: width x height x (4 for Colour + 2 per other type).
    std::uint64_t blockByteSize() const;
    friend bool operator==(const UndoHeader&, const UndoHeader&) = default;
};

// A material changed by Undo or Redo, over this texel rectangle (already recomposited;
// the 3D view's refresh is the caller's).
struct UndoChange {
    int materialIndex = 0;
    TexelRect texels;
};

class UndoBuffer {
public:
    // Allocates megabytes x 2^20 bytes, empty; false (and nothing held) when that fails.
    bool allocate(std::int32_t megabytes);
    void free();
    bool allocated() const { return m_size != 0; }
    std::size_t byteSize() const { return m_size; }
    // The ring as it is (records start at byte 0 after allocation), for inspection.
    std::span<const std::uint8_t> bytes() const { return {m_bytes.get(), m_size}; }

    bool undoAvailable() const { return m_undoAvailable; }
    bool redoAvailable() const { return m_redoAvailable; }
    // Whether an Undo now would take back a record: undo is available and a whole
    // record ends at the write position. The flag alone stays set after the oldest
    // record was undone, until an Undo finds nothing; menus need the exact answer.
    bool canUndo() const;

    // Copies the texels of the header's block, for every map type whose saved flag
    // is set, from the material's layers given in the header. Kills the redo history.
    // A record bigger than the whole ring is not written; it clears the history and
    // leaves undo unavailable (undoing older dabs under an unrecorded one would paint
    // stale texels over it). False when nothing was recorded.
    bool record(const Material& material, const UndoHeader& header);

    // Undo: swaps back records, newest first, until one that began a stroke (Undo) or
    // just one (Undo Single). Map types whose recorded layer no longer exists are
    // skipped. Stops when the next record was lost to the ring. Returns the changes.
    std::vector<UndoChange> undo(Scene& scene);
    std::vector<UndoChange> undoSingle(Scene& scene);
    // After undo(): whether it took back some records but had to stop before the
    // stroke's first dab, because the ring had overwritten the stroke's start (that
    // part stays painted). False after any other call.
    bool strokeCutShort() const { return m_strokeCutShort; }
    // Redo: swaps forward the undone records until the next stroke's first dab or the
    // end of what was undone.
    std::vector<UndoChange> redo(Scene& scene);

    // A layer command changed layers firstLayer..lastLayer of one map type of a
    // material (added, removed, reordered or merged into). Records name layers by
    // number, and those numbers now name other layers or other contents, so Undo and
    // Redo no longer touch that map type in the records made before that name one of
    // them. Their other map types, other layer numbers and later records are restored
    // as usual.
    void layersChanged(int materialIndex, MapType type, int firstLayer, int lastLayer);

private:
    bool undoOne(Scene& scene, std::vector<UndoChange>& changes, bool& firstDab);
    // The whole record that ends at end: its header and its start. False when none
    // does (nothing recorded there, or it was partly overwritten).
    bool recordEndingAt(std::uint64_t end, UndoHeader& header, std::uint64_t& start) const;
    bool readHeader(std::uint64_t position, UndoHeader& header) const;
    void swapRecord(Scene& scene, std::uint64_t blockStart, const UndoHeader& header, std::vector<UndoChange>& changes);
    void write(std::uint64_t position, std::span<const std::uint8_t> bytes);
    void read(std::uint64_t position, std::span<std::uint8_t> bytes) const;
    std::uint8_t* contiguous(std::uint64_t position, std::size_t length);

    // Records that start before `before` skip the map type of the material when
    // they name one of the layers firstLayer..lastLayer.
    struct LayerFence {
        int materialIndex = 0;
        MapType type = MapType::Colour;
        int firstLayer = 0;
        int lastLayer = 0;
        std::uint64_t before = 0;
    };
    bool fenced(const UndoHeader& header, MapType type, std::uint64_t recordStart) const;

    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], FreeBytes> m_bytes; // from calloc: zeroed pages, touched only when used
    std::size_t m_size = 0;
    std::vector<LayerFence> m_fences;
    // Positions are counted in bytes from the buffer's allocation and never wrap; the
    // byte of position p lives at p mod size. Records whole in the ring start at or
    // after m_oldest.
    std::uint64_t m_write = 0;
    std::uint64_t m_redoLimit = 0;
    std::uint64_t m_oldest = 0;
    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
    bool m_strokeCutShort = false;
    std::vector<std::uint8_t> m_scratch;
    std::vector<int> m_columns;
    std::vector<std::uint8_t> m_row;
};

} // namespace daub
