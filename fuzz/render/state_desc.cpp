// Reads arbitrary bytes as the render-state record of a shader program. A
// refused record keeps its values; a read one, once normalised, must name a
// slot inside every state cache of the render interface.
#include <cstdint>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/RenderStateDesc.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_render_state_desc
{

FJ_FUZZ_TARGET(render_state_desc)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    RenderStateDesc desc;
    if (!desc.Read(reader))
    {
        fjtest::FuzzCheck(desc == RenderStateDesc());
        return 0;
    }
    const RenderStateDesc n = desc.Normalized();
    fjtest::FuzzCheck(n.blendEnable >= 0 && n.blendEnable <= 2);
    fjtest::FuzzCheck(n.depthTest >= 0 && n.depthTest <= 2);
    fjtest::FuzzCheck(n.depthWrite >= 0 && n.depthWrite <= 2);
    fjtest::FuzzCheck(n.srcBlend >= -1 && n.srcBlend <= 14);
    fjtest::FuzzCheck(n.destBlend >= -1 && n.destBlend <= 14);
    fjtest::FuzzCheck(n.cullMode >= 0 && n.cullMode <= 3);
    fjtest::FuzzCheck(n.Normalized() == n);
    return 0;
}

} // namespace fjfuzz_render_state_desc
