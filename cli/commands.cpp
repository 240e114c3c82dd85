#include "cli/commands.h"

#include <array>

namespace daub::cli {

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::span<const Command> commands()
{
    // One row per command; keep the README's CLI section in step with this table.
    static constexpr std::array<Command, 1> kCommands{{
        {"info", "info FILE [--geometry]",
         "Load a model (.3ds, .prj, .lwo) and print its scene as JSON", &runInfo},
    }};
    return kCommands;
}

} // namespace daub::cli
