/*
 * Implements the video, audio, gameplay and controls pages of the options dialog. A page copies
 * the current settings into its members when it is constructed, BuildItems turns these into rows,
 * and HandleUIEvent carries widget changes back into the members. Some changes take effect at once
 * as a preview, but the lasting values are written only by Save, and HasChanges compares the
 * members with them. ClearElements drops the widget pointers, so the handlers must cope with null.
 * A display mode takes a longer way: it is edited, previewed, then kept or reverted, and only a
 * kept mode is saved.
 */
#include "session/dialogs/OptionsCategories.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/PlatformServices.h"
#include "app/loc/Localization.h"
#include "core/NameHash.h"
#include "game/characters/PlayerControls.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/dialogs/ProgressResetDialog.h"
#include "ui/elements/SelectionBox.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Slider.h"

namespace
{

// Localised texts of the rows.
struct Text
{
    // An unscoped enum inside a struct keeps the Text:: prefix while still converting to the
    // int32_t ids that GetString and the row functions take.
    enum : int32_t
    {
        Defaults = 172,
        MusicVolume = 150,
        EffectsVolume = 151,
        Resolution = 4700,
        WindowMode = 4701,
        AntiAliasOff = 4704,
        RefreshRate = 4706,
        SwitchOn = 4710,
        SwitchOff = 4711,
        Gamma = 4714,
        CameraShake = 4715,
        AntiAliasLow = 4716,
        AntiAliasMedium = 4717,
        AntiAliasHigh = 4718,
        AntiAlias = 4719,
        SafeArea = 4721,
        GlyphSet = 4722,
        GlyphSetFirst = 4723,
        GlyphSetSecond = 4724,
        FirstWindowMode = 4725, // + full-screen state 0, 1, 2
        NotApplicable = 4728,
        DesktopResolution = 4729,
        ResetProgress = 191,
    };
};

// Both tables are indexed by the switch number, and the setting key of switch i is kFirstSwitchKey
// + i. They need the same order and at least kSwitchCount entries.
constexpr int32_t kSwitchCaptions[] = {4707, 4708, 4709, 4713};
constexpr bool kSwitchDefaults[] = {true, false, true, true};
constexpr int32_t kFullScreenStates = 3;

// A resolution as one option value: width in the high half, height in the
// low half.
int32_t ResolutionValue(int32_t width, int32_t height)
{
    // 1920 x 1080 becomes 1920 * 65536 + 1080 = 125830200. The shift is done unsigned, so a width
    // of 32768 or more yields a negative option value but keeps its bits. The selection handler
    // splits the value the same way.
    return static_cast<int32_t>((static_cast<uint32_t>(width) << 16) +
                                (static_cast<uint32_t>(height) & 0xFFFFu));
}

// A refresh rate in truncated tenths of a hertz, rounded as shown.
int32_t RefreshTenths(float refresh)
{
    // 59.94 gives 599.4 + 0.499 = 599.899 and so 599, while 143.856 gives 1439.059 and so 1439.
    // Rates with equal tenths look the same in the list and are treated as one.
    const double tenths = static_cast<double>(refresh) * 10.0 + 0.499;
    if (!std::isfinite(tenths))
    {
        return 0;
    }
    // Converting a float outside the integer range is undefined, so the value is limited first.
    return static_cast<int32_t>(std::clamp(tenths, -1.0e9, 1.0e9));
}

std::string ResolutionText(int32_t width, int32_t height)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%d x %d", width, height);
    return text;
}

std::string RefreshText(int32_t tenths)
{
    char text[64];
    // 599 is written as "59.9Hz" and 600 as "60.0Hz".
    std::snprintf(text, sizeof(text), "%d.%dHz", tenths / 10, tenths % 10);
    return text;
}

// Turns the box into a single fixed entry. Its value is 0, which is what a handler reads from a
// box that does not apply to the current window mode.
void SetSingleOption(SelectionBox* box, const char* text, bool enabled)
{
    box->ClearOptions();
    box->AddOption(text, 0);
    box->SetSelectedIndex(0);
    box->SetEnabled(enabled);
}

} // namespace

