#include "platform/link_transport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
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

bool isPrivateDirectory(const std::filesystem::path& dir)
{
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool processAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::vector<pid_t> parsePids(const std::string& text)
{
    std::vector<pid_t> pids;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.size() > 10 || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long value = std::strtol(line.c_str(), nullptr, 10);
        if (value > 0 && value <= 0x7FFFFFFF)
            pids.push_back(static_cast<pid_t>(value));
    }
    return pids;
}

std::string formatPids(const std::vector<pid_t>& pids)
{
    std::string text;
    for (const pid_t pid : pids)
        text += std::to_string(pid) + '\n';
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

// Runs edit over the marker's pid list under an exclusive lock and stores the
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
        std::vector<pid_t> pids;
        if (S_ISREG(opened.st_mode) && readAll(fd, text))
            pids = parsePids(text);
        const bool hadContent = !text.empty();
        const Edit result = edit(pids);
        bool ok = true;
        if (pids.empty())
            ok = ::unlink(path.c_str()) == 0;
        else if (result == Edit::Changed || !hadContent)
            ok = writeAll(fd, formatPids(pids));
        ::close(fd);
        return ok;
    }
    return false;
}

} // namespace

std::optional<std::filesystem::path> linkRuntimeDirectory()
{
    std::filesystem::path dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = std::filesystem::path(runtime) / "daubwerk-link";
    } else {
        std::error_code ec;
        const auto temp = std::filesystem::temp_directory_path(ec);
        if (ec)
            return std::nullopt;
        dir = temp / ("daubwerk-link-" + std::to_string(::getuid()));
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // In a shared temp directory someone else may have made it first: use it only
    // when it is truly ours and closed to others.
    if (!isPrivateDirectory(dir))
        return std::nullopt;
    return dir;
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
    const pid_t self = m_pid;
    return editMarker(m_dir / std::string(name), true, [self](std::vector<pid_t>& pids) {
        // Dead holders are dropped while we hold the lock anyway.
        std::erase_if(pids, [self](pid_t p) { return p != self && !processAlive(p); });
        if (std::find(pids.begin(), pids.end(), self) != pids.end())
            return Edit::Unchanged;
        pids.push_back(self);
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
    editMarker(path, false, [&](std::vector<pid_t>& pids) {
        const auto before = pids.size();
        std::erase_if(pids, [self](pid_t p) { return p != self && !processAlive(p); });
        found = !pids.empty();
        return pids.size() == before ? Edit::Unchanged : Edit::Changed;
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
    const bool ok = editMarker(path, false, [&](std::vector<pid_t>& pids) {
        const auto before = pids.size();
        std::erase(pids, self);
        held = pids.size() != before;
        return held ? Edit::Changed : Edit::Unchanged;
    });
    return ok && held;
}

} // namespace daub::platform
