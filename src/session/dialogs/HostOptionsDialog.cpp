/*
 * Runs the host's three-slot dialog by polling. Update calls Refresh, which reads the player slots
 * and the network session from the online state and writes them into the row elements, so nothing
 * about the players is cached here. Input moves the selected row or opens a yes/no question in the
 * shared GeneralDialog. The answer comes back later through one of two member listeners, which
 * look up the online state again and recheck the conditions before acting on the session.
 */
#include "session/dialogs/HostOptionsDialog.h"

#include "core/ConsoleFileSystem.h"
#include "net/NetworkSession.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionText.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// The row colours are fractions of 255, so the selected background is 255, 200, 8 and the others
// are 20, 20, 20.
constexpr Color kSelectedColour{1.0f, 200.0f / 255.0f, 8.0f / 255.0f, 1.0f};
constexpr Color kNormalColour{20.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 1.0f};

} // namespace

// The listeners only store the reference to this dialog here, so handing out *this before the body
// has run is fine. The element pointers are looked up once, and Refresh tests them for null before
// use.
HostOptionsDialog::HostOptionsDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_makePublicListener(*this), m_kickListener(*this)
{
    m_screen = BindScreen("OnlineMenu");
    m_makePublic = frontEnd->FindRequiredElement<Label>(m_screen, "LabelMakePublic");
    for (int32_t i = 0; i < 3; ++i)
    {
        Row& row = m_rows[static_cast<size_t>(i)];
        // The elements are numbered from 0 like the player slots, so row 2 uses "Background2" and
        // shows slot 2.
        row.background =
            frontEnd->FindScreenElement(m_screen, FormatString<128>("Background%d", i));
        row.playerName = frontEnd->FindRequiredElement<Label>(
            m_screen, FormatString<128>("LabelPlayerName%d", i));
        row.inviteKick = frontEnd->FindRequiredElement<Label>(
            m_screen, FormatString<128>("LabelInviteKick%d", i));
        row.portrait = frontEnd->FindRequiredElement<StaticArt>(
            m_screen, FormatString<128>("StaticArtCharacter%d", i));
    }
}

// Gives null when state 3 does not exist or is not an OnlineState. Callers have to test the result
// each time.
OnlineState* HostOptionsDialog::Online() const
{
    return dynamic_cast<OnlineState*>(m_frontEnd->GetState(3));
}

bool HostOptionsDialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

// A call while the dialog is open is ignored, so the first device stays the owner. The owner is
// set before Refresh because the visibility of the make-public label depends on it. The selected
// row is kept from the previous opening.
void HostOptionsDialog::Show(int32_t inputId)
{
    if (IsShown())
    {
        return;
    }
    m_owner = inputId;
    ShowFor(m_screen, inputId);
    Refresh();
}

// Does nothing when hidden. After a close the owner is -1, and an answer that arrives later would
// be checked against that value.
void HostOptionsDialog::Close()
{
    if (IsShown())
    {
        m_owner = -1;
        m_frontEnd->HideScreen(m_screen);
    }
}

void HostOptionsDialog::Update(PooledRenderBuffer&, const RenderThreadEventList&)
{
    Refresh();
}

// Rewrites all three rows from the current slots. Without an online state the rows keep what they
// last showed.
void HostOptionsDialog::Refresh()
{
    // The id of the empty portrait is shared by all instances and looked up again only while it is
    // still 0.
    static uint32_t empty = 0;
    if (empty == 0)
    {
        GetFilenameId(empty, kEmptyPortrait);
    }
    OnlineState* online = Online();
    if (online == nullptr)
    {
        return;
    }
    PlayerSlots& slots = online->GetPlayerSlots();
    for (uint32_t i = 0; i < 3; ++i)
    {
        Row& row = m_rows[i];
        // Starting from the empty portrait means that a free slot, a character number of 4 or more
        // and a missing picture all end with the same image, and that a slot which empties loses
        // its old picture.
        uint32_t portrait = empty;
        if (slots.IsOccupied(i))
        {
            // A player who has not settled on a character is shown with the one currently
            // displayed for the slot.
            const int32_t c =
                slots.HasCharacter(i) ? slots.GetCharacter(i) : slots.GetDisplayedCharacter(i);
            const uint32_t picture =
                c < 4 ? GetCharacterPicture(m_frontEnd->GetTemplateLoader(), c) : 0;
            if (picture != 0)
            {
                portrait = picture;
            }
            if (row.inviteKick != nullptr)
            {
                // A local player cannot be kicked from here, so the caption is hidden. The
                // free-slot branch has to switch it on again, since the same label then offers the
                // invitation.
                row.inviteKick->SetVisible(!slots.IsLocal(i));
                if (!slots.IsLocal(i))
                {
                    row.inviteKick->SetText(m_frontEnd->GetString(kTextKickCaption));
                }
            }
            if (row.playerName != nullptr)
            {
                row.playerName->SetText(slots.GetPlayerName(i));
            }
        }
        else
        {
            if (row.inviteKick != nullptr)
            {
                row.inviteKick->SetVisible(true);
                row.inviteKick->SetText(m_frontEnd->GetString(kTextInviteCaption));
            }
            if (row.playerName != nullptr)
            {
                row.playerName->SetText("");
            }
        }
        if (row.portrait != nullptr)
        {
            row.portrait->SetTexture(portrait);
        }
        if (row.background != nullptr)
        {
            row.background->SetColour(static_cast<int32_t>(i) == m_selected ? kSelectedColour
                                                                            : kNormalColour);
        }
    }
    if (m_makePublic != nullptr)
    {
        NetworkSession* session = online->GetNetworkSession();
        // This is the same condition that HandleUIEvent applies to FaceLeft, so the label shows
        // only while that button has an effect. Change both together.
        m_makePublic->SetVisible(session != nullptr && session->CanMakeLobbyPublic(m_owner));
    }
}

