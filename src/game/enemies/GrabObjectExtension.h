#pragma once
// What makes an entity grabbable (extension type 17): barrels, rocks, spears
// lying about, knocked-down enemies. The player's Grab state takes hold of
// it and the holder's inventory lets go of it with a throw; this extension
// keeps the holder, puts the object in Held (23) while it is held, flies it
// after a throw and makes a strong throw strike what it meets with its
// impact attack. While it rests it shows a grab prompt. An object held over
// its holder starts a strong throw at the front of the thrower's body, so
// that the thrower is not the first thing it strikes.
//
// Record after the extension-template header: version byte (10 or 11;
// another keeps the defaults), the impact's area attack, float throw speed,
// float strong throw speed, float vertical throw speed, int32 prompt mode
// (0 none, 1 near a local player, 2 always), bool the impact destroys the
// object, bool the object strikes when it dies, and from version 11 a float
// prompt depth offset. Net state: the holder id (16 bits). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/GameplayHooks.h"

class PhysicsExtension;
class VisualsExtension;

class GrabObjectExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 17;
    static constexpr int32_t kMinVersion = 10;
    static constexpr int32_t kMaxVersion = 11;

    GrabObjectExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Held (23).
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    AreaAttackDescription impact;
    float throwSpeed = 3.0f;
    float strongThrowSpeed = 9.0f;
    float verticalThrowSpeed = 7.0f;
    // 0 none, 1 while a local player is in reach, 2 always.
    int32_t promptMode = 0;
    bool impactDestroys = true;
    bool impactWhenDead = false;
    float promptDepthOffset = 0.0f;
};

class GrabObjectExtension : public EntityExtension, public GrabObjectHooks
{
public:
    static constexpr int32_t kType = GrabObjectExtensionTemplate::kType;
    // Collision groups of a held object and of one in flight.
    static constexpr int32_t kHeldGroup = 3;
    static constexpr int32_t kThrownGroup = 7;
    // How far beyond its half width a player reaches it.
    static constexpr float kGrabReach = 1.0f;
    static constexpr int32_t kPromptString = 1501;
    // The prompt's text size and the box it is laid out in, centred over the
    // object: wide enough for the button and the whole word on one line.
    static constexpr float kPromptSize = 0.35f;
    static constexpr float kPromptBoxWidth = 1.6f;
    static constexpr float kPromptBoxHeight = 0.6f;

    GrabObjectExtension(Entity* entity, const GrabObjectExtensionTemplate* grabTemplate);

    void OnActivate() override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    // On every peer: held, flying or resting (with its prompt).
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    // A holder that did not read whole is not taken.
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // GrabObjectHooks.
    uint16_t GetHolderId() const override { return m_holder; }
    // When grabbable and not held: not thrown, the holder set, and true.
    bool TryGrab(Entity& holder) override;
    // The holder's inventory sets whether its release is a strong throw.
    void SetThrown(bool strong) override { m_strongThrow = strong; }
    // A collected treasure is switched off so that nobody carries it away.
    void SetGrabbable(bool grabbable) override { m_grabbable = grabbable; }
    // Let go by the holder: flies at the (strong) throw speed; an enemy is
    // knocked down, and a weak throw sends it backwards.
    void Throw() override;

    bool TryGrab(uint16_t grabberId);
    bool IsHeld() const { return m_holder != 0; }
    bool IsThrown() const { return m_thrown; }
    bool IsStrongThrow() const { return m_strongThrow; }
    bool IsImpactDone() const { return m_impactDone; }
    int32_t GetHolderKind() const { return m_holderKind; }
    // How often it was let go, and whether the last release was a strong
    // throw.
    int32_t GetThrowCount() const { return m_throwCount; }
    bool WasLastThrowStrong() const { return m_lastThrowStrong; }
    ObjectId GetPrompt() const { return m_prompt; }
    const GrabObjectExtensionTemplate& GetGrabTemplate() const { return *m_template; }

private:
    void Impact();
    void Land();
    void UpdatePrompt(ObjectId scene, RenderBuffer& buffer);
    void RemovePrompt(ObjectId scene, RenderBuffer& buffer);
    // Whether the prompt shows, and the player it is for (0: nobody in
    // particular).
    bool WantsPrompt(uint16_t& forPlayer) const;
    // Moves the body out of the thrower's, to its front in the throw's
    // direction.
    void LeaveThrower(uint16_t throwerId, bool right);

    const GrabObjectExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    uint16_t m_holder = 0;
    uint16_t m_parsedHolder = 0;
    bool m_strongThrow = false;
    ObjectId m_prompt;
    // The prompt's text as sent, written for the player it is for.
    std::string m_promptText;
    bool m_grabbable = false;
    bool m_impactDone = false;
    int32_t m_holderKind = 1;
    bool m_thrown = false;
    int32_t m_throwCount = 0;
    bool m_lastThrowStrong = false;
};

ExtensionTemplateCreator GetGrabObjectExtensionTemplateCreator();
