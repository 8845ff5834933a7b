#pragma once
// Helpers of the procedural tests: templates from writer records, straight
// paths, and runs into a result object whose commands a recording buffer
// keeps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ProceduralWriter.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/ProceduralTemplate.h"
#include "support/GameTestKit.h"
#include "support/SceneryRecordingBuffer.h"
#include "support/SceneryTestKit.h"

namespace scenerytest
{

inline const ObjectId kScene(3);

inline std::unique_ptr<ProceduralTemplate>
LoadProcedural(const std::vector<formats::ProceduralElementRecord>& roots,
               fjtest::ReadOutcome* outcome = nullptr)
{
    formats::ProceduralFileRecord file;
    file.roots = roots;
    fjtest::NullTemplateLoader loader;
    return fjtest::LoadTemplateBytes<ProceduralTemplate>(formats::BuildProceduralFile(file), loader,
                                                         outcome);
}

// n points evenly from (x0, y, z) to (x1, y, z), each with the identity's
// axes, params 0.
inline ProceduralPointList StraightPath(float x0, float x1, int32_t n = 2, float y = 0.0f,
                                        float z = 0.0f)
{
    ProceduralPointList points;
    for (int32_t i = 0; i < n; ++i)
    {
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        points.push_back({MatrixTranslation(x0 + (x1 - x0) * t, y, z), 0.0f});
    }
    return points;
}

inline ProceduralContext ContextOn(ProceduralPointList points, uint32_t seed = 1)
{
    ProceduralContext context;
    context.points = std::move(points);
    context.rng.Seed(seed);
    return context;
}

// A run's commands: everything goes into one column of one block.
struct ProceduralRun
{
    ProceduralRun() { object.Spawn(kScene, buffer); }
    void Execute(const ProceduralTemplate& procedural, ProceduralContext context)
    {
        procedural.Execute(context, object);
        after = context.rng.GetState();
    }
    // Builds the block and returns its images in the order they were added
    // (layer 0 first).
    std::vector<const ImageElement*> Images()
    {
        object.Build();
        std::vector<const ImageElement*> images;
        for (const fjtest::RecordedCommand& spawn : buffer.Named("SpawnDrawBufferMessage"))
        {
            for (const auto& element : spawn.drawBuffer->GetElements())
            {
                images.push_back(dynamic_cast<const ImageElement*>(element.get()));
            }
        }
        return images;
    }

    fjtest::SceneryRecordingBuffer buffer;
    ProceduralResultObject object{-1000.0f, 1000.0f, 5000.0f, 6, 1};
    // The caller context's generator state after the run.
    uint32_t after = 0;
};

inline formats::RandomSkinSelectionRecord SkinRecord(const std::string& selector, float chance,
                                                     std::vector<std::string> skins)
{
    formats::RandomSkinSelectionRecord record;
    record.selector = selector;
    record.chance = chance;
    record.skins = std::move(skins);
    return record;
}

inline Vector3 Origin(const Matrix& m)
{
    return {m.m[12], m.m[13], m.m[14]};
}

} // namespace scenerytest
