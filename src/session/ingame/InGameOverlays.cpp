/*
 * Shows item awards, treasure awards and boss intros on top of a level, each through a screen, a
 * panel animation and an input block. Awards are queued as template pointers; Update takes one
 * from the front when MayOpen allows it, Open fills the widgets and starts the timer, and
 * UpdateShowingAward counts down to the close. The boss intro has no queue and opens directly from
 * Show. The overlays learn about each other through OverlayHost, so an award that opens early in a
 * step already holds back one updated after it.
 */
#include "session/ingame/InGameOverlays.h"

#include <algorithm>
#include <string>

#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/HashedNames.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/ingame/LocalConfirm.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionText.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// Null when the template has no visuals or they are of another type.
const VisualsExtensionTemplate* VisualsOf(const EntityTemplate& entity)
{
    return dynamic_cast<const VisualsExtensionTemplate*>(
        entity.GetExtensionTemplate(ExtensionType::Visuals));
}

const TreasureInfoExtensionTemplate* TreasureInfoOf(const EntityTemplate& entity)
{
    return dynamic_cast<const TreasureInfoExtensionTemplate*>(
        entity.GetExtensionTemplate(TreasureInfoExtensionTemplate::kType));
}

} // namespace

// ---- InGameOverlay ----

InGameOverlay::InGameOverlay(OnlineState& owner, OverlayHost& host, const char* screen)
    : m_owner(owner), m_host(host)
{
    FrontEnd& frontEnd = *owner.GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen(screen);
    m_panel = frontEnd.FindRequiredElement<UIElement>(m_screen, "PanelItem");
}

FrontEnd& InGameOverlay::Front() const
{
    return *m_owner.GetFrontEnd();
}

// Running animations are stopped first, so a hide that follows soon after a show does not compete
// with it.
void InGameOverlay::PlayPanel(bool show)
{
    if (m_panel != nullptr)
    {
        m_panel->StopAnimations();
        m_panel->PlayAnimation(show ? UIAnimationSet::Show : UIAnimationSet::Hide, true);
    }
}

// m_blockHeld limits an overlay to one push at a time. A second BossIntroOverlay::Show during an
// intro therefore adds no block, and the single pop in ReleaseBlock is enough.
void InGameOverlay::TakeBlock()
{
    if (!m_blockHeld)
    {
        m_owner.GetPlayerSlots().PushInputBlock();
        m_blockHeld = true;
    }
}

void InGameOverlay::ReleaseBlock()
{
    if (m_blockHeld)
    {
        m_owner.GetPlayerSlots().PopInputBlock();
        m_blockHeld = false;
    }
}

// The panel is hidden before the screen is shown, so a new level does not begin with the last
// award in view.
void InGameOverlay::EnterCommon()
{
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(false);
    }
    m_showing = false;
    Front().ShowScreen(m_screen);
    if (m_panel != nullptr)
    {
        m_panel->StopAnimations();
    }
}

// Covers an exit in the middle of an award or intro: the block is given back here without a hide
// animation, and ReleaseBlock does nothing if none was held.
void InGameOverlay::ExitCommon()
{
    Front().HideScreen(m_screen);
    ReleaseBlock();
    m_showing = false;
}

void InGameOverlay::CloseAward()
{
    ReleaseBlock();
    m_showing = false;
    PlayPanel(false);
}

// The host's answer includes this overlay and its siblings. If the item award opens in a step, the
// treasure award updated after it finds an overlay showing and waits.
bool InGameOverlay::MayOpen(bool queueEmpty) const
{
    return !queueEmpty && Front().GetDialogs().AreAllClosed() &&
           !m_owner.GetPlayerSlots().IsAnyLocalReady() && !m_host.IsAnyOverlayShowing();
}

bool InGameOverlay::UpdateShowingAward()
{
    m_timer -= FrontEnd::kStepTime;
    // With 0.2 left on the timer a press is ignored, at -0.1 it closes the award, and below -10
    // the award closes without a press.
    const bool confirmed = m_timer < 0.0f && AnyLocalConfirmPressed(m_owner.GetPlayerSlots());
    if (confirmed || m_timer < kCloseAt || m_host.IsBossIntroShowing())
    {
        CloseAward();
        return true;
    }
    return false;
}

// Covers remote players as well as local ones, since having a character is the one condition
// tested.
void InGameOverlay::Cheer()
{
    PlayerSlots& slots = m_owner.GetPlayerSlots();
    for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
    {
        if (slots.HasCharacter(i))
        {
            m_host.PlayEntityAnimation(slots.GetEntityId(i), kAnimCheerBlend);
        }
    }
}

