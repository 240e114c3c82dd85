#pragma once
// Reading a file into memory, for the readers that parse bytes. Every file the
// program reads from a directory the user controls (profile, data files, tips,
// models, maps, projects) goes through here.
//
// Only regular files are read. A FIFO in place of a file would block open() until
// some writer appears, and a device may never end; both are refused (CannotOpen)
// without blocking. The open does not wait (O_NONBLOCK) and the kind of file is
// checked on the opened descriptor, so nothing can be swapped in between.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace daub::platform {

enum class FileReadError { None, NotFound, CannotOpen, TooLarge, NoMemory, ReadFailed };

// Reads the file whole. Files over maxBytes are refused (TooLarge) before any
// allocation, so a huge file cannot exhaust memory.
FileReadError readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                            std::uintmax_t maxBytes = UINT32_MAX);

// Reads at most maxBytes (less than SIZE_MAX) from the start of the file. complete
// is false when the file holds more than that (bytes then holds the first maxBytes).
FileReadError readFileStart(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                            bool& complete);

} // namespace daub::platform
