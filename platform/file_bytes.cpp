#include "platform/file_bytes.h"

#include <fstream>
#include <new>
#include <stdexcept>

namespace daub::platform {

FileReadError readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                            std::uintmax_t maxBytes)
{
    bytes.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return FileReadError::NotFound;
    if (std::filesystem::is_directory(path, ec))
        return FileReadError::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileReadError::CannotOpen;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0)
        return FileReadError::ReadFailed;
    if (static_cast<std::uintmax_t>(size) > maxBytes)
        return FileReadError::TooLarge;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return FileReadError::NoMemory;
    } catch (const std::length_error&) {
        return FileReadError::NoMemory;
    }
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        bytes.clear();
        return FileReadError::ReadFailed;
    }
    return FileReadError::None;
}

} // namespace daub::platform
