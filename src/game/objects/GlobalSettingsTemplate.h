#pragma once
// The game-wide tuning values that belong to no one entity: the game camera,
// lane changes, the kill height, crowd pushing, the in-game music, hit-combo
// rewards, critical hits, stamina regeneration and the three upgrade tracks
// of the player characters. Template type 2; one file is used,
// "DATA:GlobalSettings\Default.globalsettings". Read-only once loaded.
//
// Angles are stored in degrees and held in radians. Fields that a version
// does not carry keep their defaults.
#include <cstdint>
#include <vector>

#include "game/objects/GameTemplate.h"
#include "game/objects/Stats.h"

// One upgrade track of the player characters: a list of stat modifiers for
// every level, and one for each of the levels 5, 10, 15, 20 and 25.
class UpgradeTrack
{
public:
    static constexpr int32_t kMaxVersion = 1;
    static constexpr int32_t kListCount = 6;
    // The list every other level gives.
    static constexpr int32_t kEveryLevelList = 0;

    // Version byte (at most 1), then six lists of an int32 count and that
    // many modifiers, each read list replacing the one held. False when the
    // version was refused, a count cannot fit in the bytes left (refused
    // before anything is allocated, the reader marked failed), a modifier was
    // refused or the data ran out; the read stops there.
    bool Read(BinaryReader& reader);

    // The modifiers a character at `level` receives: for each level j from 1
    // to level, the milestone list when j is 5, 10, 15, 20 or 25, else the
    // every-level list. Appended to `out`.
    void CollectModifiers(int32_t level, std::vector<StatModifier>& out) const;

    // 0: every level; 1-5: levels 5, 10, 15, 20, 25.
    const std::vector<StatModifier>& GetList(int32_t index) const { return m_lists[index]; }

private:
    std::vector<StatModifier> m_lists[kListCount];
};

class GlobalSettingsTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 26;
    static constexpr int32_t kMaxVersion = 32;
    static constexpr int32_t kUpgradeTrackCount = 3;
    static constexpr float kMinZoomRate = 0.1f;
    static constexpr const char* kDefaultPath = "DATA:GlobalSettings\\Default.globalsettings";

    int32_t GetType() const override { return TemplateType::GlobalSettings; }
    // `settings`, or every default when there are none (built once: the
    // camera, the view bounds and the music ask every step).
    static const GlobalSettingsTemplate& OrDefaults(const GlobalSettingsTemplate* settings);
    // The record (see the .cpp for its layout). A version outside 26-32 keeps
    // every default. A nested upgrade track or modifier that is refused ends
    // the read there, keeping what was read, with one log line: nothing after
    // it could be read in step.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Index 0-2; any other index gives an empty track.
    const UpgradeTrack& GetUpgradeTrack(int32_t index) const;

    float cameraPitch = 1.0471976f;
    float viewWidth = 5.0f;
    float fieldOfView = 0.43633232f;
    bool projectionFlag = true;
    float cameraSkew = 0.3f;
    float depthFactor = 0.5f;
    float heightOffset = 3.0f;
    float heightFactor = 0.5f;
    float positionSmoothing = 0.9f;
    float distanceSmoothing = 0.9f;
    float innerLeftMargin = 3.0f;
    float innerRightMargin = 1.5f;
    float leftMargin = 4.5f;
    float rightMargin = 4.0f;
    float listenerDistance = 10.0f;
    float zoomInFactor = 1.05f;
    float zoomRate = 1.0f;
    float laneChangeTime = 0.4f;
    float laneChangeCooldown = 0.15f;
    float killHeight = -10.0f;
    float pushStrength = 0.5f;
    int32_t musicThreatThreshold = 5;
    float musicCalmDelay = 10.0f;
    // Case-insensitive name hashes of the sound event paths.
    uint32_t musicEventA = 0;
    uint32_t musicEventB = 0;
    int32_t spareSetting1 = 10;
    int32_t spareSetting2 = 25;
    int32_t spareSetting3 = 50;
    float comboHitTime = 0.6f;
    int32_t comboMinimumHits = 4;
    int32_t comboReward = 1;
    int32_t comboRewardStep = 10;
    float criticalMultiplier = 1.5f;
    float criticalMultiplierHard = 2.0f;
    float regenerationDelayFactor = 0.5f;
    float slotDisplayFactor = 0.5f;
    float spareSettingFloat = 0.3f;
    float voyageStartWait = 20.0f;

private:
    // The version-gated fields after the music settings.
    void LoadLateFields(BinaryReader& reader, int32_t version);

    UpgradeTrack m_upgradeTracks[kUpgradeTrackCount];
};
