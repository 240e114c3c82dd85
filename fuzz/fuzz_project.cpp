// Project reader on arbitrary bytes. Layer image files are not touched; the reader
// must refuse or accept without reading outside the input or allocating beyond it.
#include "app/batch_ui.h"
#include "app/session.h"
#include "io/project_file.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream sink;
    daub::BatchUi ui(sink);
    daub::Session session(ui);
    session.prefs.useUndo = 0;
    daub::decodeProject(session, std::span(data, size), ".", nullptr);
    return 0;
}
