// The game-wide tuning record ("DATA:GlobalSettings\Default.globalsettings"):
// the camera, lane changes, crowd pushing, the in-game music, hit combos,
// critical hits and the three upgrade tracks of the warriors.
#include "tools/data/SampleData.h"

namespace tools::sample
{
namespace
{

// Stat ids and modifier modes of the stat system.
constexpr int32_t kMaxHealth = 1;
constexpr int32_t kMaxStamina = 2;
constexpr int32_t kStaminaRegeneration = 6;
constexpr int32_t kAttackFactorFirst = 40; // 40-44: one per damage type
constexpr int32_t kAdd = 0;
constexpr int32_t kPercent = 1;

formats::StatModifierRecord Modifier(int32_t stat, int32_t mode, float amount)
{
    formats::StatModifierRecord record;
    record.stat = stat;
    record.mode = mode;
    record.amount = amount;
    return record;
}

// A track that raises one stat a little every level and more at the
// milestones 5, 10, 15, 20 and 25.
formats::UpgradeTrackRecord
GlobalSettingsTrack(const std::vector<formats::StatModifierRecord>& everyLevel,
                    const std::vector<formats::StatModifierRecord>& milestone)
{
    formats::UpgradeTrackRecord track;
    track.lists[0] = everyLevel;
    for (int i = 1; i < 6; ++i)
    {
        track.lists[i] = milestone;
    }
    return track;
}

} // namespace

const char* GlobalSettingsPath()
{
    return "DATA:GlobalSettings\\Default.globalsettings";
}

formats::GlobalSettingsRecord GlobalSettings()
{
    formats::GlobalSettingsRecord s;
    s.version = 32;
    // A camera that looks down on the lanes from a comfortable height and
    // follows the party gently. It shows 18 m of the level, wider than the
    // 8.5 m the follow rule lets the crew spread (the margins below), and
    // aims at the crew's middle lane, so that the front lane's feet and the
    // back lane's heads stay in view on a square screen as on a wide one.
    s.cameraPitchDegrees = 72.0f;
    s.viewWidth = 18.0f;
    s.fieldOfViewDegrees = 35.0f;
    s.projectionFlag = 1;
    s.cameraSkew = 0.3f;
    s.depthFactor = 0.5f;
    s.heightOffset = 0.0f;
    s.heightFactor = 0.5f;
    s.listenerDistance = 10.0f;
    s.zoomInFactor = 1.05f;
    s.zoomRate = 1.0f;
    s.positionSmoothing = 0.9f;
    s.distanceSmoothing = 0.9f;
    s.innerLeftMargin = 3.0f;
    s.innerRightMargin = 1.5f;
    s.leftMargin = 4.5f;
    s.rightMargin = 4.0f;
    // Quick lane changes, a forgiving fall height, a soft crowd push.
    s.laneChangeTime = 0.35f;
    s.laneChangeCooldown = 0.15f;
    s.killHeight = -10.0f;
    s.pushStrength = 0.5f;
    // The music: the fight theme rises from six threats on and calms down
    // ten seconds after the last one; the result themes.
    s.musicThreatThreshold = 6;
    s.musicCalmDelay = 10.0f;
    s.musicEventA = "event:/music/mus_defeat";
    s.musicEventB = "event:/music/mus_victory";
    s.spare1 = 10;
    s.spare2 = 25;
    s.spare3 = 50;
    s.slotDisplayFactor = 0.5f;
    s.spareFloat = 0.3f;
    // Hit combos count from five hits and pay a coin every ten.
    s.comboHitTime = 0.8f;
    s.comboMinimumHits = 5;
    s.comboReward = 1;
    s.comboRewardStep = 10;
    s.criticalMultiplier = 1.5f;
    s.criticalMultiplierHard = 2.0f;
    s.regenerationDelayFactor = 0.5f;
    s.voyageStartWait = 20.0f;
    // Upgrade tracks: health, stamina and attack.
    s.tracks = {
        {0, GlobalSettingsTrack({Modifier(kMaxHealth, kAdd, 0.25f)},
                                {Modifier(kMaxHealth, kAdd, 1.0f)})},
        {1, GlobalSettingsTrack({Modifier(kMaxStamina, kAdd, 0.1f)},
                                {Modifier(kMaxStamina, kAdd, 0.5f),
                                 Modifier(kStaminaRegeneration, kPercent, 10.0f)})},
        {2, GlobalSettingsTrack({Modifier(kAttackFactorFirst, kPercent, 3.0f),
                                 Modifier(kAttackFactorFirst + 1, kPercent, 3.0f),
                                 Modifier(kAttackFactorFirst + 2, kPercent, 3.0f)},
                                {Modifier(kAttackFactorFirst, kPercent, 10.0f),
                                 Modifier(kAttackFactorFirst + 1, kPercent, 10.0f),
                                 Modifier(kAttackFactorFirst + 2, kPercent, 10.0f)})},
    };
    return s;
}

} // namespace tools::sample
