/*
 * Gives panes their common enter, leave and slide steps, and implements the join prompt and the
 * lost-controller overlay. Enter and Leave send the root's cue before the pane's own OnShow or
 * OnHide runs, while SlideStep eases the root towards m_slideTarget and derives its visibility
 * from the height reached. Showing the join prompt merely sets a timer, which the next Update
 * turns into visible elements and text. The overlay is not a pane: its Update polls the platform
 * services and the session, and decides when to show, hide and ask for the player's removal.
 */
#include "session/panes/PlayerUIPane.h"

#include <algorithm>

#include "app/PlatformServices.h"
#include "app/input/InputEvent.h"
#include "core/Hash.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

UIElement* PlayerUIPaneBelow(UIElement* parent, const char* name)
{
    return parent != nullptr ? parent->FindChild(name) : nullptr;
}

void SendSetCue(UIElement* root, UIAnimationSet set, PooledRenderBuffer& buffer)
{
    if (root == nullptr)
    {
        return;
    }
    const uint32_t cue = root->GetSetCue(set);
    if (cue != 0)
    {
        // The strength is read from the root at this moment, so SetSoundValue has to be called
        // before Enter or Leave to affect their cue.
        buffer.PushSpawnOneOff2DCueMessage(cue, root->GetSoundStrength());
    }
}

} // namespace

PlayerSlot& PlayerUIPane::GetSlot() const
{
    return m_owner.GetSlot();
}

OnlineState& PlayerUIPane::GetOnlineState() const
{
    return m_owner.GetSlot().GetOwner();
}

FrontEnd& PlayerUIPane::GetFrontEnd() const
{
    return *GetOnlineState().GetFrontEnd();
}

bool PlayerUIPane::IsLocal() const
{
    return GetSlot().IsLocal();
}

void PlayerUIPane::Enter(PooledRenderBuffer& buffer)
{
    SendSetCue(GetRoot(), UIAnimationSet::Show, buffer);
    OnShow();
}

void PlayerUIPane::Leave(PooledRenderBuffer& buffer)
{
    SendSetCue(GetRoot(), UIAnimationSet::Hide, buffer);
    OnHide();
}

void PlayerUIPane::SetSoundValue(float value)
{
    if (UIElement* root = GetRoot())
    {
        root->SetSoundStrength(value);
    }
}

void PlayerUIPane::SlideStep()
{
    if (UIElement* root = GetRoot())
    {
        // Each call covers a sixth of the remaining distance (10 / 60), which assumes 60 calls a
        // second. From 0 towards -1200 the first call gives -200, the second about -367.
        const float y = root->GetY() + (m_slideTarget - root->GetY()) * kSlideRate * (1.0f / 60.0f);
        root->SetY(y);
        // The easing slows down as it nears the target, so the root is hidden ten units early;
        // starting from 0 that happens on the 27th call.
        root->SetVisible(y > kVisibleAbove);
    }
}

void PlayerUIPane::SnapToTarget()
{
    if (UIElement* root = GetRoot())
    {
        root->SetY(m_slideTarget);
        root->SetVisible(m_slideTarget > kVisibleAbove);
    }
}

void PlayerUIPane::PlaceRoot()
{
    if (UIElement* root = GetRoot())
    {
        root->SetX(0.0f);
        root->SetY(0.0f);
    }
}

void PlayerUIPane::ShowName(Label* label)
{
    if (label != nullptr)
    {
        label->SetText(GetSlot().GetName());
    }
}

// The look-ups chain through m_root and m_label, so those members must stay declared before the
// ones built from them. A null root gives null children.
AToJoinPane::AToJoinPane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_root(PlayerUIPaneBelow(panel, "PanelPlayerJoin")),
      m_label(PlayerUIPaneBelow(m_root, "Label1")), m_prompt(dynamic_cast<Label*>(m_label)),
      m_backing(PlayerUIPaneBelow(m_root, "RenderablePanelBack"))
{
    PlaceRoot();
}

int32_t AToJoinPane::PromptText() const
{
    // Both conditions are needed: with the keyboard seated but pad glyphs on show, the prompt
    // still asks for a button press.
    const bool keyboardPlays =
        GetOnlineState().GetPlayerSlots().FindByController(kKeyboardInputId) >= 0;
    return keyboardPlays && GetFrontEnd().ShowsKeyboardGlyphs() ? kTextConnectPad
                                                                : kTextPressToJoin;
}

