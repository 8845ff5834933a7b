// Scenery: spawning a background of five layers and a chunk's scenery (a
// scene tree with procedural runs, and four lane pieces dressed by lane
// meshes) into result objects, per spawn, with the number of commands sent;
// and the per-step parallax update of that background (goal: under 0.05 ms
// a step).
//
// Floors, measured in the same iterations on the same templates: for a
// spawn, the preload pass over the same trees (which visits every element
// and sends a command per resource); for the update, the same background
// stepped with the camera standing still, so that only the water plane
// sends and every layer only compares its transform.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/BackgroundWriter.h"
#include "formats/ProceduralWriter.h"
#include "formats/SceneElementWriter.h"
#include "formats/SimulationWriters.h"
#include "game/levels/Background.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/SceneElement.h"
#include "game/simulation/LaneGeometry.h"
#include "render/Camera.h"
#include "support/BenchFloor.h"
#include "support/CountingRenderBuffer.h"
#include "support/SceneryTestKit.h"

namespace
{

using namespace formats;
using namespace fjtest;

const ObjectId kSceneryScene(1);
constexpr float kChunkLength = 24.0f;

// Rocks every 1.5 along the path, stood up and turned at random, every
// third one a puppet.
std::vector<uint8_t> RocksFile()
{
    RepeatBody repeat;
    repeat.spacing = 1.5f;
    TransformBody jitter;
    jitter.translation = Vector3(0.3f, 0.2f, 0.0f);
    jitter.rotation = Vector3(0.0f, 0.0f, 30.0f);
    jitter.scale = Vector3(0.2f, 0.2f, 0.2f);
    PlaceImageBody rock;
    rock.image = "DATA:Textures\\Rock.png";
    rock.colorA = 0xFFC0C0C0;
    PlacePuppetBody bird;
    bird.puppet = "DATA:Puppets\\Bird.puppet";
    bird.animation = "Idle";
    RepeatBody sparse;
    sparse.spacing = 4.5f;
    ProceduralFileRecord file;
    file.roots = {ProceduralRecord(
                      ProceduralKind::Repeat, BuildRepeatBody(repeat),
                      {ProceduralRecord(ProceduralKind::RandomTransform, BuildTransformBody(jitter),
                                        {ProceduralRecord(ProceduralKind::PlaceImage,
                                                          BuildPlaceImageBody(rock))})}),
                  ProceduralRecord(
                      ProceduralKind::Repeat, BuildRepeatBody(sparse),
                      {ProceduralRecord(ProceduralKind::PlacePuppet, BuildPlacePuppetBody(bird))})};
    return BuildProceduralFile(file);
}

std::vector<uint8_t> LaneMeshFile()
{
    LaneMeshBody lane;
    for (size_t i = 0; i < lane.textures.size(); ++i)
    {
        lane.textures[i] = "DATA:Textures\\Lane" + std::to_string(i) + ".png";
    }
    ProceduralFileRecord file;
    file.roots = {ProceduralRecord(ProceduralKind::LaneMesh, BuildLaneMeshBody(lane))};
    return BuildProceduralFile(file);
}

// A layer's scenery: a grid of images, puppets, a model, a light shaft, a
// light, an effect, a sound and a procedural run of rocks.
SceneElementRecord LayerScene(int32_t index)
{
    std::vector<SceneElementRecord> children;
    SceneImageBody hills;
    hills.texture = "DATA:Textures\\Hills" + std::to_string(index) + ".png";
    hills.columns = 6;
    hills.rows = 2;
    hills.size = 3.0f;
    children.push_back(
        SceneRecord(SceneKind::Image, BuildSceneImageBody(hills), Vector3(-9.0f, 4.0f, 0.0f)));
    for (int32_t i = 0; i < 4; ++i)
    {
        ScenePuppetBody tree;
        tree.puppet = "DATA:Puppets\\Tree.puppet";
        tree.colorA = 0xFF808080;
        tree.timeMax = 2.0f;
        children.push_back(SceneRecord(SceneKind::Puppet, BuildScenePuppetBody(tree),
                                       Vector3(-8.0f + 5.0f * static_cast<float>(i), 6.0f, 0.0f)));
    }
    SceneModelBody tower;
    tower.model = "DATA:Models\\Tower.model";
    children.push_back(SceneRecord(SceneKind::Model, BuildSceneModelBody(tower)));
    children.push_back(SceneRecord(SceneKind::LightShaft, BuildSceneLightShaftBody({})));
    children.push_back(SceneRecord(SceneKind::Light, BuildSceneLightBody({})));
    children.push_back(SceneRecord(SceneKind::VisFX, BuildScenePathBody("DATA:Fx\\Mist.fx")));
    children.push_back(SceneRecord(SceneKind::Sound, BuildScenePathBody("event:/amb/wind")));
    SceneProceduralBody rocks;
    rocks.procedural = "DATA:Procedurals\\Rocks.procedural";
    rocks.endPosition = Vector3(18.0f, 0.0f, 0.0f);
    children.push_back(SceneRecord(SceneKind::Procedural, BuildSceneProceduralBody(rocks),
                                   Vector3(-9.0f, 2.0f, 0.0f)));
    return SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}), {}, children);
}