// Rounds to the nearest whole percent and keeps it within 0 to 100: 0.504 gives 50.9 and so 50,
// 0.506 gives 51.1 and so 51. The half also makes stored values survive the way through a float:
// 29 becomes about 0.29 and comes back as 29 even if the product falls slightly short.
int32_t SliderPercent(float value)
{
    const float scaled = value * 100.0f + 0.5f;
    // Only NaN differs from itself. It would pass through the clamp unchanged and must not reach
    // the integer conversion.
    if (!(scaled == scaled))
    {
        return 0;
    }
    // The inner clamp keeps the conversion in range and the outer one sets the final limits, so
    // 1.2 goes from 120.5 to 101 and then to 100.
    return std::clamp(static_cast<int32_t>(std::clamp(scaled, -1.0f, 101.0f)), 0, 100);
}

// Without platform services every setting reads as its default. Calls for the same key in a
// constructor and in HasChanges must pass the same default, or an untouched page would seem
// changed.
int32_t OptionsV2Dialog::CategoryScreen::Stored(int32_t key, int32_t defaultValue) const
{
    const PlatformServices* services = m_frontEnd->GetPlatformServices();
    return services != nullptr ? services->GetIntOr(m_user, key, defaultValue) : defaultValue;
}

// Without platform services the value is dropped silently.
void OptionsV2Dialog::CategoryScreen::Store(int32_t key, int32_t value) const
{
    if (PlatformServices* services = m_frontEnd->GetPlatformServices())
    {
        services->SetInt(m_user, key, value);
    }
}

// ---- Video ----

OptionsV2Dialog::VideoCategory::VideoCategory(FrontEnd* frontEnd, int32_t user)
    : CategoryScreen(frontEnd, user), m_acceptedMode(frontEnd->GetCurrentDisplayMode()),
      m_editedMode(m_acceptedMode),
      m_gamma(static_cast<float>(Stored(FrontEnd::SettingKey::Gamma, 50)) * 0.01f),
      m_cameraShake(static_cast<float>(Stored(FrontEnd::SettingKey::CameraShake, 100)) * 0.01f),
      m_antiAlias(std::clamp(Stored(FrontEnd::SettingKey::AntiAlias, 2), 0, 3)),
      m_safeArea(
          static_cast<float>(std::clamp(Stored(FrontEnd::SettingKey::SafeArea, 100), 0, 100)) *
          0.01f)
{
}

// After this no event can match a widget, because the handler rejects a null sender before
// comparing. The edited values stay, so a later BuildItems shows them again.
void OptionsV2Dialog::VideoCategory::ClearElements()
{
    m_windowModeBox = nullptr;
    m_resolutionBox = nullptr;
    m_refreshBox = nullptr;
    m_gammaSlider = nullptr;
    m_cameraShakeSlider = nullptr;
    m_antiAliasBox = nullptr;
    m_safeAreaSlider = nullptr;
}

void OptionsV2Dialog::VideoCategory::BuildItems(OptionsV2Dialog& dialog)
{
    dialog.AddSpacer();
    // The three mode boxes are created empty. FillModeLists fills them at the end, once all of
    // them exist.
    m_windowModeBox = dialog.AddCombobox(Text::WindowMode, {}, 0);
    m_resolutionBox = dialog.AddCombobox(Text::Resolution, {}, 0);
    m_refreshBox = dialog.AddCombobox(Text::RefreshRate, {}, 0);
    dialog.AddDivider();
    // The option index is itself the stored value: 0 off, 1 low, 2 medium, 3 high. Reordering the
    // texts would change the meaning of saved settings.
    m_antiAliasBox = dialog.AddCombobox(
        Text::AntiAlias,
        {m_frontEnd->GetString(Text::AntiAliasOff), m_frontEnd->GetString(Text::AntiAliasLow),
         m_frontEnd->GetString(Text::AntiAliasMedium), m_frontEnd->GetString(Text::AntiAliasHigh)},
        m_antiAlias);
    m_safeAreaSlider = dialog.AddSlider(Text::SafeArea, m_safeArea);
    m_gammaSlider = dialog.AddSlider(Text::Gamma, m_gamma);
    m_cameraShakeSlider = dialog.AddSlider(Text::CameraShake, m_cameraShake);
    FillModeLists();
}

bool OptionsV2Dialog::VideoCategory::IsValidMode(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_frontEnd->GetDisplayModes().size());
}

// The edited index may not fit the current mode list, so it is forced into it: with 10 modes 12
// becomes 9 and -1 becomes 0. An empty list gives -1, which callers must not use as an index.
int32_t OptionsV2Dialog::VideoCategory::ClampedEditedMode() const
{
    const int32_t count = static_cast<int32_t>(m_frontEnd->GetDisplayModes().size());
    return count == 0 ? -1 : std::clamp(m_editedMode, 0, count - 1);
}

