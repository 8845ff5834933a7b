/*
 * Shows the title and main menu as three pages run by a nested state machine, m_pages, in front of
 * a background and foreground that they share. The pages ask their MainMenuState for page changes,
 * music and the logo, and it applies a requested page after the current one has been updated. A
 * choice to play first files a request with the OnlineState, which is front-end state 3, and then
 * changes to that state. A lobby invitation that arrives in the menu takes the same path.
 */
#include "session/states/MainMenuState.h"

#include "app/PlatformEvent.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/NameHash.h"
#include "net/NetworkSession.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/states/InitialState.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/UIAnimation.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

constexpr const char* kMusicFirstHit = "event:/music/mus_SplashScreen_firsHit";
constexpr const char* kMusicMain = "event:/music/mus_SplashScreen_Main";

// Null when state 3 is absent or of another type; callers then start no session.
OnlineState* Session(FrontEnd* frontEnd)
{
    return dynamic_cast<OnlineState*>(frontEnd->GetState(3));
}

// An event without a sender gives 0, which spares the name comparisons a null test.
uint32_t NameOf(const UIEvent& event)
{
    return event.sender != nullptr ? event.sender->GetNameHash() : 0;
}

} // namespace

FrontEnd* MainMenuSubState::GetFrontEnd() const
{
    return m_owner->GetFrontEnd();
}

bool MainMenuSubState::IsBack(const UIEvent& event)
{
    return Dialog::IsBackInput(event);
}

// Input without an id of its own is counted as the keyboard's, so a session request made with the
// mouse or keys still names a device.
int32_t MainMenuSubState::DeviceOf(const UIEvent& event)
{
    return event.input.inputId == kNoInputId ? kKeyboardInputId : event.input.inputId;
}

// ---- PressStartSubState ----

PressStartSubState::PressStartSubState(MainMenuState* owner) : MainMenuSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("MainMenuPressStart");
    frontEnd.SetScreenListener(m_screen, this);
    m_pressA = frontEnd.FindScreenElement(m_screen, "LabelPressA");
    m_saving = frontEnd.FindScreenElement(m_screen, "PanelSaving");
}

void PressStartSubState::OnEnter(PooledRenderBuffer&)
{
    GetFrontEnd()->ShowScreen(m_screen);
    m_owner->PlayMusic(kMusicFirstHit);
    // The first visit shows the saving notice and holds the prompt back; later visits show the
    // prompt at once.
    if (m_pressA != nullptr)
    {
        m_pressA->SetVisible(!m_firstShow);
    }
    if (m_saving != nullptr)
    {
        m_saving->SetVisible(m_firstShow);
    }
    m_timer = kFirstShowSeconds;
    // Must be read before m_firstShow is cleared on the next line, or the first visit would accept
    // input immediately.
    m_ready = !m_firstShow;
    m_firstShow = false;
}

void PressStartSubState::OnExit(PooledRenderBuffer&)
{
    GetFrontEnd()->HideScreen(m_screen);
}

void PressStartSubState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    if (m_ready)
    {
        const UIAnimationPlayer* showing = m_pressA != nullptr ? m_pressA->GetPlayer() : nullptr;
        // The line is logged once, when the label's animation has ended or there is none to wait
        // for. OnEnter does not reset m_promptTold, so a return to this page logs nothing more.
        if (!m_promptTold && (showing == nullptr || !showing->IsRunning()))
        {
            m_promptTold = true;
            Log(kLogAlways, kLogGeneral, "%s", kPromptShownLine);
        }
        return;
    }
    // Reached only during the first visit, since later ones are ready from OnEnter on.
    m_timer -= FrontEnd::kStepTime;
    if (m_timer <= 0.0f)
    {
        m_ready = true;
        if (m_pressA != nullptr)
        {
            m_pressA->SetVisible(true);
            m_pressA->PlayAnimation(UIAnimationSet::Show, true);
        }
        if (m_saving != nullptr)
        {
            // The notice is animated away here; the next OnEnter hides it outright.
            m_saving->PlayAnimation(UIAnimationSet::Hide, true);
        }
    }
}

bool PressStartSubState::HandleUIEvent(UIEvent& event)
{
    // Presses made while the saving notice is up are dropped, so it cannot be skipped.
    if (!m_ready || event.type != UIEventType::InputReceived)
    {
        return false;
    }
    const InputEvent& input = event.input;
    const bool key = input.kind == InputEventType::KeyDown &&
                     (input.key == 76 || input.key == 32 || input.key == 13);
    const bool pad =
        input.kind == InputEventType::ButtonPressed &&
        (input.button == ControllerButton::FaceDown || input.button == ControllerButton::FaceLeft ||
         input.button == ControllerButton::Start);
    if (key || pad)
    {
        // The logo belongs to the shared foreground, so its sheen is not cut short when this
        // page's screen is hidden.
        m_owner->PlayLogoSheen();
        m_owner->ChangeSubState(MainMenuState::kOptions);
    }
    return false;
}

