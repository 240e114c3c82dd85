#include "platform/profile.h"

#include "platform/durable_files.h"
#include "platform/file_bytes.h"

// Debian's header keeps the template bodies behind SI_IMPLEMENTATION (its shared
// library is built with another string converter); this file is the only user, so it
// instantiates them here and links no library.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace daub::platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

bool hasControlCharacter(std::string_view s)
{
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F)
            return true;
    }
    return false;
}

bool isWritableName(std::string_view name)
{
    if (trimmed(name).empty() || hasControlCharacter(name))
        return false;
    return name.find_first_of("=[]") == std::string_view::npos;
}

} // namespace

struct Profile::Impl {
    // Case-insensitive names; multi-key so that a duplicated key reads as its first
    // occurrence, as the Windows functions do, while writes replace every copy.
    CSimpleIniA ini{false, true, false};

    Impl() { ini.SetSpaces(false); }

    // Entries whose names or values hold control characters come from garbage, not
    // from any editor or from us; dropping them keeps the next save clean.
    void dropGarbageEntries()
    {
        CSimpleIniA::TNamesDepend sections;
        ini.GetAllSections(sections);
        std::vector<std::string> badSections;
        for (const auto& section : sections) {
            if (hasControlCharacter(section.pItem)) {
                badSections.emplace_back(section.pItem);
                continue;
            }
            CSimpleIniA::TNamesDepend keys;
            ini.GetAllKeys(section.pItem, keys);
            for (const auto& key : keys) {
                if (hasControlCharacter(key.pItem)) {
                    const std::string keyName = key.pItem;
                    ini.Delete(section.pItem, keyName.c_str());
                    continue;
                }
                CSimpleIniA::TNamesDepend values;
                ini.GetAllValues(section.pItem, key.pItem, values);
                std::vector<std::string> badValues;
                for (const auto& value : values)
                    if (hasControlCharacter(value.pItem))
                        badValues.emplace_back(value.pItem);
                const std::string keyName = key.pItem;
                for (const auto& value : badValues)
                    ini.DeleteValue(section.pItem, keyName.c_str(), value.c_str());
            }
        }
        for (const auto& name : badSections)
            ini.Delete(name.c_str(), nullptr);
    }
};

Profile::Profile() : m_impl(std::make_unique<Impl>()) {}
Profile::~Profile() = default;
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(Profile&&) noexcept = default;

Profile::LoadResult Profile::load(const std::filesystem::path& path)
{
    m_impl = std::make_unique<Impl>();
    m_writable = true;
    std::string bytes;
    bool complete = false;
    switch (readFileStart(path, bytes, kMaxFileBytes, complete)) {
    case FileReadError::None:
        break;
    case FileReadError::NotFound:
        return LoadResult::Missing;
    default:
        m_writable = false;
        return LoadResult::Unreadable;
    }
    // The lines that parse within the limit are kept, like those of a half-written
    // file; the keys beyond it are kept too, by never writing this file back.
    loadText(bytes);
    if (!complete) {
        m_writable = false;
        return LoadResult::TooLarge;
    }
    return LoadResult::Loaded;
}

void Profile::loadText(std::string_view bytes)
{
    m_impl = std::make_unique<Impl>();
    m_writable = true;
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        bytes.remove_prefix(kUtf8Bom.size());
    // The parser stops at a NUL; treating one as a line end keeps the lines after it.
    std::string text(bytes);
    for (char& c : text)
        if (c == '\0')
            c = '\n';
    m_impl->ini.LoadData(text.data(), text.size());
    m_impl->dropGarbageEntries();
}

bool Profile::hasKey(std::string_view section, std::string_view key) const
{
    const std::string s = trimmed(section);
    const std::string k = trimmed(key);
    return m_impl->ini.GetValue(s.c_str(), k.c_str(), nullptr) != nullptr;
}

