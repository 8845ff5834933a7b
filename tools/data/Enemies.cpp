// The voyage's enemies: two foot soldiers and an archer, the crab boss and
// the planks it drops into the lanes.
//
// The foot soldiers are led by the melee AI, which presses buttons that
// their combo trees bind to moves:
//   X  (the AI's close attack)       a chop, chained into a slash
//   Y  (the opening strike)          the grunt leaps in with a slash; the
//                                    brute pounds the ground and a quake
//                                    runs out from it
//   B  (the attack from a distance)  the grunt lunges; the brute steps in
//                                    with a backhand that knocks down
//   RB (the announce)                a taunt
//   LT                               block
// The archer is led by the ranged AI, which walks into view and shoots a
// few arrows (X) before it walks off again.
//
// The crab keeps its own health and body parts; its entity carries only the
// boss record and the flash it shows when hit. Every boss is immune to
// blunt blows (the foes' own clubs and slams); the hammer's warrior deals a
// crushing blow of its own kind, which does hurt it.
#include "formats/CreatureWriters.h"
#include "formats/EnemyWriters.h"
#include "formats/InteractionWriters.h"
#include "tools/data/Effects.h"
#include "tools/data/PuppetPhysics.h"
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

// What sets the foot soldiers apart.
struct SoldierTuning
{
    const char* puppet = "";
    float health = 3.0f;
    float runSpeed = 2.6f;
    float halfWidth = 0.35f;
    float bodyHeight = 1.6f;
    int32_t weightClass = 1;
    float blow = 0.4f; // health a plain blow takes
    float reach = 1.2f;
    // The wind-up, blow and recovery of a plain blow.
    float windup = 0.35f, hit = 0.45f, end = 0.9f;
    // Coins spilled where it falls: a crew that beats a raid can pay the
    // smith for one thing.
    int32_t coins = 0;
    // Beaten, it reels stunned this long before it falls; 0: it falls at once.
    float stunTime = 0.0f;
    // How long it lies once knocked off its feet.
    float layTime = 0.8f;
};

constexpr const char* kArcherPuppet = "DATA:Puppets\\Enemies\\Archer.puppet";
constexpr uint8_t kEnemiesGrabObject = 17;
constexpr uint8_t kWake = 13;
constexpr uint8_t kWakeType = 19;
// The spawn points' wake type of a leap down from above.
constexpr int32_t kWakeLeap = kGruntLeapWakeType;

formats::Bytes EnemyVisuals(const char* puppet, float shadowWidth)
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = puppet;
    visuals.scale = 1.0f;
    // No two soldiers of a wave quite alike.
    visuals.scaleVariation = 6.0f;
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = shadowWidth;
    visuals.shadowFadeHeight = 4.0f;
    // A dead soldier falls apart; an archer drops his gear as he falls.
    if (std::string(puppet) == kArcherPuppet)
    {
        visuals.ragdollMode = kRagdollAdded;
        visuals.physics = ArcherRagdoll();
    }
    else
    {
        visuals.ragdollMode = kRagdollReplaces;
        visuals.physics = SoldierRagdoll(puppet);
    }
    visuals.alignToFloor = true;
    visuals.mirrorWithFacing = true;
    return formats::BuildVisualsTemplate(visuals);
}

formats::Bytes EnemyBody(const SoldierTuning& s)
{
    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.snapsToLane = true;
    body.halfWidth = s.halfWidth;
    body.bodyHeight = s.bodyHeight;
    body.halfDepth = 0.3f;
    body.bounce = 0.0f;
    body.collisionGroup = kGroupEnemy;
    body.groundAcceleration = 30.0f;
    body.groundFriction = 15.0f;
    body.runSpeed = s.runSpeed;
    // Enemies come in from beyond the screen's edges, but a blow never
    // knocks one out past the level's bounds, where there may be no floor.
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = true;
    body.softLandingTime = 0.1f;
    body.hardLandingTime = 0.4f;
    return formats::BuildPhysicsBody(body);
}

