// ".procedural" files over arbitrary bytes: the reader never reads past the
// data, and a run of whatever it read, along a bent path, stays within the
// run's budget and goes through a result object from spawn to removal.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/ProceduralTemplate.h"
#include "support/CountingRenderBuffer.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"

namespace fjfuzz_game_procedural_procedural_template
{

namespace
{

// Counts what a run adds without keeping it.
class CountingResult : public IProceduralResult
{
public:
    void AddTexture(uint32_t, const Matrix&, float, float, int32_t, const Color&, const Color&,
                    float, Matrix, int32_t) override
    {
        ++items;
    }
    void AddImage(uint32_t, const Matrix&, float, float, int32_t, const Color&, const Color&, float,
                  const std::vector<CutLine>*, int32_t) override
    {
        ++items;
    }
    void AddPuppet(uint32_t, const Matrix&, uint32_t, float, float, const Color&, const Color&,
                   float, bool, const std::vector<SkinChoice>&, int32_t) override
    {
        ++items;
    }
    void AddVisFX(uint32_t, const Matrix&) override { ++items; }
    void AddSound(uint32_t, const Matrix&) override { ++items; }
    void AddLight(const Matrix&, float, float, const Color&) override { ++items; }
    void AddModel(uint32_t, const Matrix&, int32_t, int32_t) override { ++items; }
    void AddCustomModel(const CustomModelData&, const Matrix&, int32_t, int32_t) override
    {
        ++items;
    }

    int64_t items = 0;
};

ProceduralContext BentPath(int32_t lane)
{
    ProceduralContext context;
    context.rng.Seed(7);
    context.lane = lane;
    context.points = {
        {MatrixTranslation(0.0f, 0.0f, 0.0f), 0.0f},
        {MatrixTranslation(6.0f, 0.0f, 1.0f), 0.5f},
        {Matrix44Multiply(MatrixRotationZ(0.5f), MatrixTranslation(9.0f, 2.0f, 1.0f)), 1.0f}};
    return context;
}

} // namespace

FJ_FUZZ_TARGET(game_procedural_procedural_template)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    ProceduralTemplate procedural;
    procedural.Load(reader, loader);
    fjtest::FuzzCheck(stream.GetPosition() <= static_cast<int32_t>(size));
    if (reader.Failed())
    {
        // The template loader refuses such a file.
        return 0;
    }
    fjtest::CountingBuffer buffer;
    procedural.CollectPreloads(ObjectId(1), buffer, nullptr);

    CountingResult counted;
    ProceduralContext context = BentPath(size > 0 ? data[0] % 7 - 3 : 0);
    procedural.Execute(context, counted);
    // Lane meshes add the most per unit spent: three quads a tile, and caps.
    fjtest::FuzzCheck(counted.items <= 10 * ProceduralBudget::kUnitsPerRun);
    fjtest::FuzzCheck(context.budget == nullptr);

    // Small runs go through a result object as well.
    if (counted.items <= 2000)
    {
        ProceduralResultObject object(-10.0f, 10.0f, 10.0f, 6, 1);
        object.Spawn(ObjectId(1), buffer);
        ProceduralContext again = BentPath(1);
        procedural.Execute(again, object);
        object.Build();
        object.SetTransform(MatrixTranslation(1.0f, 0.0f, 0.0f));
        object.Update(ObjectId(1), buffer);
        object.RemoveRenderObjects(ObjectId(1), buffer);
    }
    return 0;
}

} // namespace fjfuzz_game_procedural_procedural_template
