// The enemies of the sample data on the real simulation, led by their own
// AIs: a wave of each line-up spawns beside two warriors driven by a script
// (walk to the nearest enemy, change to its lane, strike when near), fights
// them (the warriors lose health to the enemies' moves, and the brute's
// quake is played as an attack pattern) and falls; the crab boss rises,
// takes a warrior's real blow, goes through its four phases under scripted
// hits (dropping its blockers for each wave), dies and removes itself.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Rng.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboState.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GroupTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/GameCamera.h"
#include "sample/SampleFraming.h"
#include "sample/SampleWorld.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr int32_t kSampleEnemiesButtonStrike = 5; // X
constexpr int32_t kSampleEnemiesStepsPerSecond = 60;
constexpr int32_t kSampleEnemiesDamageEdge = 10;
constexpr int32_t kDamageBlunt = 11;

using SampleEnemiesTest = SampleDataTest;

// How many attack patterns the simulation has started.
const GroupTemplate* GroupOf(const char* path)
{
    return static_cast<const GroupTemplate*>(
        SampleData::Loader().GetTemplate(TemplateType::Group, SampleData::IdOf(path)));
}

TEST_F(SampleEnemiesTest, EachLineUpSpawnsFightsTheWarriorsAndFalls)
{
    for (const char* groupPath : {sample::RaidersGroupPath(), sample::BrutesGroupPath()})
    {
        SCOPED_TRACE(groupPath);
        SampleWorld world;
        Entity* axe =
            world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {12.0f, 2.0f, 0.0f});
        Entity* shield = world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Shield.Entity",
                                           {11.0f, 4.0f, 0.0f});
        ASSERT_NE(axe, nullptr);
        ASSERT_NE(shield, nullptr);
        const std::vector<uint16_t> warriors = {axe->GetId(), shield->GetId()};
        ASSERT_TRUE(world.Settle(*axe));
        ASSERT_TRUE(world.Settle(*shield));

        const GroupTemplate* group = GroupOf(groupPath);
        ASSERT_NE(group, nullptr);
        Rng rng(41);
        std::vector<const EntityTemplate*> lineUp;
        group->CollectSpawns(world.voyage.difficulty, 0, 2, rng, lineUp);
        ASSERT_GE(lineUp.size(), 2u);
        std::vector<uint16_t> enemies;
        std::set<uint16_t> melee;
        for (size_t i = 0; i < lineUp.size(); ++i)
        {
            uint16_t id = 0;
            Entity* enemy = nullptr;
            const Vector3 at(19.0f + 1.5f * static_cast<float>(i), 2.0f * static_cast<float>(i % 4),
                             0.0f);
            ASSERT_TRUE(world->SpawnEntityGet(id, lineUp[i], at, enemy));
            enemies.push_back(id);
            if (lineUp[i]->GetExtensionTemplate(ExtensionType::MeleeAI) != nullptr)
            {
                melee.insert(id);
            }
        }
        ASSERT_FALSE(melee.empty());

        ScriptedWarrior axeScript(*world, warriors[0], 1.4f);
        ScriptedWarrior shieldScript(*world, warriors[1], 1.2f);
        float lowestWarrior = 1.0f;
        const uint32_t patternsBefore = PatternsStarted(*world);
        int32_t step = 0;
        auto anyLeft = [&]
        {
            return std::any_of(enemies.begin(), enemies.end(),
                               [&](uint16_t id) { return world->GetEntity(id) != nullptr; });
        };
        // How each enemy was last seen: knocked off the ground (it fell
        // below the floor) or not.
        std::map<uint16_t, bool> fell;
        for (; step < 150 * kSampleEnemiesStepsPerSecond && anyLeft(); ++step)
        {
            for (uint16_t id : enemies)
            {
                if (const Entity* e = world->GetEntity(id))
                {
                    fell[id] = e->GetPosition().z < -2.0f;
                }
            }
            axeScript.Drive(enemies);
            shieldScript.Drive(enemies);
            world.Step();
            for (uint16_t id : warriors)
            {
                if (const Entity* warrior = world->GetEntity(id))
                {
                    lowestWarrior = std::min(lowestWarrior,
                                             HealthOf(*warrior) /
                                                 warrior->GetStats().Get(StatId::MaxHealth, 1.0f));
                }
            }
        }
        // On failure: who is left, where, how hurt, in which state.
        std::string standing;
        for (uint16_t id : enemies)
        {
            if (const Entity* e = world->GetEntity(id))
            {
                standing +=
                    " enemy " + std::to_string(id) + " at x " + std::to_string(e->GetPosition().x) +
                    " lane " + std::to_string(e->GetLane()) + " health " +
                    std::to_string(HealthOf(*e)) + " state " + std::to_string(StateOf(*e)) + ";";
            }
        }
        EXPECT_FALSE(anyLeft()) << "the wave still stands after "
                                << step / kSampleEnemiesStepsPerSecond << " s:" << standing;
        // The enemies fought back.
        EXPECT_LT(lowestWarrior, 1.0f);
        // Every foot soldier fell to the warriors' blows or was knocked off
        // the ground (an archer may have walked off once it shot its
        // arrows).
        const std::set<uint16_t> killed(world.listener.kills.begin(), world.listener.kills.end());
        EXPECT_FALSE(killed.empty());
        size_t beaten = world.listener.kills.size();
        for (uint16_t id : melee)
        {
            beaten += fell[id] ? 1 : 0;
        }
        EXPECT_GE(beaten, melee.size());
        for (uint16_t killer : killed)
        {
            EXPECT_TRUE(killer == warriors[0] || killer == warriors[1]) << killer;
        }
        if (std::string(groupPath) == sample::BrutesGroupPath())
        {
            EXPECT_GT(PatternsStarted(*world), patternsBefore) << "the brute never pounded";
        }
    }
}

