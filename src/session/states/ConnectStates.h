#pragma once
// The two sub-states that open every session: connect (1), a waiting
// screen while the network session connects, and character select (2),
// where the players of every machine join and pick their characters and the
// host starts the voyage at the home destination.
//
// Main thread only.
#include <array>
#include <cstdint>

#include "session/dialogs/GeneralDialog.h"
#include "session/states/StateManagerNet.h"

class Label;
class UIElement;

class ConnectState : public OnlineSubState
{
public:
    static constexpr float kTimeoutSeconds = 60.0f;
    static constexpr int32_t kTextConnectingFriends = 1007;
    static constexpr int32_t kTextConnecting = 1002;

    explicit ConnectState(OnlineState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool AllowsInGameMenu() override { return false; }
    float GetElapsed() const { return m_elapsed; }

private:
    int32_t m_screen;
    Label* m_status;
    float m_elapsed = 0.0f;
};

class CharacterSelectState : public OnlineSubState
{
public:
    static constexpr int32_t kTextPressA = 121;
    static constexpr int32_t kTextStart = 122;
    static constexpr int32_t kTextGameName = 6017;
    static constexpr int32_t kTextMakePublic = 200;
    static constexpr const char* kHomeDestination = "DATA:Destinations\\Start.Destination";
    static constexpr const char* kTutorialDestination =
        "DATA:Destinations\\Start_Tutorial.Destination";

    explicit CharacterSelectState(OnlineState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool AllowsInGameMenu() override { return false; }

    // The host starts the voyage at the home (or tutorial) destination.
    void StartVoyage();
    // The filename id of the destination StartVoyage would choose.
    uint32_t ChooseHomeDestination() const;

    class DialogListenerMakePublicEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerMakePublicEvent(CharacterSelectState& owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        CharacterSelectState& m_owner;
    };

private:
    int32_t m_screen;
    Label* m_pressA;
    Label* m_gameName;
    UIElement* m_inviteFriends;
    UIElement* m_makePublic;
    std::array<UIElement*, 3> m_shadows{};
    int32_t m_askingController = -1;
    DialogListenerMakePublicEvent m_makePublicListener;
};
