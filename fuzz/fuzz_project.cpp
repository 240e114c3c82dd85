// Project reader on arbitrary bytes. The checksums are recomputed first so that the
// mutations reach the parts after them; layer image files are not touched.
#include "app/batch_ui.h"
#include "session/session.h"
#include "io/project_file.h"

#include <vector>

namespace {

void putWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (bytes.size() >= 156) {
        const auto header = daub::projectChecksum(std::span(bytes).first(140));
        putWord(bytes, 140, header.sum);
        putWord(bytes, 144, header.xorWord);
        const auto trailer = daub::projectChecksum(std::span(bytes).first(((bytes.size() - 8) / 4) * 4));
        putWord(bytes, bytes.size() - 8, trailer.sum);
        putWord(bytes, bytes.size() - 4, trailer.xorWord);
    }
    daub::BatchUi ui = daub::BatchUi::silent();
    daub::Session session(ui);
    daub::decodeProject(session, bytes, ".", nullptr);
    return 0;
}
