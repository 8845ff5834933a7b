// The dressing of the voyage's later destinations as the game lays it: the
// rims that the strand's and the gate's procedural scene elements run along
// their stretch (tiles over the whole way, a cairn at each end, tufts and
// stones picked between the points by the scene's seed, standing to face
// the camera); the torch and quake sprites read to their last byte with
// every sprite node kind between them, and the torch's post and the cairn
// with their folders; the torches and vents sending their
// sprites, lights, shakes and colour fringes while they stand in play and
// taking them away when they go; and every destination's backdrop standing
// up within the level camera's far plane and across its view, so that it
// is drawn and fills the view.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/PuppetData.h"
#include "animation/PuppetNode.h"
#include "animation/SpriteData.h"
#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "game/levels/Background.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/FloorPlane.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/procedural/SceneElementKinds.h"
#include "game/procedural/SceneryTestHelpers.h"
#include "game/simulation/GameCamera.h"
#include "sample/SampleWorld.h"
#include "support/LogCapture.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

using SampleSceneryTest = SampleDataTest;

constexpr int32_t kProceduralElement = 50;
// The points the procedural scene element lays from its start to its end.
constexpr int32_t kPathPoints = 33;

const SceneElement* FindProcedural(const SceneElement* element)
{
    if (element == nullptr)
    {
        return nullptr;
    }
    if (element->GetKind() == kProceduralElement)
    {
        return element;
    }
    for (const auto& child : element->GetChildren())
    {
        if (const SceneElement* found = FindProcedural(child.get()))
        {
            return found;
        }
    }
    return nullptr;
}

// One run of a chunk's rim, as the chunk's scene spawns it.
struct RimRun
{
    RimRun(const ChunkTemplate& chunk, uint32_t seed)
    {
        const SceneElement* rim = FindProcedural(chunk.scene.GetRoot());
        if (rim == nullptr)
        {
            return;
        }
        start = scenerytest::Origin(rim->GetLocalTransform());
        SceneSpawnContext context(seed);
        rim->Spawn(context, run.object);
        images = run.Images();
        found = true;
    }

    bool found = false;
    Vector3 start;
    scenerytest::ProceduralRun run;
    std::vector<const ImageElement*> images;
};

struct RimCase
{
    const char* chunk;
    const char* strip;
    const char* tuft;
    const char* stone;
};

