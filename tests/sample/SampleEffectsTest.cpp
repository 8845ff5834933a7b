// The sample data's visual effects and ragdolls as the game runs them:
// every effect file of the archive is read by the effect reader to its last
// byte and loads with nothing logged, and between them the effects use every
// object kind, emitter shape and transform of the format; a fight of two
// warriors against a raid spawns hit effects from the creatures' events and
// blade trails from the warriors' puppets, and all of them end and hand
// their pool blocks back; every enemy that dies falls as a ragdoll that goes
// with its body when its time is up.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "animation/AnimationModules.h"
#include "animation/AnimationResources.h"
#include "animation/PuppetInstance.h"
#include "animation/PuppetNode.h"
#include "animation/PuppetNodeKinds.h"
#include "animation/PuppetPose.h"
#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "core/Thread.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsPuppetRagdoll.h"
#include "game/characters/VisualTransform.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EventAction.h"
#include "game/objects/EventMixers.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/LaneFloor.h"
#include "resources/GameResourceManager.h"
#include "resources/PuppetResource.h"
#include "resources/VisualEffectResource.h"
#include "sample/SampleWorld.h"
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"
#include "tools/data/Effects.h"
#include "tools/data/PuppetPhysics.h"
#include "tools/data/SampleData.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"
#include "visfx/Beam.h"
#include "visfx/Billboard.h"
#include "visfx/MovingTransforms.h"
#include "visfx/ObjectEmitter.h"
#include "visfx/Particles.h"
#include "visfx/PlacementTransforms.h"
#include "visfx/Trail.h"
#include "visfx/VisEffect.h"
#include "visfx/VisualEffectList.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;
using formats::FxFile;
using formats::FxRender;
using formats::FxTransform;

constexpr int32_t kSampleEffectsStepsPerSecond = 60;
constexpr float kSampleEffectsStep = 1.0f / kSampleEffectsStepsPerSecond;

uint32_t SampleEffectsFileIdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

// Blocks in use in every pool an effect takes objects from.
std::map<std::string, int> PoolsInUse()
{
    return {
        {"VisEffect", VisEffect::Pool().InUse()},
        {"RootTransform", RootTransform::Pool().InUse()},
        {"StaticTransform", StaticTransform::Pool().InUse()},
        {"NoRotation", NoRotation::Pool().InUse()},
        {"DropShadow", DropShadow::Pool().InUse()},
        {"ContentFilter", ContentFilter::Pool().InUse()},
        {"AttachToCameraTransform", AttachToCameraTransform::Pool().InUse()},
        {"CircularMovement", CircularMovement::Pool().InUse()},
        {"AimAtTargetTransform", AimAtTargetTransform::Pool().InUse()},
        {"RandomTransform", RandomTransform::Pool().InUse()},
        {"SourceToTargetMovement", SourceToTargetMovement::Pool().InUse()},
        {"AttachToCollisionObject", AttachToCollisionObject::Pool().InUse()},
        {"AnimatedTransform", AnimatedTransform::Pool().InUse()},
        {"ObjectEmitter", ObjectEmitter::Pool().InUse()},
        {"Particles", Particles::Pool().InUse()},
        {"Trail", Trail::Pool().InUse()},
        {"TrailingBanner", TrailingBanner::Pool().InUse()},
        {"Beam", Beam::Pool().InUse()},
        {"Lightning", Lightning::Pool().InUse()},
        {"Billboard", Billboard::Pool().InUse()},
        {"Ring", Ring::Pool().InUse()},
        {"SunBeams", SunBeams::Pool().InUse()},
    };
}

// The renderer's side of the tests: a resource manager over the archive
// that builds the real effect, puppet and texture resources (no device),
// and the effect list of one scene.
class SampleEffectsTest : public SampleDataTest
{
protected:
    SampleEffectsTest()
    {
        RegisterAnimationResources();
        InitializeVisualEffects();
        manager = std::make_unique<GameResourceManager>(modules);
    }

