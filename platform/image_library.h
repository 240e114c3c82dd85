#pragma once
// ImageLibrary: the program's image file services, an adapter over FreeImage.
//
// Loading follows the content, never the file name: JPEG, BMP (including the v4 and
// v5 headers FreeImage refuses, through a header rewrite of our own), Targa, TIFF,
// PCX (our own reader for the 8-bit and 24-bit files the program writes, FreeImage
// for the rest), PNG, IFF, PSD and PICT. GIF content loads so that callers can check
// for it and refuse it with their own message. PICT files with 32-bit direct colour
// are refused before FreeImage sees them (it corrupts memory on them).
//
// Saving follows the extension: JPEG, BMP, Targa, TIFF, PNG through FreeImage and PCX
// through our own writer; other extensions are refused. Files are written under a
// temporary name and renamed into place, so a failed save leaves any previous file
// untouched.
//
// Images cross the boundary as Image objects (owning handles) and come back as CDIBs
// (top-down, blue-green-red, rows padded to 4; 8-bit as grey). The adapter keeps no
// state of its own: constructing one makes sure FreeImage is initialised for the
// process (once, by a function-local static object, the only process-wide state) and
// that libtiff's warning and error handlers are silenced.

#include "platform/cdib.h"
#include "platform/image_result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct FIBITMAP;

namespace daub {

enum class ImageFormat { Unknown, Bmp, Jpeg, Targa, Tiff, Pcx, Png, Iff, Psd, Pict, Gif };

// How Save file picks the format: from the target's extension, or always PCX (the
// project's layer files, whatever their name).
enum class SaveFormat { ByExtension, Pcx };

// The two kinds of plane a layer holds.
enum class PlaneKind {
    Colour, // 24-bit colour layer images
    Grey,   // 8-bit grey: the other map types' images and every alpha
};

// The image commands of the 2D view; each is followed by an export into the layer.
enum class ImageCommand {
    FlipHorizontal,
    FlipVertical,
    Rotate90Clockwise,
    Rotate180,
    Rotate90Anticlockwise,
    Halftone,   // ordered clustered-dot dither to black and white (1-bit)
    Monochrome, // error-diffusion dither to black and white (1-bit)
    Colours16,  // quantised to a 16-entry palette (8-bit indices)
    Colours256, // quantised to a 256-entry palette
    Grey256,    // 8-bit grey
    Invert,
};

// A loaded or imported image: owns one FreeImage bitmap. Move-only; freed with it.
class Image {
public:
    Image();
    ~Image();
    Image(Image&&) noexcept;
    Image& operator=(Image&&) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool valid() const { return m_bitmap != nullptr; }
    int width() const;
    int height() const;
    int bitsPerPixel() const;
    // The format found in the content it was loaded from; Unknown for imported images.
    ImageFormat format() const { return m_format; }
    bool isGif() const { return m_format == ImageFormat::Gif; }
    // For 8-bit and smaller images: whether palette entry i is grey level i for every i
    // (a grey image whose indices are its levels).
    bool hasGreyPalette() const;

private:
    friend class ImageLibrary;
    struct Release {
        void operator()(FIBITMAP* bitmap) const;
    };
    Image(FIBITMAP* bitmap, ImageFormat format);

    std::unique_ptr<FIBITMAP, Release> m_bitmap;
    ImageFormat m_format = ImageFormat::Unknown;
};

class ImageLibrary {
public:
    ImageLibrary();

    // The format of the content, from its first bytes (Unknown when none matches).
    static ImageFormat detectFormat(std::span<const std::uint8_t> bytes);
    // The format a save to this path would write: by extension (case-insensitive).
    // Unknown for extensions the program cannot save.
    static ImageFormat saveFormatFor(const std::filesystem::path& path);

    ImageResult<Image> loadFile(const std::filesystem::path& path) const;
    ImageResult<Image> loadMemory(std::span<const std::uint8_t> bytes) const;

    // The packed bitmap of an 8-bit or 24-bit image. 8-bit indices go through the
    // palette's luminance (identity for a grey palette). Other depths: WrongDepth.
    ImageResult<CDIB> exportBitmap(const Image& image) const;

    // Depth conversions; each returns a new image and leaves the given one as it was.
    ImageResult<Image> expandTo8(const Image& image) const;     // under 8 bits per pixel
    ImageResult<Image> reduceToGrey8(const Image& image) const; // over 8 bits per pixel
    ImageResult<Image> expandTo24(const Image& image) const;    // any depth

    // A new image holding a copy of the bitmap (8-bit images get the grey palette).
    ImageResult<Image> importBitmap(const CDIB& bitmap) const;
    // Gives an 8-bit image the 256-entry grey palette (entry i = grey level i).
    ImageStatus setGreyPalette(Image& image) const;

    // Writes the image. ByExtension picks the format from the path's extension.
    ImageStatus saveFile(const Image& image, const std::filesystem::path& path,
                         SaveFormat format = SaveFormat::ByExtension) const;
    // The bytes such a file would hold, in one of the savable formats.
    ImageResult<std::vector<std::uint8_t>> encode(const Image& image, ImageFormat format) const;

    // Applies a command in place (rotations and depth changes replace the bitmap).
    ImageStatus apply(Image& image, ImageCommand command) const;
    // Brightness and contrast in percent, each -100 to 100; 0 leaves that one alone.
    ImageStatus adjustBrightnessContrast(Image& image, double brightnessPercent, double contrastPercent) const;

    // Loading into a layer plane: load, expand (under 8 bits) or reduce to grey (over
    // 8 bits) for a grey plane, expand to 24 bits for a colour plane, export. GIF
    // content is refused (GifRefused).
    ImageResult<CDIB> loadPlane(std::span<const std::uint8_t> bytes, PlaneKind kind) const;
    ImageResult<CDIB> loadPlaneFile(const std::filesystem::path& path, PlaneKind kind) const;

    // Saving a layer plane: import, grey palette for 8-bit, save, free.
    ImageStatus saveBitmap(const CDIB& bitmap, const std::filesystem::path& path,
                           SaveFormat format = SaveFormat::ByExtension) const;

    // Exporting an image into a plane of the given kind, converting its depth first.
    ImageResult<CDIB> exportAs(const Image& image, PlaneKind kind) const;
};

// Whole-file helpers used by the adapter; exposed for the other writers of layer
// files. readFileBytes fails with CannotOpen; writeFileReplacing writes a temporary
// file beside the target, flushes it and renames it over the target.
ImageResult<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path);
ImageStatus writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace daub
