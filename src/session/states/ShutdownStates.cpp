/*
 * Runs the closing steps of the program and of a session, and the timed scene at a voyage's start.
 * Each state shows its screen in OnEnter, counts fixed steps in Update until it may move on, and
 * hides the screen in OnExit. The two session states also mark the player slots as in game on
 * entry and take that back on exit, so the two calls must stay paired. They reach the front end,
 * the slots and the network session through their owner, and the session may be null.
 */
#include "session/states/ShutdownStates.h"

#include <algorithm>

#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "net/NetworkSession.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Puppet.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Scene.h"

// Several codes share a text: 3 and 4 both give 6011, and 9 to 13 give the same 6013 as 6. An
// unlisted code falls back to 6005, so only code 0 goes without a message.
int32_t ConnectionErrorText(int32_t code)
{
    switch (code)
    {
    case 0:
        return 0;
    case 1:
        return 6010;
    case 2:
        return 6018;
    case 3:
    case 4:
        return 6011;
    case 5:
        return 6012;
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return 6013;
    case 7:
        return 6015;
    case 8:
        return 6016;
    case 14:
        return 6014;
    default:
        return 6005;
    }
}

// ---- ShutdownState ----

ShutdownState::ShutdownState(FrontEnd* frontEnd) : FrontEndState(frontEnd)
{
    m_screen = frontEnd->FindRequiredScreen("Shutdown");
    frontEnd->SetScreenListener(m_screen, this);
}

void ShutdownState::OnEnter(PooledRenderBuffer&)
{
    m_frontEnd->ShowScreen(m_screen);
    m_timer = 0.0f;
}

void ShutdownState::OnExit(PooledRenderBuffer&)
{
    m_frontEnd->HideScreen(m_screen);
}

void ShutdownState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    m_timer += FrontEnd::kStepTime;
    // The timer is not restarted here, so the request is repeated on each further update until the
    // state is left.
    if (m_timer >= kQuitAfter)
    {
        m_frontEnd->RequestQuit();
    }
}

// ---- OnlineShutdownState ----

OnlineShutdownState::OnlineShutdownState(OnlineState* owner) : OnlineSubState(owner)
{
    m_screen = owner->GetFrontEnd()->FindRequiredScreen("OnlineShutdown");
}

void OnlineShutdownState::OnEnter(PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    m_owner->GetPlayerSlots().SetInGame(true);
    frontEnd.ShowScreen(m_screen);
    m_timer = kMinimumSeconds;
    // Closing the dialogs has to come before the error dialog is opened below, or the error would
    // be closed with the rest.
    frontEnd.GetDialogs().CloseAll();
    frontEnd.SaveUserData(true);
    NetworkSession* session = GetNetworkSession();
    // An invite skips the message, so no error dialog holds up the move into the next session. For
    // the other kinds the error is read before Disconnect, and so does not depend on what leaving
    // does to it.
    if (m_owner->GetRequestedKind() != OnlineState::kInvite && session != nullptr)
    {
        const int32_t text = ConnectionErrorText(session->GetError());
        auto* general = frontEnd.GetDialogs().Get<GeneralDialog>(DialogId::General);
        if (text != 0 && general != nullptr)
        {
            general->Open(GeneralDialog::kOk, GeneralDialog::kOk, frontEnd.GetString(text), nullptr,
                          GeneralDialog::kNoTimeout);
        }
    }
    if (session != nullptr)
    {
        session->Disconnect();
    }
}

// Leaves only when three things hold together: the general dialog is no longer shown, the minimum
// time has run out, and the session is absent or offline. Until then each update simply tries
// again, so a player who leaves the error open keeps this state active.
void OnlineShutdownState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    m_timer = std::max(0.0f, m_timer - FrontEnd::kStepTime);
    const Dialog* general = frontEnd.GetDialogs().GetDialog(DialogId::General);
    if ((general != nullptr && general->IsShown()) || m_timer > 0.0f)
    {
        return;
    }
    NetworkSession* session = GetNetworkSession();
    if (session != nullptr && session->GetState() != IConnectionManager::Offline)
    {
        return;
    }
    frontEnd.ChangeState(m_owner->GetRequestedKind() == OnlineState::kInvite ? 3 : 2, false);
}

