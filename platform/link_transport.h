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

#include <filesystem>
#include <cstdint>
#include <optional>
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

    const std::filesystem::path& directory() const { return m_dir; }

    // The pid recorded as this process's reference (tests impersonate others).
    void setOwnPid(pid_t pid) { m_pid = pid; }

private:
    std::filesystem::path m_dir;
    pid_t m_pid;
};

// The marker of a running painting program.
inline constexpr std::string_view kRunningAtomName = "DaubLink:Running";

} // namespace daub::platform
