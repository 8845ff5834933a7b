#pragma once
// The options window, reached from the main menu and the in-game menu. Four
// categories sit as tabs (video, audio, gameplay, controls) above a
// scrolling list of option rows that the current category builds from
// template panels of the screen "OptionsV2Screen".
//
// Changes are previewed at once where that is cheap and kept in the
// category objects until the player leaves. Leaving previews a changed
// display mode and asks, with a 10-second time-out, whether it stays; or
// asks whether to save the other changes; or simply closes when nothing
// changed. Closed without an answer (CloseAll on a state change, the
// in-game menu closing), the dialog reverts every category and the display
// mode, so nothing unconfirmed stays in force.
//
// The categories exist only while the dialog is open; a category's row
// widgets only while it is the current one (OptionsCategories.h).
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "session/dialogs/GeneralDialog.h"
#include "ui/frontend/Dialog.h"

class Button;
class Label;
class ScrollPanel;
class SelectableElement;
class SelectionBox;
class Slider;
class UIElement;

class OptionsV2Dialog : public Dialog
{
public:
    class CategoryScreen;
    class VideoCategory;
    class AudioCategory;
    class GameplayCategory;
    class ControlsCategory;

    // Category ids, in tab order.
    struct Category
    {
        enum : int32_t
        {
            Video = 0,
            Audio = 1,
            Gameplay = 2,
            Controls = 3,
            Count = 4,
        };
    };

    static constexpr float kRowGap = 5.0f;
    static constexpr float kCurrentTitleSize = 26.0f;
    // The other tabs' titles stay readable, a little smaller than the
    // current one's; at half a unit they could not be seen at all.
    static constexpr float kOtherTitleSize = 22.0f;
    static constexpr float kModeQuestionTimeout = 10.0f;
    // Localised texts.
    static constexpr int32_t kQuestionText = 181;
    static constexpr int32_t kKeyHintText = 24;
    static constexpr int32_t kKeyNameBase = 5000;

    class DialogListenerSaveChangesEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerSaveChangesEvent(OptionsV2Dialog* owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        OptionsV2Dialog* m_owner;
    };

    class DialogListenerTryApplyChangesEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerTryApplyChangesEvent(OptionsV2Dialog* owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override { m_owner->OnTryApplyResult(result); }

    private:
        OptionsV2Dialog* m_owner;
    };

    explicit OptionsV2Dialog(FrontEnd* frontEnd);
    ~OptionsV2Dialog() override;

    // Builds the categories from the stored settings and shows the dialog.
    void Open();

    // Row builders for the categories: each clones its template, fills it,
    // appends it to the rows and returns its focusable widget (null when
    // the screen lacks the template or its child).
    void AddSpacer();
    void AddDivider();
    void AddHeader(int32_t stringId);
    Button* AddButton(int32_t stringId);
    SelectionBox* AddCombobox(int32_t stringId, const std::vector<std::string>& options,
                              int32_t selected);
    Button* AddKeyAssignment(int32_t stringId, int32_t keyCode);
    Slider* AddSlider(int32_t stringId, float value);

    void SaveAll();
    void RevertAll();
    void OnTryApplyResult(int32_t result);

    void CollectPreloads(ObjectId /*batch*/, PooledRenderBuffer& /*buffer*/) override {}
    bool IsShown() const override;
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events) override;
    // Without an answer, reverts first.
    void Close() override;
    // Every event counts as handled.
    bool HandleUIEvent(UIEvent& event) override;

    int32_t GetCurrentCategory() const { return m_currentCategory; }
    CategoryScreen* GetCategory(int32_t id) const;
    // The name of key k: the localised string 5000 + k.
    std::string KeyName(int32_t key) const;
    FrontEnd& GetFrontEnd() const { return *m_frontEnd; }

private:
    struct CategoryEntry
    {
        Label* title = nullptr;
        UIElement* background = nullptr;
        Button* button = nullptr;
        std::unique_ptr<CategoryScreen> category;
    };

    void ClearCategories();
    void AddCategory(int32_t id, int32_t title, std::unique_ptr<CategoryScreen> category);
    void ShowCategory();
    void SwitchTo(int32_t category);
    void ClearItems();
    // Appends a clone of the template to the rows; null when there is no
    // template.
    UIElement* AddRow(UIElement* rowTemplate);
    // Gives the widget a fresh id and chains it below the last one.
    void LinkFocusable(SelectableElement* widget);
    bool IsBack(const UIEvent& event) const;
    void Leave();

    int32_t m_screen;
    ScrollPanel* m_headersPanel;
    ScrollPanel* m_itemsPanel;
    UIElement* m_categoryTemplate;
    UIElement* m_headerTemplate;
    UIElement* m_keyAssignmentTemplate;
    UIElement* m_dividerTemplate;
    UIElement* m_sliderTemplate;
    UIElement* m_comboboxTemplate;
    UIElement* m_buttonTemplate;
    UIElement* m_spacerTemplate;
    Label* m_labelLeftKeyboard;
    Label* m_labelRightKeyboard;
    Vector2 m_headerCursor;
    Vector2 m_itemCursor;
    SelectableElement* m_lastFocusable = nullptr;
    int32_t m_currentCategory = 0;
    std::map<int32_t, CategoryEntry> m_categories;
    // Set once the open dialog's changes were saved or reverted.
    bool m_settled = true;
    DialogListenerSaveChangesEvent m_saveChangesListener;
    DialogListenerTryApplyChangesEvent m_tryApplyChangesListener;
};
