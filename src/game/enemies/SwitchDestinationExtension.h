#pragma once
// A destination switch door (extension type 111): a gate that sends the
// party to another destination. It starts locked and unlocks by itself once
// its requirements are met (a progress flag of the players, a piece of
// equipment every living player owns, a key item laid in front of it), plays
// its unlock, then waits for a player to use it. Using it moves the voyage's
// progress and, after a delay, draws the next destination from its weighted
// list into the simulation's switch-destination slot, which ends the level.
// States: SwitchDestinationLocked (43), SwitchDestinationUnlocking (44),
// SwitchDestinationWait (42), SwitchDestinationActivate (41).
//
// Record after the extension-template header: version byte (8 to 13; any
// other keeps the defaults), int32 destination count and that many {path,
// float weight} (empty paths dropped), float activate delay, a float read
// and ignored (version 8), int32 equipment count and paths (kind 7), the
// progress flag (uint32 in versions 8 and 9, 64 bits from 10), the mask
// selector byte (11 to 13), int32 key count and entity paths, a boolean
// read and ignored (8), float unlock time, an int32 read and ignored (8 to
// 12), int32 progress change, an int32 read and ignored (8 to 11). Counts
// are checked against the bytes left. The weights are divided by their sum
// (at least 0.001) after loading. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/objects/WeightedTemplates.h"

class ContextTargetExtension;
class ContextTargetExtensionTemplate;
class GameTemplate;
class Rng;
class VisualsExtension;

class SwitchDestinationExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 111;
    static constexpr int32_t kMinVersion = 8;
    static constexpr int32_t kMaxVersion = 13;
    static constexpr float kMinWeightSum = 0.001f;

    SwitchDestinationExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Activate, Wait, Locked, Unlocking; every door starts locked.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // The filename id drawn by one NextFloat of `rng`: the first entry whose
    // running weight sum exceeds the draw, else the last; 0 for an empty
    // list.
    uint32_t PickDestination(Rng& rng) const;

    float activateDelay = 1.0f;
    std::vector<WeightedDestinationId> destinations;
    std::vector<const GameTemplate*> requiredEquipment;
    std::vector<const GameTemplate*> keyItems;
    uint64_t progressFlag = 0;
    // False: the difficulty-1 masks; true: the voyage's own difficulty.
    bool maskSelector = true;
    float unlockTime = 0.0f;
    int32_t progressChange = 0;
};

class SwitchDestinationExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = SwitchDestinationExtensionTemplate::kType;

    SwitchDestinationExtension(Entity* entity,
                               const SwitchDestinationExtensionTemplate* doorTemplate);

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // A use while waiting starts the activation, on the owner; a door
    // without a context target cannot be used.
    void HandleEvent(const EntityEvent& event) override;
    // One bit: activated.
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    bool IsActivated() const { return m_activated; }
    ObjectId GetKeyhole() const { return m_keyhole; }

private:
    const SwitchDestinationExtensionTemplate* m_template;
    const ContextTargetExtensionTemplate* m_contextTemplate = nullptr;
    ObjectId m_keyhole;
    bool m_activated = false;
    bool m_parsedActivated = false;
};

// The four states share their lookups.
class SwitchDestinationState : public EntityState
{
public:
    explicit SwitchDestinationState(Entity* entity);

protected:
    // Enables or disables the context target when there is one.
    void SetUsable(bool usable);

    VisualsExtension* m_visuals;
    ContextTargetExtension* m_contextTarget;
    const SwitchDestinationExtensionTemplate* m_template;
};

class SwitchDestinationLocked : public SwitchDestinationState
{
public:
    using SwitchDestinationState::SwitchDestinationState;
    int32_t GetId() const override;
    void OnEnter() override { SetUsable(false); }
    void OnExit() override { SetUsable(false); }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // The requirements: flag, equipment of every living player, key item.
    bool IsUnlocked();
};

class SwitchDestinationUnlocking : public SwitchDestinationState
{
public:
    using SwitchDestinationState::SwitchDestinationState;
    int32_t GetId() const override;
    void OnEnter() override;
    void OnExit() override { SetUsable(false); }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    float m_remaining = 0.0f;
};

class SwitchDestinationWait : public SwitchDestinationState
{
public:
    using SwitchDestinationState::SwitchDestinationState;
    int32_t GetId() const override;
    void OnEnter() override { SetUsable(true); }
    void OnExit() override { SetUsable(false); }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
};

class SwitchDestinationActivate : public SwitchDestinationState
{
public:
    using SwitchDestinationState::SwitchDestinationState;
    int32_t GetId() const override;
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    float m_elapsed = 0.0f;
};

ExtensionTemplateCreator GetSwitchDestinationExtensionTemplateCreator();