TEST_F(SampleSceneryTest, EachRimTilesItsStretchPutsCairnsAtItsEndsAndPicksByTheSeedBetween)
{
    const std::vector<RimCase> cases = {
        {sample::kFjordStrandChunk, "DATA:Textures\\Ground\\rock.png",
         "DATA:Textures\\Ground\\tuft.png", "DATA:Textures\\Ground\\pebble.png"},
        {sample::kRuinGateChunk, "DATA:Textures\\Ground\\cliff.png",
         "DATA:Textures\\Particles\\ember.png", "DATA:Textures\\Ground\\pebble.png"},
    };
    const float tile = sample::kRimTileSize * sample::kRimTileAspect;
    for (const RimCase& rimCase : cases)
    {
        SCOPED_TRACE(rimCase.chunk);
        const auto* chunk = static_cast<const ChunkTemplate*>(
            SampleData::Loader().GetTemplate(TemplateType::Chunk, SampleData::IdOf(rimCase.chunk)));
        ASSERT_NE(chunk, nullptr);
        const float length = 2.0f * static_cast<float>(chunk->width);
        RimRun rim(*chunk, 7);
        ASSERT_TRUE(rim.found) << "the chunk's scene holds no procedural element";

        // The strip: whole tiles from the start, the last cut to what is
        // left, and nothing past the end.
        const uint32_t strip = SampleData::IdOf(rimCase.strip);
        std::vector<const ImageElement*> tiles;
        std::map<float, uint32_t> between; // midpoint x -> texture
        // The way runs on a spline from the element's start to its end; the
        // in-between points lie halfway along each of its segments.
        const Matrix from = MatrixTranslation(rim.start.x, rim.start.y, rim.start.z);
        const Matrix to = MatrixTranslation(rim.start.x + length, rim.start.y, rim.start.z);
        std::vector<float> middles;
        float previous = rim.start.x;
        for (int32_t i = 1; i < kPathPoints; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(kPathPoints - 1);
            const float x = scenerytest::Origin(MatrixSplineInterpolateX(from, to, t)).x;
            middles.push_back(0.5f * (previous + x));
            previous = x;
        }
        for (const ImageElement* image : rim.images)
        {
            ASSERT_NE(image, nullptr);
            const Vector3 at = scenerytest::Origin(image->transform);
            // Every picture stands facing the camera: its width runs along
            // the stretch, its height up.
            EXPECT_NEAR(std::fabs(image->transform.m[0]),
                        std::hypot(image->transform.m[0], image->transform.m[1]), 1e-4f);
            EXPECT_NEAR(image->transform.m[1], 0.0f, 1e-4f);
            EXPECT_NEAR(image->transform.m[2], 0.0f, 1e-4f);
            EXPECT_NEAR(image->transform.m[4], 0.0f, 1e-4f);
            EXPECT_NEAR(image->transform.m[5], 0.0f, 1e-4f);
            EXPECT_NEAR(at.y, rim.start.y, 1e-3f);
            if (image->texture == strip && image->width == tile)
            {
                tiles.push_back(image);
                continue;
            }
            // Between the points: halfway along a segment of the way the
            // scene element lays, a little off the ground.
            const auto nearest = std::min_element(
                middles.begin(), middles.end(),
                [&](float a, float b) { return std::fabs(a - at.x) < std::fabs(b - at.x); });
            EXPECT_NEAR(*nearest, at.x, 1e-3f) << "not between two points";
            EXPECT_NEAR(at.z, rim.start.z + sample::kRimTuftLift, 1e-3f);
            EXPECT_TRUE(between.emplace(*nearest, image->texture).second)
                << "two pictures at one point";
        }
        const int32_t expectedTiles = static_cast<int32_t>(std::ceil(length / tile - 1e-4f));
        ASSERT_EQ(static_cast<int32_t>(tiles.size()), expectedTiles);
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            EXPECT_NEAR(scenerytest::Origin(tiles[i]->transform).x,
                        rim.start.x + tile * static_cast<float>(i), 1e-3f);
            EXPECT_FLOAT_EQ(tiles[i]->height, sample::kRimTileSize);
        }
        const float left = length - tile * static_cast<float>(expectedTiles - 1);
        if (left < tile - 1e-3f)
        {
            ASSERT_EQ(tiles.back()->cutLines.size(), 1u);
            EXPECT_NEAR(tiles.back()->cutLines[0].offset, left / tile, 1e-4f);
        }
        else
        {
            EXPECT_TRUE(tiles.back()->cutLines.empty());
        }

        // A cairn at the start and one at the end, and no other puppet.
        const auto cairns = rim.run.buffer.Named("SpawnPuppetMessage");
        ASSERT_EQ(cairns.size(), 2u);
        for (const auto& cairn : cairns)
        {
            EXPECT_EQ(cairn.resource, SampleData::IdOf(sample::kCairnPuppet));
        }
        EXPECT_NEAR(scenerytest::Origin(cairns[0].transform).x, rim.start.x, 1e-3f);
        EXPECT_NEAR(scenerytest::Origin(cairns[1].transform).x, rim.start.x + length, 1e-3f);

        // Between: a tuft, a stone or nothing at each of the 32 points,
        // each of the three turning up, and the same picks for the same
        // seed only.
        std::set<uint32_t> kinds;
        for (const auto& [at, texture] : between)
        {
            EXPECT_TRUE(texture == SampleData::IdOf(rimCase.tuft) ||
                        texture == SampleData::IdOf(rimCase.stone));
            kinds.insert(texture);
        }
        EXPECT_EQ(kinds.size(), 2u);
        EXPECT_LT(between.size(), static_cast<size_t>(kPathPoints - 1)) << "no gap in the rim";
        EXPECT_GT(between.size(), 0u);
        auto picks = [&](uint32_t seed)
        {
            RimRun again(*chunk, seed);
            std::vector<std::pair<float, uint32_t>> out;
            for (const ImageElement* image : again.images)
            {
                if (image->width != tile)
                {
                    out.emplace_back(scenerytest::Origin(image->transform).x, image->texture);
                }
            }
            return out;
        };
        EXPECT_EQ(picks(7), picks(7));
        EXPECT_NE(picks(7), picks(8));
    }
}

