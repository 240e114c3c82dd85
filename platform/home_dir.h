#pragma once
// The program's home directory: where the profile daubwerk.ini and the data files
// Brushes.Dat and Paints.Dat live. $DAUBWERK_HOME when set, else
// $XDG_CONFIG_HOME/daubwerk, else ~/.config/daubwerk.

#include <filesystem>

namespace daub::platform {

// Resolves the directory from the environment; does not create it.
std::filesystem::path programHomeDirectory();

// Creates the directory (and parents) when missing; false when that fails.
bool ensureDirectory(const std::filesystem::path& dir);

} // namespace daub::platform
