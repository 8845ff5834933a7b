/*
 * Runs one player's strip of the screen: a cloned element, the panes that take turns in it, a
 * notice laid over them and a shake. Callers request a pane, and Update carries the change out at
 * the next step, then runs the notice, the current pane, the slides and the shake in that order.
 * The notice goes ahead of the pane because it decides whether the pane receives the player's
 * input or the shared idle one; GetInput gates the game's input likewise. The host element owns
 * the clone, so the panel keeps a raw pointer.
 */
#include "session/players/PlayerPanel.h"

#include <algorithm>
#include <typeinfo>

#include "app/input/InputEvent.h"
#include "core/Census.h"
#include "core/Rng.h"
#include "game/simulation/SimulationListener.h"
#include "session/panes/AchievementPane.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/panes/InGameHealthBarPane.h"
#include "session/panes/PlayerUIPane.h"
#include "session/panes/StoreConsumablesPane.h"
#include "session/panes/StorePane.h"
#include "session/panes/UpgradePane.h"
#include "session/players/PlayerSlot.h"
#include "session/players/StoreOffer.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// One generator serves every panel. It is seeded from the time on the first call only, so later
// calls continue the same sequence.
Rng& ShakeRng()
{
    static Rng rng = []
    {
        Rng seeded(0);
        seeded.SeedFromTime();
        return seeded;
    }();
    return rng;
}

} // namespace

// ---- PlayerNotificationPanel ----

PlayerNotificationPanel::PlayerNotificationPanel(UIElement* playerPanel)
    : m_panel(playerPanel != nullptr ? playerPanel->FindChild("PanelPlayerNotification") : nullptr),
      m_message(m_panel != nullptr
                    ? dynamic_cast<Label*>(m_panel->FindChild("LabelNotificationMessage"))
                    : nullptr),
      m_confirm(m_panel != nullptr ? m_panel->FindChild("LabelConfirm") : nullptr)
{
    // m_panel is declared ahead of the two labels, so it is already set when they are looked up
    // through it. Any of the three may be null, and each use tests for that.
    if (m_panel != nullptr)
    {
        m_panel->SetX(0.0f);
        m_panel->SetY(0.0f);
        m_panel->SetVisible(false);
    }
}

// Replaces whatever notice was up. The kind decides how m_timer runs: down from `seconds` for a
// timed notice, up from zero for a confirmed one. `answer` is read back only for a lesson.
void PlayerNotificationPanel::Show(const std::string& text, int32_t kind, float seconds,
                                   uint32_t answer)
{
    m_active = true;
    m_answer = answer;
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(true);
        m_panel->StopAnimations();
        m_panel->PlayAnimation(UIAnimationSet::Show, true);
    }
    if (m_message != nullptr)
    {
        m_message->SetText(text);
    }
    if (m_confirm != nullptr)
    {
        // Hidden for each kind at first; Update brings it back for a confirmed notice once the
        // delay has passed.
        m_confirm->SetVisible(false);
    }
    m_kind = kind;
    if (kind == kTimed || kind == kUntilAnswered)
    {
        m_timer = seconds;
        if (m_message != nullptr)
        {
            m_message->SetHeight(217.0f);
        }
    }
    else if (kind == 1)
    {
        m_timer = 0.0f;
        if (m_message != nullptr)
        {
            m_message->SetHeight(175.0f);
        }
    }
}