// What a census of the game counts while a test reads, by category.
struct CensusTally
{
    static void Listen(CensusEvent event, CensusCategory category, int64_t kind, const char* name)
    {
        if (event != CensusEvent::Made)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(Mutex());
        Seen()[category].insert(name != nullptr ? std::string(name) : std::to_string(kind));
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<CensusCategory, std::set<std::string>>& Seen()
    {
        static std::map<CensusCategory, std::set<std::string>> seen;
        return seen;
    }
    CensusTally()
    {
        Seen().clear();
        SetCensusListener(&Listen);
    }
    ~CensusTally() { SetCensusListener(nullptr); }
    const std::set<std::string>& Of(CensusCategory category) { return Seen()[category]; }
};

TEST_F(SampleSceneryTest,
       TheScenerySpritesAndPuppetsReadToTheirLastByteWithEveryNodeKindBetweenThem)
{
    CensusTally tally;
    fjtest::LogCapture log;
    for (const sample::SpriteFileEntry& entry : sample::ScenerySprites())
    {
        SCOPED_TRACE(entry.path);
        FileData file;
        ASSERT_TRUE(GetFileSystem()->ReadFile(SampleData::IdOf(entry.path), file));
        const std::unique_ptr<uint8_t[]> owned(file.owned ? file.data : nullptr);
        MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
        BinaryReader reader(stream);
        SpriteData sprite;
        ASSERT_TRUE(sprite.Read(reader, nullptr));
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(stream.GetPosition(), file.size);
        EXPECT_FALSE(sprite.GetNodeSets().empty());
    }
    // The plain node, the quad, the polygon and the three trigger kinds.
    EXPECT_EQ(tally.Of(CensusCategory::SpriteNode),
              (std::set<std::string>{"0", "1", "2", "3", "4", "5"}));
    // The torch's post and the cairn keep parts together in folders.
    for (const char* path : {sample::kTorchPostPuppet, sample::kCairnPuppet})
    {
        SCOPED_TRACE(path);
        CensusTally nodes;
        FileData file;
        ASSERT_TRUE(GetFileSystem()->ReadFile(SampleData::IdOf(path), file));
        const std::unique_ptr<uint8_t[]> owned(file.owned ? file.data : nullptr);
        MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
        BinaryReader reader(stream);
        PuppetData puppet;
        ASSERT_TRUE(puppet.Read(reader, nullptr));
        EXPECT_EQ(stream.GetPosition(), file.size);
        EXPECT_EQ(nodes.Of(CensusCategory::PuppetNode).count(std::to_string(kPuppetNodeFolder)),
                  1u);
    }
    EXPECT_EQ(log.Text(), "");
}

Matrix At(const fjtest::RecordedCommand& command)
{
    return command.transform;
}

TEST_F(SampleSceneryTest, TorchesAndVentsSendTheirEffectsWhileInPlayAndTakeThemAwayWhenTheyGo)
{
    SampleWorld world;
    world.keepCommands = true;
    Entity* torch = world.Spawn(sample::kTorchPath, Vector3(18.0f, 4.0f, 0.0f));
    ASSERT_NE(torch, nullptr);
    Entity* vent = world.Spawn(sample::kVentPath, Vector3(22.0f, 2.0f, 0.0f));
    ASSERT_NE(vent, nullptr);
    const uint16_t torchId = torch->GetId();
    const uint16_t ventId = vent->GetId();
    world.Step(30);
    const fjtest::RecordingRenderBuffer& sent = world.buffer;

    // The torch's flame and embers and the vent's rumble, for as long as
    // they stand, and the vent's puff once.
    const auto sprites = sent.Named("SpawnSpriteMessage");
    ASSERT_EQ(sprites.size(), 3u);
    std::map<uint32_t, int> spawnedBy;
    for (const auto& sprite : sprites)
    {
        ++spawnedBy[sprite.resource];
    }
    EXPECT_EQ(spawnedBy[SampleData::IdOf(sample::kTorchSprite)], 2);
    EXPECT_EQ(spawnedBy[SampleData::IdOf(sample::kQuakeSprite)], 1);
    const auto puffs = sent.Named("SpawnOneOffSpriteMessage");
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(puffs[0].resource, SampleData::IdOf(sample::kQuakeSprite));
    std::set<uint32_t> animations;
    for (const auto& set : sent.Named("SetSpriteAnimationMessage"))
    {
        animations.insert(set.resource);
    }
    EXPECT_EQ(animations, (std::set<uint32_t>{HashName("Burn"), HashName("Embers"),
                                              HashName("Rumble"), HashName("Puff")}));
    // The embers' time follows the event's strength, frame by frame.
    const auto pinned = sent.Named("SetSpriteTimeMessage");
    EXPECT_GE(pinned.size(), 20u);
    for (const auto& pin : pinned)
    {
        EXPECT_FLOAT_EQ(pin.values[0], 1.0f);
    }
    // The flame stands upright on top of its post.
    int32_t flames = 0;
    for (const auto& sprite : sprites)
    {
        if (sprite.resource == SampleData::IdOf(sample::kTorchSprite) &&
            sprite.transform.m[14] > torch->GetPosition().z + 1.0f)
        {
            ++flames;
            const Matrix at = At(sprite);
            EXPECT_NEAR(at.m[12], 18.0f, 1e-3f);
            EXPECT_NEAR(at.m[14], torch->GetPosition().z + 1.36f, 1e-3f);
            EXPECT_NEAR(at.m[6], 1.0f, 1e-4f) << "the sprite's up is the world's up";
        }
    }
    EXPECT_EQ(flames, 1);
    EXPECT_GE(sent.Count("UpdateSpriteMessage"), 3 * 20);
    // The torch's light, the vent's shake and shimmer, kept and updated;
    // the vent's jolt and fringe flash once.
    EXPECT_EQ(sent.Count("SpawnOmniLightMessage"), 1);
    EXPECT_GE(sent.Count("UpdateOmniLightMessage"), 20);
    EXPECT_EQ(sent.Count("SpawnCameraShakeMessage"), 1);
    EXPECT_GE(sent.Count("UpdateCameraShakeMessage"), 20);
    EXPECT_EQ(sent.Count("SpawnChromaticAberrationMessage"), 1);
    EXPECT_GE(sent.Count("UpdateChromaticAberrationMessage"), 20);
    EXPECT_EQ(sent.Count("SpawnOneOffCameraShakeMessage"), 1);
    EXPECT_EQ(sent.Count("SpawnOneOffChromaticAberrationMessage"), 1);
    EXPECT_EQ(sent.Count("RemoveSpriteMessage"), 0);

    world.buffer.Clear();
    world->RemoveEntity(torchId);
    world->RemoveEntity(ventId);
    world.Step(2);
    EXPECT_EQ(world.buffer.Count("RemoveSpriteMessage"), 3);
    EXPECT_EQ(world.buffer.Count("RemoveOmniLightMessage"), 1);
    EXPECT_EQ(world.buffer.Count("RemoveCameraShakeMessage"), 1);
    EXPECT_EQ(world.buffer.Count("RemoveChromaticAberrationMessage"), 1);
}

// Where a point of the world lands in the camera's view: x and y from -1 to
// 1 across the view (y up), and its depth along the view from the eye.
struct InView
{
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
};

InView Project(const Camera& camera, const Vector3& point)
{
    const Vector4 clip =
        TransformVector4(Vector4(point.x, point.y, point.z, 1.0f), camera.GetViewProjection());
    Vector3 view = camera.GetTarget() - camera.GetPosition();
    view = view * (1.0f / std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z));
    const Vector3 fromEye = point - camera.GetPosition();
    return {clip.x / clip.w, clip.y / clip.w,
            fromEye.x * view.x + fromEye.y * view.y + fromEye.z * view.z};
}

