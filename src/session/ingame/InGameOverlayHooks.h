#pragma once
// The three overlays of a level (item award, boss intro, treasure award) as
// the in-game state drives them: entered, exited and updated with the state,
// fed by the simulation's callbacks and the host's messages, and asked
// whether anything is on screen. The overlays themselves live beside the
// state; a state without them (or a test) uses this plain set, which shows
// nothing but still hands awarded items to the players.
//
// Main thread only; every call comes from inside the in-game state's step.
#include <cstdint>

class EntityTemplate;
class EquipmentTemplate;
class OnlineState;
class PooledRenderBuffer;

class InGameOverlayHooks
{
public:
    explicit InGameOverlayHooks(OnlineState& owner) : m_owner(owner) {}
    virtual ~InGameOverlayHooks() = default;

    // Called by the state's own OnEnter, OnExit and Update.
    virtual void Enter(PooledRenderBuffer& /*buffer*/) {}
    virtual void Exit(PooledRenderBuffer& /*buffer*/) {}
    virtual void Update(PooledRenderBuffer& /*buffer*/) {}

    // Every local player in play who lacks the item receives it; true when
    // any did (and the award is then queued). Null answers false.
    virtual bool AwardItem(const EquipmentTemplate* item);
    // One slot's reward: given (and queued once) only when that local slot
    // is in play and lacks it.
    virtual void AwardItemToSlot(const EquipmentTemplate* item, int32_t slot);
    virtual void QueueTreasure(const EntityTemplate* /*treasure*/) {}
    virtual void ShowBossIntro(uint32_t /*puppet*/, int32_t /*nameStringId*/, float /*duration*/) {}

    virtual bool IsItemAwardShowing() const { return false; }
    virtual bool IsTreasureAwardShowing() const { return false; }
    virtual bool IsBossIntroShowing() const { return false; }
    bool IsAnyShowing() const
    {
        return IsItemAwardShowing() || IsTreasureAwardShowing() || IsBossIntroShowing();
    }

protected:
    // Grants the item to the slot when it is local, has a character, has
    // been in play and lacks it; true when it did.
    bool GrantIfMissing(const EquipmentTemplate* item, int32_t slot);

    OnlineState& m_owner;
};