// ---- AwardItemOverlay ----

AwardItemOverlay::AwardItemOverlay(OnlineState& owner, OverlayHost& host)
    : InGameOverlay(owner, host, kScreen)
{
    FrontEnd& frontEnd = Front();
    m_label = frontEnd.FindRequiredElement<Label>(m_screen, "LabelItem");
    m_puppet = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetItem");
}

bool AwardItemOverlay::AwardItem(const EquipmentTemplate* item)
{
    if (item == nullptr)
    {
        return false;
    }
    PlayerSlots& slots = m_owner.GetPlayerSlots();
    bool anyLacked = false;
    for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
    {
        if (!slots.IsLocal(i) || !slots.HasCharacter(i) || slots.IsUnspawned(i))
        {
            continue;
        }
        // Ownership is asked before the grant on the next line, because afterwards the slot would
        // no longer count as lacking the item. However many slots lacked it, one call queues one
        // screen.
        anyLacked = anyLacked || !slots.OwnsItem(i, item);
        slots.GrantItem(i, item->GetFilenameId());
    }
    if (anyLacked)
    {
        m_queue.push_back(item);
    }
    return anyLacked;
}

void AwardItemOverlay::AwardItemToSlot(const EquipmentTemplate* item, int32_t slot)
{
    if (item == nullptr || slot < 0 || slot >= PlayerSlots::kSlotCount)
    {
        return;
    }
    PlayerSlots& slots = m_owner.GetPlayerSlots();
    const auto index = static_cast<uint32_t>(slot);
    if (!slots.HasCharacter(index) || !slots.IsLocal(index) || slots.IsUnspawned(index) ||
        slots.OwnsItem(index, item))
    {
        return;
    }
    slots.GrantItem(index, item->GetFilenameId());
    // Two slots rewarded with the same item share one queue entry. An item already on screen has
    // left the queue, so it can be queued again.
    if (std::find(m_queue.begin(), m_queue.end(), item) == m_queue.end())
    {
        m_queue.push_back(item);
    }
}

void AwardItemOverlay::OnEnter(PooledRenderBuffer&)
{
    // Awards still waiting from an earlier level are dropped. The items themselves were granted
    // when they were queued, so just their screens are lost.
    m_queue.clear();
    EnterCommon();
}

void AwardItemOverlay::OnExit(PooledRenderBuffer& buffer)
{
    // Update does the same clean-up after a close, but an exit during an award leaves it no later
    // step to do so.
    if (m_loopCue.IsValid())
    {
        buffer.PushRemove2DCueMessage(m_loopCue);
        m_loopCue = ObjectId();
    }
    ExitCommon();
}

void AwardItemOverlay::Update(PooledRenderBuffer& buffer)
{
    if (m_showing)
    {
        // The loop sound follows m_showing: it starts on the first update after Open and is
        // removed on the first update after the award closes. The valid id keeps it from being
        // spawned again on each step.
        if (!m_loopCue.IsValid())
        {
            m_loopCue = buffer.PushSpawn2DCueMessage(kSoundEventItmNewgearPickupLoop, 0.0f);
        }
        UpdateShowingAward();
        return;
    }
    if (m_loopCue.IsValid())
    {
        buffer.PushRemove2DCueMessage(m_loopCue);
        m_loopCue = ObjectId();
    }
    if (!MayOpen(m_queue.empty()))
    {
        return;
    }
    const EquipmentTemplate* item = m_queue.front();
    m_queue.pop_front();
    Open(*item);
}

void AwardItemOverlay::Open(const EquipmentTemplate& item)
{
    FrontEnd& frontEnd = Front();
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(true);
    }
    PlayPanel(true);
    TakeBlock();
    if (m_label != nullptr)
    {
        const int32_t award = item.textIds[kAwardText];
        const int32_t name = item.textIds[kNameText];
        const char* nameText = name == EquipmentTemplate::kNoText ? "" : frontEnd.GetString(name);
        // The name is inserted into the award line: "Found %s" with "Helm" gives "Found Helm".
        // Without an award line the name stands alone, and without a name an empty text is
        // inserted.
        m_label->SetText(award == EquipmentTemplate::kNoText
                             ? std::string(nameText)
                             : std::string(FormatTextInsert(frontEnd.GetString(award), nameText)));
    }
    if (m_puppet != nullptr)
    {
        m_puppet->SetPuppet(item.icon);
    }
    m_showing = true;
    m_timer = kConfirmDelay;
    Cheer();
}