namespace {

// What a read returns for a stored value: without one pair of enclosing quotes (as
// on Windows) and cut to the longest value a read returns.
std::string_view readableValue(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value.substr(0, Profile::kMaxValueLength);
}

} // namespace

std::string Profile::getString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const std::string s = trimmed(section);
    const std::string k = trimmed(key);
    const char* raw = m_impl->ini.GetValue(s.c_str(), k.c_str(), nullptr);
    return std::string(raw ? readableValue(raw) : fallback.substr(0, kMaxValueLength));
}

std::int32_t parseProfileInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            value = kLimit; // saturate; keep consuming digits
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t Profile::getInt(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const std::string s = trimmed(section);
    const std::string k = trimmed(key);
    const char* raw = m_impl->ini.GetValue(s.c_str(), k.c_str(), nullptr);
    if (!raw)
        return fallback;
    const std::string_view value = readableValue(raw);
    if (value.empty())
        return fallback;
    return parseProfileInt(value);
}

bool Profile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!isWritableName(section) || !isWritableName(key))
        return false;
    const std::string s = trimmed(section);
    const std::string k = trimmed(key);
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    // Reading trims values and drops one pair of enclosing quotes; a value that
    // would lose something that way is stored quoted, so it reads back as written.
    const bool blankEnds = !v.empty() && (isBlank(v.front()) || isBlank(v.back()));
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    if (blankEnds || quoted)
        v = '"' + v + '"';
    return m_impl->ini.SetValue(s.c_str(), k.c_str(), v.c_str(), nullptr, true) >= 0;
}

bool Profile::writeInt(std::string_view section, std::string_view key, std::int32_t value)
{
    return writeString(section, key, std::to_string(value));
}

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two digits per byte plus the two of the checksum byte.
constexpr std::size_t kHexDigitsPerByte = 2;

} // namespace

bool Profile::getStruct(std::string_view section, std::string_view key, std::span<std::uint8_t> out) const
{
    const std::string s = trimmed(section);
    const std::string k = trimmed(key);
    const char* raw = m_impl->ini.GetValue(s.c_str(), k.c_str(), nullptr);
    if (!raw)
        return false;
    const std::string_view value(raw);
    // Compared before anything is decoded, so a value of any length costs nothing.
    if (value.size() != (out.size() + 1) * kHexDigitsPerByte)
        return false;
    std::vector<std::uint8_t> decoded(out.size() + 1);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const int high = hexDigitValue(value[i * kHexDigitsPerByte]);
        const int low = hexDigitValue(value[i * kHexDigitsPerByte + 1]);
        if (high < 0 || low < 0)
            return false;
        decoded[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + decoded[i]);
    if (sum != decoded.back())
        return false;
    std::copy(decoded.begin(), decoded.end() - 1, out.begin());
    return true;
}

bool Profile::writeStruct(std::string_view section, std::string_view key, std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve((bytes.size() + 1) * kHexDigitsPerByte);
    std::uint8_t sum = 0;
    auto put = [&](std::uint8_t byte) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    };
    for (const std::uint8_t byte : bytes) {
        put(byte);
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    put(sum);
    return writeString(section, key, text);
}

void Profile::clearSection(std::string_view section)
{
    const std::string s = trimmed(section);
    CSimpleIniA::TNamesDepend keys;
    if (!m_impl->ini.GetAllKeys(s.c_str(), keys))
        return;
    std::vector<std::string> names;
    for (const auto& key : keys)
        names.emplace_back(key.pItem);
    for (const auto& name : names)
        m_impl->ini.Delete(s.c_str(), name.c_str(), false);
}

std::string Profile::text() const
{
    std::string out;
    m_impl->ini.Save(out);
    return out;
}

bool Profile::save(const std::filesystem::path& path) const
{
    if (!m_writable)
        return false;
    const std::string content = text();
    // Private by default: the profile lists the files the user worked on.
    constexpr mode_t kNewProfileMode = 0600;
    return !replaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                        kNewProfileMode);
}
} // namespace daub::platform
