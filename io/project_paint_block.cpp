#include "io/project_paint_block.h"

#include "app/session.h"
#include "io/project_file.h"
#include "platform/byte_io.h"

namespace daub {

namespace {

// Smallest stored sizes, used to check counts against the bytes present.
constexpr std::size_t kMinBrushRecordBytes = 1 + kBrushValueCount * 4 + 1 + 1 + kBrushHeadByteSize;
constexpr std::size_t kMinPaintRecordBytes = 1 + kPaintIntCount * 4 + kPaintFlagCount * 4 + kPaintStringCount;

} // namespace

void writePaintSystemBlock(ByteWriter& out, const PaintSystemBlock& b)
{
    for (std::int32_t v : b.values)
        out.i32le(v);
    out.i32le(static_cast<std::int32_t>(b.brushes.size()));
    out.i32le(static_cast<std::int32_t>(b.paints.size()));
    out.i32le(b.paintingState);
    out.f32le(b.bitmapPaintScale);
    for (std::uint32_t s : b.swatches)
        out.u32le(s);
    writeCountedString(out, b.brushFilePath);
    writeCountedString(out, b.paintFilePath);
    for (const StoredBrush& br : b.brushes) {
        out.u8(br.bump);
        for (std::int32_t v : br.values)
            out.i32le(v);
        writeCountedString(out, br.name);
        writeCountedString(out, br.notes);
        out.bytes(br.head.data(), br.head.size());
    }
    for (const StoredPaint& p : b.paints) {
        out.u8(p.areaMode);
        for (std::int32_t v : p.values)
            out.i32le(v);
        // Each one-byte flag was stored as a 4-byte group: the flag and the three
        // fields after it. Readers take the first byte only.
        for (int k = 0; k < kPaintFlagCount; ++k)
            for (int i = 0; i < 4; ++i)
                out.u8(k + i < kPaintFlagCount ? p.flags[static_cast<std::size_t>(k + i)] : 0);
        for (const std::string& s : p.strings)
            writeCountedString(out, s);
    }
}

bool readPaintSystemBlock(ByteReader& in, PaintSystemBlock& b)
{
    for (std::int32_t& v : b.values)
        v = in.i32le();
    const std::int32_t brushCount = in.i32le();
    const std::int32_t paintCount = in.i32le();
    b.paintingState = in.i32le();
    b.bitmapPaintScale = in.f32le();
    for (std::uint32_t& s : b.swatches)
        s = in.u32le();
    if (in.failed() || !readCountedString(in, b.brushFilePath) || !readCountedString(in, b.paintFilePath))
        return false;
    if (brushCount < 0 || paintCount < 0)
        return false;
    const std::uint64_t least = static_cast<std::uint64_t>(brushCount) * kMinBrushRecordBytes +
                                static_cast<std::uint64_t>(paintCount) * kMinPaintRecordBytes;
    if (least > in.remaining())
        return false;
    b.brushes.assign(static_cast<std::size_t>(brushCount), StoredBrush{});
    for (StoredBrush& br : b.brushes) {
        br.bump = in.u8();
        for (std::int32_t& v : br.values)
            v = in.i32le();
        if (!readCountedString(in, br.name) || !readCountedString(in, br.notes))
            return false;
        in.read(br.head.data(), br.head.size());
    }
    b.paints.assign(static_cast<std::size_t>(paintCount), StoredPaint{});
    for (StoredPaint& p : b.paints) {
        p.areaMode = in.u8();
        for (std::int32_t& v : p.values)
            v = in.i32le();
        for (std::uint8_t& f : p.flags) {
            f = in.u8();
            in.skip(3);
        }
        for (std::string& s : p.strings)
            if (!readCountedString(in, s))
                return false;
        // Images are never in memory right after a load.
        p.flags[kPaintFlagCount - 1] = 0;
    }
    return !in.failed();
}

PaintSystemBlock capturePaintSystem(const Session& session)
{
    PaintSystemBlock b;
    b.brushFilePath = session.prefs.brushFilePath;
    b.paintFilePath = session.prefs.paintFilePath;
    for (const auto& brush : session.brushes.brushes) {
        StoredBrush s;
        s.name = brush->name;
        s.notes = brush->notes;
        b.brushes.push_back(std::move(s));
    }
    for (const auto& paint : session.paints.paints) {
        StoredPaint s;
        s.strings[0] = paint->name;
        s.strings[1] = paint->notes;
        b.paints.push_back(std::move(s));
    }
    return b;
}

void applyPaintSystem(Session& session, PaintSystemBlock&& b)
{
    session.brushes.brushes.clear();
    for (StoredBrush& s : b.brushes) {
        auto brush = std::make_unique<Brush>();
        brush->name = std::move(s.name);
        brush->notes = std::move(s.notes);
        session.brushes.brushes.push_back(std::move(brush));
    }
    session.paints.paints.clear();
    for (StoredPaint& s : b.paints) {
        auto paint = std::make_unique<Paint>();
        paint->name = std::move(s.strings[0]);
        paint->notes = std::move(s.strings[1]);
        session.paints.paints.push_back(std::move(paint));
    }
    // A table is never left without an entry to paint with.
    if (session.brushes.brushes.empty())
        session.brushes.resetToDefault();
    if (session.paints.paints.empty())
        session.paints.resetToDefault();
    session.brushes.current = 0;
    session.paints.current = 0;
}

} // namespace daub
