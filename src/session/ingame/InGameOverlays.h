#pragma once
// The three small overlays of a level, each on its own screen: the item
// award (a new piece of equipment), the treasure award (a treasure was
// collected) and the boss intro (a boss arrives).
//
// The awards queue up and open one at a time, only while nothing else is on
// screen: no dialog open, no local player in a store, upgrade, consumables or
// achievement pane, and no other overlay of the level showing. While an
// award shows it holds one input block of the player slots, every player
// character cheers, and a confirm press closes it, but only after its first
// second (so that a player hammering attack does not dismiss it unseen);
// after about 11 seconds it closes by itself. The boss intro shows for the
// time its caller gives and has priority: an award showing when it starts
// closes in the same step, and the queues wait until it is over.
//
// The in-game state owns the overlays and calls OnEnter, Update and OnExit
// from its own, in the order item award, boss intro, treasure award.
//
// Main thread only, inside the in-game state's step.
#include <cstdint>
#include <deque>

#include "render/ObjectId.h"

class EntityTemplate;
class EquipmentTemplate;
class FrontEnd;
class Label;
class OnlineState;
class PooledRenderBuffer;
class Puppet;
class UIElement;

// What the overlays ask of the in-game state that owns them.
class OverlayHost
{
public:
    virtual ~OverlayHost() = default;
    // Whether the item award, the treasure award or the boss intro shows.
    virtual bool IsAnyOverlayShowing() const = 0;
    virtual bool IsBossIntroShowing() const = 0;
    // Plays the animation on the entity of that id, when it exists.
    virtual void PlayEntityAnimation(int32_t entityId, uint32_t animation) = 0;
};

// The parts the three overlays share: the screen, its "PanelItem" and the
// input block this overlay holds.
class InGameOverlay
{
public:
    // Timers of the awards start here; a confirm press counts only once the
    // timer is below 0, and below kCloseAt the award closes by itself.
    static constexpr float kConfirmDelay = 1.0f;
    static constexpr float kCloseAt = -10.0f;

    // `owner` and `host` outlive the overlay.
    InGameOverlay(OnlineState& owner, OverlayHost& host, const char* screen);
    virtual ~InGameOverlay() = default;
    InGameOverlay(const InGameOverlay&) = delete;
    InGameOverlay& operator=(const InGameOverlay&) = delete;

    bool IsShowing() const { return m_showing; }
    float GetTimer() const { return m_timer; }
    bool IsBlockHeld() const { return m_blockHeld; }

protected:
    FrontEnd& Front() const;
    // Show or hide animation of "PanelItem", after stopping the running ones.
    void PlayPanel(bool show);
    void TakeBlock();
    void ReleaseBlock();
    // Hides the panel and the screen's state for a fresh entry.
    void EnterCommon();
    void ExitCommon();
    // Closes a showing award: releases the block and plays the hide
    // animation.
    void CloseAward();
    // The rule under which an award may open.
    bool MayOpen(bool queueEmpty) const;
    // One step of a showing award: true when it closed.
    bool UpdateShowingAward();
    // Every player character cheers.
    void Cheer();

    OnlineState& m_owner;
    OverlayHost& m_host;
    int32_t m_screen = -1;
    UIElement* m_panel = nullptr;
    float m_timer = -1.0f;
    bool m_showing = false;
    bool m_blockHeld = false;
};

class AwardItemOverlay : public InGameOverlay
{
public:
    static constexpr const char* kScreen = "GameAwardItem";
    static constexpr const char* kHardModeHelm =
        "DATA:Equipment\\Blueprints\\BP_HELM_HARDMODE.EQUIPMENT";
    // Which of an item's text ids names it, and which is its award line
    // (a localised text with a %s for the name).
    static constexpr int32_t kNameText = 0;
    static constexpr int32_t kAwardText = 5;

    AwardItemOverlay(OnlineState& owner, OverlayHost& host);

    // Gives the item to every local player with a character who has been in
    // play; true (and the item queued) when at least one of them lacked it.
    // Null answers false.
    bool AwardItem(const EquipmentTemplate* item);
    // Gives the item to that slot when it is local, has a character, has been
    // in play and lacks it; the item is queued unless already queued. A bad
    // slot or a null item does nothing.
    void AwardItemToSlot(const EquipmentTemplate* item, int32_t slot);

    void OnEnter(PooledRenderBuffer& buffer);
    void OnExit(PooledRenderBuffer& buffer);
    void Update(PooledRenderBuffer& buffer);

    const std::deque<const EquipmentTemplate*>& GetQueue() const { return m_queue; }
    ObjectId GetLoopCue() const { return m_loopCue; }

private:
    void Open(const EquipmentTemplate& item);

    Label* m_label = nullptr;
    Puppet* m_puppet = nullptr;
    std::deque<const EquipmentTemplate*> m_queue;
    ObjectId m_loopCue;
};

class AwardTreasureOverlay : public InGameOverlay
{
public:
    static constexpr const char* kScreen = "GameAwardTreasure";
    // Localised "%d" line under the treasure's name.
    static constexpr int32_t kTextValue = 159;

    AwardTreasureOverlay(OnlineState& owner, OverlayHost& host);

    // Queues a treasure that asks for an award and can be shown (treasure
    // info with its show flag, and visuals). Always answers false.
    bool QueueTreasure(const EntityTemplate* treasure);

    void OnEnter(PooledRenderBuffer& buffer);
    void OnExit(PooledRenderBuffer& buffer);
    void Update(PooledRenderBuffer& buffer);

    const std::deque<const EntityTemplate*>& GetQueue() const { return m_queue; }

private:
    // Whether the template can be shown as an award.
    static bool IsShowable(const EntityTemplate& treasure);
    void Open(const EntityTemplate& treasure);

    Label* m_name = nullptr;
    Label* m_description = nullptr;
    Puppet* m_puppet = nullptr;
    std::deque<const EntityTemplate*> m_queue;
};

class BossIntroOverlay : public InGameOverlay
{
public:
    static constexpr const char* kScreen = "GameBossIntro";
    static constexpr int32_t kNoName = -1;

    BossIntroOverlay(OnlineState& owner, OverlayHost& host);

    // Shows the boss's puppet and name (kNoName hides the name) for
    // `duration` seconds; a duration of 0 closes at the next update.
    void Show(uint32_t puppet, int32_t nameString, float duration);

    void OnEnter(PooledRenderBuffer& buffer);
    void OnExit(PooledRenderBuffer& buffer);
    void Update(PooledRenderBuffer& buffer);

private:
    Label* m_name = nullptr;
    Puppet* m_puppet = nullptr;
};
