// Every boss fight of the sample data framed as a player sees it: the crab
// on the shore, the yeti in its cave, the sentinel in the ruin's court and
// the little king in his hall, each laid as the game lays it with a crew of
// three walking in, waking the boss and standing to fight it as players do
// (either side of it and before it, on the front, middle and back lanes)
// while scripted blows wear it down through its phases to its death. On a
// wide and a square screen, twice a second from the boss's coming to its
// fall, the boss's parts and every living warrior lie inside the safe zone
// and clear of the HUD: the players' panels along the top and the boss's
// bar at the bottom. While the camera swings over to a boss that comes, the
// boss alone must show, and while it swings there or back, nothing. And
// the view's bottom falls on the level's ground or its water all along:
// the camera stands far back over a boss's fight, and the water plane,
// narrower than that view, must not show its ends or the void past it.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/LaneFloor.h"
#include "sample/SampleBossScripts.h"
#include "sample/SampleFraming.h"
#include "sample/SampleWorld.h"
#include "support/TestClock.h"
#include "tools/data/Models.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

// One boss fight on one shape of screen: the fight's place in BossFights()
// and the screen's width over its height. Each is a test of its own, so
// that the fights spread over the suite's shards.
class SampleBossFramingTest : public SampleDataTest,
                              public ::testing::WithParamInterface<std::tuple<size_t, float>>
{
};

constexpr int32_t kFramingStepsPerSecond = 60;
// How much harder the crew strikes the sentinel than one warrior's small
// blow.
constexpr float kCrewBlows = 3.0f;
// The crew waits this long where it came in, as if it had come from the
// stretch before, while the camera settles over the fight's ground.
constexpr int32_t kFramingSettle = 4 * kFramingStepsPerSecond;
// The lanes the crew fights on: the front, the middle and the back.
constexpr std::array<int32_t, 3> kCrewLanes = {0, 1, 3};

// One boss fight: the destination whose light, background and camera the
// fight takes; the chunks laid as its level (none: the destination's own),
// the last of which the crew comes into;
// where each warrior stands to fight, along the level from the boss; and
// how long the fight may take.
struct BossFight
{
    const char* name;
    const char* destination;
    std::vector<const char*> chunks;
    std::array<float, 3> stands;
    int32_t seconds;
};

const std::vector<BossFight>& BossFights()
{
    static const std::vector<BossFight> fights = {
        {"the crab",
         sample::kShoreDestination,
         {sample::kShoreArenaChunk},
         {-5.0f, -3.5f, -2.5f},
         150},
        {"the yeti",
         sample::kFjordDestination,
         {sample::kFjordCaveChunk},
         {-3.5f, -1.0f, 1.0f},
         200},
        {"the sentinel",
         sample::kRuinDestination,
         {sample::kRuinCrossingChunk, sample::kRuinCourtChunk},
         {-6.0f, -4.5f, -3.0f},
         300},
        {"the little king", sample::kTrialsDestination, {}, {-2.0f, 0.0f, 2.0f}, 300},
    };
    return fights;
}

// The living boss of the level, or null.
Entity* FramingBossOf(Simulation& simulation)
{
    for (uint32_t type : {CrabBossExtension::kType, YetiBossExtension::kType,
                          SentinelBossExtension::kType, LittleKingBossExtension::kType})
    {
        std::vector<Entity*> found;
        simulation.FindEntitiesWithExtension(type, found);
        for (Entity* entity : found)
        {
            if (entity != nullptr && !entity->IsDead())
            {
                return entity;
            }
        }
    }
    return nullptr;
}

// Whether the boss is within the fight's reach: the little king, at each
// turn of its fight, flees straight up out of it (and no blow reaches it)
// before it calls its draugar.
bool FramingInReach(Entity& boss)
{
    auto* king =
        dynamic_cast<LittleKingBossExtension*>(boss.GetExtension(LittleKingBossExtension::kType));
    return king == nullptr || king->IsActive();
}

// Where the boss stands along the level, as the crew stands to it.
float FramingBossX(Entity& boss)
{
    if (auto* sentinel =
            dynamic_cast<SentinelBossExtension*>(boss.GetExtension(SentinelBossExtension::kType)))
    {
        return sentinel->GetPosition(SentinelBossExtension::Body).x;
    }
    if (auto* king = dynamic_cast<LittleKingBossExtension*>(
            boss.GetExtension(LittleKingBossExtension::kType)))
    {
        return king->GetPosition().x;
    }
    return boss.GetPosition().x;
}

