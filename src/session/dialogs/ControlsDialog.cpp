#include "session/dialogs/ControlsDialog.h"

#include <string>

#include "app/input/InputEvent.h"
#include "app/loc/Localization.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{
constexpr int32_t kKeyHintText = 24;
constexpr int32_t kKeyNameBase = 5000;
} // namespace

const std::vector<ControlsDialog::KeyGroup>& ControlsDialog::KeyGroups()
{
    using B = ControllerButton;
    static const std::vector<KeyGroup> groups = {
        {"LabelBlockKeys", {B::LeftTrigger}},
        {"LabelSuperKeys", {B::LeftShoulder}},
        {"LabelMoveKeys", {B::LeftStickUp, B::LeftStickLeft, B::LeftStickDown, B::LeftStickRight}},
        {"LabelGrabKeys", {B::RightTrigger}},
        {"LabelLightAttackKeys", {B::FaceLeft}},
        {"LabelHeavyAttackKeys", {B::FaceUp}},
        {"LabelHealKeys", {B::FaceRight}},
        {"LabelJumpKeys", {B::FaceDown}},
        {"LabelEmoteKeys",
         {B::RightStickUp, B::RightStickLeft, B::RightStickDown, B::RightStickRight}},
    };
    return groups;
}

ControlsDialog::ControlsDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_screen(BindScreen("ControlsScreen")),
      m_artXBox(frontEnd->FindRequiredElement<UIElement>(m_screen, "StaticArtXBox")),
      m_artPS4(frontEnd->FindRequiredElement<UIElement>(m_screen, "StaticArtPS4"))
{
    for (const KeyGroup& group : KeyGroups())
    {
        m_labels.push_back(frontEnd->FindRequiredElement<Label>(m_screen, group.label));
    }
}

void ControlsDialog::Show()
{
    ShowFor(m_screen);
    const int32_t glyphSet = m_frontEnd->GetUserSetting(kGlyphSetKey, 0);
    if (m_artXBox != nullptr)
    {
        m_artXBox->SetVisible(glyphSet == 0);
    }
    if (m_artPS4 != nullptr)
    {
        m_artPS4->SetVisible(glyphSet == 1);
    }
    const KeyBindingMap bindings = m_frontEnd->GetKeyBindings();
    const std::vector<KeyGroup>& groups = KeyGroups();
    for (size_t i = 0; i < groups.size(); ++i)
    {
        if (m_labels[i] == nullptr)
        {
            continue;
        }
        std::string text;
        for (int32_t button : groups[i].buttons)
        {
            if (!text.empty())
            {
                text += ", ";
            }
            const int32_t key = KeyOfButton(bindings, button);
            // The name is copied before the hint text is formatted: both
            // would share one buffer otherwise.
            const std::string name = m_frontEnd->GetString(kKeyNameBase + key);
            text += FormatTextInsert(m_frontEnd->GetString(kKeyHintText), name.c_str());
        }
        m_labels[i]->SetText(text);
    }
}

bool ControlsDialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

void ControlsDialog::Close()
{
    m_frontEnd->HideScreen(m_screen);
}

bool ControlsDialog::HandleUIEvent(UIEvent& event)
{
    if (IsBackInput(event))
    {
        Close();
    }
    return true;
}
