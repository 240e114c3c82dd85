// Feeds arbitrary link blocks, announced with arbitrary writer bases, to both block
// readers. The first four bytes are the writer's base, the rest is the mapped view.
// Whatever a reader accepts must lie inside the view (every pixel byte is touched,
// so the sanitizers see any span that does not), and a mesh that was accepted must
// survive being written again at another base and read back unchanged.

#include "link/link_block.h"
#include "platform/byte_io.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

unsigned touchPixels(const std::vector<daub::link::LinkMaterial>& materials)
{
    unsigned sum = 0;
    for (const auto& material : materials)
        for (const auto& map : material.maps)
            for (const std::uint8_t byte : map.pixels)
                sum += byte;
    return sum;
}

bool sameMaps(const daub::link::LinkMaterial& a, const daub::link::LinkMaterial& b)
{
    for (int k = 0; k < daub::link::kLinkMapCount; ++k) {
        const auto& x = a.maps[static_cast<std::size_t>(k)];
        const auto& y = b.maps[static_cast<std::size_t>(k)];
        if (x.present != y.present || x.width != y.width || x.height != y.height || x.bitsPerPixel != y.bitsPerPixel ||
            !std::equal(x.pixels.begin(), x.pixels.end(), y.pixels.begin(), y.pixels.end()))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace daub::link;
    if (size < 4)
        return 0;
    const std::uint32_t base = daub::loadU32le(data);
    // A copy of exactly the view's size, so any read past it is caught.
    const std::vector<std::uint8_t> view(data + 4, data + size);

    const MeshRead mesh = readMeshBlock(view, base);
    if (mesh.fault == LinkFault::None) {
        volatile unsigned sink = touchPixels(mesh.mesh.materials);
        (void)sink;
        const auto bytes = meshBlockSize(mesh.mesh);
        if (!bytes)
            std::abort();
        std::vector<std::uint8_t> again(*bytes);
        const std::uint32_t otherBase = ~base;
        if (writeMeshBlock(mesh.mesh, again, otherBase) != LinkFault::None)
            std::abort();
        const MeshRead back = readMeshBlock(again, otherBase);
        if (back.fault != LinkFault::None || back.mesh.objects.size() != mesh.mesh.objects.size() ||
            back.mesh.corner != mesh.mesh.corner || back.mesh.cornerUV != mesh.mesh.cornerUV ||
            back.mesh.faceMaterial != mesh.mesh.faceMaterial || back.mesh.materials.size() != mesh.mesh.materials.size())
            std::abort();
        for (std::size_t i = 0; i < back.mesh.materials.size(); ++i)
            if (!sameMaps(back.mesh.materials[i], mesh.mesh.materials[i]) ||
                back.mesh.materials[i].name != mesh.mesh.materials[i].name)
                std::abort();
    }

    const ReturnRead ret = readReturnBlock(view, base);
    if (ret.fault == LinkFault::None) {
        volatile unsigned sink = touchPixels(ret.block.materials);
        (void)sink;
    }
    return 0;
}
