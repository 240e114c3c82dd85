#pragma once
// Profile: an INI file read and written with the semantics of the Windows private
// profile functions, so profiles written on Windows (CRLF line ends,
// any letter case) read the same here.
//
//  - Section and key names compare case-insensitively; surrounding spaces of names
//    are ignored on lookup (the parser trims them, so lookups trim too).
//  - Values are trimmed; one pair of enclosing quotes (" or ') is removed.
//  - getString returns at most kMaxValueLength characters.
//  - A duplicated key reads as its first occurrence; a write replaces all of them.
//  - Writing keeps every other section, key and comment of the loaded file.
//
// Input is never trusted: a missing file is an empty profile; binary garbage or a
// half-written file never crashes the reader, which keeps the lines that parse and
// drops entries whose names or values hold control characters (so the next save is
// a clean file).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace daub::platform {

class Profile {
public:
    // What the Windows functions return through a 256-character buffer.
    static constexpr std::size_t kMaxValueLength = 255;

    // Largest profile read; a profile is a few kilobytes.
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

    // TooLarge: the file holds more than kMaxFileBytes; its lines within that
    // much are read. Unreadable also covers anything that is not a regular file.
    enum class LoadResult { Loaded, Missing, Unreadable, TooLarge };

    Profile();
    ~Profile();
    Profile(Profile&&) noexcept;
    Profile& operator=(Profile&&) noexcept;
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Replaces the content with the file's. Missing or unreadable: the profile is
    // empty. Never blocks (a FIFO is unreadable).
    LoadResult load(const std::filesystem::path& path);
    // Replaces the content with the given bytes (any bytes at all); the profile can
    // be saved again.
    void loadText(std::string_view bytes);

    bool hasKey(std::string_view section, std::string_view key) const;

    // The key's value truncated to kMaxValueLength characters, or the default
    // (also truncated) when the key is missing.
    std::string getString(std::string_view section, std::string_view key, std::string_view fallback) const;

    // Integer reading as the Windows function does it, on the value getString would
    // return: a missing key or an empty value gives the default; otherwise leading
    // blanks, an optional sign and the decimal digits that follow decide the value,
    // and a value without digits ("abc", "-") is 0. Unlike Windows, digits beyond
    // the 32-bit range saturate at INT32_MIN / INT32_MAX instead of wrapping into
    // an arbitrary number.
    std::int32_t getInt(std::string_view section, std::string_view key, std::int32_t fallback) const;

    // Writes replace the value (creating section and key as needed). Refused (false)
    // for an empty name or a name holding a line break, '=' or brackets, which the
    // file could not represent. Line breaks inside a value become spaces. A value
    // with blanks at its ends or enclosed in quotes is stored in an extra pair of
    // quotes, so that it reads back unchanged.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, std::int32_t value);

    // Binary structures stored as the Windows struct functions store them: two
    // hexadecimal digits per byte (either letter case on reading, upper case on
    // writing) followed by two digits of a checksum, the sum of the bytes modulo 256.
    // getStruct fills out only when the value has exactly 2 * out.size() + 2 digits,
    // all of them hexadecimal, and the checksum matches; otherwise it returns false
    // and leaves out as it was. The value is read whole (no kMaxValueLength limit).
    bool getStruct(std::string_view section, std::string_view key, std::span<std::uint8_t> out) const;
    bool writeStruct(std::string_view section, std::string_view key, std::span<const std::uint8_t> bytes);

    // Removes every key of a section but keeps the section in its place in the file,
    // so that rewriting a record leaves no key of the record it replaces.
    void clearSection(std::string_view section);

    // The profile as file text ("key=value", LF line ends).
    std::string text() const;

    // Writes the file atomically: a temporary file beside it, flushed, then renamed
    // over it, so a crash leaves either the old or the new profile, never half of one.
    // Refused (false, nothing written) after a load that was Unreadable or
    // TooLarge: writing back what was read would destroy what was not.
    bool save(const std::filesystem::path& path) const;

    // False after a load that was Unreadable or TooLarge (save() is refused).
    bool writable() const { return m_writable; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_writable = true;
};

// Parses an integer the way getInt does ("  -12xyz" -> -12, "abc" -> 0).
std::int32_t parseProfileInt(std::string_view text);

} // namespace daub::platform
