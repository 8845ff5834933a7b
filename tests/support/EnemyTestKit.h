#pragma once
// Enemies for the tests and benchmarks of the AI: the character kit with the
// combo extension and the real melee and ranged AIs registered, and fixture
// enemies whose combo trees start a plain attack on each button the AI
// states press (4, 5, 6 and 8), so that a test sees which button an AI
// pressed by the combo it started.
//
// Registration is process-wide; an EnemyKit registers on construction and
// takes it back on destruction. Header-only; links fj_game_enemies through
// the test that includes it.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ComboTreeWriter.h"
#include "formats/EnemyWriters.h"
#include "formats/EntityFileWriter.h"
#include "game/characters/ComboExtension.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/enemies/RangedAIExtension.h"
#include "support/CharacterTestKit.h"

namespace fjtest
{

// A root attack node started by one combo input kind (2: button 4, 3:
// button 5, 4: button 6, 7: button 8), lasting `endTime` seconds.
inline formats::ComboNodeRecord EnemyAttackNode(uint8_t inputKind, float endTime = 0.6f)
{
    formats::AttackSettingsRecord attack;
    attack.lungeSpeed = 0.0f;
    attack.windupTime = endTime * 0.3f;
    attack.hitTime = endTime * 0.6f;
    attack.endTime = endTime;
    attack.chainTime = endTime;
    formats::ComboNodeRecord node;
    node.inputKind = inputKind;
    node.stateKind = 0;
    node.settings = formats::ComboSettingsRecord(0, formats::BuildAttackSettings(attack));
    return node;
}

// Attacks on buttons 4, 5, 6 and 8.
inline formats::ComboTreeRecord EnemyComboTree(float endTime = 0.6f)
{
    formats::ComboTreeRecord tree;
    for (const uint8_t kind : {2, 3, 4, 7})
    {
        tree.roots.push_back(EnemyAttackNode(kind, endTime));
    }
    return tree;
}

// An enemy fighter (host owned, 50 health) with the tree and the AI record
// of `aiType` (0: none).
inline formats::EntityRecord EnemyRecord(int32_t aiType, const std::vector<uint8_t>& aiBody,
                                         const formats::ComboTreeRecord& tree = EnemyComboTree())
{
    formats::EntityRecord record = FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                                 FighterBody(EntityKind::Enemy), 50.0f);
    record.extensions.push_back({ExtensionType::Combo, formats::BuildComboTree(tree)});
    if (aiType != 0)
    {
        record.extensions.push_back({static_cast<uint8_t>(aiType), aiBody});
    }
    return record;
}

class EnemyKit
{
public:
    EnemyKit()
        : m_combo(ExtensionType::Combo, GetComboExtensionTemplateCreator()),
          m_melee(MeleeAIExtension::kType, GetMeleeAIExtensionTemplateCreator()),
          m_ranged(RangedAIExtension::kType, GetRangedAIExtensionTemplateCreator())
    {
    }

    // Adds "Entities/<name>.entity" and returns its "DATA:" path.
    std::string AddEntity(const std::string& name, const formats::EntityRecord& record)
    {
        characters.Add("Entities/" + name + ".entity", formats::BuildEntityFile(record));
        return "DATA:Entities\\" + name + ".entity";
    }
    std::string AddMelee(const std::string& name, const formats::MeleeAIRecord& ai,
                         const formats::ComboTreeRecord& tree = EnemyComboTree())
    {
        return AddEntity(
            name, EnemyRecord(MeleeAIExtension::kType, formats::BuildMeleeAIRecord(ai), tree));
    }
    std::string AddRanged(const std::string& name, const formats::RangedAIRecord& ai,
                          const formats::ComboTreeRecord& tree = EnemyComboTree())
    {
        return AddEntity(
            name, EnemyRecord(RangedAIExtension::kType, formats::BuildRangedAIRecord(ai), tree));
    }
    void Load() { characters.Load(); }

private:
    ScopedExtensionTemplate m_combo;
    ScopedExtensionTemplate m_melee;
    ScopedExtensionTemplate m_ranged;

public:
    CharacterKit characters;
};

template <class AI> AI* AIOf(const Entity* entity)
{
    return entity != nullptr ? dynamic_cast<AI*>(entity->GetExtension(AI::kType)) : nullptr;
}

// The combo node the entity runs (its input kind tells which button started
// it), or -1 outside the Combo state.
inline int32_t RunningComboInput(const Entity& entity)
{
    const auto* combo =
        dynamic_cast<const ComboExtension*>(entity.GetExtension(ExtensionType::Combo));
    if (combo == nullptr || !entity.IsInState(CharacterStateId::Combo) ||
        combo->GetCurrentNode() == nullptr)
    {
        return -1;
    }
    return combo->GetCurrentNode()->inputKind;
}

} // namespace fjtest