// Every layer of every destination's backdrop as the level camera sees it
// from the start of the level to its end. Each picture stands up facing the
// camera (one lying flat shows the camera only its edge); its middle lies
// between the near and far planes (past the far plane it is never drawn,
// and leaves a black void over the field); its row of pictures runs past
// both sides of the view however far the camera has gone (a layer lags
// behind the camera by what its parallax leaves over), and shows in it; and
// a picture covers the top of the view, so that no void shows above the
// field; where no water or lava lies under the field, a picture covers the
// bottom of the view too, so that no void shows below it. Effects, puppets and models keep their
// middle within the planes.
// The sample destination as the game loads it, with the game's level
// factory in place; null when the data lacks it.
const DestinationTemplate* DestinationOf(const sample::DestinationEntry& entry)
{
    SetSimulationLevelFactory(&GetLevelFactory());
    return static_cast<const DestinationTemplate*>(
        SampleData::Loader().GetTemplate(TemplateType::Destination, SampleData::IdOf(entry.path)));
}

// Calls `visit(element, world)` for every element of the backdrop's layers,
// placed as they stand for a camera that looks at `target`.
template <typename Visit>
void ForEachBackdropElement(const BackgroundTemplate& background, const Vector3& target,
                            Visit visit)
{
    for (const auto& record : background.GetLayers())
    {
        const BackgroundLayer layer(record.get(), 1, 1, 1, 0, 0);
        const Matrix placed = layer.ComputeTransform(target);
        std::vector<const SceneElement*> open = {record->scene.GetRoot()};
        while (!open.empty())
        {
            const SceneElement* element = open.back();
            open.pop_back();
            if (element == nullptr)
            {
                continue;
            }
            for (const auto& child : element->GetChildren())
            {
                open.push_back(child.get());
            }
            visit(*element, Matrix44Multiply(element->GetPlacementTransform(), placed));
        }
    }
}

