#pragma once
// The shared message box: a text with yes, no and ok buttons in any
// combination and an optional time-out, which any state or dialog opens.
// The answer goes to the opener's GeneralDialogActivationListener.
//
// Answering closes the dialog first and tells the listener afterwards, so a
// listener may open the dialog again from its answer. Closing without an
// answer (Close, DialogManager::CloseAll) tells nobody.
//
// Elements of the screen "GeneralDialog": "LabelText", "ButtonYes",
// "ButtonNo", "ButtonOk" and the time-out indicator "PuppetTimeout". Open
// shows what exists of them; a missing one counts as hidden.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "ui/frontend/Dialog.h"

class Button;
class Label;
class Puppet;

// Receives the answer of a GeneralDialog: a button code.
class GeneralDialogActivationListener
{
public:
    virtual ~GeneralDialogActivationListener() = default;
    virtual void OnDialogResult(int32_t result) = 0;
};

class GeneralDialog : public Dialog
{
public:
    // Button codes, also the bits of the button mask.
    static constexpr int32_t kYes = 1;
    static constexpr int32_t kNo = 2;
    static constexpr int32_t kOk = 4;
    static constexpr int32_t kYesNo = kYes | kNo;
    static constexpr float kNoTimeout = -1.0f;

    explicit GeneralDialog(FrontEnd* frontEnd);

    // Shows `text` (already localised) with the buttons of the mask; the
    // button of code `focus` takes the focus (another value: none). A
    // time-out above 0 answers by itself after that many seconds. `listener`
    // may be null. A second Open replaces the first, whose listener is never
    // told.
    void Open(int32_t buttons, int32_t focus, const std::string& text,
              GeneralDialogActivationListener* listener, float timeout);

    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer) override;
    bool IsShown() const override;
    // The time-out.
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events) override;
    void Close() override;
    // An ok box without a listener or a time-out.
    bool OpenNotice(const std::string& text) override;
    // Every event counts as handled.
    bool HandleUIEvent(UIEvent& event) override;

    GeneralDialogActivationListener* GetListener() const { return m_listener; }
    float GetElapsed() const { return m_elapsed; }

private:
    void Answer(int32_t result);
    // The answer of a back input or a time-out: no, else ok, else yes.
    int32_t DefaultAnswer() const;
    static bool IsVisible(const Button* button);

    int32_t m_screen;
    Label* m_labelText;
    float m_timeout = kNoTimeout;
    float m_elapsed = 0.0f;
    Button* m_buttonYes;
    Button* m_buttonNo;
    Button* m_buttonOk;
    Puppet* m_puppetTimeout;
    GeneralDialogActivationListener* m_listener = nullptr;
};