formats::Bytes EnemyHealth(const SoldierTuning& s)
{
    formats::HealthRecord health;
    health.version = 25;
    health.baseHealth = s.health;
    health.baseStamina = 1.0f + static_cast<float>(s.weightClass);
    health.staminaRegenerationFactor = 0.5f;
    health.staminaRegenerationTime = 1.5f;
    health.knockDownLayTime = s.layTime;
    health.invulnerableWhileDown = true;
    health.showHealthBar = true;
    health.weightClass = s.weightClass;
    health.hitReactionTime = 0.35f;
    health.scaleHealthByPlayers = true;
    health.stunInsteadOfDeath = s.stunTime > 0.0f;
    health.stunTime = s.stunTime > 0.0f ? s.stunTime : health.stunTime;
    // Lies still a moment after its last blow, then is gone.
    health.deathTime = 1.5f;
    health.areaAttack = Sweep(0.5f, 0.01f, Blow{kDamageBlunt, 0.0f, 0.0f});
    if (s.coins > 0)
    {
        health.deathSpawnGroup =
            formats::SpawnGroupRecord(formats::EntityNodeRecord(CoinPath(), s.coins));
    }
    return formats::BuildHealthRecord(health);
}

formats::Bytes EnemyEvents()
{
    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt, {Sound3D("event:/players/shared/pl_shared_hurt"), HitFlash(),
                               EffectOnce(kFxHitSplash)});
    events.Event(Event::Blocked,
                 {Sound3D("event:/players/shared/pl_shared_block"), EffectOnce(kFxHitSparks)});
    events.Event(Event::LandHard, {Sound3D("event:/players/shared/pl_shared_land_hard"),
                                   EffectOnce(kFxHardLandingDust)});
    events.Event(Event::Critical, {Sound3D("event:/players/shared/pl_shared_critical"),
                                   EffectOnce(kFxCriticalBurst)});
    return events.Build();
}

formats::EntityRecord EnemyRecord(const char* puppet, const SoldierTuning& s,
                                  const formats::ComboTreeRecord& tree, uint8_t aiType,
                                  const formats::Bytes& ai, int32_t threatWeight)
{
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, EnemyVisuals(puppet, s.halfWidth * 3.0f)},
        {Ext::Physics, EnemyBody(s)},
        {Ext::CharacterController, VersionByte()},
        {Ext::Health, EnemyHealth(s)},
        {Ext::Combo, formats::BuildComboTree(tree)},
        {aiType, ai},
    };
    record.events = EnemyEvents();
    record.kind = kKindEnemy;
    record.threatClass = 1;
    record.threatWeight = threatWeight;
    record.relevanceMargin = 4.0f;
    // The host runs every enemy and sends it to the others.
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 100;
    return record;
}

formats::Bytes EnemiesSettings(const formats::AttackSettingsRecord& attack)
{
    return formats::BuildAttackSettings(attack);
}

formats::ComboNodeRecord Plain(uint8_t input, const char* animation, const SoldierTuning& s,
                               const Blow& blow, float reach)
{
    formats::AttackSettingsRecord attack =
        TimedAttack(animation, s.windup, s.hit, s.end, Sweep(reach, 0.05f, blow));
    attack.lungeSpeed = 1.5f;
    return Node(input, Move::Attack, EnemiesSettings(attack));
}

formats::ComboNodeRecord EnemyBlock()
{
    formats::BlockSettingsRecord block;
    block.version = 6;
    block.animation = "Block";
    block.blocks = true;
    block.dashSpeed = 0.0f;
    block.animationMode = 1;
    block.blockWeight = 60.0f;
    formats::ComboNodeRecord node =
        Node(Input::LeftTrigger, Move::Block, formats::BuildBlockSettings(block));
    node.holdInput = true;
    return node;
}

formats::ComboNodeRecord EnemyTaunt()
{
    formats::TauntSettingsRecord taunt;
    taunt.version = 1;
    taunt.animation = "Taunt";
    taunt.duration = 0.8f;
    return Node(Input::RightShoulder, Move::Taunt, formats::BuildTauntSettings(taunt));
}

// ---- The grunt -----------------------------------------------------------------

SoldierTuning GruntTuning()
{
    SoldierTuning s;
    s.puppet = "DATA:Puppets\\Enemies\\Grunt.puppet";
    s.health = 3.0f;
    s.runSpeed = 2.7f;
    s.weightClass = 1;
    s.blow = 0.35f;
    s.reach = 1.2f;
    s.coins = 4;
    // Long enough for a warrior to walk up and take hold of it.
    s.layTime = 1.3f;
    return s;
}

