/*
 * Runs three phases of the in-game session: normal play, the death screen and the fade-out. Each
 * finds its screen when constructed, shows it on entry and hides it on exit. During play, bosses
 * add their health between updates, and each update draws the total and clears it. Death and
 * fade-out appear on clients as well, but only the host acts on them, ending the voyage or
 * finishing the destination.
 */
#include "session/ingame/InGameSubStates.h"

#include <algorithm>

#include "core/BitStream.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/ingame/InGameState.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// Accepts null, so callers can pass optional elements without testing them.
void SetShown(UIElement* element, bool shown)
{
    if (element != nullptr)
    {
        element->SetVisible(shown);
    }
}

// Gives null for a missing parent, a missing child or a child of another type.
template <class T> T* ChildAs(UIElement* parent, const char* name)
{
    return parent != nullptr ? dynamic_cast<T*>(parent->FindChild(name)) : nullptr;
}

// These tie each row of the table to its extension's type constant; reordering the rows or
// changing a constant stops the build.
static_assert(InGameMainState::kBossNames[0].extensionType == CrabBossExtensionTemplate::kType);
static_assert(InGameMainState::kBossNames[1].extensionType ==
              LittleKingBossExtensionTemplate::kType);
static_assert(InGameMainState::kBossNames[2].extensionType == SentinelBossExtensionTemplate::kType);
static_assert(InGameMainState::kBossNames[3].extensionType == YetiBossExtensionTemplate::kType);

} // namespace

// ---- InGameMainState ----

int32_t InGameMainState::FindBossNameText(const Simulation* simulation)
{
    if (simulation == nullptr)
    {
        return -1;
    }
    // Entity order comes first, then table order. With two bosses present, the name is that of the
    // one earlier in the entity list.
    for (const Entity* entity : simulation->GetEntityManager().GetEntities())
    {
        const EntityTemplate* from = entity != nullptr ? entity->GetTemplate() : nullptr;
        if (from == nullptr)
        {
            continue;
        }
        for (const BossName& boss : kBossNames)
        {
            if (from->GetExtensionTemplate(boss.extensionType) != nullptr)
            {
                return boss.nameText;
            }
        }
    }
    return -1;
}

InGameMainState::InGameMainState(InGameState& owner) : InGameSubState(owner)
{
    FrontEnd& frontEnd = *owner.GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("GameMain");
    m_goAhead = frontEnd.FindScreenElement(m_screen, "PanelGoAhead");
    m_bossPanel = frontEnd.FindScreenElement(m_screen, "PanelBossHealth");
    // If the boss panel is missing, these three are null as well, so later uses test them.
    m_bossBarArt = ChildAs<StaticArt>(m_bossPanel, "StaticArtBossHealthBar");
    m_bossChangeArt = ChildAs<StaticArt>(m_bossPanel, "StaticArtBossHealthChange");
    m_bossName = ChildAs<Label>(m_bossPanel, "LabelBossName");
    SetShown(frontEnd.FindRequiredElement<Label>(m_screen, "Label1"), false);
    SetShown(frontEnd.FindRequiredElement<Label>(m_screen, "Label2"), false);
}

void InGameMainState::OnEnter(PooledRenderBuffer&)
{
    // The shown flags and the name id must agree with the elements hidden below, because Update
    // touches visibility only when a value changes.
    m_bossHealth = 0.0f;
    m_bossMaxHealth = 0.0f;
    m_goAheadTime = 0.0f;
    m_goAheadShown = false;
    m_bossShown = false;
    m_bossNameText = -1;
    SetShown(m_bossPanel, false);
    SetShown(m_bossName, false);
    SetShown(m_goAhead, false);
    m_owner.GetFrontEnd()->ShowScreen(m_screen);
    m_owner.GetPlayerSlots().ResetInputs(true);
}

void InGameMainState::OnExit(PooledRenderBuffer&)
{
    m_owner.GetFrontEnd()->HideScreen(m_screen);
}

// Sums over all bosses for one shared bar: 300 of 500 and 100 of 500 make 400 of 1000, a bar at 40
// percent of its width.
void InGameMainState::AddBossHealth(float health, float maxHealth)
{
    m_bossHealth += health;
    m_bossMaxHealth += maxHealth;
}

void InGameMainState::DrawBossBar(float target)
{
    // The bar takes its width at once; the change indicator keeps the old
    // width for a moment and then drains down to it.
    m_bossBar = target;
    // A target at or above the indicator pulls it up at once and restarts the delay for the next
    // loss.
    if (target >= m_bossChange)
    {
        m_bossChange = target;
        m_bossWait = 0.0f;
    }
    else if (m_bossWait <= kBossDrainDelay)
    {
        m_bossWait += FrontEnd::kStepTime;
    }
    else
    {
        // The max stops the drain at the target. From 100 with a target of 60, the indicator holds
        // 100 through the delay, then shrinks a little each update until it reaches 60. A further
        // hit during the drain does not restart the delay.
        m_bossChange = std::max(target, m_bossChange - kBossDrainRate * FrontEnd::kStepTime);
    }
    if (m_bossBarArt != nullptr)
    {
        m_bossBarArt->SetMask(m_bossBar);
    }
    if (m_bossChangeArt != nullptr)
    {
        m_bossChangeArt->SetMask(m_bossChange);
    }
}

