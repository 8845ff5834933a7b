// Verlet particles: one step of a hanging cloth (forces, integration and
// the stick relaxation) and the reading of a ragdoll's definition record,
// each measured against a floor on the same data in the same iteration: for
// the step, a plain integration of the same particle records (the least any
// step must do); for the record, a walk of the same bytes as int32s through
// the same reader. Work and floor take turns going first, so neither always
// finds the data warm from the other.
#include <vector>

#include <benchmark/benchmark.h>

#include "animation/physics/PuppetPhysicsDefinition.h"
#include "animation/physics/VerletParticleSystem.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/PuppetPhysicsWriter.h"
#include "support/BenchFloor.h"

namespace
{

// A cloth of width x height particles with sticks along both directions,
// its top row pinned, under the world's gravity.
struct Cloth
{
    Cloth(int32_t width, int32_t height, int32_t iterations) : gravity({0.0f, -25.0f})
    {
        system.AddExternalActuator(&gravity);
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                system.AddParticle({0.25f * x, -0.25f * y}, 0.01f, 0.02f, 1.0f);
            }
        }
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                const int32_t i = y * width + x;
                if (x + 1 < width)
                {
                    system.AddStickConstraint(i, i + 1, 0.25f, iterations, 1.0f,
                                              Verlet::StickMode::Both);
                }
                if (y + 1 < height)
                {
                    system.AddStickConstraint(i, i + width, 0.25f, iterations, 1.0f,
                                              Verlet::StickMode::Both);
                }
            }
        }
        for (int32_t x = 0; x < width; ++x)
        {
            system.AddPositionConstraint(x, system.GetParticle(x).GetPosition());
        }
    }

    Verlet::Gravity gravity;
    Verlet::ParticleSystem system;
};

// The floor of a step: integrate every particle of the same system.
void PlainIntegration(Verlet::ParticleSystem& system)
{
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
    {
        Verlet::Particle& p = system.GetParticle(i);
        const Vector2 old = p.GetPosition();
        p.SetPosition(old + (old - p.GetPreviousPosition()) * (1.0f - p.GetDamping()));
        p.SetPreviousPosition(old);
    }
    benchmark::ClobberMemory();
}

void BM_VerletClothStep(benchmark::State& state)
{
    Cloth cloth(16, 16, static_cast<int32_t>(state.range(0)));
    fjtest::MeasureAgainstFloor(
        state, cloth.system.GetParticleCount(), "particle", [&] { cloth.system.Step(); },
        [&] { PlainIntegration(cloth.system); });
}
BENCHMARK(BM_VerletClothStep)->Arg(2)->Arg(8)->ArgName("iterations");

// A ragdoll's worth of elements: bodies with boxes, joints between them,
// particles with sticks, each with one animation track.
std::vector<uint8_t> RagdollRecord()
{
    formats::PuppetPhysicsWriter writer;
    writer.Material("flesh", 1000.0f, 0.2f, 0.8f);
    for (int32_t i = 0; i < 12; ++i)
    {
        formats::PhysicsRigidBodyDesc body;
        body.shapes.push_back({});
        formats::PhysicsElementDesc recipe;
        recipe.typeId = 0;
        recipe.name = "Body";
        recipe.kind = formats::PhysicsKind::RigidBody(body);
        recipe.tracks.push_back({"Fall", {0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f, 1.0f, 1.0f});
        writer.Element(recipe);
        recipe.typeId = 4;
        recipe.kind = formats::PhysicsKind::RevoluteJoint(i, i + 1, {0.5f, 0.0f}, 3, -1.0f, 1.0f);
        writer.Element(recipe);
        recipe.typeId = 100;
        recipe.kind =
            formats::PhysicsKind::Particle(0.0f, 0.02f, 1.0f, 0.0f, 1.0f, 1.0f, true, 0, 1);
        writer.Element(recipe);
        recipe.typeId = 101;
        recipe.kind = formats::PhysicsKind::Stick(i, i + 1, 0.0f, 2, 1.0f, 0);
        writer.Element(recipe);
    }
    return writer.Animation("Fall", 2.0f, 1).Build();
}

void BM_DefinitionRead(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = RagdollRecord();
    const int32_t size = static_cast<int32_t>(bytes.size());
    fjtest::MeasureAgainstFloor(
        state, size, "byte",
        [&]
        {
            MemoryStream stream(bytes.data(), size);
            BinaryReader reader(stream);
            PuppetPhysicsDefinition definition;
            benchmark::DoNotOptimize(definition.Read(reader));
        },
        [&]
        {
            MemoryStream stream(bytes.data(), size);
            BinaryReader reader(stream);
            uint32_t sum = 0;
            for (int32_t i = 0; i + 4 <= size; i += 4)
            {
                sum += static_cast<uint32_t>(reader.ReadInt32());
            }
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_DefinitionRead);

} // namespace
