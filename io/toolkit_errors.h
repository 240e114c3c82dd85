#pragma once
// The 3D Studio toolkit's error record: every failing toolkit operation records one
// code; the first 19 are kept, a 20th failure records TooManyErrors instead and
// anything after that is dropped. The texts are the toolkit's own, shown to the
// user (and printed by the CLI) as they are.

#include <cstdint>
#include <string_view>
#include <vector>

namespace daub::tds {

enum class ToolkitError : int {
    None = 0,
    NoMemory = 1,
    InvalidArgument = 2,
    InvalidData = 3,
    InvalidChunk = 4,
    InvalidDatabase = 5,
    WrongDatabase = 6,
    UnfoundChunk = 7,
    WrongObject = 8,
    NoSuchFile = 9,
    InitFailed = 10,
    OpeningFile = 11,
    ClosingFile = 12,
    ReadingFile = 13,
    CreatingDatabase = 14,
    ReadingDatabase = 15,
    WritingDatabase = 16,
    WritingFile = 17,
    StringTooLong = 18,
    TooManyFiles = 19,
    TooManyErrors = 22,
};

// The toolkit's text for a code ("ERR_INVALID_CHUNK: ..."); "" for an unknown code.
std::string_view toolkitErrorText(ToolkitError code);

class ErrorLog {
public:
    static constexpr std::size_t kMaxRecords = 19;

    void record(ToolkitError code);
    bool pending() const { return !m_records.empty(); }
    const std::vector<ToolkitError>& records() const { return m_records; }
    void clear() { m_records.clear(); }

private:
    std::vector<ToolkitError> m_records;
};

} // namespace daub::tds
