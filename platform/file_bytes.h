#pragma once
// Reading a whole file into memory, for the readers that parse bytes.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace daub::platform {

enum class FileReadError { None, NotFound, CannotOpen, TooLarge, NoMemory, ReadFailed };

// Reads the file whole. Files over maxBytes are refused (TooLarge) before any
// allocation, so a huge or special file cannot exhaust memory.
FileReadError readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                            std::uintmax_t maxBytes = UINT32_MAX);

} // namespace daub::platform
