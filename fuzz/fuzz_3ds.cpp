// Feeds arbitrary bytes to the 3D Studio reader: the importer (stop-on-error, then
// the install with its centring and normals on success) and the toolkit in its ignore-errors mode, which walks past
// faults instead of stopping at the first one.

#include "app/batch_ui.h"
#include "session/session.h"
#include "io/import_3ds.h"
#include "io/mesh3ds_toolkit.h"
#include "app/model_import.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static daub::BatchUi ui = daub::BatchUi::silent();
    static daub::Session session(ui);
    session.prefs.useUndo = 0;
    const std::span<const std::uint8_t> bytes(data, size);

    session.freeScene();
    if (daub::Import3dsResult imported = daub::import3ds(bytes, ui); imported.ok)
        daub::installModel(session, std::move(imported.model), {});
    session.freeScene();

    daub::tds::Toolkit3ds toolkit;
    toolkit.setIgnoreErrors(true);
    if (const auto db = toolkit.createDatabase(bytes)) {
        const auto meshes = toolkit.meshNames(*db);
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            daub::tds::Mesh3ds mesh;
            toolkit.getMesh(*db, i, mesh);
        }
        const auto materials = toolkit.materialNames(*db);
        for (std::size_t i = 0; i < materials.size(); ++i) {
            daub::tds::Material3ds material;
            toolkit.getMaterial(*db, i, material);
        }
    }
    return 0;
}
