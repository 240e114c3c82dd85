#pragma once
// A rectangle of window pixels: left and top inclusive, right and bottom exclusive.

#include <algorithm>

namespace daub {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenRect&) const = default;
};

// The smallest rectangle holding both; an empty one does not count.
inline ScreenRect unite(const ScreenRect& a, const ScreenRect& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

inline ScreenRect intersect(const ScreenRect& a, const ScreenRect& b)
{
    ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.empty() ? ScreenRect{} : r;
}

} // namespace daub
