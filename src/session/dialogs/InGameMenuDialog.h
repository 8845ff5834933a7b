#pragma once
// The pause menu of a session (dialog 2): resume, options, controls, host
// options and quit or leave. While it is open only its owner's device
// reaches the UI, the players' panels take no input (one input block), the
// game sound is lowered, and a session without remote peers is paused.
//
// Main thread only.
#include <cstdint>

#include "session/dialogs/GeneralDialog.h"

class Button;
class OnlineState;

class InGameMenuDialog : public Dialog
{
public:
    static constexpr int32_t kTextLeaveCaption = 185;
    static constexpr int32_t kTextQuitCaption = 155;
    static constexpr int32_t kTextLeave = 202;
    static constexpr int32_t kTextEndForAll = 203;
    static constexpr int32_t kTextQuit = 204;

    explicit InGameMenuDialog(FrontEnd* frontEnd);

    void Show(int32_t inputId);
    void CollectPreloads(ObjectId, PooledRenderBuffer&) override {}
    bool IsShown() const override;
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events) override;
    void Close() override;
    bool HandleUIEvent(UIEvent& event) override;

    // Takes the leaving player's treasures (when the sub-state says leaving
    // forfeits them) and stores every local player's progress.
    void SaveLeavingPlayer(int32_t inputId);
    static bool IsResumeEvent(const UIEvent& event);
    int32_t GetOwner() const { return m_owner; }
    bool HoldsInputBlock() const { return m_inputBlocked; }

    class DialogListenerLeaveGameEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerLeaveGameEvent(InGameMenuDialog& owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        InGameMenuDialog& m_owner;
    };
    class DialogListenerQuitGameEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerQuitGameEvent(InGameMenuDialog& owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        InGameMenuDialog& m_owner;
    };

private:
    OnlineState* Online() const;
    void OpenGeneral(int32_t text, GeneralDialogActivationListener* listener);

    int32_t m_owner = -1;
    int32_t m_screen;
    Button* m_resume;
    Button* m_options;
    Button* m_hostOptions;
    Button* m_quit;
    Button* m_controls;
    bool m_inputBlocked = false;
    DialogListenerLeaveGameEvent m_leaveListener;
    DialogListenerQuitGameEvent m_quitListener;
};
