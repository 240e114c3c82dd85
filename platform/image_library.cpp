/*
 * Wraps FreeImage behind the program's Image, CDIB and result types: bytes are sniffed for their
 * format, PCX goes to the program's own reader, and BMP, Targa, JPEG and PICT data first pass the
 * guards that repair or refuse what FreeImage mishandles before it decodes from memory. Loaded
 * images are normalised to ordinary bitmaps, then turned into 8-bit grey or 24-bit colour CDIB
 * planes through one luminance formula, and planes go back the other way for saving. Edits change
 * an Image's bitmap in place or swap in a new one, while encoding works on temporaries and hands
 * the bytes to a crash-safe file replacement. The FreeImage runtime is initialised once per
 * process, lazily, on the first ImageLibrary or format detection.
 */
#include "platform/image_library.h"

#include "platform/durable_files.h"
#include "platform/file_bytes.h"

#include "platform/grey_level.h"
#include "platform/image_guards.h"
#include "platform/pcx.h"

#include <FreeImage.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <system_error>

namespace daub {

namespace {

// ---------------------------------------------------------------------------
// Process-wide initialisation

// libtiff's handler type and setters. They are looked up at run time in the libtiff
// that FreeImage already loaded, so the build needs no libtiff headers or link.
using TiffHandler = void (*)(const char*, const char*, va_list);
using TiffSetHandler = TiffHandler (*)(TiffHandler);

// Installed in place of the default printers so that decoder warnings and errors go nowhere;
// failures still reach callers through return values.
void ignoreTiffMessage(const char*, const char*, va_list) {}
void ignoreFreeImageMessage(FREE_IMAGE_FORMAT, const char*) {}

// A null handler is not enough: this libtiff then falls back to printing on stderr.
void silenceTiff()
{
    // dlsym with RTLD_DEFAULT searches every loaded library; when no libtiff is loaded the lookup
    // gives null and nothing is installed. The previous handler each setter returns is discarded.
    for (const char* name : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"}) {
        if (void* symbol = dlsym(RTLD_DEFAULT, name))
            reinterpret_cast<TiffSetHandler>(symbol)(&ignoreTiffMessage);
    }
}

// FreeImage wants one initialisation per process before any other call. This
// function-local static object is the adapter's only process-wide state: it holds
// nothing that changes after construction. FreeImage is not de-initialised at exit
// (its shared library tears itself down), so no static destructor order matters.
// libtiff's handlers must be silenced after the initialisation: FreeImage's TIFF
// plugin installs handlers of its own that print to stderr.
struct FreeImageRuntime {
    FreeImageRuntime()
    {
        FreeImage_Initialise(FALSE);
        // Failures come back to callers as values; nothing is printed.
        FreeImage_SetOutputMessage(&ignoreFreeImageMessage);
        silenceTiff();
    }
};

void ensureRuntime()
{
    // A function-local static is constructed once, on the first call, and C++ makes that
    // construction thread-safe, so concurrent first uses still initialise FreeImage only once.
    static const FreeImageRuntime runtime;
    (void)runtime;
}

// ---------------------------------------------------------------------------
// Formats

struct FormatInfo {
    // One row per format the adapter handles: FreeImage's identifier for loading and saving, a
    // name for error messages, and whether encode may write it.
    ImageFormat format;
    FREE_IMAGE_FORMAT fif;
    std::string_view name;
    bool savable;
};

// Formats marked unsavable (IFF, PSD, PICT, GIF) are read-only and encode refuses them; Unknown
// has no row.
constexpr std::array<FormatInfo, 10> kFormats{{
    {ImageFormat::Bmp, FIF_BMP, "BMP", true},
    {ImageFormat::Jpeg, FIF_JPEG, "JPEG", true},
    {ImageFormat::Targa, FIF_TARGA, "Targa", true},
    {ImageFormat::Tiff, FIF_TIFF, "TIFF", true},
    {ImageFormat::Pcx, FIF_PCX, "PCX", true},
    {ImageFormat::Png, FIF_PNG, "PNG", true},
    {ImageFormat::Iff, FIF_IFF, "IFF", false},
    {ImageFormat::Psd, FIF_PSD, "PSD", false},
    {ImageFormat::Pict, FIF_PICT, "PICT", false},
    {ImageFormat::Gif, FIF_GIF, "GIF", false},
}};

// Linear search over the rows; null for a format without a row, which loadMemory never meets
// because detectFormat yields only listed formats or Unknown.
const FormatInfo* formatInfo(ImageFormat format)
{
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

struct ExtensionRow {
    std::string_view extension; // lower case, with the dot
    ImageFormat format;
};

// Extensions are compared after lower-casing, so ".JPG" maps to JPEG; an extension missing here
// makes saveFile fail with Unsupported.
constexpr std::array<ExtensionRow, 11> kSaveExtensions{{
    {".jpg", ImageFormat::Jpeg},
    {".jpeg", ImageFormat::Jpeg},
    {".jpe", ImageFormat::Jpeg},
    {".bmp", ImageFormat::Bmp},
    {".dib", ImageFormat::Bmp},
    {".tga", ImageFormat::Targa},
    {".targa", ImageFormat::Targa},
    {".tif", ImageFormat::Tiff},
    {".tiff", ImageFormat::Tiff},
    {".pcx", ImageFormat::Pcx},
    {".png", ImageFormat::Png},
}};

// FreeImage takes a plain 1..100 quality in the save flags. Maps keep full colour
// resolution: chroma subsampling smears the sharp colour edges textures are made of.
constexpr int kJpegFlags = 90 | JPEG_SUBSAMPLING_444;

// True when bytes[offset, offset + magic.size()) equals magic; a span too short for the signature
// is a plain mismatch, never a read past its end.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t offset = 0)
{
    if (bytes.size() < offset + magic.size())
        return false;
    return std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

// ---------------------------------------------------------------------------
// FreeImage helpers

struct MemoryClose {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using MemoryHandle = std::unique_ptr<FIMEMORY, MemoryClose>;

// The size is cast to FreeImage's 32-bit DWORD, so callers refuse larger spans before opening; the
// handle closes the stream when it goes.
MemoryHandle openMemory(std::span<const std::uint8_t> bytes)
{
    // FreeImage only reads from a memory stream opened on caller data.
    return MemoryHandle(FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
}

// True when entry i is exactly grey i * step, where step spreads the levels evenly over 0..255: 1
// for 8 bits, 17 for 4 bits (0, 17, ..., 255), 255 for 1 bit (black, white). Only the first
// GetColorsUsed entries are checked; deeper images or images without a palette never match.
bool paletteIsGreyRamp(FIBITMAP* dib)
{
    const unsigned bpp = FreeImage_GetBPP(dib);
    const RGBQUAD* palette = FreeImage_GetPalette(dib);
    if (bpp > 8 || !palette)
        return false;
    const unsigned entries = FreeImage_GetColorsUsed(dib);
    const unsigned step = 255 / ((1u << bpp) - 1);
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned level = i * step;
        if (palette[i].rgbRed != level || palette[i].rgbGreen != level || palette[i].rgbBlue != level)
            return false;
    }
    return true;
}

// Every entry a shade of grey, in any order (inverted grey palettes included).
bool paletteIsAllGrey(FIBITMAP* dib)
{
    // Unlike paletteIsGreyRamp the levels may be any greys in any order, so an inverted ramp from
    // 255 down to 0 passes; encode relies on this to keep such images grey in PCX.
    const RGBQUAD* palette = FreeImage_GetPalette(dib);
    if (FreeImage_GetBPP(dib) > 8 || !palette)
        return false;
    const unsigned entries = FreeImage_GetColorsUsed(dib);
    for (unsigned i = 0; i < entries; ++i)
        if (palette[i].rgbRed != palette[i].rgbGreen || palette[i].rgbGreen != palette[i].rgbBlue)
            return false;
    return true;
}

// Overwrites 256 entries with the identity ramp; every caller passes an 8-bit bitmap, whose
// palette has that many entries.
void writeGreyPalette(FIBITMAP* dib)
{
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    for (int i = 0; i < 256; ++i) {
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        palette[i].rgbReserved = 0;
    }
}

// FreeImage keeps its rows bottom-up: storage row 0 is the bottom of the picture.
const BYTE* topDownRow(FIBITMAP* dib, int y)
{
    // Row y counted from the top is storage row height - 1 - y: in a 100-row image, y = 0 reads
    // storage row 99 and y = 99 storage row 0.
    return FreeImage_GetScanLine(dib, static_cast<int>(FreeImage_GetHeight(dib)) - 1 - y);
}
// The same mapping, writable, for filling a FreeImage bitmap from a top-down plane.
BYTE* topDownRowMutable(FIBITMAP* dib, int y)
{
    return FreeImage_GetScanLine(dib, static_cast<int>(FreeImage_GetHeight(dib)) - 1 - y);
}

// Shared failure for library calls that returned null or false, tagged LibraryFailed with the
// given text.
ImageFailure conversionFailed(const char* what)
{
    return imageFailure(ImageError::LibraryFailed, what);
}

} // namespace

// ---------------------------------------------------------------------------
// Image

Image::Image() = default;
Image::~Image() = default;
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;
// Takes ownership of bitmap: the Release deleter unloads it when the Image is destroyed or its
// bitmap replaced.
Image::Image(FIBITMAP* bitmap, ImageFormat format) : m_bitmap(bitmap), m_format(format) {}

void Image::Release::operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }

// An empty Image reports zero width, height and depth instead of calling into FreeImage.
int Image::width() const { return m_bitmap ? static_cast<int>(FreeImage_GetWidth(m_bitmap.get())) : 0; }
int Image::height() const { return m_bitmap ? static_cast<int>(FreeImage_GetHeight(m_bitmap.get())) : 0; }
int Image::bitsPerPixel() const { return m_bitmap ? static_cast<int>(FreeImage_GetBPP(m_bitmap.get())) : 0; }

// Only an 8-bit bitmap whose used entries follow the exact 0..255 ramp counts; an inverted grey
// palette does not.
bool Image::hasGreyPalette() const
{
    return m_bitmap && FreeImage_GetBPP(m_bitmap.get()) == 8 && paletteIsGreyRamp(m_bitmap.get());
}

// ---------------------------------------------------------------------------
// ImageLibrary

ImageLibrary::ImageLibrary() { ensureRuntime(); }

ImageFormat ImageLibrary::detectFormat(std::span<const std::uint8_t> bytes)
{
    // The formats with a signature are told apart here; Targa and PICT have none and
    // are left to FreeImage's own checks.
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"))
        return ImageFormat::Png;
    if (startsWith(bytes, "\xFF\xD8\xFF"))
        return ImageFormat::Jpeg;
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return ImageFormat::Gif;
    if (startsWith(bytes, "BM"))
        return ImageFormat::Bmp;
    if (startsWith(bytes, std::string_view("II*\0", 4)) || startsWith(bytes, std::string_view("MM\0*", 4)))
        return ImageFormat::Tiff;
    if (startsWith(bytes, "8BPS"))
        return ImageFormat::Psd;
    if (startsWith(bytes, "FORM") && (startsWith(bytes, "ILBM", 8) || startsWith(bytes, "PBM ", 8)))
        return ImageFormat::Iff;
    if (looksLikePcx(bytes))
        return ImageFormat::Pcx;
    // Empty input and spans beyond DWORD's range stop here as Unknown, before the stream's size
    // cast could truncate them.
    if (bytes.empty() || bytes.size() > std::numeric_limits<DWORD>::max())
        return ImageFormat::Unknown;
    // ensureRuntime does its work only once, so calling it here is cheap when the constructor
    // already ran it.
    ensureRuntime();
    MemoryHandle memory = openMemory(bytes);
    if (!memory)
        return ImageFormat::Unknown;
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (fif == FIF_TARGA)
        return ImageFormat::Targa;
    if (fif == FIF_PICT)
        return ImageFormat::Pict;
    // Any other answer from FreeImage's sniffing becomes Unknown, so later steps only ever see
    // formats with a row in kFormats.
    return ImageFormat::Unknown;
}

// Maps the path's last extension, lower-cased in ASCII only, to a savable format: "Map.TGA" gives
// Targa, while "map.tar.gz" looks at ".gz" and gives Unknown, as does a path without an extension.
ImageFormat ImageLibrary::saveFormatFor(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    for (const ExtensionRow& row : kSaveExtensions)
        if (row.extension == extension)
            return row.format;
    return ImageFormat::Unknown;
}

// Reads the whole file, within the platform reader's default size limit, and decodes from memory,
// so file loads take the same guarded path as loadMemory.
ImageResult<Image> ImageLibrary::loadFile(const std::filesystem::path& path) const
{
    auto bytes = readFileBytes(path);
    if (!bytes)
        return bytes.failure();
    return loadMemory(bytes.value());
}

ImageResult<Image> ImageLibrary::loadMemory(std::span<const std::uint8_t> bytes) const
{
    // FreeImage's memory streams take a 32-bit size, so a larger span is refused before anything
    // is cast.
    if (bytes.size() > std::numeric_limits<DWORD>::max())
        return imageFailure(ImageError::TooLarge, "image file larger than 4 GB");
    const ImageFormat format = detectFormat(bytes);
    if (format == ImageFormat::Unknown)
        return imageFailure(ImageError::UnknownFormat);

    // Owns the rewritten BMP when one is made; bytes is then pointed at it, so it must outlive the
    // decode below.
    std::vector<std::uint8_t> rewritten;
    switch (format) {
    case ImageFormat::Pcx: {
        // Our reader covers what the program writes and the common 8- and 24-bit
        // files; FreeImage gets only the 1-, 2- and 4-bit variants.
        auto decoded = decodePcx(bytes, PcxTarget::Natural);
        // A PCX decoded by our reader is imported and keeps Pcx as its format instead of the
        // Unknown importBitmap gives; any failure other than Unsupported is final, and Unsupported
        // falls through to FreeImage.
        if (decoded) {
            auto imported = importBitmap(decoded.value());
            if (imported)
                imported.value().m_format = ImageFormat::Pcx;
            return imported;
        }
        if (decoded.error() != ImageError::Unsupported)
            return decoded.failure();
        break;
    }
    case ImageFormat::Pict:
        // Refused before decoding, since FreeImage corrupts memory on such files.
        if (pictHasDirect32(bytes))
            return imageFailure(ImageError::Unsupported, "PICT with 32-bit direct colour");
        break;
    case ImageFormat::Bmp: {
        // The rewrite runs before the completeness check so that the check and the decoder see the
        // same bytes.
        auto rewrite = rewriteBmpHeader(bytes);
        if (!rewrite)
            return rewrite.failure();
        if (rewrite.value().needed) {
            rewritten = std::move(rewrite.value().bytes);
            bytes = rewritten;
        }
        if (auto complete = checkBmpComplete(bytes); !complete)
            return complete.failure();
        break;
    }
    case ImageFormat::Targa:
        if (auto complete = checkTargaComplete(bytes); !complete)
            return complete.failure();
        break;
    case ImageFormat::Jpeg:
        if (auto complete = checkJpegComplete(bytes); !complete)
            return complete.failure();
        break;
    default:
        break;
    }

    // info is never null here: format is a listed value, not Unknown.
    const FormatInfo* info = formatInfo(format);
    MemoryHandle memory = openMemory(bytes);
    if (!memory)
        return imageFailure(ImageError::OutOfMemory);
    // Decoding uses the format detected above rather than FreeImage's own guess, so the guards
    // just applied cover the data it decodes.
    FIBITMAP* dib = FreeImage_LoadFromMemory(info->fif, memory.get(), 0);
    if (!dib)
        return imageFailure(ImageError::Malformed, std::string(info->name) + " data could not be decoded");
    // image owns dib from here, so every early return below unloads it.
    Image image(dib, format);

    // 16-bit-per-channel and floating-point images become ordinary bitmaps here, so
    // every later step sees 1 to 32 bits per pixel.
    if (FreeImage_GetImageType(dib) != FIT_BITMAP) {
        // TRUE asks FreeImage to scale the wider values linearly into 8-bit channels.
        FIBITMAP* standard = FreeImage_ConvertToType(dib, FIT_BITMAP, TRUE);
        if (!standard)
            return imageFailure(ImageError::Unsupported, std::string(info->name) + " pixel type");
        // The assignment drops the original bitmap, which the old Image unloads.
        image = Image(standard, format);
    }
    // A bitmap that came back without pixel storage is refused, so every Image returned here has
    // rows to read.
    if (!FreeImage_HasPixels(image.m_bitmap.get()))
        return imageFailure(ImageError::Malformed, "image without pixels");
    return image;
}

// Copies an 8-bit or 24-bit image into a CDIB, turning FreeImage's bottom-up rows into top-down
// ones; other depths fail with WrongDepth, and a size the CDIB cannot create fails with TooLarge.
ImageResult<CDIB> ImageLibrary::exportBitmap(const Image& image) const
{
    if (!image.valid())
        return imageFailure(ImageError::WrongDepth, "no image");
    FIBITMAP* dib = image.m_bitmap.get();
    const int bpp = image.bitsPerPixel();
    if (bpp != 8 && bpp != 24)
        return imageFailure(ImageError::WrongDepth, "export takes 8 or 24 bits per pixel, not " + std::to_string(bpp));
    const int width = image.width();
    const int height = image.height();
    CDIB out;
    if (!(bpp == 24 ? out.createColour(width, height) : out.createGrey(width, height)))
        return imageFailure(ImageError::TooLarge, std::to_string(width) + " x " + std::to_string(height));

    if (bpp == 24) {
        // FreeImage's byte order on little-endian machines is blue, green, red, as ours.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < height; ++y)
            std::memcpy(out.row(y), topDownRow(dib, y), rowBytes);
        return out;
    }
    // An 8-bit image's pixels are palette indices. Copying them as grey levels would
    // turn a colour-palette map into noise, so each index goes through its entry's
    // luminance; for a grey palette that is the index itself.
    std::array<std::uint8_t, 256> levels{};
    const RGBQUAD* palette = FreeImage_GetPalette(dib);
    // Indices past the used entries, or all of them when there is no palette, keep their own value
    // as the grey level.
    const unsigned entries = std::min(FreeImage_GetColorsUsed(dib), 256u);
    // A pure red entry (255, 0, 0) gives (255 * 13933 + 32768) >> 16 = 54, so that index becomes
    // grey 54; a grey entry (v, v, v) gives v exactly, since the weights add to 65536.
    for (unsigned i = 0; i < 256; ++i)
        levels[i] = palette && i < entries ? greyLevel(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue)
                                           : static_cast<std::uint8_t>(i);
    for (int y = 0; y < height; ++y) {
        const BYTE* src = topDownRow(dib, y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < width; ++x)
            dst[x] = levels[src[x]];
    }
    return out;
}

// Images under 8 bits are converted and an 8-bit one is cloned, so the caller always gets a new
// bitmap of its own and the input stays unchanged; deeper images are refused.
ImageResult<Image> ImageLibrary::expandTo8(const Image& image) const
{
    if (!image.valid() || image.bitsPerPixel() > 8)
        return imageFailure(ImageError::WrongDepth, "expanding to 8 bits takes an image under 8 bits per pixel");
    FIBITMAP* dib = image.bitsPerPixel() == 8 ? FreeImage_Clone(image.m_bitmap.get())
                                               : FreeImage_ConvertTo8Bits(image.m_bitmap.get());
    if (!dib)
        return conversionFailed("conversion to 8 bits failed");
    return Image(dib, image.m_format);
}

// Every depth goes through 24 bits first, so palette, 16-bit and 32-bit images all reach greyLevel
// as plain red, green and blue bytes.
ImageResult<Image> ImageLibrary::reduceToGrey8(const Image& image) const
{
    if (!image.valid())
        return imageFailure(ImageError::WrongDepth, "no image");
    // Reduced through our own luminance so a grey plane gets the same levels whether
    // its file came through FreeImage or through the PCX reader.
    auto colour = expandTo24(image);
    if (!colour)
        return colour.failure();
    FIBITMAP* src = colour.value().m_bitmap.get();
    const int width = image.width();
    const int height = image.height();
    // Both bitmaps are bottom-up and the same size, so storage row y of one matches storage row y
    // of the other and no flip is needed.
    FIBITMAP* dib = FreeImage_Allocate(width, height, 8);
    if (!dib)
        return imageFailure(ImageError::OutOfMemory);
    writeGreyPalette(dib);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = FreeImage_GetScanLine(src, y);
        BYTE* out = FreeImage_GetScanLine(dib, y);
        // FI_RGBA_* give each channel's byte position inside a pixel, so the read follows
        // FreeImage's byte order; pixel x starts at byte x * 3.
        for (int x = 0; x < width; ++x)
            out[x] = greyLevel(in[x * 3 + FI_RGBA_RED], in[x * 3 + FI_RGBA_GREEN], in[x * 3 + FI_RGBA_BLUE]);
    }
    return Image(dib, image.m_format);
}

// Same shape as expandTo8: a 24-bit image is cloned, anything else converted, so the result is
// always a bitmap independent of the input.
ImageResult<Image> ImageLibrary::expandTo24(const Image& image) const
{
    if (!image.valid())
        return imageFailure(ImageError::WrongDepth, "no image");
    FIBITMAP* dib = image.bitsPerPixel() == 24 ? FreeImage_Clone(image.m_bitmap.get())
                                                : FreeImage_ConvertTo24Bits(image.m_bitmap.get());
    if (!dib)
        return conversionFailed("conversion to 24 bits failed");
    return Image(dib, image.m_format);
}

// Copies an 8-bit or 24-bit CDIB into a new FreeImage bitmap with rows flipped to bottom-up; 8-bit
// planes get the identity grey palette because their bytes are grey levels, not indices. The
// result's format is Unknown, which loadMemory overrides for PCX.
ImageResult<Image> ImageLibrary::importBitmap(const CDIB& bitmap) const
{
    if (!bitmap.created() || (bitmap.bitsPerPixel() != 8 && bitmap.bitsPerPixel() != 24))
        return imageFailure(ImageError::WrongDepth, "import takes an 8-bit or 24-bit bitmap");
    const int width = bitmap.width();
    const int height = bitmap.height();
    const int bpp = bitmap.bitsPerPixel();
    FIBITMAP* dib = FreeImage_Allocate(width, height, bpp);
    if (!dib)
        return imageFailure(ImageError::OutOfMemory);
    if (bpp == 8)
        writeGreyPalette(dib);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bpp / 8);
    for (int y = 0; y < height; ++y)
        std::memcpy(topDownRowMutable(dib, y), bitmap.row(y), rowBytes);
    return Image(dib, ImageFormat::Unknown);
}

// Only the palette is rewritten; the indices stay, so a colour-palette image has its pixels read
// as the grey levels of their indices.
ImageStatus ImageLibrary::setGreyPalette(Image& image) const
{
    if (!image.valid() || image.bitsPerPixel() != 8)
        return imageFailure(ImageError::WrongDepth, "the grey palette is for 8-bit images");
    writeGreyPalette(image.m_bitmap.get());
    return imageOk();
}

// Encodes into a FreeImage memory stream and copies the result into a vector, except for PCX,
// which the program's own encoder writes. Depth conversions a writer needs are made on a temporary
// Image, so image itself is never changed.
ImageResult<std::vector<std::uint8_t>> ImageLibrary::encode(const Image& image, ImageFormat format) const
{
    if (!image.valid())
        return imageFailure(ImageError::WrongDepth, "no image");
    const FormatInfo* info = formatInfo(format);
    if (!info || !info->savable)
        return imageFailure(ImageError::Unsupported, "the program does not write that format");

    if (format == ImageFormat::Pcx) {
        // PCX files hold 8-bit grey or 24-bit colour: an image keeps its grey when it
        // has a grey palette, anything else goes to colour.
        const bool grey = paletteIsAllGrey(image.m_bitmap.get());
        auto plane = exportAs(image, grey ? PlaneKind::Grey : PlaneKind::Colour);
        if (!plane)
            return plane.failure();
        return encodePcx(plane.value());
    }

    // Depths each FreeImage writer accepts: JPEG takes only 24-bit and 8-bit grey,
    // Targa nothing under 8 bits.
    FIBITMAP* dib = image.m_bitmap.get();
    Image converted;
    const int bpp = image.bitsPerPixel();
    // An 8-bit image keeps its depth for JPEG only when its palette is the exact grey ramp; a
    // colour palette or any other depth is expanded to 24 bits.
    if (format == ImageFormat::Jpeg && bpp != 24 && !(bpp == 8 && paletteIsGreyRamp(dib))) {
        auto colour = expandTo24(image);
        if (!colour)
            return colour.failure();
        converted = colour.take();
    } else if (format == ImageFormat::Targa && bpp < 8) {
        auto wider = expandTo8(image);
        if (!wider)
            return wider.failure();
        converted = wider.take();
    }
    // converted stays empty when no conversion was needed, and dib then still points at the
    // caller's bitmap.
    if (converted.valid())
        dib = converted.m_bitmap.get();

    // A stream opened with no data grows as FreeImage writes into it.
    MemoryHandle memory(FreeImage_OpenMemory(nullptr, 0));
    if (!memory)
        return imageFailure(ImageError::OutOfMemory);
    // Only JPEG takes flags; every other writer uses its defaults.
    const int flags = format == ImageFormat::Jpeg ? kJpegFlags : 0;
    if (!FreeImage_SaveToMemory(info->fif, dib, memory.get(), flags))
        return imageFailure(ImageError::LibraryFailed, std::string(info->name) + " encoding failed");
    BYTE* data = nullptr;
    DWORD size = 0;
    // The acquired buffer belongs to the stream and lives only while memory is open, so it is
    // copied into the vector before the handle closes it on return.
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size))
        return imageFailure(ImageError::LibraryFailed, "encoded data unavailable");
    try {
        return std::vector<std::uint8_t>(data, data + size);
    } catch (const std::bad_alloc&) {
        return imageFailure(ImageError::OutOfMemory);
    }
}

