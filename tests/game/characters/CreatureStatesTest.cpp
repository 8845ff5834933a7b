/*
 * Spawns creatures into a stepped simulation and checks what their wake, teleport, flight and
 * attack states do to position, facing, animation, random draws and strike counts. The fixture
 * writes small entity files into a kit, loads them and opens the simulation on them, so a test
 * starts by spawning. Tests then set up a state through FindState, request it, and count steps of
 * one sixtieth of a second. The bat's AI is a small double defined here, which supplies the tuning
 * and registers the states that the tests look up.
 */
#include "game/characters/CreatureStates.h"

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "core/Rng.h"
#include "formats/InteractionWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/VisualsExtension.h"
#include "game/characters/WakeExtension.h"
#include "game/objects/HashedNames.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/AreaAttack.h"
#include "support/CharacterTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// The fixture adds these files under names such as "Entities/Riser.entity"; a path here must match
// an added file, or the spawn has nothing to load.
constexpr const char* kRiser = "DATA:Entities\\Riser.entity";
constexpr const char* kQuickRiser = "DATA:Entities\\QuickRiser.entity";
constexpr const char* kCoinRiser = "DATA:Entities\\CoinRiser.entity";
constexpr const char* kBat = "DATA:Entities\\Bat.entity";

// The bat AI as far as its states use it (type 217): fixed tuning, and the
// bat's body placed where the states say. It also registers the teleport.
class KitBat : public EntityExtension, public BatAIHooks
{
public:
    KitBat(Entity* entity, const EntityExtensionTemplate* t, const AreaAttackDescription* strike)
        : EntityExtension(BatFly::kBatAIType, entity, t)
    {
        // The strike belongs to the template, and the bat only points to it, so the template has
        // to outlive its bats.
        tuning.strike = strike;
        tuning.hoverSpeed = 1.2f;
        // The tests depend on these numbers: 6.0 a second is 0.1 per step, and a strike delay of
        // 0.2 s is 12 steps.
        tuning.chaseSpeed = 6.0f;
        tuning.flightHeight = 2.0f;
        tuning.strikeDelay = 0.2f;
        tuning.attackDuration = 0.5f;
    }
    const Tuning& GetBatTuning() const override { return tuning; }
    void SetPosition(const Vector3& position) override { GetEntity()->SetPosition(position); }
    Tuning tuning;
};

class KitBatTemplate : public EntityExtensionTemplate
{
public:
    KitBatTemplate() : EntityExtensionTemplate(BatFly::kBatAIType) { strike.Intern(); }
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<KitBat>(&entity, this, &strike));
    }
    // Creating the states goes through the registered creators, so the fixture has to register
    // those before a bat is spawned.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override
    {
        for (const int32_t id :
             {CharacterStateId::BatFly, CharacterStateId::BatAttack, CharacterStateId::Teleport})
        {
            machine.AddState(CreateCharacterState(id, entity));
        }
    }
    // Reads past the one integer in the record and drops it; the tuning is set in the KitBat
    // constructor instead.
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitBatTemplate>();
    }
    AreaAttackDescription strike;
};

// Dereferences the cast without a check, so pass only entities that have a visuals extension.
VisualsExtension& CreatureStatesVisualsOf(const Entity& entity)
{
    return *dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
}

// Member order matters. The scoped registrations are constructed before the constructor body loads
// the kit, and since members are destroyed in reverse, they are undone only after the simulation
// and the kit are gone.
class CreatureStatesTest : public ::testing::Test
{
protected:
    // Registered by the constructor, put back after the test.
    ScopedCharacterStateCreators m_creators{CharacterStateId::Teleport, CharacterStateId::BatFly,
                                            CharacterStateId::BatAttack};
    CreatureStatesTest()
    {
        RegisterCreatureStateCreators();
        const Bytes visuals = BuildVisualsTemplate(VisualsTemplateRecord{});
        WakeRecord rise;
        // Two units below the spawn point: a riser spawned at z 1 starts its climb at z -1.
        rise.offsetZ = -2.0f;
        rise.facingMode = 0;
        AddWake("Riser", rise, visuals);
        WakeRecord quick;
        quick.duration = 0.0f;
        AddWake("QuickRiser", quick, visuals);
        WakeRecord coin;
        // Mode 2 picks the facing at random, while mode 0 above gives a fixed one;
        // RandomFacingTakesOneDraw compares the two.
        coin.facingMode = 2;
        AddWake("CoinRiser", coin, visuals);
        EntityRecord bat;
        bat.kind = EntityKind::Enemy;
        bat.extensions = {{ExtensionType::Visuals, visuals},
                          {static_cast<uint8_t>(BatFly::kBatAIType), StandInBody(0)}};
        kit.Add("Entities/Bat.entity", BuildEntityFile(bat));
        // Files must be added before this call, and the simulation is opened on the loaded kit.
        kit.Load();
        sim.Open(kit.kit);
    }
    // The wake entities share the same visuals and differ only in their wake record, so a
    // difference in behaviour comes from that record.
    void AddWake(const std::string& name, const WakeRecord& wake, const Bytes& visuals)
    {
        EntityRecord record;
        record.replicationMode = ReplicationMode::HostOwned;
        record.extensions = {{ExtensionType::Visuals, visuals},
                             {ExtensionType::Wake, BuildWakeBody(wake)}};
        kit.Add("Entities/" + name + ".entity", BuildEntityFile(record));
    }
    // Valid only while the entity has a Wake state; the result of FindState is dereferenced
    // unchecked.
    Wake& WakeOf(const Entity& entity)
    {
        return *static_cast<Wake*>(entity.FindState(CharacterStateId::Wake));
    }

