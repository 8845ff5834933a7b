// Verlet particles: one step of a hanging cloth (forces, integration and
// the stick relaxation) and the reading of a ragdoll's definition record,
// each measured against a floor on the same data in the same iteration: for
// the step, the same integration and the same stick solves, pass for pass,
// over plain arrays of the positions (the least any step must do); for the
// record, a walk of the same bytes as int32s through the same reader. Work
// and floor take turns going first, so neither always finds the data warm
// from the other. Before timing each checks its scene: the cloth hangs from
// its pinned top row with its sticks held near their length; the record
// reads whole, every element of it.
#include <algorithm>
#include <cmath>
#include <string>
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

// The floor of a step: the same particles and sticks in plain arrays,
// integrated under the same gravity and relaxed with the same number of
// passes over the same sticks, with no virtual calls and no modes.
struct PlainCloth
{
    explicit PlainCloth(Verlet::ParticleSystem& system, int32_t passes) : passes(passes)
    {
        for (int32_t i = 0; i < system.GetParticleCount(); ++i)
        {
            const Verlet::Particle& p = system.GetParticle(i);
            position.push_back(p.GetPosition());
            previous.push_back(p.GetPreviousPosition());
            inverseMass.push_back(p.GetInverseMass());
        }
        for (int32_t c = 0; c < system.GetConstraintCount(); ++c)
        {
            if (auto* stick = dynamic_cast<Verlet::StickConstraint*>(&system.GetConstraint(c)))
            {
                sticks.push_back(
                    {stick->GetParticleA(), stick->GetParticleB(), stick->GetLength()});
            }
        }
    }

    void Step()
    {
        const Vector2 fall = Vector2(0.0f, -25.0f) * (1.0f / 3600.0f);
        for (size_t i = 0; i < position.size(); ++i)
        {
            const Vector2 old = position[i];
            position[i] = old + (old - previous[i]) * 0.98f + fall * inverseMass[i];
            previous[i] = old;
        }
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            for (const Stick& stick : sticks)
            {
                Vector2& a = position[static_cast<size_t>(stick.a)];
                Vector2& b = position[static_cast<size_t>(stick.b)];
                const Vector2 d = b - a;
                const float length = std::sqrt(d.x * d.x + d.y * d.y);
                const float wa = inverseMass[static_cast<size_t>(stick.a)];
                const float wb = inverseMass[static_cast<size_t>(stick.b)];
                const float s = (length - stick.length) / ((wa + wb) * length);
                a = a + d * (wa * s);
                b = b - d * (wb * s);
            }
        }
        benchmark::ClobberMemory();
    }

    struct Stick
    {
        int32_t a;
        int32_t b;
        float length;
    };
    int32_t passes;
    std::vector<Vector2> position;
    std::vector<Vector2> previous;
    std::vector<float> inverseMass;
    std::vector<Stick> sticks;
};

// Empty when the cloth hangs: its top row where it was pinned, the rest
// below it, no stick stretched to twice its length or more.
std::string CheckCloth(Cloth& cloth, int32_t width)
{
    for (int32_t i = 0; i < 120; ++i)
    {
        cloth.system.Step();
    }
    for (int32_t x = 0; x < width; ++x)
    {
        if (cloth.system.GetParticle(x).GetPosition().y != 0.0f)
        {
            return "the top row left its pins";
        }
    }
    const int32_t last = cloth.system.GetParticleCount() - 1;
    if (!(cloth.system.GetParticle(last).GetPosition().y < -1.0f))
    {
        return "the cloth does not hang";
    }
    int32_t sticks = 0;
    for (int32_t c = 0; c < cloth.system.GetConstraintCount(); ++c)
    {
        auto* stick = dynamic_cast<Verlet::StickConstraint*>(&cloth.system.GetConstraint(c));
        if (stick == nullptr)
        {
            continue;
        }
        ++sticks;
        const Vector2 d = cloth.system.GetParticle(stick->GetParticleB()).GetPosition() -
                          cloth.system.GetParticle(stick->GetParticleA()).GetPosition();
        if (!(Length2(d) < 2.0f * stick->GetLength()))
        {
            return "a stick is stretched to twice its length";
        }
    }
    return sticks == 2 * width * (width - 1) ? std::string() : "the sticks are not all there";
}

void BM_VerletClothStep(benchmark::State& state)
{
    constexpr int32_t kWidth = 16;
    const auto passes = static_cast<int32_t>(state.range(0));
    Cloth cloth(kWidth, kWidth, passes);
    const std::string fault = CheckCloth(cloth, kWidth);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    PlainCloth plain(cloth.system, passes);
    fjtest::MeasureAgainstFloor(
        state, cloth.system.GetParticleCount(), "particle", [&] { cloth.system.Step(); },
        [&] { plain.Step(); });
    state.counters["relaxation_passes"] = cloth.system.GetLastRelaxationPasses();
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
    {
        // The record reads whole: every one of its 48 elements.
        MemoryStream stream(bytes.data(), size);
        BinaryReader reader(stream);
        PuppetPhysicsDefinition definition;
        if (!definition.Read(reader) || definition.GetElements().size() != 48)
        {
            state.SkipWithError("the ragdoll record does not read whole");
            return;
        }
    }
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