// How many entities of the template stand anywhere along the level.
size_t CountOf(SampleWorld& world, const char* path)
{
    const uint32_t id = SampleData::IdOf(path);
    std::vector<Entity*> found;
    world->FindEntitiesInRange(-1000.0f, 1000.0f, found);
    return static_cast<size_t>(std::count_if(
        found.begin(), found.end(),
        [&](const Entity* e) { return e != nullptr && e->GetTemplate()->GetFilenameId() == id; }));
}

// The crab on the right of the ground, across the four lanes (0 to 6 deep),
// and a warrior of `fighter` in lane 1 in front of its body; the crab's
// intro played and its limbs risen, at full health.
void WarriorBeforeTheRisenCrab(SampleWorld& world, const char* fighter, Entity*& warrior,
                               Entity*& crab, CrabBossExtension*& boss)
{
    warrior = world.SpawnPlayer(fighter, {30.4f, 2.0f, 0.0f});
    ASSERT_NE(warrior, nullptr);
    ASSERT_TRUE(world.Settle(*warrior));
    crab = world.Spawn(sample::CrabBossPath(), {34.0f, 3.0f, 0.0f});
    ASSERT_NE(crab, nullptr);
    boss = dynamic_cast<CrabBossExtension*>(crab->GetExtension(CrabBossExtension::kType));
    ASSERT_NE(boss, nullptr);
    EXPECT_FALSE(boss->IsActive());
    for (int32_t i = 0; i < 5 * kSampleEnemiesStepsPerSecond && !boss->IsActive(); ++i)
    {
        world.Step();
    }
    ASSERT_TRUE(boss->IsActive());
    world.Step(2);
    ASSERT_FLOAT_EQ(world.listener.bossHealth, 100.0f);
}

