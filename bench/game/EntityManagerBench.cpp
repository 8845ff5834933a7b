// One entity-manager step of a level's worth of entities built from fixture
// templates loaded through the template loader: 4 players and 30 enemies, and
// the same with 300 entities, so that the growth per entity shows. The
// extensions are light stand-ins (no AI exists yet); every entity plays a
// lifetime event with a running effect, a colour entry and a sound, so the
// event players and their commands are part of the step. Before timing the
// scene is checked: every entity spawned, each moving and sending commands
// every step.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/PhysicsBody.h"
#include "render/commands/RenderBuffer.h"
#include "support/CountingRenderBuffer.h"
#include "support/FakeEntityWorld.h"
#include "support/MemoryArchive.h"

namespace
{

using fjtest::CountingBuffer;

// A light extension: it moves its entity a little along x and reads the
// controller input, as the movement code will.
class BenchExtension : public EntityExtension
{
public:
    using EntityExtension::EntityExtension;
    void Update(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        Entity& entity = *GetEntity();
        Vector3 position = entity.GetPosition();
        position.x += entity.GetInput().GetMoveVector(true).x * (1.0f / 60.0f) + 0.001f;
        entity.SetPosition(position);
    }
    bool ListensToEvents() const override { return GetType() == ExtensionType::Health; }
};

class BenchTemplate : public EntityExtensionTemplate, public PhysicsBodyShape
{
public:
    explicit BenchTemplate(int32_t type) : EntityExtensionTemplate(type) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<BenchExtension>(GetType(), &entity, this));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override
    {
        m_halfWidth = reader.ReadSingle();
    }
    float GetHalfWidth() const override { return m_halfWidth; }
    float GetBodyHeight() const override { return 1.5f; }

private:
    float m_halfWidth = 0.5f;
};

template <int32_t Type> std::unique_ptr<EntityExtensionTemplate> CreateBench()
{
    return std::make_unique<BenchTemplate>(Type);
}

std::vector<uint8_t> Float(float value)
{
    formats::ByteBuilder out;
    out.F32(value);
    return out.Get();
}

std::vector<uint8_t> EntityFile(int32_t kind)
{
    formats::EntityRecord record;
    record.kind = kind;
    record.extensions = {{1, Float(0)}, {2, Float(0.5f)}, {6, Float(0)}};
    if (kind == EntityKind::Player)
    {
        record.extensions.push_back({80, Float(0)});
    }
    record.events =
        formats::EventContainerWriter(6)
            .Event(1, {formats::VisFXAction(1, "DATA:VisFX\\Aura.visfx"),
                       formats::ColorAction("COLO", 1, 0.5f, formats::ConstantFloatCurve(0.3f),
                                            formats::ConstantColorCurve(1, 0.5f, 0.5f, 1)),
                       formats::SoundAction(1, "event:/enemies/shared/idle_loop", true)})
            .Build();
    return formats::BuildEntityFile(record);
}

// One level's worth: the fixture templates through the loader, then the
// entities spawned and stepped once so that every lifetime event runs.
struct EntityManagerLevel
{
    explicit EntityManagerLevel(int32_t entityCount)
    {
        for (int32_t type : {1, 2, 6, 80})
        {
            RegisterExtensionTemplate(type, CreatorOf(type));
        }
        formats::ArchiveWriter writer;
        writer.AddStored("Entities/Player.entity", EntityFile(EntityKind::Player));
        writer.AddStored("Entities/Grunt.entity", EntityFile(EntityKind::Enemy));
        archive = std::make_unique<fjtest::MemoryArchive>(writer.Build());
        archive->Init();
        loader = std::make_unique<GameTemplateLoader>(archive.get());
        context.world = &world;
        context.templateLoader = loader.get();
        manager = std::make_unique<EntityManager>(&world, &context);
        const EntityTemplate* player =
            GetEntityTemplate(*loader, fjtest::FileIdOf("DATA:Entities\\Player.entity"));
        const EntityTemplate* grunt =
            GetEntityTemplate(*loader, fjtest::FileIdOf("DATA:Entities\\Grunt.entity"));
        uint16_t id = 0;
        for (int32_t i = 0; i < entityCount; ++i)
        {
            const Vector3 at{static_cast<float>(i % 40) * 0.7f, static_cast<float>(i % 4) * 2.0f,
                             0.0f};
            manager->SpawnEntity(id, i < 4 ? player : grunt, at);
        }
        manager->Update(ObjectId(1), buffer, nullptr);
    }
    ~EntityManagerLevel()
    {
        manager->RemoveAll(ObjectId(1), buffer);
        manager.reset();
        loader.reset();
        archive.reset();
        ShutdownFileSystem();
        for (int32_t type : {1, 2, 6, 80})
        {
            RegisterExtensionTemplate(type, nullptr);
        }
    }

