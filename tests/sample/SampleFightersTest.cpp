// The warriors of the sample data on the real simulation: each one, spawned
// above the sample ground, stands on it after two seconds, idle and whole,
// showing its class's puppet and its shadow; and every move of its combo
// tree that strikes lowers the health of the training dummy standing where
// the blow lands, reached with the buttons a player would press (a chain
// through the moves before it, a jump first for the air moves, the charged
// blow released in both of its windows).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/characters/ComboAttack.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/Stats.h"
#include "game/simulation/LaneFloor.h"
#include "sample/SampleWorld.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr float kStartX = 20.0f;
constexpr int32_t kButtonJump = 3;
constexpr int32_t kStickRight = 22;

using SampleFightersTest = SampleDataTest;

TEST_F(SampleFightersTest, EveryWarriorStandsOnTheLaneFloorAfter120Steps)
{
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        SCOPED_TRACE(fighter.entity.path);
        SampleWorld world;
        world.keepCommands = true;
        // Lane 1, dropped from a little above the ground.
        Entity* warrior = world.SpawnPlayer(fighter.entity.path, Vector3(kStartX, 2.0f, 1.5f));
        ASSERT_NE(warrior, nullptr);
        world.Step(120);
        const PhysicsExtension* body = BodyOf(*warrior);
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->IsOnGround());
        EXPECT_NEAR(warrior->GetPosition().z, world->GetLanes().FloorHeight(1, kStartX), 1e-4f);
        EXPECT_EQ(warrior->GetLane(), 1);
        EXPECT_NEAR(warrior->GetPosition().x, kStartX, 0.01f);
        EXPECT_EQ(StateOf(*warrior), 0) << "idle";
        EXPECT_GT(HealthOf(*warrior), 0.0f);
        EXPECT_EQ(HealthOf(*warrior), warrior->GetStats().Get(StatId::MaxHealth, 0.0f));
        // Its figure and its shadow were put in the scene.
        bool puppet = false;
        for (const fjtest::RecordedCommand& c : world.buffer.Named("SpawnPuppetMessage"))
        {
            puppet |= c.resource == SampleData::IdOf(fighter.puppet);
        }
        EXPECT_TRUE(puppet) << fighter.puppet;
        bool shadow = false;
        for (const fjtest::RecordedCommand& c : world.buffer.Named("SpawnSprite3DMessage"))
        {
            shadow |= c.resource == SampleData::IdOf("DATA:Textures\\Sprites\\Shadow.png");
        }
        EXPECT_TRUE(shadow);
    }
}

// ---- Driving a warrior through its tree ---------------------------------------

// Whether the node's move strikes: attacks that do not throw, slams,
// columns, and the moves that start an attack pattern (at the warrior or
// at the point it aimed at).
bool Strikes(const ComboNode& node)
{
    if (const auto* attack = GetNodeSettings<AttackSettings>(&node))
    {
        return attack->projectile == nullptr;
    }
    return GetNodeSettings<SlamSettings>(&node) != nullptr ||
           GetNodeSettings<ColumnSettings>(&node) != nullptr ||
           GetNodeSettings<AreaAttackSettings>(&node) != nullptr ||
           GetNodeSettings<AttackPatternSettings>(&node) != nullptr;
}

// How far ahead of the warrior the move's blow lands.
float ReachOf(const ComboNode& node)
{
    const AreaAttackDescription* hit = nullptr;
    float forward = 0.0f;
    if (const auto* s = GetNodeSettings<AttackSettings>(&node))
    {
        hit = &s->hit;
        forward = s->hitForward;
    }
    else if (const auto* s = GetNodeSettings<SlamSettings>(&node))
    {
        hit = &s->hit;
    }
    else if (const auto* s = GetNodeSettings<ColumnSettings>(&node))
    {
        hit = &s->hit;
        forward = s->forward;
    }
    if (hit == nullptr)
    {
        return 1.0f;
    }
    const float length = hit->length;
    const float start = hit->GetKind() == 2 ? forward - length / 2.0f : forward;
    // The middle of the swept stretch, but never so near that the bodies
    // overlap.
    return std::max(0.9f, start + length / 2.0f);
}

using Path = std::vector<const ComboNode*>;

void CollectPaths(const ComboNode& node, Path prefix, std::vector<Path>& out)
{
    prefix.push_back(&node);
    out.push_back(prefix);
    for (const auto& child : node.children)
    {
        CollectPaths(*child, prefix, out);
    }
}

const Attack* RunningAttack(const Entity& warrior)
{
    const Combo* combo = FindComboState(warrior);
    if (combo == nullptr || !warrior.IsInState(Combo::kId))
    {
        return nullptr;
    }
    return dynamic_cast<const Attack*>(combo->GetMachine().GetCurrent());
}

// What stands where the blow lands: the training dummy, or a crewmate (a
// warrior of another player).
struct Target
{
    std::string path = sample::TrainingDummyPath();
    bool player = false;
};

