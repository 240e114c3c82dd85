// Lightwave import of a generated LWOB of about 100 000 triangles: a cylinder of
// 250 x 200 quads with a cylindrical colour map and a smoothing angle, so that every
// stage (parsing, fans, projection with its seam fix, smoothing) does full work.
#include "app/batch_ui.h"
#include "app/model_import.h"
#include "session/session.h"
#include "platform/byte_io.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string_view>

namespace {

using daub::ByteWriter;

// 250 points around each of 201 rings gives 50 250 points, within the 16-bit indices of POLS; 200
// bands of 250 quads give 50 000 quads, about 100 000 triangles.
constexpr int kAround = 250;
constexpr int kRings = 200;

// Exactly four bytes are written, so every id passed in must be four characters long.
void tag(ByteWriter& w, std::string_view id) { w.bytes(id.data(), 4); }

// A chunk is its id, a 32-bit big-endian length of the body, then the body itself.
void chunk(ByteWriter& out, std::string_view id, const ByteWriter& body)
{
    tag(out, id);
    out.u32be(static_cast<std::uint32_t>(body.size()));
    out.bytes(body.buffer().data(), body.size());
}

// The string and its terminating zero are padded to an even length: "Pipe" takes 5 bytes, so one
// more zero makes 6.
void paddedString(ByteWriter& w, std::string_view text)
{
    w.cString(text);
    if ((text.size() + 1) % 2 != 0)
        w.u8(0);
}

// Sub-chunks inside SURF carry a 16-bit length, so each body must stay below 65536 bytes.
void subChunk(ByteWriter& w, std::string_view id, const ByteWriter& body)
{
    tag(w, id);
    w.u16be(static_cast<std::uint16_t>(body.size()));
    w.bytes(body.buffer().data(), body.size());
}

std::vector<std::uint8_t> cylinderObject()
{
    ByteWriter names, points, polygons, surface;
    paddedString(names, "Pipe");
    for (int r = 0; r <= kRings; ++r)
        for (int a = 0; a < kAround; ++a) {
            const float angle = 2 * std::numbers::pi_v<float> * float(a) / kAround;
            // The radius ripples between 0.9 and 1.1 along the height, so the mesh is not a plain
            // cylinder.
            const float radius = 1.0f + 0.1f * std::sin(float(r) * 0.2f);
            points.f32be(radius * std::cos(angle));
            points.f32be(float(r) * 0.05f);
            points.f32be(radius * std::sin(angle));
        }
    for (int r = 0; r < kRings; ++r)
        for (int a = 0; a < kAround; ++a) {
            // p1 wraps with the modulo so the last column joins the first; for a = 249 it is r *
            // 250, closing the seam.
            const int p0 = r * kAround + a, p1 = r * kAround + (a + 1) % kAround;
            // Each polygon record is a vertex count of 4, the four point indices, then surface
            // number 1, the first name in SRFS.
            polygons.u16be(4);
            for (int p : {p0, p0 + kAround, p1 + kAround, p1})
                polygons.u16be(static_cast<std::uint16_t>(p));
            polygons.u16be(1);
        }
    paddedString(surface, "Pipe");
    ByteWriter value;
    value.f32be(1.0f);
    subChunk(surface, "SMAN", value);
    ByteWriter kind, image, flags, size, centre;
    paddedString(kind, "Cylindrical Image Map");
    subChunk(surface, "CTEX", kind);
    paddedString(image, "Images/pipe.png");
    subChunk(surface, "TIMG", image);
    flags.u16be(2);
    subChunk(surface, "TFLG", flags);
    for (float f : {2.2f, 10.0f, 2.2f})
        size.f32be(f);
    subChunk(surface, "TSIZ", size);
    for (float f : {0.0f, 5.0f, 0.0f})
        centre.f32be(f);
    subChunk(surface, "TCTR", centre);

    // The FORM body starts with the LWOB type tag, so the FORM length covers the tag as well as
    // all four chunks.
    ByteWriter form;
    tag(form, "LWOB");
    chunk(form, "SRFS", names);
    chunk(form, "PNTS", points);
    chunk(form, "POLS", polygons);
    chunk(form, "SURF", surface);
    ByteWriter file;
    chunk(file, "FORM", form);
    return file.buffer();
}

void importLightwaveCylinder(benchmark::State& state)
{
    // The file is built once, before timing; the same session is reused by every iteration.
    const std::vector<std::uint8_t> file = cylinderObject();
    std::ostringstream messages;
    daub::BatchUi ui(messages);
    daub::Session session(ui);
    int percent = 0;
    for (auto _ : state) {
        // The progress callback only stores the latest percentage, which is passed to
        // DoNotOptimize after the loop so the callback cannot be removed.
        if (!daub::importLightwave(session, file, [&](int p) { percent = p; }))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(session.scene.cornerNormal[0].data());
    }
    // The face count is read from the scene left by the last import.
    state.counters["faces"] = session.scene.faceCount;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    benchmark::DoNotOptimize(percent);
}
BENCHMARK(importLightwaveCylinder)->Unit(benchmark::kMillisecond);

} // namespace