TEST_F(SampleSceneryTest, EveryDestinationsBackdropStandsUpWithinTheFarPlaneAndSpansTheView)
{
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        SCOPED_TRACE(entry.path);
        GameTemplateLoader& loader = SampleData::Loader();
        const DestinationTemplate* destination = DestinationOf(entry);
        ASSERT_NE(destination, nullptr);
        ASSERT_NE(destination->background, nullptr);
        VoyageDescription voyage;
        destination->BuildDescription(voyage, 41, 7);
        voyage.SetDifficulty(1);
        SampleListener listener;
        fjtest::RecordingRenderBuffer buffer;
        auto simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                       loader.GetGlobalSettings());
        simulation->Begin(ObjectId(1), buffer, 16.0f / 9.0f);
        for (int i = 0; i < 30; ++i)
        {
            buffer.Clear();
            simulation->Update(ObjectId(1), buffer, 16.0f / 9.0f);
        }
        const Camera& start = simulation->GetCamera()->GetRecord();
        // The camera travels at most the level's length to the right.
        const float length =
            simulation->GetDestination().GetLevelWidthInChunks() * Destination::kColumnWidth;
        int32_t pictures = 0;
        bool topCovered = false;
        for (float travel = 0.0f; travel <= length; travel += std::max(length / 8.0f, 1.0f))
        {
            SCOPED_TRACE("the camera " + std::to_string(static_cast<int>(travel)) +
                         " m on from the start");
            // Over a section that sets its own camera zoom and height, the
            // camera stands back (or closer) by the zoom along its line of
            // sight and rises by the height, and its near and far planes
            // follow its distance.
            const Vector3 along(travel, 0.0f, 0.0f);
            float zoom = 1.0f;
            float height = 0.0f;
            float sectionStart = -0.5f * length;
            for (const ChunkTemplate* section : voyage.GetSections())
            {
                const float sectionEnd =
                    sectionStart + static_cast<float>(section->width) * Destination::kColumnWidth;
                const float x = start.GetTarget().x + travel;
                if (sectionStart <= x && x < sectionEnd)
                {
                    zoom = std::clamp(section->cameraZoom, 0.5f, 2.0f);
                    height = section->cameraHeight;
                }
                sectionStart = sectionEnd;
            }
            const Vector3 sight = start.GetPosition() - start.GetTarget();
            const float distance =
                std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z) / zoom;
            Camera camera = start;
            const Vector3 target = start.GetTarget() + along + Vector3(0.0f, 0.0f, height);
            camera.SetTarget(target);
            camera.SetPosition(target + sight * (1.0f / zoom));
            camera.SetNear(std::max(distance - 15.0f, 1.0f));
            camera.SetFar(std::max(distance + 15.0f, camera.GetNear() + 1.0f));
            camera.Update();
            bool topCoveredHere = false;
            bool bottomCoveredHere = false;
            ForEachBackdropElement(
                *destination->background, camera.GetTarget(),
                [&](const SceneElement& element, const Matrix& world)
                {
                    const auto* image = dynamic_cast<const SceneElementImage*>(&element);
                    if (image == nullptr)
                    {
                        // What else draws: effects, puppets and models.
                        if (dynamic_cast<const SceneElementVisFX*>(&element) != nullptr ||
                            dynamic_cast<const SceneElementPuppet*>(&element) != nullptr ||
                            dynamic_cast<const SceneElementModel*>(&element) != nullptr)
                        {
                            ++pictures;
                            const InView middle = Project(camera, scenerytest::Origin(world));
                            EXPECT_GT(middle.depth, camera.GetNear());
                            EXPECT_LT(middle.depth, camera.GetFar());
                        }
                        return;
                    }
                    ++pictures;
                    // The row of pictures: its width along the image's x,
                    // its height along its y.
                    const float width = image->aspect * image->size * image->widthScale *
                                        static_cast<float>(image->columns);
                    const float height = image->size * static_cast<float>(image->rows);
                    const Vector3 up = TransformNormal(Vector3(0.0f, 1.0f, 0.0f), world);
                    const Vector3 across = TransformNormal(Vector3(1.0f, 0.0f, 0.0f), world);
                    EXPECT_NEAR(up.z, 1.0f, 1e-4f) << "a picture that does not stand up";
                    EXPECT_NEAR(across.x, 1.0f, 1e-4f) << "a picture not across the view";
                    const auto at = [&](float x, float y)
                    { return Project(camera, TransformCoord(Vector3(x, y, 0.0f), world)); };
                    const InView middle = at(0.5f * width, 0.5f * height);
                    EXPECT_GT(middle.depth, camera.GetNear());
                    EXPECT_LT(middle.depth, camera.GetFar()) << "a picture past the far plane";
                    const InView bottomLeft = at(0.0f, 0.0f);
                    const InView topLeft = at(0.0f, height);
                    const InView bottomRight = at(width, 0.0f);
                    const InView topRight = at(width, height);
                    EXPECT_LT(std::max(bottomLeft.x, topLeft.x), -1.0f)
                        << "a row of pictures that ends inside the view's left side";
                    EXPECT_GT(std::min(bottomRight.x, topRight.x), 1.0f)
                        << "a row of pictures that ends inside the view's right side";
                    EXPECT_LT(std::min(bottomLeft.y, bottomRight.y), 1.0f)
                        << "a picture above the view";
                    EXPECT_GT(std::max(topLeft.y, topRight.y), -1.0f) << "a picture below the view";
                    topCoveredHere = topCoveredHere || std::min(topLeft.y, topRight.y) > 1.0f;
                    bottomCoveredHere =
                        bottomCoveredHere || (std::max(bottomLeft.y, bottomRight.y) < -1.0f &&
                                              std::min(topLeft.y, topRight.y) > -1.0f);
                });
            EXPECT_TRUE(topCoveredHere) << "nothing of the backdrop covers the top of the view";
            EXPECT_TRUE(bottomCoveredHere ||
                        destination->background->floorPlaneKind == FloorPlaneKind::Water ||
                        destination->background->floorPlaneKind == FloorPlaneKind::Lava)
                << "neither a floor plane nor a picture covers the bottom of the view";
            topCovered = topCovered || topCoveredHere;
        }
        EXPECT_TRUE(topCovered);
        EXPECT_GE(pictures, 3);
        simulation->End(ObjectId(1), buffer);
        simulation.reset();
        SetSimulationLevelFactory(nullptr);
    }
}

