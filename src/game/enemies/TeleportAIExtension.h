#pragma once
// The teleporting AI (extension type 210): picks the nearest living player,
// turns toward it and presses its attack while the player is within its
// engage range, and teleports (character state Teleport, 12) to a random
// spot away from itself when the player stays close for a second, when it
// has lost 2 health since its last teleport, or when it stands outside the
// camera view. Unlike the AIs that plan paths it never clears the
// controller input: a button it presses stays down until it lets go. Its
// target lives in the combo extension's target id; without a combo
// extension it chooses targets but never acts. Owner only; nothing is
// replicated.
//
// Record after the extension-template header: version byte (0 or 1;
// another keeps the defaults), float engage range, int32, bool and float
// (kept, unused). Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"

class ComboExtension;
class PhysicsExtension;
class VisualsExtension;

class TeleportAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 210;
    static constexpr int32_t kMaxVersion = 1;

    TeleportAIExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Teleport (12).
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float engageRange = 10.0f;
    int32_t unusedCount = 2;
    bool unusedFlag = false;
    float unusedValue = 1.5f;
};

class TeleportAIExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = TeleportAIExtensionTemplate::kType;
    static constexpr int32_t kAttackButton = 5;
    static constexpr float kCloseRange = 2.0f;
    static constexpr float kRetreatTime = 1.0f;
    // Health lost since the last teleport that makes it teleport again.
    static constexpr float kHurtLimit = 2.0f;
    // Teleport destinations lie farther than this from it.
    static constexpr float kTeleportDistance = 3.5f;

    enum class Mode : int32_t
    {
        ChooseTarget = 0,
        Engage = 1,
        Dead = 2,
    };

    TeleportAIExtension(Entity* entity, const TeleportAIExtensionTemplate* teleportTemplate);

    void OnActivate() override;
    // Owner only.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    Mode GetMode() const { return m_mode; }
    float GetRetreatTimer() const { return m_retreatTimer; }
    float GetLastHealth() const { return m_lastHealth; }
    uint16_t GetTargetId() const;
    int32_t GetTeleportCount() const { return m_teleports; }

private:
    void ChooseTarget();
    void Engage();

    const TeleportAIExtensionTemplate* m_template;
    Mode m_mode = Mode::ChooseTarget;
    float m_closeRange = kCloseRange;
    float m_engageRange = 10.0f;
    float m_retreatTimer = kRetreatTime;
    float m_lastHealth = 1.0f;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    ComboExtension* m_combo = nullptr;
    int32_t m_teleports = 0;
};

ExtensionTemplateCreator GetTeleportAIExtensionTemplateCreator();