// Rebuilds the three boxes from the mode list and the edited mode. It runs after every change of
// that mode, since the window mode decides which of the other two boxes apply and the resolution
// decides which rates are listed.
void OptionsV2Dialog::VideoCategory::FillModeLists()
{
    if (m_windowModeBox == nullptr || m_resolutionBox == nullptr || m_refreshBox == nullptr)
    {
        return;
    }
    const std::vector<DisplayMode>& modes = m_frontEnd->GetDisplayModes();
    const char* notApplicable = m_frontEnd->GetString(Text::NotApplicable);
    if (modes.empty())
    {
        // Nothing to choose until the render side reports its modes.
        SetSingleOption(m_windowModeBox, notApplicable, false);
        SetSingleOption(m_resolutionBox, notApplicable, false);
        SetSingleOption(m_refreshBox, notApplicable, false);
        return;
    }
    // The list is not empty here, so the clamped index is valid.
    const DisplayMode& current = modes[static_cast<size_t>(ClampedEditedMode())];
    const int32_t currentTenths = RefreshTenths(current.refreshRate);

    m_windowModeBox->ClearOptions();
    m_windowModeBox->SetEnabled(true);
    for (int32_t state = 0; state < kFullScreenStates; ++state)
    {
        // A window mode is offered only if some display mode has it. The option value is the kind
        // and not the position: if only kinds 0 and 2 exist, the second entry still carries 2.
        const bool present = std::any_of(modes.begin(), modes.end(),
                                         [state](const DisplayMode& m) { return m.kind == state; });
        if (present)
        {
            const int32_t index = m_windowModeBox->AddOption(
                m_frontEnd->GetString(Text::FirstWindowMode + state), state);
            if (state == current.kind)
            {
                m_windowModeBox->SetSelectedIndex(index);
            }
        }
    }

    m_resolutionBox->ClearOptions();
    m_refreshBox->ClearOptions();
    if (current.kind == 1)
    {
        // In kind 1 the resolution can be chosen but the refresh rate cannot.
        m_resolutionBox->SetEnabled(true);
        SetSingleOption(m_refreshBox, notApplicable, false);
        int32_t selected = -1;
        for (const DisplayMode& mode : modes)
        {
            if (mode.kind != 1)
            {
                continue;
            }
            // A width of 0 marks the desktop resolution, which is shown as a text instead of "0 x
            // 0".
            const std::string text =
                mode.width == 0 ? std::string(m_frontEnd->GetString(Text::DesktopResolution))
                                : ResolutionText(mode.width, mode.height);
            const int32_t index =
                m_resolutionBox->AddOption(text, ResolutionValue(mode.width, mode.height));
            // The first mode of the same size wins if a size is listed more than once.
            if (selected < 0 && mode.width == current.width && mode.height == current.height)
            {
                selected = index;
            }
        }
        m_resolutionBox->SetSelectedIndex(std::max(selected, 0));
    }
    else if (current.kind == 2)
    {
        m_resolutionBox->SetEnabled(true);
        m_refreshBox->SetEnabled(true);
        int32_t selectedResolution = 0;
        int32_t selectedRefresh = 0;
        // Modes that differ only in refresh rate share a resolution, so the values already added
        // are remembered and each is listed once.
        std::vector<int32_t> listedResolutions;
        std::vector<int32_t> listedRates;
        for (const DisplayMode& mode : modes)
        {
            if (mode.kind != 2)
            {
                continue;
            }
            const int32_t value = ResolutionValue(mode.width, mode.height);
            if (std::find(listedResolutions.begin(), listedResolutions.end(), value) ==
                listedResolutions.end())
            {
                listedResolutions.push_back(value);
                const int32_t index =
                    m_resolutionBox->AddOption(ResolutionText(mode.width, mode.height), value);
                if (mode.width == current.width && mode.height == current.height)
                {
                    selectedResolution = index;
                }
            }
            // Only rates available at the edited resolution are offered.
            if (mode.width != current.width || mode.height != current.height)
            {
                continue;
            }
            const int32_t tenths = RefreshTenths(mode.refreshRate);
            // Compared in tenths, so 59.9 and 59.94 Hz, both 599, appear as one entry.
            if (std::find(listedRates.begin(), listedRates.end(), tenths) == listedRates.end())
            {
                listedRates.push_back(tenths);
                const int32_t index = m_refreshBox->AddOption(RefreshText(tenths), tenths);
                if (tenths == currentTenths)
                {
                    selectedRefresh = index;
                }
            }
        }
        m_resolutionBox->SetSelectedIndex(selectedResolution);
        m_refreshBox->SetSelectedIndex(selectedRefresh);
    }
    else
    {
        // Any other kind, such as 0, leaves both the resolution and the rate fixed.
        SetSingleOption(m_resolutionBox, notApplicable, false);
        SetSingleOption(m_refreshBox, notApplicable, false);
    }
}

