/*
 * Gives separate runs of the program, all under one user, a shared runtime directory and three
 * ways to meet there. The first is named atoms, kept as marker files that list the pids, with
 * start times, of the processes holding them. The second is message windows, which are datagram
 * Unix sockets named by random ids that can post to one window or broadcast to all. The third is
 * named shared-memory blocks, whose creator is known through a flock on a lock file. Marker edits
 * run under an exclusive flock, and dead holders are pruned along the way. linkRuntimeDirectory
 * supplies the directory that AtomTable, LinkWindow and SharedBlock are all given.
 */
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
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace daub::platform {

namespace {

// Atom names become file names in the link directory, so isValidAtomName caps their length here.
constexpr std::size_t kMaxAtomNameLength = 200;
// A marker lists one pid per line; anything longer than this is not ours.
constexpr std::size_t kMaxMarkerBytes = 64 * 1024;
// editMarker gives up after this many attempts at a marker that is unlinked or replaced between
// its open and its lock.
constexpr int kOpenRetries = 8;

// Empty when the directory is ours and closed to others; otherwise why it is not.
std::string privateDirectoryProblem(const std::filesystem::path& dir)
{
    struct stat st{};
    // lstat, not stat, so that a symbolic link pointing at a directory is seen as a link and
    // refused.
    if (::lstat(dir.c_str(), &st) != 0)
        return std::string("cannot be examined (") + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a directory";
    if (st.st_uid != ::getuid())
        return "belongs to another user";
    // Any group or other permission bit refuses the directory; for example, mode 0750 gives "is
    // open to other users (mode 0750)".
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
    // Signal 0 only tests whether the pid exists. EPERM means it exists but belongs to someone
    // else, so it still counts as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// One reference in a marker; startTime 0 when the marker line gave none.
struct Holder {
    pid_t pid = 0;
    std::uint64_t startTime = 0;
};

// A pid can be reused. When the marker recorded a start time, a live process with a different
// start time is a newcomer, and the holder counts as dead.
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

// Each line is "pid" or "pid start". Malformed lines are skipped and do not spoil the rest; for
// example, "123 4567\nabc\n42\n" gives {123, 4567} and {42, 0}.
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
        // The digit caps bound the text before conversion, and out-of-range pids are dropped just
        // below. A trailing space leaves an empty start text, which allDigits rejects, so that
        // line is skipped.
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

// The inverse of parseHolders. A zero start time writes the pid alone, so it parses back as zero.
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

// pread reads from the amount already gathered, whatever the descriptor's offset. Failing past
// kMaxMarkerBytes makes editMarker treat the marker as having no holders, so the edit rewrites or
// removes it.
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
    // Truncate first so that a shorter list leaves no tail of the old one. Writes go to explicit
    // offsets from 0.
    if (::ftruncate(fd, 0) != 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Tells editMarker whether the edit changed the list and the file must be rewritten.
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
        // Blocks until any other process's edit of this marker is done. The lock is released by
        // the close below.
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return false;
        }
        struct stat opened{}, named{};
        // After the lock, the open file must still be the one the path names. If another editor
        // unlinked it when its list emptied, or the path is gone, our lock guards a dead file, so
        // we open again; with create, that makes a fresh marker.
        if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        std::string text;
        std::vector<Holder> holders;
        // Anything but a regular file, or a read that fails, is edited as an empty list.
        if (S_ISREG(opened.st_mode) && readAll(fd, text))
            holders = parseHolders(text);
        // An empty file that ends with holders is written even when the edit reports Unchanged.
        const bool hadContent = !text.empty();
        const Edit result = edit(holders);
        bool ok = true;
        // Unlinking happens while the lock is still held, so a waiting editor fails its inode
        // check and reopens.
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

// Prefers $XDG_RUNTIME_DIR/daubwerk-link. Otherwise it uses the system temporary directory with
// the uid appended, for example daubwerk-link-1000 for uid 1000. On refusal the reason goes to
// *refusal when given.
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
    // EEXIST is accepted because the ownership and mode check that follows decides whether an
    // existing directory may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(named + "cannot be created (" + std::strerror(errno) + ")");
    // In a shared temp directory someone else may have made it first: use it only
    // when it is truly ours and closed to others.
    if (const std::string problem = privateDirectoryProblem(dir); !problem.empty())
        return refuse(named + problem);
    return dir;
}

// Reads the process's start time, field 22 of /proc/<pid>/stat, from a single read of at most 1023
// bytes. Any read or parse problem gives nullopt.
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
    // Each pass skips blanks and takes one field. Starting at field 3 after the ')', nineteen
    // advances reach field 22. Running out of text first gives nullopt.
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

// Keeps the name a single ordinary entry inside the directory. It refuses empty names, names over
// the cap, "." and "..", a '/', control bytes and DEL.
bool isValidAtomName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxAtomNameLength || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || u < 0x20 || u == 0x7F;
    });
}

