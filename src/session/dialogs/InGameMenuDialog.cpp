/*
 * Drives the pause menu from opening to leaving the session. Show claims the UI for one device,
 * mutes the effects, halves the music and pushes an input block on the player slots, and Close
 * undoes all of this. HandleUIEvent sends the buttons to other dialogs or to a yes/no question,
 * whose answer reaches one of the two listeners. These save the leaving player before removing the
 * player or shutting the session down, since the save needs the slot to be still taken.
 */
#include "session/dialogs/InGameMenuDialog.h"

#include "app/PlatformServices.h"
#include "core/Hash.h"
#include "net/NetworkSession.h"
#include "session/dialogs/ControlsDialog.h"
#include "session/dialogs/HostOptionsDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Button.h"

InGameMenuDialog::InGameMenuDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_leaveListener(*this), m_quitListener(*this)
{
    m_screen = BindScreen("InGameMenuOptions");
    m_resume = frontEnd->FindRequiredElement<Button>(m_screen, "ButtonResume");
    m_options = frontEnd->FindRequiredElement<Button>(m_screen, "ButtonOptions");
    m_hostOptions = frontEnd->FindRequiredElement<Button>(m_screen, "ButtonHostOptions");
    m_quit = frontEnd->FindRequiredElement<Button>(m_screen, "ButtonQuit");
    m_controls = frontEnd->FindRequiredElement<Button>(m_screen, "ButtonControls");
}

OnlineState* InGameMenuDialog::Online() const
{
    return dynamic_cast<OnlineState*>(m_frontEnd->GetState(3));
}

bool InGameMenuDialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

// Ignored while open, so a second device cannot take over the menu and the input block is not
// pushed twice.
void InGameMenuDialog::Show(int32_t inputId)
{
    if (IsShown())
    {
        return;
    }
    if (PlatformServices* services = m_frontEnd->GetPlatformServices())
    {
        services->SetDialogOwner(inputId);
    }
    m_owner = inputId;
    ShowFor(m_screen, inputId);
    m_frontEnd->SetSoundEffectsVolumeScale(0.0f);
    m_frontEnd->SetMusicVolumeScale(0.5f);
    m_frontEnd->SetScreenFocus(m_screen, m_resume);
    if (OnlineState* online = Online())
    {
        // The flag records that a block was really pushed. Without an online state there is none,
        // and Close must not pop one.
        online->GetPlayerSlots().PushInputBlock();
        m_inputBlocked = true;
        NetworkSession* session = online->GetNetworkSession();
        if (m_hostOptions != nullptr)
        {
            // Host options can be chosen only by the host of a session that is online. This is
            // decided once per opening, and the handler checks the host role again on the click.
            m_hostOptions->SetEnabled(session != nullptr && session->IsOnline() &&
                                      session->IsHost());
        }
    }
}

// The owner, screen and volume are restored only if the menu was showing, but a held input block
// is released in either case.
void InGameMenuDialog::Close()
{
    if (IsShown())
    {
        if (PlatformServices* services = m_frontEnd->GetPlatformServices())
        {
            services->ClearDialogOwner();
        }
        m_frontEnd->HideScreen(m_screen);
        if (Dialog* options = m_frontEnd->GetDialogs().GetDialog(DialogId::Options))
        {
            if (options->IsShown())
            {
                options->Close();
            }
        }
        m_frontEnd->SetSoundEffectsVolumeScale(1.0f);
        m_frontEnd->SetMusicVolumeScale(1.0f);
    }
    if (m_inputBlocked)
    {
        if (OnlineState* online = Online())
        {
            // The inputs are reset while the block still holds, before the panels take input
            // again.
            online->GetPlayerSlots().ResetInputs(true);
            online->GetPlayerSlots().PopInputBlock();
        }
    }
    // Cleared before CloseAll, so a Close that ran again from there would find no block to pop.
    m_inputBlocked = false;
    m_frontEnd->GetDialogs().CloseAll();
}

// Matches both ways of resuming: activating the resume button, recognised by its name hash, or
// pressing FaceRight, Back, Start or key code 27 directly. It is static and needs no open menu.
bool InGameMenuDialog::IsResumeEvent(const UIEvent& event)
{
    static const uint32_t kResume = HashName("ButtonResume");
    if (event.type == UIEventType::Activated)
    {
        return event.sender != nullptr && event.sender->GetNameHash() == kResume;
    }
    if (event.type != UIEventType::InputReceived)
    {
        return false;
    }
    const InputEvent& input = event.input;
    return (input.kind == InputEventType::ButtonPressed &&
            (input.button == ControllerButton::FaceRight ||
             input.button == ControllerButton::Back || input.button == ControllerButton::Start)) ||
           (input.kind == InputEventType::KeyDown && input.key == 27);
}

void InGameMenuDialog::OpenGeneral(int32_t text, GeneralDialogActivationListener* listener)
{
    if (auto* general = m_frontEnd->GetDialogs().Get<GeneralDialog>(DialogId::General))
    {
        general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo, m_frontEnd->GetString(text),
                      listener, GeneralDialog::kNoTimeout);
    }
}