    ScopedExtensionTemplate visualsKind{ExtensionType::Visuals,
                                        GetVisualsExtensionTemplateCreator()};
    ScopedExtensionTemplate wakeKind{ExtensionType::Wake, &CreateWakeExtensionTemplate};
    ScopedExtensionTemplate batKind{BatFly::kBatAIType, &KitBatTemplate::Create};
    CharacterKit kit;
    CharacterSimulation sim;
};

TEST_F(CreatureStatesTest, WakeRisesAlongItsPathAndIsReplaced)
{
    const Vector3 spawn(20.0f, 0.0f, 1.0f);
    Entity* riser = sim.Spawn(kRiser, spawn);
    ASSERT_NE(riser, nullptr);
    // The replacement takes over the same id, so later checks look the entity up by id and not
    // through the old pointer.
    const uint16_t id = riser->GetId();
    WakeOf(*riser).SetReplacementTemplate(kit.Template(kBat));
    sim.Step();
    EXPECT_EQ(StateOf(*riser), CharacterStateId::Wake);
    EXPECT_TRUE(CreatureStatesVisualsOf(*riser).GetFacingLeft());
    EXPECT_EQ(CreatureStatesVisualsOf(*riser).GetAnimation(), HashName("Emerge"));
    EXPECT_EQ(WakeOf(*riser).GetEnd(), Vector3(20.0f, 0.0f, -1.0f));
    // Linear from two below the spawn point back to it.
    sim.Step(29);
    EXPECT_NEAR(riser->GetPosition().z, 0.0f, 0.02f);
    sim.Step(29);
    // 59 steps have run by now, so the riser is one step short of the top: -1 + 2 * 59 / 60 is
    // about 0.967.
    EXPECT_NEAR(riser->GetPosition().z, 1.0f - 2.0f / 60.0f, 0.02f);
    EXPECT_EQ(sim->GetEntity(id)->GetTemplate(), riser->GetTemplate());
    sim.Step(2);
    // The bat it brought in stands in its place, facing as the wake did.
    const Entity* bat = sim->GetEntity(id);
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->GetTemplate(), kit.Template(kBat));
    EXPECT_TRUE(CreatureStatesVisualsOf(*bat).GetFacingLeft());
}