// Whether a look through one point of the view meets anything drawn: the
// ground of the level's lanes, the floor plane or a backdrop picture (each
// drawn only up to the far plane; the pictures are opaque); or nothing,
// where the clear colour would show.
class ViewCover
{
public:
    ViewCover(const Destination& level, const BackgroundTemplate& background, const Camera& camera)
        : m_level(level), m_camera(camera)
    {
        const Vector3 target = camera.GetTarget();
        std::unique_ptr<FloorPlane> plane;
        if (background.floorPlaneKind == FloorPlaneKind::Water)
        {
            plane = std::make_unique<WaterPlane>(&background);
            m_planeHeight = background.waterHeight;
        }
        else if (background.floorPlaneKind == FloorPlaneKind::Lava)
        {
            plane = std::make_unique<LavaPlane>(&background);
            m_planeHeight = background.lavaHeight;
        }
        if (plane != nullptr)
        {
            // The mesh as the plane lays it under this look-at x.
            const FloorPlane::Grid& grid = plane->GetGrid();
            m_planeLeft = plane->ModelX(plane->HorizontalStep(target.x));
            m_planeRight = m_planeLeft + grid.spacing * static_cast<float>(grid.columns - 1);
            m_planeNear = FloorPlane::kNearEdge;
            m_planeFar = m_planeNear + grid.spacing * static_cast<float>(plane->GetRowCount() - 1);
        }
        ForEachBackdropElement(
            background, target,
            [&](const SceneElement& element, const Matrix& world)
            {
                if (const auto* image = dynamic_cast<const SceneElementImage*>(&element))
                {
                    m_pictures.push_back({world,
                                          image->aspect * image->size * image->widthScale *
                                              static_cast<float>(image->columns),
                                          image->size * static_cast<float>(image->rows)});
                }
            });
    }