// One fight: a warrior at x 20 on lane 0, the target `reach` ahead of it.
class Bout
{
public:
    Bout(const std::string& warriorPath, float reach, const Target& target)
    {
        warrior = world.SpawnPlayer(warriorPath, Vector3(kStartX, 0.0f, 0.0f));
        const Vector3 at(kStartX + reach, 0.0f, 0.0f);
        dummy = target.player ? world.SpawnPlayer(target.path, at) : world.Spawn(target.path, at);
        if (warrior != nullptr && dummy != nullptr)
        {
            dummyId = dummy->GetId();
            ready = world.Settle(*warrior) && world.Settle(*dummy);
            world.Step(3);
        }
    }

    // The target's health now; 0 once it is gone.
    float DummyHealth()
    {
        const Entity* still = world->GetEntity(dummyId);
        return still != nullptr ? HealthOf(*still) : 0.0f;
    }
    // Whether the target stands idle (it was neither hit nor felled).
    bool DummyIdle()
    {
        const Entity* still = world->GetEntity(dummyId);
        return still != nullptr && StateOf(*still) == 0;
    }

    // Steps until `done` or the limit; false at the limit.
    bool StepUntil(const std::function<bool()>& done, int32_t limit = 120)
    {
        for (int32_t i = 0; i < limit; ++i)
        {
            if (done())
            {
                return true;
            }
            world.Step();
        }
        return done();
    }

    // Presses what starts the node: its button, a direction when it wants
    // one. A charged blow is held for `chargeShare` of its charge time.
    void Press(const ComboNode& node, float chargeShare)
    {
        const int32_t button = ButtonOfInputKind(node.inputKind);
        ASSERT_GE(button, 0) << "input kind " << node.inputKind;
        const auto* attack = GetNodeSettings<AttackSettings>(&node);
        const bool sideways = node.directionKind == 1;
        if (sideways)
        {
            Hold(*warrior, kStickRight);
            warrior->GetInput().SetStick(Vector2(1.0f, 0.0f));
        }
        Hold(*warrior, button);
        world.Step();
        if (sideways)
        {
            Release(*warrior, kStickRight);
            warrior->GetInput().SetStick(Vector2(0.0f, 0.0f));
        }
        if (attack != nullptr && attack->chargeTime > 0.0f)
        {
            world.Step(static_cast<int32_t>(attack->chargeTime * chargeShare * 60.0f));
        }
        // The jump lasts while its button is held.
        if (node.stateKind != static_cast<int32_t>(ComboStateKind::Jump))
        {
            Release(*warrior, button);
        }
    }

    // Into the air and falling, out of any combo.
    void GetAirborne()
    {
        Hold(*warrior, kButtonJump);
        world.Step(8);
        Release(*warrior, kButtonJump);
        world.Step(2);
    }

    SampleWorld world;
    Entity* warrior = nullptr;
    Entity* dummy = nullptr;
    uint16_t dummyId = 0;
    bool ready = false;
};

// Plays the path and returns how much health the target lost to its last
// move; -1 when the path could not be played. `stayedIdle`, when given, is
// whether the target stood idle all through the move.
float PlayPath(const std::string& warriorPath, const Path& path, float chargeShare,
               const Target& target = {}, bool* stayedIdle = nullptr)
{
    Bout bout(warriorPath, ReachOf(*path.back()), target);
    if (!bout.ready)
    {
        ADD_FAILURE() << "the bout never stood";
        return -1.0f;
    }
    float before = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const ComboNode& node = *path[i];
        const bool last = i + 1 == path.size();
        const ComboNode* previous = i > 0 ? path[i - 1] : nullptr;
        const auto jump = static_cast<int32_t>(ComboStateKind::Jump);
        const auto attack = static_cast<int32_t>(ComboStateKind::Attack);
        if (previous == nullptr && !node.needsGround)
        {
            bout.GetAirborne();
        }
        if (previous != nullptr && previous->stateKind == jump)
        {
            bout.world.Step(6); // rising
        }
        if (previous != nullptr && previous->stateKind == attack)
        {
            // The blow before has landed and its damage is in.
            if (!bout.StepUntil(
                    [&]
                    {
                        const Attack* a = RunningAttack(*bout.warrior);
                        return a != nullptr && a->GetPhase() == Attack::Phase::Recovery;
                    }))
            {
                ADD_FAILURE() << "move " << i << " of the chain never swung";
                return -1.0f;
            }
            bout.world.Step(4);
        }
        if (last)
        {
            before = bout.DummyHealth();
        }
        const Attack* running = RunningAttack(*bout.warrior);
        const float timer = running != nullptr ? running->GetTimer() : 1000.0f;
        bout.Press(node, chargeShare);
        if (!last && node.stateKind == attack &&
            !bout.StepUntil(
                [&]
                {
                    // Started: an attack runs, and it is a new one when one
                    // ran before.
                    const Attack* a = RunningAttack(*bout.warrior);
                    return a != nullptr && a->GetTimer() < timer;
                }))
        {
            ADD_FAILURE() << "move " << i << " of the chain never started";
            return -1.0f;
        }
    }
    // The move that strikes is the one the path ends in.
    const auto* extension =
        static_cast<const ComboExtension*>(bout.warrior->GetExtension(ExtensionType::Combo));
    bool ran = false;
    float lowest = bout.DummyHealth();
    bool idle = bout.DummyIdle();
    for (int32_t step = 0; step < 120; ++step)
    {
        ran |= bout.warrior->IsInState(Combo::kId) && extension->GetCurrentNode() == path.back();
        bout.world.Step();
        lowest = std::min(lowest, bout.DummyHealth());
        idle = idle && bout.DummyIdle();
    }
    EXPECT_TRUE(ran) << "the last move never ran";
    if (stayedIdle != nullptr)
    {
        *stayedIdle = idle;
    }
    return before - lowest;
}

