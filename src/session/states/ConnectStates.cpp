/*
 * Runs the waiting screen and the character screen as sub-states of an OnlineState, which holds
 * the player slots, the voyage and the sub-state changes that both rely on. The waiting screen
 * itself asks only for shutdown, when the session is offline or the wait too long. Character
 * select sets its labels, prompts and shadows anew from the slots and the session in each Update
 * instead of following change events, and the same pass starts the voyage once the host's local
 * players are ready. Input events handle leaving, inviting and making the lobby public, the last
 * through a dialog whose answer returns to a nested listener.
 */
#include "session/states/ConnectStates.h"

#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "game/objects/GameTemplate.h"
#include "net/NetworkSession.h"
#include "resources/FontResource.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionText.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// Skips a null element, so callers can pass the result of a lookup without testing it.
void ConnectStatesSetVisible(UIElement* element, bool visible)
{
    if (element != nullptr)
    {
        element->SetVisible(visible);
    }
}

} // namespace

// ---- ConnectState ----

ConnectState::ConnectState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("OnlineConnecting");
    m_status = frontEnd.FindRequiredElement<Label>(m_screen, "LabelStatus");
}

void ConnectState::OnEnter(PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    frontEnd.ShowScreen(m_screen);
    // Restarted on each entry, so a second visit gets the full timeout again.
    m_elapsed = 0.0f;
    // Paired with the pop in OnExit. InvitePressAScreen pushes and pops a block of its own on the
    // same slots, so an unmatched call here would upset that one too.
    m_owner->GetPlayerSlots().PushInputBlock();
    if (m_status != nullptr)
    {
        const int32_t mode = m_owner->GetConnectionMode();
        // Friends-only, local and mode 3 share text 1007; the remaining modes show 1002.
        const bool friendsOrLocal = mode == ConnectionSettings::kFriendsOnly || mode == 3 ||
                                    mode == ConnectionSettings::kLocal;
        m_status->SetText(
            frontEnd.GetString(friendsOrLocal ? kTextConnectingFriends : kTextConnecting));
    }
}

void ConnectState::OnExit(PooledRenderBuffer&)
{
    GetFrontEnd()->HideScreen(m_screen);
    m_owner->GetPlayerSlots().PopInputBlock();
}

// Time is counted in fixed steps, one per call, not read from a clock. A null session does not
// count as offline: then only the timeout ends the wait, and as the comparison is strict, a count
// of exactly 60 s still waits.
void ConnectState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    m_elapsed += FrontEnd::kStepTime;
    NetworkSession* session = GetNetworkSession();
    if ((session != nullptr && session->GetState() == IConnectionManager::Offline) ||
        m_elapsed > kTimeoutSeconds)
    {
        m_owner->ChangeSubState(SessionSubState::OnlineShutdown);
    }
}

// ---- CharacterSelectState ----

CharacterSelectState::CharacterSelectState(OnlineState* owner)
    : OnlineSubState(owner), m_makePublicListener(*this)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("CharacterSelect");
    frontEnd.SetScreenListener(m_screen, this);
    m_pressA = frontEnd.FindRequiredElement<Label>(m_screen, "LabelPressA");
    m_gameName = frontEnd.FindRequiredElement<Label>(m_screen, "LabelGameName");
    m_inviteFriends = frontEnd.FindScreenElement(m_screen, "LabelInviteFriends");
    m_makePublic = frontEnd.FindScreenElement(m_screen, "LabelMakePublic");
    for (int32_t i = 0; i < 3; ++i)
    {
        // The elements are numbered from 1, the array and the slots from 0: index 0 is
        // StaticArtShadowP1 and index 2 is StaticArtShadowP3.
        FormatString<128> name("StaticArtShadowP%d", i + 1);
        m_shadows[static_cast<size_t>(i)] = frontEnd.FindScreenElement(m_screen, name);
    }
}

void CharacterSelectState::OnEnter(PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    frontEnd.SetMusic(static_cast<int32_t>(HashNameNoCase("event:/music/mus_row")));
    if (m_pressA != nullptr)
    {
        m_pressA->SetText(frontEnd.GetString(kTextPressA));
    }
    frontEnd.ShowScreen(m_screen);
    m_owner->GetPlayerSlots().EnterCharacterScreen();
    // Hints and shadows start hidden, and Update shows them as the slots and the session allow.
    // Hiding the shadows also makes Show play again for players who already hold a slot on entry.
    ConnectStatesSetVisible(m_inviteFriends, false);
    ConnectStatesSetVisible(m_makePublic, false);
    for (UIElement* shadow : m_shadows)
    {
        ConnectStatesSetVisible(shadow, false);
    }
    m_owner->SetTier(1);
}

void CharacterSelectState::OnExit(PooledRenderBuffer&)
{
    GetFrontEnd()->HideScreen(m_screen);
    m_owner->GetPlayerSlots().RefreshPanes();
}

