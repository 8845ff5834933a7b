// Levels: building a destination of six sections of 32 columns (scene trees
// of images and puppets, dressed lanes, two placed chunks and a handful of
// events a section) and spawning and removing its visuals (goal: under
// 100 ms a destination); and one Destination::Update of a level with 8
// chunks, 2 of them moving, a water plane and 40 pending events (goal: under
// 0.1 ms a step).
//
// Floors, measured in the same iterations on the same templates: for the
// build, the preload pass over the same sections (which visits every scene
// element, lane and placed chunk and sends a command per resource); for the
// update, the same level's background stepped alone, which every step must
// do whatever the chunks and events do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/BackgroundWriter.h"
#include "formats/LevelWriters.h"
#include "formats/SceneElementWriter.h"
#include "game/levels/Background.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/VoyageDescription.h"
#include "render/Camera.h"
#include "support/BenchFloor.h"
#include "support/CountingRenderBuffer.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using namespace fjtest;

const ObjectId kLevelScene(1);
constexpr int32_t kSections = 6;
constexpr int32_t kColumns = 32;

// A section's scenery: rows of images and puppets along its width.
std::vector<uint8_t> SectionScene()
{
    std::vector<SceneElementRecord> children;
    for (int32_t i = 0; i < 16; ++i)
    {
        const float x = 4.0f * static_cast<float>(i);
        SceneImageBody rock;
        rock.texture = "DATA:Textures\\Rock" + std::to_string(i % 4) + ".png";
        children.push_back(
            SceneRecord(SceneKind::Image, BuildSceneImageBody(rock), Vector3(x, -2.0f, 0.0f)));
        ScenePuppetBody tree;
        tree.puppet = "DATA:Puppets\\Tree.puppet";
        children.push_back(
            SceneRecord(SceneKind::Puppet, BuildScenePuppetBody(tree), Vector3(x, 10.0f, 0.0f)));
    }
    return BuildSceneTree(SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}), {}, children));
}

// A section with a raft, a ferry that shuttles, a camera bound and a
// trigger; a quiet one has two rafts and 20 timer triggers near its end.
ChunkFileRecord Section(bool quiet)
{
    ChunkFileRecord section;
    section.width = kColumns;
    section.lanes = {SimulationKit::kDressedLane, "DATA:Lanes\\Floor.lane"};
    for (int32_t lane = -2; lane <= 5; ++lane)
    {
        for (int32_t column = 0; column < kColumns; ++column)
        {
            // Gaps in lane 3 where the rafts cross.
            if (lane == 3 && column >= 10 && column < 14)
            {
                continue;
            }
            section.cells.push_back(
                {formats::CellKey(column, lane), lane >= 0 && lane <= 3 ? 0 : 1});
        }
    }
    section.scene = SectionScene();
    section.placements = {
        {9, 10, "DATA:Chunks\\Raft.chunk", 0},
        {9, 20, quiet ? "DATA:Chunks\\Raft.chunk" : "DATA:Chunks\\Ferry.chunk", 0}};
    WaveSpawnEntryRecord entry;
    entry.count = 4;
    entry.templates = {{SimulationKit::kGrunt, 1.0f}};
    WaveBody wave;
    wave.entries = {entry};
    section.events = {
        CameraBoundEvent(1.0f, 1),
        TriggerEvent(30.0f, {Node(NodeKind::CameraLock, BuildCameraLockBody(0.0f, 20.0f),
                                  {Node(NodeKind::Wave, BuildWaveBody(wave))})})};
    if (quiet)
    {
        section.events.clear();
        for (int32_t i = 0; i < 20; ++i)
        {
            section.events.push_back(TriggerEvent(40.0f + static_cast<float>(i) * 0.5f,
                                                  {Node(NodeKind::Timer, BuildTimerBody(1.0f))}));
        }
    }
    return section;
}

ChunkFileRecord Raft(uint8_t movingKind)
{
    ChunkFileRecord raft = FloorChunk(4, 3, 3);
    raft.lanes = {SimulationKit::kDressedLane};
    raft.movingKind = movingKind;
    raft.scene = SectionScene();
    return raft;
}

