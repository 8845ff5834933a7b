#pragma once
// One player's strip of the "Online" screen: a clone of the screen's
// "PanelPlayer" template placed side by side under "Panel2", the panes that
// show in it one at a time (switched in two phases at the next update), the
// player's ControllerInput, the hit shake, the notification panel and the
// controller-disconnected overlay.
//
// Panes that are not built (their ids unregistered) count as none: the
// panel switches to "no pane" for them.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Vector.h"
#include "game/objects/ControllerInput.h"
#include "ui/elements/ButtonGlyphs.h"

class AToJoinPane;
class AchievementPane;
class CharacterScreenSelectPane;
class InGameHealthBarPane;
class StoreConsumablesPane;
class StoreOffer;
class StorePane;
class UpgradePane;
class ControllerDisconnectedPanel;
class Label;
class Panel;
class PlayerSlot;
class PlayerUIPane;
class PooledRenderBuffer;
class UIElement;
struct HealthBarValues;

// Pane ids of a player's panel.
struct PaneId
{
    enum : int32_t
    {
        None = 0,
        PressToJoin = 1,
        RemoteJoin = 2,
        SelectCharacter = 3,
        HealthBar = 4,
        CharacterScreenSelect = 5,
        Store = 6,
        Upgrade = 7,
        ConsumablesStore = 8,
        Achievement = 9,
        Count = 10,
    };
};

class PlayerNotificationPanel
{
public:
    static constexpr float kConfirmDelay = 0.6f;
    static constexpr float kTimerRounding = 1e-4f;

    // The kinds of notice: shown for `seconds`, shown until confirmed (the
    // bottom face button), and a lesson, shown until the player has used
    // every control of its answer (NoticeAnswer bits) however long that
    // takes.
    static constexpr int32_t kTimed = 0;
    static constexpr int32_t kConfirmed = 1;
    static constexpr int32_t kUntilAnswered = 2;

    explicit PlayerNotificationPanel(UIElement* playerPanel);
    void Show(const std::string& text, int32_t kind, float seconds, uint32_t answer = 0);
    void Update(ControllerInput& input);
    void Hide();
    void HideNow();
    bool IsBlocking() const { return m_active && m_kind == 1; }
    bool IsLesson() const { return m_active && m_kind == kUntilAnswered; }
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
    UIElement* m_panel;
    Label* m_message;
    UIElement* m_confirm;
    float m_timer = 0.0f;
    int32_t m_kind = 0;
    // What a lesson still waits for.
    uint32_t m_answer = 0;
};

class PlayerPanel
{
public:
    static constexpr int32_t kNoPaneRequest = 123456;
    static constexpr float kPanelSpacing = 500.0f;
    static constexpr float kShakeSeconds = 1.0f;
    static constexpr float kShakeDecay = 1.0f / 30.0f;
    static constexpr float kShakeTargetSeconds = 0.03f;
    static constexpr float kShakeAmplitude = 25.0f;

    PlayerPanel(PlayerSlot& slot, int32_t screen);
    ~PlayerPanel();
    PlayerPanel(const PlayerPanel&) = delete;
    PlayerPanel& operator=(const PlayerPanel&) = delete;

    void SetPane(int32_t id);
    bool IsPane(int32_t id) const;
    int32_t GetCurrentPane() const { return m_current; }
    int32_t GetRequestedPane() const { return m_requested; }
    PlayerUIPane* GetPane(int32_t id) const;
    void Update(PooledRenderBuffer& buffer);
    ControllerInput& GetInput();
    ControllerInput& GetOwnInput() { return m_input; }
    void HandleInputEvent(const InputEvent& event) { m_input.HandleInputEvent(event); }
    void UpdateInput() { m_input.Update(); }
    void ResetInput(bool clearButtons) { m_input.Reset(clearButtons); }
    bool IsReady();
    void Refresh();
    void ShowCharacter(int32_t character);
    void ShowNotification(const std::string& text, int32_t kind, float seconds);
    // A lesson of the level: stays until the player has done what it asks.
    void ShowLesson(const std::string& text, uint32_t answer);
    void ShowJoinPrompt();
    void LeavePanes();
    void HidePanes();
    void StartShake();
    // Forwarded to the health bar pane; nothing when it is not built.
    void ShowHealthBar(const HealthBarValues& values);
    void ShowLevel();
    // Stores the trophy wall's entity in the achievement pane and asks for
    // it; nothing when the pane is not built.
    void ShowAchievement(uint16_t entity);
    // The same for the upgrade statue's pane.
    void OpenUpgrades(uint16_t entity);
    // The same for the equipment shop and the consumables shop, with what
    // the store offers (the pane keeps it while it shows).
    void OpenStore(uint16_t entity, std::unique_ptr<StoreOffer> offer);
    void OpenConsumablesStore(uint16_t entity, std::unique_ptr<StoreOffer> offer);

    PlayerSlot& GetSlot() const { return m_slot; }
    UIElement* GetElement() const { return m_element; }
    PlayerNotificationPanel& GetNotification() { return *m_notification; }
    ControllerDisconnectedPanel& GetDisconnected() { return *m_disconnected; }
    float GetShakeRemaining() const { return m_shakeRemaining; }

    // The input nothing feeds; it stands in whenever a player's must not act.
    static ControllerInput& IdleInput();

private:
    void PickShakeTarget();
    // A notice's words about play for this panel's player: on the keyboard
    // the bottom face button is named by the key bound to it (the key the
    // Controls pages name for the jump), not by Enter, which the menus name
    // for their confirm.
    std::string InPlayWords(const std::string& text) const;
    // Gives the panel's texts the controls of the slot's controller when
    // they change.
    void FollowController();
    void ShakeStep();

    std::array<std::unique_ptr<PlayerUIPane>, PaneId::Count> m_panes;
    int32_t m_current = PaneId::None;
    int32_t m_requested = PaneId::PressToJoin;
    AToJoinPane* m_joinPane = nullptr;
    CharacterScreenSelectPane* m_characterScreenPane = nullptr;
    InGameHealthBarPane* m_healthBarPane = nullptr;
    AchievementPane* m_achievementPane = nullptr;
    UpgradePane* m_upgradePane = nullptr;
    StorePane* m_storePane = nullptr;
    StoreConsumablesPane* m_consumablesPane = nullptr;
    PlayerSlot& m_slot;
    Panel* m_host = nullptr;
    UIElement* m_element = nullptr;
    ControllerInput m_input;
    Vector2 m_shakePrevious;
    Vector2 m_shakeTarget;
    float m_shakeSince = 0.0f;
    float m_shakeRemaining = 0.0f;
    std::unique_ptr<PlayerNotificationPanel> m_notification;
    std::unique_ptr<ControllerDisconnectedPanel> m_disconnected;
    ButtonGlyphs m_glyphs = ButtonGlyphs::Shared;
};