    template <class Resource> Resource* Load(ResourceType type, uint32_t id)
    {
        ResourceObject* resource = manager->GetResource(type, id);
        if (resource == nullptr)
        {
            return nullptr;
        }
        // Textures finish on the loader thread.
        for (int i = 0; i < 4000; ++i)
        {
            manager->LoadPending(GameResourceManager::kFrameBudgetSeconds, events);
            const ResourceLoadState state = resource->GetLoadState();
            if (state == ResourceLoadState::Ready || state == ResourceLoadState::Failed)
            {
                break;
            }
            Thread::Sleep(1);
        }
        return static_cast<Resource*>(resource);
    }

    // Runs the list one frame as the scene does.
    void Frame(VisualEffectList& list)
    {
        list.Update(kSampleEffectsStep);
        list.RemoveFinished();
    }

    EngineModules modules;
    RenderThreadEventList events;
    std::unique_ptr<GameResourceManager> manager;
    AnimationModules animation;
};

struct Kinds
{
    std::set<std::string> transforms, renders;
    std::set<int32_t> shapes, directions, particleForces, emitterForces, playModes,
        particleOrientations, contentMasks;
    bool collides = false, loops = false;

    void Add(const FxTransform& t)
    {
        transforms.insert(t.tag);
        if (t.tag == "OBJE")
        {
            shapes.insert(t.emitter.shape.shapeKind);
            directions.insert(t.emitter.shape.directionMode);
            emitterForces.insert(t.emitter.forceMode);
        }
        if (t.tag == "ANIT")
        {
            playModes.insert(t.playMode);
        }
        if (t.tag == "CONT")
        {
            contentMasks.insert(t.contentMask);
        }
        for (const FxRender& r : t.renders)
        {
            renders.insert(r.tag);
            loops = loops || r.common.looping;
            if (r.tag == "PART")
            {
                shapes.insert(r.particles.shape.shapeKind);
                directions.insert(r.particles.shape.directionMode);
                particleForces.insert(r.particles.forceMode);
                particleOrientations.insert(r.particles.orientation);
                collides = collides || r.particles.collide;
            }
        }
        for (const FxTransform& child : t.children)
        {
            Add(child);
        }
    }
};

