// The little king: a small flying boss that hovers above the lanes behind
// a shield, drops volleys on the warriors and, at each turn of the fight,
// flies off and sends its draugar in until they are beaten. Breaking its
// shield brings it down, dazed, the only time it can be hurt.
//
// Its attacks are attack patterns, played where they land:
//   the volley       a spike of light falls on the spot a warrior stood
//                    on; it strikes half a second later, so a warrior who
//                    keeps moving is missed
//   the shield burst the shield flares up around the king and throws back
//                    whoever stands under it
//
// The draugar it calls and the triggers that wake it are found by the names
// the king's code asks for. The draugar are the voyage's grunt and archer.
#include "formats/EnemyWriters.h"
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

using formats::PatternKind;
using formats::PatternProperty;

constexpr uint8_t kLittleKingBoss = 220;
// The pool a hit fills to hold its victim in ice, in seconds.
constexpr int32_t kPoolFreeze = 30;

formats::PatternNodeRecord AttackNode(int32_t id, const char* name,
                                      const formats::AreaAttackRecord& hit)
{
    formats::PatternNodeRecord node;
    node.kind = PatternKind::AreaAttack;
    node.id = id;
    node.name = name;
    node.body = formats::BuildPatternAreaAttackBody(hit, true);
    return node;
}

// The "Idle" timeline: the root weighted for `seconds` (so the pattern lasts
// that long) and the attack node switched on at `strikeAt`.
formats::PatternTimelineRecord StrikeAt(float seconds, float strikeAt)
{
    std::vector<formats::TrackKeyDesc<float>> weight;
    weight.push_back(formats::TrackKeyDesc<float>{0.0f, 1.0f, 1, 0.0f, 0.0f, 2});
    weight.push_back(formats::TrackKeyDesc<float>{seconds, 1.0f, 1, 0.0f, 0.0f, 2});
    formats::PatternTrackSetRecord root;
    root.tracks = {{PatternProperty::Weight, formats::KeyframeTrackWriter::Record(weight)}};
    formats::PatternTrackSetRecord strike;
    strike.tracks = {{PatternProperty::Enabled,
                      strikeAt > 0.0f ? formats::StepBoolKeys({{0.0f, false}, {strikeAt, true}})
                                      : formats::StepBoolKeys({{0.0f, true}})}};
    formats::PatternTimelineRecord timeline;
    timeline.name = "Idle";
    timeline.version = 3;
    timeline.entries.emplace_back(1, std::move(root));
    timeline.entries.emplace_back(2, std::move(strike));
    return timeline;
}

// A pattern of one attack node under the root, struck once as StrikeAt says;
// it neither blocks the players nor follows the camera.
formats::AttackPatternRecord OneStrike(const char* name, const char* node,
                                       const formats::AreaAttackRecord& hit, float seconds,
                                       float strikeAt)
{
    formats::AttackPatternRecord file;
    file.version = 3;
    file.root.kind = PatternKind::Root;
    file.root.id = 1;
    file.root.name = name;
    file.root.children = {AttackNode(2, node, hit)};
    file.timelines.push_back(StrikeAt(seconds, strikeAt));
    file.blocking = false;
    file.followCamera = false;
    return file;
}

formats::AttackPatternRecord Volley()
{
    // A narrow strike in the one lane; not stopped by blockers, it falls
    // from above.
    formats::AreaAttackRecord hit =
        SweepBothWays(0.9f, 0.1f, Blow{kDamagePoint, 0.35f, 2.0f, false}, 2.0f);
    hit.stopAtBlockers = false;
    // The spike is cold light: whoever it strikes stands frozen a moment
    // (less if they struggle), long enough for the next spike to find them.
    formats::DamageEntryRecord frost;
    frost.type = kPoolFreeze;
    frost.mode = 0;
    frost.amount = 0.6f;
    hit.damage.entries.push_back(frost);
    return OneStrike("Volley", "Spike", hit, 0.8f, 0.5f);
}

formats::AttackPatternRecord ShieldBurst()
{
    // Around the king and a lane to either side, knocking down; high enough
    // to reach it where it hovers.
    formats::AreaAttackRecord hit =
        SweepBothWays(2.5f, 0.15f, Blow{kDamageBlunt, 0.4f, 6.0f, true, 6.0f}, 3.0f, 1);
    hit.stopAtBlockers = false;
    return OneStrike("ShieldBurst", "Burst", hit, 0.4f, 0.0f);
}

formats::EntityRecord LittleKingRecord()
{
    formats::LittleKingBossRecord king;
    king.version = 5;
    king.puppet = "DATA:Puppets\\Enemies\\LittleKing\\LittleKing.puppet";
    king.health = 20.0f;
    king.volleyPattern = LittleKingVolleyPath();
    king.introTime = 3.0f;
    king.deathTime = 4.0f;
    king.shieldPattern = LittleKingShieldBurstPath();
    // Only the first count is played; the intervals shorten by phase.
    king.volleyCounts = {4, 6, 8, 10};
    king.volleyIntervals = {0.6f, 0.5f, 0.4f, 0.3f};
    king.minionCount = 4;
    // The shield is shown by the puppet itself.
    king.shieldEffect = "";
    king.shieldHitSound = "event:/players/shared/pl_shared_block";

    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt, {Sound3D("event:/players/shared/pl_shared_hurt"), BossHitFlash()});

    return BossEntity({kLittleKingBoss, formats::BuildLittleKingBossRecord(king)}, events.Build());
}

// A marker the level places where a boss waits: nothing but a position.
formats::EntityRecord Marker()
{
    // Every machine places its own; only the boss's owner looks for it.
    return LocalObject();
}

} // namespace

const char* LittleKingPath()
{
    return "DATA:Entities\\Enemies\\LittleKing.entity";
}
const char* LittleKingFootmanPath()
{
    // The names the king asks for.
    return "DATA:Entities\\Enemies\\Draugr\\Draugr_Medium.entity";
}
const char* LittleKingLobberPath()
{
    return "DATA:Entities\\Enemies\\Draugr\\Draugr_Lobber.entity";
}
const char* BossTriggerPath()
{
    return "DATA:Entities\\LevelFlow\\BossTrigger.entity";
}
const char* BossTriggerSkipPath()
{
    return "DATA:Entities\\LevelFlow\\BossTriggerSkip.entity";
}
const char* LittleKingVolleyPath()
{
    return "DATA:Patterns\\LittleKingVolley.attackpattern";
}
const char* LittleKingShieldBurstPath()
{
    return "DATA:Patterns\\LittleKingShieldBurst.attackpattern";
}

std::vector<EntityEntry> LittleKingEntities()
{
    return {{LittleKingPath(), LittleKingRecord()}};
}

std::vector<EntityEntry> BossTriggers()
{
    return {{BossTriggerPath(), Marker()}, {BossTriggerSkipPath(), Marker()}};
}

std::vector<PatternEntry> LittleKingPatterns()
{
    return {{LittleKingVolleyPath(), Volley()}, {LittleKingShieldBurstPath(), ShieldBurst()}};
}

} // namespace tools::sample