// Events of other screens and unknown senders count as handled too. Resume is tested first because
// it may be a raw input event, which the activation test below would drop.
bool InGameMenuDialog::HandleUIEvent(UIEvent& event)
{
    if (event.screenIndex != m_screen)
    {
        return true;
    }
    if (IsResumeEvent(event))
    {
        Close();
        return true;
    }
    if (event.type != UIEventType::Activated || event.sender == nullptr)
    {
        return true;
    }
    OnlineState* online = Online();
    if (event.sender == m_options)
    {
        if (auto* options = m_frontEnd->GetDialogs().Get<OptionsV2Dialog>(DialogId::Options))
        {
            options->Open();
        }
    }
    else if (event.sender == m_controls)
    {
        if (auto* controls = m_frontEnd->GetDialogs().Get<ControlsDialog>(DialogId::Controls))
        {
            controls->Show();
        }
    }
    else if (event.sender == m_hostOptions)
    {
        NetworkSession* session = online != nullptr ? online->GetNetworkSession() : nullptr;
        auto* host = m_frontEnd->GetDialogs().Get<HostOptionsDialog>(DialogId::HostOptions);
        if (session != nullptr && session->IsHost() && host != nullptr)
        {
            host->Show(m_owner);
        }
    }
    else if (event.sender == m_quit)
    {
        // With two or more local players only the owner leaves and the session goes on. A single
        // player quits it instead: the question is text 203 for the host of an online session and
        // 204 otherwise.
        if (online != nullptr && online->GetPlayerSlots().CountLocal() > 1)
        {
            OpenGeneral(kTextLeave, &m_leaveListener);
        }
        else if (online != nullptr && m_frontEnd->IsCurrentState(3))
        {
            // The session is already ending, so there is nothing left to ask or to change.
            if (online->GetCurrentSubStateId() == SessionSubState::OnlineShutdown)
            {
                Close();
            }
            else
            {
                NetworkSession* session = online->GetNetworkSession();
                const bool endsForAll =
                    session != nullptr && session->IsHost() && session->IsOnline();
                OpenGeneral(endsForAll ? kTextEndForAll : kTextQuit, &m_quitListener);
            }
        }
        else
        {
            // Outside the running online state no question is asked, and the front end goes
            // straight to state 2.
            Close();
            m_frontEnd->ChangeState(2, false);
        }
    }
    return true;
}

// The number of local players can change while the menu is open, so the caption is chosen anew on
// every update: leave for two or more, quit for one or none.
void InGameMenuDialog::Update(PooledRenderBuffer&, const RenderThreadEventList&)
{
    OnlineState* online = Online();
    const bool several = online != nullptr && online->GetPlayerSlots().CountLocal() > 1;
    if (m_quit != nullptr)
    {
        m_quit->SetText(m_frontEnd->GetString(several ? kTextLeaveCaption : kTextQuitCaption));
    }
}

void InGameMenuDialog::SaveLeavingPlayer(int32_t inputId)
{
    OnlineState* online = Online();
    if (online == nullptr)
    {
        return;
    }
    // A device without a slot in the range 0 to 2 ends the call here, with nothing taken and
    // nothing saved.
    const int32_t slot = online->GetPlayerSlots().FindByController(inputId);
    if (slot < 0 || slot > 2)
    {
        return;
    }
    // The treasures go before the save below, so that the stored progress no longer contains them.
    if (online->LeavingForfeitsTreasures())
    {
        online->GetPlayerSlots().ResetTreasures(static_cast<uint32_t>(slot));
    }
    // Where leaving forfeits nothing (at home) the player keeps what they
    // have, so it is stored as well: the slot goes with the player, and
    // whatever they did since the last save would go with it.
    m_frontEnd->SaveUserData(true);
}

void InGameMenuDialog::DialogListenerLeaveGameEvent::OnDialogResult(int32_t result)
{
    // The count is checked again because the other local player may have left meanwhile. Then a
    // yes does nothing here, as removing the last player is a matter for quitting.
    OnlineState* online = m_owner.Online();
    if (result != GeneralDialog::kYes || online == nullptr ||
        online->GetPlayerSlots().CountLocal() <= 1)
    {
        return;
    }
    // The save finds the slot through the controller, so it must come before the removal frees
    // that slot.
    m_owner.SaveLeavingPlayer(m_owner.m_owner);
    online->GetPlayerSlots().RemovePlayerByController(m_owner.m_owner);
    m_owner.Close();
}

void InGameMenuDialog::DialogListenerQuitGameEvent::OnDialogResult(int32_t result)
{
    if (result != GeneralDialog::kYes)
    {
        return;
    }
    // Copied before Close, so the save below does not depend on what closing does to the menu.
    const int32_t owner = m_owner.m_owner;
    m_owner.Close();
    FrontEnd& frontEnd = *m_owner.m_frontEnd;
    OnlineState* online = m_owner.Online();
    if (online != nullptr && frontEnd.IsCurrentState(3))
    {
        // Whether treasures are forfeited depends on the current sub-state, so this has to run
        // before the change to OnlineShutdown.
        m_owner.SaveLeavingPlayer(owner);
        if (online->GetCurrentSubStateId() != SessionSubState::OnlineShutdown)
        {
            online->ChangeSubState(SessionSubState::OnlineShutdown);
        }
    }
    else
    {
        frontEnd.ChangeState(2, false);
    }
}