// Expects one call per step, since the timers move by kStepTime and not by measured time.
void PlayerNotificationPanel::Update(ControllerInput& input)
{
    if (!m_active)
    {
        if (m_panel != nullptr)
        {
            m_panel->SetVisible(false);
        }
        return;
    }
    if (m_kind == 1)
    {
        // At 60 steps a second the 0.6 s delay is about 36 updates. A press before that is not
        // looked at, so a button hit just as the notice appears cannot dismiss it unread.
        m_timer += FrontEnd::kStepTime;
        if (m_timer > kConfirmDelay)
        {
            if (m_confirm != nullptr)
            {
                m_confirm->SetVisible(true);
            }
            if (input.IsPressedEdge(ControllerButton::FaceDown))
            {
                // The press answers the message and goes no further (no
                // jump as the message closes); a stick or key held through
                // the message is still held, and the player walks on with
                // it rather than standing idle until they let go.
                input.ClearButton(ControllerButton::FaceDown);
                Hide();
            }
        }
    }
    else if (m_kind == kUntilAnswered)
    {
        // Each control counts once it is used; the stick once it is pushed
        // well past its dead zone.
        constexpr float kPushed = 0.5f;
        const Vector2 move = input.GetMoveVector(true);
        // Compares squares to spare the root: a push of (0.6, 0) gives 0.36 against 0.25 and
        // counts, while (0.3, 0.3) gives 0.18 and does not.
        if (move.x * move.x + move.y * move.y > kPushed * kPushed)
        {
            m_answer &= ~NoticeAnswer::kWalk;
        }
        for (int32_t button = ControllerButton::FaceDown; button < ControllerButton::Count;
             ++button)
        {
            // Cleared bits stay cleared between updates, so the controls may be used in any order
            // and need not be held together.
            if (input.IsDown(button))
            {
                m_answer &= ~NoticeAnswer::Button(button);
            }
        }
        // A lesson shown with no bits set closes at its first update.
        if (m_answer == 0)
        {
            Hide();
        }
    }
    else if (m_kind == kTimed)
    {
        m_timer -= FrontEnd::kStepTime;
        // Counted in whole steps: a 2 s message ends after 120 updates, not
        // one later because of rounding.
        if (m_timer < kTimerRounding)
        {
            m_active = false;
            if (m_panel != nullptr)
            {
                m_panel->StopAnimations();
                m_panel->PlayAnimation(UIAnimationSet::Hide, true);
            }
        }
    }
}

void PlayerNotificationPanel::Hide()
{
    if (!m_active)
    {
        return;
    }
    m_active = false;
    if (m_panel != nullptr)
    {
        m_panel->StopAnimations();
        m_panel->PlayAnimation(UIAnimationSet::Hide, true);
    }
}

// Takes the panel off the screen without the closing animation, and does so even when no notice is
// active.
void PlayerNotificationPanel::HideNow()
{
    m_active = false;
    if (m_panel != nullptr)
    {
        m_panel->SetVisible(false);
    }
}

// ---- PlayerPanel ----

ControllerInput& PlayerPanel::IdleInput()
{
    static ControllerInput idle;
    return idle;
}