void OnlineShutdownState::OnExit(PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    // Update waits for the dialog to go, so this matters when the state is left some other way
    // while the dialog is still up.
    if (Dialog* general = frontEnd.GetDialogs().GetDialog(DialogId::General))
    {
        if (general->IsShown())
        {
            general->Close();
        }
    }
    frontEnd.HideScreen(m_screen);
    m_owner->GetPlayerSlots().SetInGame(false);
}

// ---- VoyageStartState ----

VoyageStartState::VoyageStartState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("VoyageStart");
    m_skip = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetSkip");
    uint32_t puppet = 0;
    GetFilenameId(puppet, kPuppet);
    m_view = std::make_unique<PuppetSceneView>(
        frontEnd, frontEnd.FindRequiredElement<Scene>(m_screen, "Scene3D"), puppet);
}

// Starts from the value a default-constructed settings template carries and replaces it when the
// loader returns the real one. The lookup runs on each call, which means once per update.
float VoyageStartState::Duration() const
{
    float duration = GlobalSettingsTemplate().voyageStartWait;
    if (ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader())
    {
        uint32_t id = 0;
        GetFilenameId(id, GlobalSettingsTemplate::kDefaultPath);
        if (const auto* settings = dynamic_cast<const GlobalSettingsTemplate*>(
                loader->GetTemplate(TemplateType::GlobalSettings, id)))
        {
            duration = settings->voyageStartWait;
        }
    }
    return duration;
}

void VoyageStartState::OnEnter(PooledRenderBuffer& buffer)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    frontEnd.SetMusic(0);
    m_owner->GetPlayerSlots().SetInGame(true);
    // Both timers start from zero on each entry, so neither an earlier scene's time nor a
    // half-finished hold carries over.
    m_timer = 0.0f;
    frontEnd.ShowScreen(m_screen);
    m_skipHold = 0.0f;
    if (m_skip != nullptr)
    {
        m_skip->SetVisible(false);
    }
    m_view->SetAnimation(HashName("Idle"), 1, 0.0f);
    m_view->Show(buffer);
}

void VoyageStartState::Update(const RenderThreadEventList&, PooledRenderBuffer& buffer)
{
    m_view->Update(buffer);
    if (m_skip != nullptr)
    {
        // The hold in seconds serves directly as the animation time, limited to 0..1. It is drawn
        // before this update's input is read, so the puppet shows the hold as the previous update
        // left it.
        m_skip->SetAnimationTime(std::clamp(m_skipHold, 0.0f, 1.0f));
        m_skip->SetVisible(m_skipHold > 0.0f);
    }
    m_timer += FrontEnd::kStepTime;
    if (m_timer > Duration())
    {
        m_owner->ChangeSubState(SessionSubState::VoyageEnd);
        // Returning here keeps the skip check below from asking for the same change a second time.
        return;
    }
    NetworkSession* session = GetNetworkSession();
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    bool holding = false;
    // Only the host looks at the button, and only for local slots with a character. On other
    // machines the hold stays 0 and the skip puppet stays hidden.
    if (session != nullptr && session->IsHost())
    {
        for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
        {
            holding =
                holding ||
                (slots.HasCharacter(i) && slots.IsLocal(i) &&
                 slots.GetSlot(i)->GetPanel().GetOwnInput().IsDown(ControllerButton::FaceDown));
        }
    }
    if (holding)
    {
        // One step is added however many players hold the button, so two together skip no faster
        // than one. An update in which nobody holds it starts the count over.
        m_skipHold += FrontEnd::kStepTime;
        if (m_skipHold > kSkipHoldSeconds)
        {
            m_owner->ChangeSubState(SessionSubState::VoyageEnd);
        }
    }
    else
    {
        m_skipHold = 0.0f;
    }
}

void VoyageStartState::OnExit(PooledRenderBuffer& buffer)
{
    m_view->Hide(buffer);
    GetFrontEnd()->HideScreen(m_screen);
    m_owner->GetPlayerSlots().SetInGame(false);
}
