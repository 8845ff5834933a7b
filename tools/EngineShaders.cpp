/*
 * Joins the batch, post-effect and scene shader groups into one list and sorts it by name, so the
 * result does not hang on the group order.
 */
#include "tools/EngineShaders.h"

#include <algorithm>

namespace tools
{

std::vector<ShaderDescription> EngineShaderSet()
{
    std::vector<ShaderDescription> set = BatchShaders();
    for (auto part : {PostEffectShaders(), SceneShaders()})
    {
        set.insert(set.end(), part.begin(), part.end());
    }
    std::sort(set.begin(), set.end(),
              [](const ShaderDescription& a, const ShaderDescription& b)
              { return a.name < b.name; });
    return set;
}

} // namespace tools
