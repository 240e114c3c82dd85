/*
 * Writes files and whole directories so that a reader sees either the old content or the complete
 * new content. replaceFile writes to a sibling named with the ".saving-<pid>" suffix, syncs it and
 * renames it over the target. DirectoryReplacement builds a staging sibling and is used in order:
 * begin, then carryOver, then commit, which swaps the staging directory with the target (or
 * renames it into place) and syncs the parent. The optional hook runs before each sync, swap,
 * rename and staging removal, and an error it returns stops that step. removeStaleTemporaries
 * deletes leftovers whose embedded pid no longer belongs to a live process.
 */
#include "platform/durable_files.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace daub::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSavingMarker = ".saving-";
constexpr std::string_view kPartSuffix = ".part";
// Larger than any pid Linux hands out (pid_max is at most 2^22).
constexpr long kMaxPid = 1L << 22;

// errno must be read right after the failing call, before anything else can change it.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

std::error_code runHook(const FileStepHook& hook, FileStep step, const fs::path& path)
{
    // An empty hook always lets the step go ahead.
    return hook ? hook(step, path) : std::error_code{};
}

std::error_code syncPath(const fs::path& path, int flags)
{
    // O_DIRECTORY, when passed, makes the open fail on anything that is not a directory.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return lastError();
    std::error_code error;
    // Only the fsync error is reported; the result of close is ignored.
    if (::fsync(fd) != 0)
        error = lastError();
    ::close(fd);
    return error;
}

// A decimal pid with nothing around it; -1 otherwise.
long parsePid(std::string_view digits)
{
    long pid = 0;
    // For example, "123" gives 123, while "12a" (stops early), "" (empty), "0" and "-5" (not
    // positive) all give -1.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '+' ||
        pid <= 0 || pid > kMaxPid)
        return -1;
    return pid;
}

std::error_code carryEntry(const fs::path& from, const fs::path& to)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return lastError();
    // Regular files are hard-linked, not copied, so the staged entry and the old entry share one
    // inode.
    if (S_ISREG(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return lastError();
        return {};
    }
    // lstat does not follow symlinks, so a symlink is recreated with the same target text.
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(from, ec);
        if (!ec)
            fs::create_symlink(target, to, ec);
        return ec;
    }
    // Directories are created as 0700 so that entries can be added even when the original is
    // read-only; the original mode is applied after the contents.
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.c_str(), 0700) != 0)
            return lastError();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(from, ec)) {
            if (const std::error_code e = carryEntry(entry.path(), to / entry.path().filename()))
                return e;
        }
        if (ec)
            return ec;
        if (::chmod(to.c_str(), st.st_mode & 07777) != 0)
            return lastError();
        return {};
    }
    // Any other file type, such as a FIFO, socket or device, makes the carry fail.
    return std::make_error_code(std::errc::operation_not_supported);
}

void removeTree(const fs::path& path)
{
    // The old contents may carry a read-only mode; their entries must still go.
    ::chmod(path.c_str(), 0700);
    // Errors are ignored; what remains is left for a later clean-up.
    std::error_code ec;
    fs::remove_all(path, ec);
}

} // namespace

std::error_code writeFileBytes(const fs::path& path, std::span<const std::uint8_t> bytes, mode_t mode)
{
    // The mode applies only when the file is created and is narrowed by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return lastError();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried, and short writes loop until every byte is
        // out.
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as an I/O error so that the loop cannot spin forever.
        if (n <= 0) {
            const std::error_code error = n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    // Write errors can first be reported by close, so its result is checked.
    if (::close(fd) != 0)
        return lastError();
    return {};
}

std::error_code replaceFile(const fs::path& path, std::span<const std::uint8_t> bytes, mode_t newFileMode)
{
    fs::path temporary = path;
    temporary += savingSuffix();
    struct stat existing {};
    // stat follows symlinks, so the mode kept is that of the file the path resolves to.
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    const mode_t mode = replacing ? (existing.st_mode & 07777) : newFileMode;
    std::error_code error = writeFileBytes(temporary, bytes, mode);
    // The umask may have narrowed the mode the file is created with.
    if (!error && replacing && ::chmod(temporary.c_str(), mode) != 0)
        error = lastError();
    if (!error)
        error = syncFile(temporary);
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = lastError();
    // On any failure the temporary file is removed, and the target is left as it was.
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return error;
}

std::error_code syncFile(const fs::path& path, const FileStepHook& hook)
{
    if (const std::error_code e = runHook(hook, FileStep::SyncFile, path))
        return e;
    return syncPath(path, 0);
}

std::error_code syncDirectory(const fs::path& path, const FileStepHook& hook)
{
    if (const std::error_code e = runHook(hook, FileStep::SyncDirectory, path))
        return e;
    return syncPath(path, O_DIRECTORY);
}

std::string savingSuffix()
{
    // For pid 4321 this gives ".saving-4321".
    return std::string(kSavingMarker) + std::to_string(::getpid());
}

long savingPid(std::string_view name)
{
    // For example, "scene.dat.saving-4321.part" loses ".part", rfind finds the last marker, and
    // "4321" parses to 4321. A name that begins with the marker gives -1.
    if (name.size() > kPartSuffix.size() && name.substr(name.size() - kPartSuffix.size()) == kPartSuffix)
        name.remove_suffix(kPartSuffix.size());
    const std::size_t at = name.rfind(kSavingMarker);
    if (at == std::string_view::npos || at == 0)
        return -1;
    return parsePid(name.substr(at + kSavingMarker.size()));
}

bool processIsAlive(long pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void removeStaleTemporaries(const fs::path& dir)
{
    std::error_code ec;
    // First pass: non-directory entries inside dir that carry a saving suffix. An iteration error
    // just ends the loop.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const long pid = savingPid(entry.path().filename().string());
        std::error_code typeError;
        if (pid > 0 && !entry.is_directory(typeError) && !processIsAlive(pid))
            fs::remove(entry.path(), typeError);
    }
    // Staging directories of whole-directory saves live beside the directory.
    const fs::path parent = dir.parent_path().empty() ? fs::path(".") : dir.parent_path();
    // Second pass: directories (not symlinks) in the parent named "<dirname>.saving-<pid>". A dir
    // whose last component is empty is skipped.
    const std::string prefix = dir.filename().string() + std::string(kSavingMarker);
    if (dir.filename().empty())
        return;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const long pid = parsePid(std::string_view(name).substr(prefix.size()));
        std::error_code typeError;
        if (pid > 0 && entry.is_directory(typeError) && !entry.is_symlink(typeError) && !processIsAlive(pid))
            removeTree(entry.path());
    }
}