// The focus starts on no, so confirming without moving declines. There is no time-out, and if the
// general dialog does not exist the question is dropped and the listener hears nothing.
void HostOptionsDialog::OpenGeneral(int32_t text, GeneralDialogActivationListener* listener)
{
    if (auto* general = m_frontEnd->GetDialogs().Get<GeneralDialog>(DialogId::General))
    {
        general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo, m_frontEnd->GetString(text),
                      listener, GeneralDialog::kNoTimeout);
    }
}

// Returns true on every path, so no event is passed on. The slot actions need an online state, but
// the selection can be moved without one.
bool HostOptionsDialog::HandleUIEvent(UIEvent& event)
{
    if (event.type != UIEventType::InputReceived)
    {
        return true;
    }
    if (IsBackInput(event))
    {
        Close();
        return true;
    }
    const InputEvent& input = event.input;
    OnlineState* online = Online();
    NetworkSession* session = online != nullptr ? online->GetNetworkSession() : nullptr;
    // Actions react to the first press only, while the selection below also follows repeats, so
    // holding FaceUp does not ask again and again.
    if (input.kind == InputEventType::ButtonPressed && online != nullptr)
    {
        PlayerSlots& slots = online->GetPlayerSlots();
        const uint32_t selected = static_cast<uint32_t>(m_selected);
        if (input.button == ControllerButton::FaceLeft && session != nullptr &&
            session->CanMakeLobbyPublic(m_owner))
        {
            OpenGeneral(kTextMakePublic, &m_makePublicListener);
        }
        else if (input.button == ControllerButton::FaceUp)
        {
            // FaceUp depends on the selected slot: a remote player leads to the kick question, an
            // empty slot to the invite dialog if the owner is in a lobby, and a local player to
            // nothing.
            if (slots.IsOccupied(selected) && !slots.IsLocal(selected))
            {
                OpenGeneral(kTextKick, &m_kickListener);
            }
            else if (!slots.IsOccupied(selected) && session != nullptr &&
                     session->IsInLobby(m_owner))
            {
                session->ShowInviteDialog(m_owner);
            }
        }
    }
    if (input.kind == InputEventType::ButtonPressed || input.kind == InputEventType::ButtonRepeat)
    {
        switch (input.button)
        {
        case ControllerButton::LeftShoulder:
        case ControllerButton::LeftTrigger:
        case ControllerButton::DPadLeft:
        case ControllerButton::LeftStickLeft:
        case ControllerButton::RightStickLeft:
            // The selection stops at the ends instead of wrapping. It therefore stays within 0 to
            // 2, which the casts to an unsigned slot number rely on.
            if (m_selected > 0)
            {
                --m_selected;
            }
            break;
        case ControllerButton::RightShoulder:
        case ControllerButton::RightTrigger:
        case ControllerButton::DPadRight:
        case ControllerButton::LeftStickRight:
        case ControllerButton::RightStickRight:
            if (m_selected < 2)
            {
                ++m_selected;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// The right to open the lobby is asked for again, because the session may have changed or gone
// since the question was opened.
void HostOptionsDialog::DialogListenerMakePublicEvent::OnDialogResult(int32_t result)
{
    OnlineState* online = m_owner.Online();
    NetworkSession* session = online != nullptr ? online->GetNetworkSession() : nullptr;
    if (result == GeneralDialog::kYes && session != nullptr &&
        session->CanMakeLobbyPublic(m_owner.m_owner))
    {
        session->MakeLobbyPublic(m_owner.m_owner);
    }
}

void HostOptionsDialog::DialogListenerKickPlayerEvent::OnDialogResult(int32_t result)
{
    OnlineState* online = m_owner.Online();
    if (result != GeneralDialog::kYes || online == nullptr)
    {
        return;
    }
    // The slot may have changed hands while the question was open: only a
    // remote player still holding it is kicked.
    PlayerSlots& slots = online->GetPlayerSlots();
    const uint32_t selected = static_cast<uint32_t>(m_owner.m_selected);
    NetworkSession* session = online->GetNetworkSession();
    if (session != nullptr && slots.IsOccupied(selected) && !slots.IsLocal(selected))
    {
        session->KickPlayer(m_owner.m_selected);
    }
}
