/*
 * Picks the program's home directory from environment variables in order of precedence, then the
 * password database entry of the real user, then /tmp, and creates a directory tree on request.
 */
#include "platform/home_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace daub::platform {

namespace {

const char* nonEmptyEnv(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

} // namespace

std::filesystem::path programHomeDirectory()
{
    if (const char* home = nonEmptyEnv("DAUBWERK_HOME"))
        return home;
    if (const char* config = nonEmptyEnv("XDG_CONFIG_HOME"))
        return std::filesystem::path(config) / "daubwerk";
    const char* userHome = nonEmptyEnv("HOME");
    if (!userHome) {
        if (const passwd* pw = getpwuid(getuid()))
            userHome = pw->pw_dir;
    }
    return std::filesystem::path(userHome ? userHome : "/tmp") / ".config" / "daubwerk";
}

bool ensureDirectory(const std::filesystem::path& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Success is judged by the result, not by create_directories: an existing directory passes
    // even if creation reported an error, and a path naming a file gives false.
    return std::filesystem::is_directory(dir, ec);
}

} // namespace daub::platform
