#pragma once
// Paint records and the paint table. The full record (effect, colours, values)
// arrives with the painting engine; this is what the program context needs now.

#include <memory>
#include <string>
#include <vector>

namespace daub {

constexpr int kMaxPaints = 100;
inline constexpr const char* kDefaultPaintName = "<Default Paint>";

struct Paint {
    std::string name;
    std::string notes;
};

struct PaintTable {
    std::vector<std::unique_ptr<Paint>> paints;
    int current = 0;

    // Clears the table and makes the default paint its only and current entry.
    void resetToDefault();
    Paint& currentPaint() { return *paints.at(static_cast<std::size_t>(current)); }
};

} // namespace daub
