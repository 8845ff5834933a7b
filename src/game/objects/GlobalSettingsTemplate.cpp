#include "game/objects/GlobalSettingsTemplate.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/Log.h"

namespace
{
// Degrees to radians in single precision, as the settings file is read.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// The levels that give a milestone list instead of the every-level one.
constexpr int32_t kMilestoneStep = 5;
constexpr int32_t kLastMilestone = 25;
// An upgrade-track entry is at least its index and the track's version.
constexpr int32_t kMinTrackEntryBytes = 5;
// A modifier is at least its version byte.
constexpr int32_t kGlobalSettingsTemplateMinModifierBytes = 1;
} // namespace

bool UpgradeTrack::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > kMaxVersion)
    {
        return false;
    }
    for (std::vector<StatModifier>& list : m_lists)
    {
        const int32_t count = reader.ReadInt32();
        if (!reader.CountFits(count, kGlobalSettingsTemplateMinModifierBytes))
        {
            Log(kLogAlways, kLogGame,
                "Upgrade track refused: %d modifiers do not fit in the %lld bytes left", count,
                static_cast<long long>(reader.BytesLeft()));
            reader.MarkFailed();
            return false;
        }
        std::vector<StatModifier> read(static_cast<size_t>(count));
        for (StatModifier& modifier : read)
        {
            if (!modifier.Read(reader))
            {
                return false;
            }
        }
        list = std::move(read);
    }
    return !reader.Failed();
}

void UpgradeTrack::CollectModifiers(int32_t level, std::vector<StatModifier>& out) const
{
    for (int32_t j = 1; j <= level; ++j)
    {
        const bool milestone = j % kMilestoneStep == 0 && j <= kLastMilestone;
        const std::vector<StatModifier>& list =
            m_lists[milestone ? j / kMilestoneStep : kEveryLevelList];
        out.insert(out.end(), list.begin(), list.end());
    }
}

const UpgradeTrack& GlobalSettingsTemplate::GetUpgradeTrack(int32_t index) const
{
    static const UpgradeTrack kEmpty;
    if (index < 0 || index >= kUpgradeTrackCount)
    {
        return kEmpty;
    }
    return m_upgradeTracks[index];
}

// The record, little-endian:
//   version byte (26-32), the base int32;
//   camera: pitch (degrees), view width, field of view (degrees), projection
//     flag byte, skew, depth factor, height offset, height factor, listener
//     distance, zoom-in factor; version 28 on: zoom rate (at least 0.1);
//   lane change time, kill height, push strength, position smoothing,
//     distance smoothing, inner left and right margins, left and right
//     margins;
//   int32 n, then n times an int32 track index and an upgrade track (indices
//     outside 0-2 are read and dropped);
//   music threat threshold, music events A and B (strings), three spare
//     int32s, lane change cooldown, music calm delay, slot display factor,
//     a spare float;
//   version 27 on: combo hit time, combo minimum hits, reward, reward step;
//   version 29 on: critical multiplier; 30 on: voyage start wait; 31 on:
//     hard critical multiplier; 32 on: regeneration delay factor.
void GlobalSettingsTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        Log(kLogAlways, kLogGame, "Global settings %s: version %d is not read (%d to %d are)",
            GetFileName(), version, kMinVersion, kMaxVersion);
        return;
    }
    GameTemplate::Load(reader, loader);

    cameraPitch = reader.ReadSingle() * kDegreesToRadians;
    viewWidth = reader.ReadSingle();
    fieldOfView = reader.ReadSingle() * kDegreesToRadians;
    projectionFlag = reader.ReadBoolean();
    cameraSkew = reader.ReadSingle();
    depthFactor = reader.ReadSingle();
    heightOffset = reader.ReadSingle();
    heightFactor = reader.ReadSingle();
    listenerDistance = reader.ReadSingle();
    zoomInFactor = reader.ReadSingle();
    if (version >= 28)
    {
        zoomRate = std::max(reader.ReadSingle(), kMinZoomRate);
    }

    laneChangeTime = reader.ReadSingle();
    killHeight = reader.ReadSingle();
    pushStrength = reader.ReadSingle();
    positionSmoothing = reader.ReadSingle();
    distanceSmoothing = reader.ReadSingle();
    innerLeftMargin = reader.ReadSingle();
    innerRightMargin = reader.ReadSingle();
    leftMargin = reader.ReadSingle();
    rightMargin = reader.ReadSingle();

    const int32_t trackCount = reader.ReadInt32();
    if (!reader.CountFits(trackCount, kMinTrackEntryBytes))
    {
        Log(kLogAlways, kLogGame,
            "Global settings %s: %d upgrade tracks do not fit in the %lld bytes left",
            GetFileName(), trackCount, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < trackCount; ++i)
    {
        const int32_t index = reader.ReadInt32();
        UpgradeTrack scratch;
        UpgradeTrack& track =
            index >= 0 && index < kUpgradeTrackCount ? m_upgradeTracks[index] : scratch;
        if (!track.Read(reader))
        {
            Log(kLogAlways, kLogGame,
                "Global settings %s: upgrade track entry %d could not be read; the rest of the "
                "file is not read",
                GetFileName(), i);
            return;
        }
    }

    musicThreatThreshold = reader.ReadInt32();
    musicEventA = HashLowerCase(reader.ReadString().c_str());
    musicEventB = HashLowerCase(reader.ReadString().c_str());
    spareSetting1 = reader.ReadInt32();
    spareSetting2 = reader.ReadInt32();
    spareSetting3 = reader.ReadInt32();
    laneChangeCooldown = reader.ReadSingle();
    musicCalmDelay = reader.ReadSingle();
    slotDisplayFactor = reader.ReadSingle();
    spareSettingFloat = reader.ReadSingle();
    LoadLateFields(reader, version);
}

void GlobalSettingsTemplate::LoadLateFields(BinaryReader& reader, int32_t version)
{
    if (version >= 27)
    {
        comboHitTime = reader.ReadSingle();
        comboMinimumHits = reader.ReadInt32();
        comboReward = reader.ReadInt32();
        comboRewardStep = reader.ReadInt32();
    }
    if (version >= 29)
    {
        criticalMultiplier = reader.ReadSingle();
    }
    if (version >= 30)
    {
        voyageStartWait = reader.ReadSingle();
    }
    if (version >= 31)
    {
        criticalMultiplierHard = reader.ReadSingle();
    }
    if (version >= 32)
    {
        regenerationDelayFactor = reader.ReadSingle();
    }
}

const GlobalSettingsTemplate&
GlobalSettingsTemplate::OrDefaults(const GlobalSettingsTemplate* settings)
{
    static const GlobalSettingsTemplate defaults;
    return settings != nullptr ? *settings : defaults;
}
