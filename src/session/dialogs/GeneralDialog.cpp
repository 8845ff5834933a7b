/*
 * Runs a message box with Yes, No and OK buttons, an optional timeout and a listener for the
 * result. Open sets up the state and the screen; a button press, a back input or the timeout then
 * leads to Answer, which closes the box and reports to the listener. Calling Close directly drops
 * the listener without giving it a result.
 */
#include "session/dialogs/GeneralDialog.h"

#include <algorithm>

#include "core/Hash.h"
#include "ui/elements/Puppet.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"

namespace
{
// The indicator's animation is driven as a progress from 0 to 1.
constexpr int32_t kHeldAnimationMode = 2;
} // namespace

// The element lookups use m_screen, so it has to be initialised before them.
GeneralDialog::GeneralDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_screen(BindScreen("GeneralDialog")),
      m_labelText(frontEnd->FindRequiredElement<Label>(m_screen, "LabelText")),
      m_buttonYes(frontEnd->FindRequiredElement<Button>(m_screen, "ButtonYes")),
      m_buttonNo(frontEnd->FindRequiredElement<Button>(m_screen, "ButtonNo")),
      m_buttonOk(frontEnd->FindRequiredElement<Button>(m_screen, "ButtonOk")),
      m_puppetTimeout(frontEnd->FindRequiredElement<Puppet>(m_screen, "PuppetTimeout"))
{
}

bool GeneralDialog::OpenNotice(const std::string& text)
{
    Open(kOk, kOk, text, nullptr, kNoTimeout);
    return true;
}

void GeneralDialog::Open(int32_t buttons, int32_t focus, const std::string& text,
                         GeneralDialogActivationListener* listener, float timeout)
{
    // Opening again while a question is pending replaces its listener, which then gets no answer.
    // The elapsed time restarts as well.
    m_listener = listener;
    m_timeout = timeout;
    m_elapsed = 0.0f;
    ShowFor(m_screen);
    if (m_labelText != nullptr)
    {
        m_labelText->SetText(text);
    }
    if (m_buttonYes != nullptr)
    {
        m_buttonYes->SetVisible((buttons & kYes) != 0);
    }
    if (m_buttonNo != nullptr)
    {
        m_buttonNo->SetVisible((buttons & kNo) != 0);
    }
    if (m_buttonOk != nullptr)
    {
        m_buttonOk->SetVisible((buttons & kOk) != 0);
    }
    if (m_puppetTimeout != nullptr)
    {
        m_puppetTimeout->SetVisible(timeout > 0.0f);
        // Rewinds the indicator to progress 0, so it does not start where the last timeout left
        // it.
        m_puppetTimeout->SetAnimation(HashName("Idle"), kHeldAnimationMode, 0.0f);
    }
    Button* focused = nullptr;
    switch (focus)
    {
    case kYes:
        focused = m_buttonYes;
        break;
    case kNo:
        focused = m_buttonNo;
        break;
    case kOk:
        focused = m_buttonOk;
        break;
    // Any other value, such as a combination of buttons, leaves the focus as it is.
    default:
        return;
    }
    if (focused != nullptr)
    {
        m_frontEnd->SetScreenFocus(m_screen, focused);
    }
}

void GeneralDialog::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    m_frontEnd->CollectScreenPreloads(m_screen, batch, buffer);
}

bool GeneralDialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

bool GeneralDialog::IsVisible(const Button* button)
{
    return button != nullptr && button->IsVisible();
}

// Prefers No, then OK, then Yes: a Yes/No question gives No. Yes is also the result when no button
// is visible.
int32_t GeneralDialog::DefaultAnswer() const
{
    if (IsVisible(m_buttonNo))
    {
        return kNo;
    }
    return IsVisible(m_buttonOk) ? kOk : kYes;
}

void GeneralDialog::Answer(int32_t result)
{
    // Taken before Close, which forgets it: the listener may open us again.
    GeneralDialogActivationListener* listener = m_listener;
    Close();
    if (listener != nullptr)
    {
        listener->OnDialogResult(result);
    }
}

void GeneralDialog::Update(PooledRenderBuffer& /*buffer*/, const RenderThreadEventList& /*events*/)
{
    if (m_timeout <= 0.0f)
    {
        return;
    }
    // Time advances by a fixed step per call, so the timeout depends on how often Update runs.
    m_elapsed += FrontEnd::kStepTime;
    if (m_puppetTimeout != nullptr)
    {
        // The last step can pass the timeout, so the progress is clamped: 1 of 4 seconds gives
        // 0.25, and 4.1 gives 1.
        m_puppetTimeout->SetAnimationTime(std::clamp(m_elapsed / m_timeout, 0.0f, 1.0f));
    }
    if (m_elapsed > m_timeout)
    {
        // Same order as DefaultAnswer, except that Yes must be visible too; with no visible button
        // the timeout answers nothing.
        if (IsVisible(m_buttonNo))
        {
            Answer(kNo);
        }
        else if (IsVisible(m_buttonOk))
        {
            Answer(kOk);
        }
        else if (IsVisible(m_buttonYes))
        {
            Answer(kYes);
        }
    }
}

void GeneralDialog::Close()
{
    m_frontEnd->HideScreen(m_screen);
    m_listener = nullptr;
}

bool GeneralDialog::HandleUIEvent(UIEvent& event)
{
    if (event.type == UIEventType::Activated)
    {
        // A button that was not found is null, so without this test an event with no sender would
        // match it and count as an answer.
        if (event.sender == nullptr)
        {
            return true;
        }
        if (event.sender == m_buttonYes)
        {
            Answer(kYes);
        }
        else if (event.sender == m_buttonNo)
        {
            Answer(kNo);
        }
        else if (event.sender == m_buttonOk)
        {
            Answer(kOk);
        }
        return true;
    }
    if (event.type == UIEventType::InputReceived)
    {
        const InputEvent& input = event.input;
        // A held button's repeats count as presses, so back can answer on a repeat as well.
        const bool press = input.kind == InputEventType::ButtonPressed ||
                           input.kind == InputEventType::ButtonRepeat;
        if (press &&
            (input.button == ControllerButton::FaceRight || input.button == ControllerButton::Back))
        {
            Answer(DefaultAnswer());
        }
    }
    return true;
}
