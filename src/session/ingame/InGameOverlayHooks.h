#pragma once
// The three overlays of a level (item award, boss intro, treasure award) as
// the in-game state drives them: entered, exited and updated with the state,
// fed by the simulation's callbacks and the host's messages, and asked
// whether anything is on screen. InGameOverlaySet holds the real overlays
// (InGameOverlays.h); the plain base shows nothing but still hands awarded
// items to the players, for tests that record what reaches the overlays.
//
// Main thread only; every call comes from inside the in-game state's step.
#include <cstdint>
#include <memory>

class AwardItemOverlay;
class AwardTreasureOverlay;
class BossIntroOverlay;
class EntityTemplate;
class EquipmentTemplate;
class OnlineState;
class OverlayHost;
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

// The level's overlays, each on its own screen, stepped in the order item
// award, boss intro, treasure award.
class InGameOverlaySet : public InGameOverlayHooks
{
public:
    // `owner` and `host` outlive the set.
    InGameOverlaySet(OnlineState& owner, OverlayHost& host);
    ~InGameOverlaySet() override;

    void Enter(PooledRenderBuffer& buffer) override;
    void Exit(PooledRenderBuffer& buffer) override;
    void Update(PooledRenderBuffer& buffer) override;
    bool AwardItem(const EquipmentTemplate* item) override;
    void AwardItemToSlot(const EquipmentTemplate* item, int32_t slot) override;
    void QueueTreasure(const EntityTemplate* treasure) override;
    void ShowBossIntro(uint32_t puppet, int32_t nameStringId, float duration) override;
    bool IsItemAwardShowing() const override;
    bool IsTreasureAwardShowing() const override;
    bool IsBossIntroShowing() const override;

    AwardItemOverlay& GetItemAward() { return *m_itemAward; }
    BossIntroOverlay& GetBossIntro() { return *m_bossIntro; }
    AwardTreasureOverlay& GetTreasureAward() { return *m_treasureAward; }

private:
    std::unique_ptr<AwardItemOverlay> m_itemAward;
    std::unique_ptr<BossIntroOverlay> m_bossIntro;
    std::unique_ptr<AwardTreasureOverlay> m_treasureAward;
};
