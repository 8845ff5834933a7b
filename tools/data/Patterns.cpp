// Attack patterns: moves that play out over time where they were started,
// on keyframe timelines that every machine plays for itself.
//
// The brute's quake: its fists strike the ground, the ground shakes close
// around it at once, and a moment later the shock runs further out and
// into the lanes on either side. A warrior who jumps clears it.
//
// The warriors' two: the war stomp, a ring of shock around the warrior and
// a second, wider one as the ground settles; and the burst where a hurled
// blow comes down, which catches whoever stands close to that point.
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using formats::PatternKind;
using formats::PatternProperty;

formats::PatternNodeRecord PatternNodeOf(int32_t kind, int32_t id, const char* name)
{
    formats::PatternNodeRecord node;
    node.kind = kind;
    node.id = id;
    node.name = name;
    return node;
}

formats::PatternTrackRecord PatternsTrack(int32_t property, formats::Bytes keys)
{
    return formats::PatternTrackRecord{property, std::move(keys)};
}

// A weight held at 1 for the whole of `seconds`: the timeline lasts that
// long.
formats::Bytes HeldFor(float seconds)
{
    std::vector<formats::TrackKeyDesc<float>> keys;
    keys.push_back(formats::TrackKeyDesc<float>{0.0f, 1.0f, 1, 0.0f, 0.0f, 2});
    keys.push_back(formats::TrackKeyDesc<float>{seconds, 1.0f, 1, 0.0f, 0.0f, 2});
    return formats::KeyframeTrackWriter::Record(keys);
}

formats::PatternTimelineRecord
Timeline(std::vector<std::pair<int32_t, std::vector<formats::PatternTrackRecord>>> sets)
{
    formats::PatternTimelineRecord timeline;
    timeline.name = "Idle";
    timeline.version = 3;
    for (auto& [node, tracks] : sets)
    {
        formats::PatternTrackSetRecord set;
        set.tracks = std::move(tracks);
        timeline.entries.emplace_back(node, std::move(set));
    }
    return timeline;
}

formats::AttackPatternRecord BruteQuake()
{
    const Blow near{kDamageBlunt, 0.5f, 5.0f, true, 5.0f};
    const Blow far{kDamageBlunt, 0.35f, 3.0f, false};
    formats::PatternNodeRecord inner = PatternNodeOf(PatternKind::AreaAttack, 2, "Near");
    inner.body = formats::BuildPatternAreaAttackBody(SweepBothWays(3.0f, 0.1f, near, 0.6f), true);
    formats::PatternNodeRecord outer = PatternNodeOf(PatternKind::AreaAttack, 3, "Far");
    outer.body =
        formats::BuildPatternAreaAttackBody(SweepBothWays(7.0f, 0.35f, far, 0.4f, 1), true);
    // The two rings are kept together in a folder, which places nothing of
    // its own: each ring still hangs on the root.
    formats::PatternNodeRecord rings = PatternNodeOf(PatternKind::Folder, 4, "Rings");
    rings.children = {inner, outer};
    formats::AttackPatternRecord file;
    file.version = 3;
    file.root = PatternNodeOf(PatternKind::Root, 1, "Quake");
    file.root.children = {rings};
    file.timelines.push_back(Timeline(
        {{1, {PatternsTrack(PatternProperty::Weight, HeldFor(1.0f))}},
         {2, {PatternsTrack(PatternProperty::Enabled, formats::StepBoolKeys({{0.0f, true}}))}},
         {3,
          {PatternsTrack(PatternProperty::Enabled,
                         formats::StepBoolKeys({{0.0f, false}, {0.3f, true}}))}}}));
    file.blocking = false;
    file.followCamera = false;
    return file;
}

// A warrior's sweep runs past the other warriors, who stand in the blocker
// group, to the foes beyond them.
formats::AreaAttackRecord ThroughBlockers(formats::AreaAttackRecord hit)
{
    hit.stopAtBlockers = false;
    return hit;
}

formats::AttackPatternRecord WarStomp()
{
    const Blow close{kDamageBlunt, 0.9f, 5.0f, true, 5.0f};
    const Blow wide{kDamageBlunt, 0.5f, 3.0f, false};
    formats::PatternNodeRecord inner = PatternNodeOf(PatternKind::AreaAttack, 2, "Close");
    inner.body = formats::BuildPatternAreaAttackBody(
        ThroughBlockers(SweepBothWays(3.0f, 0.08f, close, 1.2f)), true);
    formats::PatternNodeRecord outer = PatternNodeOf(PatternKind::AreaAttack, 3, "Wide");
    outer.body = formats::BuildPatternAreaAttackBody(
        ThroughBlockers(SweepBothWays(6.0f, 0.25f, wide, 0.6f, 1)), true);
    formats::AttackPatternRecord file;
    file.version = 3;
    file.root = PatternNodeOf(PatternKind::Root, 1, "Stomp");
    file.root.children = {inner, outer};
    file.timelines.push_back(Timeline(
        {{1, {PatternsTrack(PatternProperty::Weight, HeldFor(0.8f))}},
         {2, {PatternsTrack(PatternProperty::Enabled, formats::StepBoolKeys({{0.0f, true}}))}},
         {3,
          {PatternsTrack(PatternProperty::Enabled,
                         formats::StepBoolKeys({{0.0f, false}, {0.25f, true}}))}}}));
    file.blocking = false;
    file.followCamera = false;
    return file;
}

formats::AttackPatternRecord HurledBurst()
{
    const Blow burst{kDamageBlunt, 1.0f, 4.0f, true, 4.0f};
    formats::PatternNodeRecord hit = PatternNodeOf(PatternKind::AreaAttack, 2, "Burst");
    hit.body = formats::BuildPatternAreaAttackBody(
        ThroughBlockers(SweepBothWays(3.0f, 0.1f, burst, 1.6f)), true);
    formats::AttackPatternRecord file;
    file.version = 3;
    file.root = PatternNodeOf(PatternKind::Root, 1, "Landing");
    file.root.children = {hit};
    file.timelines.push_back(Timeline(
        {{1, {PatternsTrack(PatternProperty::Weight, HeldFor(0.4f))}},
         {2, {PatternsTrack(PatternProperty::Enabled, formats::StepBoolKeys({{0.0f, true}}))}}}));
    file.blocking = false;
    file.followCamera = false;
    return file;
}

} // namespace

const char* WarStompPath()
{
    return "DATA:Patterns\\WarStomp.attackpattern";
}

const char* HurledBurstPath()
{
    return "DATA:Patterns\\HurledBurst.attackpattern";
}

const char* BruteQuakePath()
{
    return "DATA:Patterns\\BruteQuake.attackpattern";
}

std::vector<PatternEntry> AttackPatterns()
{
    std::vector<PatternEntry> out = {{BruteQuakePath(), BruteQuake()},
                                     {WarStompPath(), WarStomp()},
                                     {HurledBurstPath(), HurledBurst()}};
    for (PatternEntry& entry : LittleKingPatterns())
    {
        out.push_back(std::move(entry));
    }
    for (PatternEntry& entry : VoyagePatterns())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample
