/*
 * Shows one panel per character, filled from the stored progress of the player who opened the
 * dialog, and overwrites the chosen record once the player says yes. Show fixes the owner, whose
 * id goes with each read and write of the store, and RefreshPanels then rebuilds the grid. Input
 * moves the selection or opens the question; the answer comes back later through the listener,
 * which calls ResetSelected. Sounds are only flagged during input and sent from Update, which has
 * the render buffer.
 */
#include "session/dialogs/ProgressResetDialog.h"

#include <string>

#include "app/PlatformServices.h"
#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/NameHash.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/objects/EntityTemplate.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/players/CharacterProgress.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

constexpr int32_t kPlayableCharacterExtension = 80;
// Play time is counted in steps: 216000 steps at this rate are 3600 seconds, one hour.
constexpr int32_t kStepsPerSecond = 60;

// A child that is missing or no Label is skipped, since dynamic_cast gives null for both; the
// panel itself must not be null.
void SetLabel(UIElement* panel, const char* name, const std::string& text)
{
    if (auto* label = dynamic_cast<Label*>(panel->FindChild(name)))
    {
        label->SetText(text);
    }
}

} // namespace

void ProgressResetDialog::DialogListenerResetProgressEvent::OnDialogResult(int32_t result)
{
    if (result == GeneralDialog::kYes)
    {
        m_owner->ResetSelected();
    }
}

ProgressResetDialog::ProgressResetDialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_screen(BindScreen("ProgressReset")),
      m_panelTemplate(frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelCharacter")),
      m_list(frontEnd->FindRequiredElement<TouchItemList>(m_screen, "TouchItemList1")),
      m_resetListener(this)
{
}

void ProgressResetDialog::Show(int32_t inputId)
{
    if (IsShown() || inputId == kNoInputId)
    {
        return;
    }
    // The owner has to be set before RefreshPanels, which reads the stored records under this id.
    m_owner = inputId;
    if (PlatformServices* services = m_frontEnd->GetPlatformServices())
    {
        services->SetDialogOwner(inputId);
    }
    m_moveCuePending = false;
    m_selectCuePending = false;
    m_selected = 0;
    RefreshPanels();
    ShowFor(m_screen, inputId);
}

void ProgressResetDialog::Close()
{
    // A Close while hidden must leave the platform's dialog owner alone, as this dialog no longer
    // holds it.
    if (!IsShown())
    {
        return;
    }
    if (PlatformServices* services = m_frontEnd->GetPlatformServices())
    {
        services->ClearDialogOwner();
    }
    m_frontEnd->HideScreen(m_screen);
    m_owner = -1;
}

bool ProgressResetDialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

int32_t ProgressResetDialog::GetSelectedColumn() const
{
    return m_list != nullptr ? m_list->GetSelectedColumn() : m_selected;
}

void ProgressResetDialog::RefreshPanels()
{
    // Resetting the entries first drops the background pointers into the old panels before the
    // list is cleared. Without a list or template the entries keep null backgrounds, which
    // Recolour skips.
    m_entries.assign(kColumns, Entry());
    for (int32_t c = 0; c < kColumns; ++c)
    {
        m_entries[static_cast<size_t>(c)].character = c;
    }
    if (m_list == nullptr || m_panelTemplate == nullptr)
    {
        return;
    }
    m_list->Clear();
    m_list->SetGridSize(kColumns, 1);
    PlatformServices* services = m_frontEnd->GetPlatformServices();
    ITemplateLoader* loader = m_frontEnd->GetTemplateLoader();
    for (int32_t c = 0; c < kColumns; ++c)
    {
        std::unique_ptr<UIElement> panel = m_panelTemplate->Clone();
        panel->SetParent(nullptr);
        // A borrowed pointer into the panel. Handing the panel to the list below does not
        // invalidate it, because moving a unique_ptr does not move the object.
        m_entries[static_cast<size_t>(c)].background = panel->FindChild("Background");

        if (auto* portrait = dynamic_cast<StaticArt*>(panel->FindChild("StaticArtCharacter")))
        {
            const auto* entity = loader != nullptr
                                     ? dynamic_cast<const EntityTemplate*>(loader->GetTemplate(
                                           TemplateType::Entity, GetPlayerEntityFile(c)))
                                     : nullptr;
            const auto* playable =
                entity != nullptr ? dynamic_cast<const PlayableCharacterExtensionTemplate*>(
                                        entity->GetExtensionTemplate(kPlayableCharacterExtension))
                                  : nullptr;
            if (playable != nullptr)
            {
                portrait->SetTexture(playable->resource);
            }
        }

        // Starts as a fresh record, so a character with nothing stored, or with bytes that fail to
        // load, shows starting values. Loading goes into a second object so that a failed load
        // cannot leave this one half filled.
        CharacterProgress record(c);
        std::vector<uint8_t> stored;
        if (services != nullptr && services->GetBlob(m_owner, ProgressKeyOf(c), stored))
        {
            CharacterProgress loaded(c);
            if (loaded.LoadFromBuffer(stored))
            {
                record = loaded;
            }
        }
        const StringPool& strings = m_frontEnd->GetStrings();
        SetLabel(panel.get(), "LabelLevel",
                 FormatNumbers(strings.GetString(kLevelText), record.GetLevel()));
        SetLabel(panel.get(), "LabelGoldTreasures",
                 FormatCount(strings, kCoinsText, record.GetCoins(), record.GetTreasures()));
        // Copied first: the time and the text around it share one buffer.
        const std::string time =
            FormatTimeHMS(record.GetStatistic(CharacterProgress::Statistic::StepsPlayed,
                                              CharacterProgress::kLifetimeRow),
                          kStepsPerSecond);
        SetLabel(panel.get(), "LabelGameTime",
                 FormatTextInsert(strings.GetString(kTimeText), time.c_str()));
        m_list->SetItem(c, 0, std::move(panel), c);
    }
    m_list->SetSelectedCell(m_selected, 0, true);
    Recolour();
}

void ProgressResetDialog::Recolour()
{
    // The list is asked first, not m_selected, so a selection that changed inside the list is
    // coloured too when ItemFocused arrives.
    const int32_t selected = GetSelectedColumn();
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].background != nullptr)
        {
            m_entries[i].background->SetColour(static_cast<int32_t>(i) == selected ? kSelectedColour
                                                                                   : kOtherColour);
        }
    }
}

