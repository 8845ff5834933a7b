// Reads arbitrary bytes as the render-state record of a shader program. A
// refused record keeps its values; a read one, once normalised, must name a
// slot inside every state cache of the render interface.
#include <cstdint>
#include <cstdlib>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/RenderStateDesc.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    RenderStateDesc desc;
    if (!desc.Read(reader))
    {
        Check(desc == RenderStateDesc());
        return 0;
    }
    const RenderStateDesc n = desc.Normalized();
    Check(n.blendEnable >= 0 && n.blendEnable <= 2);
    Check(n.depthTest >= 0 && n.depthTest <= 2);
    Check(n.depthWrite >= 0 && n.depthWrite <= 2);
    Check(n.srcBlend >= -1 && n.srcBlend <= 14);
    Check(n.destBlend >= -1 && n.destBlend <= 14);
    Check(n.cullMode >= 0 && n.cullMode <= 3);
    Check(n.Normalized() == n);
    return 0;
}
