/*
 * Runs the options dialog from opening to leaving. Open creates the category objects and their
 * tabs, and ShowCategory then rebuilds the item rows for the current one, which calls back into
 * the row builders here. Edits stay in the category objects until SaveAll writes them or RevertAll
 * drops them. Leave chooses between closing at once and asking a question whose answer comes back
 * through a listener. The settled flag links these paths: Close reverts whatever has been neither
 * saved nor reverted by then.
 */
#include "session/dialogs/OptionsV2Dialog.h"

#include "app/loc/Localization.h"
#include "core/Hash.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/OptionsCategories.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "ui/elements/ScrollPanel.h"
#include "ui/elements/SelectableElement.h"
#include "ui/elements/SelectionBox.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Slider.h"

namespace
{

constexpr int32_t kTabKey = 9;

// Gives null for a null row, a missing child or a child of another type, so the builders can pass
// AddRow's result straight in and test only once.
template <class T> T* ChildOf(UIElement* row, const char* name)
{
    return row != nullptr ? dynamic_cast<T*>(row->FindChild(name)) : nullptr;
}

struct CategoryRow
{
    int32_t id;
    int32_t title;
};
// Open takes the titles by position, so the order here must match the order of its AddCategory
// calls.
constexpr CategoryRow kCategoryTable[] = {
    {OptionsV2Dialog::Category::Video, 144},
    {OptionsV2Dialog::Category::Audio, 143},
    {OptionsV2Dialog::Category::Gameplay, 145},
    {OptionsV2Dialog::Category::Controls, 153},
};

} // namespace

// Any result other than yes or no leaves the dialog unsettled, and the Close below then reverts
// the edits. After yes or no the flag is set, so Close does not revert a second time.
void OptionsV2Dialog::DialogListenerSaveChangesEvent::OnDialogResult(int32_t result)
{
    if (result == GeneralDialog::kYes)
    {
        m_owner->SaveAll();
    }
    else if (result == GeneralDialog::kNo)
    {
        m_owner->RevertAll();
    }
    m_owner->Close();
}

