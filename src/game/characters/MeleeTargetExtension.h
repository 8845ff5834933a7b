#pragma once
// Melee target (extension type 14): sits on every entity melee enemies may
// attack. It keeps the attackers that chose this entity and elects one, the
// current attacker, by attack priority (then entity id), so that one melee
// enemy engages at a time; the others hold back while it is not them. It
// registers the entity with the enemy target assignment while active.
// Nothing of it is replicated. Main thread only.
#include <cstdint>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"

class MeleeTargetExtensionTemplate : public EntityExtensionTemplate
{
public:
    MeleeTargetExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // One version byte, not used.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class MeleeTargetExtension : public EntityExtension, public MeleeTargetHooks
{
public:
    struct Attacker
    {
        uint16_t id = 0;
        // Id in the low 16 bits, priority above: the lowest key wins.
        int32_t key = 0;
    };

    MeleeTargetExtension(Entity* entity, const MeleeTargetExtensionTemplate* extensionTemplate);

    void OnActivate() override;
    void OnDeactivate() override;
    // Elects the lowest key when nobody holds the slot; a holder keeps it
    // until removed.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // Adding the same attacker twice gives it two entries.
    void AddAttacker(uint16_t attackerId);
    // Removes the first entry of that id; the slot frees when it held it.
    void RemoveAttacker(uint16_t attackerId);

    uint16_t GetSlotHolder() const override { return currentAttacker; }
    const std::vector<Attacker>& GetAttackers() const { return attackers; }

    std::vector<Attacker> attackers;
    uint16_t currentAttacker = 0;
};

ExtensionTemplateCreator GetMeleeTargetExtensionTemplateCreator();