// Choosing a mode only moves the edited index and leaves the display alone until
// PreviewEditedMode. The sliders act at once, and anti-aliasing is merely remembered for Save.
bool OptionsV2Dialog::VideoCategory::HandleUIEvent(UIEvent& event)
{
    if (event.type == UIEventType::SelectionChanged && event.sender != nullptr)
    {
        if (event.sender == m_windowModeBox)
        {
            const int32_t edited = ClampedEditedMode();
            const int32_t state = m_windowModeBox->GetSelectedValue();
            // A selection equal to the present kind needs no search and no refill.
            if (edited >= 0 &&
                state != m_frontEnd->GetDisplayModes()[static_cast<size_t>(edited)].kind)
            {
                // A new window mode starts from the mode nearest to 1920 x 1080 at 60 Hz and does
                // not carry over the previous resolution.
                const int32_t found = m_frontEnd->FindClosestDisplayMode(1920, 1080, 60.0f, state);
                if (found >= 0)
                {
                    m_editedMode = found;
                }
                // Also runs when nothing was found, which puts the box back to the mode still
                // being edited.
                FillModeLists();
            }
            return true;
        }
        if ((event.sender == m_resolutionBox || event.sender == m_refreshBox) &&
            m_windowModeBox != nullptr && m_resolutionBox != nullptr && m_refreshBox != nullptr)
        {
            // Read as unsigned so that the shift brings in zeros: 125830200 >> 16 is 1920 and the
            // low 16 bits are 1080.
            const uint32_t resolution = static_cast<uint32_t>(m_resolutionBox->GetSelectedValue());
            const int32_t tenths = m_refreshBox->GetSelectedValue();
            const int32_t state = m_windowModeBox->GetSelectedValue();
            // Picks the closest mode because the combination may not exist: after a change of
            // resolution the rate box still holds a rate of the old one. The tenths are exact only
            // to 0.1 Hz, so 599 searches for 59.9 and can find 59.94.
            const int32_t found = m_frontEnd->FindClosestDisplayMode(
                static_cast<int32_t>(resolution >> 16), static_cast<int32_t>(resolution & 0xFFFFu),
                static_cast<float>(tenths) * 0.1f, state);
            if (found >= 0)
            {
                m_editedMode = found;
            }
            FillModeLists();
            return true;
        }
        if (event.sender == m_antiAliasBox)
        {
            m_antiAlias = m_antiAliasBox->GetSelectedIndex();
            return true;
        }
        return false;
    }
    if (event.type == UIEventType::ValueChanged && event.sender != nullptr)
    {
        if (event.sender == m_gammaSlider)
        {
            m_gamma = m_gammaSlider->GetValue();
            // Previewed at once but not stored. Revert gets the earlier value back by loading the
            // user options again.
            m_frontEnd->SetGammaPercent(SliderPercent(m_gamma));
            return true;
        }
        if (event.sender == m_cameraShakeSlider)
        {
            m_cameraShake = m_cameraShakeSlider->GetValue();
            m_frontEnd->SetCameraShakePercent(SliderPercent(m_cameraShake));
            return true;
        }
        if (event.sender == m_safeAreaSlider)
        {
            m_safeArea = m_safeAreaSlider->GetValue();
            m_frontEnd->SetSafeAreaPercent(SliderPercent(m_safeArea));
            return true;
        }
    }
    return false;
}

// Sliders are compared in whole percent, the unit that is stored, so a move from 0.501 to 0.502 is
// no change. For the display mode only one that was confirmed through KeepOrRevert counts.
bool OptionsV2Dialog::VideoCategory::HasChanges() const
{
    return m_modeChanged || SliderPercent(m_gamma) != Stored(FrontEnd::SettingKey::Gamma, 50) ||
           SliderPercent(m_cameraShake) != Stored(FrontEnd::SettingKey::CameraShake, 100) ||
           m_antiAlias != Stored(FrontEnd::SettingKey::AntiAlias, 2) ||
           SliderPercent(m_safeArea) != Stored(FrontEnd::SettingKey::SafeArea, 100);
}