// The fight's level, hosted here, with three warriors come in at its left
// end, one on each of the crew's lanes.
class FramedFight
{
public:
    FramedFight(const BossFight& fight, float aspectRatio) : aspect(aspectRatio)
    {
        GameTemplateLoader& loader = SampleData::Loader();
        const auto* destination = static_cast<const DestinationTemplate*>(
            loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(fight.destination)));
        EXPECT_NE(destination, nullptr) << fight.destination;
        if (destination == nullptr)
        {
            return;
        }
        destination->BuildDescription(voyage, 41, 7);
        if (!fight.chunks.empty())
        {
            voyage.ClearSections();
            for (const char* path : fight.chunks)
            {
                const auto* chunk = static_cast<const ChunkTemplate*>(
                    loader.GetTemplate(TemplateType::Chunk, SampleData::IdOf(path)));
                EXPECT_NE(chunk, nullptr) << path;
                if (chunk == nullptr || !voyage.AddSection(chunk))
                {
                    return;
                }
            }
        }
        int32_t columns = 0;
        int32_t lastColumns = 0;
        for (const ChunkTemplate* section : voyage.GetSections())
        {
            columns += section->width;
            lastColumns = section != nullptr ? section->width : 0;
        }
        voyage.SetStartsOnLongboat(false);
        voyage.SetDifficulty(1);
        SetSimulationLevelFactory(&GetLevelFactory());
        simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                  loader.GetGlobalSettings());
        simulation->Begin(ObjectId(1), buffer, aspect);
        NoteBanks();
        const char* fighters[] = {"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                  "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                                  "DATA:Entities\\Players\\Rundak01_Shield.Entity"};
        // The level is laid about x 0, a column 2 m wide.
        left = -static_cast<float>(columns);
        right = static_cast<float>(columns);
        // The crew comes in at the left end of the last chunk.
        arena = right - 2.0f * static_cast<float>(lastColumns);
        for (size_t i = 0; i < 3; ++i)
        {
            uint16_t id = 0;
            Entity* warrior = nullptr;
            const Vector3 at(arena + 3.0f + static_cast<float>(i),
                             LaneFloor::kLaneSpacing * static_cast<float>(kCrewLanes[i]), 1.0f);
            simulation->SpawnEntityGet(id, SampleData::EntityTemplateOf(fighters[i]), at, warrior);
            EXPECT_NE(warrior, nullptr) << fighters[i];
            listener.slots[id] = static_cast<int32_t>(i);
            crew.push_back(id);
            scripts.emplace_back(*simulation, id, 1.3f);
        }
    }
    ~FramedFight() { EndHostedLevel(simulation, buffer); }

    void Step()
    {
        buffer.Clear();
        simulation->Update(ObjectId(1), buffer, aspect);
        NoteBanks();
        for (uint16_t id : crew)
        {
            if (Entity* warrior = simulation->GetEntity(id))
            {
                warrior->GetInput().Update();
            }
        }
        fighting = listener.bossMaximum > 0.0f;
        listener.bossMaximum = -1.0f;
        swinging = simulation->GetPanWeight() > 0.0f && simulation->GetPanWeight() < 0.999f;
        heldOnPan = simulation->GetPanWeight() >= 0.999f ? heldOnPan + 1 : 0;
        sincePan = simulation->GetPanWeight() > 0.0f ? 0 : sincePan + 1;
    }

    // The boss's other foes (its minions, the court's bats, the hall's
    // footmen) fall a second after they come, so that the crew stands to
    // the boss.
    void StrikeDownTheOthers(const Entity* boss)
    {
        std::vector<Entity*> found;
        simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        for (Entity* entity : found)
        {
            if (entity == nullptr || entity == boss || entity->IsDead() ||
                entity->GetTemplate()->GetKind() != EntityKind::Enemy)
            {
                continue;
            }
            if (++m_ages[entity->GetId()] > kFramingStepsPerSecond)
            {
                HitBody(*entity, 1, 100.0f, kScriptDamageKind);
            }
        }
    }

    // What of the boss (and, but while the camera holds on the boss as it
    // comes, the living crew) lies outside the safe zone or under the HUD
    // now, one line each; empty when all are in view.
    std::string Framing(Entity& boss, ScreenBox& reach) const
    {
        const std::vector<CoveredBox>& hud = HudInAFight(aspect);
        std::string out;
        for (size_t i = 0; i < crew.size() && !simulation->IsCinematic(); ++i)
        {
            const Entity* warrior = simulation->GetEntity(crew[i]);
            if (warrior == nullptr || warrior->IsDead() || !standing[i])
            {
                continue;
            }
            const Vector3& p = warrior->GetPosition();
            const ScreenBox box = WarriorBox(*simulation, p);
            reach.Add(box);
            const std::string outside = OutsideTheView(box, aspect, hud);
            if (!outside.empty())
            {
                out += "  warrior " + std::to_string(i) + " at x " +
                       std::to_string(static_cast<int>(p.x)) + " lane " +
                       std::to_string(warrior->GetLane()) + ":" + outside + "\n";
            }
        }
        for (const auto& [low, high] : BossBoxes(boss))
        {
            const ScreenBox box = ProjectBox(*simulation, low, high);
            reach.Add(box);
            const std::string outside = OutsideTheView(box, aspect, hud);
            if (!outside.empty())
            {
                out += "  the boss at x " + std::to_string(static_cast<int>(low.x)) + " to " +
                       std::to_string(static_cast<int>(high.x)) + ", z " +
                       std::to_string(static_cast<int>(low.z)) + " to " +
                       std::to_string(static_cast<int>(high.z)) + ":" + outside + "\n";
            }
        }
        return out;
    }

    // What the view's bottom must fall on: the lanes the crew walks, along
    // the whole level, their faces a metre deep, and the banks of ground the
    // level laid before them.
    std::vector<std::pair<Vector3, Vector3>> Floors() const
    {
        std::vector<std::pair<Vector3, Vector3>> floors = {
            {Vector3(left, -1.0f, -1.0f), Vector3(right, 7.0f, 0.0f)}};
        floors.insert(floors.end(), banks.begin(), banks.end());
        return floors;
    }

    // Notes the banks of ground the level spawned since the buffer was
    // last cleared.
    void NoteBanks() { NoteGroundBanks(buffer, banks); }

    // Nothing of the level reads the real clock.
    fjtest::TestClock clock;
    float aspect;
    VoyageDescription voyage;
    SampleListener listener;
    fjtest::RecordingRenderBuffer buffer;
    std::unique_ptr<Simulation> simulation;
    std::vector<uint16_t> crew;
    std::vector<ScriptedWarrior> scripts;
    // The level's ends along x, and where its last chunk, the fight's
    // ground, begins.
    float left = 0.0f;
    float right = 0.0f;
    float arena = 0.0f;
    // The banks of ground the level laid before its lanes (as the shore's
    // strand and the cave's sea ice reach out towards the camera).
    std::vector<std::pair<Vector3, Vector3>> banks;
    // Whether the boss showed its bar in the last step: it fights.
    bool fighting = false;
    // Which warriors have come to where they stand to fight.
    std::array<bool, 3> standing = {false, false, false};
    // Whether the camera is on its way over to the boss or back; steps it
    // has held on the boss, and steps since it last swung at all.
    bool swinging = false;
    int32_t heldOnPan = 0;
    int32_t sincePan = 1000;

