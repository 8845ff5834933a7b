#pragma once
// The kinds the game registers that no played run can run, left out of the
// census checks on purpose: the voyage tours' check and the gallery tour's
// read the same list.
#include <vector>

#include "Census.h"

namespace e2e
{

constexpr const char* kNoScoreCounting =
    "no screen counts a score with it: the voyage's end counts its coins and kills with the "
    "voyage-over counters";
constexpr const char* kNoLevelUpSound =
    "a warrior's level rises only with an upgrade bought at the statue, which sounds the "
    "upgrade's pip, and nothing else announces it";

// Kinds no data or play can make the game run, each with why.
inline const std::vector<CensusExclusion> kCensusNeverRun = {
    {CensusCategory::UIElement, "TouchPushButton",
     "touch widgets are built for touch screens, which nothing in the game uses"},
    {CensusCategory::UIElement, "TouchJoystick",
     "touch widgets are built for touch screens, which nothing in the game uses"},
    {CensusCategory::RenderCommand, "SpawnJoystickMessage",
     "the touch joystick's command: nothing in the game uses touch screens"},
    {CensusCategory::RenderCommand, "UpdateJoystickMessage",
     "the touch joystick's command: nothing in the game uses touch screens"},
    {CensusCategory::RenderCommand, "UpdateJoystickCenterMessage",
     "the touch joystick's command: nothing in the game uses touch screens"},
    {CensusCategory::RenderCommand, "UpdateJoystickTouchMessage",
     "the touch joystick's command: nothing in the game uses touch screens"},
    {CensusCategory::RenderCommand, "RemoveJoystickMessage",
     "the touch joystick's command: nothing in the game uses touch screens"},
    {CensusCategory::UIElement, "DragBox",
     "an inert widget: it can take the focus but takes no input, shows nothing and raises no "
     "event, and nothing reads its values, so no screen of ours has a use for one"},
    // Five extension templates build no extension: they only add states or
    // hold settings that other code reads from the entity's template. Their
    // templates are counted when read (ExtensionTemplate/...).
    {CensusCategory::EntityExtension, "CharacterControllerExtension",
     "its template only adds a walking fighter's states and builds no extension"},
    {CensusCategory::EntityExtension, "WakeExtension",
     "its template only adds and starts the Wake state and builds no extension"},
    {CensusCategory::EntityExtension, "WakeTypeExtension",
     "its template only lists the wake entities a spawn point may ask for"},
    {CensusCategory::EntityExtension, "StartpointExtension",
     "its template only marks an entity the destination builder spawns at once"},
    {CensusCategory::EntityExtension, "PersistentObjectExtension",
     "its template only marks an entity that travels on into the next level"},
    {CensusCategory::EntityState, "HitBlock",
     "no rule of the game requests it: a blocked hit plays the HitBlock animation over "
     "whatever state the fighter is in"},
    {CensusCategory::FrontEndState, "LoadingState",
     "entered only by a state change through loading, and every change the game makes goes "
     "without it"},
    {CensusCategory::UIElement, "ProgressBar",
     "only the loading screen holds a progress bar, and no state change goes through it"},
    // The loading screen's bar and the resource stack's pop belong to the
    // loading state alone, which nothing enters (above).
    {CensusCategory::RenderCommand, "SpawnProgressBarMessage",
     "only the loading state shows a progress bar, and no state change goes through it"},
    {CensusCategory::RenderCommand, "UpdateProgressBarMessage",
     "only the loading state shows a progress bar, and no state change goes through it"},
    {CensusCategory::RenderCommand, "RemoveProgressBarMessage",
     "only the loading state shows a progress bar, and no state change goes through it"},
    {CensusCategory::RenderCommand, "PopResourceStackMessage",
     "only the loading state pops the resource stack, and no state change goes through it"},
    {CensusCategory::Pane, "RemoteJoinPane",
     "built for every player's panel, but nothing in the game asks a panel for it"},
    {CensusCategory::RenderCommand, "UpdateSliderTextMessage",
     "a slider's caption is sent with its spawn, and nothing changes it afterwards"},
    {CensusCategory::RenderCommand, "UpdateStatsButtonValuesMessage",
     "a stats button's values travel with its spawn, and nothing changes them afterwards"},
    {CensusCategory::RenderCommand, "SetVisFXFlagsMessage",
     "a command of the protocol without a send operation"},
    // Sound events of the game's list of names, which the banks hold, that
    // no screen or action of the game plays.
    {CensusCategory::SoundEvent, "event:/ui/results/ui_scorecounter_lp", kNoScoreCounting},
    {CensusCategory::SoundEvent, "event:/ui/results/ui_score_count_end", kNoScoreCounting},
    {CensusCategory::SoundEvent, "event:/ui/results/ui_score_item_finish", kNoScoreCounting},
    {CensusCategory::SoundEvent, "event:/ui/results/ui_expcounter_lp", kNoScoreCounting},
    {CensusCategory::SoundEvent, "event:/ui/results/ui_endgame_itemsplode", kNoScoreCounting},
    {CensusCategory::SoundEvent, "event:/ui/ui_main_invalid",
     "no menu refuses with it: the stores and the statue refuse with the store's own sound, "
     "and a menu's unusable choice is simply not offered"},
    {CensusCategory::SoundEvent, "event:/ui/upgrades/ui_upgrades_pip_remove",
     "an upgrade once bought is never taken back, so no pip is ever removed"},
    {CensusCategory::SoundEvent, "event:/players/shared/pl_shared_sfx_levelup_m", kNoLevelUpSound},
    {CensusCategory::SoundEvent, "event:/players/shared/pl_shared_sfx_levelup_st", kNoLevelUpSound},
    {CensusCategory::SoundEvent, "event:/gods/god_gen_gold_add",
     "no god adds gold: a god answers an offering with a treasure for the crew, which plays "
     "the treasure's own sounds"},
    // Files of the archive that no data or code of the game names.
    {CensusCategory::DataFile, "DATA:SHADERS/ALBEDOTEXTURE.SHADER",
     "the sky box's shader, which only the sky box names, and no game code spawns a sky box "
     "(SpawnSkyBoxMessage is one of the protocol's unsent commands)"},
    {CensusCategory::DataFile, "DATA:UI/SCREENS/LOADING.SCREEN",
     "only the loading state shows it, and no state change goes through it"},
    {CensusCategory::DataFile, "DATA:CHUNKS/TESTS/KINGSHALL.CHUNK",
     "the hall the sample tests fight the little king's patterns in; the trials' destination "
     "lays a hall of its own"},
    {CensusCategory::DataFile, "DATA:GROUPS/BRUTES.GROUP",
     "the brutes' line-up the sample tests fight; the voyage's waves draw from the raiders' "
     "line-up and bring the brute on its own"},
    {CensusCategory::CommandLineSwitch, "recordmode",
     "it would hide the front end's debug label, which the front end hides on every step "
     "whatever the command line holds, so the switch has nothing left to do"},
};

// Commands of the render protocol that complete it but that no game code
// sends; the widgets of the last few are updated through their full updates.
inline const char* const kProtocolOnlyCommands[] = {
    "CheckAllClearedMessage",
    "SetClearColorMessage",
    "RequestCurrentViewModeMessage",
    "SetVSyncMessage",
    "SetDebuggingModeMessage",
    "SetCurrentCameraMessage",
    "SpawnIndicator3DMessage",
    "UpdateIndicator3DMessage",
    "RemoveIndicator3DMessage",
    "SetIndicator3DSizeMultiplierMessage",
    "SpawnSkyBoxMessage",
    "RemoveSkyBoxMessage",
    "StopAllMessage",
    "StopAllVisFXMessage",
    "UnloadResourceMessage",
    "SetDrawBufferSortPriorityMessage",
    "SetModelBoneTransformMessage",
    "SetModelExtraMatrixParameter",
    "SetModelExtraVector3Parameter",
    "SetModelExtraTextureParameter",
    "SetModelSortPriorityMessage",
    "SetPostEffectColourTintMessage",
    "SetPostEffectDistortAmountMessage",
    "SetPostEffectDistortDividerMessage",
    "SetPostEffectTargetSizeMultiplierMessage",
    "SetSprite3DFlagsMessage",
    "SetSprite3DSettingsMessage",
    "SetSprite3DSortPriorityMessage",
    "SetSpriteAnimationSpeedMultiplierMessage",
    "SetSpriteColorMessage",
    "SetSpriteFlagsMessage",
    "SetSpriteGroupVisibilityMessage",
    "SetSpriteNodeLocalTransformMessage",
    "SetSpriteSortPriorityMessage",
    "SetSpriteTransformsMessage",
    "SetText3DFlagsMessage",
    "SetText3DSortPriorityMessage",
    "UpdateText3DSizeMessage",
    "UpdateSelectionBoxMessage",
    "UpdateStatsButtonMessage",
    "UpdateTextBoxMessage",
    "UpdateTextureMessage",
    "UpdateUIPuppetMessage",
    "UpdateUISpriteMessage",
    "UpdateUIVisualEffectMessage",
};

// The written list with the protocol's unsent commands added.
inline std::vector<CensusExclusion> CensusExcluded()
{
    std::vector<CensusExclusion> all = kCensusNeverRun;
    for (const char* command : kProtocolOnlyCommands)
    {
        all.push_back({CensusCategory::RenderCommand, command,
                       "a send operation of the protocol that no game code calls"});
    }
    return all;
}

} // namespace e2e