// ---- MenuOptionsSubState ----

MenuOptionsSubState::MenuOptionsSubState(MainMenuState* owner) : MainMenuSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("MainMenuOptions");
    frontEnd.SetScreenListener(m_screen, this);
    m_menu = frontEnd.FindScreenElement(m_screen, "PanelMenu");
}

void MenuOptionsSubState::OnEnter(PooledRenderBuffer&)
{
    m_owner->PlayMusic(kMusicMain);
    GetFrontEnd()->ShowScreen(m_screen);
    SetCovered(false);
}

void MenuOptionsSubState::OnExit(PooledRenderBuffer&)
{
    GetFrontEnd()->HideScreen(m_screen);
    GetFrontEnd()->GetDialogs().CloseAll();
    // The logo is shared with the other pages and would stay hidden on them if this page were left
    // while covered.
    SetCovered(false);
}

// Polls the options dialog instead of being told when it opens or closes, and touches the menu and
// logo only when the answer changes.
void MenuOptionsSubState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    const auto* options = GetFrontEnd()->GetDialogs().Get<OptionsV2Dialog>(DialogId::Options);
    const bool covered = options != nullptr && options->IsShown();
    if (covered != m_covered)
    {
        SetCovered(covered);
    }
}

void MenuOptionsSubState::SetCovered(bool covered)
{
    m_covered = covered;
    if (m_menu != nullptr)
    {
        m_menu->SetVisible(!covered);
    }
    m_owner->SetLogoVisible(!covered);
}

bool MenuOptionsSubState::HandleUIEvent(UIEvent& event)
{
    // Back is tested first because the filter below lets only activations through.
    if (IsBack(event))
    {
        m_owner->ChangeSubState(MainMenuState::kPressStart);
        return false;
    }
    if (event.type != UIEventType::Activated)
    {
        return false;
    }
    // Hashed once, by the first activation to get here, and kept for later ones.
    static const uint32_t kStart = HashName("ButtonStartGame");
    static const uint32_t kOnline = HashName("ButtonOnlineGame");
    static const uint32_t kOptions = HashName("ButtonOptions");
    static const uint32_t kExit = HashName("ButtonExitToDesktop");
    const uint32_t name = NameOf(event);
    FrontEnd& frontEnd = *GetFrontEnd();
    if (name == kStart)
    {
        if (OnlineState* online = Session(&frontEnd))
        {
            // The request comes before the state change, so that state 3 is entered with its kind
            // of session and the player's device already known.
            online->RequestLocalSession(DeviceOf(event));
            frontEnd.ChangeState(3, false);
        }
    }
    else if (name == kOnline)
    {
        m_owner->ChangeSubState(MainMenuState::kOnline);
    }
    else if (name == kOptions)
    {
        if (auto* options = frontEnd.GetDialogs().Get<OptionsV2Dialog>(DialogId::Options))
        {
            options->Open();
        }
    }
    else if (name == kExit)
    {
        // Leaving the program is handed to front-end state 4; nothing is shut down here.
        frontEnd.ChangeState(4, false);
    }
    return false;
}

// ---- MainMenuOnlineSteamSubState ----

MainMenuOnlineSteamSubState::MainMenuOnlineSteamSubState(MainMenuState* owner)
    : MainMenuSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("MainMenuOnlineSteam");
    frontEnd.SetScreenListener(m_screen, this);
    m_quickMatch = frontEnd.FindScreenElement(m_screen, "ButtonQuickMatch");
    m_friends = frontEnd.FindScreenElement(m_screen, "ButtonPlayWithFriends");
}

void MainMenuOnlineSteamSubState::OnEnter(PooledRenderBuffer&)
{
    // Names the same event as the options page, so going back and forth between the two asks for
    // no other track.
    m_owner->PlayMusic(kMusicMain);
    GetFrontEnd()->ShowScreen(m_screen);
}

void MainMenuOnlineSteamSubState::OnExit(PooledRenderBuffer&)
{
    GetFrontEnd()->HideScreen(m_screen);
}

bool MainMenuOnlineSteamSubState::HandleUIEvent(UIEvent& event)
{
    if (IsBack(event))
    {
        m_owner->ChangeSubState(MainMenuState::kOptions);
        return false;
    }
    if (event.type != UIEventType::Activated)
    {
        return false;
    }
    static const uint32_t kQuick = HashName("ButtonQuickMatch");
    static const uint32_t kFriends = HashName("ButtonPlayWithFriends");
    // The page's own way back, for those who look for one rather than a
    // button to press: the same as the back action.
    static const uint32_t kBack = HashName("ButtonBack");
    const uint32_t name = NameOf(event);
    // Activations of this page's three buttons return true, while the back input above and unknown
    // names return false.
    if (name == kBack)
    {
        m_owner->ChangeSubState(MainMenuState::kOptions);
        return true;
    }
    FrontEnd& frontEnd = *GetFrontEnd();
    OnlineState* online = Session(&frontEnd);
    if (name == kQuick)
    {
        // Logged before the null test, so the choice is on record even if no session can be
        // requested.
        Log(kLogInfo, kLogGeneral, "Main Menu: Play with Anyone Selected");
        if (online != nullptr)
        {
            online->RequestPublicSession(DeviceOf(event));
            frontEnd.ChangeState(3, false);
        }
        return true;
    }
    if (name == kFriends)
    {
        Log(kLogInfo, kLogGeneral, "Main Menu: Play with Friends Selected");
        if (online != nullptr)
        {
            online->RequestFriendsSession(DeviceOf(event));
            frontEnd.ChangeState(3, false);
        }
        return true;
    }
    return false;
}

