#pragma once
// A reactive prop (extension type 106): scenery that reacts when a player
// comes close (or, when so set, when a level-flow trigger entity touches
// it): it plays its activation, may release an area attack, stays active a
// while and falls back to rest, ready to react again. The extension detects
// the trigger on every peer; the states ReactivePropActivate (37),
// ReactivePropActiveIdle (36) and ReactivePropDeactivate (38) run on the
// owner; the prop rests in the common Idle (0).
//
// Record after the extension-template header: version byte (6 or 7; any
// other keeps the defaults), float trigger range x, float activate time,
// float deactivate time, float active time, bool stay active, bool remove
// when active, float trigger lane range, bool start active, the activation
// animation name (kept as its hash), bool has attack, an area-attack
// description record, and from version 7 bool triggered by trigger
// entities. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/GameplayHooks.h"

class VisualsExtension;

class ReactivePropExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 106;
    static constexpr int32_t kMinVersion = 6;
    static constexpr int32_t kMaxVersion = 7;

    ReactivePropExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Activate, ActiveIdle, Deactivate; requests none.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float triggerRangeX = 1.25f;
    float triggerLaneRange = 1.0f;
    float activeTime = 0.0f;
    bool stayActive = false;
    bool removeWhenActive = false;
    float activateTime = 1.0f;
    float deactivateTime = 1.0f;
    bool startActive = false;
    uint32_t activationAnimation;
    bool triggeredByTriggerEntities = false;
    bool hasAttack = false;
    AreaAttackDescription attack;
};

class ReactivePropExtension : public EntityExtension, public ReactivePropHooks
{
public:
    static constexpr int32_t kType = ReactivePropExtensionTemplate::kType;

    ReactivePropExtension(Entity* entity, const ReactivePropExtensionTemplate* propTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // ReactivePropHooks: true while the prop is in ReactivePropActivate.
    bool IsActivated() const override { return m_activating; }
    bool IsTriggered() const { return m_triggered; }
    const ReactivePropExtensionTemplate& GetPropTemplate() const { return *m_template; }

    // The filename id of the level-flow trigger entity, looked up once.
    static uint32_t TriggerEntityId();

private:
    bool FindTrigger() const;

    const ReactivePropExtensionTemplate* m_template;
    bool m_activating = false;
    bool m_triggered = false;
    // Reused by the trigger search.
    mutable std::vector<Entity*> m_found;
};

class ReactivePropActivate : public EntityState
{
public:
    explicit ReactivePropActivate(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    // Starts the template's attack; facing right unless visuals face left
    // (right without visuals).
    void Attack();

    VisualsExtension* m_visuals;
    float m_elapsed = 0.0f;
    float m_activateTime = 0.0f;
};

class ReactivePropActiveIdle : public EntityState
{
public:
    explicit ReactivePropActiveIdle(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    VisualsExtension* m_visuals;
    float m_elapsed = 0.0f;
    float m_activeTime = 0.0f;
};

class ReactivePropDeactivate : public EntityState
{
public:
    explicit ReactivePropDeactivate(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    VisualsExtension* m_visuals;
    float m_elapsed = 0.0f;
    float m_deactivateTime = 0.0f;
};

ExtensionTemplateCreator GetReactivePropExtensionTemplateCreator();