// ---- AwardTreasureOverlay ----

AwardTreasureOverlay::AwardTreasureOverlay(OnlineState& owner, OverlayHost& host)
    : InGameOverlay(owner, host, kScreen)
{
    FrontEnd& frontEnd = Front();
    m_name = frontEnd.FindRequiredElement<Label>(m_screen, "LabelTreasureName");
    m_description = frontEnd.FindRequiredElement<Label>(m_screen, "LabelTreasureDescription");
    m_puppet = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetTreasure");
}

// Open dereferences both the treasure info and the visuals without a test, so a template must pass
// here first.
bool AwardTreasureOverlay::IsShowable(const EntityTemplate& treasure)
{
    const TreasureInfoExtensionTemplate* info = TreasureInfoOf(treasure);
    return info != nullptr && info->showInfo && VisualsOf(treasure) != nullptr;
}

bool AwardTreasureOverlay::QueueTreasure(const EntityTemplate* treasure)
{
    if (treasure != nullptr && IsShowable(*treasure))
    {
        m_queue.push_back(treasure);
    }
    return false;
}

void AwardTreasureOverlay::OnEnter(PooledRenderBuffer&)
{
    m_queue.clear();
    EnterCommon();
}

void AwardTreasureOverlay::OnExit(PooledRenderBuffer&)
{
    ExitCommon();
}

void AwardTreasureOverlay::Update(PooledRenderBuffer&)
{
    if (m_showing)
    {
        UpdateShowingAward();
        return;
    }
    if (!MayOpen(m_queue.empty()))
    {
        return;
    }
    const EntityTemplate* treasure = m_queue.front();
    // The entry is removed before the check below, so a template that fails it is dropped and
    // cannot hold up those behind it.
    m_queue.pop_front();
    // The queue was checked on the way in; a template is checked again here
    // because it is what the screen is about to read.
    if (IsShowable(*treasure))
    {
        Open(*treasure);
    }
}

void AwardTreasureOverlay::Open(const EntityTemplate& treasure)
{
    FrontEnd& frontEnd = Front();
    const TreasureInfoExtensionTemplate& info = *TreasureInfoOf(treasure);
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(true);
    }
    PlayPanel(true);
    if (m_name != nullptr)
    {
        // A negative name id means there is no name, and the label is emptied so that the last
        // treasure's name does not remain.
        m_name->SetText(info.name < 0 ? "" : frontEnd.GetString(info.name));
    }
    if (m_description != nullptr)
    {
        m_description->SetText(FormatCount(frontEnd.GetStrings(), kTextValue, info.value));
    }
    if (m_puppet != nullptr)
    {
        m_puppet->SetPuppet(VisualsOf(treasure)->puppet);
        m_puppet->SetAnimation(kAnimIdle, 0, 0.0f);
    }
    TakeBlock();
    m_showing = true;
    m_timer = kConfirmDelay;
    Cheer();
}

// ---- BossIntroOverlay ----

BossIntroOverlay::BossIntroOverlay(OnlineState& owner, OverlayHost& host)
    : InGameOverlay(owner, host, kScreen)
{
    FrontEnd& frontEnd = Front();
    m_name = frontEnd.FindRequiredElement<Label>(m_screen, "LabelBossName");
    m_puppet = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetBoss");
    m_timer = 0.0f;
}

// Opens without asking MayOpen, even over an award, which then closes in its own update. Calling
// it during an intro replaces the picture and name and restarts the time.
void BossIntroOverlay::Show(uint32_t puppet, int32_t nameString, float duration)
{
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(true);
    }
    m_showing = true;
    if (m_name != nullptr)
    {
        m_name->SetVisible(nameString != kNoName);
        if (nameString != kNoName)
        {
            m_name->SetText(Front().GetString(nameString));
        }
    }
    if (m_puppet != nullptr)
    {
        m_puppet->SetPuppet(puppet);
    }
    m_timer = duration;
    PlayPanel(true);
    TakeBlock();
}

void BossIntroOverlay::OnEnter(PooledRenderBuffer&)
{
    EnterCommon();
}

void BossIntroOverlay::OnExit(PooledRenderBuffer&)
{
    ExitCommon();
}

void BossIntroOverlay::Update(PooledRenderBuffer&)
{
    if (!m_showing)
    {
        return;
    }
    // The close comes once the timer is below 0, so a duration of 0 still passes through one
    // update.
    m_timer -= FrontEnd::kStepTime;
    if (m_timer < 0.0f)
    {
        ReleaseBlock();
        m_showing = false;
        PlayPanel(false);
    }
}