// SaveFormat::Pcx forces PCX whatever the extension; otherwise the extension chooses, so "out.png"
// is written as PNG and "out.xyz" fails before anything is encoded.
ImageStatus ImageLibrary::saveFile(const Image& image, const std::filesystem::path& path, SaveFormat format) const
{
    const ImageFormat target = format == SaveFormat::Pcx ? ImageFormat::Pcx : saveFormatFor(path);
    if (target == ImageFormat::Unknown)
        return imageFailure(ImageError::Unsupported, "no image format saves as \"" + path.extension().string() + "\"");
    auto bytes = encode(image, target);
    if (!bytes)
        return bytes.failure();
    return writeFileReplacing(path, bytes.value());
}

// Flips and inversion change the bitmap in place; rotations, dithering and quantising return a new
// bitmap that replaceWith installs, unloading the old one. On a failed replacement image keeps its
// previous bitmap.
ImageStatus ImageLibrary::apply(Image& image, ImageCommand command) const
{
    if (!image.valid())
        return imageFailure(ImageError::WrongDepth, "no image");
    FIBITMAP* dib = image.m_bitmap.get();
    const auto replaceWith = [&image](FIBITMAP* result, const char* what) -> ImageStatus {
        if (!result)
            return conversionFailed(what);
        image.m_bitmap.reset(result);
        return imageOk();
    };
    // FreeImage turns positive angles anticlockwise.
    constexpr double kQuarterTurn = 90.0;
    switch (command) {
    case ImageCommand::FlipHorizontal:
        return FreeImage_FlipHorizontal(dib) ? imageOk() : conversionFailed("flip failed");
    case ImageCommand::FlipVertical:
        return FreeImage_FlipVertical(dib) ? imageOk() : conversionFailed("flip failed");
    case ImageCommand::Rotate90Clockwise:
        return replaceWith(FreeImage_Rotate(dib, -kQuarterTurn, nullptr), "rotation failed");
    case ImageCommand::Rotate180:
        return replaceWith(FreeImage_Rotate(dib, 2 * kQuarterTurn, nullptr), "rotation failed");
    case ImageCommand::Rotate90Anticlockwise:
        return replaceWith(FreeImage_Rotate(dib, kQuarterTurn, nullptr), "rotation failed");
    case ImageCommand::Halftone:
        // FID_CLUSTER8x8 is an ordered cluster dither and FID_FS Floyd-Steinberg error diffusion;
        // FreeImage_Dither leaves a 1-bit image either way.
        return replaceWith(FreeImage_Dither(dib, FID_CLUSTER8x8), "halftone failed");
    case ImageCommand::Monochrome:
        return replaceWith(FreeImage_Dither(dib, FID_FS), "monochrome failed");
    case ImageCommand::Colours16:
    case ImageCommand::Colours256: {
        // The quantiser takes 24-bit input only.
        auto colour = expandTo24(image);
        if (!colour)
            return colour.failure();
        const int paletteSize = command == ImageCommand::Colours16 ? 16 : 256;
        // Wu's quantiser with 16 or 256 entries and no reserved palette entries; the result
        // replaces the image, and the 24-bit temporary is unloaded when colour goes.
        return replaceWith(FreeImage_ColorQuantizeEx(colour.value().m_bitmap.get(), FIQ_WUQUANT, paletteSize, 0, nullptr),
                           "colour reduction failed");
    }
    case ImageCommand::Grey256: {
        auto grey = reduceToGrey8(image);
        if (!grey)
            return grey.failure();
        // The bitmap is moved out of the temporary, so its deleter has nothing left to unload;
        // image keeps its format.
        image.m_bitmap = std::move(grey.value().m_bitmap);
        return imageOk();
    }
    case ImageCommand::Invert:
        return FreeImage_Invert(dib) ? imageOk() : conversionFailed("invert failed");
    }
    // Reached only for a value outside the enumeration, since every case returns.
    return conversionFailed("unknown command");
}