// The pid is taken once, at construction, and is used for every later edit.
AtomTable::AtomTable(std::filesystem::path directory) : m_dir(std::move(directory)), m_pid(::getpid()) {}

// Creates the marker if it is missing, drops the dead lines of other processes, then adds this
// process's line or corrects its start time. The result is whether the marker was stored.
bool AtomTable::add(std::string_view name)
{
    if (!isValidAtomName(name))
        return false;
    // When the start time cannot be read, the line carries the pid alone and counts as alive for
    // as long as that pid exists.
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

// The existence test keeps find from creating a marker. Dead lines of other processes are pruned
// while the marker is locked. The result is true while any holder remains, this process included,
// and false when the edit fails.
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

// Drops only this process's lines. It returns true only when this process held the name and the
// store succeeded. The marker is removed when its last holder leaves.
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

// Unlinks the marker whatever its holders, without taking its lock.
void AtomTable::removeAll(std::string_view name)
{
    if (isValidAtomName(name))
        ::unlink((m_dir / std::string(name)).c_str());
}

// ---------------------------------------------------------------------------------
// Windows and messages

namespace {

// A posted message on the wire: magic, wParam, lParam (little-endian), then the
// name's bytes to the end of the datagram.
constexpr char kMessageMagic[4] = {'D', 'L', 'M', '1'};
// Four bytes of magic, then four each for wParam and lParam, so a datagram is at most 12 + 255 =
// 267 bytes.
constexpr std::size_t kMessageHeaderBytes = 12;
constexpr std::size_t kMaxMessageNameLength = 255;
constexpr std::string_view kWindowPrefix = "window-";
constexpr int kWindowIdAttempts = 16;

// Fails when the path and its terminating NUL do not fit sun_path.
bool socketAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Little-endian: byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
void putU32(char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
}

std::uint32_t getU32(const char* in)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

std::optional<LinkMessage> decodeMessage(const char* data, std::size_t size)
{
    // A message needs at least one name byte and the magic. Receive buffers are one byte longer
    // than the largest message, so a datagram that is too long arrives at 268 bytes or more and is
    // rejected here.
    if (size <= kMessageHeaderBytes || size > kMessageHeaderBytes + kMaxMessageNameLength ||
        std::memcmp(data, kMessageMagic, sizeof kMessageMagic) != 0)
        return std::nullopt;
    LinkMessage message;
    message.wParam = getU32(data + 4);
    message.lParam = getU32(data + 8);
    message.name.assign(data + kMessageHeaderBytes, size - kMessageHeaderBytes);
    return message;
}

// Accepts exactly "window-" followed by eight lowercase hex digits, so "window-0000002a" gives 42.
// Uppercase is refused, and id 0, which means no window, gives nullopt.
std::optional<LinkWindowId> windowIdOf(std::string_view fileName)
{
    if (fileName.size() != kWindowPrefix.size() + 8 || fileName.substr(0, kWindowPrefix.size()) != kWindowPrefix)
        return std::nullopt;
    LinkWindowId id = 0;
    for (const char c : fileName.substr(kWindowPrefix.size())) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        id = (id << 4) | static_cast<LinkWindowId>(digit);
    }
    return id == 0 ? std::nullopt : std::optional<LinkWindowId>(id);
}

// True when a socket file has nobody behind it: its process was killed.
bool socketIsStale(const std::filesystem::path& path)
{
    sockaddr_un address;
    if (!socketAddress(path, address))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // With nobody bound to a datagram socket file, connect fails with ECONNREFUSED. Other
    // failures, such as permission, are not taken as stale, so the file is kept.
    const bool stale = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                       errno == ECONNREFUSED;
    ::close(probe);
    return stale;
}

} // namespace

std::filesystem::path linkWindowPath(const std::filesystem::path& directory, LinkWindowId id)
{
    char name[32];
    // Eight zero-padded lowercase hex digits, the only form windowIdOf accepts back.
    std::snprintf(name, sizeof name, "%s%08x", std::string(kWindowPrefix).c_str(), static_cast<unsigned>(id));
    return directory / name;
}

