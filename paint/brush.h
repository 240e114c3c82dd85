#pragma once
// Brush records and the brush table. The full record (head, spacing, feathering)
// arrives with the painting engine; this is what the program context needs now.

#include <memory>
#include <string>
#include <vector>

namespace daub {

constexpr int kMaxBrushes = 100;
inline constexpr const char* kDefaultBrushName = "<Default Brush>";

struct Brush {
    std::string name;
    std::string notes;
};

struct BrushTable {
    std::vector<std::unique_ptr<Brush>> brushes;
    int current = 0;

    // Clears the table and makes the default brush its only and current entry.
    void resetToDefault();
    Brush& currentBrush() { return *brushes.at(static_cast<std::size_t>(current)); }
};

} // namespace daub
