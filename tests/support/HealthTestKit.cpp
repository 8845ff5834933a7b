/*
 * Builds entity files for fighters from health, revive and playable-character records, and opens
 * simulations over them. Records go into the kit first, the kit is loaded, and only then is a
 * simulation opened on it. Tests then spawn fighters by path and queue hits on them, and read the
 * outcome through the typed extension lookups at the end. The fixture's guards keep the real
 * templates and state creator registered while its simulations exist.
 */
#include "support/HealthTestKit.h"

#include "game/characters/CharacterState.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/Simulation.h"

namespace fjtest
{

formats::EntityRecord HealthFighterRecord(int32_t kind, uint8_t replicationMode,
                                          const formats::HealthRecord& health,
                                          const formats::ReviveRecord& revive)
{
    formats::EntityRecord record = FighterRecord(kind, replicationMode, FighterBody(kind), 0.0f);
    for (formats::ExtensionRecord& extension : record.extensions)
    {
        if (extension.type == ExtensionType::PlayableCharacter)
        {
            extension.body = formats::BuildPlayableCharacterRecord({});
        }
    }
    record.extensions.push_back({ExtensionType::Health, formats::BuildHealthRecord(health)});
    // For kinds other than Player the `revive` argument is ignored.
    if (kind == EntityKind::Player)
    {
        record.extensions.push_back({ExtensionType::Revive, formats::BuildReviveRecord(revive)});
    }
    return record;
}

formats::EntityRecord WithComboTree(formats::EntityRecord record,
                                    const formats::ComboTreeRecord& tree)
{
    record.extensions.push_back({ExtensionType::Combo, formats::BuildComboTree(tree)});
    return record;
}

ScopedRagdollState::ScopedRagdollState()
    : m_previous(GetCharacterStateCreator(CharacterStateId::Ragdoll))
{
    // The initializer has already saved the previous creator, which the destructor puts back, so
    // nested guards must end in reverse order.
    SetCharacterStateCreator(CharacterStateId::Ragdoll, &CreateRagdollState);
}

ScopedRagdollState::~ScopedRagdollState()
{
    SetCharacterStateCreator(CharacterStateId::Ragdoll, m_previous);
}

// Members are built in declaration order, so these registrations come after `standIns` and are
// undone before it; `sim`, declared last, goes while they still hold.
HealthFixture::HealthFixture()
    : health(ExtensionType::Health, GetHealthExtensionTemplateCreator()),
      revive(ExtensionType::Revive, GetReviveExtensionTemplateCreator()),
      playable(ExtensionType::PlayableCharacter, GetPlayableCharacterExtensionTemplateCreator())
{
}

void HealthFixture::AddFixtures()
{
    formats::HealthRecord hero;
    hero.baseHealth = 3.0f;
    kit.Add("Entities/Hero.entity", formats::BuildEntityFile(HealthFighterRecord(
                                        EntityKind::Player, ReplicationMode::HostOwned, hero)));
    formats::HealthRecord foe;
    foe.baseHealth = 2.0f;
    foe.baseStamina = 0.0f;
    kit.Add("Entities/Foe.entity", formats::BuildEntityFile(HealthFighterRecord(
                                       EntityKind::Enemy, ReplicationMode::HostOwned, foe)));
    // Copied from Foe, so only health and stamina differ: 5 and 2 instead of 2 and 0.
    formats::HealthRecord tough = foe;
    tough.baseHealth = 5.0f;
    tough.baseStamina = 2.0f;
    kit.Add("Entities/Tough.entity", formats::BuildEntityFile(HealthFighterRecord(
                                         EntityKind::Enemy, ReplicationMode::HostOwned, tough)));
    formats::HealthRecord stunner = foe;
    stunner.stunInsteadOfDeath = true;
    stunner.stunTime = 1.0f;
    kit.Add("Entities/Stunner.entity",
            formats::BuildEntityFile(
                HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, stunner)));
}

// AddFixtures is called here and not in the constructor, where a virtual call would not reach a
// derived fixture's override.
void HealthFixture::SetUp()
{
    AddFixtures();
    kit.Load();
    sim.Open(kit.kit);
}

Entity& HealthFixture::Standing(const char* path, float x, float y)
{
    Entity* fighter = sim.SpawnFighter(path, Vector3(x, y, 0.0f));
    EXPECT_NE(fighter, nullptr) << path;
    EXPECT_TRUE(sim.Settle(*fighter));
    // These steps run the whole simulation, so fighters spawned earlier advance too while a later
    // one is placed.
    sim.Step(2);
    return *fighter;
}

void HealthFixture::HitWith(Entity& target, const Entity& attacker, const DamageList& damage,
                            bool facing)
{
    target.QueueEvent(MakeEntityEvent<EntityEventHit>(attacker.GetId(), facing ? 1 : 0, damage, 0));
}

void HealthFixture::Clear()
{
    // The kit stays loaded and is only opened again; don't keep using entities that Standing
    // returned before.
    sim.Open(kit.kit);
}

void HealthMachinesFixture::AddFixtures()
{
    HealthFixture::AddFixtures();
    formats::HealthRecord hero;
    hero.baseHealth = 3.0f;
    kit.Add("Entities/SharedHero.entity", formats::BuildEntityFile(HealthFighterRecord(
                                              EntityKind::Player, ReplicationMode::Shared, hero)));
}

void HealthMachinesFixture::SetUp()
{
    // HealthFixture::SetUp is not called, so the inherited `sim` is not opened here; tests work on
    // `machines`. The index doubles as the machine's number, which makes 0 the host.
    AddFixtures();
    kit.Load();
    for (int32_t m = 0; m < kMachines; ++m)
    {
        machines[m].Open(kit.kit, m);
    }
}

Entity* HealthMachinesFixture::On(int32_t m, uint16_t id)
{
    return machines[m]->GetEntity(id);
}

DamageList Strike(float amount, float knockback)
{
    DamageList list;
    DamageEntry entry;
    entry.type = DamageType::kFirst;
    entry.amount = amount;
    list.entries.push_back(entry);
    // Knock-back belongs to the list as a whole, not to the damage entry.
    list.knockbackSpeed = knockback;
    return list;
}

HealthExtension* HealthExtOf(const Entity& entity)
{
    return dynamic_cast<HealthExtension*>(entity.GetExtension(ExtensionType::Health));
}

ReviveExtension* ReviveOf(const Entity& entity)
{
    return dynamic_cast<ReviveExtension*>(entity.GetExtension(ExtensionType::Revive));
}

PlayableCharacterExtension* PlayableOf(const Entity& entity)
{
    return dynamic_cast<PlayableCharacterExtension*>(
        entity.GetExtension(ExtensionType::PlayableCharacter));
}

} // namespace fjtest
