#pragma once
// Where the running program's executable lives: the read-only starter files
// (tips.txt, and later Brushes.Dat and Paints.Dat) are installed beside it.

#include <filesystem>

namespace daub::platform {

// The executable's directory; empty when it cannot be determined.
std::filesystem::path executableDirectory();

} // namespace daub::platform
