#pragma once
// Combo fighters for the combo tests: the character kit's fighters with a
// combo tree of the test's making, the real attack-pattern manager noting
// every pattern it is asked to start, and a context target stand-in that
// records who activated it.
//
// A ComboKit registers the combo extension template and the attack-pattern
// template kind next to a character kit; ScopedRecordingPatterns puts the
// noting manager in the level factory while it lives (construct it after
// the kit, so that it restores the kit's factory first). Header-only; links
// the game libraries (levels among them) through the test that includes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/AttackPatternWriter.h"
#include "formats/ComboTreeWriter.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboState.h"
#include "game/levels/AttackPatternManager.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EmptyLevel.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/GameTestKit.h"
#include "support/HealthTestKit.h"

namespace fjtest
{

// A fighter of the character kit carrying the tree.
inline formats::EntityRecord ComboFighterRecord(int32_t kind, const formats::ComboTreeRecord& tree,
                                                float health = 100.0f,
                                                uint8_t mode = ReplicationMode::HostOwned)
{
    formats::EntityRecord record = FighterRecord(kind, mode, FighterBody(kind), health);
    record.extensions.push_back({ExtensionType::Combo, formats::BuildComboTree(tree)});
    return record;
}

// A fighter with the real health records (HealthFighterRecord) carrying the
// tree, for the health kit's fixtures with the combo template registered.
inline formats::EntityRecord ComboHealthFighterRecord(int32_t kind,
                                                      const formats::ComboTreeRecord& tree,
                                                      const formats::HealthRecord& health)
{
    formats::EntityRecord record = HealthFighterRecord(kind, ReplicationMode::HostOwned, health);
    record.extensions.push_back({ExtensionType::Combo, formats::BuildComboTree(tree)});
    return record;
}

// A tree of the given roots.
inline formats::ComboTreeRecord ComboRoots(std::vector<formats::ComboNodeRecord> roots)
{
    formats::ComboTreeRecord tree;
    tree.roots = std::move(roots);
    return tree;
}

// A node of that input kind running the move of those settings.
inline formats::ComboNodeRecord ComboMoveNode(uint8_t inputKind, int32_t stateKind,
                                              const formats::Bytes& body)
{
    formats::ComboNodeRecord node;
    node.inputKind = inputKind;
    node.stateKind = stateKind;
    node.settings = formats::ComboSettingsRecord(stateKind, body);
    return node;
}

struct PatternStart
{
    const GameTemplate* pattern = nullptr;
    uint32_t name = 0;
    Vector3 position;
    bool facingRight = false;
    uint16_t ownerId = 0;
    int32_t side = 0;
};

// Every start of every recording manager, oldest first.
inline std::vector<PatternStart>& PatternStarts()
{
    static std::vector<PatternStart> starts;
    return starts;
}

// The simulation's real attack-pattern manager, which also notes every start
// it is asked for.
class RecordingAttackPatterns : public AttackPatternManager
{
public:
    using AttackPatternManager::AttackPatternManager;
    void StartAttackPattern(const GameTemplate* pattern, uint32_t name, const Vector3& position,
                            bool facingRight, uint16_t ownerId, int32_t side) override
    {
        PatternStarts().push_back({pattern, name, position, facingRight, ownerId, side});
        AttackPatternManager::StartAttackPattern(pattern, name, position, facingRight, ownerId,
                                                 side);
    }
};

class ScopedRecordingPatterns
{
public:
    ScopedRecordingPatterns()
    {
        const SimulationLevelFactory* previous = GetSimulationLevelFactory();
        m_previous = previous;
        if (previous != nullptr)
        {
            m_factory = *previous;
        }
        m_factory.createAttackPatternManager = &Create;
        SetSimulationLevelFactory(&m_factory);
        PatternStarts().clear();
    }
    ~ScopedRecordingPatterns() { SetSimulationLevelFactory(m_previous); }
    ScopedRecordingPatterns(const ScopedRecordingPatterns&) = delete;
    ScopedRecordingPatterns& operator=(const ScopedRecordingPatterns&) = delete;

private:
    static IAttackPatternManager* Create(Simulation& simulation)
    {
        return new RecordingAttackPatterns(simulation);
    }

    const SimulationLevelFactory* m_previous = nullptr;
    SimulationLevelFactory m_factory;
};

// A context target (type 103) that records the players that activated it.
class KitContextTarget : public EntityExtension, public ContextTargetHooks
{
public:
    KitContextTarget(Entity* entity, const EntityExtensionTemplate* t)
        : EntityExtension(ExtensionType::ContextTarget, entity, t)
    {
    }
    bool CanActivate(uint16_t) const override { return true; }
    bool IsLocked() const override { return false; }
    bool Unlock(uint16_t) override { return false; }
    void QueueActivation(uint16_t) override {}
    void Activate(Entity& player) override { activatedBy.push_back(player.GetId()); }

