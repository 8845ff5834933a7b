#include "session/ingame/InGameSubStates.h"

#include <algorithm>

#include "core/BitStream.h"
#include "game/objects/HashedNames.h"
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

void SetShown(UIElement* element, bool shown)
{
    if (element != nullptr)
    {
        element->SetVisible(shown);
    }
}

template <class T> T* ChildAs(UIElement* parent, const char* name)
{
    return parent != nullptr ? dynamic_cast<T*>(parent->FindChild(name)) : nullptr;
}

} // namespace

// ---- InGameMainState ----

InGameMainState::InGameMainState(InGameState& owner) : InGameSubState(owner)
{
    FrontEnd& frontEnd = *owner.GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("GameMain");
    m_goAhead = frontEnd.FindScreenElement(m_screen, "PanelGoAhead");
    m_bossPanel = frontEnd.FindScreenElement(m_screen, "PanelBossHealth");
    m_bossBarArt = ChildAs<StaticArt>(m_bossPanel, "StaticArtBossHealthBar");
    m_bossChangeArt = ChildAs<StaticArt>(m_bossPanel, "StaticArtBossHealthChange");
    SetShown(frontEnd.FindRequiredElement<Label>(m_screen, "Label1"), false);
    SetShown(frontEnd.FindRequiredElement<Label>(m_screen, "Label2"), false);
}

void InGameMainState::OnEnter(PooledRenderBuffer&)
{
    m_bossHealth = 0.0f;
    m_bossMaxHealth = 0.0f;
    m_goAheadTime = 0.0f;
    m_goAheadShown = false;
    m_bossShown = false;
    SetShown(m_bossPanel, false);
    SetShown(m_goAhead, false);
    m_owner.GetFrontEnd()->ShowScreen(m_screen);
    m_owner.GetPlayerSlots().ResetInputs(true);
}

void InGameMainState::OnExit(PooledRenderBuffer&)
{
    m_owner.GetFrontEnd()->HideScreen(m_screen);
}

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
    const bool boss = m_bossMaxHealth > 0.0f;
    if (boss)
    {
        DrawBossBar(std::clamp(m_bossHealth / m_bossMaxHealth, 0.0f, 1.0f) * kBossBarWidth);
    }
    if (boss != m_bossShown)
    {
        m_bossShown = boss;
        SetShown(m_bossPanel, boss);
    }
    // The bosses add themselves again during the next step.
    m_bossHealth = 0.0f;
    m_bossMaxHealth = 0.0f;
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
    m_owner.GetPlayerSlots().CountDeath();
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
    m_timeDead += FrontEnd::kStepTime;
    if (m_timeDead > kPressASeconds)
    {
        SetShown(m_pressA, true);
    }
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