TEST_F(SampleEnemiesTest, TheCrabRisesTakesABlowGoesThroughItsPhasesAndLeaves)
{
    SampleWorld world;
    Entity* axe = nullptr;
    Entity* crab = nullptr;
    CrabBossExtension* boss = nullptr;
    ASSERT_NO_FATAL_FAILURE(WarriorBeforeTheRisenCrab(
        world, "DATA:Entities\\Players\\Rundak01_Axe.Entity", axe, crab, boss));
    const uint16_t crabId = crab->GetId();

    // A real blow of the axe (edge damage) lands on the body.
    Hold(*axe, kSampleEnemiesButtonStrike);
    world.Step();
    Release(*axe, kSampleEnemiesButtonStrike);
    world.Step(kSampleEnemiesStepsPerSecond);
    EXPECT_LT(world.listener.bossHealth, 100.0f) << "the axe's blow missed the crab";
    // A blunt blow hurts it not at all.
    const float before = world.listener.bossHealth;
    HitBody(*crab, 1, 5.0f, kDamageBlunt);
    world.Step(2);
    EXPECT_FLOAT_EQ(world.listener.bossHealth, before) << "blunt blows hurt the crab";

    // Scripted hits on the body, one every half second while it waits to
    // strike (state 3), so that each wave plays out and its blockers are
    // taken away before the next.
    std::set<int32_t> phases;
    size_t mostBlockers = 0;
    int32_t sinceHit = 0;
    for (int32_t i = 0;
         i < 120 * kSampleEnemiesStepsPerSecond && world->GetEntity(crabId) != nullptr; ++i)
    {
        Entity* still = world->GetEntity(crabId);
        if (!still->IsDead() && boss->GetState() == 3 &&
            ++sinceHit >= kSampleEnemiesStepsPerSecond / 2)
        {
            sinceHit = 0;
            HitBody(*still, 1, 1.0f, kSampleEnemiesDamageEdge);
        }
        world.Step();
        if (world->GetEntity(crabId) != nullptr)
        {
            phases.insert(boss->GetPhase());
        }
        mostBlockers = std::max(mostBlockers, CountOf(world, sample::CrabBlockerPath()));
    }
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mostBlockers, 2u) << "each wave drops two blockers";
    // Dead, it played its death and removed itself.
    EXPECT_EQ(world->GetEntity(crabId), nullptr);
}

// Whatever is struck, a fighter or a foe, flashes white for a moment and
// takes on no colour: a struck raider is never mistaken for the red axe
// fighter, nor a struck fighter for another. Every puppet update of its
// figure in the second after the blow keeps an even tint, and one lays the
// white overlay over it.
TEST_F(SampleEnemiesTest, AStruckFighterOrFoeFlashesWhiteAndTakesOnNoColour)
{
    for (const char* path :
         {"DATA:Entities\\Players\\Rundak01_Axe.Entity",
          "DATA:Entities\\Players\\Rundak01_Shield.Entity", sample::GruntPath(),
          sample::BrutePath(), sample::ArcherPath(), sample::LittleKingFootmanPath(),
          sample::kRuinBatPath, sample::kShamanPath})
    {
        SCOPED_TRACE(path);
        SampleWorld world;
        world.keepCommands = true;
        Entity* struck = world.Spawn(path, Vector3(20.0f, 2.0f, 1.0f));
        ASSERT_NE(struck, nullptr);
        world.Step(kSampleEnemiesStepsPerSecond);
        const auto* visuals =
            dynamic_cast<const VisualsExtension*>(struck->GetExtension(ExtensionType::Visuals));
        ASSERT_NE(visuals, nullptr);
        const ObjectId figure = visuals->GetPuppetId();
        world.buffer.Clear();
        HitBody(*struck, 1, 0.1f, kSampleEnemiesDamageEdge);
        world.Step(kSampleEnemiesStepsPerSecond);
        int32_t flashes = 0;
        int32_t updates = 0;
        for (const fjtest::RecordedCommand& sent : world.buffer.Named("UpdatePuppetMessage"))
        {
            if (sent.id != figure)
            {
                continue;
            }
            ++updates;
            const Color& tint = sent.color;
            EXPECT_NEAR(tint.r, tint.g, 0.02f);
            EXPECT_NEAR(tint.g, tint.b, 0.02f);
            const Color& overlay = sent.color2;
            if (overlay.a > 0.3f)
            {
                ++flashes;
                EXPECT_GT(std::min({overlay.r, overlay.g, overlay.b}), 0.95f) << "not white";
            }
        }
        EXPECT_GT(updates, 0) << "the figure never moved";
        EXPECT_GT(flashes, 0) << "no flash";
    }
}

