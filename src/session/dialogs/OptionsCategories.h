#pragma once
// The four categories of the options dialog. A category reads its stored
// values when the dialog opens, builds its rows with the dialog's row
// builders, reacts to its rows' UI events (previewing at once where the
// front end has a live setter), reports whether anything differs from the
// active user's settings store, and saves into the store or reverts the
// front end to what is stored.
//
// Settings keys: video 11-18, audio 0-1, gameplay 19 and 50-53, controls
// (through the application) 20-35. A slider value v in 0..1 is stored as
// the percent (v x 100 + 0.5) truncated and clamped to 0..100.
//
// Row widget pointers are valid only while the category is current;
// handlers ignore events while their rows are missing. Main thread only.
#include <array>
#include <cstdint>
#include <map>

#include "session/dialogs/OptionsV2Dialog.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "ui/frontend/FrontEndApplication.h"

// The stored percent of a slider value.
int32_t SliderPercent(float value);

class OptionsV2Dialog::CategoryScreen
{
public:
    CategoryScreen(FrontEnd* frontEnd, int32_t user) : m_frontEnd(frontEnd), m_user(user) {}
    virtual ~CategoryScreen() = default;
    CategoryScreen(const CategoryScreen&) = delete;
    CategoryScreen& operator=(const CategoryScreen&) = delete;

    // Forgets the row widgets (the dialog has cleared the rows).
    virtual void ClearElements() = 0;
    virtual void BuildItems(OptionsV2Dialog& dialog) = 0;
    virtual void Update(PooledRenderBuffer& /*buffer*/, const RenderThreadEventList& /*events*/) {}
    virtual bool HandleUIEvent(UIEvent& /*event*/) { return false; }
    virtual bool HasChanges() const = 0;
    virtual void Save() = 0;
    virtual void Revert() {}

protected:
    int32_t Stored(int32_t key, int32_t defaultValue) const;
    void Store(int32_t key, int32_t value) const;

    FrontEnd* m_frontEnd;
    int32_t m_user;
};

class OptionsV2Dialog::VideoCategory : public OptionsV2Dialog::CategoryScreen
{
public:
    VideoCategory(FrontEnd* frontEnd, int32_t user);

    void ClearElements() override;
    void BuildItems(OptionsV2Dialog& dialog) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool HasChanges() const override;
    void Save() override;
    void Revert() override;

    // Fills the window-mode, resolution and refresh boxes from the front
    // end's display modes around the edited mode.
    void FillModeLists();
    // Applies the edited mode when it and the accepted one are valid modes.
    bool PreviewEditedMode();
    // Keep: the edited mode becomes the accepted one. Otherwise the stored
    // settings and the accepted mode come back into force.
    void KeepOrRevert(bool keep);

    int32_t GetAcceptedMode() const { return m_acceptedMode; }
    int32_t GetEditedMode() const { return m_editedMode; }
    bool IsModeChanged() const { return m_modeChanged; }
    SelectionBox* GetWindowModeBox() const { return m_windowModeBox; }
    SelectionBox* GetResolutionBox() const { return m_resolutionBox; }
    SelectionBox* GetRefreshBox() const { return m_refreshBox; }

private:
    bool IsValidMode(int32_t index) const;
    // The edited mode's index clamped into the list; -1 for an empty list.
    int32_t ClampedEditedMode() const;
    void ApplyMode(int32_t index);

    SelectionBox* m_windowModeBox = nullptr;
    SelectionBox* m_resolutionBox = nullptr;
    SelectionBox* m_refreshBox = nullptr;
    bool m_modeChanged = false;
    int32_t m_acceptedMode;
    int32_t m_editedMode;
    float m_gamma;
    Slider* m_gammaSlider = nullptr;
    float m_cameraShake;
    Slider* m_cameraShakeSlider = nullptr;
    SelectionBox* m_antiAliasBox = nullptr;
    int32_t m_antiAlias;
    float m_safeArea;
    Slider* m_safeAreaSlider = nullptr;
};

class OptionsV2Dialog::AudioCategory : public OptionsV2Dialog::CategoryScreen
{
public:
    // The test cue sounds at most this often while the effects slider moves.
    static constexpr float kCueCooldown = 0.3f;
    static constexpr const char* kTestCue = "event:/ui/ui_volume_sfx";

    AudioCategory(FrontEnd* frontEnd, int32_t user);

    void ClearElements() override;
    void BuildItems(OptionsV2Dialog& dialog) override;
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool HasChanges() const override;
    void Save() override;
    void Revert() override;

private:
    float m_music;
    float m_effects;
    bool m_effectsChanged = false;
    float m_cueCooldown = 0.0f;
    Slider* m_musicSlider = nullptr;
    Slider* m_effectsSlider = nullptr;
    Button* m_defaultsButton = nullptr;
};

class OptionsV2Dialog::GameplayCategory : public OptionsV2Dialog::CategoryScreen
{
public:
    static constexpr int32_t kSwitchCount = 4;
    static constexpr int32_t kFirstSwitchKey = 50;
    static constexpr int32_t kMainMenuStateId = 2;

    GameplayCategory(FrontEnd* frontEnd, int32_t user);

    void ClearElements() override;
    void BuildItems(OptionsV2Dialog& dialog) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool HasChanges() const override;
    void Save() override;

    bool GetSwitch(int32_t index) const { return m_switches[static_cast<size_t>(index)]; }
    int32_t GetGlyphSet() const { return m_glyphSet; }

private:
    std::array<bool, kSwitchCount> m_switches{};
    int32_t m_glyphSet;
    std::array<SelectionBox*, kSwitchCount> m_switchBoxes{};
    SelectionBox* m_glyphSetBox = nullptr;
    Button* m_defaultsButton = nullptr;
    Button* m_resetProgressButton = nullptr;
};

class OptionsV2Dialog::ControlsCategory : public OptionsV2Dialog::CategoryScreen
{
public:
    // The prompt's answer reaches the category through this.
    class DialogListenerKeyPressedEvent : public PressKeyForActionListener
    {
    public:
        explicit DialogListenerKeyPressedEvent(ControlsCategory* owner) : m_owner(owner) {}
        void OnKeyPressed(int32_t key) override { m_owner->OnKeyPressed(key); }

    private:
        ControlsCategory* m_owner;
    };

    static constexpr int32_t kPromptText = 173;

    ControlsCategory(FrontEnd* frontEnd, int32_t user);
    ~ControlsCategory() override;

    void ClearElements() override;
    void BuildItems(OptionsV2Dialog& dialog) override;
    bool HandleUIEvent(UIEvent& event) override;
    bool HasChanges() const override;
    void Save() override;

    // Every key button shows the name of its button's key.
    void RefreshKeyLabels();
    void OnKeyPressed(int32_t key);
    const KeyBindingMap& GetBindings() const { return m_bindings; }

    // The caption string of the action a button does in play
    // (PlayerControls); -1 for a button that does nothing of its own.
    static int32_t ActionLabel(int32_t button);

private:
    KeyBindingMap m_bindings;
    int32_t m_pendingAction = 0;
    std::map<int32_t, Button*> m_keyButtons;
    Button* m_defaultsButton = nullptr;
    DialogListenerKeyPressedEvent m_keyPressedListener;
};