// The index must be valid. The callers test it with IsValidMode first.
void OptionsV2Dialog::VideoCategory::ApplyMode(int32_t index)
{
    const DisplayMode& mode = m_frontEnd->GetDisplayModes()[static_cast<size_t>(index)];
    m_frontEnd->SetRenderSettings(mode.width, mode.height, mode.refreshRate, mode.kind);
}

// An edited mode that was never confirmed is dropped in favour of the accepted one. If no accepted
// mode is valid, the stored mode settings stay as they are and only the other options are written.
void OptionsV2Dialog::VideoCategory::Save()
{
    m_editedMode = m_acceptedMode;
    if (IsValidMode(m_acceptedMode))
    {
        // A copy and not a reference, so the values stored below do not depend on the mode list
        // after the settings were applied.
        const DisplayMode mode = m_frontEnd->GetDisplayModes()[static_cast<size_t>(m_acceptedMode)];
        ApplyMode(m_acceptedMode);
        Store(FrontEnd::SettingKey::Width, mode.width);
        Store(FrontEnd::SettingKey::Height, mode.height);
        // The next start looks for the mode nearest 60 Hz.
        Store(FrontEnd::SettingKey::Refresh, 6000);
        Store(FrontEnd::SettingKey::FullScreen, mode.kind);
    }
    Store(FrontEnd::SettingKey::Gamma, SliderPercent(m_gamma));
    Store(FrontEnd::SettingKey::CameraShake, SliderPercent(m_cameraShake));
    Store(FrontEnd::SettingKey::AntiAlias, m_antiAlias);
    Store(FrontEnd::SettingKey::SafeArea, SliderPercent(m_safeArea));
    // Comes last, so that the options are loaded from the values just stored.
    m_frontEnd->LoadUserOptions();
}

// Loads both the render settings and the user options, because the mode and the slider previews
// may have changed either.
void OptionsV2Dialog::VideoCategory::Revert()
{
    m_frontEnd->LoadRenderSettings();
    m_frontEnd->LoadUserOptions();
}

// Shows the edited mode for a trial, which KeepOrRevert has to settle. The accepted mode must be
// valid too, since it is the one to return to. False means that nothing was applied and there is
// nothing to confirm.
bool OptionsV2Dialog::VideoCategory::PreviewEditedMode()
{
    if (!IsValidMode(m_acceptedMode) || !IsValidMode(m_editedMode))
    {
        return false;
    }
    ApplyMode(m_editedMode);
    return true;
}

// Keeping only marks the mode as accepted and changed, as it is already applied and Save stores
// it. Reverting reloads the render settings and then applies the accepted mode over them if it is
// valid.
void OptionsV2Dialog::VideoCategory::KeepOrRevert(bool keep)
{
    if (keep)
    {
        m_acceptedMode = m_editedMode;
        m_modeChanged = true;
    }
    else
    {
        m_frontEnd->LoadRenderSettings();
        m_editedMode = m_acceptedMode;
        if (IsValidMode(m_acceptedMode))
        {
            ApplyMode(m_acceptedMode);
        }
    }
    // The boxes may still show the rejected mode, so they are filled again from the edited index.
    FillModeLists();
}

// ---- Audio ----

OptionsV2Dialog::AudioCategory::AudioCategory(FrontEnd* frontEnd, int32_t user)
    : CategoryScreen(frontEnd, user),
      m_music(static_cast<float>(Stored(FrontEnd::SettingKey::MusicVolume, 100)) * 0.01f),
      m_effects(static_cast<float>(Stored(FrontEnd::SettingKey::EffectsVolume, 100)) * 0.01f)
{
}

// Also resets the test cue state, so a change made before the rows were dropped plays nothing
// after they are rebuilt.
void OptionsV2Dialog::AudioCategory::ClearElements()
{
    m_musicSlider = nullptr;
    m_effectsSlider = nullptr;
    m_defaultsButton = nullptr;
    m_effectsChanged = false;
    m_cueCooldown = 0.0f;
}

