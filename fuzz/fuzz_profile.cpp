// Feeds arbitrary bytes to the profile reader, then exercises every read and a
// write-and-reread, which must give back what was written.
#include "app/batch_ui.h"
#include "session/preferences_profile.h"
#include "model/ui_services.h"
#include "platform/profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Bytes become profile text, preferences are read with a silent UI, and the preferences are then
// written back into the same profile and read again from its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    daub::platform::Profile profile;
    profile.loadText(bytes);

    daub::BatchUi ui = daub::BatchUi::silent();
    daub::Preferences prefs;
    daub::readPreferences(prefs, profile, ui);
    // readPreferences must cap the map-path list at kMaxMapPaths and drop empty or over-long
    // entries, whatever the profile held.
    if (prefs.mapPaths.size() > static_cast<std::size_t>(daub::kMaxMapPaths))
        std::abort();
    for (const auto& path : prefs.mapPaths)
        if (path.empty() || path.size() > daub::platform::Profile::kMaxValueLength)
            std::abort();

    daub::writePreferences(prefs, profile);
    daub::platform::Profile reread;
    // The reread parses the written text rather than reusing the in-memory entries, so the text
    // form itself is tested.
    reread.loadText(profile.text());
    daub::Preferences again;
    daub::readPreferences(again, reread, ui);
    // Every listed key must read back equal, while map paths are compared by count only.
    for (const auto& row : daub::kPreferenceKeys)
        if (daub::preferenceValue(again, row) != daub::preferenceValue(prefs, row))
            std::abort();
    if (again.mapPaths.size() != prefs.mapPaths.size())
        std::abort();
    return 0;
}
