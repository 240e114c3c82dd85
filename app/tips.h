#pragma once
// The tip of the day: one line of "tips.txt" per showing, continuing where the last
// showing stopped. The profile section "Tip" keeps the place ("FilePos"), the tips
// file's modification time as text ("TimeStamp"; a new file starts again from the
// top) and whether tips show at start-up ("StartUp", stored inverted: 0 = show).
//
// The caller loads the profile before and saves it after; this class only reads and
// writes the keys.

#include "platform/profile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace daub {

inline constexpr std::string_view kTipSection = "Tip";
inline constexpr std::string_view kTipStartUpKey = "StartUp";
inline constexpr std::string_view kTipFilePosKey = "FilePos";
inline constexpr std::string_view kTipTimeStampKey = "TimeStamp";
inline constexpr std::string_view kTipsFileName = "tips.txt";
inline constexpr std::string_view kTipsMissingText =
    "I can't find the tips file (TIPS.TXT) in the Daubwerk root directory, check to make sure it's there.";
inline constexpr std::string_view kTipsTroubleText = "Trouble reading the tips file";

// Longest tip shown; the rest of a longer line is skipped.
inline constexpr std::size_t kMaxTipLength = 999;

// True when the profile asks for the tip dialog at start-up ("StartUp" 0, the default).
bool tipsShownAtStartUp(const platform::Profile& profile);

class TipOfTheDay {
public:
    // Opens the tips file and takes the stored position; when the file's time stamp
    // differs from the stored one, stores the new one and starts from the top.
    TipOfTheDay(platform::Profile& profile, const std::filesystem::path& tipsFile);

    bool fileFound() const { return m_found; }

    // The next tip: the next line not starting with a space, a tab, a line break or
    // ';', wrapping to the top at the end. The missing-file text when the file could
    // not be opened, the trouble text when it holds no tip at all.
    std::string nextTip();

    // Stores the position reached and the start-up choice ("StartUp" 0 when checked).
    void close(bool showAtStartUp);

    std::size_t position() const { return m_position; }

private:
    platform::Profile& m_profile;
    bool m_found = false;
    std::string m_text;
    std::size_t m_position = 0;
};

} // namespace daub
