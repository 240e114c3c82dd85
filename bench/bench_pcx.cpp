// PCX layer files against the floor of writing and reading the same pixel bytes raw.
// Each iteration writes one 2048x2048 layer to a file and reads it back; the codec
// is what the PCX runs add on top of the raw ones. Two contents: "photo" (a gradient
// with per-pixel noise, where run-length coding finds almost nothing) and "flat" (a
// freshly produced base layer of one colour, the common case).

#include "platform/cdib.h"
#include "platform/pcx.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;

enum Content { Photo = 0, Flat = 1 };

daub::CDIB makeLayer(bool colour, Content content)
{
    daub::CDIB image;
    if (colour)
        image.createColour(kSide, kSide);
    else
        image.createGrey(kSide, kSide);
    std::uint32_t seed = 12345;
    const int rowBytes = kSide * image.bitsPerPixel() / 8;
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = image.row(y);
        for (int i = 0; i < rowBytes; ++i) {
            seed = seed * 1103515245u + 12345u;
            row[i] = content == Flat ? std::uint8_t(0x9C)
                                     : static_cast<std::uint8_t>((i / 16 + y / 8) + ((seed >> 16) & 7));
        }
    }
    return image;
}

std::filesystem::path benchFile(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string("daubwerk_bench_") + name);
}

void writeAll(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    return bytes;
}

// range(0): 1 colour, 0 grey; range(1): content.
void BM_PcxWriteRead(benchmark::State& state)
{
    const bool colour = state.range(0) == 1;
    const daub::CDIB layer = makeLayer(colour, static_cast<Content>(state.range(1)));
    const auto path = benchFile("layer.pcx");
    std::size_t fileBytes = 0;
    for (auto _ : state) {
        auto encoded = daub::encodePcx(layer);
        writeAll(path, encoded.value().data(), encoded.value().size());
        fileBytes = encoded.value().size();
        const auto bytes = readAll(path);
        auto decoded = daub::decodePcx(bytes, colour ? daub::PcxTarget::Colour : daub::PcxTarget::Grey);
        benchmark::DoNotOptimize(decoded.value().bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(layer.byteSize()));
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    std::filesystem::remove(path);
}

// The floor: the bitmap's bytes written and read back as they are.
void BM_RawWriteRead(benchmark::State& state)
{
    const bool colour = state.range(0) == 1;
    const daub::CDIB layer = makeLayer(colour, static_cast<Content>(state.range(1)));
    const auto path = benchFile("layer.raw");
    for (auto _ : state) {
        writeAll(path, layer.bits(), layer.byteSize());
        daub::CDIB back;
        if (colour)
            back.createColour(kSide, kSide);
        else
            back.createGrey(kSide, kSide);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(back.bits(), 1, back.byteSize(), f));
        std::fclose(f);
        benchmark::DoNotOptimize(back.bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(layer.byteSize()));
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_PcxWriteRead)->ArgNames({"colour", "flat"})->ArgsProduct({{1, 0}, {Photo, Flat}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteRead)->ArgNames({"colour", "flat"})->ArgsProduct({{1, 0}, {Photo, Flat}})->Unit(benchmark::kMillisecond);
