/*
 * Shows a reference card of the player's controls with the keys bound to them. The constructor
 * looks up the labels once, and Show refills them on each opening, so changed bindings appear the
 * next time the card is shown. Elements may be null, and Show skips those.
 */
#include "session/dialogs/ControlsDialog.h"

#include <string>

#include "app/input/InputEvent.h"
#include "app/loc/Localization.h"
#include "game/characters/PlayerControls.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{
constexpr int32_t kKeyHintText = 24;
constexpr int32_t kKeyNameBase = 5000;
} // namespace

ControlsDialog::ControlsDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_screen(BindScreen("ControlsScreen")),
      m_artXBox(frontEnd->FindRequiredElement<UIElement>(m_screen, "StaticArtXBox")),
      m_artPS4(frontEnd->FindRequiredElement<UIElement>(m_screen, "StaticArtPS4"))
{
    // Both vectors get one entry per group, null ones included, so index i means the same row here
    // and in Show. Row 0 uses "LabelCaption0".
    const std::vector<PlayerControlGroup>& groups = PlayerControlGroups();
    for (size_t i = 0; i < groups.size(); ++i)
    {
        const std::string caption = "LabelCaption" + std::to_string(i);
        m_captions.push_back(frontEnd->FindRequiredElement<Label>(m_screen, caption.c_str()));
        m_labels.push_back(frontEnd->FindRequiredElement<Label>(m_screen, groups[i].keysLabel));
    }
}

void ControlsDialog::Show()
{
    ShowFor(m_screen);
    // The setting falls back to 0, which shows the XBox art; 1 shows the PS4 art, and other values
    // hide both.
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
    const std::vector<PlayerControlGroup>& groups = PlayerControlGroups();
    for (size_t i = 0; i < groups.size(); ++i)
    {
        if (m_captions[i] != nullptr)
        {
            m_captions[i]->SetText(m_frontEnd->GetString(groups[i].caption));
        }
        if (m_labels[i] == nullptr)
        {
            continue;
        }
        std::string text;
        for (PlayerAction action : groups[i].actions)
        {
            const PlayerControl* control = FindPlayerControl(action);
            if (control == nullptr)
            {
                continue;
            }
            // The separator goes in only once there is text, so skipped actions leave no stray
            // commas.
            if (!text.empty())
            {
                text += ", ";
            }
            // The key number is an offset into the key-name strings: key 30 would use string 5030.
            const int32_t key = KeyOfButton(bindings, control->button);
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
    // Events are reported as handled whether or not they closed the card.
    return true;
}