// The clone has to exist before the panes, which are built on m_element. If the template or host
// is missing, m_element stays null and the panes are still built with it. The slot's owner must
// already have a front end, as it is dereferenced unchecked.
PlayerPanel::PlayerPanel(PlayerSlot& slot, int32_t screen) : m_slot(slot)
{
    FrontEnd& frontEnd = *slot.GetOwner().GetFrontEnd();
    const float index = static_cast<float>(slot.GetIndex());
    UIElement* templ = frontEnd.FindScreenElement(screen, "PanelPlayer");
    m_host = dynamic_cast<Panel*>(frontEnd.FindScreenElement(screen, "Panel2"));
    if (templ != nullptr)
    {
        templ->SetVisible(false);
    }
    if (templ != nullptr && m_host != nullptr)
    {
        std::unique_ptr<UIElement> clone = templ->Clone();
        clone->SetVisible(true);
        clone->SetSoundStrength(index);
        clone->SetHorizontalMode(UIAnchor::FromStart);
        clone->SetVerticalMode(UIAnchor::FromStart);
        // Panels stand side by side by slot index: slot 2 starts at x = 1000. ShakeStep computes
        // the same base position.
        clone->SetX(index * kPanelSpacing);
        clone->SetY(0.0f);
        // Taken before the move below leaves `clone` empty.
        m_element = clone.get();
        m_host->AddChild(std::move(clone));
    }
    PickShakeTarget();
    auto join = std::make_unique<AToJoinPane>(*this, m_element);
    // The array knows the panes only by their base class, so the ones that need calls of their own
    // also get a typed pointer. The array keeps ownership, and these pointers last as long as its
    // entries.
    m_joinPane = join.get();
    m_panes[PaneId::PressToJoin] = std::move(join);
    m_panes[PaneId::RemoteJoin] = std::make_unique<RemoteJoinPane>(*this, m_element);
    m_panes[PaneId::SelectCharacter] = std::make_unique<SelectCharacterPane>(*this, m_element);
    auto screenPane = std::make_unique<CharacterScreenSelectPane>(*this, m_element);
    m_characterScreenPane = screenPane.get();
    m_panes[PaneId::CharacterScreenSelect] = std::move(screenPane);
    auto healthBar = std::make_unique<InGameHealthBarPane>(*this, m_element);
    m_healthBarPane = healthBar.get();
    m_panes[PaneId::HealthBar] = std::move(healthBar);
    auto achievements = std::make_unique<AchievementPane>(*this, m_element);
    m_achievementPane = achievements.get();
    m_panes[PaneId::Achievement] = std::move(achievements);
    auto upgrades = std::make_unique<UpgradePane>(*this, m_element);
    m_upgradePane = upgrades.get();
    m_panes[PaneId::Upgrade] = std::move(upgrades);
    auto store = std::make_unique<StorePane>(*this, m_element);
    m_storePane = store.get();
    m_panes[PaneId::Store] = std::move(store);
    auto consumables = std::make_unique<StoreConsumablesPane>(*this, m_element);
    m_consumablesPane = consumables.get();
    m_panes[PaneId::ConsumablesStore] = std::move(consumables);
    for (size_t id = 0; id < m_panes.size(); ++id)
    {
        if (m_panes[id])
        {
            m_panes[id]->SetSoundValue(index);
            if (CensusActive())
            {
                const PlayerUIPane& pane = *m_panes[id];
                CensusRegister(CensusCategory::Pane, static_cast<int32_t>(id), typeid(pane).name());
            }
        }
    }
    m_notification = std::make_unique<PlayerNotificationPanel>(m_element);
    m_disconnected = std::make_unique<ControllerDisconnectedPanel>(*this, m_element);
    m_current = PaneId::None;
    // Left as a request so that the first Update enters the join pane through the ordinary switch,
    // Enter call included.
    m_requested = PaneId::PressToJoin;
    m_notification->HideNow();
    FollowController();
}

// The panes were built on the clone, so they are destroyed before it is taken off its host.
PlayerPanel::~PlayerPanel()
{
    m_panes = {};
    if (m_host != nullptr && m_element != nullptr)
    {
        m_host->RemoveChild(m_element);
    }
}

// Gives null for None, for an id out of range (kNoPaneRequest too) and for a pane that was not
// built, so callers have a single case to test.
PlayerUIPane* PlayerPanel::GetPane(int32_t id) const
{
    return id > 0 && id < PaneId::Count ? m_panes[static_cast<size_t>(id)].get() : nullptr;
}

// Only records the request; the last one before the next Update wins. Asking for the pane already
// showing is still a request, and makes Update leave and re-enter it. Test IsPane first where that
// is unwanted.
void PlayerPanel::SetPane(int32_t id)
{
    if (!(id == m_current && id == m_requested))
    {
        m_requested = id;
    }
    if (id == PaneId::PressToJoin)
    {
        m_notification->HideNow();
    }
}

// A pending request counts as already carried out: with pane 1 showing and 4 requested, IsPane(4)
// is true and IsPane(1) is false.
bool PlayerPanel::IsPane(int32_t id) const
{
    return m_requested == kNoPaneRequest ? id == m_current : id == m_requested;
}