std::vector<uint8_t> BackgroundFile(int32_t floorPlaneKind)
{
    BackgroundRecord record;
    record.floorPlaneKind = floorPlaneKind;
    const float parallax[5] = {0.9f, 0.75f, 0.5f, 0.25f, 0.1f};
    for (int32_t i = 0; i < 5; ++i)
    {
        BackgroundLayerRecord layer;
        layer.parallax = Vector3(parallax[i], 0.2f, 0.0f);
        layer.group = static_cast<uint8_t>(i % 3);
        layer.transform = MatrixTranslation(0.0f, 10.0f + 5.0f * static_cast<float>(i), 0.0f);
        layer.scene = BuildSceneTree(LayerScene(i));
        record.layers.push_back(layer);
    }
    return BuildBackgroundFile(record);
}

struct Scenery
{
    Scenery()
    {
        kit.Add("Procedurals/Rocks.procedural", RocksFile());
        kit.Add("Procedurals/LaneMesh.procedural", LaneMeshFile());
        LaneRecord lane;
        lane.procedural = "DATA:Procedurals\\LaneMesh.procedural";
        kit.Add("Lanes/Dressed.lane", BuildLaneFile(lane));
        kit.Add("Backgrounds/Bench.background", BackgroundFile(FloorPlaneKind::Water));
        kit.Add("Backgrounds/Dry.background", BackgroundFile(FloorPlaneKind::None));
        kit.Load();
        background = kit.Background("DATA:Backgrounds\\Bench.background");
        dry = kit.Background("DATA:Backgrounds\\Dry.background");
        chunkScene = LoadSceneTree(BuildSceneTree(LayerScene(9)), *kit.loader);
        const LaneTemplate* dressed = kit.Lane("DATA:Lanes\\Dressed.lane");
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            auto piece = std::make_unique<LaneGeometry>();
            piece->Build(nullptr, nullptr, 0, lane, 0.0f, 0.0f, kChunkLength, 0, dressed,
                         &chunkObject, nullptr, 100u + static_cast<uint32_t>(lane));
            pieces.push_back(std::move(piece));
        }
    }

    // A chunk's visuals: its scene tree and its lane pieces into its block.
    void SpawnChunk(RenderBuffer& buffer)
    {
        chunkObject.Spawn(kSceneryScene, buffer);
        SceneSpawnContext context(42);
        context.matrix = MatrixTranslation(0.0f, 0.0f, 0.0f);
        chunkScene->Spawn(context, chunkObject);
        for (const auto& piece : pieces)
        {
            piece->BuildMesh(kSceneryScene, buffer);
        }
        chunkObject.Build();
    }
    void RemoveChunk(RenderBuffer& buffer)
    {
        chunkObject.RemoveRenderObjects(kSceneryScene, buffer);
        for (const auto& piece : pieces)
        {
            piece->RemoveMesh(buffer);
        }
    }

    SceneryKit kit;
    // Five layers and a water plane; the same layers without a plane.
    const BackgroundTemplate* background = nullptr;
    const BackgroundTemplate* dry = nullptr;
    std::unique_ptr<SceneElementTree> chunkScene;
    ProceduralResultObject chunkObject{0.0f, kChunkLength, kChunkLength + 1.0f, 6, 1};
    std::vector<std::unique_ptr<LaneGeometry>> pieces;
};

Camera LookingAt(float x)
{
    Camera camera;
    camera.SetTarget(Vector3(x, 1.0f, 2.0f));
    return camera;
}

