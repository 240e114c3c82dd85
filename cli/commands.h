#pragma once
// The CLI's command table. Each command is one row; its implementation lives in
// its own file (cmd_info.cpp, cmd_render.cpp, ...).

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daub::cli {

using CommandFn = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    CommandFn run;
    // Further lines of --help (units, defaults); empty for most commands.
    std::string_view details = {};
};

std::span<const Command> commands();

} // namespace daub::cli
