// The FrontEnd's user options and display settings: what the active user
// stored becomes render commands, each sent only when the value to send
// differs from the value last sent; volumes and gamma glide to their
// targets instead of jumping.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/PlatformServices.h"
#include "app/input/InputEvent.h"
#include "core/Log.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

// Share of the remaining distance a volume covers per step.
constexpr float kVolumeRate = 0.1f;
constexpr float kGammaRate = 0.3f;
// Within this of its target a glide lands on the target itself.
constexpr float kSnap = 0.01f;
// A score no real mode reaches; the best must beat it strictly.
constexpr int64_t kNoScore = 10'000'000;

// Turns a stored percentage into a 0..1 factor; values outside 0 to 100 are clamped, so 130 gives
// 1.0.
float Percent(int32_t value)
{
    return std::clamp(static_cast<float>(value) / 100.0f, 0.0f, 1.0f);
}

// The truncated tenths of a refresh difference, kept inside the range an
// integer takes whatever the render side reported.
int64_t TenthsApart(float modeRefresh, float refresh)
{
    // Subtracting in double keeps the difference of two finite floats finite, so only an infinite
    // or NaN rate takes the early return, and that score can never win the search.
    const double tenths = (static_cast<double>(modeRefresh) - static_cast<double>(refresh)) * 10.0;
    if (!std::isfinite(tenths))
    {
        return kNoScore;
    }
    // The clamp comes before the cast because converting a double outside the range of int64_t is
    // undefined.
    return static_cast<int64_t>(std::trunc(std::clamp(tenths, -1.0e12, 1.0e12)));
}

} // namespace

// Only sets targets; the commands go out later through ApplyBlends. Gamma and safe area pass
// through their setters, which convert the percentage, while the anti-alias level is kept raw and
// range-checked when it is sent.
void FrontEnd::LoadUserOptions()
{
    m_musicVolume = Percent(GetUserSetting(SettingKey::MusicVolume, 100));
    m_effectsVolume = Percent(GetUserSetting(SettingKey::EffectsVolume, 100));
    SetGammaPercent(GetUserSetting(SettingKey::Gamma, 50));
    m_cameraShake = Percent(GetUserSetting(SettingKey::CameraShake, 100));
    m_antiAlias = GetUserSetting(SettingKey::AntiAlias, 2);
    SetSafeAreaPercent(GetUserSetting(SettingKey::SafeArea, 100));
    m_app->LoadKeyBindings();
}

void FrontEnd::LoadRenderSettings()
{
    m_wanted.width = GetUserSetting(SettingKey::Width, 1920);
    m_wanted.height = GetUserSetting(SettingKey::Height, 1080);
    // The refresh rate is stored in hundredths of a hertz, so 6000 becomes 60.0.
    m_wanted.refreshRate = static_cast<float>(GetUserSetting(SettingKey::Refresh, 6000)) / 100.0f;
    m_wanted.kind = GetUserSetting(SettingKey::FullScreen, 1);
}

void FrontEnd::SetRenderSettings(int32_t width, int32_t height, float refresh, int32_t fullScreen)
{
    m_wanted = DisplayMode{width, height, refresh, fullScreen};
}

