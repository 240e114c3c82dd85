// Feeds arbitrary bytes to the Lightwave object import. Any crash, sanitizer report,
// leak or runaway allocation is a finding; refusals are the expected outcome.
#include "app/batch_ui.h"
#include "app/model_import.h"
#include "session/session.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream messages;
    daub::BatchUi ui(messages);
    daub::Session session(ui);
    session.prefs.useUndo = 0; // the undo buffer is not the importer's and costs a megabyte a run
    int lastPercent = -1;
    daub::importLightwave(session, {data, size}, [&](int percent) {
        if (percent < lastPercent || percent > 100)
            __builtin_trap();
        lastPercent = percent;
    });
    const daub::Scene& scene = session.scene;
    if (!scene.empty()) {
        // Whatever loaded must be safe to draw: corners inside the vertex list and
        // materials inside the material array.
        for (std::int32_t f = 0; f < scene.faceCount; ++f) {
            for (const auto& corner : scene.corner)
                if (corner[f] < 0 || corner[f] >= scene.vertexCount)
                    __builtin_trap();
            if (scene.faceMaterial[f] < 0 || scene.faceMaterial[f] > scene.materialCount)
                __builtin_trap();
        }
    }
    return 0;
}