void ProgressResetDialog::SelectCharacter(int32_t column)
{
    m_selected = column;
    if (m_list != nullptr)
    {
        m_list->SetSelectedCell(column, 0, false);
    }
    Recolour();
}

void ProgressResetDialog::ResetSelected()
{
    // The column is read when the answer arrives, not when the question opens. The new bytes must
    // be in the store before SaveUserData and RefreshPanels run, as the panels read the record
    // back from there.
    const int32_t character = GetSelectedColumn();
    CharacterProgress fresh(character);
    std::vector<uint8_t> bytes;
    fresh.SaveToBuffer(bytes);
    if (PlatformServices* services = m_frontEnd->GetPlatformServices())
    {
        services->SetBlob(m_owner, ProgressKeyOf(character), bytes);
    }
    m_frontEnd->SaveUserData(true);
    RefreshPanels();
}

void ProgressResetDialog::Update(PooledRenderBuffer& buffer,
                                 const RenderThreadEventList& /*events*/)
{
    // Clearing the flag makes a cue play once; several moves between two updates give a single
    // sound. The hash is worked out at the first use only.
    if (m_selectCuePending)
    {
        m_selectCuePending = false;
        static const uint32_t kSelect = HashNameNoCase(kSelectCue);
        buffer.PushSpawnOneOff2DCueMessage(kSelect, 1.0f);
    }
    if (m_moveCuePending)
    {
        m_moveCuePending = false;
        static const uint32_t kMove = HashNameNoCase(kMoveCue);
        buffer.PushSpawnOneOff2DCueMessage(kMove, 1.0f);
    }
}

bool ProgressResetDialog::HandleUIEvent(UIEvent& event)
{
    // Back is tested before the filters below, which end the handling of everything but button
    // presses and repeats.
    if (IsBackInput(event))
    {
        Close();
        return true;
    }
    if (event.type == UIEventType::ItemFocused)
    {
        Recolour();
        return true;
    }
    if (event.type != UIEventType::InputReceived)
    {
        return true;
    }
    const InputEvent& input = event.input;
    if (input.kind != InputEventType::ButtonPressed && input.kind != InputEventType::ButtonRepeat)
    {
        return true;
    }
    const int32_t column = GetSelectedColumn();
    switch (input.button)
    {
    case ControllerButton::LeftStickLeft:
    case ControllerButton::DPadLeft:
        // The selection stops at the ends instead of wrapping: at column 0 a left press changes
        // nothing and makes no sound, and likewise a right press at column 3.
        if (column > 0)
        {
            SelectCharacter(column - 1);
            m_moveCuePending = true;
        }
        break;
    case ControllerButton::LeftStickRight:
    case ControllerButton::DPadRight:
        if (column < kColumns - 1)
        {
            SelectCharacter(column + 1);
            m_moveCuePending = true;
        }
        break;
    case ControllerButton::FaceDown:
        m_selectCuePending = true;
        // Nothing is erased here; a yes reaches ResetSelected through m_resetListener.
        if (auto* general = m_frontEnd->GetDialogs().Get<GeneralDialog>(DialogId::General))
        {
            general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo,
                          m_frontEnd->GetString(kQuestionText), &m_resetListener,
                          GeneralDialog::kNoTimeout);
        }
        break;
    default:
        break;
    }
    return true;
}
