// Reads arbitrary bytes as a material record (without a shader or manager);
// a refused record must leave the material empty.
#include "resources/Material.h"

#include <cstdint>
#include <cstdlib>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"

namespace fjfuzz_resources_material
{

FJ_FUZZ_TARGET(resources_material)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    Material material;
    if (!material.Read(reader, nullptr, nullptr))
    {
        if (!material.floats.empty() || !material.textures.empty() || !material.colors.empty())
        {
            std::abort();
        }
        return 0;
    }
    material.Apply();
    return 0;
}

} // namespace fjfuzz_resources_material