    // Whether the look through (x, y) of the view (-1 to 1 across, y up)
    // meets anything drawn.
    bool Covers(float x, float y) const
    {
        const Matrix unproject = MatrixInverse(m_camera.GetViewProjection());
        const auto at = [&](float depth)
        {
            const Vector4 p = TransformVector4(Vector4(x, y, depth, 1.0f), unproject);
            return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
        };
        const Vector3 from = at(0.25f);
        const Vector3 way = at(0.75f) - from;
        return Ground(from, way) || Plane(from, way) || Picture(from, way);
    }

private:
    struct Rectangle
    {
        Matrix world;
        float width;
        float height;
    };

    // Whether the point lies within the far plane.
    bool Drawn(const Vector3& point) const
    {
        const Vector3 fromEye = point - m_camera.GetPosition();
        const Vector3 forward = m_camera.GetForward();
        return fromEye.x * forward.x + fromEye.y * forward.y + fromEye.z * forward.z <=
               m_camera.GetFar();
    }

    // Where the look meets the level height z, if it does ahead.
    static bool AtHeight(const Vector3& from, const Vector3& way, float z, Vector3& out)
    {
        if (std::fabs(way.z) < 1e-6f)
        {
            return false;
        }
        const float t = (z - from.z) / way.z;
        out = from + way * t;
        return t > 0.0f;
    }

    // The lanes' ground: every walkable cell of lanes 0-3, a column wide
    // and a lane deep round its middle, at the level's zero.
    bool Ground(const Vector3& from, const Vector3& way) const
    {
        Vector3 hit;
        if (!AtHeight(from, way, 0.0f, hit) || !Drawn(hit))
        {
            return false;
        }
        const float columnWidth = Destination::kColumnWidth;
        const auto column = static_cast<int32_t>(
            std::floor((hit.x + m_level.GetHalfWidth() + 0.5f * columnWidth) / columnWidth));
        const auto lane = static_cast<int32_t>(std::floor((hit.y + 1.0f) / 2.0f));
        return column >= 0 && column < m_level.GetTotalColumns() && lane >= 0 && lane < 4 &&
               m_level.IsWalkable(lane, column);
    }

    bool Plane(const Vector3& from, const Vector3& way) const
    {
        Vector3 hit;
        return m_planeRight > m_planeLeft && AtHeight(from, way, m_planeHeight, hit) &&
               Drawn(hit) && hit.x >= m_planeLeft && hit.x <= m_planeRight &&
               hit.y >= m_planeNear && hit.y <= m_planeFar;
    }

    bool Picture(const Vector3& from, const Vector3& way) const
    {
        for (const Rectangle& picture : m_pictures)
        {
            const Vector3 origin = TransformCoord(Vector3(0.0f, 0.0f, 0.0f), picture.world);
            const Vector3 across = TransformNormal(Vector3(1.0f, 0.0f, 0.0f), picture.world);
            const Vector3 up = TransformNormal(Vector3(0.0f, 1.0f, 0.0f), picture.world);
            const Vector3 normal = Cross3(across, up);
            const float facing = Dot3(way, normal);
            if (std::fabs(facing) < 1e-6f)
            {
                continue;
            }
            const float t = Dot3(origin - from, normal) / facing;
            const Vector3 hit = from + way * t;
            const Vector3 local = hit - origin;
            const float u = Dot3(local, across) / Dot3(across, across);
            const float v = Dot3(local, up) / Dot3(up, up);
            if (t > 0.0f && Drawn(hit) && u >= 0.0f && u <= picture.width && v >= 0.0f &&
                v <= picture.height)
            {
                return true;
            }
        }
        return false;
    }

    const Destination& m_level;
    const Camera& m_camera;
    float m_planeHeight = 0.0f;
    float m_planeLeft = 0.0f;
    float m_planeRight = 0.0f;
    float m_planeNear = 0.0f;
    float m_planeFar = 0.0f;
    std::vector<Rectangle> m_pictures;
};

