// The loot goblin on the fixture level: its coin drops by health change,
// its wait, flight and exit, and who spawns its coins.
#include "game/enemies/LootGoblinAIExtension.h"

#include <gtest/gtest.h>

#include "game/objects/EntityEvent.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "support/CreatureTestKit.h"

namespace
{

using namespace fjtest;

// Turns counted steps into seconds, so 300 steps read as 5 s. The timing checks hold only while
// one simulation step advances the game by this much.
constexpr float kLootGoblinAIStep = 1.0f / 60.0f;

class LootGoblinAIExtensionTest : public ::testing::Test
{
protected:
    // Has to run before a simulation is made from the kit, because the goblin's path and the
    // loaded templates come from here. The coin mode goes to the standard fixtures only; the
    // goblin itself stays host-owned.
    void Load(const formats::LootGoblinRecord& record,
              uint8_t coinMode = ReplicationMode::HostOwned)
    {
        kit.AddStandardFixtures(coinMode);
        goblin = kit.AddEntity(
            "Goblin",
            CreatureRecord(
                EntityKind::Enemy, ReplicationMode::HostOwned, FighterBody(EntityKind::Enemy), 3.0f,
                {{ExtensionType::CharacterController, VersionOnlyBody()},
                 {LootGoblinAIExtension::kType, formats::BuildLootGoblinRecord(record)}}));
        kit.Load();
    }
    // Counts the coin entities present in the level, independently of the AI's own counter, by
    // comparing template filename ids. An entity without a template counts as none, and a coin
    // outside the range of -100 to 100 would be missed.
    int32_t Coins(KitSimulation& in) const
    {
        std::vector<Entity*> found;
        in->FindEntitiesInRange(-100.0f, 100.0f, found);
        int32_t count = 0;
        for (const Entity* entity : found)
        {
            count += entity->GetTemplate() != nullptr && entity->GetTemplate()->GetFilenameId() ==
                                                             FilenameIdOf(CreatureKit::kCoin)
                         ? 1
                         : 0;
        }
        return count;
    }
    // Writes the pool directly, so health changes without a hit event and the goblin's reaction to
    // hits stays out of the coin tests.
    static void SetHealth(Entity& entity, float health)
    {
        entity.GetPools().Set(PoolId::Health, health);
    }