struct Level
{
    Level()
    {
        kit.AddChunk("Chunks/Section.chunk", Section(false));
        kit.AddChunk("Chunks/Quiet.chunk", Section(true));
        kit.AddChunk("Chunks/Raft.chunk", Raft(2));
        kit.AddChunk("Chunks/Ferry.chunk", Raft(3));
        BackgroundRecord background;
        background.floorPlaneKind = 1;
        kit.Add("Backgrounds/Sea.background", BuildBackgroundFile(background));
        DestinationFileRecord destination;
        destination.background = "DATA:Backgrounds\\Sea.background";
        kit.Add("Destinations/Sea.destination", BuildDestinationFile(destination));
        kit.Load();
        voyage.SetSeed(17);
        voyage.SetTemplate(kit.Destination("DATA:Destinations\\Sea.destination"));
        for (int32_t i = 0; i < kSections; ++i)
        {
            voyage.AddSection(kit.Chunk(i < kSections / 2 ? "DATA:Chunks\\Section.chunk"
                                                          : "DATA:Chunks\\Quiet.chunk"));
        }
        empty.SetSeed(17);
        host = std::make_unique<LevelSimulation>(kit, empty);
        camera.SetTarget(Vector3(-190.0f, 1.0f, 0.0f));
        camera.SetPosition(Vector3(-190.0f, -10.0f, 8.0f));
    }

    LevelKit kit;
    VoyageDescription voyage;
    VoyageDescription empty;
    std::unique_ptr<LevelSimulation> host;
    Camera camera;
};

Level& TheLevel()
{
    static Level level;
    return level;
}

void BM_BuildDestination(benchmark::State& state)
{
    Level& level = TheLevel();
    CountingBuffer buffer;
    int64_t chunks = 0;
    MeasureAgainstFloor(
        state, 1, "destination",
        [&]
        {
            Destination built(level.kit.Loader(), level.voyage,
                              level.host->simulation->GetContext(), true);
            built.SpawnVisuals(kLevelScene, buffer, level.camera);
            chunks = built.GetChunkCount();
            built.RemoveVisuals(kLevelScene, buffer);
        },
        [&]
        {
            for (const ChunkTemplate* section : level.voyage.GetSections())
            {
                section->CollectPreloads(kLevelScene, buffer, &level.kit.Loader());
            }
        },
        true);
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["commands"] =
        static_cast<double>(buffer.commands) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildDestination)->Unit(benchmark::kMillisecond);

void BM_DestinationUpdate(benchmark::State& state)
{
    Level& level = TheLevel();
    CountingBuffer buffer;
    // Two busy sections and two quiet ones: 8 chunks, the 2 ferries moving,
    // and the quiet sections' 40 triggers waiting on the right.
    VoyageDescription voyage;
    voyage.SetSeed(17);
    voyage.SetTemplate(level.voyage.GetTemplate());
    for (const int32_t i : {0, 1, kSections - 2, kSections - 1})
    {
        voyage.AddSection(level.voyage.GetSections()[static_cast<size_t>(i)]);
    }
    Destination running(level.kit.Loader(), voyage, level.host->simulation->GetContext(), true);
    running.SpawnVisuals(kLevelScene, buffer, level.camera);
    int32_t moving = 0;
    for (int32_t i = 0; i < running.GetChunkCount(); ++i)
    {
        running.GetChunk(i)->Update(kLevelScene, buffer, level.camera);
    }
    for (int32_t i = 0; i < running.GetChunkCount(); ++i)
    {
        moving += running.GetChunk(i)->IsMoving() ? 1 : 0;
    }
    Background* background = running.GetBackground();
    MeasureAgainstFloor(
        state, 1, "step", [&] { running.Update(kLevelScene, buffer, level.camera); },
        [&] { background->Update(100, kLevelScene, buffer, level.camera); });
    state.counters["chunks"] = running.GetChunkCount();
    state.counters["moving"] = moving;
    state.counters["pending"] = static_cast<double>(running.GetEventQueue().GetPending().size());
    running.RemoveVisuals(kLevelScene, buffer);
}
BENCHMARK(BM_DestinationUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