void PlayerPanel::Update(PooledRenderBuffer& buffer)
{
    if (m_requested != kNoPaneRequest)
    {
        if (PlayerUIPane* old = GetPane(m_current))
        {
            old->Leave(buffer);
        }
        // Read after Leave, so a request made inside Leave takes over this switch. The request is
        // cleared before Enter, so one made inside Enter waits for the next update.
        m_current = m_requested;
        m_requested = kNoPaneRequest;
        if (PlayerUIPane* entered = GetPane(m_current))
        {
            CensusCount(CensusCategory::Pane, m_current);
            entered->Enter(buffer);
        }
    }
    m_notification->Update(m_input);
    m_disconnected->Update();
    // Worked out after the notice has run: in the update that confirms it, the pane gets the real
    // input again, with the confirming press already cleared.
    const bool blocked = m_disconnected->IsShowing() || m_notification->IsBlocking();
    if (PlayerUIPane* pane = GetPane(m_current))
    {
        CensusRun(CensusCategory::Pane, m_current);
        pane->Update(blocked, blocked ? IdleInput() : m_input, buffer);
    }
    // Every pane moves, not just the current one, so the pane being left slides out while the new
    // one slides in.
    for (int32_t id = 1; id < PaneId::Count; ++id)
    {
        if (PlayerUIPane* pane = GetPane(id))
        {
            pane->SetSlideTarget(id == m_current ? 0.0f : PlayerUIPane::kOffScreen);
            pane->SlideStep();
        }
    }
    ShakeStep();
    FollowController();
}

void PlayerPanel::FollowController()
{
    // The panel's texts name the buttons of its player's own controller (the
    // keys for the keyboard's player, the pad's buttons for the others),
    // whoever else plays and whoever pressed last. A remote player's panel
    // keeps the shared map: its controller is on another machine.
    const ButtonGlyphs glyphs =
        m_slot.IsLocal() ? GlyphsOfInput(m_slot.GetController()) : ButtonGlyphs::Shared;
    if (m_element != nullptr && glyphs != m_glyphs)
    {
        m_glyphs = glyphs;
        m_element->SetButtonGlyphs(glyphs);
    }
}

// What the game may read of this player. A pane that disallows game input, a notice awaiting
// confirmation or the disconnected overlay swaps in the idle input; timed notices and lessons do
// not.
ControllerInput& PlayerPanel::GetInput()
{
    PlayerUIPane* pane = GetPane(m_current);
    if ((pane != nullptr && !pane->AllowsGameInput()) || m_notification->IsBlocking() ||
        m_disconnected->IsShowing())
    {
        return IdleInput();
    }
    return m_input;
}

bool PlayerPanel::IsReady()
{
    PlayerUIPane* pane = GetPane(m_current);
    return pane != nullptr && pane->IsReady();
}

void PlayerPanel::Refresh()
{
    if (PlayerUIPane* pane = GetPane(m_current))
    {
        pane->Refresh();
    }
}

void PlayerPanel::ShowCharacter(int32_t character)
{
    m_characterScreenPane->SetConfirmed(character);
}

// Passes no answer bits, so a lesson has to go through ShowLesson to stay up.
void PlayerPanel::ShowNotification(const std::string& text, int32_t kind, float seconds)
{
    m_notification->Show(InPlayWords(text), kind, seconds);
}

void PlayerPanel::ShowLesson(const std::string& text, uint32_t answer)
{
    m_notification->Show(InPlayWords(text), PlayerNotificationPanel::kUntilAnswered, 0.0f, answer);
}

// Changes the words only for the keyboard's player with a key bound to the bottom face button; in
// other cases the text comes back as it was.
std::string PlayerPanel::InPlayWords(const std::string& text) const
{
    const FrontEnd* frontEnd = m_slot.GetOwner().GetFrontEnd();
    if (m_slot.GetController() != kKeyboardInputId || frontEnd == nullptr)
    {
        return text;
    }
    const KeyBindingMap& bindings = frontEnd->GetKeyBindings();
    const auto bound = bindings.find(ControllerButton::FaceDown);
    if (bound == bindings.end())
    {
        return text;
    }
    return WithKeyCap(text, 'A', bound->second);
}

void PlayerPanel::ShowJoinPrompt()
{
    m_joinPane->ShowPrompt();
}