// Draws random ids from 1 to 0xFFFFFFFF and binds a non-blocking socket under the id's name, so
// receive never blocks. On a collision, a stale leftover is unlinked and the next attempt draws a
// new id. Any other error, or sixteen collisions, gives nullopt.
std::optional<LinkWindow> LinkWindow::open(const std::filesystem::path& directory)
{
    std::random_device entropy;
    std::uniform_int_distribution<LinkWindowId> ids(1, 0xFFFFFFFFu);
    for (int attempt = 0; attempt < kWindowIdAttempts; ++attempt) {
        const LinkWindowId id = ids(entropy);
        const auto path = linkWindowPath(directory, id);
        sockaddr_un address;
        if (!socketAddress(path, address))
            return std::nullopt;
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return std::nullopt;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return LinkWindow(directory, id, fd);
        const int error = errno;
        ::close(fd);
        if (error != EADDRINUSE)
            return std::nullopt;
        // The id is taken; by a killed process's leftover, the name is free again.
        if (socketIsStale(path))
            ::unlink(path.c_str());
    }
    return std::nullopt;
}

LinkWindow::LinkWindow(std::filesystem::path directory, LinkWindowId id, int fd)
    : m_dir(std::move(directory)), m_id(id), m_fd(fd)
{
}

// The moved-from window keeps id 0 and fd -1, so its close neither unlinks nor closes anything.
LinkWindow::LinkWindow(LinkWindow&& other) noexcept
    : m_dir(std::move(other.m_dir)), m_id(std::exchange(other.m_id, 0)), m_fd(std::exchange(other.m_fd, -1))
{
}

LinkWindow& LinkWindow::operator=(LinkWindow&& other) noexcept
{
    if (this != &other) {
        close();
        m_dir = std::move(other.m_dir);
        m_id = std::exchange(other.m_id, 0);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

LinkWindow::~LinkWindow() { close(); }

// The socket file is unlinked before the descriptor is closed, so broadcasts stop finding the
// window. The fd guard makes a second close do nothing.
void LinkWindow::close()
{
    if (m_fd < 0)
        return;
    ::unlink(linkWindowPath(m_dir, m_id).c_str());
    ::close(m_fd);
    m_fd = -1;
}

bool LinkWindow::post(LinkWindowId target, const LinkMessage& message) const
{
    // A closed window, target 0, an empty name or one over 255 bytes is refused before anything is
    // sent.
    if (m_fd < 0 || target == 0 || message.name.empty() || message.name.size() > kMaxMessageNameLength)
        return false;
    const auto path = linkWindowPath(m_dir, target);
    sockaddr_un address;
    if (!socketAddress(path, address))
        return false;
    char datagram[kMessageHeaderBytes + kMaxMessageNameLength];
    std::memcpy(datagram, kMessageMagic, sizeof kMessageMagic);
    putU32(datagram + 4, message.wParam);
    putU32(datagram + 8, message.lParam);
    std::memcpy(datagram + kMessageHeaderBytes, message.name.data(), message.name.size());
    const std::size_t size = kMessageHeaderBytes + message.name.size();
    ssize_t sent;
    do
        sent = ::sendto(m_fd, datagram, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno == ECONNREFUSED)
        ::unlink(path.c_str()); // left by a killed process
    // True only when the whole datagram went out.
    return sent == static_cast<ssize_t>(size);
}

// Ids are gathered before any post, so unlinks done by post cannot disturb the directory walk. A
// walk error leaves no targets. The result counts the windows that were reached, never including
// this one.
int LinkWindow::broadcast(const LinkMessage& message) const
{
    int reached = 0;
    std::error_code ec;
    std::vector<LinkWindowId> targets;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec)) {
        const auto id = windowIdOf(entry.path().filename().string());
        if (id && *id != m_id)
            targets.push_back(*id);
    }
    for (const LinkWindowId id : targets)
        reached += post(id, message) ? 1 : 0;
    return reached;
}

// Discards datagrams that fail to decode and keeps reading. Returns nullopt once the queue is
// empty or on any other receive error.
std::optional<LinkMessage> LinkWindow::receive() const
{
    char datagram[kMessageHeaderBytes + kMaxMessageNameLength + 1];
    for (;;) {
        const ssize_t n = ::recv(m_fd, datagram, sizeof datagram, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (auto message = decodeMessage(datagram, static_cast<std::size_t>(n)))
            return message;
    }
}

std::optional<LinkMessage> LinkWindow::wait(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto message = receive())
            return message;
        // With a zero or past timeout, one receive attempt is made and nullopt follows.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // poll's result is not needed, since the loop checks both the queue and the clock again.
        // The wait is clamped to what an int can hold.
        pollfd p{m_fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF)));
    }
}

// ---------------------------------------------------------------------------------
// Shared memory