std::string Describe(const Path& path)
{
    std::string text;
    for (const ComboNode* node : path)
    {
        text += (text.empty() ? "" : " > ") + std::string("move ") +
                std::to_string(node->stateKind) + " on input " + std::to_string(node->inputKind) +
                (node->directionKind != 0 ? " sideways" : "") + (node->needsGround ? "" : " (air)");
    }
    return text;
}

// Every path through the warrior's combo tree that ends in a move that
// strikes; none when the warrior or its tree is missing (a failure).
std::vector<Path> StrikePaths(const std::string& warriorPath)
{
    const EntityTemplate* loaded = SampleData::EntityTemplateOf(warriorPath);
    const auto* combo = loaded != nullptr ? static_cast<const ComboExtensionTemplate*>(
                                                loaded->GetExtensionTemplate(ExtensionType::Combo))
                                          : nullptr;
    EXPECT_NE(combo, nullptr) << "no combo tree";
    std::vector<Path> paths;
    if (combo == nullptr)
    {
        return paths;
    }
    for (const auto& root : combo->GetRoots())
    {
        CollectPaths(*root, {}, paths);
    }
    std::erase_if(paths, [](const Path& path) { return !Strikes(*path.back()); });
    return paths;
}

TEST_F(SampleFightersTest, EveryStrikeOfEveryWarriorsTreeLowersTheDummysHealth)
{
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        SCOPED_TRACE(fighter.entity.path);
        int32_t strikes = 0;
        for (const Path& path : StrikePaths(fighter.entity.path))
        {
            SCOPED_TRACE(Describe(path));
            ++strikes;
            const auto* attack = GetNodeSettings<AttackSettings>(path.back());
            if (attack != nullptr && attack->chargeTime > 0.0f)
            {
                // Let go in the middle of the normal window, then in the
                // strong one: both strike, the strong one harder.
                const float normalShare =
                    (attack->normalWindowStart + attack->strongWindowStart) / 2;
                const float strongShare = (attack->strongWindowStart + attack->strongWindowEnd) / 2;
                const float normal = PlayPath(fighter.entity.path, path, normalShare);
                const float strong = PlayPath(fighter.entity.path, path, strongShare);
                EXPECT_GT(normal, 0.0f);
                EXPECT_GT(strong, normal);
                continue;
            }
            EXPECT_GT(PlayPath(fighter.entity.path, path, 0.0f), 0.0f);
        }
        EXPECT_GE(strikes, 8);
    }
}

// The crew fights side by side: no strike of any warrior's tree, the
// charged ones at full charge, hurts a warrior of another player standing
// where the blow lands, or knocks it out of its stance. The same strikes
// hurt the dummy (above), and the foes' blows hurt the warriors.
TEST_F(SampleFightersTest, NoStrikeOfAWarriorsTreeHurtsOrFellsACrewmateWhereItLands)
{
    const std::vector<sample::FighterEntry>& fighters = sample::Fighters();
    for (size_t f = 0; f < fighters.size(); ++f)
    {
        const sample::FighterEntry& fighter = fighters[f];
        Target crewmate;
        crewmate.path = fighters[(f + 1) % fighters.size()].entity.path;
        crewmate.player = true;
        SCOPED_TRACE(fighter.entity.path + " against " + crewmate.path);
        for (const Path& path : StrikePaths(fighter.entity.path))
        {
            SCOPED_TRACE(Describe(path));
            const auto* attack = GetNodeSettings<AttackSettings>(path.back());
            const float share = attack != nullptr && attack->chargeTime > 0.0f
                                    ? (attack->strongWindowStart + attack->strongWindowEnd) / 2
                                    : 0.0f;
            bool idle = false;
            EXPECT_EQ(PlayPath(fighter.entity.path, path, share, crewmate, &idle), 0.0f);
            EXPECT_TRUE(idle);
        }
    }
}

} // namespace
