#pragma once
// File writes that survive a crash, and the replacement of a whole directory at once.
//
// A project is a directory of files that only make sense together. DirectoryReplacement
// builds the new contents in a staging directory beside the old one ("<name>.saving-<pid>"),
// flushes every file and the directory, and swaps the two with one atomic rename
// (renameat2 RENAME_EXCHANGE). Before the swap the old directory is untouched; after
// it the new one is complete; the staging directory left by a killed process is
// removed by the next save or open (removeStaleTemporaries). Errors are returned as
// std::error_code so callers can name the system's reason.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace daub::platform {

// The steps whose order decides what a crash leaves behind.
enum class FileStep {
    SyncFile,      // a written file flushed to the disk
    SyncDirectory, // a directory's entries flushed
    Exchange,      // the staging directory swapped with the old one
    Rename,        // the staging directory renamed into place (no old one), or an in-place rename
    RemoveStaging, // the staging directory removed (after the swap it holds the old contents)
};

// Called before each step with the path it acts on; a non-empty result makes the step
// fail with that error without doing it. Tests use it to fail or stop a save at every
// step; the program passes none.
using FileStepHook = std::function<std::error_code(FileStep step, const std::filesystem::path& path)>;

// Creates or truncates path with the given mode (before the umask) and writes bytes; not flushed.
std::error_code writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                               mode_t mode = 0666);
// Flushes a file's data, or a directory's entries, to the disk.
std::error_code syncFile(const std::filesystem::path& path, const FileStepHook& hook = {});
std::error_code syncDirectory(const std::filesystem::path& path, const FileStepHook& hook = {});

// Replaces one file so that it holds the old or the new bytes whatever happens: the
// bytes go to a temporary beside it (path + savingSuffix()), are flushed and renamed
// over it. A file that is replaced keeps its mode; a new one gets newFileMode (before
// the umask). On failure the temporary is removed and path is as it was.
std::error_code replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                            mode_t newFileMode = 0666);

// ".saving-<pid of this process>": the suffix of this process's temporaries.
std::string savingSuffix();
// The process id in a name ending in ".saving-<pid>" or ".saving-<pid>.part"; -1 for other names.
long savingPid(std::string_view name);
// True while a process with this id exists (this one included).
bool processIsAlive(long pid);
// Removes the temporaries of processes that no longer run: in dir, the files named
// "*.saving-<pid>" or "*.saving-<pid>.part", and beside dir, the staging directories
// "<dir name>.saving-<pid>". Nothing else is touched; errors are ignored.
void removeStaleTemporaries(const std::filesystem::path& dir);

// True for the errors that say a directory swap cannot be done here (unsupported
// rename flag, hard links refused, a foreign owner, no right to write beside the
// directory), as opposed to the disk failing: the caller may then write in place.
bool swapNotPossible(std::error_code error);

class DirectoryReplacement {
public:
    // target: the directory to replace, which may not exist yet (it is then created
    // by commit). The hook sees every step.
    DirectoryReplacement(std::filesystem::path target, FileStepHook hook = {});
    // Removes the staging directory (holding the new files when commit was not
    // reached, the old ones after it).
    ~DirectoryReplacement();
    DirectoryReplacement(const DirectoryReplacement&) = delete;
    DirectoryReplacement& operator=(const DirectoryReplacement&) = delete;

    // Creates the empty staging directory.
    std::error_code begin();
    const std::filesystem::path& staging() const { return m_staging; }

    // Puts every entry of the old directory for which keep(name) is true into the
    // staging directory: files as hard links (the same files, no copy), symbolic links
    // recreated, subdirectories rebuilt the same way. Anything else (a device, a FIFO)
    // fails with operation_not_supported.
    std::error_code carryOver(const std::function<bool(const std::string& name)>& keep);

    // Gives the staging directory the old one's mode, flushes it, swaps it in and
    // flushes the parent. On failure the old directory is back in place.
    std::error_code commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_staging;
    FileStepHook m_hook;
    bool m_targetExisted = false;
};

} // namespace daub::platform