void AToJoinPane::ShowLabel(bool visible)
{
    for (UIElement* element : {m_label, m_backing})
    {
        if (element != nullptr)
        {
            element->SetVisible(visible);
        }
    }
}

void AToJoinPane::OnShow()
{
    m_timer = 0.0f;
    // No text id is -1, so the next Update writes the prompt even when its text is the one shown
    // last time.
    m_promptText = -1;
    ShowLabel(false);
    ShowPrompt();
}

void AToJoinPane::ShowPrompt()
{
    if (GetOnlineState().CanJoin())
    {
        // Sets the full 5.5 seconds again rather than adding to what is left. When joining is not
        // possible, the remaining time stays as it was.
        m_timer = kPromptSeconds;
    }
}

void AToJoinPane::Update(bool, ControllerInput&, PooledRenderBuffer&)
{
    m_timer = std::max(0.0f, m_timer - FrontEnd::kStepTime);
    ShowLabel(m_timer > 0.0f);
    const int32_t text = PromptText();
    if (m_prompt != nullptr && text != m_promptText)
    {
        m_promptText = text;
        m_prompt->SetText(GetFrontEnd().GetString(text));
    }
}

RemoteJoinPane::RemoteJoinPane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_root(PlayerUIPaneBelow(panel, "PanelPlayerRemoteJoin"))
{
    PlaceRoot();
}

ControllerDisconnectedPanel::ControllerDisconnectedPanel(PlayerPanel& owner, UIElement* panel)
    : m_owner(owner), m_root(PlayerUIPaneBelow(panel, "PanelControllerDisconnected")),
      m_puppet(
          dynamic_cast<Puppet*>(PlayerUIPaneBelow(m_root, "PuppetTimeoutControllerReconnect"))),
      m_label(dynamic_cast<Label*>(PlayerUIPaneBelow(m_root, "LabelMessage")))
{
    if (m_root != nullptr)
    {
        m_root->SetX(0.0f);
        m_root->SetY(0.0f);
        m_root->SetVisible(false);
    }
}

void ControllerDisconnectedPanel::Show()
{
    m_showing = true;
    // A controller that comes back and drops out again gets the full 20 seconds anew.
    m_timer = 0.0f;
    if (m_root != nullptr)
    {
        m_root->SetVisible(true);
    }
    if (m_puppet != nullptr)
    {
        m_puppet->SetAnimation(HashName("Idle"), 2, 0.0f);
    }
}

void ControllerDisconnectedPanel::Hide()
{
    m_showing = false;
    if (m_root != nullptr)
    {
        m_root->SetVisible(false);
    }
}

void ControllerDisconnectedPanel::Update()
{
    PlayerSlot& slot = m_owner.GetSlot();
    OnlineState& online = slot.GetOwner();
    const int32_t controller = slot.GetController();
    PlatformServices* services = online.GetFrontEnd()->GetPlatformServices();
    const bool connected = services != nullptr && services->IsPlayerConnected(controller);
    NetworkSession* session = online.GetNetworkSession();
    // Idleness counts only in an online session; offline, a connected but idle controller brings
    // up nothing.
    const bool idle = services != nullptr && services->IsPlayerIdle(controller) &&
                      session != nullptr && session->IsOnline();
    const bool shouldShow = slot.IsLocal() && (!connected || idle);
    if (shouldShow && !m_showing)
    {
        Show();
    }
    else if (!shouldShow && m_showing)
    {
        Hide();
        return;
    }
    if (!m_showing)
    {
        return;
    }
    const int32_t message = connected ? kTextIdle : kTextDisconnected;
    // m_message already starts as kTextDisconnected, so the test for an empty label is what gets
    // that text written the first time.
    if (message != m_message || (m_label != nullptr && m_label->GetText().empty()))
    {
        m_message = message;
        if (m_label != nullptr)
        {
            m_label->SetText(online.GetFrontEnd()->GetString(message));
        }
    }
    if (m_timer < kRemoveSeconds)
    {
        m_timer += FrontEnd::kStepTime;
        // Only the step that crosses kRemoveSeconds gets here, so the request goes out at most
        // once per Show. A change between the two messages does not restart the count.
        if (m_timer >= kRemoveSeconds && slot.IsLocal() && session != nullptr)
        {
            session->RemoveDisconnectedPlayer(controller);
        }
    }
    if (m_puppet != nullptr)
    {
        m_puppet->SetAnimationTime(std::clamp(m_timer / kRemoveSeconds, 0.0f, 1.0f));
    }
}
