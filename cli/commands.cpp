#include "cli/commands.h"

#include <array>

namespace daub::cli {

std::span<const Command> commands()
{
    // One row per command; keep the README's CLI section in step with this table.
    static constexpr std::array<Command, 0> kCommands{};
    return kCommands;
}

} // namespace daub::cli
