#include "paint/undo_buffer.h"

#include <new>
#include <stdexcept>

namespace daub {

bool UndoBuffer::allocate(std::int32_t megabytes)
{
    free();
    // A size from a damaged profile or project must not zero-fill all of memory.
    if (megabytes <= 0 || megabytes > kMaxUndoMegabytes)
        return false;
    try {
        m_bytes.assign(static_cast<std::size_t>(megabytes) << 20, 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void UndoBuffer::free() { std::vector<std::uint8_t>().swap(m_bytes); }

} // namespace daub