private:
    std::map<uint16_t, int32_t> m_ages;
};

// Scripted blows on whichever boss it is. The sentinel takes the blows of a
// whole crew: it walks on at the crew all the fight long, and a fight as
// long as one warrior's would walk it off its court.
struct FramingBlows
{
    explicit FramingBlows(Simulation& simulation)
        : yeti(simulation), sentinel(kCrewBlows), king(simulation)
    {
    }

    void Drive(Entity& boss)
    {
        if (auto* c = dynamic_cast<CrabBossExtension*>(boss.GetExtension(CrabBossExtension::kType)))
        {
            crab.Drive(boss, *c);
        }
        else if (auto* y =
                     dynamic_cast<YetiBossExtension*>(boss.GetExtension(YetiBossExtension::kType)))
        {
            yeti.Drive(boss, *y);
        }
        else if (auto* s = dynamic_cast<SentinelBossExtension*>(
                     boss.GetExtension(SentinelBossExtension::kType)))
        {
            sentinel.Drive(boss, *s);
        }
        else if (auto* k = dynamic_cast<LittleKingBossExtension*>(
                     boss.GetExtension(LittleKingBossExtension::kType)))
        {
            king.Drive(boss, *k);
        }
    }

    CrabScript crab;
    YetiScript yeti;
    SentinelScript sentinel;
    KingScript king;
};