formats::ComboTreeRecord GruntTree(const SoldierTuning& s)
{
    formats::ComboNodeRecord chop =
        Plain(Input::X, "Attack01", s, Blow{kDamageEdge, s.blow}, s.reach);
    chop.children = {Plain(Input::X, "Attack02", s, Blow{kDamageEdge, s.blow, 3.0f}, s.reach)};
    chop.chainsWithoutTarget = true;
    // A leap across the gap, slashing at the end of it.
    formats::AttackSettingsRecord leap = TimedAttack(
        "Action01", 0.25f, 0.4f, 0.8f, Sweep(1.0f, 0.05f, Blow{kDamageEdge, s.blow * 1.5f, 4.0f}));
    leap.travelDistance = 2.5f;
    leap.lungeSpeed = 7.0f;
    leap.hitForward = 0.0f;
    formats::AttackSettingsRecord opening = leap;
    opening.travelDistance = 1.5f;
    formats::ComboTreeRecord tree;
    tree.version = 1;
    tree.roots = {chop, Node(Input::Y, Move::Attack, EnemiesSettings(opening)),
                  Node(Input::B, Move::Attack, EnemiesSettings(leap)), EnemyBlock(), EnemyTaunt()};
    return tree;
}

formats::EntityRecord Grunt()
{
    const SoldierTuning s = GruntTuning();
    formats::MeleeAIRecord ai;
    ai.targetWeight = 2;
    ai.attackCooldown = 1.4f;
    ai.meleePriority = 10;
    ai.openingStrikeChance = 0.4f;
    ai.pressChance = 0.2f;
    ai.announce = false;
    ai.attackRange = 2.5f;
    ai.approachDistance = 1.3f;
    ai.rejoinAfterHit = true;
    ai.leapIn = true;
    formats::EntityRecord record =
        EnemyRecord(s.puppet, s, GruntTree(s), kMeleeAI, formats::BuildMeleeAIRecord(ai), 2);
    // A grunt knocked off its feet can be taken hold of: struck while held,
    // slammed, or thrown, striking whoever it lands among.
    formats::GrabObjectRecord grab;
    grab.version = 11;
    grab.impact = Sweep(0.6f, 0.05f, Blow{kDamageBlunt, s.blow, 3.0f}, 1.0f);
    grab.impactDestroys = false;
    grab.impactWhenDead = false;
    record.extensions.push_back({kEnemiesGrabObject, formats::BuildGrabObjectRecord(grab)});
    // At a spawn point that asks for it, it leaps down into the fight.
    record.extensions.push_back({kWakeType, formats::BuildWakeTypeBody({GruntLeapPath()})});
    return record;
}

// The grunt's leap: from above and behind the spawn point down onto it, in
// its leaping strike's pose, facing the crew; the grunt itself stands where
// it lands.
formats::EntityRecord GruntLeap()
{
    const SoldierTuning s = GruntTuning();
    formats::WakeRecord wake;
    wake.duration = 0.6f;
    wake.animation = "Action01";
    wake.facingMode = 0;
    wake.offsetX = 2.5f;
    wake.offsetZ = 3.0f;
    wake.wakeType = kWakeLeap;
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, EnemyVisuals(s.puppet, s.halfWidth * 3.0f)},
        {kWake, formats::BuildWakeBody(wake)},
    };
    record.kind = kKindEnemy;
    record.relevanceMargin = 4.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 100;
    return record;
}

// ---- The brute -----------------------------------------------------------------

SoldierTuning BruteTuning()
{
    SoldierTuning s;
    s.puppet = "DATA:Puppets\\Enemies\\Brute.puppet";
    s.health = 7.0f;
    s.runSpeed = 2.2f;
    s.halfWidth = 0.5f;
    s.bodyHeight = 2.0f;
    s.weightClass = 3;
    s.blow = 0.6f;
    s.reach = 1.5f;
    s.windup = 0.45f;
    s.hit = 0.6f;
    s.end = 1.1f;
    s.coins = 10;
    s.stunTime = 2.0f;
    return s;
}