// ---- MainMenuState ----

MainMenuState::MainMenuState(FrontEnd* frontEnd) : FrontEndState(frontEnd)
{
    m_pages.SetCensusCategory(CensusCategory::MainMenuPage);
    // The pages are built before the shared screens and the logo are looked up, so their
    // constructors can use the owner's front end but must not count on the logo.
    m_pages.AddState(kPressStart, std::make_unique<PressStartSubState>(this));
    m_pages.AddState(kOptions, std::make_unique<MenuOptionsSubState>(this));
    m_pages.AddState(kOnline, std::make_unique<MainMenuOnlineSteamSubState>(this));
    m_background = frontEnd->FindRequiredScreen("MainMenuBackground");
    m_foreground = frontEnd->FindRequiredScreen("MainMenuForeground");
    frontEnd->SetScreenLayer(m_foreground, 1);
    m_logo = frontEnd->FindRequiredElement<Puppet>(m_foreground, "fj_logo");
    if (auto* version = frontEnd->FindRequiredElement<Label>(m_background, "LabelVersion"))
    {
        version->SetText(NetworkSession::kBuildVersion);
    }
    if (auto* note = frontEnd->FindRequiredElement<Label>(m_background, "LabelNote"))
    {
        note->SetText("");
    }
    m_firstShow = true;
}

void MainMenuState::PlayMusic(const char* event)
{
    m_frontEnd->SetMusic(static_cast<int32_t>(HashNameNoCase(event)));
}

void MainMenuState::PlayLogoSheen()
{
    if (m_logo != nullptr)
    {
        m_logo->SetAnimation(HashName("sheen"), 1, 0.0f);
    }
}

void MainMenuState::SetLogoVisible(bool visible)
{
    if (m_logo != nullptr)
    {
        m_logo->SetVisible(visible);
    }
}

void MainMenuState::OnEnter(PooledRenderBuffer& buffer)
{
    // The first entry plays the logo's intro and opens press start; later ones, such as a return
    // from a session, go straight to the options page. PressStartSubState keeps a first-show flag
    // of its own for the saving notice.
    if (m_firstShow)
    {
        m_firstShow = false;
        if (m_logo != nullptr)
        {
            m_logo->SetAnimation(HashName("Intro"), 1, 0.0f);
        }
        ChangeSubState(kPressStart);
    }
    else
    {
        ChangeSubState(kOptions);
    }
    m_frontEnd->ShowScreen(m_foreground);
    m_frontEnd->ShowScreen(m_background);
    // Both scales go back to full, whatever value the previous state left them at.
    m_frontEnd->SetMusicVolumeScale(1.0f);
    m_frontEnd->SetSoundEffectsVolumeScale(1.0f);
    // Applied here so that the page is entered together with the shared screens and not one Update
    // later.
    m_pages.ApplyPendingState(buffer);
}

void MainMenuState::OnExit(PooledRenderBuffer& buffer)
{
    // Switching to no page makes the current one run its OnExit, which hides its screen and, for
    // the options page, closes the dialogs. Without it that screen would stay up after the shared
    // ones are gone.
    m_pages.SetNextState(kNoPage);
    m_pages.ApplyPendingState(buffer);
    m_frontEnd->HideScreen(m_foreground);
    m_frontEnd->HideScreen(m_background);
}

void MainMenuState::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    m_pages.Update(events, buffer);
    // Comes after the update, so a page that asks for a change is not left while its own Update is
    // still running.
    m_pages.ApplyPendingState(buffer);
}

// Only adds to the caller's batch; allocating its id and sending the end message stay with the
// caller, as in InitialState::SendBatch.
void MainMenuState::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    m_frontEnd->CollectScreenPreloads(m_foreground, batch, buffer);
    m_frontEnd->CollectScreenPreloads(m_background, batch, buffer);
}

void MainMenuState::OnPlatformEvent(const PlatformEvent& event)
{
    // The id is checked before the menu is left, so an invalid lobby leaves the player where they
    // are.
    if (event.type != PlatformEventType::LobbyJoinRequested || !IsValidPlatformId(event.data))
    {
        return;
    }
    if (OnlineState* online = Session(m_frontEnd))
    {
        online->RequestInviteSession(event.data);
        m_frontEnd->ChangeState(3, false);
    }
}