std::string SharedBlock::systemName(const std::filesystem::path& directory, std::string_view name)
{
    // FNV-1a of the directory: runs with different runtime directories (users,
    // tests) get different objects in the one system-wide namespace.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // 64-bit FNV-1a over the directory's bytes, using the standard offset basis and prime.
    for (const char c : directory.string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char text[64];
    // Gives "/daubwerk-<uid>-<16 hex digits>-<name>"; the leading slash is the form shm_open names
    // take.
    std::snprintf(text, sizeof text, "/daubwerk-%u-%016llx-", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    return text + std::string(name);
}

// A live creator holds the lock, so a non-blocking attempt fails with EWOULDBLOCK. A missing lock
// file, or a lock that can be taken, gives false, and a lock that was taken is dropped again by
// the close.
bool SharedBlock::heldByCreator(const std::filesystem::path& directory, std::string_view name)
{
    const auto lockPath = directory / (std::string(name) + ".lock");
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The steps run in order: the lock file, its lock, the removal of any stale object, an exclusive
// create, sizing and mapping. Each failure sets error and returns an empty block. The local
// block's destructor frees whatever was already acquired, and it unlinks the object only once
// m_creator is set.
SharedBlock SharedBlock::create(const std::filesystem::path& directory, std::string_view name, std::size_t byteSize,
                                Error& error)
{
    SharedBlock block;
    block.m_dir = directory;
    block.m_name = name;
    block.m_systemName = systemName(directory, name);
    // The creator holds an exclusive lock on the name's lock file for as long as it
    // holds the mapping. The kernel drops it when the process dies, so a lock that
    // can be had means any mapping of the name was left by a killed process.
    const auto lockPath = directory / (std::string(name) + ".lock");
    block.m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (block.m_lockFd < 0) {
        error = Error::CreateFailed;
        return SharedBlock();
    }
    if (::flock(block.m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? Error::AlreadyExists : Error::CreateFailed;
        return SharedBlock();
    }
    ::shm_unlink(block.m_systemName.c_str()); // stale, if there is one
    const int fd = ::shm_open(block.m_systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == EEXIST ? Error::AlreadyExists : Error::CreateFailed;
        return SharedBlock();
    }
    block.m_fd = fd;
    block.m_creator = true;
    // A zero size is refused. The size set here is the one open later reads back through fstat.
    if (byteSize == 0 || ::ftruncate(fd, static_cast<off_t>(byteSize)) != 0) {
        block.release();
        error = Error::CreateFailed;
        return SharedBlock();
    }
    void* view = ::mmap(nullptr, byteSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        block.release();
        error = Error::MapFailed;
        return SharedBlock();
    }
    block.m_view = view;
    block.m_size = byteSize;
    error = Error::None;
    return block;
}

// Maps an existing object at its own size. It refuses objects owned by another uid, anything that
// is not a regular file, and a zero size. It takes no lock, and since m_creator stays false, its
// release never unlinks the object.
SharedBlock SharedBlock::open(const std::filesystem::path& directory, std::string_view name, Error& error)
{
    SharedBlock block;
    block.m_dir = directory;
    block.m_name = name;
    block.m_systemName = systemName(directory, name);
    const int fd = ::shm_open(block.m_systemName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        error = Error::OpenFailed;
        return SharedBlock();
    }
    block.m_fd = fd;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* view = size == 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        block.release();
        error = Error::MapFailed;
        return SharedBlock();
    }
    block.m_view = view;
    block.m_size = size;
    error = Error::None;
    return block;
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept { *this = std::move(other); }

// The source is left with no descriptor, view, lock or creator flag, so its destructor frees
// nothing.
SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept
{
    if (this != &other) {
        release();
        m_dir = std::move(other.m_dir);
        m_name = std::move(other.m_name);
        m_systemName = std::move(other.m_systemName);
        m_fd = std::exchange(other.m_fd, -1);
        m_view = std::exchange(other.m_view, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_creator = std::exchange(other.m_creator, false);
        m_lockFd = std::exchange(other.m_lockFd, -1);
    }
    return *this;
}

SharedBlock::~SharedBlock() { release(); }

void SharedBlock::unmap()
{
    if (m_view)
        ::munmap(m_view, m_size);
    m_view = nullptr;
}

// The order matters: unmap, close, unlink the object if this block created it, and release the
// lock last, so a new creator can take the lock only after the name is gone.
void SharedBlock::release()
{
    unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Only the creator unlinks. Mappings held by other processes stay valid until they unmap.
    if (m_creator)
        ::shm_unlink(m_systemName.c_str());
    m_creator = false;
    if (m_lockFd >= 0)
        ::close(m_lockFd); // lets the next creator have the name
    m_lockFd = -1;
}

} // namespace daub::platform