TEST_P(SampleBossFramingTest, TheBossAndTheCrewFightingItStayInViewAndClearOfTheHud)
{
    const BossFight& fight = BossFights()[std::get<0>(GetParam())];
    const float aspect = std::get<1>(GetParam());
    FramedFight level(fight, aspect);
    ASSERT_TRUE(level.simulation);
    ASSERT_EQ(level.crew.size(), 3u);
    FramingBlows blows(*level.simulation);
    bool came = false;
    bool fell = false;
    int32_t samples = 0;
    std::string framing;
    int32_t faults = 0;
    // Where the view's bottom showed past the floor and the water.
    std::string bare;
    int32_t bottomFaults = 0;
    // How far up, down and to each side what must show came.
    ScreenBox reach;
    for (int32_t step = 0; step < fight.seconds * kFramingStepsPerSecond && !fell; ++step)
    {
        Entity* boss = FramingBossOf(*level.simulation);
        fell = came && boss == nullptr;
        came = came || boss != nullptr;
        level.StrikeDownTheOthers(boss);
        for (size_t i = 0; i < level.scripts.size() && step >= kFramingSettle; ++i)
        {
            // On the fight's ground, short of its ends.
            const float stand = boss != nullptr ? std::clamp(FramingBossX(*boss) + fight.stands[i],
                                                             level.arena + 2.0f, level.right - 2.0f)
                                                : level.right - 2.0f;
            level.scripts[i].WalkTo(stand);
            const Entity* warrior = level.simulation->GetEntity(level.crew[i]);
            level.standing[i] =
                level.standing[i] || (boss != nullptr && warrior != nullptr &&
                                      std::fabs(warrior->GetPosition().x - stand) < 1.0f);
        }
        if (boss != nullptr)
        {
            blows.Drive(*boss);
        }
        // Twice a second while the boss fights (from its intro's end,
        // while its bar shows); not while the camera swings over to it
        // or back, nor in the second after.
        const bool panned =
            level.simulation->IsCinematic() && level.heldOnPan >= kFramingStepsPerSecond / 2;
        if (boss != nullptr && level.fighting && FramingInReach(*boss) &&
            step % (kFramingStepsPerSecond / 2) == 0 &&
            (panned || (!level.swinging && level.sincePan >= kFramingStepsPerSecond)))
        {
            ++samples;
            const std::string outside = level.Framing(*boss, reach);
            const std::string bottom = BottomPastTheFloor(*level.simulation, level.Floors());
            if (!bottom.empty() && ++bottomFaults <= 4)
            {
                bare +=
                    "at " + std::to_string(step / kFramingStepsPerSecond) + " s:" + bottom + "\n";
            }
            if (!outside.empty() && ++faults <= 4)
            {
                framing +=
                    "at " + std::to_string(step / kFramingStepsPerSecond) + " s:\n" + outside;
            }
        }
        level.Step();
    }
    EXPECT_TRUE(came) << "the boss never came";
    EXPECT_TRUE(fell) << "the boss never fell";
    EXPECT_GE(samples, 20);
    EXPECT_EQ(framing, "") << faults << " of " << samples
                           << " looks were wrong; what must show came to " << reach.Describe();
    EXPECT_EQ(bare, "") << bottomFaults << " of " << samples
                        << " looks showed the void or the water's end along the view's bottom";
}

INSTANTIATE_TEST_SUITE_P(EveryBoss, SampleBossFramingTest,
                         ::testing::Combine(::testing::Range(size_t{0}, BossFights().size()),
                                            ::testing::Values(16.0f / 9.0f, 4.0f / 3.0f)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, float>>& info)
                         {
                             std::string name = BossFights()[std::get<0>(info.param)].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + (std::get<1>(info.param) > 1.5f ? "_wide" : "_square");
                         });

} // namespace
