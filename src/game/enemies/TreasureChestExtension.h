#pragma once
// A treasure chest (extension type 101): it drops into the level, settles on
// the floor, waits until a player uses it, opens, starts its drop group (the
// loot it spills) and removes itself. While its context target is locked a
// keyhole puppet hovers over it. The chest awards nothing itself: all it
// gives comes from what its drop group spawns.
//
// Record after the extension-template header: version byte (5 to 7; any
// other keeps the defaults and reads nothing more), the drop group (a spawn
// group record), a boolean read and ignored (version 5), float open delay,
// float remove delay, a boolean read and ignored (version 5), then from
// version 7 the keyhole offsets x and z (floats). Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/SpawnGroup.h"

class ContextTargetExtension;
class PhysicsExtension;
class VisualsExtension;

class TreasureChestExtensionTemplate : public EntityExtensionTemplate, public SpawnGroupSource
{
public:
    static constexpr int32_t kType = 101;
    static constexpr int32_t kMinVersion = 5;
    static constexpr int32_t kMaxVersion = 7;
    // The index under which the spawn-group set asks for the drop group.
    static constexpr int32_t kDropGroup = 2;

    TreasureChestExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Wait, Open, Fall, Land; the chest begins by falling.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
    // The drop group at index 0 (the spawn-group set asks a chest template,
    // group type 2, for its first group); null for any other index.
    const SpawnGroup* GetSpawnGroup(int32_t index) const override;

    SpawnGroup dropGroup;
    float openDelay = 0.0f;
    float removeDelay = 0.5f;
    float keyholeOffsetX = -0.02f;
    float keyholeOffsetZ = 0.65f;
};

class TreasureChestExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = TreasureChestExtensionTemplate::kType;

    TreasureChestExtension(Entity* entity, const TreasureChestExtensionTemplate* chestTemplate);

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // An activation opens the chest only while it waits, on its owner.
    void HandleEvent(const EntityEvent& event) override;

    ObjectId GetKeyhole() const { return m_keyhole; }
    const TreasureChestExtensionTemplate& GetChestTemplate() const { return *m_template; }

private:
    Matrix KeyholeTransform() const;

    const TreasureChestExtensionTemplate* m_template;
    // Borrowed siblings; each may be null.
    ContextTargetExtension* m_contextTarget = nullptr;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    ObjectId m_keyhole;
};

class TreasureChestFall : public EntityState
{
public:
    explicit TreasureChestFall(Entity* entity);
    int32_t GetId() const override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    float GetLowestVerticalSpeed() const { return m_lowestSpeed; }

private:
    VisualsExtension* m_visuals;
    PhysicsExtension* m_physics;
    // Kept for the life of the entity, not reset on entry.
    float m_lowestSpeed = 0.0f;
};

class TreasureChestLand : public EntityState
{
public:
    static constexpr float kLandTime = 0.5f;

    explicit TreasureChestLand(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override { m_remaining = kLandTime; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    VisualsExtension* m_visuals;
    float m_remaining = kLandTime;
};

class TreasureChestWait : public EntityState
{
public:
    explicit TreasureChestWait(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    VisualsExtension* m_visuals;
    PhysicsExtension* m_physics;
    ContextTargetExtension* m_contextTarget;
};

class TreasureChestOpen : public EntityState
{
public:
    explicit TreasureChestOpen(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool HasDropStarted() const { return m_dropStarted; }

private:
    VisualsExtension* m_visuals;
    PhysicsExtension* m_physics;
    const TreasureChestExtensionTemplate* m_template;
    float m_elapsed = 0.0f;
    bool m_dropStarted = false;
};

ExtensionTemplateCreator GetTreasureChestExtensionTemplateCreator();