void OptionsV2Dialog::AudioCategory::BuildItems(OptionsV2Dialog& dialog)
{
    dialog.AddSpacer();
    m_musicSlider = dialog.AddSlider(Text::MusicVolume, m_music);
    m_effectsSlider = dialog.AddSlider(Text::EffectsVolume, m_effects);
    if (m_effectsSlider != nullptr)
    {
        // The category plays its own test cue instead.
        m_effectsSlider->SetChangeCue(0);
    }
    dialog.AddDivider();
    m_defaultsButton = dialog.AddButton(Text::Defaults);
}

// Plays the test cue for effect volume changes at a limited rate. A change during the cooldown is
// used up without a sound and is not queued, so dragging the slider does not pile up cues.
void OptionsV2Dialog::AudioCategory::Update(PooledRenderBuffer& buffer,
                                            const RenderThreadEventList& /*events*/)
{
    // Counted down before the early return, so the wait also runs out while the slider rests.
    m_cueCooldown = std::max(0.0f, m_cueCooldown - FrontEnd::kStepTime);
    if (!m_effectsChanged)
    {
        return;
    }
    m_effectsChanged = false;
    if (m_cueCooldown <= 0.0f)
    {
        // A one-off: the cue plays once and frees itself, where a kept cue
        // would stay in the sound side's table for ever.
        static const uint32_t kCue = HashNameNoCase(kTestCue);
        buffer.PushSpawnOneOff2DCueMessage(kCue, 1.0f);
        m_cueCooldown = kCueCooldown;
    }
}

bool OptionsV2Dialog::AudioCategory::HandleUIEvent(UIEvent& event)
{
    // The three widgets are built and cleared together, so one missing means that the page has no
    // usable rows.
    if (m_musicSlider == nullptr || m_effectsSlider == nullptr || m_defaultsButton == nullptr)
    {
        return false;
    }
    if (event.type == UIEventType::Activated && event.sender == m_defaultsButton)
    {
        // Restores full volume in the members, the sliders and the running sound alike. It is
        // stored only by Save.
        m_music = 1.0f;
        m_effects = 1.0f;
        m_musicSlider->SetValue(1.0f);
        m_effectsSlider->SetValue(1.0f);
        m_frontEnd->SetVolumes(1.0f, 1.0f);
        return false;
    }
    if (event.type == UIEventType::ValueChanged &&
        (event.sender == m_musicSlider || event.sender == m_effectsSlider))
    {
        // Both sliders are read whichever moved, because SetVolumes takes the two values together.
        m_music = m_musicSlider->GetValue();
        m_effects = m_effectsSlider->GetValue();
        m_frontEnd->SetVolumes(m_music, m_effects);
        if (event.sender == m_effectsSlider)
        {
            // Only noted here, since the cue needs the render buffer that Update receives.
            m_effectsChanged = true;
        }
        return true;
    }
    return false;
}

// Compares whole percentages, so moving a slider away and back again leaves no change.
bool OptionsV2Dialog::AudioCategory::HasChanges() const
{
    return SliderPercent(m_music) != Stored(FrontEnd::SettingKey::MusicVolume, 100) ||
           SliderPercent(m_effects) != Stored(FrontEnd::SettingKey::EffectsVolume, 100);
}

void OptionsV2Dialog::AudioCategory::Save()
{
    Store(FrontEnd::SettingKey::MusicVolume, SliderPercent(m_music));
    Store(FrontEnd::SettingKey::EffectsVolume, SliderPercent(m_effects));
    m_frontEnd->LoadUserOptions();
}

// The volumes were already changed as a preview, so the stored ones are loaded again.
void OptionsV2Dialog::AudioCategory::Revert()
{
    m_frontEnd->LoadUserOptions();
}

// ---- Gameplay ----

OptionsV2Dialog::GameplayCategory::GameplayCategory(FrontEnd* frontEnd, int32_t user)
    : CategoryScreen(frontEnd, user), m_glyphSet(Stored(FrontEnd::SettingKey::GlyphSet, 0))
{
    for (int32_t i = 0; i < kSwitchCount; ++i)
    {
        // Any stored value other than 0 means on. A bool default is passed as 0 or 1.
        m_switches[static_cast<size_t>(i)] = Stored(kFirstSwitchKey + i, kSwitchDefaults[i]) != 0;
    }
}

void OptionsV2Dialog::GameplayCategory::ClearElements()
{
    m_switchBoxes.fill(nullptr);
    m_glyphSetBox = nullptr;
    m_defaultsButton = nullptr;
    m_resetProgressButton = nullptr;
}

