/*
 * Waits for one key press and hands it to the listener given to Open. Opening switches the
 * keyboard mapping off so that keys arrive as key events; HandleUIEvent filters them, and Answer
 * closes the prompt before it reports. Close restores the mapping, so every way out has to run
 * through it.
 */
#include "session/dialogs/PressKeyForActionDialog.h"

#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{
constexpr int32_t kEscape = 27;
constexpr int32_t kEnter = 13;
constexpr int32_t kSpace = 32;
constexpr int32_t kFirstArrow = 37;
constexpr int32_t kLastArrow = 40;
} // namespace

PressKeyForActionDialog::PressKeyForActionDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_screen(BindScreen("OptionsKeyboardPressKeyScreen")),
      m_labelAction(frontEnd->FindRequiredElement<Label>(m_screen, "LabelAction"))
{
}

void PressKeyForActionDialog::Open(const std::string& text, PressKeyForActionListener* listener)
{
    m_listener = listener;
    ShowFor(m_screen);
    if (m_labelAction != nullptr)
    {
        m_labelAction->SetText(text);
    }
    m_frontEnd->SetKeyboardMappingEnabled(false);
}

bool PressKeyForActionDialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

void PressKeyForActionDialog::Close()
{
    m_frontEnd->HideScreen(m_screen);
    m_frontEnd->SetKeyboardMappingEnabled(true);
    m_listener = nullptr;
}

void PressKeyForActionDialog::Answer(int32_t key)
{
    // Close clears m_listener, so the pointer is copied first. Reporting after the close lets the
    // listener open this prompt again without its new listener and key mapping being undone.
    PressKeyForActionListener* listener = m_listener;
    Close();
    if (listener != nullptr)
    {
        listener->OnKeyPressed(key);
    }
}

bool PressKeyForActionDialog::HandleUIEvent(UIEvent& event)
{
    if (event.type != UIEventType::InputReceived)
    {
        return true;
    }
    const InputEvent& input = event.input;
    if (input.kind != InputEventType::KeyDown && input.kind != InputEventType::KeyRepeat)
    {
        return true;
    }
    const int32_t key = input.key;
    if (key == kEscape)
    {
        Answer(0);
    }
    else if (key != kEnter && key != kSpace && (key < kFirstArrow || key > kLastArrow))
    {
        Answer(key);
    }
    return true;
}
