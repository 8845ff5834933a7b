#pragma once
// The prompt of the controls options: it names an action, waits for one key
// press and reports the key, or 0 for a cancellation (Escape), to its
// listener. Enter, Space and the arrow keys are ignored so that the player
// cannot bind the keys that steer the menus; controller buttons do not
// answer. While it waits, keyboard keys reach it as key events instead of
// being mapped to buttons.
//
// Screen "OptionsKeyboardPressKeyScreen" with "LabelAction". Main thread
// only.
#include <cstdint>
#include <string>

#include "ui/frontend/Dialog.h"

class Label;

class PressKeyForActionListener
{
public:
    virtual ~PressKeyForActionListener() = default;
    // A virtual-key code, or 0 for a cancellation.
    virtual void OnKeyPressed(int32_t key) = 0;
};

class PressKeyForActionDialog : public Dialog
{
public:
    explicit PressKeyForActionDialog(FrontEnd* frontEnd);

    // A second Open while waiting replaces the text and the listener.
    void Open(const std::string& text, PressKeyForActionListener* listener);

    void CollectPreloads(ObjectId /*batch*/, PooledRenderBuffer& /*buffer*/) override {}
    bool IsShown() const override;
    // Hides the prompt without telling the listener and maps the keyboard
    // again.
    void Close() override;
    bool HandleUIEvent(UIEvent& event) override;

    PressKeyForActionListener* GetListener() const { return m_listener; }

private:
    void Answer(int32_t key);

    int32_t m_screen;
    Label* m_labelAction;
    PressKeyForActionListener* m_listener = nullptr;
};
