#pragma once
// Bounds-checked readers and writers of fixed binary layouts, little- and big-endian.
// Every parser reads through ByteReader: a read past the end returns false (and
// zero), sets the failed flag and never touches memory outside the span, so a
// parser can read a whole record and check once.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

    // Moves to an absolute offset; false (and failed) past the end.
    bool seek(std::size_t offset)
    {
        if (offset > m_bytes.size())
            return fail();
        m_pos = offset;
        return true;
    }
    bool skip(std::size_t count)
    {
        if (count > remaining())
            return fail();
        m_pos += count;
        return true;
    }

    // A sub-reader over the next count bytes; advances past them.
    ByteReader sub(std::size_t count)
    {
        if (count > remaining()) {
            fail();
            return ByteReader();
        }
        ByteReader r(m_bytes.subspan(m_pos, count));
        m_pos += count;
        return r;
    }
    std::span<const std::uint8_t> bytes(std::size_t count)
    {
        if (count > remaining()) {
            fail();
            return {};
        }
        auto s = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return s;
    }
    std::span<const std::uint8_t> rest() const { return m_bytes.subspan(m_pos < m_bytes.size() ? m_pos : m_bytes.size()); }

    std::uint8_t u8() { return static_cast<std::uint8_t>(readLE(1)); }
    std::int8_t i8() { return static_cast<std::int8_t>(readLE(1)); }
    std::uint16_t u16le() { return static_cast<std::uint16_t>(readLE(2)); }
    std::int16_t i16le() { return static_cast<std::int16_t>(readLE(2)); }
    std::uint32_t u32le() { return static_cast<std::uint32_t>(readLE(4)); }
    std::int32_t i32le() { return static_cast<std::int32_t>(readLE(4)); }
    float f32le() { return bitsToFloat(u32le()); }
    std::uint16_t u16be() { return static_cast<std::uint16_t>(readBE(2)); }
    std::int16_t i16be() { return static_cast<std::int16_t>(readBE(2)); }
    std::uint32_t u32be() { return static_cast<std::uint32_t>(readBE(4)); }
    std::int32_t i32be() { return static_cast<std::int32_t>(readBE(4)); }
    float f32be() { return bitsToFloat(u32be()); }

    // Copies count bytes into out; zero-fills it when they are not there.
    bool read(void* out, std::size_t count)
    {
        if (count > remaining()) {
            std::memset(out, 0, count);
            return fail();
        }
        std::memcpy(out, m_bytes.data() + m_pos, count);
        m_pos += count;
        return true;
    }

    // A NUL-terminated string of at most maxLength characters (the NUL not counted).
    // Fails when no NUL comes within maxLength + 1 bytes or before the end.
    bool cString(std::string& out, std::size_t maxLength)
    {
        out.clear();
        const std::size_t limit = std::min(remaining(), maxLength + 1);
        const auto* start = m_bytes.data() + m_pos;
        const void* nul = std::memchr(start, 0, limit);
        if (!nul)
            return fail();
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start);
        out.assign(reinterpret_cast<const char*>(start), length);
        m_pos += length + 1;
        return true;
    }

    static float bitsToFloat(std::uint32_t bits)
    {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    bool fail()
    {
        m_failed = true;
        return false;
    }
    std::uint64_t readLE(int n)
    {
        if (static_cast<std::size_t>(n) > remaining()) {
            fail();
            m_pos = m_bytes.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += n;
        return v;
    }
    std::uint64_t readBE(int n)
    {
        if (static_cast<std::size_t>(n) > remaining()) {
            fail();
            m_pos = m_bytes.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | m_bytes[m_pos + i];
        m_pos += n;
        return v;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// Little-endian stores and loads at a raw position, for callers that checked the
// whole range once (an array laid into a block) and then write or read its elements.
inline void storeU16le(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeU32le(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t loadU16le(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32le(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class ByteWriter {
public:
    std::vector<std::uint8_t>& buffer() { return m_out; }
    const std::vector<std::uint8_t>& buffer() const { return m_out; }
    std::size_t size() const { return m_out.size(); }

    void u8(std::uint8_t v) { m_out.push_back(v); }
    void i8(std::int8_t v) { m_out.push_back(static_cast<std::uint8_t>(v)); }
    void u16le(std::uint16_t v) { writeLE(v, 2); }
    void i16le(std::int16_t v) { writeLE(static_cast<std::uint16_t>(v), 2); }
    void u32le(std::uint32_t v) { writeLE(v, 4); }
    void i32le(std::int32_t v) { writeLE(static_cast<std::uint32_t>(v), 4); }
    void f32le(float f) { u32le(floatBits(f)); }
    void u16be(std::uint16_t v) { writeBE(v, 2); }
    void u32be(std::uint32_t v) { writeBE(v, 4); }
    void i32be(std::int32_t v) { writeBE(static_cast<std::uint32_t>(v), 4); }
    void f32be(float f) { u32be(floatBits(f)); }
    void bytes(const void* data, std::size_t count)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + count);
    }
    void bytes(std::span<const std::uint8_t> data) { m_out.insert(m_out.end(), data.begin(), data.end()); }
    void zeros(std::size_t count) { m_out.insert(m_out.end(), count, 0); }
    // Writes the text then a NUL.
    void cString(std::string_view text)
    {
        bytes(text.data(), text.size());
        u8(0);
    }
    // Overwrites 4 bytes at an earlier offset (chunk lengths written after the body).
    void patchU32le(std::size_t offset, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    static std::uint32_t floatBits(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }

private:
    void writeLE(std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void writeBE(std::uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    std::vector<std::uint8_t> m_out;
};

} // namespace daub
