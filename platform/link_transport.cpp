#include "platform/link_transport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace daub::platform {

namespace {

constexpr std::size_t kMaxAtomNameLength = 200;
// A marker lists one pid per line; anything longer than this is not ours.
constexpr std::size_t kMaxMarkerBytes = 64 * 1024;
constexpr int kOpenRetries = 8;

// Empty when the directory is ours and closed to others; otherwise why it is not.
std::string privateDirectoryProblem(const std::filesystem::path& dir)
{
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return std::string("cannot be examined (") + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a directory";
    if (st.st_uid != ::getuid())
        return "belongs to another user";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is open to other users (mode ") + mode + ")";
    }
    return {};
}

bool processAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// One reference in a marker; startTime 0 when the marker line gave none.
struct Holder {
    pid_t pid = 0;
    std::uint64_t startTime = 0;
};

bool holderAlive(const Holder& holder)
{
    if (!processAlive(holder.pid))
        return false;
    if (holder.startTime == 0)
        return true;
    // A process whose start time cannot be read (a hidden /proc) is given the
    // benefit of the doubt, as an old marker is.
    const auto started = processStartTime(holder.pid);
    return !started || *started == holder.startTime;
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Holder> parseHolders(const std::string& text)
{
    std::vector<Holder> holders;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        const std::size_t space = line.find(' ');
        const std::string_view pidText = line.substr(0, space);
        const std::string_view startText = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (pidText.size() > 10 || !allDigits(pidText) || (space != std::string_view::npos && (startText.size() > 20 || !allDigits(startText))))
            continue;
        Holder holder;
        const long long pid = std::strtoll(std::string(pidText).c_str(), nullptr, 10);
        if (pid <= 0 || pid > 0x7FFFFFFF)
            continue;
        holder.pid = static_cast<pid_t>(pid);
        if (!startText.empty())
            holder.startTime = std::strtoull(std::string(startText).c_str(), nullptr, 10);
        holders.push_back(holder);
    }
    return holders;
}

std::string formatHolders(const std::vector<Holder>& holders)
{
    std::string text;
    for (const Holder& holder : holders) {
        text += std::to_string(holder.pid);
        if (holder.startTime != 0)
            text += ' ' + std::to_string(holder.startTime);
        text += '\n';
    }
    return text;
}

bool readAll(int fd, std::string& out)
{
    out.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kMaxMarkerBytes)
            return false;
    }
}

bool writeAll(int fd, const std::string& text)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class Edit { Unchanged, Changed };

// Runs edit over the marker's holders under an exclusive lock and stores the
// result; the file is removed when the list ends empty. A marker that another
// process unlinked between our open and our lock is opened again.
template <typename Fn>
bool editMarker(const std::filesystem::path& path, bool create, Fn&& edit)
{
    for (int attempt = 0; attempt < kOpenRetries; ++attempt) {
        const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
        const int fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return false;
        }
        struct stat opened{}, named{};
        if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        std::string text;
        std::vector<Holder> holders;
        if (S_ISREG(opened.st_mode) && readAll(fd, text))
            holders = parseHolders(text);
        const bool hadContent = !text.empty();
        const Edit result = edit(holders);
        bool ok = true;
        if (holders.empty())
            ok = ::unlink(path.c_str()) == 0;
        else if (result == Edit::Changed || !hadContent)
            ok = writeAll(fd, formatHolders(holders));
        ::close(fd);
        return ok;
    }
    return false;
}

} // namespace

std::optional<std::filesystem::path> linkRuntimeDirectory(std::string* refusal)
{
    const auto refuse = [refusal](const std::string& why) -> std::optional<std::filesystem::path> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    std::filesystem::path dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = std::filesystem::path(runtime) / "daubwerk-link";
    } else {
        std::error_code ec;
        const auto temp = std::filesystem::temp_directory_path(ec);
        if (ec)
            return refuse("no temporary directory was found for the link directory");
        dir = temp / ("daubwerk-link-" + std::to_string(::getuid()));
    }
    const std::string named = "the link directory " + dir.string() + " ";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(named + "cannot be created (" + std::strerror(errno) + ")");
    // In a shared temp directory someone else may have made it first: use it only
    // when it is truly ours and closed to others.
    if (const std::string problem = privateDirectoryProblem(dir); !problem.empty())
        return refuse(named + problem);
    return dir;
}

std::optional<std::uint64_t> processStartTime(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do
        n = ::read(fd, buffer, sizeof buffer - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    // The command name (field 2) is in parentheses and may itself hold blanks and
    // parentheses: count the fields after the last ')'. Field 3 follows it.
    const std::string_view line(buffer, static_cast<std::size_t>(n));
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    constexpr int kStartTimeField = 22;
    constexpr int kFirstFieldAfterName = 3;
    std::size_t pos = close + 1;
    for (int field = kFirstFieldAfterName;; ++field) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (pos >= end)
            return std::nullopt;
        if (field == kStartTimeField) {
            const std::string_view value = line.substr(pos, end - pos);
            if (value.size() > 20 || !allDigits(value))
                return std::nullopt;
            return std::strtoull(std::string(value).c_str(), nullptr, 10);
        }
        pos = end;
    }
}

bool isValidAtomName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxAtomNameLength || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || u < 0x20 || u == 0x7F;
    });
}

AtomTable::AtomTable(std::filesystem::path directory) : m_dir(std::move(directory)), m_pid(::getpid()) {}

bool AtomTable::add(std::string_view name)
{
    if (!isValidAtomName(name))
        return false;
    const Holder self{m_pid, processStartTime(m_pid).value_or(0)};
    return editMarker(m_dir / std::string(name), true, [self](std::vector<Holder>& holders) {
        // Dead holders are dropped while we hold the lock anyway.
        std::erase_if(holders, [&self](const Holder& h) { return h.pid != self.pid && !holderAlive(h); });
        const auto mine = std::find_if(holders.begin(), holders.end(), [&self](const Holder& h) { return h.pid == self.pid; });
        if (mine == holders.end()) {
            holders.push_back(self);
            return Edit::Changed;
        }
        // A line of our pid with another start time was left by an earlier process
        // that had our pid: it becomes ours.
        if (mine->startTime == self.startTime)
            return Edit::Unchanged;
        mine->startTime = self.startTime;
        return Edit::Changed;
    });
}

bool AtomTable::find(std::string_view name)
{
    if (!isValidAtomName(name))
        return false;
    bool found = false;
    const pid_t self = m_pid;
    const std::filesystem::path path = m_dir / std::string(name);
    if (::access(path.c_str(), F_OK) != 0)
        return false;
    editMarker(path, false, [&](std::vector<Holder>& holders) {
        const auto before = holders.size();
        std::erase_if(holders, [self](const Holder& h) { return h.pid != self && !holderAlive(h); });
        found = !holders.empty();
        return holders.size() == before ? Edit::Unchanged : Edit::Changed;
    });
    return found;
}

bool AtomTable::remove(std::string_view name)
{
    if (!isValidAtomName(name))
        return false;
    bool held = false;
    const pid_t self = m_pid;
    const std::filesystem::path path = m_dir / std::string(name);
    if (::access(path.c_str(), F_OK) != 0)
        return false;
    const bool ok = editMarker(path, false, [&](std::vector<Holder>& holders) {
        const auto before = holders.size();
        std::erase_if(holders, [self](const Holder& h) { return h.pid == self; });
        held = holders.size() != before;
        return held ? Edit::Changed : Edit::Unchanged;
    });
    return ok && held;
}

} // namespace daub::platform