void InGameMainState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    // Presence is judged by maximum health, so a boss at zero health still has its bar. It also
    // keeps the division below from dividing by zero.
    const bool boss = m_bossMaxHealth > 0.0f;
    if (boss)
    {
        DrawBossBar(std::clamp(m_bossHealth / m_bossMaxHealth, 0.0f, 1.0f) * kBossBarWidth);
        // The bar names the boss it measures; a boss of no known kind leaves
        // the name out rather than show another's.
        const int32_t name = FindBossNameText(m_owner.GetSimulation());
        // The label is written only when the name changes. An unknown boss gives -1, which empties
        // and hides it.
        if (name != m_bossNameText && m_bossName != nullptr)
        {
            m_bossName->SetText(name >= 0 ? m_owner.GetFrontEnd()->GetString(name) : "");
            m_bossName->SetVisible(name >= 0);
        }
        m_bossNameText = name;
    }
    if (boss != m_bossShown)
    {
        m_bossShown = boss;
        SetShown(m_bossPanel, boss);
    }
    // The bosses add themselves again during the next step.
    m_bossHealth = 0.0f;
    m_bossMaxHealth = 0.0f;
    // Taken before the time is reduced, so the panel is still shown on the update that uses up the
    // last of it and hidden on the next.
    const bool goAhead = m_goAheadTime > 0.0f;
    if (goAhead != m_goAheadShown)
    {
        m_goAheadShown = goAhead;
        SetShown(m_goAhead, goAhead);
    }
    if (goAhead)
    {
        m_goAheadTime -= FrontEnd::kStepTime;
    }
}

void InGameMainState::WriteSessionBlob(BitStreamWriter& writer)
{
    writer.WriteBool(m_goAheadTime > 0.0f);
}

void InGameMainState::ReadSessionBlob(BitStreamReader& reader)
{
    // Only one bit is sent, not the time left, so the reader starts again from the full
    // kGoAheadSeconds.
    m_goAheadTime = reader.ReadBool() ? kGoAheadSeconds : 0.0f;
}

// ---- InGameDeath ----

InGameDeath::InGameDeath(InGameState& owner) : InGameSubState(owner)
{
    FrontEnd& frontEnd = *owner.GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("GameDeath");
    m_pressA = frontEnd.FindRequiredElement<Label>(m_screen, "LabelPressA");
}

bool InGameDeath::IsPressAShown() const
{
    return m_pressA != nullptr && m_pressA->IsVisible();
}

void InGameDeath::OnEnter(PooledRenderBuffer& buffer)
{
    SetShown(m_pressA, false);
    m_owner.GetFrontEnd()->ShowScreen(m_screen);
    m_timeDead = 0.0f;
    // Each machine that enters this state counts the death in its own slot table, while the defeat
    // is counted by the host alone.
    m_owner.GetPlayerSlots().CountDeath();
    if (m_owner.IsHost())
    {
        m_owner.GetOwner()->GetResultBounds().CountDefeat();
    }
    // Pushed only when no cue is held, and removed in OnExit, so at most one is held at a time.
    if (!m_duckCue.IsValid())
    {
        m_duckCue = buffer.PushSpawn2DCueMessage(kSoundEventValkDuck, 1.0f);
    }
}

void InGameDeath::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    // Clients show what the host decides: the host ends the voyage.
    if (!m_owner.IsHost())
    {
        return;
    }
    // The clock runs only on the host, so this code brings up the prompt there and not on clients.
    m_timeDead += FrontEnd::kStepTime;
    if (m_timeDead > kPressASeconds)
    {
        SetShown(m_pressA, true);
    }
    // The voyage ends by itself after kGiveUpSeconds, or earlier once the prompt is due and a
    // local player holds the button. Since held is enough, a button already down when the prompt
    // falls due ends it on that same update.
    if (m_timeDead > kGiveUpSeconds ||
        (m_timeDead > kPressASeconds &&
         m_owner.GetPlayerSlots().IsAnyLocalHeld(ControllerButton::FaceDown)))
    {
        m_owner.GetOwner()->ChangeSubState(SessionSubState::VoyageEnd);
    }
}

void InGameDeath::OnExit(PooledRenderBuffer& buffer)
{
    m_owner.GetFrontEnd()->HideScreen(m_screen);
    if (m_duckCue.IsValid())
    {
        buffer.PushRemove2DCueMessage(m_duckCue);
        // Clearing the id lets the next entry push a new cue.
        m_duckCue = ObjectId();
    }
}

// ---- InGameFadeOut ----

InGameFadeOut::InGameFadeOut(InGameState& owner) : InGameSubState(owner)
{
    m_screen = owner.GetFrontEnd()->FindRequiredScreen("GameFadeOut");
}

void InGameFadeOut::OnEnter(PooledRenderBuffer&)
{
    m_owner.GetFrontEnd()->ShowScreen(m_screen);
    // The fade starts on clients too; only what follows it is left to the host.
    m_owner.StartFadeOut();
}

void InGameFadeOut::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    // FinishDestination changes the session's sub-state, which is pending
    // from then on: the fade-out never runs it twice.
    if (m_owner.IsHost() && m_owner.IsFadeFinished() && !m_owner.GetOwner()->IsBusy())
    {
        m_owner.FinishDestination();
    }
}

void InGameFadeOut::OnExit(PooledRenderBuffer&)
{
    m_owner.GetFrontEnd()->HideScreen(m_screen);
}
