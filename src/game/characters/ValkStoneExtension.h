#pragma once
// A valk stone (extension type 5): a level object at which fallen players
// come back. It is active while the reactive prop on the same entity (type
// 106) is activated and for 3 seconds after; the simulation allows respawning
// while any stone is active. The owner decides; other peers show what it
// sends. Main thread only.
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"

class ValkStoneExtensionTemplate : public EntityExtensionTemplate
{
public:
    ValkStoneExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // One version byte, read and ignored.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class ValkStoneExtension : public EntityExtension, public ValkStoneHooks
{
public:
    static constexpr int32_t kReactivePropType = 106;
    // Seconds the stone stays active after the prop was last seen activated.
    static constexpr float kActiveTime = 3.0f;

    ValkStoneExtension(Entity* entity, const ValkStoneExtensionTemplate* stoneTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // ValkStoneHooks.
    bool AllowsRespawn() const override { return m_active; }

    bool IsActive() const { return m_active; }
    float GetActiveTimer() const { return m_activeTimer; }

private:
    bool m_active = false;
    bool m_parsedActive = false;
    float m_activeTimer = 0.0f;
    // The entity's reactive prop, or null; borrowed for the entity's life.
    const ReactivePropHooks* m_reactiveProp = nullptr;
};

ExtensionTemplateCreator GetValkStoneExtensionTemplateCreator();
