// Feeds arbitrary bytes to the Brushes and Paints file readers, as a data file from
// anywhere could hold them: every read must stay within the tables' limits, the merge
// list must agree with what a load reads, and a write-and-reread must give back the
// same records.
#include "io/data_files.h"
#include "paint/head_mask.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    daub::platform::Profile file;
    file.loadText(std::string_view(reinterpret_cast<const char*>(data), size));

    daub::BrushTable brushes;
    brushes.resetToDefault();
    const bool isBrushFile = daub::readBrushes(file, brushes);
    check(brushes.brushes.size() <= static_cast<std::size_t>(daub::kMaxBrushes));
    const auto brushList = daub::listDataFileEntries(file, daub::DataKind::Brushes);
    check(brushList.has_value() == isBrushFile);
    if (brushList)
        check(brushList->size() + 1 == brushes.brushes.size());
    // Whatever the fields say, a mask can be built from every brush read.
    for (std::size_t i = 1; i < brushes.brushes.size() && i < 4; ++i) {
        daub::HeadMask mask(*brushes.brushes[i], 1 + static_cast<int>(i % 4));
        volatile std::uint8_t sink = mask.footprint(0, 0);
        (void)sink;
    }

    daub::PaintTable paints;
    paints.resetToDefault();
    daub::readPaints(file, paints);
    check(paints.paints.size() <= static_cast<std::size_t>(daub::kMaxPaints));

    // The merge never grows a nearly full table past its limit.
    const int selection[] = {1, 2, 3, 99, 100, -1, 1};
    daub::BrushTable merged;
    merged.resetToDefault();
    while (merged.brushes.size() < 98)
        merged.brushes.push_back(std::make_unique<daub::Brush>());
    daub::readSelectedBrushes(file, selection, merged);
    check(merged.brushes.size() <= 99);

    // What was read writes and reads back unchanged (the first few entries: a hundred
    // would only slow the search down).
    constexpr std::size_t kRoundTripEntries = 4;
    brushes.brushes.resize(std::min(brushes.brushes.size(), kRoundTripEntries));
    paints.paints.resize(std::min(paints.paints.size(), kRoundTripEntries));
    if (brushes.brushes.size() > 1) {
        daub::platform::Profile out;
        check(daub::writeBrushes(out, brushes));
        daub::platform::Profile reread;
        reread.loadText(out.text());
        daub::BrushTable back;
        back.resetToDefault();
        check(daub::readBrushes(reread, back));
        check(back.brushes.size() == brushes.brushes.size());
        for (std::size_t i = 1; i < back.brushes.size(); ++i)
            check(*back.brushes[i] == *brushes.brushes[i]);
    }
    if (paints.paints.size() > 1) {
        daub::platform::Profile out;
        check(daub::writePaints(out, paints));
        daub::platform::Profile reread;
        reread.loadText(out.text());
        daub::PaintTable back;
        back.resetToDefault();
        check(daub::readPaints(reread, back));
        check(back.paints.size() == paints.paints.size());
        for (std::size_t i = 1; i < back.paints.size(); ++i) {
            check(back.paints[i]->name == paints.paints[i]->name);
            check(back.paints[i]->effectId == paints.paints[i]->effectId);
            check(back.paints[i]->specialA == paints.paints[i]->specialA);
        }
    }
    return 0;
}
