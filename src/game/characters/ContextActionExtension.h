#pragma once
// Chests, stores, trophy walls and similar objects are used by walking up to
// them and pressing the action button. The object carries a context target
// (type 103): it finds the players in front of it, shows a prompt above
// itself and, when activated, queues an activate event on itself with the
// activating player's id, which the object's own extension handles. A target
// may be locked and then needs a key. A player that can use targets carries
// a context action (type 10): the target it stands at this step, and
// whether it waits in Ready for the others.
//
// Authority: the target's owner decides. A replicated target is activated or
// unlocked only through the host: a client asks (messages 56 and 58), the
// host answers everybody (57) or the asker (59) and every peer then queues
// the activation on its copy. Main thread only.
#include <cstdint>
#include <string>

#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"

class PhysicsExtension;

class ContextActionExtensionTemplate : public EntityExtensionTemplate
{
public:
    ContextActionExtensionTemplate();
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Ready (46).
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // One version byte, whose value is not used.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class ContextActionExtension : public EntityExtension, public ContextActionHooks
{
public:
    ContextActionExtension(Entity* entity, const ContextActionExtensionTemplate* actionTemplate);

    // Clears the target (the targets, updated later in the step, write it
    // again); the owner takes `ready` from its state.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    uint16_t GetTargetId() const override { return targetId; }

    // Written by the targets every step; 0 = none.
    uint16_t targetId = 0;
    // The player waits in Ready.
    bool ready = false;

private:
    // What the last parse read of a peer's state.
    bool m_parsedReady = false;
};

// Which players a target waits for.
struct ContextActivationMode
{
    enum : int32_t
    {
        AnyPlayer = 0,
        AllPlayers = 2,
    };
};

class ContextTargetExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kMaxVersion = 3;

    ContextTargetExtensionTemplate();
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Version byte (0-3; later versions read nothing more), then the fields
    // each version carries.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Players must stand in the target's lane; when false the next lane
    // counts too.
    bool sameLaneOnly = true;
    float promptHeight = 2.0f;
    float promptDepthOffset = -0.1f;
    bool startsLocked = false;
    // Half width of the activation zone in x.
    float reach = 1.5f;
    int32_t activationMode = ContextActivationMode::AnyPlayer;
};

class ContextTargetExtension : public EntityExtension, public ContextTargetHooks
{
public:
    static constexpr int32_t kPromptString = 1502;
    // The prompt's text size and the box it is laid out in.
    static constexpr float kPromptSize = 0.2628f;
    static constexpr float kPromptBoxWidth = 2.0f;
    static constexpr float kPromptBoxHeight = 1.0f;
    // The box's top stands this far above the template's prompt height; its
    // text sits at the box's foot.
    static constexpr float kPromptLift = 0.5f;
    static constexpr int32_t kNoKeyString = 168;
    static constexpr int32_t kNoKeyEvent = 16;

    ContextTargetExtension(Entity* entity, const ContextTargetExtensionTemplate* targetTemplate);

    void OnActivate() override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // What the action button does at this target: unlock with a key, wait
    // in Ready for the others, or activate (at once for a local-only target,
    // through the host for a replicated one).
    void Activate(Entity& player) override;
    void CountPlayersInReach(int32_t& count, int32_t& inReach, int32_t& localInReach,
                             int32_t& readyInReach);
    // Queues an activate event by the player on this target.
    void QueueEvent(uint16_t playerId);

    // ContextTargetHooks.
    // One of the simulation's players, alive, standing at this target (as
    // the last step saw it), and the target usable.
    bool CanActivate(uint16_t playerId) const override;
    bool IsLocked() const override { return locked; }
    // Only when locked, locally owned and on the host: unlocks and queues the
    // activation by the player. False (nothing changed) otherwise.
    bool Unlock(uint16_t playerId) override;
    void QueueActivation(uint16_t playerId) override { QueueEvent(playerId); }
    bool IsPlayerPresent() const override { return playerPresent; }

    const ContextTargetExtensionTemplate& GetTargetTemplate() const { return *m_template; }
    ObjectId GetPromptObject() const { return m_promptObject; }
    const std::string& GetPromptText() const { return m_promptText; }

    bool enabled = true;
    bool locked = false;
    bool usable = false;
    bool promptShown = false;
    // Some player is within reach, enabled or not.
    bool playerPresent = false;

private:
    bool IsReplicated() const;
    void ShowNoKey(Entity& player);
    // What the last parse read of a peer's state.
    bool m_parsedEnabled = true;
    bool m_parsedLocked = false;
    void UpdatePrompt(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // The prompt's text, written for m_promptPlayer.
    std::string PromptText() const;

    const ContextTargetExtensionTemplate* m_template;
    PhysicsExtension* m_physics = nullptr;
    std::string m_promptText;
    // This machine's player in reach that the prompt is for (0: none).
    uint16_t m_promptPlayer = 0;
    ObjectId m_promptObject;
};

std::unique_ptr<EntityExtensionTemplate> CreateContextActionExtensionTemplate();
std::unique_ptr<EntityExtensionTemplate> CreateContextTargetExtensionTemplate();