formats::ComboTreeRecord BruteTree(const SoldierTuning& s)
{
    formats::ComboNodeRecord chop =
        Plain(Input::X, "Attack01", s, Blow{kDamageEdge, s.blow, 3.0f}, s.reach);
    // A backhand that knocks down and breaks a block, stepping in first.
    formats::AttackSettingsRecord step = TimedAttack(
        "Attack03", s.windup, s.hit, s.end,
        Sweep(s.reach, 0.05f, Blow{kDamageBlunt, s.blow * 1.2f, 6.0f, true, 5.0f, true}));
    step.travelDistance = 1.5f;
    step.lungeSpeed = 5.0f;
    step.hitForward = 0.0f;
    formats::ComboNodeRecord backhand = Node(Input::B, Move::Attack, EnemiesSettings(step));
    // The ground pound: the brute's fists land at 0.6 s and the quake runs
    // out from where it stands.
    formats::AttackPatternSettingsRecord pound;
    pound.version = 3;
    pound.animation = "Attack02";
    pound.startTime = 0.6f;
    pound.endTime = 1.4f;
    pound.pattern = BruteQuakePath();
    pound.patternName = "Idle";
    pound.animationMode = 1;
    formats::ComboNodeRecord quake =
        Node(Input::Y, Move::AttackPattern, formats::BuildAttackPatternSettings(pound));
    formats::ComboTreeRecord tree;
    tree.version = 1;
    tree.roots = {chop, quake, backhand, EnemyBlock(), EnemyTaunt()};
    return tree;
}

formats::EntityRecord Brute()
{
    const SoldierTuning s = BruteTuning();
    formats::MeleeAIRecord ai;
    ai.targetWeight = 4;
    // Not a blocker: the AI holds the block while its attack cooldown runs,
    // and the block (a combo move) keeps that cooldown full, so a blocker
    // never strikes again once it has struck.
    ai.blocker = false;
    ai.attackCooldown = 2.2f;
    // Steps in before the grunts.
    ai.meleePriority = 5;
    // Always opens with the quake.
    ai.openingStrikeChance = 1.0f;
    ai.pressChance = 0.3f;
    ai.announce = true;
    ai.attackRange = 3.0f;
    ai.approachDistance = 1.6f;
    ai.laneChangeCooldown = 0.6f;
    ai.rejoinAfterHit = false;
    ai.leapIn = false;
    return EnemyRecord(s.puppet, s, BruteTree(s), kMeleeAI, formats::BuildMeleeAIRecord(ai), 4);
}

// ---- The archer ----------------------------------------------------------------

formats::EntityRecord Archer()
{
    SoldierTuning s;
    s.puppet = kArcherPuppet;
    s.health = 2.0f;
    s.runSpeed = 2.8f;
    s.halfWidth = 0.32f;
    s.weightClass = 1;
    s.blow = 0.3f;
    // An arrow: down the lane, quickly, stopped by a blocker on the way.
    formats::AttackSettingsRecord shot = TimedAttack(
        "Attack01", 0.4f, 0.55f, 1.0f, Sweep(9.0f, 0.3f, Blow{kDamagePoint, s.blow, 1.5f}));
    shot.lungeSpeed = 0.0f;
    shot.hit.stopAtBlockers = true;
    shot.hit.maxHitsPerLane = 1;
    formats::ComboNodeRecord kick =
        Plain(Input::Y, "Attack02", s, Blow{kDamageBlunt, s.blow, 5.0f, true, 4.0f}, 1.0f);
    formats::ComboTreeRecord tree;
    tree.version = 1;
    tree.roots = {Node(Input::X, Move::Attack, EnemiesSettings(shot)), kick, EnemyBlock(),
                  EnemyTaunt()};
    formats::RangedAIRecord ai;
    ai.version = 3;
    ai.fireInterval = 1.2f;
    ai.shotCount = 3;
    return EnemyRecord(s.puppet, s, tree, kRangedAI, formats::BuildRangedAIRecord(ai), 1);
}

// ---- The crab and its blockers -------------------------------------------------