// Argument 1: with the water plane, whose mesh of 12,000 vertices is built
// at every spawn; 0: the layers alone.
void BM_SceneryBackgroundSpawn(benchmark::State& state)
{
    Scenery scenery;
    const BackgroundTemplate* backgroundTemplate =
        state.range(0) != 0 ? scenery.background : scenery.dry;
    Background background(backgroundTemplate, 77, 1, 1, 0, 0);
    const Camera camera = LookingAt(3.0f);
    CountingBuffer sent;
    CountingBuffer preloads;
    // The scene first: five layers whose spawn sends their visuals and whose
    // removal takes them back.
    background.SpawnVisuals(kSceneryScene, sent, camera);
    const int64_t spawned = sent.commands;
    background.RemoveVisuals(kSceneryScene, sent);
    if (background.GetLayers().size() != 5 || spawned < 5 || sent.commands <= spawned)
    {
        state.SkipWithError("the background does not spawn and remove its five layers");
        return;
    }
    sent.commands = 0;
    int64_t spawns = 0;
    MeasureAgainstFloor(
        state, 1, "spawn",
        [&]
        {
            background.SpawnVisuals(kSceneryScene, sent, camera);
            background.RemoveVisuals(kSceneryScene, sent);
            ++spawns;
        },
        [&] { backgroundTemplate->CollectPreloads(ObjectId(2), preloads, nullptr); });
    state.counters["commands_per_spawn"] =
        static_cast<double>(sent.commands) / static_cast<double>(spawns);
}
BENCHMARK(BM_SceneryBackgroundSpawn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SceneryChunkSpawn(benchmark::State& state)
{
    Scenery scenery;
    CountingBuffer sent;
    CountingBuffer preloads;
    // The chunk's scene and its four dressed lane pieces must send visuals.
    scenery.SpawnChunk(sent);
    const int64_t spawned = sent.commands;
    scenery.RemoveChunk(sent);
    if (scenery.pieces.size() != 4 || spawned < 4 || sent.commands <= spawned)
    {
        state.SkipWithError("the chunk does not spawn and remove its scenery");
        return;
    }
    sent.commands = 0;
    int64_t spawns = 0;
    MeasureAgainstFloor(
        state, 1, "spawn",
        [&]
        {
            scenery.SpawnChunk(sent);
            scenery.RemoveChunk(sent);
            ++spawns;
        },
        [&]
        {
            scenery.chunkScene->Preload(ObjectId(2), preloads, nullptr);
            for (const auto& piece : scenery.pieces)
            {
                piece->GetTemplate()->CollectPreloads(ObjectId(2), preloads, nullptr);
            }
        });
    state.counters["commands_per_spawn"] =
        static_cast<double>(sent.commands) / static_cast<double>(spawns);
}
BENCHMARK(BM_SceneryChunkSpawn)->Unit(benchmark::kMicrosecond);

void BM_SceneryParallaxUpdate(benchmark::State& state)
{
    Scenery scenery;
    Background moving(scenery.background, 77, 1, 1, 0, 0);
    Background still(scenery.background, 77, 1, 1, 0, 0);
    CountingBuffer setup;
    moving.SpawnVisuals(kSceneryScene, setup, LookingAt(0.0f));
    still.SpawnVisuals(kSceneryScene, setup, LookingAt(0.0f));
    // The camera scrolls a little every step, as it does in a level.
    std::vector<Camera> cameras;
    for (int32_t i = 0; i < 64; ++i)
    {
        cameras.push_back(LookingAt(0.05f * static_cast<float>(i + 1)));
    }
    const Camera standing = LookingAt(0.0f);
    CountingBuffer sent;
    CountingBuffer floorSent;
    // A scrolling camera moves the layers: the moving background must send
    // more than the standing one, which only moves its water.
    for (uint32_t i = 0; i < 8; ++i)
    {
        moving.Update(i, kSceneryScene, sent, cameras[i]);
        still.Update(i, kSceneryScene, floorSent, standing);
    }
    if (sent.commands <= floorSent.commands)
    {
        state.SkipWithError("the layers do not follow the scrolling camera");
        return;
    }
    sent.commands = 0;
    floorSent.commands = 0;
    uint32_t frame = 0;
    MeasureAgainstFloor(
        state, 1, "step",
        [&]
        {
            moving.Update(frame, kSceneryScene, sent, cameras[frame % cameras.size()]);
            ++frame;
        },
        [&] { still.Update(frame, kSceneryScene, floorSent, standing); });
    state.counters["commands_per_step"] =
        static_cast<double>(sent.commands) / static_cast<double>(frame);
    moving.RemoveVisuals(kSceneryScene, setup);
    still.RemoveVisuals(kSceneryScene, setup);
}
BENCHMARK(BM_SceneryParallaxUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
