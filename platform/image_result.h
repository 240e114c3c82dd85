#pragma once
// Errors of the image codecs and the image library adapter, carried as values.
// ImageResult<T> holds either a value or an ImageFailure; callers turn a failure
// into the message their own command shows the user.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace daub {

enum class ImageError {
    CannotOpen,      // the file could not be opened or read
    CannotWrite,     // the file could not be created or written completely
    UnknownFormat,   // the content matches no format the library reads
    GifRefused,      // GIF content, which the program does not load
    Truncated,       // the data ends before the image does
    Malformed,       // a header or record contradicts itself or the format
    Unsupported,     // a valid file of a kind this program does not handle
    TooLarge,        // dimensions past what a bitmap may hold
    OutOfMemory,
    WrongDepth,      // the operation needs another bits-per-pixel
    LibraryFailed,   // the image library refused the operation without a reason
};

// A short English description of the error kind, for logs and command-line output.
constexpr std::string_view imageErrorName(ImageError error)
{
    switch (error) {
    case ImageError::CannotOpen: return "cannot open file";
    case ImageError::CannotWrite: return "cannot write file";
    case ImageError::UnknownFormat: return "unknown image format";
    case ImageError::GifRefused: return "GIF images are not supported";
    case ImageError::Truncated: return "image data is truncated";
    case ImageError::Malformed: return "image data is malformed";
    case ImageError::Unsupported: return "unsupported image variant";
    case ImageError::TooLarge: return "image is too large";
    case ImageError::OutOfMemory: return "out of memory";
    case ImageError::WrongDepth: return "wrong bits per pixel for this operation";
    case ImageError::LibraryFailed: return "image library failed";
    }
    return "image error";
}

struct ImageFailure {
    ImageError error;
    std::string detail; // what exactly was wrong, in English; may be empty

    // "kind: detail", or just the kind.
    std::string text() const
    {
        std::string out(imageErrorName(error));
        if (!detail.empty()) {
            out += ": ";
            out += detail;
        }
        return out;
    }
};

inline ImageFailure imageFailure(ImageError error, std::string detail = {})
{
    return ImageFailure{error, std::move(detail)};
}

template <class T>
class ImageResult {
public:
    ImageResult(T value) : m_state(std::move(value)) {}
    ImageResult(ImageFailure failure) : m_state(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    T take() { return std::move(std::get<T>(m_state)); }
    const ImageFailure& failure() const { return std::get<ImageFailure>(m_state); }
    ImageError error() const { return failure().error; }

private:
    std::variant<T, ImageFailure> m_state;
};

// For operations that return nothing on success.
struct ImageDone {};
using ImageStatus = ImageResult<ImageDone>;
inline ImageStatus imageOk() { return ImageStatus(ImageDone{}); }

} // namespace daub
