/*
 * Lets a target admit one attacker at a time from a queue. Activation enters the entity in the
 * simulation's target assignment, attackers are added and removed by id, and Update picks the one
 * with the lowest key whenever nobody holds the turn. The turn lasts until RemoveAttacker is
 * called for its holder, and the next Update then chooses again.
 */
#include "game/characters/MeleeTargetExtension.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "game/objects/Entity.h"
#include "game/simulation/EnemyTargetAssignment.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr int32_t kMeleeTargetMeleeAIType = 211;

std::unique_ptr<EntityExtensionTemplate> CreateMeleeTargetTemplate()
{
    return std::make_unique<MeleeTargetExtensionTemplate>();
}
} // namespace

MeleeTargetExtensionTemplate::MeleeTargetExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::MeleeTarget)
{
}

void MeleeTargetExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<MeleeTargetExtension>(&entity, this));
}

void MeleeTargetExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // The byte is read only to move the reader past it; its value has no effect.
    reader.ReadByte();
}

MeleeTargetExtension::MeleeTargetExtension(Entity* entity,
                                           const MeleeTargetExtensionTemplate* extensionTemplate)
    : EntityExtension(ExtensionType::MeleeTarget, entity, extensionTemplate)
{
}

void MeleeTargetExtension::OnActivate()
{
    if (Simulation* simulation = GetSimulation())
    {
        simulation->GetTargetAssignment().AddTarget(GetEntity()->GetId());
    }
}

void MeleeTargetExtension::OnDeactivate()
{
    // Only what OnActivate entered: a live entity may hold this id.
    if (Simulation* simulation = GetSimulation(); simulation != nullptr && GetEntity()->IsActive())
    {
        simulation->GetTargetAssignment().RemoveTarget(GetEntity()->GetId());
    }
}

void MeleeTargetExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                  const GameCamera* /*view*/)
{
    // A holder is not displaced, so a newcomer with a lower key waits until the turn is free.
    if (currentAttacker != 0 || attackers.empty())
    {
        return;
    }
    std::stable_sort(attackers.begin(), attackers.end(),
                     [](const Attacker& a, const Attacker& b) { return a.key < b.key; });
    // The chosen attacker stays in the list, which is how RemoveAttacker can still find it and
    // free the turn.
    currentAttacker = attackers.front().id;
}

void MeleeTargetExtension::AddAttacker(uint16_t attackerId)
{
    // Priority 0 also serves attackers that are gone or whose template has no melee AI hooks; they
    // are queued all the same.
    int32_t priority = 0;
    if (Simulation* simulation = GetSimulation())
    {
        const Entity* attacker = simulation->GetEntity(attackerId);
        const auto* melee = FindTemplateHooks<MeleeAITemplateHooks>(
            attacker != nullptr ? attacker->GetTemplate() : nullptr, kMeleeTargetMeleeAIType);
        priority = melee != nullptr ? melee->GetAttackPriority() : 0;
    }
    // The key wraps like the 32-bit signed value it is: priority in the top
    // half, id in the bottom.
    const uint32_t key =
        static_cast<uint32_t>(attackerId) | (static_cast<uint32_t>(priority) << 16);
    // Lower priority values go first and the id breaks ties. Priority 1 with id 900 gives 65536 +
    // 900 = 66436 and comes before priority 2 with id 5, which gives 131077. A priority of -1
    // gives a negative key and precedes both. Ids are not checked for duplicates, so each add
    // needs its own removal.
    attackers.push_back({attackerId, static_cast<int32_t>(key)});
}

void MeleeTargetExtension::RemoveAttacker(uint16_t attackerId)
{
    const auto found = std::find_if(attackers.begin(), attackers.end(),
                                    [attackerId](const Attacker& a) { return a.id == attackerId; });
    if (found == attackers.end())
    {
        return;
    }
    attackers.erase(found);
    // Only the holder's removal frees the turn; a waiting attacker leaves without disturbing it.
    if (currentAttacker == attackerId)
    {
        currentAttacker = 0;
    }
}

ExtensionTemplateCreator GetMeleeTargetExtensionTemplateCreator()
{
    return &CreateMeleeTargetTemplate;
}
