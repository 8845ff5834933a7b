#pragma once
// A god (extension type 102): waits for an offering (an entity of one of
// its offering templates laid in front of it, in its lane within half a
// unit of its x), takes it, unlocks its progress flag for the players, plays
// its activation and then pays out its reward (a pickup template's reward)
// on every peer. A god whose flag the players unlocked on an earlier visit
// (in the difficulty-1 masks) stands active from the start. All behaviour
// lives in the states GodProgress (27), GodActivate (28) and GodActive (29).
//
// Record after the extension-template header: version byte (4 to 6; any
// other keeps the defaults). Version 4: int32 god index (0..3 pick bits 31
// to 34, others keep bit 31), two int32 read and ignored. Version 5: uint64
// progress flag, int32 offering count (checked against the bytes left) and
// that many entity paths. Version 6: as 5, then the reward's entity path.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"

class GameTemplate;
class VisualsExtension;

class GodExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 102;
    static constexpr int32_t kMinVersion = 4;
    static constexpr int32_t kMaxVersion = 6;
    static constexpr uint64_t kDefaultFlag = 1ull << 31;

    GodExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Progress, Activate, Active; Active first when the flag is already set
    // in the difficulty-1 masks, else Progress.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint64_t progressFlag = kDefaultFlag;
    // Entity templates (kind 0).
    std::vector<const GameTemplate*> offerings;
    // The filename id of an entity template with a pickup template; 0 none.
    uint32_t reward = 0;
};

// Holds no behaviour of its own.
class GodExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = GodExtensionTemplate::kType;
    GodExtension(Entity* entity, const GodExtensionTemplate* godTemplate)
        : EntityExtension(kType, entity, godTemplate)
    {
    }
    bool flag = true;
};

class GodProgress : public EntityState
{
public:
    explicit GodProgress(Entity* entity);
    int32_t GetId() const override;
    // An offering already in front of the god makes it active at once,
    // without the activation and without the reward.
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // Takes the first offering in front of the god: unlocks the flag and
    // has the host remove the offering. True without offerings.
    bool TakeOffering();

private:
    VisualsExtension* m_visuals;
    const GodExtensionTemplate* m_template;
};

class GodActivate : public EntityState
{
public:
    static constexpr float kActivateTime = 2.2f;

    explicit GodActivate(Entity* entity);
    int32_t GetId() const override;
    void OnEnter() override { m_elapsed = 0.0f; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    VisualsExtension* m_visuals;
    const GodExtensionTemplate* m_template;
    float m_elapsed = 0.0f;
};

class GodActive : public EntityState
{
public:
    explicit GodActive(Entity* entity);
    int32_t GetId() const override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    VisualsExtension* m_visuals;
};

ExtensionTemplateCreator GetGodExtensionTemplateCreator();
