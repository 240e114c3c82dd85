/*
 * Writes JSON straight to the stream as calls arrive, with separate() deciding before each value
 * or container whether a comma is due. m_first holds one flag per open container: begin pushes it
 * and end pops it, so begin and end calls must pair up. key writes its name as a string value and
 * sets m_afterKey, so the value that follows gets no comma.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace daub::cli {

// At the top level, where m_first is empty, no comma is ever written.
void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_out << ',';
        m_first.back() = false;
    }
}

void JsonWriter::beginObject()
{
    separate();
    m_out << '{';
    m_first.push_back(true);
}

void JsonWriter::endObject()
{
    m_out << '}';
    m_first.pop_back();
}

void JsonWriter::beginArray()
{
    separate();
    m_out << '[';
    m_first.push_back(true);
}

void JsonWriter::endArray()
{
    m_out << ']';
    m_first.pop_back();
}

void JsonWriter::key(std::string_view name)
{
    value(name);
    m_out << ':';
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    separate();
    m_out << '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': m_out << "\\\""; break;
        case '\\': m_out << "\\\\"; break;
        case '\n': m_out << "\\n"; break;
        case '\r': m_out << "\\r"; break;
        case '\t': m_out << "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                // Names in old files are in a DOS code page, not UTF-8: escape every
                // byte outside ASCII so the output stays valid JSON.
                static constexpr char kHex[] = "0123456789abcdef";
                m_out << "\\u00" << kHex[c >> 4] << kHex[c & 0xF];
            } else {
                m_out << ch;
            }
        }
    }
    m_out << '"';
}

void JsonWriter::value(std::int64_t number)
{
    separate();
    m_out << number;
}

void JsonWriter::value(float number)
{
    separate();
    if (!std::isfinite(number)) {
        m_out << "null";
        return;
    }
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back to the same float; 32
    // characters is more than any float needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out << std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out << (flag ? "true" : "false");
}

} // namespace daub::cli
