/*
 * Finds the running executable's directory by reading the /proc/self/exe link, or returns an empty
 * path.
 */
#include "platform/program_dir.h"

namespace daub::platform {

std::filesystem::path executableDirectory()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path();
}

} // namespace daub::platform
