#include "platform/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace daub::platform {

namespace {

// An open read-only descriptor, closed when it goes.
class ReadDescriptor {
public:
    ReadDescriptor() = default;
    ~ReadDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;

    // Opens path when it is a regular file; size is its size at the open.
    FileReadError open(const std::filesystem::path& path)
    {
        // A plain stat first, so that a device is not even opened (opening some has
        // side effects); the check on the descriptor below is the one that counts.
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? FileReadError::NotFound : FileReadError::CannotOpen;
        if (!S_ISREG(st.st_mode))
            return FileReadError::CannotOpen;
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return errno == ENOENT ? FileReadError::NotFound : FileReadError::CannotOpen;
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
            return FileReadError::CannotOpen;
        // Reads of a regular file ignore the flag; cleared so the descriptor behaves plainly.
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
        m_size = static_cast<std::uintmax_t>(st.st_size);
        return FileReadError::None;
    }

    std::uintmax_t size() const { return m_size; }

    // Fills data[0, length) from the current position; returns the bytes read, fewer
    // only at the end of the file, or -1 on an error.
    long long readInto(void* data, std::size_t length)
    {
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::read(m_fd, static_cast<char*>(data) + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long long>(done);
    }

private:
    int m_fd = -1;
    std::uintmax_t m_size = 0;
};

template <typename Buffer>
FileReadError resizeBuffer(Buffer& buffer, std::size_t size)
{
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return FileReadError::NoMemory;
    } catch (const std::length_error&) {
        return FileReadError::NoMemory;
    }
    return FileReadError::None;
}

} // namespace

FileReadError readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                            std::uintmax_t maxBytes)
{
    bytes.clear();
    ReadDescriptor file;
    if (const FileReadError error = file.open(path); error != FileReadError::None)
        return error;
    if (file.size() > maxBytes)
        return FileReadError::TooLarge;
    const auto size = static_cast<std::size_t>(file.size());
    if (const FileReadError error = resizeBuffer(bytes, size); error != FileReadError::None)
        return error;
    if (file.readInto(bytes.data(), size) != static_cast<long long>(size)) {
        bytes.clear();
        return FileReadError::ReadFailed;
    }
    return FileReadError::None;
}

FileReadError readFileStart(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                            bool& complete)
{
    bytes.clear();
    complete = false;
    ReadDescriptor file;
    if (const FileReadError error = file.open(path); error != FileReadError::None)
        return error;
    // One byte past the limit tells a file of exactly maxBytes from a longer one.
    // The buffer grows if the file grew after the open.
    const std::size_t limit = maxBytes + 1;
    std::size_t capacity = file.size() < maxBytes ? static_cast<std::size_t>(file.size()) + 1 : limit;
    std::size_t got = 0;
    for (;;) {
        if (const FileReadError error = resizeBuffer(bytes, capacity); error != FileReadError::None)
            return error;
        const long long n = file.readInto(bytes.data() + got, capacity - got);
        if (n < 0) {
            bytes.clear();
            return FileReadError::ReadFailed;
        }
        got += static_cast<std::size_t>(n);
        if (got < capacity || capacity == limit)
            break;
        capacity = capacity > limit / 2 ? limit : capacity * 2;
    }
    complete = got <= maxBytes;
    bytes.resize(complete ? got : maxBytes);
    return FileReadError::None;
}

} // namespace daub::platform
