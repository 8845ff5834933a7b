#pragma once
// What makes an entity rideable (extension type 20). A player in Mount (19)
// becomes its rider: while ridden the mount copies the rider's controller
// input (the rider steers), places the rider on its back every step and
// takes over the rider's collision group; ridden by a player it also keeps
// inside the camera view as a player does. It counts the rides that ended,
// which the sleepy AI reads, and shows a prompt while a player could mount.
// A ride counts when it ends by the rider getting off (a dismount request)
// or by its Mount state ending while it still rides; a rider that vanishes
// or a mount that dies ends the ride uncounted.
//
// Record after the extension-template header: version byte (3 only; another
// keeps the defaults), float rider x offset along the facing, float rider
// height offset, int32 maximum rides (kept within 0..15; 0 = no limit).
// Net state: ride count (4 bits), rider id (16 bits).
//
// On a peer that does not own the mount, a rider is placed only when the
// mount's owner also owns it: a peer cannot drag another peer's entity onto
// its mount by naming it. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"

class PhysicsExtension;
class VisualsExtension;

class MountableObjectExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 20;
    static constexpr int32_t kVersion = 3;
    // The largest ride count the 4-bit net state carries.
    static constexpr int32_t kMaxRides = 15;

    MountableObjectExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float riderOffsetX = -0.2f;
    float riderOffsetZ = 0.5f;
    int32_t maxRides = 1;
};

class MountableObjectExtension : public EntityExtension, public MountableObjectHooks
{
public:
    static constexpr int32_t kType = MountableObjectExtensionTemplate::kType;
    static constexpr int32_t kPromptString = 1502;
    // The prompt's text size and the box it is laid out in, its right edge
    // where the mount's middle is: wide enough for the button and the whole
    // word on one line.
    static constexpr float kPromptSize = 0.2628f;
    static constexpr float kPromptBoxWidth = 1.2f;
    static constexpr float kPromptBoxHeight = 0.48f;
    // A player within this in x, in the mount's lane, could mount.
    static constexpr float kPromptReach = 1.25f;

    MountableObjectExtension(Entity* entity, const MountableObjectExtensionTemplate* mountTemplate);

    void OnActivate() override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    // On every peer: the prompt, then the ride or the dismount.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    // What did not read whole is not taken.
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // MountableObjectHooks.
    // The rider, or 0 while the mount is dead or fleeing.
    uint16_t GetRider() const override;
    bool CanBeMounted() const override;
    bool IsRiddenBy(uint16_t riderId) const override;
    bool TryMount(uint16_t riderId) override;
    // The next update lets the rider go and counts the ride.
    void RequestDismount() override { m_release = true; }
    // Counts the ride (once per ride); the next update lets the rider go.
    void DetachRider() override;

    int32_t GetRideCount() const { return m_rideCount; }
    uint16_t GetRiderId() const { return m_rider; }
    bool IsReleasing() const { return m_release; }
    ObjectId GetPrompt() const { return m_prompt; }
    const MountableObjectExtensionTemplate& GetMountTemplate() const { return *m_template; }

private:
    bool IsUnavailable() const;
    void CountRide();
    void Ride();
    void Dismount();
    void UpdatePrompt(ObjectId scene, RenderBuffer& buffer);
    void RemovePrompt(ObjectId scene, RenderBuffer& buffer);

    const MountableObjectExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    uint16_t m_rider = 0;
    ObjectId m_prompt;
    // The prompt's text as sent, written for the player it is for.
    std::string m_promptText;
    bool m_release = false;
    int32_t m_rideCount = 0;
    bool m_rideCounted = false;
    // What the last parse read of a peer's state.
    int32_t m_parsedRideCount = 0;
    uint16_t m_parsedRider = 0;
};

ExtensionTemplateCreator GetMountableObjectExtensionTemplateCreator();
