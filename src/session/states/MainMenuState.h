#pragma once
// The main menu (front-end state 2): the title art and three pages in a
// nested state machine: press start (1), the main options (2) and the
// online choices (3). From here the player starts a local game, looks for
// an online one, opens the options or quits; an invite accepted meanwhile
// leads straight into the play session.
//
// Main thread only.
#include <cstdint>

#include "ui/frontend/State.h"
#include "ui/frontend/StateManager.h"

class Label;
class MainMenuState;
class Puppet;
class UIElement;

class MainMenuSubState : public State
{
public:
    explicit MainMenuSubState(MainMenuState* owner) : m_owner(owner) {}
    bool IsBusy() const override { return false; }
    virtual bool OwnQuery() const { return false; }
    FrontEnd* GetFrontEnd() const;

protected:
    // A back press: B or Back on a pad, or Escape.
    static bool IsBack(const UIEvent& event);
    // The device of the event, 8 (the keyboard) when it has none.
    static int32_t DeviceOf(const UIEvent& event);

    MainMenuState* m_owner;
};

class PressStartSubState : public MainMenuSubState
{
public:
    static constexpr float kFirstShowSeconds = 5.0f;
    // Logged (at every level) the first time the prompt has shown whole:
    // what a headless run waits for before it stops the game.
    static constexpr const char* kPromptShownLine = "The main menu waits for a press of start";

    explicit PressStartSubState(MainMenuState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool IsReady() const { return m_ready; }

private:
    int32_t m_screen;
    bool m_ready = false;
    UIElement* m_pressA;
    UIElement* m_saving;
    bool m_firstShow = true;
    bool m_promptTold = false;
    float m_timer = 0.0f;
};

class MenuOptionsSubState : public MainMenuSubState
{
public:
    explicit MenuOptionsSubState(MainMenuState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    // While the options dialog is open, the page's menu and the title's
    // logo step aside: they would show round the dialog's edges.
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool IsCovered() const { return m_covered; }

private:
    void SetCovered(bool covered);

    int32_t m_screen;
    UIElement* m_menu;
    bool m_covered = false;
};

class MainMenuOnlineSteamSubState : public MainMenuSubState
{
public:
    explicit MainMenuOnlineSteamSubState(MainMenuState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool HandleUIEvent(UIEvent& event) override;

private:
    int32_t m_screen;
    UIElement* m_quickMatch;
    UIElement* m_friends;
};

class MainMenuState : public FrontEndState
{
public:
    enum Page : int32_t
    {
        kNoPage = 0,
        kPressStart = 1,
        kOptions = 2,
        kOnline = 3,
    };

    explicit MainMenuState(FrontEnd* frontEnd);
    bool HandleUIEvent(UIEvent& /*event*/) override { return false; }
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return m_pages.IsBusy(); }
    void OnPlatformEvent(const PlatformEvent& event) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer) override;
    virtual bool OwnQuery() const { return false; }
    virtual int32_t OwnValue() const { return 2000; }

    void ChangeSubState(int32_t id) { m_pages.SetNextState(id); }
    int32_t GetPage() const { return m_pages.GetCurrentId(); }
    void PlayLogoSheen();
    // Shows or hides the title's logo above the pages.
    void SetLogoVisible(bool visible);
    // Sets the music of a page by its event path.
    void PlayMusic(const char* event);

private:
    int32_t m_background;
    int32_t m_foreground;
    bool m_firstShow = true;
    StateManager m_pages;
    Puppet* m_logo;
};