    static ExtensionTemplateCreator CreatorOf(int32_t type)
    {
        switch (type)
        {
        case 1:
            return &CreateBench<1>;
        case 2:
            return &CreateBench<2>;
        case 6:
            return &CreateBench<6>;
        default:
            return &CreateBench<80>;
        }
    }

    fjtest::FakeEntityWorld world;
    SimulationContext context;
    std::unique_ptr<fjtest::MemoryArchive> archive;
    std::unique_ptr<GameTemplateLoader> loader;
    std::unique_ptr<EntityManager> manager;
    CountingBuffer buffer;
};

void BM_EntityManagerStep(benchmark::State& state)
{
    const int32_t entities = static_cast<int32_t>(state.range(0));
    EntityManagerLevel level(entities);
    // A step moves every entity and sends the events' commands.
    if (level.manager->GetEntityCount() != entities)
    {
        state.SkipWithError("the level does not hold its entities");
        return;
    }
    const float before = level.manager->GetEntities().front()->GetPosition().x;
    const int64_t commands = level.buffer.commands;
    level.manager->Update(ObjectId(1), level.buffer, nullptr);
    if (!(level.manager->GetEntities().front()->GetPosition().x > before) ||
        level.buffer.commands - commands < entities)
    {
        state.SkipWithError("the level's entities do not move and play their events");
        return;
    }
    for (auto _ : state)
    {
        level.manager->Update(ObjectId(1), level.buffer, nullptr);
        benchmark::DoNotOptimize(level.buffer.commands);
    }
    state.counters["entities"] = entities;
    // Seconds per entity per step.
    state.counters["per_entity"] = benchmark::Counter(
        static_cast<double>(entities),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 4 players and 30 enemies; then 4 players and 296 enemies.
BENCHMARK(BM_EntityManagerStep)->Arg(34)->Arg(300);

// Tearing a level down with RemoveAll, against the same level's entities
// removed one id at a time (then processed once) in the same iteration, each
// on a level built just before and stepped once: the removal of everything
// should grow with the entities, not with their square.
void BM_EntityManagerRemoveAll(benchmark::State& state)
{
    const int32_t entities = static_cast<int32_t>(state.range(0));
    double allSeconds = 0.0;
    double oneByOneSeconds = 0.0;
    bool oneByOneFirst = false;
    const auto timed = [entities](bool all)
    {
        EntityManagerLevel level(entities);
        if (level.manager->GetEntityCount() != entities)
        {
            return -1.0;
        }
        std::vector<uint16_t> ids;
        for (const Entity* entity : level.manager->GetEntities())
        {
            ids.push_back(entity->GetId());
        }
        const auto start = std::chrono::steady_clock::now();
        if (all)
        {
            level.manager->RemoveAll(ObjectId(1), level.buffer);
        }
        else
        {
            for (const uint16_t id : ids)
            {
                level.manager->RemoveEntityNow(id);
            }
            level.manager->ProcessPending(ObjectId(1), level.buffer, nullptr);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return level.manager->GetEntityCount() == 0 ? took.count() : -1.0;
    };
    for (auto _ : state)
    {
        const double first = timed(!oneByOneFirst);
        const double second = timed(oneByOneFirst);
        const double all = oneByOneFirst ? second : first;
        const double oneByOne = oneByOneFirst ? first : second;
        if (all < 0.0 || oneByOne < 0.0)
        {
            state.SkipWithError("the level was not built or not emptied");
            return;
        }
        state.SetIterationTime(all);
        allSeconds += all;
        oneByOneSeconds += oneByOne;
        oneByOneFirst = !oneByOneFirst;
    }
    const double perEntity =
        1e9 / static_cast<double>(entities * std::max<int64_t>(state.iterations(), 1));
    state.counters["all_per_entity_ns"] = allSeconds * perEntity;
    state.counters["one_by_one_per_entity_ns"] = oneByOneSeconds * perEntity;
    state.counters["all_per_one_by_one"] = allSeconds / std::max(oneByOneSeconds, 1e-12);
}
BENCHMARK(BM_EntityManagerRemoveAll)->Arg(300)->Arg(4000)->UseManualTime();

} // namespace
