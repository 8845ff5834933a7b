/*
 * Runs a countdown prompt that its owner shows, hides and steps, and that its screen's input can
 * answer. m_shown guards each of these paths, so the input block pushed in Show is matched by a
 * single pop in Hide.
 */
#include "session/states/InvitePressAScreen.h"

#include <algorithm>

#include "core/Hash.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Puppet.h"
#include "ui/frontend/FrontEnd.h"

InvitePressAScreen::InvitePressAScreen(OnlineState& owner) : m_owner(owner)
{
    FrontEnd& frontEnd = *owner.GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("InvitePressA");
    frontEnd.SetScreenLayer(m_screen, kLayer);
    frontEnd.SetScreenListener(m_screen, this);
    m_timeout = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetTimeout");
}

void InvitePressAScreen::Show()
{
    if (m_shown)
    {
        return;
    }
    m_owner.GetFrontEnd()->ShowScreen(m_screen);
    m_owner.GetPlayerSlots().PushInputBlock();
    m_shown = true;
    m_elapsed = 0.0f;
    if (m_timeout != nullptr)
    {
        m_timeout->SetAnimation(HashName("Idle"), 2, 0.0f);
    }
}

void InvitePressAScreen::Hide()
{
    if (!m_shown)
    {
        return;
    }
    m_owner.GetFrontEnd()->HideScreen(m_screen);
    m_owner.GetPlayerSlots().PopInputBlock();
    m_shown = false;
}

void InvitePressAScreen::Update()
{
    if (!m_shown)
    {
        return;
    }
    if (m_owner.GetCurrentSubStateId() == SessionSubState::OnlineShutdown)
    {
        Hide();
        return;
    }
    m_elapsed += FrontEnd::kStepTime;
    if (m_timeout != nullptr)
    {
        // The countdown sets the animation's position directly: 5 s of the 10 give 0.5, and the
        // clamp holds it at 1 from then on.
        m_timeout->SetAnimationTime(std::clamp(m_elapsed / kTimeoutSeconds, 0.0f, 1.0f));
    }
    if (m_elapsed > kTimeoutSeconds)
    {
        // The prompt stays up here; the check above hides it once shutdown is the current
        // sub-state.
        m_owner.ChangeSubState(SessionSubState::OnlineShutdown);
    }
}

bool InvitePressAScreen::HandleUIEvent(UIEvent& event)
{
    const InputEvent& input = event.input;
    // A press without an input id is ignored, as the player to add is named by that id.
    if (event.type == UIEventType::InputReceived && input.kind == InputEventType::ButtonPressed &&
        (input.button == ControllerButton::FaceDown ||
         input.button == ControllerButton::FaceLeft) &&
        input.inputId != kNoInputId && m_shown)
    {
        m_owner.RequestAddPlayer(input.inputId);
        Hide();
    }
    return true;
}
