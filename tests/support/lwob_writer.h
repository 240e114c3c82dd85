#pragma once
// Builds LWOB object files in memory for tests, fuzz seeds and benchmarks: chunks
// are written in the order they are added, with the container's even padding.
// Raw chunks and sub-chunks let a test write exactly the damage it needs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daub::test {

using Bytes = std::vector<std::uint8_t>;

struct LwobPolygon {
    std::vector<std::uint16_t> points;
    std::int16_t surface = 1; // negative: details follow
    std::vector<LwobPolygon> details;
};

// One "SURF" chunk: a name and its sub-chunks in order.
class LwobSurface {
public:
    explicit LwobSurface(std::string name) : m_name(std::move(name)) {}
    LwobSurface& colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    LwobSurface& word(std::string_view tag, std::uint16_t value); // flags, luminosity, specular level, transparency, texture flags
    LwobSurface& smoothingAngle(float radians);
    LwobSurface& text(std::string_view tag, std::string_view value); // CTEX.., TIMG; NUL and pad added
    LwobSurface& vector(std::string_view tag, std::array<float, 3> value); // TSIZ, TCTR
    // A texture definition: kind tag ("CTEX", ...), projection type name, image,
    // axis flags, size and centre.
    LwobSurface& texture(std::string_view kindTag, std::string_view typeName, std::string_view image,
                         std::uint16_t flags, std::array<float, 3> size, std::array<float, 3> centre);
    LwobSurface& raw(std::string_view tag, const Bytes& value, int declaredLength = -1);
    Bytes body() const;

private:
    std::string m_name;
    Bytes m_subChunks;
};

class LwobWriter {
public:
    LwobWriter& surfaceNames(const std::vector<std::string>& names);
    LwobWriter& points(const std::vector<std::array<float, 3>>& points);
    LwobWriter& polygons(const std::vector<LwobPolygon>& polygons);
    LwobWriter& surface(const LwobSurface& surface);
    // A chunk with any body; declaredLength overrides the written length field.
    LwobWriter& raw(std::string_view id, const Bytes& body, std::int64_t declaredLength = -1);
    // The whole file; formType "LWOB" unless a test wants another form.
    Bytes bytes(std::string_view formType = "LWOB") const;

private:
    Bytes m_chunks;
};

// A polygon list body ("POLS") as written by LwobWriter::polygons.
Bytes lwobPolygonBody(const std::vector<LwobPolygon>& polygons);

} // namespace daub::test
