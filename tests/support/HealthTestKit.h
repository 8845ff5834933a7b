#pragma once
// Fighters with the real health, revive and playable-character extensions
// on the character test kit: a player (Hero), a plain enemy without poise
// (Foe), an enemy with poise (Tough) and one that is stunned instead of
// killed (Stunner), and a fixture that spawns them and strikes them.
//
// The real templates of types 6, 7 and 80 and the Ragdoll state replace the
// stand-ins for the fixture's lifetime.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/ComboTreeWriter.h"
#include "formats/HealthRecordWriter.h"
#include "game/objects/DamageList.h"
#include "game/objects/EntityState.h"
#include "support/CharacterTestKit.h"

class HealthExtension;
class PlayableCharacterExtension;
class ReviveExtension;

namespace fjtest
{

inline constexpr const char* kHero = "DATA:Entities\\Hero.entity";
inline constexpr const char* kFoe = "DATA:Entities\\Foe.entity";
inline constexpr const char* kTough = "DATA:Entities\\Tough.entity";
inline constexpr const char* kStunner = "DATA:Entities\\Stunner.entity";

// A fighter record with the real health record (and for players the
// playable-character and revive records).
formats::EntityRecord HealthFighterRecord(int32_t kind, uint8_t replicationMode,
                                          const formats::HealthRecord& health,
                                          const formats::ReviveRecord& revive = {});

// The record with a combo extension running the tree (the combo extension
// template must be registered by the test).
formats::EntityRecord WithComboTree(formats::EntityRecord record,
                                    const formats::ComboTreeRecord& tree);

// The Ragdoll state for the guard's lifetime.
class ScopedRagdollState
{
public:
    ScopedRagdollState();
    ~ScopedRagdollState();
    ScopedRagdollState(const ScopedRagdollState&) = delete;
    ScopedRagdollState& operator=(const ScopedRagdollState&) = delete;

private:
    std::unique_ptr<EntityState> (*m_previous)(Entity&);
};

class HealthFixture : public ::testing::Test
{
protected:
    HealthFixture();
    void SetUp() override;

    // Adds the fixture fighters to the kit; override to add more.
    virtual void AddFixtures();
    // A fighter standing on the floor.
    Entity& Standing(const char* path, float x, float y = 0.0f);
    // Queues the hit as an area attack would.
    void HitWith(Entity& target, const Entity& attacker, const DamageList& damage, bool facing);
    // A fresh simulation.
    void Clear();

    CharacterKit kit;
    ScopedCharacterStandIns standIns;
    ScopedExtensionTemplate health;
    ScopedExtensionTemplate revive;
    ScopedExtensionTemplate playable;
    ScopedRagdollState ragdoll;
    CharacterSimulation sim;
};

// Three machines (0 the host, 1 and 2 clients) over the fixture kit, with a
// player fighter of shared ownership (SharedHero); Step hands each machine's
// entity block to the others after every step.
class HealthMachinesFixture : public HealthFixture
{
protected:
    static constexpr const char* kSharedHero = "DATA:Entities\\SharedHero.entity";
    static constexpr int32_t kMachines = 3;

    void AddFixtures() override;
    void SetUp() override;
    void Step(int32_t steps = 1) { StepMachines(machines, kMachines, steps); }
    // The entity's copy on machine m, or null.
    Entity* On(int32_t m, uint16_t id);

    CharacterSimulation machines[kMachines];
    // They agree on every entity they share, step by step (MachineAgreement.h).
    AgreeingMachines agreeing{machines, kMachines};
};

// One damage entry of the first damage type, with that knock-back.
DamageList Strike(float amount, float knockback = 0.0f);

HealthExtension* HealthExtOf(const Entity& entity);
ReviveExtension* ReviveOf(const Entity& entity);
PlayableCharacterExtension* PlayableOf(const Entity& entity);

} // namespace fjtest
