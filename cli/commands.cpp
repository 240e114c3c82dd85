#include "cli/commands.h"

#include <array>

namespace daub::cli {

std::span<const Command* const> commands()
{
    // Keep the README's CLI section in step with the commands' tables.
    static constexpr std::array<const Command*, 7> kCommands{
        &kInfoCommand, &kConvertCommand, &kExportMapsCommand, &kExportGltfCommand, &kRenderCommand, &kPaintCommand,
        &kServeCommand,
    };
    return kCommands;
}

} // namespace daub::cli