TEST_F(CreatureStatesTest, ZeroDurationEndsAtOnceAndNoReplacementRemoves)
{
    Entity* quick = sim.Spawn(kQuickRiser, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(quick, nullptr);
    const uint16_t id = quick->GetId();
    // Without a replacement template the finished wake removes its entity, so the lookup by id
    // gives null.
    sim.Step(3);
    EXPECT_EQ(sim->GetEntity(id), nullptr);

    // With a replacement the first update already replaces it.
    quick = sim.Spawn(kQuickRiser, Vector3(20.0f, 0.0f, 0.0f));
    const uint16_t second = quick->GetId();
    // Has to be set before the next step, because a wake of zero duration ends in its first
    // update.
    WakeOf(*quick).SetReplacementTemplate(kit.Template(SimulationKit::kGrunt));
    sim.Step(2);
    ASSERT_NE(sim->GetEntity(second), nullptr);
    EXPECT_EQ(sim->GetEntity(second)->GetTemplate(), kit.Template(SimulationKit::kGrunt));
}

TEST_F(CreatureStatesTest, RandomFacingTakesOneDraw)
{
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // A reference, so seeding it reseeds the simulation's own generator.
        Rng& rng = sim->GetContext().rng;
        // A fixed facing draws nothing...
        rng.Seed(seed);
        Entity* riser = sim.Spawn(kRiser, Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_NE(riser, nullptr);
        sim.Step();
        // A copy, taken after the fixed-facing run. The coin run starts from the same seed, so
        // this copy stands where that run makes its extra draw and can predict it.
        Rng fixed = rng;
        sim->RemoveEntity(riser->GetId());
        sim.Step();
        // ...a random one draws once and faces left on an even draw.
        rng.Seed(seed);
        Entity* coin = sim.Spawn(kCoinRiser, Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_NE(coin, nullptr);
        sim.Step();
        const int draw = fixed.Next();
        EXPECT_EQ(CreatureStatesVisualsOf(*coin).GetFacingLeft(), draw % 2 == 0);
        // The copy has now made the one draw as well, so both generators must agree on the next
        // number. A second draw in the state would put them out of step.
        EXPECT_EQ(rng.Next(), fixed.Next());
        sim->RemoveEntity(coin->GetId());
        sim.Step();
    }
}

TEST_F(CreatureStatesTest, TeleportArrivesAfterAQuarterSecond)
{
    Entity* bat = sim.Spawn(kBat, Vector3(20.0f, 0.0f, 2.0f));
    ASSERT_NE(bat, nullptr);
    sim.Step();
    auto* teleport = static_cast<Teleport*>(bat->FindState(CharacterStateId::Teleport));
    ASSERT_NE(teleport, nullptr);
    teleport->SetDestination(Vector3(26.0f, 4.0f, 2.0f));
    // Lanes lie two units apart in y, so y 4 is lane 2.
    EXPECT_EQ(teleport->GetDestinationLane(), 2);
    bat->RequestState(CharacterStateId::Teleport, 0.05f);
    // Entered and updated once in this step: 15 updates make 0.25 s.
    sim.Step();
    EXPECT_EQ(CreatureStatesVisualsOf(*bat).GetAnimation(), kAnimTeleport);
    // Makes 14 updates in all, one short of the quarter second, so the bat must still be at its
    // old place.
    sim.Step(13);
    EXPECT_EQ(StateOf(*bat), CharacterStateId::Teleport);
    EXPECT_FLOAT_EQ(bat->GetPosition().x, 20.0f);
    sim.Step();
    EXPECT_EQ(bat->GetPosition(), Vector3(26.0f, 4.0f, 2.0f));
}

TEST_F(CreatureStatesTest, BatFliesToItsTargetAndStrikesOncePerAttack)
{
    Entity* bat = sim.Spawn(kBat, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(bat, nullptr);
    sim.Step();
    bat->RequestState(CharacterStateId::BatFly, 0.05f);
    sim.Step();
    auto* fly = static_cast<BatFly*>(bat->FindState(CharacterStateId::BatFly));
    // The bat was spawned at z 0; entering the state has put it at the tuned flight height at
    // once.
    EXPECT_FLOAT_EQ(bat->GetPosition().z, 2.0f);
    fly->SetTarget(Vector2(17.0f, 0.0f), true);
    sim.Step();
    EXPECT_EQ(CreatureStatesVisualsOf(*bat).GetAnimation(), kAnimRun);
    EXPECT_TRUE(CreatureStatesVisualsOf(*bat).GetFacingLeft());
    // One step at the chase speed covers 0.1. The hover speed of 1.2 would cover only 0.02, so
    // this also shows which speed was used.
    EXPECT_NEAR(bat->GetPosition().x, 20.0f - 6.0f / 60.0f, 1e-3f);
    // The limit of 60 steps ends the loop if the bat does not arrive; three units at 0.1 a step
    // need at most about 30.
    for (int32_t i = 0; i < 60 && !fly->HasArrived(); ++i)
    {
        sim.Step();
    }
    EXPECT_TRUE(fly->HasArrived());
    // The bat stops about 0.75 short of its target at 17. The tolerance is just over one step of
    // travel.
    EXPECT_NEAR(bat->GetPosition().x, 17.75f, 0.11f);

    const AreaAttackManager& attacks = sim->GetAreaAttacks();
    for (int32_t entry = 1; entry <= 2; ++entry)
    {
        bat->RequestState(CharacterStateId::BatAttack, 0.05f);
        sim.Step();
        auto* attack = static_cast<BatAttack*>(bat->FindState(CharacterStateId::BatAttack));
        // However long the state lasts, one strike per entry, after the delay.
        sim.Step(10);
        EXPECT_EQ(attacks.GetStartCounter(), static_cast<uint32_t>(entry - 1));
        sim.Step(2);
        EXPECT_EQ(attacks.GetStartCounter(), static_cast<uint32_t>(entry));
        EXPECT_FALSE(attack->IsDone());
        // Two more seconds go far past the attack duration of 0.5 s, so a strike that repeated
        // would show in the counter.
        sim.Step(120);
        EXPECT_TRUE(attack->IsDone());
        EXPECT_EQ(attacks.GetStartCounter(), static_cast<uint32_t>(entry));
    }
}

} // namespace