void PlayerPanel::LeavePanes()
{
    HidePanes();
    m_notification->Hide();
}

// Moves the panes off at once without calling Leave or changing m_current, so the next Update
// starts sliding the current pane back in.
void PlayerPanel::HidePanes()
{
    for (auto& pane : m_panes)
    {
        if (pane)
        {
            pane->SetSlideTarget(PlayerUIPane::kOffScreen);
            pane->SnapToTarget();
        }
    }
}

void PlayerPanel::StartShake()
{
    m_shakeRemaining = kShakeSeconds;
    if (m_element != nullptr)
    {
        m_element->PlayAnimation(UIAnimationSet::Third, false);
    }
    PickShakeTarget();
}

void PlayerPanel::ShowHealthBar(const HealthBarValues& values)
{
    if (m_healthBarPane != nullptr)
    {
        m_healthBarPane->ShowHealthBar(values);
    }
}

void PlayerPanel::ShowLevel()
{
    if (m_healthBarPane != nullptr)
    {
        m_healthBarPane->ShowLevel();
    }
}

void PlayerPanel::ShowAchievement(uint16_t entity)
{
    if (m_achievementPane != nullptr)
    {
        m_achievementPane->SetEntity(entity);
        SetPane(PaneId::Achievement);
    }
}

void PlayerPanel::OpenUpgrades(uint16_t entity)
{
    if (m_upgradePane != nullptr)
    {
        m_upgradePane->SetEntity(entity);
        SetPane(PaneId::Upgrade);
    }
}

// The offer is handed over to the pane; without a pane it is destroyed on return.
void PlayerPanel::OpenStore(uint16_t entity, std::unique_ptr<StoreOffer> offer)
{
    if (m_storePane != nullptr)
    {
        m_storePane->SetStore(entity, std::move(offer));
        SetPane(PaneId::Store);
    }
}

void PlayerPanel::OpenConsumablesStore(uint16_t entity, std::unique_ptr<StoreOffer> offer)
{
    if (m_consumablesPane != nullptr)
    {
        m_consumablesPane->SetStore(entity, std::move(offer));
        SetPane(PaneId::ConsumablesStore);
    }
}

void PlayerPanel::PickShakeTarget()
{
    m_shakePrevious = m_shakeTarget;
    m_shakeSince = 0.0f;
    Rng& rng = ShakeRng();
    const float x = (rng.NextFloat() - 0.5f) * kShakeAmplitude;
    const float y = (rng.NextFloat() - 0.5f) * kShakeAmplitude;
    m_shakeTarget = Vector2(x, y);
}

void PlayerPanel::ShakeStep()
{
    const float baseX = static_cast<float>(m_slot.GetIndex()) * kPanelSpacing;
    if (m_shakeRemaining <= 0.0f)
    {
        if (m_element != nullptr)
        {
            m_element->SetX(baseX);
            m_element->SetY(0.0f);
        }
        return;
    }
    m_shakeRemaining = std::max(m_shakeRemaining - kShakeDecay, 0.0f);
    m_shakeSince += FrontEnd::kStepTime;
    // At 60 steps a second, one update gives u of about 0.56 and the second 1.11, so a new target
    // is picked every second update. With u back at 0 the offset is then exactly the target just
    // reached.
    float u = m_shakeSince / kShakeTargetSeconds;
    if (u >= 1.0f)
    {
        PickShakeTarget();
        u = 0.0f;
    }
    u = std::clamp(u, 0.0f, 1.0f);
    const Vector2 offset(m_shakePrevious.x + (m_shakeTarget.x - m_shakePrevious.x) * u,
                         m_shakePrevious.y + (m_shakeTarget.y - m_shakePrevious.y) * u);
    if (m_element != nullptr)
    {
        // With slot 1, an offset of 10 and 0.5 remaining, x is 505. At 0 remaining the panel is
        // back on its base.
        m_element->SetX(baseX + offset.x * m_shakeRemaining);
        m_element->SetY(offset.y * m_shakeRemaining);
    }
}