void CharacterSelectState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    NetworkSession* session = GetNetworkSession();
    // The lobby queries below are made for the controller of the first local player; without a
    // local slot it is -1.
    const int32_t first = slots.FirstLocalSlot();
    const int32_t controller = first >= 0 ? slots.GetController(static_cast<uint32_t>(first)) : -1;
    bool anyFree = false;
    for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
    {
        anyFree = anyFree || !slots.IsOccupied(i);
    }
    // The invite hint needs a free slot as well as a lobby, so it goes away when the last slot is
    // taken.
    ConnectStatesSetVisible(m_inviteFriends,
                            session != nullptr && session->IsInLobby(controller) && anyFree);
    ConnectStatesSetVisible(m_makePublic, session != nullptr && session->IsHost() &&
                                              session->CanMakeLobbyPublic(controller));
    slots.ShowJoinPrompts();
    // Stays empty without a session, which clears the label below instead of leaving an old name
    // on it.
    std::string lobbyName;
    if (session != nullptr)
    {
        session->GetLobbyName(lobbyName);
    }
    if (m_gameName != nullptr)
    {
        // The lobby's name is its host's, as the host's platform gives it.
        m_gameName->SetText(lobbyName.empty()
                                ? std::string()
                                : std::string(FormatTextInsert(frontEnd.GetString(kTextGameName),
                                                               PlainText(lobbyName).c_str())));
    }
    int32_t text = kTextPressA;
    if (session != nullptr && session->IsHost())
    {
        // Only the host gets this far, and only slots of its own machine are examined. Starting
        // needs at least one local player with a character and none without. With one ready and
        // one still choosing, the text stays kTextPressA; once both have characters it becomes
        // kTextStart, and either of them holding confirm starts the voyage.
        bool anyWith = false;
        bool anyWithout = false;
        bool confirmPressed = false;
        for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
        {
            if (!slots.IsLocal(i))
            {
                continue;
            }
            if (slots.HasCharacter(i))
            {
                anyWith = true;
                confirmPressed = confirmPressed || slots.IsConfirmHeld(i);
            }
            else
            {
                anyWithout = true;
            }
        }
        if (anyWith && !anyWithout)
        {
            text = kTextStart;
            if (confirmPressed)
            {
                StartVoyage();
            }
        }
    }
    if (m_pressA != nullptr)
    {
        m_pressA->SetText(frontEnd.GetString(text));
    }
    for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
    {
        UIElement* shadow = m_shadows[i];
        if (shadow == nullptr)
        {
            continue;
        }
        if (slots.IsOccupied(i))
        {
            // Show plays only when a slot turns from free to occupied. Without this test each
            // Update would stop the animation and start it over.
            if (!shadow->IsVisible())
            {
                shadow->SetVisible(true);
                shadow->StopAnimations();
                shadow->PlayAnimation(UIAnimationSet::Show, false);
            }
        }
        else
        {
            shadow->SetVisible(false);
        }
    }
}

bool CharacterSelectState::HandleUIEvent(UIEvent& event)
{
    if (event.type != UIEventType::InputReceived)
    {
        return false;
    }
    const InputEvent& input = event.input;
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    NetworkSession* session = GetNetworkSession();
    const int32_t controller = input.inputId;
    // Back leaves the session only when no chosen character is at stake: with no local player, or
    // with a single one who uses this controller and has no character yet. With two local players
    // it does nothing here.
    if (Dialog::IsBackInput(event))
    {
        const int32_t local = slots.CountLocal();
        const int32_t own = slots.FindByController(controller);
        if (local == 0 ||
            (local == 1 && own >= 0 && !slots.HasCharacter(static_cast<uint32_t>(own))))
        {
            // A further Back while shutdown is already the current sub-state must not request it
            // again.
            if (m_owner->GetCurrentSubStateId() != SessionSubState::OnlineShutdown)
            {
                m_owner->ChangeSubState(SessionSubState::OnlineShutdown);
            }
        }
        return false;
    }
    if (input.kind != InputEventType::ButtonPressed || session == nullptr)
    {
        return false;
    }
    if (input.button == ControllerButton::FaceLeft && session->IsInLobby(controller))
    {
        session->ShowInviteDialog(controller);
    }
    else if (input.button == ControllerButton::FaceUp && session->CanMakeLobbyPublic(controller))
    {
        // Kept for OnDialogResult, which is handed only the button chosen and not who asked.
        m_askingController = controller;
        if (auto* general = GetFrontEnd()->GetDialogs().Get<GeneralDialog>(DialogId::General))
        {
            general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo,
                          GetFrontEnd()->GetString(kTextMakePublic), &m_makePublicListener,
                          GeneralDialog::kNoTimeout);
        }
    }
    return false;
}

// Tests the session and the right to publish a second time, because either can change while the
// dialog is open.
void CharacterSelectState::DialogListenerMakePublicEvent::OnDialogResult(int32_t result)
{
    NetworkSession* session = m_owner.GetNetworkSession();
    if (result == GeneralDialog::kYes && session != nullptr &&
        session->CanMakeLobbyPublic(m_owner.m_askingController))
    {
        session->MakeLobbyPublic(m_owner.m_askingController);
    }
}

// Bit 0 of the progress mask stands for the finished tutorial. A mask of 3 and a local character
// give kHomeDestination; a mask of 2, or no local character at all, gives kTutorialDestination.
uint32_t CharacterSelectState::ChooseHomeDestination() const
{
    const bool tutorialDone = (m_owner->GetProgressMask(false) & 1u) != 0;
    const bool anyLocalCharacter = m_owner->GetPlayerSlots().FirstLocalSlotWithCharacter() >= 0;
    uint32_t id = 0;
    GetFilenameId(id, anyLocalCharacter && tutorialDone ? kHomeDestination : kTutorialDestination);
    return id;
}

void CharacterSelectState::StartVoyage()
{
    const uint32_t home = ChooseHomeDestination();
    // The order matters: the voyage is reset, then given its destination, and only then is InGame
    // requested, so the new sub-state is asked for with the destination already in place.
    m_owner->ResetVoyage();
    if (ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader())
    {
        m_owner->SetNextDestination(loader->GetTemplate(TemplateType::Destination, home));
    }
    m_owner->ChangeSubState(SessionSubState::InGame);
}