formats::EntityRecord CrabBoss()
{
    formats::CrabBossRecord crab;
    crab.version = 7;
    crab.bodyPuppet = "DATA:Puppets\\Enemies\\CrabBoss\\CrabBoss.puppet";
    crab.limbPuppet = "DATA:Puppets\\Enemies\\CrabBoss\\CrabLimb.puppet";
    crab.health = 24.0f;
    crab.introTime = 3.0f;
    // The claw slams down in front of the body, across the lanes next to
    // the one it aims at.
    crab.meleeAttack =
        SweepBothWays(5.0f, 0.1f, Blow{kDamageBlunt, 0.8f, 6.0f, true, 6.0f, true}, 2.0f, 1);
    crab.limbAttack = SweepBothWays(2.5f, 0.1f, Blow{kDamageEdge, 0.5f, 4.0f}, 1.6f);
    // The waves roll left over every lane; a blocker shelters whoever stands
    // behind it, and a jump clears a low wave. Each phase's is stronger.
    auto wave = [](float damage, float top, float seconds)
    {
        formats::AreaAttackRecord hit =
            Sweep(24.0f, seconds, Blow{kDamageBlunt, damage, 7.0f, true, 5.0f, true}, top, 3);
        hit.stopAtBlockers = true;
        return hit;
    };
    crab.firstWave = wave(0.8f, 0.8f, 2.0f);
    crab.secondWave = wave(1.0f, 1.0f, 1.6f);
    crab.thirdWave = wave(1.2f, 1.2f, 1.2f);
    crab.meleeReturnTime = 1.5f;
    crab.meleeCooldown = 2.0f;
    crab.waveRecoveryTime = 4.0f;
    crab.deathTime = 5.0f;
    crab.limbHiddenTime = 4.0f;
    crab.limbRecoveryTime = 2.5f;

    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt, {Sound3D("event:/players/shared/pl_shared_hurt"), BossHitFlash(),
                               EffectOnce(kFxHitSplash)});

    return BossEntity({kCrabBoss, formats::BuildCrabBossRecord(crab)}, events.Build());
}

// A stack of planks dropped from above: it stops bodies and waves alike
// until a few blows break it.
formats::EntityRecord CrabBlocker()
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = "DATA:Puppets\\Props\\CrabBlocker.puppet";
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = 1.4f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();
    visuals.mirrorWithFacing = false;

    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.halfWidth = 0.45f;
    body.bodyHeight = 1.8f;
    body.halfDepth = 0.4f;
    body.bounce = 0.0f;
    body.collisionGroup = kGroupBlocker;
    body.runSpeed = 0.0f;
    body.motionFactor = 0.0f;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;

    formats::HealthRecord health;
    health.version = 25;
    health.baseHealth = 1.5f;
    health.baseStamina = 100.0f;
    health.showHealthBar = false;
    health.weightClass = 4;
    health.deathTime = 0.4f;
    health.areaAttack = Sweep(0.5f, 0.01f, Blow{kDamageBlunt, 0.0f, 0.0f});

    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt,
                 {Sound3D("event:/enemies/boss_crab/en_crab_slam"), EffectOnce(kFxHitSparks)});

    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, formats::BuildVisualsTemplate(visuals)},
        {Ext::Physics, formats::BuildPhysicsBody(body)},
        {Ext::Health, formats::BuildHealthRecord(health)},
    };
    record.events = events.Build();
    record.kind = kKindObject;
    record.threatClass = 0;
    record.threatWeight = 0;
    record.relevanceMargin = 4.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 60;
    return record;
}

} // namespace

const char* GruntPath()
{
    return "DATA:Entities\\Enemies\\Grunt.entity";
}
const char* GruntLeapPath()
{
    return "DATA:Entities\\Enemies\\GruntLeap.entity";
}
const char* BrutePath()
{
    return "DATA:Entities\\Enemies\\Brute.entity";
}
const char* ArcherPath()
{
    return "DATA:Entities\\Enemies\\Archer.entity";
}
const char* CrabBossPath()
{
    return "DATA:Entities\\Enemies\\CrabBoss.entity";
}
const char* CrabBlockerPath()
{
    // The name the crab asks for.
    return "DATA:Entities\\Containers\\Blocker_Crab_Boss.entity";
}

formats::EntityRecord SoldierWithAI(const char* puppet, uint8_t aiType, const formats::Bytes& ai)
{
    const SoldierTuning s = GruntTuning();
    return EnemyRecord(puppet, s, GruntTree(s), aiType, ai, 2);
}

std::vector<EntityEntry> EnemyEntities()
{
    std::vector<EntityEntry> out = {
        {GruntPath(), Grunt()},
        {GruntLeapPath(), GruntLeap()},
        {BrutePath(), Brute()},
        {ArcherPath(), Archer()},
        {CrabBossPath(), CrabBoss()},
        {CrabBlockerPath(), CrabBlocker()},
        // The draugar the little king calls.
        {LittleKingFootmanPath(), Grunt()},
        {LittleKingLobberPath(), Archer()},
    };
    for (EntityEntry& entry : LittleKingEntities())
    {
        out.push_back(std::move(entry));
    }
    for (EntityEntry& entry : VoyageEntities())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample
