/*
 * Maps toolkit error codes to the toolkit's message texts and keeps the bounded list of codes that
 * failing operations record.
 */
#include "io/toolkit_errors.h"

#include <array>
#include <utility>

namespace daub::tds {

namespace {

// One entry per enumerator, 21 in all. Lookup compares codes, so the order of entries does not
// matter, but a code missing here gets no text.
constexpr std::array<std::pair<ToolkitError, std::string_view>, 21> kErrorTexts{{
    {ToolkitError::None, "NO_FTK_ERRORS: No errors are pending"},
    {ToolkitError::NoMemory, "ERR_NO_MEM: Not enough memory to complete operation"},
    {ToolkitError::InvalidArgument,
     "ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL pointer or an out "
     "of range numeric argument."},
    {ToolkitError::InvalidData,
     "ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of range data in its "
     "fields."},
    {ToolkitError::InvalidChunk,
     "ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. Usually caused by a "
     "corrupt database or file"},
    {ToolkitError::InvalidDatabase,
     "ERR_INVALID_DATABASE: The database passed as an argument has not be created yet."},
    {ToolkitError::WrongDatabase,
     "ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database for this function."},
    {ToolkitError::UnfoundChunk,
     "ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out the requested "
     "structure.  Usually caused by a corrupt database or file"},
    {ToolkitError::WrongObject,
     "ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of object asked for.  For "
     "example, asking for a mesh object with the GetCameraByName3ds function."},
    {ToolkitError::NoSuchFile, "ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist"},
    {ToolkitError::InitFailed, "ERR_INIT_FAILED: Failed to initialize structure passed as an argument"},
    {ToolkitError::OpeningFile, "ERR_OPENING_FILE: Could not open requested file"},
    {ToolkitError::ClosingFile, "ERR_CLOSING_FILE: Could not close requested file"},
    {ToolkitError::ReadingFile, "ERR_READING_FILE: Error occured while reading file"},
    {ToolkitError::CreatingDatabase, "ERR_CREATING_DATABASE: Error occured while creating database"},
    {ToolkitError::ReadingDatabase, "ERR_READING_DATABASE: Error occured while reading database"},
    {ToolkitError::WritingDatabase, "ERR_WRITING_DATABASE: Error occured while writing database"},
    {ToolkitError::WritingFile, "ERR_WRITING_FILE: Error occured while writing file"},
    {ToolkitError::StringTooLong,
     "ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was longer than expected.  "
     "Possibly caused by an uninitialed pointer, corrupt file or database"},
    {ToolkitError::TooManyFiles,
     "ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files."},
    {ToolkitError::TooManyErrors, "N_ERRORS: More errors were reported then could be recorded."},
}};

} // namespace

std::string_view toolkitErrorText(ToolkitError code)
{
    // A linear search over the 21 entries, stopping at the first entry whose code matches.
    for (const auto& [c, text] : kErrorTexts) {
        if (c == code)
            return text;
    }
    // Reached for any value the table lacks, such as 20 or 21 cast to ToolkitError, and returns an
    // empty view.
    return {};
}

// With kMaxRecords at 19, calls 1 to 19 append their own code and call 20 appends TooManyErrors,
// making 20 entries. From call 21 on, the size is above kMaxRecords and nothing is appended, until
// clear() empties the list.
void ErrorLog::record(ToolkitError code)
{
    if (m_records.size() < kMaxRecords)
        m_records.push_back(code);
    else if (m_records.size() == kMaxRecords)
        m_records.push_back(ToolkitError::TooManyErrors);
}

} // namespace daub::tds