// Scores every mode of the wanted kind and keeps the lowest; on a tie the earlier mode stays. The
// result indexes m_displayModes, so it holds only until the render side reports a new list.
int32_t FrontEnd::FindClosestDisplayMode(int32_t width, int32_t height, float refresh,
                                         int32_t fullScreen) const
{
    int32_t best = -1;
    int64_t bestScore = kNoScore;
    for (size_t i = 0; i < m_displayModes.size(); ++i)
    {
        const DisplayMode& mode = m_displayModes[i];
        if (mode.kind != fullScreen)
        {
            continue;
        }
        // Widening to 64 bits before subtracting keeps extreme sizes from overflowing.
        const int64_t apart = std::llabs(static_cast<int64_t>(mode.width) - width) +
                              std::llabs(static_cast<int64_t>(mode.height) - height);
        // One pixel weighs as much as 10 Hz. For a wanted 1920x1080 at 60 Hz, the same size at 144
        // Hz scores 840, while 1918x1080 at 60 Hz scores 200 and wins.
        const int64_t score = apart * 100 + std::llabs(TenthsApart(mode.refreshRate, refresh));
        if (score < bestScore)
        {
            bestScore = score;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

void FrontEnd::SetVolumes(float music, float effects)
{
    m_musicVolume = music;
    m_effectsVolume = effects;
}

void FrontEnd::SetMusicVolumeScale(float scale)
{
    m_musicVolumeScale = std::clamp(scale, 0.0f, 1.0f);
}

void FrontEnd::SetSoundEffectsVolumeScale(float scale)
{
    m_effectsVolumeScale = std::clamp(scale, 0.0f, 1.0f);
}

void FrontEnd::SetGammaPercent(int32_t percent)
{
    const int32_t p = std::clamp(percent, 0, 100);
    // The scale runs backwards around 50: 0 percent gives 1.6, 50 gives 1.0 and 100 gives 0.4.
    m_gammaTarget = 1.0f - static_cast<float>(p - 50) / 100.0f * 1.2f;
}

void FrontEnd::SetSafeAreaPercent(int32_t percent)
{
    const int32_t p = std::clamp(percent, 0, 100);
    // Maps 0..100 percent to a scale of 0.9..1.0, so even the lowest setting shrinks the UI by
    // only a tenth.
    m_uiScale = 0.9f + static_cast<float>(p) / 100.0f * 0.1f;
}

void FrontEnd::SetCameraShakePercent(int32_t percent)
{
    m_cameraShake = Percent(percent);
}

// Compares the wanted settings with the mode in force and sends a mode change only when they
// differ. Until the render side has reported its modes there is nothing to choose from, and the
// wish stays in m_wanted.
void FrontEnd::ApplyRenderSettings(PooledRenderBuffer& buffer)
{
    if (m_displayModes.empty())
    {
        return;
    }
    const int32_t count = static_cast<int32_t>(m_displayModes.size());
    if (m_currentDisplayMode >= 0 && m_currentDisplayMode < count)
    {
        // The exact float comparison works because m_wanted is overwritten with the chosen list
        // entry once a mode has been applied.
        const DisplayMode& current = m_displayModes[static_cast<size_t>(m_currentDisplayMode)];
        // A window takes whatever size it has; full screen must match.
        if (current.kind == m_wanted.kind &&
            (current.kind == 0 ||
             (current.width == m_wanted.width && current.height == m_wanted.height &&
              current.refreshRate == m_wanted.refreshRate)))
        {
            return;
        }
    }
    m_currentDisplayMode = FindClosestDisplayMode(m_wanted.width, m_wanted.height,
                                                  m_wanted.refreshRate, m_wanted.kind);
    // Without a mode of the wanted kind the index is now -1 and m_wanted is unchanged, so the
    // search runs again next step.
    if (m_currentDisplayMode < 0 || m_currentDisplayMode >= count)
    {
        return;
    }
    const DisplayMode& chosen = m_displayModes[static_cast<size_t>(m_currentDisplayMode)];
    Log(kLogVerbose, kLogGraphics,
        "Applying RenderSettings: mode %d, %dx%dx%.1fHz, FullScreenState:%d", m_currentDisplayMode,
        chosen.width, chosen.height, static_cast<double>(chosen.refreshRate), chosen.kind);
    buffer.PushSetViewModeMessage(m_currentDisplayMode);
    // Adopting the mode really chosen ends the search: a wish for 1900x1000 answered by 1920x1080
    // would otherwise never match in full screen and the command would be sent every step.
    m_wanted = chosen;
}

bool FrontEnd::KeyboardGlyphs(ButtonGlyphSetSender::KeyGlyphs& out) const
{
    const PlatformServices* services = m_app->GetPlatformServices();
    if (services == nullptr || services->GetActiveUser() != kKeyboardInputId)
    {
        return false;
    }
    // The ids below the keyboard's are the pads; a single connected one is enough to keep the pad
    // icons. `out` is left untouched whenever the result is false.
    for (int32_t pad = 0; pad < kKeyboardInputId; ++pad)
    {
        if (services->IsPlayerConnected(pad))
        {
            return false;
        }
    }
    KeyGlyphsOfBindings(out);
    return true;
}

bool FrontEnd::ShowsKeyboardGlyphs() const
{
    // The table is filled only to be thrown away; sharing KeyboardGlyphs keeps this answer in line
    // with the icons chosen there.
    ButtonGlyphSetSender::KeyGlyphs keys{};
    return KeyboardGlyphs(keys);
}

void FrontEnd::KeyGlyphsOfBindings(ButtonGlyphSetSender::KeyGlyphs& out) const
{
    // Enter and Space always press the bottom face button and Escape the
    // back button, which also opens the pause menu where Start would; the
    // other buttons show the key bound to them, when it is a letter or a
    // digit, and keep the pad's icon otherwise (the sticks' presses).
    const KeyBindingMap& bindings = GetKeyBindings();
    for (size_t i = 0; i < std::size(kButtonIcons); ++i)
    {
        // Starts from the pad's own icon, which stays when no case and no binding below replaces
        // it.
        uint32_t code = ButtonAssignmentMap::kFirstIconSetBase + kButtonIcons[i].place;
        int32_t button = kButtonIcons[i].button;
        switch (kButtonIcons[i].character)
        {
        case 'A':
            code = ButtonGlyphSetSender::kEnterGlyph;
            // A negative button skips the binding lookup, so a letter bound to this button never
            // replaces Enter.
            button = -1;
            break;
        case '<':
        case '>':
            // The button number is kept here, so a letter or digit bound to it still replaces the
            // Escape glyph.
            code = ButtonGlyphSetSender::kEscapeGlyph;
            break;
        default:
            break;
        }
        auto bound = button >= 0 ? bindings.find(button) : bindings.end();
        if (bound != bindings.end())
        {
            const int32_t key = bound->second;
            // Virtual-key codes of digits and capital letters equal their ASCII codes, so they
            // compare with character literals: Q is 81 and gives kKeyGlyphBase + 81.
            if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            {
                code = ButtonGlyphSetSender::kKeyGlyphBase + static_cast<uint32_t>(key);
            }
        }
        out[i] = code;
    }
}

void FrontEnd::SendKeyCharacters(PooledRenderBuffer& buffer)
{
    ButtonGlyphSetSender::KeyGlyphs keys{};
    KeyGlyphsOfBindings(keys);
    // The flag forces the first send whatever the cached table holds; afterwards one changed key
    // resends the whole set.
    if (m_keyCharactersSent && keys == m_keyCharacterGlyphs)
    {
        return;
    }
    m_keyCharactersSent = true;
    m_keyCharacterGlyphs = keys;
    for (size_t i = 0; i < std::size(kButtonIcons); ++i)
    {
        // kKeyCharacters and kButtonIcons share one order, so the same index must be used for
        // both.
        buffer.PushSetButtonAssignmentMessage(static_cast<int8_t>(kKeyCharacters[i]), keys[i]);
    }
}

void FrontEnd::ApplyBlends(PooledRenderBuffer& buffer)
{
    // The sent value starts at -1, which guarantees a first command: with a target of 0.8 the
    // first step computes -0.82, clamps it to 0 and sends that, and the next one sends 0.08.
    float music =
        m_musicVolumeSent + (m_musicVolumeScale * m_musicVolume - m_musicVolumeSent) * kVolumeRate;
    music = std::clamp(music, 0.0f, 1.0f);
    if (std::fabs(music - m_musicVolume) < kSnap)
    {
        music = m_musicVolume;
    }
    if (music != m_musicVolumeSent)
    {
        buffer.PushSetMusicVolumeMessage(music);
        m_musicVolumeSent = music;
    }

    float effects = m_effectsVolumeSent +
                    (m_effectsVolumeScale * m_effectsVolume - m_effectsVolumeSent) * kVolumeRate;
    effects = std::clamp(effects, 0.0f, 1.0f);
    if (std::fabs(effects - m_effectsVolume) < kSnap)
    {
        effects = m_effectsVolume;
    }
    if (effects != m_effectsVolumeSent)
    {
        buffer.PushSetSoundEffectsVolumeMessage(effects);
        m_effectsVolumeSent = effects;
    }

    // UI sounds follow the user's effects volume directly, without the glide and without
    // m_effectsVolumeScale, so scaling the effects down leaves them at full level.
    if (m_uiVolumeSent != m_effectsVolume)
    {
        buffer.PushSetUIVolumeMessage(m_effectsVolume);
        m_uiVolumeSent = m_effectsVolume;
    }

    // From 1.0 towards 1.6 the first step sends 1.18. The snap below ends the glide, after which
    // nothing more is sent until the target moves.
    float gamma = m_gammaSent + (m_gammaTarget - m_gammaSent) * kGammaRate;
    if (std::fabs(gamma - m_gammaTarget) < kSnap)
    {
        gamma = m_gammaTarget;
    }
    if (gamma != m_gammaSent)
    {
        buffer.PushSetGammaMessage(gamma);
        m_gammaSent = gamma;
    }

    if (m_cameraShake != m_cameraShakeSent)
    {
        m_cameraShakeSent = m_cameraShake;
        buffer.PushSetCameraShakeGlobalStrengthMessage(m_cameraShake);
    }

    if (m_antiAlias != m_antiAliasSent)
    {
        m_antiAliasSent = m_antiAlias;
        // Only levels 1 to 3 pass through; any other stored value is sent as 0. The comparison
        // above uses the raw value, so it is the raw value that is remembered.
        const int32_t level = m_antiAlias >= 1 && m_antiAlias <= 3 ? m_antiAlias : 0;
        buffer.PushSetMaxAntiAliasLevelMessage(level);
    }
}

// Takes over the render side's reports in list order, so the last report of a kind wins. The
// caller owns the events, hence the mode list is copied rather than referenced.
void FrontEnd::ReadRenderEvents(const RenderThreadEventList& events)
{
    for (const auto& event : events)
    {
        if (!event)
        {
            continue;
        }
        switch (event->GetType())
        {
        case RenderThreadEvent::kAspectRatioChanged:
            m_aspectRatio =
                static_cast<const RenderThreadAspectRatioChangedEvent&>(*event).aspectRatio;
            break;
        case RenderThreadEvent::kViewModes:
            m_displayModes = static_cast<const RenderThreadViewModesEvent&>(*event).modes;
            break;
        case RenderThreadEvent::kCurrentViewMode:
            // Stored unchecked; ApplyRenderSettings tests it against the size of the list before
            // using it as an index.
            m_currentDisplayMode =
                static_cast<const RenderThreadCurrentViewModeEvent&>(*event).viewModeIndex;
            break;
        default:
            break;
        }
    }
}
