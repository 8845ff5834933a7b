// Reads arbitrary bytes as a serialised run-time model; an accepted model is
// then processed by every operation that indexes its streams, and a refused
// one must be empty.
#include <cstdint>
#include <cstdlib>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "resources/CustomModelData.h"

namespace fjfuzz_resources_custom_model
{

FJ_FUZZ_TARGET(resources_custom_model)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    CustomModelData model;
    if (!model.Read(reader))
    {
        if (model.GetPartCount() != 0)
        {
            std::abort();
        }
        return 0;
    }
    model.ComputeNormals();
    Vector3 min, max;
    model.ComputeBounds(min, max);
    model.Transform(MatrixScalingUniform(2.0f));
    int32_t stride = 0, width = 0, indexSize = 0;
    float radius = 0;
    Vector3 center;
    std::vector<VertexElement> declaration;
    std::vector<ModelSubMesh> subMeshes;
    MemoryStream vertices, indices;
    model.BuildBuffers(nullptr, stride, declaration, vertices, center, radius, indices, width,
                       indexSize, subMeshes, 7);
    CustomModelData copy;
    copy.Append(model, Matrix::Identity);
    return 0;
}

} // namespace fjfuzz_resources_custom_model
