#pragma once
// The CLI's commands. Each is one Command row, defined beside its implementation in
// its own file (cmd_info.cpp, cmd_render.cpp, ...) with its table of arguments.

#include "cli/command_line.h"

#include <span>

namespace daub::cli {

// Exit statuses: the command failed (after saying why), or its arguments were wrong.
constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

extern const Command kInfoCommand;
extern const Command kConvertCommand;
extern const Command kExportMapsCommand;
extern const Command kExportGltfCommand;
extern const Command kRenderCommand;
extern const Command kPaintCommand;
extern const Command kServeCommand;

// In the order the program's --help lists them.
std::span<const Command* const> commands();

} // namespace daub::cli
