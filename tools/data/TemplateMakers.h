#pragma once
// Short makers for the template tables: hits, combo nodes, event lists and
// the small records every creature shares, so that a fighter or an enemy
// reads as a list of its moves. Lengths are in world units (a lane is 2
// deep, a warrior 1.6 high), times in seconds, health in the game's units
// (a floating damage number shows ten times the health a hit takes).
#include <string>
#include <utility>
#include <vector>

#include "formats/ByteBuilder.h"
#include "formats/ComboStateSettingsWriter.h"
#include "formats/ComboTreeWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/EventContainerWriter.h"
#include "formats/GlobalSettingsWriter.h"
#include "formats/HealthRecordWriter.h"
#include "formats/InteractionWriters.h"
#include "formats/SimulationWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "tools/data/SampleTemplates.h"

namespace tools::sample
{

// The extension types a template's records are filed under.
struct Ext
{
    enum : uint8_t
    {
        Visuals = 1,
        Physics = 2,
        CharacterController = 3,
        Health = 6,
        Revive = 7,
        Inventory = 9,
        ContextAction = 10,
        Combo = 12,
        MeleeTarget = 14,
        PlayableCharacter = 80,
        Startpoint = 100,
    };
};
constexpr uint8_t kMeleeAI = 211;
constexpr uint8_t kRangedAI = 215;
constexpr uint8_t kCrabBoss = 219;
// A place that shows a text to each warrior who comes near.
constexpr uint8_t kNotificationArea = 104;

// Entity kinds and replication modes as templates store them.
constexpr int32_t kKindObject = 0;
constexpr int32_t kKindPlayer = 2;
constexpr int32_t kKindEnemy = 3;
// Local: every machine runs its own copy.
constexpr uint8_t kReplicatedLocal = 0;
// Fixed owner: only the host creates the entity and sends it to the others.
constexpr uint8_t kReplicatedFixedOwner = 1;
// Shared: any machine may create it (each machine spawns its own players'
// warriors); the host takes it over when its owner leaves.
constexpr uint8_t kReplicatedShared = 2;

// The five kinds of damage: an edge, a blunt blow (the foes' clubs, stomps
// and slams, which every boss shrugs off), a point, a hammer's crushing
// blow, and one the sample data does not deal.
constexpr int32_t kDamageEdge = 10;
constexpr int32_t kDamageBlunt = 11;
constexpr int32_t kDamagePoint = 12;
constexpr int32_t kDamageCrush = 13;

// Collision groups. Standing players are in group 10: the foes' blows
// reach it and the players' own do not (an attacking player is in group 11,
// which the same holds for), and two players pass through each other, so a
// crew fights side by side. Group 1 is for blockers, which everybody's blows
// reach and which stop the area attacks that stop at blockers; group 5 for
// enemies.
constexpr int32_t kGroupPlayer = 10;
constexpr int32_t kGroupBlocker = 1;
constexpr int32_t kGroupEnemy = 5;

// Stat ids and modifier modes.
constexpr int32_t kStatMaxHealth = 1;
constexpr int32_t kStatMaxStamina = 2;
constexpr int32_t kStatHealthRegeneration = 5;
constexpr int32_t kStatAttackFirst = 40; // 40-44, one per damage kind
constexpr int32_t kStatCriticalChance = 50;
constexpr int32_t kStatFlaskHealth = 56;
constexpr int32_t kModifierAdd = 0;
constexpr int32_t kModifierPercent = 1;

inline formats::StatModifierRecord Stat(int32_t stat, int32_t mode, float amount)
{
    formats::StatModifierRecord record;
    record.stat = stat;
    record.mode = mode;
    record.amount = amount;
    return record;
}

// ---- Hits ----------------------------------------------------------------

// What a hit does to whoever it strikes.
struct Blow
{
    int32_t damageKind = kDamageEdge;
    float damage = 0.5f;
    float knockback = 2.0f; // sideways speed given to the target
    bool knocksDown = false;
    float launch = 0.0f; // upward speed of a knock-down
    bool breaksBlock = false;
    bool canBeCritical = true;
};

inline formats::DamageListRecord DamageOf(const Blow& blow)
{
    formats::DamageListRecord damage;
    formats::DamageEntryRecord entry;
    entry.type = blow.damageKind;
    entry.mode = 0;
    entry.amount = blow.damage;
    damage.entries.push_back(entry);
    damage.knockbackSpeed = blow.knockback;
    damage.knocksDown = blow.knocksDown;
    damage.launchSpeed = blow.launch;
    damage.breaksBlock = blow.breaksBlock;
    damage.critical = blow.canBeCritical;
    damage.knockDownBounces = 1;
    return damage;
}

// A hit box that sweeps `length` ahead along the lane in `duration`, from
// the feet to `top`, reaching `lanes` lanes to either side.
inline formats::AreaAttackRecord Sweep(float length, float duration, const Blow& blow,
                                       float top = 1.6f, int32_t lanes = 0)
{
    formats::AreaAttackRecord hit;
    hit.kind = 1;
    hit.length = length;
    hit.duration = duration;
    hit.top = top;
    hit.laneReach = lanes;
    hit.followFloor = true;
    hit.stopAtBlockers = true;
    hit.damage = DamageOf(blow);
    return hit;
}

// The same sweeping out to both sides at once (length / 2 each way).
inline formats::AreaAttackRecord SweepBothWays(float length, float duration, const Blow& blow,
                                               float top = 1.6f, int32_t lanes = 0)
{
    formats::AreaAttackRecord hit = Sweep(length, duration, blow, top, lanes);
    hit.kind = 2;
    return hit;
}

// ---- Combo nodes ------------------------------------------------------------

// The buttons a node is started by (the combo input kinds).
struct Input
{
    enum : uint8_t
    {
        A = 1, // jump
        B = 2, // the class's special
        X = 3, // light attacks
        Y = 4, // heavy attacks
        LeftShoulder = 5,
        LeftTrigger = 6,
        RightShoulder = 7,
        RightStickUp = 11,
        RightStickDown = 12,
    };
};

// Which direction must be held with it.
constexpr uint8_t kAnyDirection = 0;
constexpr uint8_t kSideways = 1;

// The combo moves, as nodes store them.
struct Move
{
    enum : int32_t
    {
        Attack = 0,
        Block = 1,
        Slam = 2,
        Column = 3,
        AreaAttack = 4,
        DrinkFlask = 6,
        Jump = 7,
        Taunt = 8,
        AttackPattern = 10,
    };
};

inline formats::ComboNodeRecord Node(uint8_t input, int32_t move, const formats::Bytes& settings,
                                     std::vector<formats::ComboNodeRecord> children = {})
{
    formats::ComboNodeRecord node;
    node.version = 15;
    node.inputKind = input;
    node.stateKind = move;
    node.settings = formats::ComboSettingsRecord(move, settings);
    node.children = std::move(children);
    return node;
}

// An attack whose animation keeps the figures' attack timing (wound up,
// blow, recovered: kAttackWindupEnd, kAttackHitTime, kAttackRecoveryEnd),
// played over `windup`, `hit` and `end` seconds of the move.
inline formats::AttackSettingsRecord TimedAttack(const char* animation, float windup, float hit,
                                                 float end, const formats::AreaAttackRecord& blow)
{
    formats::AttackSettingsRecord attack;
    attack.version = 23;
    attack.animation = animation;
    attack.windupAnimTime = kAttackWindupEnd;
    attack.swingAnimTime = kAttackHitTime;
    attack.recoveryAnimTime = kAttackRecoveryEnd;
    attack.windupTime = windup;
    attack.hitTime = hit;
    attack.endTime = end;
    attack.lungeSpeed = 2.0f;
    attack.hit = blow;
    attack.strongHit = blow;
    // A follow-up may be asked for from the wind-up on and starts once
    // the blow has landed.
    attack.queueTime = 0.0f;
    attack.chainTime = hit + 0.08f;
    attack.hitForward = 0.2f;
    return attack;
}

// ---- Events -------------------------------------------------------------------

// Event ids the game code fires on a creature.
struct Event
{
    enum : int32_t
    {
        LandHard = 2,
        LandSoft = 3,
        Blocked = 4,
        Hurt = 6,
        BlockBroken = 7,
        Exhausted = 8,
        Flung = 9,
        Super = 10,
        Drink = 11,
        LowHealth = 12,
        NoStamina = 13,
        Mount = 14,
        Dismount = 15,
        NoKey = 16,
        Jump = 52,
        ChargeReady = 53,
        Critical = 54,
        Frozen = 55,
    };
};

constexpr int32_t kPlayOnStart = 0;
constexpr int32_t kPlayWhileRunning = 1;

inline formats::Bytes Sound3D(const char* event)
{
    return formats::SoundAction(kPlayOnStart, event, true);
}

// A tint that holds while the event runs.
inline formats::Bytes TintWhileRunning(float r, float g, float b)
{
    return formats::ColorAction("COLO", kPlayWhileRunning, 1.0f, formats::ConstantFloatCurve(1.0f),
                                formats::ConstantColorCurve(r, g, b, 1.0f));
}

// A short flash of colour.
inline formats::Bytes Flash(float r, float g, float b, float seconds)
{
    return formats::ColorAction("COLO", kPlayOnStart, seconds, formats::ConstantFloatCurve(1.0f),
                                formats::ConstantColorCurve(r, g, b, 1.0f));
}

// The flash of anything struck: white laid over the whole figure for a
// moment, so that a struck foe never takes on a colour a fighter wears.
inline formats::Bytes HitFlash()
{
    return formats::ColorAction("FADE", kPlayOnStart, 0.12f, formats::ConstantFloatCurve(1.0f),
                                formats::ConstantColorCurve(1.0f, 1.0f, 1.0f, 0.6f));
}

// A boss's flash: a quarter of white laid over it, so that however often it
// is struck its shape and colours still read under the flash (its puppet's
// own flash, played over the rest, adds a little more).
inline constexpr float kBossFlashStrength = 0.25f;
inline formats::Bytes BossHitFlash()
{
    return formats::ColorAction("FADE", kPlayOnStart, 0.15f, formats::ConstantFloatCurve(1.0f),
                                formats::ConstantColorCurve(1.0f, 1.0f, 1.0f, kBossFlashStrength));
}

// The pads of the warrior's player shake a moment, the heavy motor more.
inline formats::Bytes Shake(float seconds)
{
    return formats::RumbleAction(
        kPlayOnStart, seconds, formats::LinearFloatCurve({{0.0f, 1.0f}, {1.0f, 0.0f}}),
        formats::ConstantFloatCurve(0.8f), formats::ConstantFloatCurve(0.4f), false, 6);
}

// ---- Small records ---------------------------------------------------------

// Records that are one version byte.
inline formats::Bytes VersionByte(uint8_t version = 1)
{
    return formats::ByteBuilder().U8(version).Get();
}

// ---- Entity records --------------------------------------------------------

// An object every machine runs its own copy of.
inline formats::EntityRecord LocalObject(std::vector<formats::ExtensionRecord> extensions = {})
{
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = std::move(extensions);
    record.kind = kKindObject;
    record.threatClass = 0;
    record.threatWeight = 0;
    record.relevanceMargin = 2.0f;
    record.replicationMode = kReplicatedLocal;
    record.replicationPriority = 0;
    return record;
}

// An object the host runs and sends to the others.
inline formats::EntityRecord HostObject(std::vector<formats::ExtensionRecord> extensions,
                                        int32_t priority)
{
    formats::EntityRecord record = LocalObject(std::move(extensions));
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = static_cast<uint8_t>(priority);
    return record;
}

// A boss: the host runs it and sends it first, it weighs heavily on the
// waves and the music, and it stays in play well off screen.
inline formats::EntityRecord BossEntity(formats::ExtensionRecord boss, formats::Bytes events)
{
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {std::move(boss)};
    record.events = std::move(events);
    record.kind = kKindEnemy;
    record.threatClass = 2;
    record.threatWeight = 8;
    record.relevanceMargin = 12.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 150;
    return record;
}

} // namespace tools::sample
