#pragma once
// Lets a player wipe the stored progress of one of the four characters:
// one panel per character with the stored level, coins and treasures and the
// lifetime play time; the player picks a panel and confirms through the
// general dialog, and the character's record in the player's progress store
// is replaced by a fresh record of that class.
//
// While shown, only the owning device's input reaches the UI, and the
// dialog closes if that device disconnects. Screen "ProgressReset" with the
// template "PanelCharacter" and the grid "TouchItemList1". Main thread only.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "session/dialogs/GeneralDialog.h"
#include "ui/frontend/Dialog.h"

class TouchItemList;
class UIElement;

class ProgressResetDialog : public Dialog
{
public:
    class DialogListenerResetProgressEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerResetProgressEvent(ProgressResetDialog* owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        ProgressResetDialog* m_owner;
    };

    static constexpr Color kSelectedColour{1.0f, 200.0f / 255.0f, 8.0f / 255.0f, 1.0f};
    static constexpr Color kOtherColour{20.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 1.0f};
    static constexpr int32_t kColumns = 4;
    static constexpr const char* kSelectCue = "event:/ui/ui_main_select";
    static constexpr const char* kMoveCue = "event:/ui/ui_main_roll";
    // Localised texts.
    static constexpr int32_t kQuestionText = 193;
    static constexpr int32_t kLevelText = 165;
    static constexpr int32_t kCoinsText = 21;
    static constexpr int32_t kTimeText = 25;

    explicit ProgressResetDialog(FrontEnd* frontEnd);

    // Nothing when shown already or without a device (-1).
    void Show(int32_t inputId);
    // Re-reads the four stored records into the panels.
    void RefreshPanels();
    // Stores a fresh record of the selected class for the owner.
    void ResetSelected();

    void CollectPreloads(ObjectId /*batch*/, PooledRenderBuffer& /*buffer*/) override {}
    bool IsShown() const override;
    // The pending sounds.
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events) override;
    void Close() override;
    // Every event counts as handled.
    bool HandleUIEvent(UIEvent& event) override;

    int32_t GetOwner() const { return m_owner; }
    int32_t GetSelectedColumn() const;

private:
    struct Entry
    {
        int32_t character = 0;
        UIElement* background = nullptr;
    };

    void Recolour();
    void SelectCharacter(int32_t column);

    int32_t m_owner = -1;
    int32_t m_screen;
    UIElement* m_panelTemplate;
    TouchItemList* m_list;
    std::vector<Entry> m_entries;
    int32_t m_selected = 0;
    bool m_moveCuePending = false;
    bool m_selectCuePending = false;
    DialogListenerResetProgressEvent m_resetListener;
};