bool swapNotPossible(std::error_code error)
{
    // This returns true only for a generic or system errno in the list below; every other value or
    // category gives false.
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return false;
    switch (error.value()) {
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
    case EXDEV:
    case EPERM:
    case EACCES:
    case EMLINK:
        return true;
    default:
        return false;
    }
}

DirectoryReplacement::DirectoryReplacement(fs::path target, FileStepHook hook)
    : m_target(std::move(target)), m_hook(std::move(hook))
{
    // The staging directory is a sibling of the target, so it stays on the same filesystem for the
    // final rename.
    m_staging = m_target;
    m_staging += savingSuffix();
}

DirectoryReplacement::~DirectoryReplacement()
{
    std::error_code ec;
    // After a swap, staging holds the old directory. After a plain rename nothing is there and
    // this returns early. After a rollback of a new target, staging holds the new content.
    if (!fs::exists(fs::symlink_status(m_staging, ec)))
        return;
    // A failing or stopping hook here leaves the staging directory to the next clean-up.
    if (runHook(m_hook, FileStep::RemoveStaging, m_staging))
        return;
    removeTree(m_staging);
}

std::error_code DirectoryReplacement::begin()
{
    std::error_code ec;
    // symlink_status counts a symlink at the target as existing without following it.
    m_targetExisted = fs::exists(fs::symlink_status(m_target, ec));
    // A staging directory with our own pid is a leftover of an earlier attempt of ours.
    if (fs::exists(fs::symlink_status(m_staging, ec)))
        removeTree(m_staging);
    // Mode 0777 is narrowed by the umask; commit applies the old mode when there was a target.
    if (::mkdir(m_staging.c_str(), 0777) != 0)
        return lastError();
    return {};
}

std::error_code DirectoryReplacement::carryOver(const std::function<bool(const std::string& name)>& keep)
{
    // With no old target there is nothing to carry; keep decides, name by name, which entries go
    // into staging.
    if (!m_targetExisted)
        return {};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_target, ec)) {
        const std::string name = entry.path().filename().string();
        if (!keep(name))
            continue;
        if (const std::error_code e = carryEntry(entry.path(), m_staging / name))
            return e;
    }
    // A directory iteration error is reported after the loop.
    return ec;
}

std::error_code DirectoryReplacement::commit()
{
    // Staging takes the old owner, group and mode so that the swap does not change them; chown is
    // called only when they differ.
    if (m_targetExisted) {
        struct stat old {};
        if (::stat(m_target.c_str(), &old) != 0)
            return lastError();
        struct stat mine {};
        if (::stat(m_staging.c_str(), &mine) != 0)
            return lastError();
        if ((old.st_uid != mine.st_uid || old.st_gid != mine.st_gid) &&
            ::chown(m_staging.c_str(), old.st_uid, old.st_gid) != 0)
            return lastError();
        if (::chmod(m_staging.c_str(), old.st_mode & 07777) != 0)
            return lastError();
    }
    if (const std::error_code e = syncDirectory(m_staging, m_hook))
        return e;
    // RENAME_EXCHANGE swaps the two paths atomically. RENAME_NOREPLACE fails if the target
    // appeared after begin.
    const unsigned flags = m_targetExisted ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    // An error from the hook stops here, before the rename, with nothing changed on disk.
    if (const std::error_code e = runHook(m_hook, m_targetExisted ? FileStep::Exchange : FileStep::Rename, m_target))
        return e;
    if (::renameat2(AT_FDCWD, m_staging.c_str(), AT_FDCWD, m_target.c_str(), flags) != 0)
        return lastError();
    const fs::path parent = m_target.parent_path().empty() ? fs::path(".") : m_target.parent_path();
    // Syncing the parent makes the rename durable.
    if (const std::error_code e = syncDirectory(parent, m_hook)) {
        // Not known to be on the disk: put the old directory back so a reported
        // failure always means the old project.
        if (m_targetExisted)
            ::renameat2(AT_FDCWD, m_staging.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE);
        else
            ::rename(m_target.c_str(), m_staging.c_str());
        return e;
    }
    return {};
}

} // namespace daub::platform
