// Shader code blobs of the OpenGL backend (shader containers), as shader
// files carry them. What Read accepts must come back the same after a write
// and a second read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "platform/gl/ShaderContainer.h"

namespace fjfuzz_platform_gl_shader_container
{

namespace
{

bool Same(const gpu::ShaderContainer& a, const gpu::ShaderContainer& b)
{
    if (a.stage != b.stage || a.text != b.text || a.inputs.size() != b.inputs.size() ||
        a.textures.size() != b.textures.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.inputs.size(); ++i)
    {
        if (a.inputs[i].location != b.inputs[i].location ||
            a.inputs[i].semanticIndex != b.inputs[i].semanticIndex ||
            a.inputs[i].semantic != b.inputs[i].semantic)
        {
            return false;
        }
    }
    for (size_t i = 0; i < a.textures.size(); ++i)
    {
        if (a.textures[i].registerIndex != b.textures[i].registerIndex ||
            a.textures[i].samplerSlot != b.textures[i].samplerSlot ||
            a.textures[i].dimension != b.textures[i].dimension)
        {
            return false;
        }
    }
    return true;
}

} // namespace

FJ_FUZZ_TARGET(platform_gl_shader_container)
{
    gpu::ShaderContainer container;
    if (!container.Read(data, size))
    {
        return 0;
    }
    const std::vector<uint8_t> written = container.Write();
    gpu::ShaderContainer again;
    if (!again.Read(written.data(), written.size()) || !Same(container, again))
    {
        std::abort();
    }
    return 0;
}

} // namespace fjfuzz_platform_gl_shader_container
