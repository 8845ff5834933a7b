#pragma once
// The panes of a player's panel: the common base with its life cycle and
// slide, the two join panes, and the overlay shown for a lost or idle
// controller. Every pane finds its elements below the player's clone of the
// "Online" screen's "PanelPlayer" element; a missing element makes what
// needs it do nothing.
//
// Main thread only.
#include <cstdint>

class ControllerInput;
class FrontEnd;
class Label;
class OnlineState;
class PlayerPanel;
class PlayerSlot;
class PooledRenderBuffer;
class Puppet;
class UIElement;

class PlayerUIPane
{
public:
    static constexpr float kOffScreen = -1200.0f;
    static constexpr float kVisibleAbove = -1190.0f;
    static constexpr float kSlideRate = 10.0f;

    explicit PlayerUIPane(PlayerPanel& owner) : m_owner(owner) {}
    virtual ~PlayerUIPane() = default;
    PlayerUIPane(const PlayerUIPane&) = delete;
    PlayerUIPane& operator=(const PlayerUIPane&) = delete;

    virtual bool AllowsGameInput() { return true; }
    virtual bool IsReady() { return false; }
    virtual void Refresh() {}
    virtual void OnShow() = 0;
    virtual void OnHide() = 0;
    virtual void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) = 0;
    // May be null when the screen lacks the pane's root.
    virtual UIElement* GetRoot() = 0;

    // The root's show (hide) cue once, then OnShow (OnHide).
    void Enter(PooledRenderBuffer& buffer);
    void Leave(PooledRenderBuffer& buffer);
    void SetSoundValue(float value);
    void SetSlideTarget(float target) { m_slideTarget = target; }
    float GetSlideTarget() const { return m_slideTarget; }
    void SlideStep();
    void SnapToTarget();

    PlayerPanel& GetPanel() const { return m_owner; }
    PlayerSlot& GetSlot() const;
    OnlineState& GetOnlineState() const;
    FrontEnd& GetFrontEnd() const;
    bool IsLocal() const;

protected:
    // Sets the root's x and y to 0; the constructors of the panes call it.
    void PlaceRoot();
    // The pane's "LabelPlayerName" shows the slot's name.
    void ShowName(Label* label);

    PlayerPanel& m_owner;
    float m_slideTarget = 0.0f;
};

class AToJoinPane : public PlayerUIPane
{
public:
    static constexpr float kPromptSeconds = 5.5f;
    // "Press \bA to join": the pads' A, or the keyboard's key while the
    // keyboard has no seat yet.
    static constexpr int32_t kTextPressToJoin = 9216;
    // Said instead while the keyboard already plays and no pad is
    // connected: the button icons then show the keyboard's keys, and the
    // keyboard cannot take a second seat.
    static constexpr int32_t kTextConnectPad = 9242;

    AToJoinPane(PlayerPanel& owner, UIElement* panel);
    void OnShow() override;
    void OnHide() override {}
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }
    void ShowPrompt();
    float GetPromptTimer() const { return m_timer; }

private:
    // Shows or hides the prompt with its backing.
    void ShowLabel(bool visible);

    // The prompt's text for who can join now.
    int32_t PromptText() const;

    UIElement* m_root;
    UIElement* m_label;
    Label* m_prompt;
    // The text the prompt shows; -1 until the pane has written one.
    int32_t m_promptText = -1;
    // The prompt's backing ("RenderablePanelBack"), when the screen gives it
    // one: it goes with the prompt, so that a seat nobody is asked to take
    // shows nothing rather than an empty box.
    UIElement* m_backing;
    float m_timer = 0.0f;
};

class RemoteJoinPane : public PlayerUIPane
{
public:
    RemoteJoinPane(PlayerPanel& owner, UIElement* panel);
    void OnShow() override {}
    void OnHide() override {}
    void Update(bool, ControllerInput&, PooledRenderBuffer&) override {}
    UIElement* GetRoot() override { return m_root; }

private:
    UIElement* m_root;
};

class ControllerDisconnectedPanel
{
public:
    static constexpr float kRemoveSeconds = 20.0f;
    static constexpr int32_t kTextDisconnected = 1513;
    static constexpr int32_t kTextIdle = 1514;

    ControllerDisconnectedPanel(PlayerPanel& owner, UIElement* panel);
    void Update();
    bool IsShowing() const { return m_showing; }
    void Show();
    void Hide();
    float GetTimer() const { return m_timer; }
    int32_t GetMessage() const { return m_message; }

private:
    PlayerPanel& m_owner;
    bool m_showing = false;
    UIElement* m_root;
    Puppet* m_puppet;
    float m_timer = 0.0f;
    int32_t m_message = kTextDisconnected;
    Label* m_label;
};
