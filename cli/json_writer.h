#pragma once
// A minimal streaming JSON writer for the CLI's machine-readable output. Commas and
// nesting are tracked here so commands only say what to write. Floats are written in
// their shortest round-trip form; non-finite values as null.

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace daub::cli {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the next value's key.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(std::uint32_t number) { value(static_cast<std::int64_t>(number)); }
    void value(float number);
    void value(bool flag);

private:
    void separate();

    std::ostream& m_out;
    std::vector<bool> m_first; // per open container: no element written yet
    bool m_afterKey = false;
};

} // namespace daub::cli