    CreatureKit kit;
    std::string goblin;
};

TEST_F(LootGoblinAIExtensionTest, CoinsDropOnEachChangeOfTheThresholdAndNeverWithoutOne)
{
    struct Case
    {
        const char* what;
        float threshold;
        int32_t coinsPerDrop;
        // Health after each step, from 3.0.
        std::vector<float> health;
        int32_t coins;
    };
    // In "losses add up" the loss from 3.0 grows 0.2, 0.4, 0.6 and passes 0.5 on the third step.
    // In "healing drops too" the fall to 2.0 is one drop and the rise of 0.6 another. The 2.5 and
    // 2.5625 are exact in binary, so their changes of 0.5 and 0.4375 carry no rounding error.
    const std::vector<Case> cases = {
        // One blow of 1.4 is one drop, and its remaining 0.9 no longer counts.
        {"one big blow", 0.5f, 1, {1.6f, 1.6f, 1.6f}, 1},
        // Small losses add up across steps until they reach the threshold.
        {"losses add up", 0.5f, 1, {2.8f, 2.6f, 2.4f}, 1},
        // A change of exactly the threshold is a drop; one just short is not.
        {"exactly the threshold", 0.5f, 1, {2.5f}, 1},
        {"just short of it", 0.5f, 1, {2.5625f}, 0},
        {"healing drops too", 0.5f, 1, {2.0f, 2.6f}, 2},
        {"coins per drop", 0.5f, 3, {2.4f}, 3},
        // Without a positive threshold every step would count as a drop.
        {"zero threshold", 0.0f, 1, {3.0f, 2.0f, 1.0f}, 0},
        {"negative threshold", -1.0f, 5, {3.0f, 3.0f}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs its own kit, since the threshold and coin count are part of the record
        // that is loaded.
        CreatureKit local;
        formats::LootGoblinRecord record;
        record.healthPerDrop = c.threshold;
        record.coinsPerDrop = c.coinsPerDrop;
        // Far longer than the few steps run here, so the goblin is still waiting when the coins
        // are counted.
        record.waitTime = 100.0f;
        local.AddStandardFixtures();
        const std::string path = local.AddEntity(
            "Goblin",
            CreatureRecord(
                EntityKind::Enemy, ReplicationMode::HostOwned, FighterBody(EntityKind::Enemy), 3.0f,
                {{ExtensionType::CharacterController, VersionOnlyBody()},
                 {LootGoblinAIExtension::kType, formats::BuildLootGoblinRecord(record)}}));
        local.Load();
        CharacterSimulation sim(local.enemies.characters);
        Entity* entity = sim.Spawn(path.c_str(), Vector3(20.0f, 2.0f, 0.0f));
        ASSERT_NE(entity, nullptr);
        // A step at full health comes first, so that the changes below are measured from 3.0.
        sim.Step();
        for (const float health : c.health)
        {
            SetHealth(*entity, health);
            sim.Step();
        }
        // Health stays the same in this step, so it must not add a coin.
        sim.Step();
        // The AI's counter and the coins found in the level have to agree; either alone would miss
        // a drop counted but not spawned, or the reverse.
        EXPECT_EQ(ExtensionOf<LootGoblinAIExtension>(entity)->GetCoinsDropped(), c.coins);
        EXPECT_EQ(Coins(sim), c.coins);
    }
}

TEST_F(LootGoblinAIExtensionTest, CoinsPerDropAreReadWithinACapOfAHundred)
{
    formats::LootGoblinRecord record;
    record.coinsPerDrop = 5000;
    Load(record);
    const auto* read = dynamic_cast<const LootGoblinAIExtensionTemplate*>(
        kit.Simulations()
            .Template(goblin.c_str())
            ->GetExtensionTemplate(LootGoblinAIExtension::kType));
    ASSERT_NE(read, nullptr);
    // The cap is already applied in the template, before any goblin exists.
    EXPECT_EQ(read->coinsPerDrop, LootGoblinAIExtensionTemplate::kMaxCoinsPerDrop);
    CharacterSimulation sim(kit.enemies.characters);
    Entity* entity = sim.Spawn(goblin.c_str(), Vector3(20.0f, 2.0f, 0.0f));
    ASSERT_NE(entity, nullptr);
    sim.Step();
    SetHealth(*entity, 1.0f);
    sim.Step();
    // One change from 3.0 to 1.0 is one drop. The literal pins the cap's value, which the
    // comparison with the constant above leaves open.
    EXPECT_EQ(ExtensionOf<LootGoblinAIExtension>(entity)->GetCoinsDropped(), 100);
}

TEST_F(LootGoblinAIExtensionTest, ItWaitsFleesTeleportsAndIsRemovedOnTime)
{
    Load(formats::LootGoblinRecord{});
    CharacterSimulation sim(kit.enemies.characters);
    Entity* entity = sim.Spawn(goblin.c_str(), Vector3(20.0f, 2.0f, 0.0f));
    ASSERT_NE(entity, nullptr);
    // Kept because the entity pointer must not be used once the goblin has been removed.
    const uint16_t id = entity->GetId();
    sim.Step();
    auto* ai = ExtensionOf<LootGoblinAIExtension>(entity);
    using Mode = LootGoblinAIExtension::Mode;
    // Mode time counts from the first update; it flees once it exceeds 5 s.
    int32_t steps = 1;
    // The count starts at 1 for the step already made above. The limit ends the loop if the mode
    // never changes.
    for (; ai->GetMode() == Mode::Waiting && steps < 1000; ++steps)
    {
        sim.Step();
    }
    // 5 s are 300 steps, and the tolerance allows two steps either way.
    EXPECT_NEAR(steps * kLootGoblinAIStep, 5.0f, 2.5f * kLootGoblinAIStep);
    // Fleeing, it runs to a point away from it.
    const Vector3 start = entity->GetPosition();
    sim.Step(30);
    EXPECT_EQ(ai->GetStateMachine().GetCurrentId(), AIStateId::MoveToPosition);
    const Vector3 moved = entity->GetPosition();
    EXPECT_NE(moved.x - start.x + moved.y - start.y, 0.0f);
    steps = 0;
    for (; ai->GetMode() == Mode::Fleeing && steps < 2000; ++steps)
    {
        sim.Step();
    }
    // The 31 are the 30 steps run above and the one that ended the wait; 12 s are 720 steps in
    // all.
    EXPECT_NEAR((steps + 31) * kLootGoblinAIStep, 12.0f, 2.5f * kLootGoblinAIStep);
    // The mode changes first; the teleport state is expected one step later, and that step is the
    // 1 the next count starts from.
    sim.Step();
    EXPECT_TRUE(entity->IsInState(LootGoblinTeleport::kId));
    steps = 1;
    // Looks the goblin up by id each time, so its removal shows as null.
    for (; sim->GetEntity(id) != nullptr && steps < 1000; ++steps)
    {
        sim.Step();
    }
    EXPECT_EQ(sim->GetEntity(id), nullptr);
    EXPECT_NEAR(steps * kLootGoblinAIStep, 2.0f, 3.5f * kLootGoblinAIStep);
}

TEST_F(LootGoblinAIExtensionTest, AHitDisturbsAWaitingGoblinAndTargetEventsAreIgnored)
{
    Load(formats::LootGoblinRecord{});
    CharacterSimulation sim(kit.enemies.characters);
    Entity* player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(18.0f, 2.0f, 0.0f));
    Entity* entity = sim.Spawn(goblin.c_str(), Vector3(20.0f, 2.0f, 0.0f));
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(player, nullptr);
    // Ten steps are far below the 5 s wait, so a later change to Fleeing can only come from the
    // hit.
    sim.Step(10);
    auto* ai = ExtensionOf<LootGoblinAIExtension>(entity);
    entity->QueueEvent(MakeEntityEvent<EntityEventTarget>(entity->GetId(), player->GetId()));
    sim.Step();
    EXPECT_EQ(ai->GetTargetId(), 0);
    EXPECT_EQ(ai->GetMode(), LootGoblinAIExtension::Mode::Waiting);
    // The damage list is empty: the hit itself disturbs the goblin, not a loss of health.
    entity->QueueEvent(
        MakeEntityEvent<EntityEventHit>(player->GetId(), uint8_t(1), DamageList(), 0));
    sim.Step();
    EXPECT_EQ(ai->GetMode(), LootGoblinAIExtension::Mode::Fleeing);
    // Mode time restarts with the change of mode; without that it would already stand at more than
    // ten steps.
    EXPECT_LT(ai->GetModeTime(), 3.0f * kLootGoblinAIStep);
    // It picked a flee point away from itself (on walkable floor in view).
    const Vector3 flee = ai->GetFleePoint();
    const Vector3& at = entity->GetPosition();
    // Compares squares to avoid a root: the flee point must be more than 3 units away.
    EXPECT_GT((flee.x - at.x) * (flee.x - at.x) + (flee.y - at.y) * (flee.y - at.y), 3.0f * 3.0f);
}

TEST_F(LootGoblinAIExtensionTest, CoinsAreTheHostsUnlessEveryPeerSpawnsItsOwn)
{
    // A shared coin is the host's to spawn too: a client that dropped its own
    // would hand out coins the host never dropped.
    for (const uint8_t coinMode :
         {ReplicationMode::HostOwned, ReplicationMode::Shared, ReplicationMode::Local})
    {
        SCOPED_TRACE(coinMode);
        CreatureKit local;
        local.AddStandardFixtures(coinMode);
        formats::LootGoblinRecord record;
        record.waitTime = 100.0f;
        const std::string path = local.AddEntity(
            "Goblin",
            CreatureRecord(
                EntityKind::Enemy, ReplicationMode::HostOwned, FighterBody(EntityKind::Enemy), 3.0f,
                {{ExtensionType::CharacterController, VersionOnlyBody()},
                 {LootGoblinAIExtension::kType, formats::BuildLootGoblinRecord(record)}}));
        local.Load();
        // Two separate simulations of the same level, the host as 0 and the client as 1, each with
        // its own copy of the goblin.
        CharacterSimulation host(local.enemies.characters, 0);
        CharacterSimulation client(local.enemies.characters, 1);
        const EntityTemplate* goblinTemplate = local.Simulations().Template(path.c_str());
        Entity* onHost = host->GetEntityManager().CreateEntity(0, 5, goblinTemplate,
                                                               Vector3(20.0f, 2.0f, 0.0f), 0);
        Entity* onClient = client->GetEntityManager().CreateEntity(0, 5, goblinTemplate,
                                                                   Vector3(20.0f, 2.0f, 0.0f), 0);
        ASSERT_NE(onHost, nullptr);
        ASSERT_NE(onClient, nullptr);
        host.Step();
        client.Step();
        // Both copies lose the same health, so each side has cause for one drop and only the
        // coin's mode decides who spawns it.
        SetHealth(*onHost, 1.0f);
        SetHealth(*onClient, 1.0f);
        host.Step();
        client.Step();
        EXPECT_EQ(Coins(host), 1);
        EXPECT_EQ(Coins(client), coinMode == ReplicationMode::Local ? 1 : 0);
    }
}

} // namespace