    std::vector<uint16_t> activatedBy;
};

class KitContextTargetTemplate : public EntityExtensionTemplate
{
public:
    KitContextTargetTemplate() : EntityExtensionTemplate(ExtensionType::ContextTarget) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<KitContextTarget>(&entity, this));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadByte(); }

    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitContextTargetTemplate>();
    }
};

// A breakable prop's extension (one of the interactive-object types that a
// melee sweep strikes without health): its presence is all that counts. The
// record is one version byte.
class KitBreakableTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 212;

    KitBreakableTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<EntityExtension>(kType, &entity, this));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadByte(); }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitBreakableTemplate>();
    }
};

// The character kit with the combo extension registered.
class ComboKit
{
public:
    ComboKit()
        : m_combo(ExtensionType::Combo, GetComboExtensionTemplateCreator()),
          m_contextTarget(ExtensionType::ContextTarget, &KitContextTargetTemplate::Create),
          m_patterns(TemplateType::AttackPattern, &CreateAttackPatternTemplate),
          m_breakable(KitBreakableTemplate::kType, &KitBreakableTemplate::Create)
    {
    }
    // Adds "Entities/<name>.entity".
    void AddFighter(const std::string& name, const formats::EntityRecord& record)
    {
        characters.Add("Entities/" + name + ".entity", formats::BuildEntityFile(record));
    }
    // Adds "Patterns/<name>.attackpattern", a pattern of a root node alone
    // whose "Idle" lasts a second, and returns its "DATA:" path.
    std::string AddPattern(const std::string& name)
    {
        formats::AttackPatternRecord file;
        file.root.kind = formats::PatternKind::Root;
        file.root.id = 1;
        formats::PatternTimelineRecord idle;
        formats::PatternTrackSetRecord set;
        std::vector<formats::TrackKeyDesc<float>> keys = {{0.0f, 1.0f, 1, 0.0f, 0.0f, 2},
                                                          {1.0f, 1.0f, 1, 0.0f, 0.0f, 2}};
        set.tracks.push_back(
            {formats::PatternProperty::Weight, formats::KeyframeTrackWriter::Record(keys)});
        idle.entries.emplace_back(1, set);
        file.timelines.push_back(idle);
        characters.Add("Patterns/" + name + ".attackpattern",
                       formats::BuildAttackPatternFile(file));
        return "DATA:Patterns\\" + name + ".attackpattern";
    }
    // The loaded pattern of that path, or null.
    const GameTemplate* Pattern(const std::string& path)
    {
        return characters.kit.loader->GetTemplate(TemplateType::AttackPattern,
                                                  FileIdOfPath(path.c_str()));
    }

private:
    ScopedExtensionTemplate m_combo;
    ScopedExtensionTemplate m_contextTarget;
    ScopedTemplateKind m_patterns;
    ScopedExtensionTemplate m_breakable;

public:
    CharacterKit characters;
    ScopedCharacterStandIns standIns;
};

// A combo kit, the recording patterns and a simulation with one hero
// fighter on the ground. Add other fighters to `kit` before Open.
class ComboArena
{
public:
    static constexpr const char* kHero = "DATA:Entities\\Hero.entity";

    // Adds the hero with the tree, loads, opens and spawns it at `at`, then
    // lets it settle; null when that failed.
    Entity* Open(const formats::ComboTreeRecord& tree, int32_t kind = EntityKind::Player,
                 uint8_t mode = ReplicationMode::HostOwned,
                 const Vector3& at = Vector3(20.0f, 0.0f, 0.0f))
    {
        kit.AddFighter("Hero", ComboFighterRecord(kind, tree, 100.0f, mode));
        kit.characters.Load();
        sim.Open(kit.characters.kit);
        hero = sim.SpawnFighter(kHero, at);
        if (hero == nullptr || !sim.Settle(*hero))
        {
            return nullptr;
        }
        sim.Step(2);
        return hero;
    }
    ComboExtension* ComboOf(const Entity& entity) const
    {
        return static_cast<ComboExtension*>(entity.GetExtension(ExtensionType::Combo));
    }
    // The hero's running move, null outside a combo.
    ComboState* Move() const
    {
        const Combo* combo = FindComboState(*hero);
        return combo != nullptr && hero->IsInState(Combo::kId) ? combo->GetMachine().GetCurrent()
                                                               : nullptr;
    }
    // One step with the button held down (newly pressed on the first).
    void Press(int32_t button)
    {
        HoldButton(*hero, button);
        sim.Step();
    }
    // Presses the button for one step and lets go.
    void Tap(int32_t button)
    {
        Press(button);
        ReleaseButton(*hero, button);
    }
    uint32_t AttacksStarted() { return sim->GetAreaAttacks().GetStartCounter(); }

    ComboKit kit;
    ScopedRecordingPatterns patterns;
    CharacterSimulation sim;
    Entity* hero = nullptr;
};

} // namespace fjtest