// Both values are clamped to -100..100 percent and a zero skips its call, so (0, 0) leaves the
// pixels untouched; brightness runs before contrast, and if contrast fails the brightness change
// stays.
ImageStatus ImageLibrary::adjustBrightnessContrast(Image& image, double brightnessPercent, double contrastPercent) const
{
    if (!image.valid() || (image.bitsPerPixel() != 8 && image.bitsPerPixel() != 24 && image.bitsPerPixel() != 32))
        return imageFailure(ImageError::WrongDepth, "brightness and contrast take 8, 24 or 32 bits per pixel");
    const double brightness = std::clamp(brightnessPercent, -100.0, 100.0);
    const double contrast = std::clamp(contrastPercent, -100.0, 100.0);
    if (brightness != 0.0 && !FreeImage_AdjustBrightness(image.m_bitmap.get(), brightness))
        return conversionFailed("brightness failed");
    if (contrast != 0.0 && !FreeImage_AdjustContrast(image.m_bitmap.get(), contrast))
        return conversionFailed("contrast failed");
    return imageOk();
}

// Brings any depth to the plane's kind before exportBitmap: Colour expands to 24 bits unless
// already there; Grey keeps 8 bits, widens lower depths through expandTo8 and reduces deeper ones
// through luminance.
ImageResult<CDIB> ImageLibrary::exportAs(const Image& image, PlaneKind kind) const
{
    if (!image.valid())
        return imageFailure(ImageError::WrongDepth, "no image");
    const int bpp = image.bitsPerPixel();
    if (kind == PlaneKind::Colour) {
        if (bpp == 24)
            return exportBitmap(image);
        auto colour = expandTo24(image);
        return colour ? exportBitmap(colour.value()) : ImageResult<CDIB>(colour.failure());
    }
    if (bpp == 8)
        return exportBitmap(image);
    auto grey = bpp < 8 ? expandTo8(image) : reduceToGrey8(image);
    return grey ? exportBitmap(grey.value()) : ImageResult<CDIB>(grey.failure());
}

