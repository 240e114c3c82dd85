/*
 * Reads the tips file into memory once (at most 1 MB) and hands out one tip line per nextTip call,
 * tracking a byte offset into the text. The constructor restores that offset from the profile,
 * restarts it at zero when the file's modification time text differs from the stored one, and
 * clamps it to the text length. close writes the offset and the start-up choice back into the
 * profile, which the caller must then save.
 */
#include "app/tips.h"

#include "platform/file_bytes.h"

#include <sys/stat.h>

namespace daub {

namespace {

// A tips file is a few kilobytes; a huge one is read only this far.
constexpr std::size_t kMaxTipsFileBytes = 1 << 20;

// An empty line begins with '\n' or '\r', so it is skipped like a comment line.
bool isTipLine(char first) { return first != ' ' && first != '\t' && first != '\n' && first != '\r' && first != ';'; }

// Seconds and nanoseconds of the last change joined by '.', e.g. "12.345"; empty when stat fails.
std::string modificationTimeText(const std::filesystem::path& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
}

} // namespace

bool tipsShownAtStartUp(const platform::Profile& profile)
{
    // "StartUp" is stored inverted, so a missing key reads 0 and tips are shown.
    return profile.getInt(kTipSection, kTipStartUpKey, 0) == 0;
}

TipOfTheDay::TipOfTheDay(platform::Profile& profile, const std::filesystem::path& tipsFile) : m_profile(profile)
{
    bool complete = false;
    // On failure m_found stays false and nextTip gives the missing-file text; a file longer than
    // the limit is used cut short.
    if (platform::readFileStart(tipsFile, m_text, kMaxTipsFileBytes, complete) != platform::FileReadError::None)
        return;
    m_found = true;

    const std::int32_t stored = m_profile.getInt(kTipSection, kTipFilePosKey, 0);
    // A negative stored value starts from the top.
    m_position = stored > 0 ? static_cast<std::size_t>(stored) : 0;
    const std::string stamp = modificationTimeText(tipsFile);
    // The first run stores an empty stamp, so it also writes the stamp and starts from zero.
    if (stamp != m_profile.getString(kTipSection, kTipTimeStampKey, "")) {
        m_profile.writeString(kTipSection, kTipTimeStampKey, stamp);
        m_position = 0;
    }
    // A file that shrank keeps its stamp only if unchanged; e.g. stored 5000 with 3000 bytes gives
    // 3000, and the next call wraps to the top.
    if (m_position > m_text.size())
        m_position = m_text.size();
}

std::string TipOfTheDay::nextTip()
{
    if (!m_found)
        return std::string(kTipsMissingText);
    // Two passes at most: from the stored place to the end, then from the top. A file
    // without any tip line would otherwise be read round and round for ever.
    bool wrapped = false;
    for (;;) {
        if (m_position >= m_text.size()) {
            if (wrapped)
                return std::string(kTipsTroubleText);
            wrapped = true;
            m_position = 0;
            continue;
        }
        std::size_t lineEnd = m_text.find('\n', m_position);
        if (lineEnd == std::string::npos)
            lineEnd = m_text.size();
        const std::size_t start = m_position;
        // The last line without '\n' leaves the position at the end, so the next call wraps.
        m_position = lineEnd < m_text.size() ? lineEnd + 1 : lineEnd;
        // E.g. "; head\nTip one\n" from 0: the first line is skipped (position 7), then "Tip one"
        // is returned with position 15, the end.
        if (!isTipLine(m_text[start]))
            continue;
        std::string tip = m_text.substr(start, lineEnd - start);
        // Lines from CRLF files keep their '\r' until here.
        if (!tip.empty() && tip.back() == '\r')
            tip.pop_back();
        if (tip.size() > kMaxTipLength)
            tip.resize(kMaxTipLength);
        return tip;
    }
}

void TipOfTheDay::close(bool showAtStartUp)
{
    // The offset fits in 32 bits because the text is at most 1 MB.
    if (m_found)
        m_profile.writeInt(kTipSection, kTipFilePosKey, static_cast<std::int32_t>(m_position));
    m_profile.writeInt(kTipSection, kTipStartUpKey, showAtStartUp ? 0 : 1);
}

} // namespace daub
