#pragma once
// The undo ring buffer's storage. Records and the undo/redo walk arrive with the
// painting engine; the scene allocates the buffer when Use Undo is on.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace daub {

constexpr std::int32_t kMaxUndoMegabytes = 1024;

class UndoBuffer {
public:
    // Allocates megabytes x 2^20 bytes; false (and nothing held) when that fails.
    bool allocate(std::int32_t megabytes);
    void free();
    bool allocated() const { return !m_bytes.empty(); }
    std::size_t byteSize() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace daub