// GIF is refused here although loadMemory decodes it; PCX tries our reader in the plane's own kind
// first and falls back to the library path only when the reader reports Unsupported.
ImageResult<CDIB> ImageLibrary::loadPlane(std::span<const std::uint8_t> bytes, PlaneKind kind) const
{
    const ImageFormat format = detectFormat(bytes);
    if (format == ImageFormat::Gif)
        return imageFailure(ImageError::GifRefused);
    if (format == ImageFormat::Pcx) {
        // Layer files come straight from our reader, in the plane's own kind.
        auto decoded = decodePcx(bytes, kind == PlaneKind::Colour ? PcxTarget::Colour : PcxTarget::Grey);
        if (decoded || decoded.error() != ImageError::Unsupported)
            return decoded;
    }
    auto image = loadMemory(bytes);
    if (!image)
        return image.failure();
    return exportAs(image.value(), kind);
}

// Whole-file read, then loadPlane, so files and memory take the same checks.
ImageResult<CDIB> ImageLibrary::loadPlaneFile(const std::filesystem::path& path, PlaneKind kind) const
{
    auto bytes = readFileBytes(path);
    if (!bytes)
        return bytes.failure();
    return loadPlane(bytes.value(), kind);
}

// A PCX target is encoded straight from the CDIB; any other format imports the plane and goes
// through saveFile, which makes the format choice again from path and format.
ImageStatus ImageLibrary::saveBitmap(const CDIB& bitmap, const std::filesystem::path& path, SaveFormat format) const
{
    const ImageFormat target = format == SaveFormat::Pcx ? ImageFormat::Pcx : saveFormatFor(path);
    if (target == ImageFormat::Pcx) {
        // Straight from the bitmap: no copy through a library image.
        auto bytes = encodePcx(bitmap);
        if (!bytes)
            return bytes.failure();
        return writeFileReplacing(path, bytes.value());
    }
    auto image = importBitmap(bitmap);
    if (!image)
        return image.failure();
    return saveFile(image.value(), path, format);
}

