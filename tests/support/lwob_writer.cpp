/*
 * Builds LWOB test files as byte buffers. LwobSurface collects sub-chunks into m_subChunks, each a
 * four-byte tag, a 16-bit big-endian length and a body. LwobWriter appends chunks to m_chunks in
 * call order, each a tag, a 32-bit big-endian length, a body and a pad byte when the body size is
 * odd. bytes() wraps the chunks in a FORM header. Every typed helper goes through raw(), so a test
 * can override a declared length to write a mismatched header.
 */
#include "tests/support/lwob_writer.h"

#include "platform/byte_io.h"

namespace daub::test {

namespace {

// Writes exactly four bytes: a shorter id is padded with spaces and a longer one is cut, so "ab"
// becomes "ab  ".
void tag(ByteWriter& w, std::string_view id)
{
    for (std::size_t i = 0; i < 4; ++i)
        w.u8(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

// NUL-terminated and padded to an even length, as every LWOB string is.
void paddedString(ByteWriter& w, std::string_view text)
{
    w.cString(text);
    // cString writes the text and its NUL; when that count is odd one more zero evens it, so "Red"
    // takes 4 bytes and "Wood" takes 5 plus a pad.
    if ((text.size() + 1) % 2 != 0)
        w.u8(0);
}

void writePolygon(ByteWriter& w, const LwobPolygon& p)
{
    w.u16be(static_cast<std::uint16_t>(p.points.size()));
    for (std::uint16_t i : p.points)
        w.u16be(i);
    // A negative surface is written as its 16-bit two's-complement pattern, so -1 becomes 0xFFFF,
    // and only a negative value brings the detail list below.
    w.u16be(static_cast<std::uint16_t>(p.surface));
    if (p.surface < 0) {
        // Details recurse through this routine, so a detail with a negative surface carries its
        // own details.
        w.u16be(static_cast<std::uint16_t>(p.details.size()));
        for (const LwobPolygon& d : p.details)
            writePolygon(w, d);
    }
}

} // namespace

LwobSurface& LwobSurface::colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Three colour bytes and a zero fourth byte make the four-byte COLR body.
    return raw("COLR", {red, green, blue, 0});
}

LwobSurface& LwobSurface::word(std::string_view tagName, std::uint16_t value)
{
    // High byte first, so 0x0102 is written as 01 02.
    return raw(tagName, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

LwobSurface& LwobSurface::smoothingAngle(float radians)
{
    ByteWriter w;
    w.f32be(radians);
    return raw("SMAN", w.buffer());
}

LwobSurface& LwobSurface::text(std::string_view tagName, std::string_view value)
{
    ByteWriter w;
    paddedString(w, value);
    return raw(tagName, w.buffer());
}

LwobSurface& LwobSurface::vector(std::string_view tagName, std::array<float, 3> value)
{
    ByteWriter w;
    for (float f : value)
        w.f32be(f);
    return raw(tagName, w.buffer());
}

LwobSurface& LwobSurface::texture(std::string_view kindTag, std::string_view typeName, std::string_view image,
                                  std::uint16_t flags, std::array<float, 3> size, std::array<float, 3> centre)
{
    // Five sub-chunks in fixed order: the kind tag holding the type name, then TIMG, TFLG, TSIZ
    // and TCTR.
    text(kindTag, typeName);
    text("TIMG", image);
    word("TFLG", flags);
    vector("TSIZ", size);
    return vector("TCTR", centre);
}

LwobSurface& LwobSurface::raw(std::string_view tagName, const Bytes& value, int declaredLength)
{
    ByteWriter w;
    tag(w, tagName);
    // A negative declaredLength writes the real body size; any other value is written as given and
    // truncated to 16 bits, while the body is still written in full. Sub-chunks get no pad byte.
    w.u16be(static_cast<std::uint16_t>(declaredLength >= 0 ? declaredLength : static_cast<int>(value.size())));
    w.bytes(value);
    m_subChunks.insert(m_subChunks.end(), w.buffer().begin(), w.buffer().end());
    return *this;
}

Bytes LwobSurface::body() const
{
    ByteWriter w;
    paddedString(w, m_name);
    w.bytes(m_subChunks);
    return w.buffer();
}

LwobWriter& LwobWriter::surfaceNames(const std::vector<std::string>& names)
{
    ByteWriter w;
    for (const auto& n : names)
        paddedString(w, n);
    return raw("SRFS", w.buffer());
}

LwobWriter& LwobWriter::points(const std::vector<std::array<float, 3>>& points)
{
    ByteWriter w;
    for (const auto& p : points)
        for (float f : p)
            w.f32be(f);
    return raw("PNTS", w.buffer());
}

Bytes lwobPolygonBody(const std::vector<LwobPolygon>& polygons)
{
    ByteWriter w;
    for (const auto& p : polygons)
        writePolygon(w, p);
    return w.buffer();
}

LwobWriter& LwobWriter::polygons(const std::vector<LwobPolygon>& polygons)
{
    return raw("POLS", lwobPolygonBody(polygons));
}

LwobWriter& LwobWriter::surface(const LwobSurface& surface) { return raw("SURF", surface.body()); }

LwobWriter& LwobWriter::raw(std::string_view id, const Bytes& body, std::int64_t declaredLength)
{
    ByteWriter w;
    tag(w, id);
    // A negative declaredLength writes the true size; otherwise the given value goes in even when
    // it disagrees with the bytes that follow.
    w.u32be(static_cast<std::uint32_t>(declaredLength >= 0 ? declaredLength : static_cast<std::int64_t>(body.size())));
    w.bytes(body);
    // The pad is not counted in the length field: a 5-byte body is declared 5 and takes 6 bytes.
    if (body.size() % 2 != 0)
        w.u8(0);
    m_chunks.insert(m_chunks.end(), w.buffer().begin(), w.buffer().end());
    return *this;
}

Bytes LwobWriter::bytes(std::string_view formType) const
{
    ByteWriter w;
    tag(w, "FORM");
    // The length covers the four-byte form type plus every chunk with its pads; two 12-byte chunks
    // give 28.
    w.u32be(static_cast<std::uint32_t>(4 + m_chunks.size()));
    tag(w, formType);
    w.bytes(m_chunks);
    return w.buffer();
}

} // namespace daub::test
