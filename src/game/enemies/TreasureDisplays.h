#pragma once
// The voyage's treasure and what the players earn from it; none of these
// types is replicated, every peer runs its own copy and the listener makes
// the outcomes agree (only the host records a treasure or changes the
// difficulty).
//
// - Treasure info (type 107): makes an entity a treasure, collected once
//   when it rests on a floor piece whose lane flags have bit 0 set. Record:
//   version byte (5 only), a path, int32 name string id, int32 description
//   string id, int32 value, a path, bool show info.
// - Treasure-o-matic (type 112): a machine that turns one unspent upgrade
//   point into coins. Record: version byte (0 or 1), int32 coins, float
//   cooldown.
// - Boat treasure display (type 108): a puppet of every treasure collected
//   in the voyage, on the template's points, stacked in layers. Record:
//   version byte (0 or 1), int32 point count (checked against the bytes
//   left), three floats per point.
// - Trophy wall (type 114): shows the five unlocked zones and, once all five
//   are unlocked at difficulty 1, lets a player toggle the difficulty.
//   Record: one version byte, read and ignored.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"

class ContextTargetExtension;
class PhysicsExtension;
class VisualsExtension;

class TreasureInfoExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 107;
    static constexpr int32_t kVersion = 5;

    TreasureInfoExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t firstFileId = 0;
    int32_t name = -1;
    int32_t description = -1;
    uint32_t secondFileId = 0;
    bool showInfo = true;
    int32_t value = 1;
};

// What a collected treasure credits each player: its treasure info's value,
// else its pickup's treasure value; -1 for a template of neither kind.
int32_t TreasureValueOf(const EntityTemplate& treasure);

class TreasureInfoExtension : public EntityExtension, public TreasureInfoHooks
{
public:
    static constexpr int32_t kType = TreasureInfoExtensionTemplate::kType;
    static constexpr int32_t kCollectEvent = 200;
    static constexpr int32_t kValueString = 19;
    static constexpr float kTextScale = 0.2774f;

    TreasureInfoExtension(Entity* entity, const TreasureInfoExtensionTemplate* infoTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // Collects the treasure once: the event, the value as floating text and
    // the report to the listener; a grabbable treasure is switched off.
    void Collect();
    // TreasureInfoHooks.
    bool IsCollected() const override { return m_collected; }

private:
    const TreasureInfoExtensionTemplate* m_template;
    PhysicsExtension* m_physics = nullptr;
    bool m_collected = false;
};

class TreasureOMaticExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 112;
    static constexpr int32_t kMaxVersion = 1;

    TreasureOMaticExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    int32_t coins = 0;
    float cooldown = 0.0f;
};

class TreasureOMaticExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = TreasureOMaticExtensionTemplate::kType;

    TreasureOMaticExtension(Entity* entity, const TreasureOMaticExtensionTemplate* machineTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // A use outside the cooldown trades a point for the coins; the cooldown
    // starts whether or not it succeeded. Without a context target the
    // machine cannot be used.
    void HandleEvent(const EntityEvent& event) override;

    float GetCooldown() const { return m_cooldown; }

private:
    const TreasureOMaticExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    ContextTargetExtension* m_contextTarget = nullptr;
    float m_cooldown = 0.0f;
};

class BoatTreasureDisplayExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 108;
    static constexpr int32_t kMaxVersion = 1;

    BoatTreasureDisplayExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    std::vector<Vector3> points;
};

class BoatTreasureDisplayExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = BoatTreasureDisplayExtensionTemplate::kType;

    BoatTreasureDisplayExtension(Entity* entity,
                                 const BoatTreasureDisplayExtensionTemplate* displayTemplate);

    void OnActivate() override;
    // Shows the treasures collected so far; the set is fixed until the next
    // spawn.
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // The world transform of the k-th shown treasure on base transform B.
    Matrix PlaceTreasure(int32_t k, const Matrix& base) const;
    const std::vector<ObjectId>& GetPuppets() const { return m_puppets; }

private:
    Matrix BaseTransform(const GameCamera* view) const;

    const BoatTreasureDisplayExtensionTemplate* m_template;
    PhysicsExtension* m_physics = nullptr;
    std::vector<ObjectId> m_puppets;
};

class TrophyWallExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 114;

    TrophyWallExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class TrophyWallExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = TrophyWallExtensionTemplate::kType;
    static constexpr float kCooldown = 0.5f;

    TrophyWallExtension(Entity* entity, const TrophyWallExtensionTemplate* wallTemplate);

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // A use outside the cooldown toggles the difficulty (on the host).
    void HandleEvent(const EntityEvent& event) override;

    // The zone skins, the toggle's state and the difficulty's animation.
    void Refresh();
    float GetCooldown() const { return m_cooldown; }
    int32_t GetLastDifficulty() const { return m_lastDifficulty; }

private:
    const TrophyWallExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    ContextTargetExtension* m_contextTarget = nullptr;
    bool m_firstRefresh = true;
    float m_cooldown = 0.0f;
    int32_t m_lastDifficulty = -1;
};

ExtensionTemplateCreator GetTreasureInfoExtensionTemplateCreator();
ExtensionTemplateCreator GetTreasureOMaticExtensionTemplateCreator();
ExtensionTemplateCreator GetBoatTreasureDisplayExtensionTemplateCreator();
ExtensionTemplateCreator GetTrophyWallExtensionTemplateCreator();