TEST_F(SampleEffectsTest, EveryEffectIsReadToItsLastByteLoadsWithNothingLoggedAndAllKindsAreUsed)
{
    const std::vector<sample::EffectEntry> effects = sample::VisualEffects();
    // Named as the intro's preload lists effects, so that every one is
    // ready before it is first shown (a screen's effect that is still
    // loading when its element is first drawn never starts).
    std::vector<uint32_t> ids;
    GetFileSystem()->ListFiles(".VISFX", ids, false);
    EXPECT_EQ(ids.size(), effects.size());

    fjtest::LogCapture log;
    Kinds kinds;
    for (const sample::EffectEntry& effect : effects)
    {
        SCOPED_TRACE(effect.path);
        kinds.Add(effect.file.source);
        kinds.Add(effect.file.target);
        // The bytes in the archive, read as the resource reads them.
        FileData file;
        ASSERT_TRUE(GetFileSystem()->ReadFile(SampleEffectsFileIdOf(effect.path), file));
        const std::unique_ptr<uint8_t[]> owned(file.owned ? file.data : nullptr);
        MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
        BinaryReaderEndianSwapped reader(stream);
        EXPECT_EQ(reader.ReadString(), VisualEffectResource::kSignature);
        const int32_t version = reader.ReadInt32();
        ASSERT_NE(VisualEffectResource::GetContentFactory(), nullptr);
        std::unique_ptr<VisualEffectContent> content = VisualEffectResource::GetContentFactory()();
        std::string error;
        EXPECT_TRUE(content->Read(reader, version, nullptr, error)) << error;
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(stream.GetPosition(), file.size) << "bytes were left after the target tree";

        // And loaded as the game loads it, its textures with it.
        auto* resource = Load<VisualEffectResource>(ResourceType::VisualEffect,
                                                    SampleEffectsFileIdOf(effect.path));
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
        const bool looping = resource->IsLooping() != 0;
        bool recordLoops = false;
        Kinds own;
        own.Add(effect.file.source);
        own.Add(effect.file.target);
        recordLoops = own.loops;
        EXPECT_EQ(looping, recordLoops);
    }
    EXPECT_EQ(log.Text(), "");

    EXPECT_EQ(kinds.transforms,
              (std::set<std::string>{"ROOT", "STAT", "OBJE", "CIRC", "DROP", "NORO", "AIMA", "ATTA",
                                     "RNDT", "SR2T", "ATCO", "ANIT", "CONT"}));
    EXPECT_EQ(kinds.renders, (std::set<std::string>{"PART", "TRAI", "TRAB", "BEAM", "LIGH", "BILL",
                                                    "RING", "SUNB"}));
    EXPECT_EQ(kinds.shapes, (std::set<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(kinds.directions, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(kinds.particleForces, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(kinds.playModes, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(kinds.contentMasks, (std::set<int32_t>{1, 2}));
    EXPECT_TRUE(kinds.collides);
}

// What a frame of the simulation asked of the scene's effects, spawned into
// the list as the render scene spawns it.
struct EffectScene
{
    VisualEffectList list;
    std::map<uint32_t, ObjectId> handles;
    // Spawns by effect file.
    std::map<uint32_t, int> spawned;
};

TEST_F(SampleEffectsTest, AFightSpawnsHitEffectsAndRagdollsThatAllEndOnTime)
{
    const std::map<std::string, int> poolsBefore = PoolsInUse();
    EffectScene scene;
    auto take = [&](SampleWorld& world)
    {
        for (const fjtest::RecordedCommand& c : world.buffer.Named("SpawnOneOffVisFXMessage"))
        {
            auto* resource = Load<VisualEffectResource>(ResourceType::VisualEffect, c.resource);
            ASSERT_NE(resource, nullptr);
            EXPECT_NE(scene.list.SpawnOneOff(resource, c.transform, c.velocity, c.target,
                                             c.targetVelocity, c.values[0], 1),
                      nullptr)
                << ConsoleFileSystem::GetFilenameById(c.resource);
            ++scene.spawned[c.resource];
        }
        Frame(scene.list);
    };

    size_t mostEffects = 0;
    {
        SampleWorld world;
        fjtest::LogCapture log;
        Entity* axe =
            world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {12.0f, 2.0f, 0.0f});
        Entity* shield = world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Shield.Entity",
                                           {11.0f, 4.0f, 0.0f});
        ASSERT_NE(axe, nullptr);
        ASSERT_NE(shield, nullptr);
        const std::vector<uint16_t> warriors = {axe->GetId(), shield->GetId()};
        // Each kind of foot soldier: the grunts' and the brute's bodies
        // fall apart, the archer drops his gear.
        const std::vector<const char*> lineUp = {sample::GruntPath(), sample::ArcherPath(),
                                                 sample::BrutePath(), sample::GruntPath()};
        std::vector<uint16_t> enemies;
        std::map<uint16_t, int32_t> modeOf;
        for (size_t i = 0; i < lineUp.size(); ++i)
        {
            uint16_t id = 0;
            Entity* enemy = nullptr;
            const Vector3 at(19.0f + 1.5f * static_cast<float>(i), 2.0f * static_cast<float>(i % 4),
                             0.0f);
            const EntityTemplate* type = SampleData::EntityTemplateOf(lineUp[i]);
            ASSERT_NE(type, nullptr) << lineUp[i];
            ASSERT_TRUE(world->SpawnEntityGet(id, type, at, enemy));
            enemies.push_back(id);
            modeOf[id] = static_cast<const VisualsExtensionTemplate*>(
                             type->GetExtensionTemplate(ExtensionType::Visuals))
                             ->ragdollMode;
        }
        b2World& physics = world->GetPhysicsWorld();
        const int32_t bodiesBefore = physics.GetBodyCount();

        ScriptedWarrior axeScript(*world, warriors[0], 1.4f);
        ScriptedWarrior shieldScript(*world, warriors[1], 1.2f);
        // Per enemy: the step it was seen dead, the step its ragdoll came,
        // the step it lay down to die, and the step its body went.
        std::map<uint16_t, int32_t> died, ragdolled, laid, removed;
        std::map<uint16_t, ObjectId> ragdollPuppet;
        // Per enemy: the highest any body of its ragdoll rose over its floor.
        std::map<uint16_t, float> highest;
        int32_t mostBodies = bodiesBefore;
        auto anyLeft = [&]
        {
            return std::any_of(enemies.begin(), enemies.end(),
                               [&](uint16_t id) { return world->GetEntity(id) != nullptr; });
        };
        for (int32_t step = 0; step < 150 * kSampleEffectsStepsPerSecond && anyLeft(); ++step)
        {
            axeScript.Drive(enemies);
            shieldScript.Drive(enemies);
            // The archer keeps his distance and walks off once out of
            // arrows: a shot fells him early. Whoever stands at 30 s is
            // struck down too.
            for (uint16_t id : enemies)
            {
                Entity* e = world->GetEntity(id);
                const bool archer = modeOf[id] == sample::kRagdollAdded;
                if (e != nullptr && !e->IsDead() &&
                    ((archer && step == 2 * kSampleEffectsStepsPerSecond) ||
                     step == 30 * kSampleEffectsStepsPerSecond))
                {
                    HitBody(*e, 0, 100.0f, 10);
                }
            }
            world.Step();
            take(world);
            mostEffects = std::max(mostEffects, scene.list.GetEffects().size());
            mostBodies = std::max(mostBodies, physics.GetBodyCount());
            for (uint16_t id : enemies)
            {
                const Entity* e = world->GetEntity(id);
                if (e == nullptr)
                {
                    if (died.count(id) != 0 && removed.count(id) == 0)
                    {
                        removed[id] = step;
                    }
                    continue;
                }
                if (e->IsDead() && died.count(id) == 0)
                {
                    died[id] = step;
                }
                if (StateOf(*e) == CharacterStateId::Death && laid.count(id) == 0)
                {
                    laid[id] = step;
                }
                auto* visuals =
                    dynamic_cast<VisualsExtension*>(e->GetExtension(ExtensionType::Visuals));
                ASSERT_NE(visuals, nullptr);
                auto* ragdoll = dynamic_cast<PhysicsPuppetRagdoll*>(visuals->GetRagdoll());
                if (ragdoll != nullptr && ragdolled.count(id) == 0)
                {
                    ragdolled[id] = step;
                    ASSERT_NE(ragdoll->GetPuppet(), nullptr);
                    EXPECT_NE(ragdoll->GetPuppet()->GetBodyOfElement(0), nullptr);
                    // Every joint the ragdoll lists is built: one the builder
                    // refuses (a gear off a body that is not static) holds
                    // nothing and falls apart unseen.
                    const PhysicsPuppet& puppet = *ragdoll->GetPuppet();
                    const TwoDElementList& elements = puppet.GetDefinition()->GetElements();
                    for (int32_t i = 0; i < static_cast<int32_t>(elements.size()); ++i)
                    {
                        const auto type = static_cast<int32_t>(elements[i]->GetType());
                        const bool joint =
                            type >= static_cast<int32_t>(TwoDElementType::DistanceJoint) &&
                            type <= static_cast<int32_t>(TwoDElementType::GearJoint);
                        EXPECT_TRUE(!joint || puppet.GetJointOfElement(i) != nullptr)
                            << "element " << i << " of " << e->GetTemplate()->GetFileName();
                    }
                }
                // How high its bodies rise over the floor of its lane.
                if (ragdoll != nullptr && ragdoll->GetPuppet() != nullptr)
                {
                    for (const b2Body* body : ragdoll->GetPuppet()->GetBodies())
                    {
                        const float floor =
                            world->GetLanes().FloorHeight(e->GetLane(), body->GetPosition().x);
                        if (floor != LaneFloor::kNoFloorHeight)
                        {
                            highest[id] = std::max(highest[id], body->GetPosition().y - floor);
                        }
                    }
                }
            }
        }
        EXPECT_FALSE(anyLeft()) << "the raid still stands";
        // Every enemy the warriors killed fell as a ragdoll at its death and,
        // once down, was taken away with its ragdoll when its ragdoll's
        // lying was over.
        ASSERT_FALSE(world.listener.kills.empty());
        EXPECT_EQ(died.size(), enemies.size());
        for (const auto& [id, step] : died)
        {
            SCOPED_TRACE("enemy " + std::to_string(id));
            ASSERT_EQ(ragdolled.count(id), 1u) << "no ragdoll";
            EXPECT_LE(ragdolled[id] - step, 2);
            ASSERT_EQ(removed.count(id), 1u);
            ASSERT_EQ(laid.count(id), 1u);
            EXPECT_LE(ragdolled[id], laid[id]);
            const float lay =
                static_cast<float>(removed[id] - laid[id]) / kSampleEffectsStepsPerSecond;
            EXPECT_NEAR(lay, sample::kRagdollIdleLength, 0.1f);
            // A felled soldier is knocked back and falls loose, not thrown
            // over the heads of the crew.
            EXPECT_LT(highest[id], 3.0f) << "its ragdoll flew";
        }
        std::set<int32_t> modes;
        for (const auto& [id, step] : ragdolled)
        {
            modes.insert(modeOf[id]);
        }
        EXPECT_EQ(modes, (std::set<int32_t>{VisualsExtensionTemplate::kRagdollReplacesPuppet,
                                            sample::kRagdollAdded}));
        EXPECT_GT(mostBodies, bodiesBefore);
        EXPECT_EQ(physics.GetBodyCount(), bodiesBefore) << "a ragdoll's bodies stayed";
        EXPECT_EQ(log.Text(), "");
    }
    // The hits of the fight showed.
    std::string shown;
    for (const auto& [id, count] : scene.spawned)
    {
        shown += std::string(" ") + ConsoleFileSystem::GetFilenameById(id) + " x" +
                 std::to_string(count);
    }
    SCOPED_TRACE("spawned:" + shown);
    EXPECT_GT(scene.spawned[SampleEffectsFileIdOf(sample::kFxHitSplash)], 0);
    EXPECT_GT(mostEffects, 0u);
    fjtest::LogCapture log;
    // Five seconds after the fight nothing is left, and every block is back.
    for (int32_t i = 0; i < 5 * kSampleEffectsStepsPerSecond; ++i)
    {
        Frame(scene.list);
    }
    EXPECT_TRUE(scene.list.GetEffects().empty());
    EXPECT_EQ(PoolsInUse(), poolsBefore);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SampleEffectsTest, EveryBladeLeavesATrailWhileItSwingsThatEndsWhenItStops)
{
    const std::map<std::string, int> poolsBefore = PoolsInUse();
    const uint32_t trail = SampleEffectsFileIdOf(sample::kFxSwingTrail);
    fjtest::LogCapture log;
    for (const char* path : {"DATA:Puppets\\Players\\Fighter_Shield.puppet",
                             "DATA:Puppets\\Players\\Fighter_Axe.puppet",
                             "DATA:Puppets\\Players\\Fighter_Hammer.puppet"})
    {
        SCOPED_TRACE(path);
        VisualEffectList list;
        auto* resource = Load<PuppetResource>(ResourceType::Puppet, SampleEffectsFileIdOf(path));
        ASSERT_NE(resource, nullptr);
        ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
        {
            PuppetInstance puppet(resource, animation, &list, nullptr);
            puppet.SetAnimation(HashName("Attack01"), kPuppetPlayOnceHold, 0.0f, 0);
            size_t mostTrails = 0;
            // The effect loads on its first showing and runs from the next.
            for (int32_t i = 0; i < 2 * kSampleEffectsStepsPerSecond; ++i)
            {
                puppet.Update(kSampleEffectsStep, false);
                manager->LoadPending(GameResourceManager::kFrameBudgetSeconds, events);
                Frame(list);
                mostTrails =
                    std::max(mostTrails,
                             static_cast<size_t>(std::count_if(
                                 list.GetEffects().begin(), list.GetEffects().end(),
                                 [&](const VisEffect* e) { return e->GetFilenameId() == trail; })));
                if (i == kSampleEffectsStepsPerSecond)
                {
                    // Again, now that the effect is loaded.
                    puppet.SetAnimation(HashName("Attack01"), kPuppetPlayOnceHold, 0.0f, 0);
                }
            }
            EXPECT_EQ(mostTrails, 1u);
            EXPECT_EQ(list.GetHandleCount(), 0u) << "the trail outlived the swing";
        }
        for (int32_t i = 0; i < 5 * kSampleEffectsStepsPerSecond; ++i)
        {
            Frame(list);
        }
        EXPECT_TRUE(list.GetEffects().empty());
    }
    EXPECT_EQ(PoolsInUse(), poolsBefore);
    EXPECT_EQ(log.Text(), "");
}

// A struck boss flashes so that its shape and colours still read. At every
// moment of a blow's flash (the white its hurt event lays over it, and over
// that the flash each of its puppets plays, every animation of theirs that
// a blow starts), each drawn part of each boss gains at most kMostAdded on
// every colour: its art, lit or dark, shows through. A foe's white flash
// adds nearly all of it, and reads as a white figure; a boss struck again
// and again must not.
TEST_F(SampleEffectsTest, AStruckBossFlashesWithItsShapeAndColoursStillShowing)
{
    constexpr float kMostAdded = 0.45f;
    constexpr int32_t kHurtEvent = 6;
    struct Boss
    {
        const char* entity;
        uint64_t roles;
    };
    const Boss bosses[] = {
        {sample::CrabBossPath(), sample::kRoleCrabBoss | sample::kRoleCrabLimb},
        {sample::kYetiPath, sample::kRoleYeti},
        {sample::kSentinelPath, sample::kRoleSentinel},
        {sample::LittleKingPath(), sample::kRoleLittleKing},
    };
    for (const Boss& boss : bosses)
    {
        SCOPED_TRACE(boss.entity);
        const EntityTemplate* entity = SampleData::EntityTemplateOf(boss.entity);
        ASSERT_NE(entity, nullptr);
        // The white the hurt event lays over the whole boss, at its most.
        const EventContainer::EventEntry* hurt = entity->GetEvents().FindEvent(kHurtEvent);
        ASSERT_NE(hurt, nullptr) << "no hurt event";
        EventMixers mixers(nullptr);
        fjtest::RecordingRenderBuffer buffer;
        for (const auto& action : hurt->actions)
        {
            action->Fire(mixers, ObjectId(1), buffer, EventPlacement{});
        }
        float fade = 0.0f;
        for (int32_t i = 0; i < kSampleEffectsStepsPerSecond / 2; ++i)
        {
            mixers.Update(ObjectId(1), buffer, kSampleEffectsStep);
            const Color& c = mixers.GetColorFade().GetFade();
            fade = std::max(fade, c.a * std::max({c.r, c.g, c.b}));
        }
        // Each of its puppets, through each flash a blow plays on it.
        int32_t flashes = 0;
        for (const sample::PuppetEntry& entry : sample::PropPuppets())
        {
            if ((entry.roles & boss.roles) == 0)
            {
                continue;
            }
            auto* resource =
                Load<PuppetResource>(ResourceType::Puppet, SampleEffectsFileIdOf(entry.path));
            ASSERT_NE(resource, nullptr) << entry.path;
            ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready) << entry.path;
            for (const sample::AnimationEntry& flash : entry.animations)
            {
                if (flash.name.rfind("Hit", 0) != 0)
                {
                    continue;
                }
                ++flashes;
                PuppetInstance puppet(resource, animation, nullptr, nullptr);
                puppet.SetAnimation(HashName(flash.name.c_str()), kPuppetPlayOnceHold, 0.0f, 0);
                float added = 0.0f;
                std::string part;
                for (int32_t i = 0; i < kSampleEffectsStepsPerSecond / 2; ++i)
                {
                    puppet.Update(kSampleEffectsStep, false);
                    for (const NodePoseInfo* state : puppet.GetPose().GetDrawList())
                    {
                        const Color& a = state->addColor;
                        // The hurt's white over the puppet's own flash.
                        const float shown = std::max({a.r, a.g, a.b}) * (1.0f - fade) + fade;
                        if (shown > added)
                        {
                            added = shown;
                            part = state->node != nullptr
                                       ? std::to_string(state->node->GetNameHash())
                                       : "";
                        }
                    }
                }
                EXPECT_LE(added, kMostAdded)
                    << entry.path << " \"" << flash.name << "\" adds " << added << " to " << part
                    << " (the hurt's white " << fade << ")";
            }
        }
        EXPECT_GT(flashes, 0) << "no flash on any of its puppets";
    }
}

// The crab stands on the ground it walks on: where the game holds its body
// at rest (2 m over the ground), its puppet's feet, the ends of its four
// shins as the game stretches the puppet for the camera's pitch, come down
// to the ground all the while it idles, rather than hanging in the air under
// a body that floats. (For its wave it rears up, off its feet.)
TEST_F(SampleEffectsTest, TheCrabStandsOnTheGroundItWalksOn)
{
    auto* resource = Load<PuppetResource>(
        ResourceType::Puppet,
        SampleEffectsFileIdOf("DATA:Puppets\\Enemies\\CrabBoss\\CrabBoss.puppet"));
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    const GlobalSettingsTemplate* settings = SampleData::Loader().GetGlobalSettings();
    ASSERT_NE(settings, nullptr);
    const float stretch = 1.0f / std::max(std::sin(settings->cameraPitch), kMinViewAngleSine);
    PuppetInstance puppet(resource, animation, nullptr, nullptr);
    puppet.SetAnimation(HashName("Idle"), kPuppetPlayLoop, 0.0f, 0);
    int32_t feet = 0;
    std::string off;
    for (int32_t i = 0; i < 2 * kSampleEffectsStepsPerSecond; ++i)
    {
        puppet.Update(kSampleEffectsStep, false);
        for (const NodePoseInfo* state : puppet.GetPose().GetStates())
        {
            const auto* bone = dynamic_cast<const PuppetNodeBone*>(state->node);
            bool shin = false;
            for (int leg = 0; leg < 4; ++leg)
            {
                const std::string name = "Leg" + std::to_string(leg) + "Lower";
                shin = shin || (bone != nullptr && bone->GetNameHash() == HashName(name.c_str()));
            }
            if (!shin)
            {
                continue;
            }
            ++feet;
            const Vector2 foot = state->transform.TransformPoint(Vector2(bone->GetLength(), 0.0f));
            const float z = CrabBossExtension::kBodyRestHeight + stretch * foot.y;
            if (std::fabs(z) > 0.3f && off.size() < 400)
            {
                off += " a foot " + std::to_string(z) + " m over the ground at step " +
                       std::to_string(i) + ";";
            }
        }
    }
    EXPECT_GT(feet, 0) << "no shin in the puppet";
    EXPECT_EQ(off, "");
}

} // namespace