void OptionsV2Dialog::GameplayCategory::BuildItems(OptionsV2Dialog& dialog)
{
    dialog.AddSpacer();
    const std::vector<std::string> onOff = {m_frontEnd->GetString(Text::SwitchOff),
                                            m_frontEnd->GetString(Text::SwitchOn)};
    for (int32_t i = 0; i < kSwitchCount; ++i)
    {
        // Index 0 is off and index 1 is on, in the order of onOff. The handler relies on this when
        // it compares the index with 1.
        m_switchBoxes[static_cast<size_t>(i)] = dialog.AddCombobox(
            kSwitchCaptions[i], onOff, m_switches[static_cast<size_t>(i)] ? 1 : 0);
    }
    m_glyphSetBox = dialog.AddCombobox(
        Text::GlyphSet,
        {m_frontEnd->GetString(Text::GlyphSetFirst), m_frontEnd->GetString(Text::GlyphSetSecond)},
        m_glyphSet);
    dialog.AddDivider();
    m_defaultsButton = dialog.AddButton(Text::Defaults);
    dialog.AddDivider();
    m_resetProgressButton = dialog.AddButton(Text::ResetProgress);
    if (m_resetProgressButton != nullptr)
    {
        // Progress may change under a running session: only from the menu.
        m_resetProgressButton->SetEnabled(m_frontEnd->IsCurrentState(kMainMenuStateId));
    }
}

// Takes over changes but returns false on every path, so an event it has used still counts as
// unhandled. If any switch box is missing the whole page ignores input, which lets the loops below
// use the boxes without testing them.
bool OptionsV2Dialog::GameplayCategory::HandleUIEvent(UIEvent& event)
{
    if (std::any_of(m_switchBoxes.begin(), m_switchBoxes.end(),
                    [](const SelectionBox* box) { return box == nullptr; }) ||
        event.sender == nullptr)
    {
        return false;
    }
    if (event.type == UIEventType::Activated)
    {
        if (event.sender == m_defaultsButton)
        {
            // Members and boxes are set together. Nothing is stored until Save.
            for (int32_t i = 0; i < kSwitchCount; ++i)
            {
                m_switches[static_cast<size_t>(i)] = kSwitchDefaults[i];
                m_switchBoxes[static_cast<size_t>(i)]->SetSelectedIndex(kSwitchDefaults[i] ? 1 : 0);
            }
            m_glyphSet = 0;
            if (m_glyphSetBox != nullptr)
            {
                m_glyphSetBox->SetSelectedIndex(0);
            }
        }
        else if (event.sender == m_resetProgressButton)
        {
            if (auto* reset =
                    m_frontEnd->GetDialogs().Get<ProgressResetDialog>(DialogId::ProgressReset))
            {
                // Passes on the device that pressed the button.
                reset->Show(event.input.inputId);
            }
        }
        return false;
    }
    if (event.type == UIEventType::SelectionChanged)
    {
        for (int32_t i = 0; i < kSwitchCount; ++i)
        {
            if (event.sender == m_switchBoxes[static_cast<size_t>(i)])
            {
                m_switches[static_cast<size_t>(i)] =
                    m_switchBoxes[static_cast<size_t>(i)]->GetSelectedIndex() == 1;
            }
        }
        // The sender is not null here, so a missing glyph box cannot match.
        if (event.sender == m_glyphSetBox)
        {
            m_glyphSet = m_glyphSetBox->GetSelectedIndex();
        }
    }
    return false;
}

// Stored numbers are reduced to on or off before comparing, so a stored 5 equals a switch that is
// on.
bool OptionsV2Dialog::GameplayCategory::HasChanges() const
{
    for (int32_t i = 0; i < kSwitchCount; ++i)
    {
        const bool stored = Stored(kFirstSwitchKey + i, kSwitchDefaults[i]) != 0;
        if (m_switches[static_cast<size_t>(i)] != stored)
        {
            return true;
        }
    }
    return m_glyphSet != Stored(FrontEnd::SettingKey::GlyphSet, 0);
}

void OptionsV2Dialog::GameplayCategory::Save()
{
    for (int32_t i = 0; i < kSwitchCount; ++i)
    {
        Store(kFirstSwitchKey + i, m_switches[static_cast<size_t>(i)] ? 1 : 0);
    }
    Store(FrontEnd::SettingKey::GlyphSet, m_glyphSet);
}