// Every destination as the camera frames it where its travel ends, at
// either end of the level (held by the camera bounds, or by the level's
// ground where there is none), on a wide screen and a squarer one, with the
// crew in the front lane (the lowest the camera aims): every look through
// the view meets the lanes' ground, the floor plane or the backdrop. The
// view is wider than the floor plane at the backdrop's depth, and past the
// level's first and last lanes nothing else lies under it.
TEST_F(SampleSceneryTest, EveryDestinationsViewMeetsGroundFloorOrBackdropAtBothEndsOfItsTravel)
{
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        SCOPED_TRACE(entry.path);
        GameTemplateLoader& loader = SampleData::Loader();
        const DestinationTemplate* destination = DestinationOf(entry);
        ASSERT_NE(destination, nullptr);
        ASSERT_NE(destination->background, nullptr);
        const GlobalSettingsTemplate& settings = *loader.GetGlobalSettings();
        for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
        {
            SCOPED_TRACE("aspect " + std::to_string(aspect));
            VoyageDescription voyage;
            destination->BuildDescription(voyage, 41, 7);
            voyage.SetDifficulty(1);
            SampleListener listener;
            fjtest::RecordingRenderBuffer buffer;
            auto simulation =
                std::make_unique<Simulation>(nullptr, &listener, loader, voyage, &settings);
            simulation->Begin(ObjectId(1), buffer, aspect);
            // Long enough for the camera to settle where its bounds hold it.
            for (int i = 0; i < 120; ++i)
            {
                buffer.Clear();
                simulation->Update(ObjectId(1), buffer, aspect);
            }
            const auto& level = static_cast<const Destination&>(simulation->GetDestination());
            const Camera& start = simulation->GetCamera()->GetRecord();
            const float lastLane = level.GetHalfWidth() - 0.5f * Destination::kColumnWidth;
            const float farthest =
                std::min(simulation->GetCameraBound(2), lastLane) - settings.rightMargin;
            const Vector3 sight = start.GetPosition() - start.GetTarget();
            for (const float x : {start.GetTarget().x, std::max(farthest, start.GetTarget().x)})
            {
                SCOPED_TRACE("the camera at x " + std::to_string(x));
                // Over a section that sets its own camera zoom and height the
                // camera stands back (or closer) and rises.
                float zoom = 1.0f;
                float height = 0.0f;
                float sectionStart = -level.GetHalfWidth() - 0.5f * Destination::kColumnWidth;
                for (const ChunkTemplate* section : voyage.GetSections())
                {
                    const float sectionEnd = sectionStart + static_cast<float>(section->width) *
                                                                Destination::kColumnWidth;
                    if (sectionStart <= x && x < sectionEnd)
                    {
                        zoom = std::clamp(section->cameraZoom, 0.5f, 2.0f);
                        height = section->cameraHeight;
                    }
                    sectionStart = sectionEnd;
                }
                Camera camera = start;
                const Vector3 target(x, start.GetTarget().y, start.GetTarget().z + height);
                camera.SetTarget(target);
                camera.SetPosition(target + sight * (1.0f / zoom));
                const float distance = std::sqrt(Dot3(sight, sight)) / zoom;
                camera.SetNear(std::max(distance - 15.0f, 1.0f));
                camera.SetFar(std::max(distance + 15.0f, camera.GetNear() + 1.0f));
                camera.Update();
                const ViewCover cover(level, *destination->background, camera);
                int32_t bare = 0;
                std::string first;
                constexpr int32_t kAcross = 48;
                constexpr int32_t kDown = 27;
                for (int32_t j = 0; j <= kDown; ++j)
                {
                    for (int32_t i = 0; i <= kAcross; ++i)
                    {
                        const float viewX = -1.0f + 2.0f * static_cast<float>(i) / kAcross;
                        const float viewY = 1.0f - 2.0f * static_cast<float>(j) / kDown;
                        if (!cover.Covers(viewX, viewY))
                        {
                            if (bare++ == 0)
                            {
                                first = std::to_string(viewX) + ", " + std::to_string(viewY);
                            }
                        }
                    }
                }
                EXPECT_EQ(bare, 0) << "looks that meet nothing, the first at (" << first << ")";
            }
            simulation->End(ObjectId(1), buffer);
            simulation.reset();
        }
        SetSimulationLevelFactory(nullptr);
    }
}

} // namespace