// Every class's own blow hurts a boss: the bosses shrug off blunt blows (the
// foes' clubs and slams), so a class that dealt only those could never win.
TEST_F(SampleEnemiesTest, EveryClassesBlowHurtsTheCrab)
{
    for (const char* fighter : {"DATA:Entities\\Players\\Rundak01_Shield.Entity",
                                "DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                                "DATA:Entities\\Players\\Rundak01_Bow.Entity"})
    {
        SCOPED_TRACE(fighter);
        SampleWorld world;
        Entity* warrior = nullptr;
        Entity* crab = nullptr;
        CrabBossExtension* boss = nullptr;
        ASSERT_NO_FATAL_FAILURE(WarriorBeforeTheRisenCrab(world, fighter, warrior, crab, boss));
        for (int32_t blow = 0; blow < 3 && world.listener.bossHealth >= 100.0f; ++blow)
        {
            Hold(*warrior, kSampleEnemiesButtonStrike);
            world.Step();
            Release(*warrior, kSampleEnemiesButtonStrike);
            world.Step(kSampleEnemiesStepsPerSecond);
        }
        EXPECT_LT(world.listener.bossHealth, 100.0f) << "the class's blows never hurt the crab";
    }
}

// The brute always opens with its ground pound; the quake it starts is an
// attack pattern, played where the brute stands, whose blows land on a
// warrior standing still beside it.
TEST_F(SampleEnemiesTest, TheBrutesQuakeHurtsAWarriorBesideIt)
{
    SampleWorld world;
    Entity* shield =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Shield.Entity", {18.0f, 2.0f, 0.0f});
    ASSERT_NE(shield, nullptr);
    ASSERT_TRUE(world.Settle(*shield));
    const uint16_t shieldId = shield->GetId();
    Entity* brute = world.Spawn(sample::BrutePath(), {21.0f, 2.0f, 0.0f});
    ASSERT_NE(brute, nullptr);
    const uint32_t before = PatternsStarted(*world);
    int32_t step = 0;
    for (; step < 20 * kSampleEnemiesStepsPerSecond && PatternsStarted(*world) == before; ++step)
    {
        world.Step();
    }
    ASSERT_GT(PatternsStarted(*world), before) << "the brute never pounded";
    const Entity* warrior = world->GetEntity(shieldId);
    ASSERT_NE(warrior, nullptr);
    const float health = HealthOf(*warrior);
    float lowest = health;
    for (int32_t i = 0; i < kSampleEnemiesStepsPerSecond; ++i)
    {
        world.Step();
        lowest = std::min(lowest, HealthOf(*world->GetEntity(shieldId)));
    }
    EXPECT_LT(lowest, health) << "the quake missed a warrior "
                              << std::fabs(warrior->GetPosition().x - brute->GetPosition().x)
                              << " away";
}

// A foot soldier spills coins where it falls, and what a grunt and a brute
// spill pays for the cheapest thing the smith sells, in coins alone (a crew
// home from its first voyage holds no treasure to spare): a crew that beats
// a raid can buy something at home.
TEST_F(SampleEnemiesTest, FallenSoldiersSpillCoinsThatPayForTheSmithsCheapestThing)
{
    SampleWorld world;
    float x = 20.0f;
    for (const char* path : {sample::GruntPath(), sample::BrutePath()})
    {
        SCOPED_TRACE(path);
        const size_t before = CountOf(world, sample::CoinPath());
        Entity* soldier = world.Spawn(path, {x, 2.0f, 0.0f});
        ASSERT_NE(soldier, nullptr);
        ASSERT_TRUE(world.Settle(*soldier));
        soldier->Kill();
        world.Step(kSampleEnemiesStepsPerSecond);
        EXPECT_GT(CountOf(world, sample::CoinPath()), before) << "it spilled no coin";
        x += 10.0f;
    }
    const int32_t spilled = static_cast<int32_t>(CountOf(world, sample::CoinPath()));

    int32_t cheapest = -1;
    for (const sample::EquipmentEntry& entry : sample::Equipment())
    {
        const auto* item = static_cast<const EquipmentTemplate*>(SampleData::Loader().GetTemplate(
            TemplateType::Equipment, SampleData::IdOf(entry.path)));
        ASSERT_NE(item, nullptr) << entry.path;
        // The first price is paid in treasures, the second in coins.
        if (item->storeFlag != 0 && item->price == 0 &&
            (cheapest < 0 || item->secondPrice < cheapest))
        {
            cheapest = item->secondPrice;
        }
    }
    ASSERT_GE(cheapest, 0) << "the smith sells nothing for coins alone";
    EXPECT_LE(cheapest, spilled);
}

// A wounded grunt's bar, over it where the game draws it: over its head
// while it stands; clear of the players' panels along the top of the view
// when it leaps high over the lanes, as a grunt that drops into a fight
// does; and, once it is knocked off its feet, over it where it lies rather
// than a body's height above the ground.
TEST_F(SampleEnemiesTest, AFoesBarFollowsItsBodyAndKeepsClearOfThePlayersPanels)
{
    SampleWorld world;
    ASSERT_NE(world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {18.0f, 2.0f, 0.0f}),
              nullptr);
    Entity* grunt = world.Spawn(sample::GruntPath(), {21.0f, 4.0f, 0.0f});
    ASSERT_NE(grunt, nullptr);
    ASSERT_TRUE(world.Settle(*grunt));
    const uint16_t gruntId = grunt->GetId();
    grunt->GetPools().Set(PoolId::Health, 0.5f * grunt->GetStats().Get(StatId::MaxHealth, 1.0f));
    const uint32_t barPuppet = SampleData::IdOf("DATA:Puppets/UI/ENEMY_HEALTHBAR2.PUPPET");
    ObjectId bar;
    // Where the bar's last placement put it, and where the grunt stood.
    const auto step = [&](Vector3& anchor)
    {
        world.Step();
        bool placed = false;
        for (const fjtest::RecordedCommand& command : world.buffer.Commands())
        {
            if (command.name == "SpawnPuppetMessage" && command.resource == barPuppet)
            {
                bar = command.id;
            }
            if ((command.name == "SpawnPuppetMessage" || command.name == "UpdatePuppetMessage") &&
                bar.IsValid() && command.id == bar)
            {
                anchor = Vector3(command.transform.m[12], command.transform.m[13],
                                 command.transform.m[14]);
                placed = true;
            }
        }
        return placed;
    };
    Vector3 anchor;
    for (int32_t i = 0; i < 10; ++i)
    {
        step(anchor);
    }
    ASSERT_TRUE(bar.IsValid()) << "no bar over the wounded grunt";
    grunt = world->GetEntity(gruntId);
    ASSERT_NE(grunt, nullptr);
    const float standing = anchor.z - grunt->GetPosition().z;
    EXPECT_GT(standing, 1.5f) << "the bar is not over the standing grunt's head";

    // High over the lanes: the bar (a metre wide, a tenth high) stays below
    // every player's panel, however high the grunt is.
    const float aspect = world->GetCamera()->GetRecord().GetViewportAspect();
    const std::vector<CoveredBox>& hud = HudInAFight(aspect);
    for (const float height : {2.0f, 4.0f, 7.0f, 12.0f})
    {
        SCOPED_TRACE("the grunt " + std::to_string(height) + " m up");
        grunt = world->GetEntity(gruntId);
        ASSERT_NE(grunt, nullptr);
        grunt->SetPosition(Vector3(grunt->GetPosition().x, 4.0f, height));
        ASSERT_TRUE(step(anchor));
        const ScreenBox box = ProjectBox(*world, anchor - Vector3(0.55f, 0.0f, 0.12f),
                                         anchor + Vector3(0.55f, 0.0f, 0.12f));
        for (const CoveredBox& covered : hud)
        {
            EXPECT_FALSE(box.Overlaps(covered.box))
                << "the bar " << box.Describe() << " under " << covered.what << " "
                << covered.box.Describe();
        }
    }
    // Down on the ground.
    grunt = world->GetEntity(gruntId);
    ASSERT_NE(grunt, nullptr);
    grunt->SetPosition(Vector3(grunt->GetPosition().x, 4.0f, 0.3f));
    ASSERT_TRUE(world.Settle(*grunt));
    grunt->RequestState(CharacterStateId::KnockDown, 0.0f);
    bool lay = false;
    for (int32_t i = 0; i < 2 * kSampleEnemiesStepsPerSecond; ++i)
    {
        ASSERT_TRUE(step(anchor));
        grunt = world->GetEntity(gruntId);
        ASSERT_NE(grunt, nullptr);
        if (!grunt->IsInState(CharacterStateId::KnockDown))
        {
            break;
        }
        // The bar is placed before the step's state change: from the step
        // after it fell.
        const float over = anchor.z - grunt->GetPosition().z;
        if (i > 0)
        {
            EXPECT_LT(over, 1.2f) << "a body's height over the felled grunt at step " << i;
            EXPECT_GT(over, 0.5f) << "on the felled grunt at step " << i;
            lay = true;
        }
    }
    EXPECT_TRUE(lay) << "the grunt was never knocked down";
}

} // namespace
