#pragma once
// The link transport's stand-in for global atoms: named markers that another
// process of the same user can find, such as "DaubLink:Running", by which the host
// plug-ins know that a painting program is running.
//
// Markers are files in a private per-user runtime directory: $XDG_RUNTIME_DIR/
// daubwerk-link, or without XDG_RUNTIME_DIR a directory "daubwerk-link-<uid>" under
// the system temp directory. The directory must be ours and mode 0700; one that is
// not (a symlink, another owner, open permissions) is refused, never used.
//
// Like a global atom, a marker is reference counted: each process that adds it holds
// one reference until it deletes it. The file lists one holder per line: its pid
// and the process's start time ("PID START", the start time in clock ticks after
// boot as the kernel reports it); a line of a pid alone (older markers) is checked
// by the pid only. A process that was killed cannot delete its reference; find()
// treats the references of dead processes as gone and removes them, so a stale
// marker never reads as running. The start time tells a holder from an unrelated
// process that was later given the same pid.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace daub::platform {

// The runtime directory, created (mode 0700) when missing; nullopt when it cannot be
// created or is not private to this user. refusal, when given, then receives why,
// as a phrase naming the directory ("the link directory /run/x/daubwerk-link is a
// symbolic link").
std::optional<std::filesystem::path> linkRuntimeDirectory(std::string* refusal = nullptr);

// The start time of a live process (field 22 of /proc/PID/stat); nullopt when it
// cannot be read.
std::optional<std::uint64_t> processStartTime(pid_t pid);

// Names the marker files may have: 1 to 200 characters, no '/', no control
// characters, not "." or "..".
bool isValidAtomName(std::string_view name);

class AtomTable {
public:
    // Markers in the given directory (the runtime directory, or a test directory).
    explicit AtomTable(std::filesystem::path directory);

    // Adds a reference held by this process (once per process). False when the
    // name is invalid or the marker cannot be written.
    bool add(std::string_view name);
    // True when some live process holds the marker; removes the references of dead
    // processes found on the way.
    bool find(std::string_view name);
    // Drops this process's reference; the file goes with the last reference. False
    // when this process held none.
    bool remove(std::string_view name);
    // Deletes the marker whoever holds it: a host that got no answer takes the
    // painter for dead, hung or not, so that its next call starts a new one.
    void removeAll(std::string_view name);

    const std::filesystem::path& directory() const { return m_dir; }

    // The pid recorded as this process's reference (tests impersonate others).
    void setOwnPid(pid_t pid) { m_pid = pid; }

private:
    std::filesystem::path m_dir;
    pid_t m_pid;
};

// The marker of a running painting program.
inline constexpr std::string_view kRunningAtomName = "DaubLink:Running";

// The link's stand-in for windows and registered messages.
//
// A link window is a Unix datagram socket "window-XXXXXXXX" (its 32-bit id in hex)
// in the runtime directory. A message is posted, never sent: it carries its
// registered name and two 32-bit parameters, and the poster does not wait. Like a
// window handle, an id is valid only while its process lives: posting to a window
// that is gone fails quietly (false), and the socket a killed process left behind
// is removed by the first post that finds nobody listening.
using LinkWindowId = std::uint32_t;

struct LinkMessage {
    std::string name; // 1 to 255 bytes
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};

class LinkWindow {
public:
    // A new window in the directory with a fresh random id; nullopt when no socket
    // could be made (the directory missing, its path too long for a socket name).
    static std::optional<LinkWindow> open(const std::filesystem::path& directory);

    LinkWindow(LinkWindow&& other) noexcept;
    LinkWindow& operator=(LinkWindow&& other) noexcept;
    LinkWindow(const LinkWindow&) = delete;
    LinkWindow& operator=(const LinkWindow&) = delete;
    ~LinkWindow(); // closes the socket and removes its name

    LinkWindowId id() const { return m_id; }
    // Readable when a message waits (for poll or a socket notifier).
    int fd() const { return m_fd; }

    // False when the target does not exist, is dead, or its queue is full.
    bool post(LinkWindowId target, const LinkMessage& message) const;
    // Posts to every live window in the directory but this one; returns how many
    // were reached. Sockets of dead processes found on the way are removed.
    int broadcast(const LinkMessage& message) const;

    // The next waiting message, without blocking; nullopt when none waits.
    // Datagrams that are not well-formed messages are dropped.
    std::optional<LinkMessage> receive() const;
    // Waits up to timeout for a message.
    std::optional<LinkMessage> wait(std::chrono::milliseconds timeout) const;

private:
    LinkWindow(std::filesystem::path directory, LinkWindowId id, int fd);
    void close();

    std::filesystem::path m_dir;
    LinkWindowId m_id = 0;
    int m_fd = -1;
};

// The path of a window's socket in the directory.
std::filesystem::path linkWindowPath(const std::filesystem::path& directory, LinkWindowId id);

// The stand-in for a named, page-file-backed file mapping: a POSIX shared-memory
// object, mode 0600, whose system name is made from the user id, the runtime
// directory and the given name, so two users or two test runs never meet. Like the
// named mapping it stands for, only one of a name exists at a time.
//
// The creator locks the name (a lock file in the runtime directory) while it holds
// the mapping; the lock dies with its process, so a mapping whose creator was killed
// is stale, and the next create removes it rather than reporting that it already
// exists. The creator removes the name when it releases its handle; a view mapped by
// anyone stays valid until unmapped.
class SharedBlock {
public:
    enum class Error {
        None,
        CreateFailed,  // no handle
        AlreadyExists, // a live mapping of that name exists
        MapFailed,     // the view cannot be mapped
        OpenFailed,    // no mapping of that name (or not ours)
    };

    // Creates the mapping with the given size (zero-filled) and maps it.
    // On AlreadyExists and MapFailed nothing is left behind.
    static SharedBlock create(const std::filesystem::path& directory, std::string_view name, std::size_t byteSize,
                              Error& error);
    // Opens an existing mapping for reading and writing and maps the whole of it.
    static SharedBlock open(const std::filesystem::path& directory, std::string_view name, Error& error);

    SharedBlock() = default;
    SharedBlock(SharedBlock&& other) noexcept;
    SharedBlock& operator=(SharedBlock&& other) noexcept;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    ~SharedBlock(); // release()

    bool held() const { return m_fd >= 0; }
    bool mapped() const { return m_view != nullptr; }
    std::span<std::uint8_t> view() const { return {static_cast<std::uint8_t*>(m_view), m_view ? m_size : 0}; }
    std::size_t byteSize() const { return m_size; }
    // Unmaps the view; the handle (and the named mapping) stay.
    void unmap();
    // Unmaps, closes the handle and, for the creator, removes the name.
    void release();

    // Whether a live process holds a mapping of the name as its creator (so that a
    // create would report AlreadyExists).
    static bool heldByCreator(const std::filesystem::path& directory, std::string_view name);

    // The system name of the mapping (for tests that look for leaks).
    static std::string systemName(const std::filesystem::path& directory, std::string_view name);

private:
    std::filesystem::path m_dir;
    std::string m_name;
    std::string m_systemName;
    int m_fd = -1;
    void* m_view = nullptr;
    std::size_t m_size = 0;
    bool m_creator = false;
    int m_lockFd = -1;
};

// The name of the one mapping that carries a link block.
inline constexpr std::string_view kLinkMappingName = "DaubLinkMMF_MaxMesh";

} // namespace daub::platform