// The element lookups search the bound screen, so the screen has to be bound before them.
OptionsV2Dialog::OptionsV2Dialog(FrontEnd* frontEnd)
    : Dialog(frontEnd), m_screen(BindScreen("OptionsV2Screen")),
      m_headersPanel(frontEnd->FindRequiredElement<ScrollPanel>(m_screen, "ScrollPanelHeaders")),
      m_itemsPanel(frontEnd->FindRequiredElement<ScrollPanel>(m_screen, "ScrollPanelItems")),
      m_categoryTemplate(
          frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelCategoryTemplate")),
      m_headerTemplate(frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelHeaderTemplate")),
      m_keyAssignmentTemplate(
          frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelKeyAssignmentTemplate")),
      m_dividerTemplate(frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelDividerTemplate")),
      m_sliderTemplate(frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelSliderTemplate")),
      m_comboboxTemplate(
          frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelComboboxTemplate")),
      m_buttonTemplate(frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelButtonTemplate")),
      m_spacerTemplate(frontEnd->FindRequiredElement<UIElement>(m_screen, "PanelSpacerTemplate")),
      m_labelLeftKeyboard(frontEnd->FindRequiredElement<Label>(m_screen, "LabelLeftKeyboard")),
      m_labelRightKeyboard(frontEnd->FindRequiredElement<Label>(m_screen, "LabelRightKeyboard")),
      m_saveChangesListener(this), m_tryApplyChangesListener(this)
{
}

// Defined here because destroying the category map needs the complete CategoryScreen type, which
// the dialog's own header cannot see.
OptionsV2Dialog::~OptionsV2Dialog() = default;

// Null for an unknown id, and for every id once ClearCategories has run. The map keeps ownership,
// so the pointer must not be held past that.
OptionsV2Dialog::CategoryScreen* OptionsV2Dialog::GetCategory(int32_t id) const
{
    auto found = m_categories.find(id);
    return found != m_categories.end() ? found->second.category.get() : nullptr;
}

std::string OptionsV2Dialog::KeyName(int32_t key) const
{
    return m_frontEnd->GetString(kKeyNameBase + key);
}

// Each opening builds new category objects for the user active now, so edits from an earlier
// opening cannot carry over. The rows are built before the screen is shown.
void OptionsV2Dialog::Open()
{
    m_currentCategory = Category::Video;
    // From here until a save or revert, Close treats the edits as unconfirmed.
    m_settled = false;
    ClearCategories();
    const int32_t user = m_frontEnd->GetActiveUser();
    AddCategory(Category::Video, kCategoryTable[0].title,
                std::make_unique<VideoCategory>(m_frontEnd, user));
    AddCategory(Category::Audio, kCategoryTable[1].title,
                std::make_unique<AudioCategory>(m_frontEnd, user));
    AddCategory(Category::Gameplay, kCategoryTable[2].title,
                std::make_unique<GameplayCategory>(m_frontEnd, user));
    AddCategory(Category::Controls, kCategoryTable[3].title,
                std::make_unique<ControlsCategory>(m_frontEnd, user));
    ShowCategory();
    ShowFor(m_screen);
}

// The entries hold raw pointers to tab widgets owned by the headers panel, so tabs and entries are
// dropped together.
void OptionsV2Dialog::ClearCategories()
{
    m_headerCursor = Vector2();
    if (m_headersPanel != nullptr)
    {
        m_headersPanel->Clear();
    }
    m_categories.clear();
}

// The category is registered even when the tab cannot be built. It then has no tab to click but
// can still be reached with the Tab key or the pad.
void OptionsV2Dialog::AddCategory(int32_t id, int32_t title,
                                  std::unique_ptr<CategoryScreen> category)
{
    CategoryEntry entry;
    entry.category = std::move(category);
    if (m_categoryTemplate != nullptr && m_headersPanel != nullptr)
    {
        std::unique_ptr<UIElement> tab = m_categoryTemplate->Clone();
        entry.title = ChildOf<Label>(tab.get(), "LabelText");
        if (entry.title != nullptr)
        {
            entry.title->SetText(m_frontEnd->GetString(title));
        }
        entry.background = tab->FindChild("Background");
        entry.button = ChildOf<Button>(tab.get(), "ButtonCategory");
        // Read before the tab is moved into the panel, as the local pointer is empty afterwards.
        // Tabs 200 wide land at x 0, 200, 400 and so on.
        const float width = tab->GetWidth();
        m_headersPanel->AddItem(m_headerCursor, std::move(tab));
        m_headerCursor.x += width;
    }
    m_categories[id] = std::move(entry);
}

void OptionsV2Dialog::ShowCategory()
{
    for (auto& [id, entry] : m_categories)
    {
        const bool current = id == m_currentCategory;
        if (entry.background != nullptr)
        {
            entry.background->SetVisible(current);
        }
        if (entry.title != nullptr)
        {
            entry.title->SetTextSize(current ? kCurrentTitleSize : kOtherTitleSize);
        }
    }
    // An open key prompt or question may concern the rows about to be discarded, so both are
    // closed before the rows go.
    DialogManager& dialogs = m_frontEnd->GetDialogs();
    if (Dialog* prompt = dialogs.GetDialog(DialogId::PressKey); prompt && prompt->IsShown())
    {
        prompt->Close();
    }
    if (Dialog* general = dialogs.GetDialog(DialogId::General); general && general->IsShown())
    {
        general->Close();
    }
    ClearItems();
    if (CategoryScreen* category = GetCategory(m_currentCategory))
    {
        category->BuildItems(*this);
    }
    // Read anew at each switch, so the hints name the keys the front end has bound to the shoulder
    // buttons at that moment.
    const KeyBindingMap bindings = m_frontEnd->GetKeyBindings();
    const auto hint = [&](Label* label, int32_t button)
    {
        if (label != nullptr)
        {
            const std::string name = KeyName(KeyOfButton(bindings, button));
            label->SetText(FormatTextInsert(m_frontEnd->GetString(kKeyHintText), name.c_str()));
        }
    };
    hint(m_labelLeftKeyboard, ControllerButton::LeftShoulder);
    hint(m_labelRightKeyboard, ControllerButton::RightShoulder);
}

// Edits survive a switch, because the category objects stay and only their rows are rebuilt.
void OptionsV2Dialog::SwitchTo(int32_t category)
{
    m_currentCategory = category;
    ShowCategory();
}

// Leaves no pointer to a discarded row: the focus, the end of the focus chain and the widget
// pointers of every category are all reset. BuildItems relies on the cursor starting at the top
// again.
void OptionsV2Dialog::ClearItems()
{
    if (m_itemsPanel != nullptr)
    {
        m_itemsPanel->Clear();
    }
    m_itemCursor = Vector2();
    m_lastFocusable = nullptr;
    m_frontEnd->SetScreenFocus(m_screen, nullptr);
    for (auto& [id, entry] : m_categories)
    {
        entry.category->ClearElements();
    }
}

// The panel owns the clone, and the returned pointer is only good until the next ClearItems. A row
// 40 high at y 0 puts the next one at 40 plus the row gap.
UIElement* OptionsV2Dialog::AddRow(UIElement* rowTemplate)
{
    if (rowTemplate == nullptr || m_itemsPanel == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<UIElement> row = rowTemplate->Clone();
    UIElement* added = row.get();
    const float height = row->GetHeight();
    m_itemsPanel->AddItem(m_itemCursor, std::move(row));
    m_itemCursor.y += height + kRowGap;
    return added;
}

// Chains the widgets in the order they are added. For A, B, C: A takes the focus, A and B point at
// each other, then B and C. The ends are not joined, and headers, dividers and spacers are skipped
// because they never come here.
void OptionsV2Dialog::LinkFocusable(SelectableElement* widget)
{
    if (widget == nullptr)
    {
        return;
    }
    // The id must be set first, since neighbours are linked by id.
    widget->SetId(m_frontEnd->GetScreenNextElementId(m_screen));
    if (m_lastFocusable != nullptr)
    {
        m_lastFocusable->SetNeighbour(UIDirection::Down, widget->GetId());
        widget->SetNeighbour(UIDirection::Up, m_lastFocusable->GetId());
    }
    else
    {
        m_frontEnd->SetScreenFocus(m_screen, widget);
    }
    m_lastFocusable = widget;
}

void OptionsV2Dialog::AddSpacer()
{
    AddRow(m_spacerTemplate);
}

void OptionsV2Dialog::AddDivider()
{
    AddRow(m_dividerTemplate);
}

void OptionsV2Dialog::AddHeader(int32_t stringId)
{
    if (Label* label = ChildOf<Label>(AddRow(m_headerTemplate), "LabelHeader"))
    {
        label->SetText(m_frontEnd->GetString(stringId));
    }
}

Button* OptionsV2Dialog::AddButton(int32_t stringId)
{
    Button* button = ChildOf<Button>(AddRow(m_buttonTemplate), "Button");
    if (button != nullptr)
    {
        button->SetText(m_frontEnd->GetString(stringId));
        LinkFocusable(button);
    }
    return button;
}

SelectionBox* OptionsV2Dialog::AddCombobox(int32_t stringId,
                                           const std::vector<std::string>& options,
                                           int32_t selected)
{
    UIElement* row = AddRow(m_comboboxTemplate);
    if (Label* label = ChildOf<Label>(row, "LabelText"))
    {
        label->SetText(m_frontEnd->GetString(stringId));
    }
    SelectionBox* box = ChildOf<SelectionBox>(row, "Combobox");
    if (box != nullptr)
    {
        for (size_t i = 0; i < options.size(); ++i)
        {
            // Each option's value is its index in the list.
            box->AddOption(options[i], static_cast<int32_t>(i));
        }
        // Selected only after the options are in, so that the index has an entry to refer to.
        box->SetSelectedIndex(selected);
        LinkFocusable(box);
    }
    return box;
}

// The label and the button are looked up separately, so a template without the label still gives a
// working key button.
Button* OptionsV2Dialog::AddKeyAssignment(int32_t stringId, int32_t keyCode)
{
    UIElement* row = AddRow(m_keyAssignmentTemplate);
    if (Label* label = ChildOf<Label>(row, "LabelText"))
    {
        label->SetText(m_frontEnd->GetString(stringId));
    }
    Button* button = ChildOf<Button>(row, "ButtonKey");
    if (button != nullptr)
    {
        button->SetText(KeyName(keyCode));
        LinkFocusable(button);
    }
    return button;
}

Slider* OptionsV2Dialog::AddSlider(int32_t stringId, float value)
{
    UIElement* row = AddRow(m_sliderTemplate);
    if (Label* label = ChildOf<Label>(row, "LabelText"))
    {
        label->SetText(m_frontEnd->GetString(stringId));
    }
    Slider* slider = ChildOf<Slider>(row, "Slider");
    if (slider != nullptr)
    {
        slider->SetValue(value);
        LinkFocusable(slider);
    }
    return slider;
}

// The order matters: all categories store their values, the user data is then written once, and
// the front end finally reloads its options from what was stored. The dialog stays open; closing
// is up to the caller.
void OptionsV2Dialog::SaveAll()
{
    for (auto& [id, entry] : m_categories)
    {
        entry.category->Save();
    }
    m_frontEnd->SaveUserData(false);
    m_frontEnd->LoadUserOptions();
    m_settled = true;
}

void OptionsV2Dialog::RevertAll()
{
    for (auto& [id, entry] : m_categories)
    {
        entry.category->Revert();
    }
    m_frontEnd->LoadUserOptions();
    m_settled = true;
}

void OptionsV2Dialog::OnTryApplyResult(int32_t result)
{
    // No video category exists once the dialog has closed, so a late answer is ignored.
    auto* video = dynamic_cast<VideoCategory*>(GetCategory(Category::Video));
    if (video == nullptr)
    {
        return;
    }
    if (result == GeneralDialog::kYes)
    {
        // The edited mode must be accepted before SaveAll. This one yes also saves the edits of
        // the other categories, without a second question.
        video->KeepOrRevert(true);
        SaveAll();
        Close();
    }
    else if (result == GeneralDialog::kNo)
    {
        // The previous mode comes back and the options stay open.
        video->KeepOrRevert(false);
    }
}

bool OptionsV2Dialog::IsShown() const
{
    return m_frontEnd->IsScreenShown(m_screen);
}

// Only the category on show is updated.
void OptionsV2Dialog::Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events)
{
    if (CategoryScreen* category = GetCategory(m_currentCategory))
    {
        category->Update(buffer, events);
    }
}

void OptionsV2Dialog::Close()
{
    // Makes a repeated call harmless.
    if (!IsShown())
    {
        return;
    }
    if (!m_settled && !m_categories.empty())
    {
        // Closed without an answer: nothing unconfirmed may stay in force.
        RevertAll();
        if (auto* video = dynamic_cast<VideoCategory*>(GetCategory(Category::Video)))
        {
            video->KeepOrRevert(false);
        }
    }
    m_settled = true;
    m_frontEnd->HideScreen(m_screen);
    DialogManager& dialogs = m_frontEnd->GetDialogs();
    if (Dialog* prompt = dialogs.GetDialog(DialogId::PressKey); prompt && prompt->IsShown())
    {
        prompt->Close();
    }
    if (Dialog* general = dialogs.GetDialog(DialogId::General); general && general->IsShown())
    {
        general->Close();
    }
    // Must come before ClearCategories, since it tells each category to forget its widgets.
    ClearItems();
    ClearCategories();
}

// An activation counts only when it comes from the back button; every other event type is judged
// as back input.
bool OptionsV2Dialog::IsBack(const UIEvent& event) const
{
    if (event.type == UIEventType::Activated)
    {
        static const uint32_t kBackButton = HashName("ButtonBack");
        return event.sender != nullptr && event.sender->GetNameHash() == kBackButton;
    }
    return IsBackInput(event);
}

void OptionsV2Dialog::Leave()
{
    bool anyChanges = false;
    for (auto& [id, entry] : m_categories)
    {
        // HasChanges stands first so that every category is asked; the other way round, the first
        // change found would cut the rest short.
        anyChanges = entry.category->HasChanges() || anyChanges;
    }
    auto* general = m_frontEnd->GetDialogs().Get<GeneralDialog>(DialogId::General);
    auto* video = dynamic_cast<VideoCategory*>(GetCategory(Category::Video));
    // A changed mode is tried out first and has its own timed question. If the preview fails, the
    // ordinary save question below covers the changes.
    if (video != nullptr && video->GetEditedMode() != video->GetAcceptedMode() &&
        video->PreviewEditedMode())
    {
        if (general != nullptr)
        {
            general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo,
                          m_frontEnd->GetString(kQuestionText), &m_tryApplyChangesListener,
                          kModeQuestionTimeout);
            return;
        }
        // Nobody can confirm the mode: it does not stay.
        video->KeepOrRevert(false);
    }
    if (anyChanges && general != nullptr)
    {
        general->Open(GeneralDialog::kYesNo, GeneralDialog::kYes,
                      m_frontEnd->GetString(kQuestionText), &m_saveChangesListener,
                      GeneralDialog::kNoTimeout);
        return;
    }
    // Reached when nothing differs or there is no dialog to ask with; the stored values are put
    // back into force before closing.
    RevertAll();
    Close();
}

// Every event is reported as handled. Those that do not return early also go to the current
// category; after a Leave that closed the dialog there is none, and the event ends here.
bool OptionsV2Dialog::HandleUIEvent(UIEvent& event)
{
    if (IsBack(event))
    {
        Leave();
    }
    else if (event.type == UIEventType::Activated && event.sender != nullptr)
    {
        // A click on the current tab matches nothing here, so its rows are not rebuilt.
        for (auto& [id, entry] : m_categories)
        {
            if (entry.button == event.sender && id != m_currentCategory)
            {
                SwitchTo(id);
                return true;
            }
        }
    }
    else if (event.type == UIEventType::InputReceived)
    {
        const InputEvent& input = event.input;
        // Repeats count too, so holding a key or button keeps stepping through the categories.
        const bool key =
            input.kind == InputEventType::KeyDown || input.kind == InputEventType::KeyRepeat;
        const bool pad = input.kind == InputEventType::ButtonPressed ||
                         input.kind == InputEventType::ButtonRepeat;
        if (key && input.key == kTabKey)
        {
            // Tab wraps from the last category to the first, while the pad buttons below stop at
            // either end.
            SwitchTo(m_currentCategory + 1 < Category::Count ? m_currentCategory + 1 : 0);
        }
        else if (pad && (input.button == ControllerButton::LeftShoulder ||
                         input.button == ControllerButton::LeftTrigger))
        {
            if (m_currentCategory > 0)
            {
                SwitchTo(m_currentCategory - 1);
            }
            // Consumed even at the first category, so the press never reaches the rows.
            return true;
        }
        else if (pad && (input.button == ControllerButton::RightShoulder ||
                         input.button == ControllerButton::RightTrigger))
        {
            if (m_currentCategory < Category::Count - 1)
            {
                SwitchTo(m_currentCategory + 1);
            }
            return true;
        }
    }
    if (CategoryScreen* category = GetCategory(m_currentCategory))
    {
        category->HandleUIEvent(event);
    }
    return true;
}