// ---- Controls ----

OptionsV2Dialog::ControlsCategory::ControlsCategory(FrontEnd* frontEnd, int32_t user)
    : CategoryScreen(frontEnd, user), m_bindings(frontEnd->GetKeyBindings()),
      m_keyPressedListener(this)
{
}

OptionsV2Dialog::ControlsCategory::~ControlsCategory()
{
    // The prompt must not answer a category that has gone.
    auto* prompt = m_frontEnd->GetDialogs().Get<PressKeyForActionDialog>(DialogId::PressKey);
    // The prompt is shared, so it is closed only if it would answer this category. A prompt opened
    // by someone else stays open.
    if (prompt != nullptr && prompt->GetListener() == &m_keyPressedListener)
    {
        prompt->Close();
    }
}

// Gives the caption text id of the control that uses this button, or -1 if there is none.
int32_t OptionsV2Dialog::ControlsCategory::ActionLabel(int32_t button)
{
    const PlayerControl* control = FindPlayerControlOfButton(button);
    return control != nullptr ? control->caption : -1;
}

void OptionsV2Dialog::ControlsCategory::ClearElements()
{
    m_defaultsButton = nullptr;
    m_keyButtons.clear();
}

// Adds one row per player control and remembers its widget under the button code, which later
// identifies the action to rebind. The key shown comes from the edited bindings, so unsaved
// changes survive a rebuild.
void OptionsV2Dialog::ControlsCategory::BuildItems(OptionsV2Dialog& dialog)
{
    dialog.AddSpacer();
    m_keyButtons.clear();
    for (const PlayerControl& control : PlayerControls())
    {
        m_keyButtons[control.button] =
            dialog.AddKeyAssignment(control.caption, KeyOfButton(m_bindings, control.button));
    }
    dialog.AddDivider();
    m_defaultsButton = dialog.AddButton(Text::Defaults);
}

void OptionsV2Dialog::ControlsCategory::RefreshKeyLabels()
{
    for (auto& [button, widget] : m_keyButtons)
    {
        if (widget != nullptr)
        {
            // The name of a key is the text with id kKeyNameBase plus the key code.
            widget->SetText(m_frontEnd->GetString(OptionsV2Dialog::kKeyNameBase +
                                                  KeyOfButton(m_bindings, button)));
        }
    }
}

bool OptionsV2Dialog::ControlsCategory::HandleUIEvent(UIEvent& event)
{
    // The defaults button is the last row built, so its absence shows that the page has no rows.
    if (m_defaultsButton == nullptr || event.type != UIEventType::Activated ||
        event.sender == nullptr)
    {
        return false;
    }
    if (event.sender == m_defaultsButton)
    {
        // Replaces only the edited copy. The front end keeps its bindings until Save.
        m_bindings = m_frontEnd->GetDefaultKeyBindingMap();
        RefreshKeyLabels();
        return false;
    }
    for (auto& [button, widget] : m_keyButtons)
    {
        if (widget == event.sender)
        {
            // Set before the prompt opens, because OnKeyPressed receives just the key and takes
            // the action from here.
            m_pendingAction = button;
            auto* prompt =
                m_frontEnd->GetDialogs().Get<PressKeyForActionDialog>(DialogId::PressKey);
            if (prompt != nullptr)
            {
                const std::string caption = m_frontEnd->GetString(ActionLabel(button));
                prompt->Open(FormatTextInsert(m_frontEnd->GetString(kPromptText), caption.c_str()),
                             &m_keyPressedListener);
            }
            return true;
        }
    }
    return false;
}

// Key 0 means no key was chosen and leaves the bindings as they were.
void OptionsV2Dialog::ControlsCategory::OnKeyPressed(int32_t key)
{
    if (key == 0)
    {
        return;
    }
    AssignKeyBinding(m_bindings, m_pendingAction, key);
    // Every label is rewritten and not just that of the pending action, so the rows show the whole
    // map as it stands after the assignment.
    RefreshKeyLabels();
}

bool OptionsV2Dialog::ControlsCategory::HasChanges() const
{
    return m_frontEnd->KeyBindingsDifferFromSettings(m_bindings);
}

// Hands over the whole edited map at once. Until then the front end knows nothing of the changes
// made on this page.
void OptionsV2Dialog::ControlsCategory::Save()
{
    m_frontEnd->SetKeyBindings(m_bindings);
}
