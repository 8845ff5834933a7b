/*
 * Serialises the settings record into one byte vector with nested builders: the file holds tracks,
 * a track holds six lists, and a list holds stat modifiers. The fields have no tags, so a reader
 * finds them by position alone. The version checks decide which are present, and the order of the
 * writes is the format.
 */
#include "formats/GlobalSettingsWriter.h"

namespace formats
{

std::vector<uint8_t> BuildStatModifier(const StatModifierRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    // A later version leaves just its version byte, yet the list count in the track still includes
    // it.
    if (record.version <= 1)
    {
        out.I32(record.stat).I32(record.mode).F32(record.amount);
    }
    return out.Get();
}

std::vector<uint8_t> BuildUpgradeTrack(const UpgradeTrackRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    if (record.version > 1)
    {
        return out.Get();
    }
    // No number of lists is written: six follow every time, and an empty one still takes its int32
    // zero.
    for (const auto& list : record.lists)
    {
        out.I32(static_cast<int32_t>(list.size()));
        for (const StatModifierRecord& modifier : list)
        {
            out.Bytes(BuildStatModifier(modifier));
        }
    }
    return out.Get();
}

std::vector<uint8_t> BuildGlobalSettingsFile(const GlobalSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    out.I32(r.base);
    out.F32(r.cameraPitchDegrees).F32(r.viewWidth).F32(r.fieldOfViewDegrees).U8(r.projectionFlag);
    out.F32(r.cameraSkew).F32(r.depthFactor).F32(r.heightOffset).F32(r.heightFactor);
    out.F32(r.listenerDistance).F32(r.zoomInFactor);
    // Newer fields are not all at the end; this one sits mid-file. Version 28, for example, writes
    // it and the combo fields, then ends before criticalMultiplier.
    if (r.version >= 28)
    {
        out.F32(r.zoomRate);
    }
    out.F32(r.laneChangeTime).F32(r.killHeight).F32(r.pushStrength).F32(r.positionSmoothing);
    out.F32(r.distanceSmoothing).F32(r.innerLeftMargin).F32(r.innerRightMargin);
    out.F32(r.leftMargin).F32(r.rightMargin);
    out.I32(static_cast<int32_t>(r.tracks.size()));
    for (const auto& [index, track] : r.tracks)
    {
        // The index goes out unchecked and repeated indices are kept, in the order listed.
        out.I32(index).Bytes(BuildUpgradeTrack(track));
    }
    out.I32(r.musicThreatThreshold).String(r.musicEventA).String(r.musicEventB);
    out.I32(r.spare1).I32(r.spare2).I32(r.spare3);
    out.F32(r.laneChangeCooldown).F32(r.musicCalmDelay).F32(r.slotDisplayFactor).F32(r.spareFloat);
    if (r.version >= 27)
    {
        out.F32(r.comboHitTime).I32(r.comboMinimumHits).I32(r.comboReward).I32(r.comboRewardStep);
    }
    if (r.version >= 29)
    {
        out.F32(r.criticalMultiplier);
    }
    if (r.version >= 30)
    {
        out.F32(r.voyageStartWait);
    }
    if (r.version >= 31)
    {
        out.F32(r.criticalMultiplierHard);
    }
    if (r.version >= 32)
    {
        out.F32(r.regenerationDelayFactor);
    }
    return out.Get();
}

} // namespace formats