// ---------------------------------------------------------------------------
// Files

ImageResult<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    // Memory shortage stays OutOfMemory; every other failure becomes CannotOpen with the path and
    // a short reason, and unreadable and non-regular files share one message.
    switch (platform::readFileBytes(path, bytes)) {
    case platform::FileReadError::None:
        return bytes;
    case platform::FileReadError::NoMemory:
        return imageFailure(ImageError::OutOfMemory, path.string());
    case platform::FileReadError::NotFound:
        return imageFailure(ImageError::CannotOpen, path.string() + ": no such file");
    case platform::FileReadError::TooLarge:
        return imageFailure(ImageError::CannotOpen, path.string() + ": too large");
    case platform::FileReadError::CannotOpen:
    case platform::FileReadError::ReadFailed:
        break;
    }
    return imageFailure(ImageError::CannotOpen, path.string() + ": cannot be read");
}

// platform::replaceFile leaves the old file as it was until the new bytes are flushed and renamed
// over it; a failure carries the system's reason after the path.
ImageStatus writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    // A full disk or a crash never leaves a half-written file in the image's place.
    if (const std::error_code error = platform::replaceFile(path, bytes))
        return imageFailure(ImageError::CannotWrite, path.string() + ": " + error.message());
    return imageOk();
}

} // namespace daub
