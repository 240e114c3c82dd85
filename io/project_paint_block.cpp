/*
 * Writes and reads the paint system block as one fixed sequence: the value words, the brush and
 * paint counts, the painting state, the bitmap paint scale, the swatches, the two table paths,
 * then every brush record and every paint record. readPaintSystemBlock must take the fields in
 * exactly the order writePaintSystemBlock puts them out. Because the counts come ahead of the
 * tables, the reader checks them against the bytes left before it sizes anything.
 */
#include "io/project_paint_block.h"

#include "io/project_file.h"
#include "platform/byte_io.h"

#include <array>
#include <utility>

namespace daub {

namespace {

// Must equal the number of pointers paintStrings returns, and the static_assert below holds the
// two together, so the smallest paint size counts one byte for each string.
constexpr int kPaintStringCount = 8;
// Smallest stored sizes (empty strings), used to check counts against the bytes present.
constexpr std::size_t kMinBrushRecordBytes = kBrushFixedFieldsByteSize + 2 + kBrushHeadByteSize;
// An empty counted string takes one byte. An empty-named brush therefore needs its fixed fields, 2
// bytes and its head, and an empty paint needs its fixed fields and 8 bytes.
constexpr std::size_t kMinPaintRecordBytes = kPaintFixedFieldsByteSize + kPaintStringCount;

// The eight stored strings of a paint, in stored order.
template <typename P>
auto paintStrings(P& p)
{
    // Works for const and non-const paints alike, so the writer and the reader walk the same eight
    // fields in the same order.
    return std::array{&p.name,          &p.notes,         &p.colourPath,  &p.bumpPath,
                      &p.selfIllumPath, &p.shininessPath, &p.opacityPath, &p.alphaPath};
}
static_assert(std::tuple_size_v<decltype(paintStrings(std::declval<Paint&>()))> == kPaintStringCount);

} // namespace

void writePaintSystemBlock(ByteWriter& out, const PaintSystemBlock& b)
{
    writePaintValueWords(out, b.values);
    // Counts go out as signed 32-bit words; the reader refuses negatives and values above
    // kMaxBrushes or kMaxPaints.
    out.i32le(static_cast<std::int32_t>(b.brushes.size()));
    out.i32le(static_cast<std::int32_t>(b.paints.size()));
    out.i32le(b.paintingState);
    out.f32le(b.values.bitmapPaintScale);
    writeColourSwatches(out, b.values);
    writeCountedString(out, b.brushFilePath);
    writeCountedString(out, b.paintFilePath);
    for (const Brush& br : b.brushes) {
        writeBrushFixedFields(out, br);
        writeCountedString(out, br.name);
        writeCountedString(out, br.notes);
        out.bytes(br.head.data(), br.head.size());
    }
    for (const Paint& p : b.paints) {
        writePaintFixedFields(out, p);
        for (const std::string* text : paintStrings(p))
            writeCountedString(out, *text);
    }
}

bool readPaintSystemBlock(ByteReader& in, PaintSystemBlock& b)
{
    if (!readPaintValueWords(in, b.values))
        return false;
    const std::int32_t brushCount = in.i32le();
    const std::int32_t paintCount = in.i32le();
    b.paintingState = in.i32le();
    b.values.bitmapPaintScale = in.f32le();
    if (in.failed() || !readColourSwatches(in, b.values))
        return false;
    if (!readCountedString(in, b.brushFilePath) || !readCountedString(in, b.paintFilePath))
        return false;
    // Checked after the two paths are read but before any table is sized.
    if (brushCount < 0 || paintCount < 0 || brushCount > kMaxBrushes || paintCount > kMaxPaints)
        return false;
    // A lower bound on the bytes the tables need. For example, 3 brushes and 2 paints need at
    // least 3 * kMinBrushRecordBytes + 2 * kMinPaintRecordBytes. With the counts capped just
    // above, the 64-bit sum cannot overflow.
    const std::uint64_t least = static_cast<std::uint64_t>(brushCount) * kMinBrushRecordBytes +
                                static_cast<std::uint64_t>(paintCount) * kMinPaintRecordBytes;
    if (least > in.remaining())
        return false;
    // assign, and clear followed by resize for the paints, start every record from a default
    // value, so a field the readers leave alone never carries data from an earlier table.
    b.brushes.assign(static_cast<std::size_t>(brushCount), Brush{});
    for (Brush& br : b.brushes) {
        if (!readBrushFixedFields(in, br) || !readCountedString(in, br.name) || !readCountedString(in, br.notes))
            return false;
        if (!in.read(br.head.data(), br.head.size()))
            return false;
    }
    b.paints.clear();
    b.paints.resize(static_cast<std::size_t>(paintCount));
    for (Paint& p : b.paints) {
        if (!readPaintFixedFields(in, p))
            return false;
        for (std::string* text : paintStrings(p))
            if (!readCountedString(in, *text))
                return false;
        // Images are never in memory right after a load; special A and B start as a new paint's.
        const Paint fresh;
        p.imagesLoaded = 0;
        p.specialA = fresh.specialA;
        p.specialB = fresh.specialB;
    }
    // Catches any short read the field readers did not report themselves; on failure b may hold
    // partly filled tables.
    return !in.failed();
}

} // namespace daub
