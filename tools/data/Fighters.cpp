// The four warriors a player can pick. Each is one entity template: a body
// on the lanes, the figure puppet of its class, health and stamina, a second
// chance when it falls (revive), hands to carry with, the context action
// that uses chests and doors, a melee target for the enemies to queue at,
// the playable-character record, and a combo tree.
//
// The trees share one layout, so that every class plays the same way with
// its own weapon:
//   X        three light blows in a row (the third knocks down)
//   Y        a charged blow: hold to wind up, let go in the bright window
//            (about 0.8 to 0.9 of the charge) for a strong one
//   Y + side a lunge that travels and strikes what it meets (from
//            character level 3)
//   B        the class's special (a shield dash, an axe whirl, a ground
//            pound, a volley of arrows), costing stamina
//   B + side a hurled blow: aimed at the foe in reach, it comes down there
//            in a burst (costing stamina)
//   A        jump; X and Y in the air strike and slam
//   LT held  block
//   LB       drink a flask when hurt
//   RB       the super move, paid with a super draught
//   right stick up: taunt
//   right stick down: the war stomp, a shock that runs out along the
//            ground around the warrior (costing stamina)
// Attacks keep the figures' timing (wound up at 0.2 s of their animation,
// the blow at 0.3 s, recovered at 0.6 s); the settings say how long each
// part of the move takes, so a heavy class swings slower.
#include <iterator>

#include "tools/data/Effects.h"
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

// What sets the classes apart.
struct ClassTuning
{
    int32_t characterClass = kClassShield;
    const char* entity = "";
    const char* puppet = "";
    const char* portrait = "";
    const char* marker = "";            // the ground marker's texture
    uint32_t markerColour = 0xFFFFFFFF; // ARGB, kept with the record
    int32_t damageKind = kDamageEdge;
    float health = 6.0f;
    float stamina = 3.0f;
    float runSpeed = 3.2f;
    float halfWidth = 0.35f;
    int32_t weightClass = 2;
    // Light blows: damage, reach, and how long the three parts of a swing
    // take (wind-up, blow, recovery end).
    float light = 0.5f;
    float reach = 1.2f;
    float windup = 0.2f, blow = 0.3f, end = 0.55f;
    // The animations of the light chain and of the lunge.
    const char* chain[3] = {"Attack01", "Attack02", "Attack03"};
    const char* lunge = "Attack04";
    // Light blows reach along the lane this far in this long (arrows fly).
    float sweepTime = 0.05f;
    // The finisher of the light chain, which is a close blow for every
    // class (the archer kicks).
    float finisherReach = 1.3f;
};

formats::Bytes FightersSettings(const formats::AttackSettingsRecord& attack)
{
    return formats::BuildAttackSettings(attack);
}

// X, X, X: two quick blows and a finisher that knocks down.
formats::ComboNodeRecord LightChain(const ClassTuning& c)
{
    const Blow quick{c.damageKind, c.light, 2.0f};
    Blow finisher{c.damageKind, c.light * 1.6f, 5.0f, true, 5.0f};
    formats::AttackSettingsRecord first =
        TimedAttack(c.chain[0], c.windup, c.blow, c.end, Sweep(c.reach, c.sweepTime, quick));
    formats::AttackSettingsRecord second =
        TimedAttack(c.chain[1], c.windup, c.blow, c.end, Sweep(c.reach, c.sweepTime, quick));
    formats::AttackSettingsRecord third =
        TimedAttack(c.chain[2], c.windup * 1.2f, c.blow * 1.2f, c.end * 1.3f,
                    Sweep(c.finisherReach, 0.05f, finisher));
    third.lungeSpeed = 3.0f;
    formats::ComboNodeRecord last = Node(Input::X, Move::Attack, FightersSettings(third));
    formats::ComboNodeRecord middle =
        Node(Input::X, Move::Attack, FightersSettings(second), {last});
    formats::ComboNodeRecord root = Node(Input::X, Move::Attack, FightersSettings(first), {middle});
    // A player swinging at the air may still finish the chain.
    for (formats::ComboNodeRecord* node : {&root, &root.children[0], &root.children[0].children[0]})
    {
        node->chainsWithoutTarget = true;
    }
    return root;
}

// Y: a blow charged while the button is held. The charge holds the wound-up
// pose of the release animation; a strong release hits harder, further and
// through a block.
formats::ComboNodeRecord ChargedBlow(const ClassTuning& c)
{
    const Blow normal{c.damageKind, c.light * 1.8f, 4.0f, false, 0.0f, false};
    const Blow strong{c.damageKind, c.light * 3.2f, 7.0f, true, 6.0f, true};
    formats::AttackSettingsRecord attack;
    attack.version = 23;
    attack.animation = "Attack_Charge";
    // The release animation starts wound up, lands its blow at 0.1 s and
    // is back at rest at 0.45 s.
    attack.windupAnimTime = 0.0f;
    attack.swingAnimTime = 0.1f;
    attack.recoveryAnimTime = 0.45f;
    attack.windupTime = 0.05f;
    attack.hitTime = 0.15f;
    attack.endTime = 0.55f;
    attack.lungeSpeed = 3.0f;
    attack.chargeTime = 0.9f;
    attack.holdAtFullCharge = false;
    attack.normalWindowStart = 0.15f;
    attack.normalWindowEnd = 1.0f;
    attack.strongWindowStart = 0.8f;
    attack.strongWindowEnd = 0.92f;
    attack.hit = Sweep(c.reach * 1.2f, c.sweepTime, normal);
    attack.strongHit = Sweep(c.reach * 1.6f, c.sweepTime, strong, 1.8f);
    attack.chainTime = 0.3f;
    attack.hitForward = 0.2f;
    formats::ComboNodeRecord node = Node(Input::Y, Move::Attack, FightersSettings(attack));
    node.staminaCost = 1;
    return node;
}

// Y with the stick held sideways: a lunge that travels and strikes every
// body it meets on the way.
formats::ComboNodeRecord Lunge(const ClassTuning& c)
{
    const Blow blow{c.damageKind, c.light * 1.4f, 4.5f};
    formats::AttackSettingsRecord attack =
        TimedAttack(c.lunge, c.windup, c.blow, c.end, Sweep(0.8f, 0.03f, blow));
    attack.travelDistance = 2.5f;
    attack.lungeSpeed = 9.0f;
    attack.hitForward = 0.0f;
    formats::ComboNodeRecord node = Node(Input::Y, Move::Attack, FightersSettings(attack));
    node.directionKind = kSideways;
    node.minCharacterLevel = 3;
    node.staminaCost = 1;
    return node;
}

// A: the jump, and from it the air moves.
formats::ComboNodeRecord AirStrike(const ClassTuning& c)
{
    const Blow blow{c.damageKind, c.light, 2.5f};
    formats::AttackSettingsRecord attack;
    attack.version = 23;
    attack.animation = "Attack_Air";
    // The air strike lands its blow at 0.15 s and settles at 0.4 s.
    attack.windupAnimTime = 0.05f;
    attack.swingAnimTime = 0.15f;
    attack.recoveryAnimTime = 0.4f;
    attack.windupTime = 0.05f;
    attack.hitTime = 0.15f;
    attack.endTime = 0.4f;
    attack.lungeSpeed = 1.0f;
    attack.hit = Sweep(c.reach, 0.05f, blow, 1.8f);
    attack.strongHit = attack.hit;
    attack.hitForward = 0.2f;
    formats::ComboNodeRecord node = Node(Input::X, Move::Attack, FightersSettings(attack));
    node.needsGround = false;
    node.allowedWhileChangingLane = true;
    return node;
}

formats::ComboNodeRecord AirSlam(const ClassTuning& c, const char* animation)
{
    const Blow blow{c.damageKind, c.light * 2.0f, 4.0f, true, 5.0f};
    formats::SlamSettingsRecord slam;
    slam.version = 3;
    slam.animation = animation;
    slam.hangTime = 0.15f;
    slam.fallSpeed = -14.0f;
    slam.hitHeight = 0.0f;
    slam.recoveryTime = 0.3f;
    // Lands with a shock to both sides.
    slam.hit = SweepBothWays(3.0f, 0.08f, blow, 1.2f);
    slam.hitsOnTheWay = true;
    formats::ComboNodeRecord node = Node(Input::Y, Move::Slam, formats::BuildSlamSettings(slam));
    node.needsGround = false;
    node.allowedWhileChangingLane = true;
    return node;
}

formats::ComboNodeRecord JumpNode(const ClassTuning& c, const char* slamAnimation)
{
    formats::JumpSettingsRecord jump;
    jump.version = 3;
    jump.jumpSpeed = 8.5f;
    jump.riseGravity = 0.7f;
    jump.fallGravity = 1.1f;
    jump.airAcceleration = 14.0f;
    formats::ComboNodeRecord node = Node(Input::A, Move::Jump, formats::BuildJumpSettings(jump),
                                         {AirStrike(c), AirSlam(c, slamAnimation)});
    // The air moves follow the jump whether or not anything is near.
    node.chainsWithoutTarget = true;
    return node;
}

formats::ComboNodeRecord BlockNode(const ClassTuning& c)
{
    formats::BlockSettingsRecord block;
    block.version = 6;
    block.animation = "Block";
    block.blocks = true;
    block.dashSpeed = 0.0f;
    block.animationMode = 1;
    // A blocking warrior is hard to push around.
    block.blockWeight = 40.0f * static_cast<float>(c.weightClass);
    formats::ComboNodeRecord node =
        Node(Input::LeftTrigger, Move::Block, formats::BuildBlockSettings(block));
    node.holdInput = true;
    return node;
}

formats::ComboNodeRecord DrinkNode()
{
    formats::DrinkFlaskSettingsRecord drink;
    drink.version = 3;
    drink.drinkAnimation = "DrinkPotion";
    drink.emptyAnimation = "DrinkPotion_Empty";
    drink.duration = 0.5f;
    drink.effectTime = 0.2f;
    formats::ComboNodeRecord node =
        Node(Input::LeftShoulder, Move::DrinkFlask, formats::BuildDrinkFlaskSettings(drink));
    // Nobody drinks at full health.
    node.needsMissingHealth = true;
    return node;
}

formats::ComboNodeRecord TauntNode()
{
    formats::TauntSettingsRecord taunt;
    taunt.version = 1;
    taunt.animation = "Taunt";
    taunt.invulnerable = false;
    taunt.duration = 1.0f;
    return Node(Input::RightStickUp, Move::Taunt, formats::BuildTauntSettings(taunt));
}

// RB: the super move, paid with one super draught: a leap that comes down
// in three shock waves to both sides, across the lanes next to this one.
formats::ComboNodeRecord SuperNode(const ClassTuning& c)
{
    const Blow blow{c.damageKind, c.light * 2.5f, 6.0f, true, 7.0f, true};
    formats::ColumnSettingsRecord column;
    column.version = 16;
    column.animation = "Action02";
    column.animationMode = 1;
    // The leap lands at 0.7 s of its animation.
    column.firstDelay = 0.7f;
    column.interval = 0.12f;
    column.count = 3;
    column.endTime = 0.3f;
    column.forward = 0.5f;
    column.hover = false;
    column.hit = SweepBothWays(5.0f, 0.1f, blow, 1.8f, 1);
    column.queueTime = 0.0f;
    formats::ComboNodeRecord node =
        Node(Input::RightShoulder, Move::Column, formats::BuildColumnSettings(column));
    node.superConsumableCost = 1;
    return node;
}

// B with the stick held sideways: the warrior aims at the foe in reach
// (or, with none, at its own feet) and hurls a blow that bursts where it
// lands.
formats::ComboNodeRecord HurledBlow()
{
    formats::AreaAttackSettingsRecord hurl;
    hurl.version = 7;
    hurl.startAnimation = "Aim";
    hurl.attackAnimation = "Throw";
    hurl.windupTime = 0.5f;
    hurl.pattern = HurledBurstPath();
    formats::ComboNodeRecord node =
        Node(Input::B, Move::AreaAttack, formats::BuildAreaAttackSettings(hurl));
    node.directionKind = kSideways;
    node.staminaCost = 1;
    return node;
}

// Right stick down: the war stomp; the foot lands at 0.3 s and the shock
// runs out from where the warrior stands.
formats::ComboNodeRecord WarStompNode()
{
    formats::AttackPatternSettingsRecord stomp;
    stomp.version = 3;
    stomp.animation = "Stomp";
    stomp.startTime = 0.3f;
    stomp.endTime = 0.9f;
    stomp.pattern = WarStompPath();
    stomp.patternName = "Idle";
    stomp.animationMode = 1;
    formats::ComboNodeRecord node = Node(Input::RightStickDown, Move::AttackPattern,
                                         formats::BuildAttackPatternSettings(stomp));
    node.staminaCost = 1;
    return node;
}

// B, one per class.
formats::ComboNodeRecord ShieldDash()
{
    // A run behind the shield: blocks all the way and stops at a wall.
    formats::BlockSettingsRecord dash;
    dash.version = 6;
    dash.animation = "Action01";
    dash.blocks = true;
    dash.dashSpeed = 9.0f;
    dash.dashDistance = 3.0f;
    dash.animationMode = 1;
    dash.blockWeight = 150.0f;
    dash.minDashTime = 0.15f;
    dash.endTime = 0.2f;
    formats::ComboNodeRecord node = Node(Input::B, Move::Block, formats::BuildBlockSettings(dash));
    node.staminaCost = 1;
    return node;
}

formats::ComboNodeRecord AxeWhirl(const ClassTuning& c)
{
    // The axe whirled round four times, striking both sides each turn.
    const Blow blow{c.damageKind, c.light * 0.8f, 3.0f};
    formats::ColumnSettingsRecord column;
    column.version = 16;
    column.animation = "MadGrinder";
    column.animationMode = 0;
    column.firstDelay = 0.15f;
    column.interval = 0.2f;
    column.count = 4;
    column.endTime = 0.2f;
    column.forward = 0.0f;
    column.hit = SweepBothWays(2.6f, 0.05f, blow);
    formats::ComboNodeRecord node =
        Node(Input::B, Move::Column, formats::BuildColumnSettings(column));
    node.staminaCost = 1;
    return node;
}

formats::ComboNodeRecord HammerPound(const ClassTuning& c)
{
    // The hammer driven into the ground: a shock to both sides and into
    // the lanes beside.
    const Blow blow{c.damageKind, c.light * 1.8f, 5.0f, true, 6.0f};
    formats::AttackSettingsRecord attack =
        TimedAttack("Action01", c.windup * 1.5f, c.blow * 1.5f, c.end * 1.4f,
                    SweepBothWays(3.6f, 0.08f, blow, 1.0f, 1));
    attack.lungeSpeed = 0.0f;
    attack.hitForward = 0.3f;
    formats::ComboNodeRecord node = Node(Input::B, Move::Attack, FightersSettings(attack));
    node.staminaCost = 1;
    return node;
}

formats::ComboNodeRecord BowVolley(const ClassTuning& c)
{
    // Three arrows loosed over the heads in front, each striking a stretch
    // of the lane as it comes down.
    const Blow blow{c.damageKind, c.light * 1.1f, 1.5f};
    formats::ColumnSettingsRecord column;
    column.version = 16;
    column.animation = "Action01";
    column.animationMode = 1;
    column.firstDelay = 0.3f;
    column.interval = 0.15f;
    column.count = 3;
    column.endTime = 0.25f;
    column.forward = 2.0f;
    column.hit = Sweep(2.5f, 0.1f, blow);
    formats::ComboNodeRecord node =
        Node(Input::B, Move::Column, formats::BuildColumnSettings(column));
    node.staminaCost = 1;
    return node;
}

formats::ComboTreeRecord TreeOf(const ClassTuning& c)
{
    formats::ComboTreeRecord tree;
    tree.version = 1;
    formats::ComboNodeRecord special;
    const char* slam = "Attack_Air";
    switch (c.characterClass)
    {
    case kClassShield:
        special = ShieldDash();
        break;
    case kClassAxe:
        special = AxeWhirl(c);
        break;
    case kClassHammer:
        special = HammerPound(c);
        slam = "Attack_JumpX";
        break;
    default:
        special = BowVolley(c);
        break;
    }
    // In file order: the first node that matches wins, so the lunge (Y with
    // a direction) comes before the charged blow (Y alone), and the ground
    // moves before the air moves of the same button; the hurled blow (B
    // with a direction) comes before the special (B alone).
    tree.roots = {LightChain(c),     Lunge(c),     ChargedBlow(c),   HurledBlow(), special,
                  JumpNode(c, slam), AirStrike(c), AirSlam(c, slam), BlockNode(c), DrinkNode(),
                  SuperNode(c),      TauntNode(),  WarStompNode()};
    return tree;
}

// ---- The records every warrior has -----------------------------------------------

formats::Bytes VisualsOf(const ClassTuning& c)
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = c.puppet;
    visuals.scale = 1.0f;
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = 1.1f;
    visuals.shadowFadeHeight = 4.0f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();
    visuals.alignToFloor = true;
    visuals.mirrorWithFacing = true;
    return formats::BuildVisualsTemplate(visuals);
}

formats::Bytes FightersBodyOf(const ClassTuning& c)
{
    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.motionFactor = 1.0f;
    body.snapsToLane = true;
    body.halfWidth = c.halfWidth;
    body.bodyHeight = 1.6f;
    body.halfDepth = 0.3f;
    body.bounce = 0.0f;
    body.collisionGroup = kGroupPlayer;
    body.groundAcceleration = 40.0f;
    body.groundFriction = 15.0f;
    body.runSpeed = c.runSpeed;
    body.keepInsideCameraView = true;
    body.keepInsideCameraLimits = true;
    body.gravityScale = 1.0f;
    body.softLandingTime = 0.1f;
    body.hardLandingTime = 0.4f;
    // A fall off the level costs health and brings the warrior back where
    // it last stood safely.
    body.tracksSafePoint = true;
    return formats::BuildPhysicsBody(body);
}

formats::Bytes HealthOf(const ClassTuning& c)
{
    formats::HealthRecord health;
    health.version = 25;
    health.baseHealth = c.health;
    health.knockDownLayTime = 0.5f;
    health.invulnerableWhileDown = true;
    health.baseStamina = c.stamina;
    health.staminaRegenerationFactor = 1.0f;
    health.staminaRegenerationTime = 1.2f;
    health.staminaRegenerationDelay = 0.8f;
    health.showHealthBar = false;
    health.weightClass = c.weightClass;
    health.hitReactionTime = 0.3f;
    health.lowHealthFraction = 0.3f;
    health.areaAttack = Sweep(0.5f, 0.01f, Blow{kDamageEdge, 0.2f, 4.0f, true});
    return formats::BuildHealthRecord(health);
}

formats::Bytes ReviveOf()
{
    formats::ReviveRecord revive;
    revive.version = 7;
    revive.reviveWindow = 15.0f;
    revive.reviveHealthLow = 0.25f;
    revive.reviveHealthHigh = 0.75f;
    revive.markerOffset = 0.0f;
    revive.reviveInvulnerability = 1.5f;
    return formats::BuildReviveRecord(revive);
}

// The strikes at an enemy held in both hands.
formats::Bytes HandsOf(const ClassTuning& c)
{
    formats::InventoryRecord hands;
    hands.version = 2;
    hands.grappleHit = Sweep(0.8f, 0.02f, Blow{c.damageKind, c.light * 0.6f, 0.0f});
    hands.grappleSlamHit =
        SweepBothWays(2.0f, 0.05f, Blow{kDamageBlunt, c.light * 2.0f, 5.0f, true, 6.0f});
    return formats::BuildInventoryBody(hands);
}

formats::Bytes PlayerRecordOf(const ClassTuning& c)
{
    formats::PlayableCharacterRecord player;
    player.version = 6;
    player.resource = c.portrait;
    const uint32_t argb = c.markerColour;
    player.colour[0] = float((argb >> 16) & 0xFF) / 255.0f;
    player.colour[1] = float((argb >> 8) & 0xFF) / 255.0f;
    player.colour[2] = float(argb & 0xFF) / 255.0f;
    player.colour[3] = 1.0f;
    // A round ring on the floor, a little wider than the warrior's stance;
    // seen from the camera's pitch it lies as a flat oval round the feet.
    player.markerSprite = c.marker;
    player.markerSize = 1.3f;
    player.markerAspect = 2.0f;
    return formats::BuildPlayableCharacterRecord(player);
}

// What a warrior sounds and looks like when things happen to it.
formats::Bytes FighterEvents()
{
    formats::EventContainerWriter events(6);
    // A hard landing throws up a puff of snow and dust about the warrior.
    formats::AnimatedActionFields puff;
    puff.resourcePath = kSnowBurstPuppet;
    puff.animation = "Idle";
    events.Event(Event::LandHard, {Sound3D("event:/players/shared/pl_shared_land_hard"),
                                   EffectOnce(kFxHardLandingDust),
                                   formats::AnimatedAction("PUPP", kPlayOnStart, puff, 6)});
    events.Event(Event::LandSoft,
                 {Sound3D("event:/players/shared/pl_shared_land"), EffectOnce(kFxLandingDust)});
    events.Event(Event::Blocked,
                 {Sound3D("event:/players/shared/pl_shared_block"), EffectOnce(kFxHitSparks)});
    events.Event(Event::Hurt, {Sound3D("event:/players/shared/pl_shared_hurt"), HitFlash(),
                               EffectOnce(kFxHitSplash), Shake(0.25f)});
    events.Event(Event::Exhausted, {TintWhileRunning(0.75f, 0.8f, 1.0f)});
    events.Event(Event::Flung,
                 {Sound3D("event:/players/shared/pl_shared_hurt"), EffectOnce(kFxHardLandingDust)});
    events.Event(Event::Super, {TintWhileRunning(1.0f, 0.85f, 0.5f)});
    events.Event(Event::Drink,
                 {Sound3D("event:/players/shared/pl_shared_drink"), Flash(0.6f, 1.0f, 0.6f, 0.4f)});
    // Near death the warrior's own screen beats with their heart.
    events.Event(Event::LowHealth,
                 {TintWhileRunning(1.0f, 0.7f, 0.7f),
                  formats::SoundAction(kPlayWhileRunning,
                                       "event:/players/shared/pl_shared_heartbeat_lp", false)});
    events.Event(Event::Frozen,
                 {formats::SoundAction(kPlayWhileRunning,
                                       "event:/players/shared/pl_shared_frozen_lp", true)});
    events.Event(Event::NoStamina, {Sound3D("event:/players/shared/pl_shared_nostamina")});
    events.Event(Event::NoKey, {Sound3D("event:/players/shared/pl_shared_nostamina")});
    events.Event(Event::Jump, {Sound3D("event:/players/shared/pl_shared_jump")});
    events.Event(Event::ChargeReady, {Sound3D("event:/players/shared/pl_shared_charged"),
                                      Flash(1.0f, 1.0f, 0.7f, 0.15f), EffectOnce(kFxChargeGlow)});
    events.Event(Event::Critical, {Sound3D("event:/players/shared/pl_shared_critical"),
                                   EffectOnce(kFxCriticalBurst)});
    return events.Build();
}

formats::EntityRecord FighterRecord(const ClassTuning& c)
{
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, VisualsOf(c)},
        {Ext::Physics, FightersBodyOf(c)},
        {Ext::CharacterController, VersionByte()},
        {Ext::Health, HealthOf(c)},
        {Ext::Revive, ReviveOf()},
        {Ext::Inventory, HandsOf(c)},
        {Ext::ContextAction, VersionByte()},
        {Ext::Combo, formats::BuildComboTree(TreeOf(c))},
        {Ext::MeleeTarget, VersionByte()},
        {Ext::PlayableCharacter, PlayerRecordOf(c)},
    };
    record.events = FighterEvents();
    record.kind = kKindPlayer;
    record.threatClass = 1;
    record.threatWeight = 0;
    record.relevanceMargin = 2.0f;
    // Each machine spawns and owns its own players' warriors; they are sent
    // first.
    record.replicationMode = kReplicatedShared;
    record.replicationPriority = 200;
    return record;
}

std::vector<ClassTuning> Classes()
{
    ClassTuning shield;
    shield.characterClass = kClassShield;
    shield.entity = "DATA:Entities\\Players\\Rundak01_Shield.Entity";
    shield.puppet = "DATA:Puppets\\Players\\Fighter_Shield.puppet";
    shield.portrait = "DATA:UI\\Textures\\Portret_Shield.png";
    shield.marker = "DATA:Textures\\Sprites\\Marker_Shield.png";
    shield.markerColour = 0xFF4A78C8;
    shield.damageKind = kDamageEdge;
    shield.health = 7.0f;
    shield.stamina = 3.0f;
    shield.runSpeed = 3.2f;
    shield.weightClass = 3;
    shield.light = 0.45f;
    shield.reach = 1.2f;
    shield.finisherReach = 1.3f;

    ClassTuning axe;
    axe.characterClass = kClassAxe;
    axe.entity = "DATA:Entities\\Players\\Rundak01_Axe.Entity";
    axe.puppet = "DATA:Puppets\\Players\\Fighter_Axe.puppet";
    axe.portrait = "DATA:UI\\Textures\\Portret_Axe.png";
    axe.marker = "DATA:Textures\\Sprites\\Marker_Axe.png";
    axe.markerColour = 0xFFC84A3A;
    axe.damageKind = kDamageEdge;
    axe.health = 6.0f;
    axe.stamina = 3.0f;
    axe.runSpeed = 3.4f;
    axe.weightClass = 2;
    axe.light = 0.55f;
    axe.reach = 1.4f;
    axe.finisherReach = 1.5f;
    axe.windup = 0.22f;
    axe.blow = 0.33f;
    axe.end = 0.6f;

    ClassTuning hammer;
    hammer.characterClass = kClassHammer;
    hammer.entity = "DATA:Entities\\Players\\Rundak01_Hammer.Entity";
    hammer.puppet = "DATA:Puppets\\Players\\Fighter_Hammer.puppet";
    hammer.portrait = "DATA:UI\\Textures\\Portret_Hammer.png";
    hammer.marker = "DATA:Textures\\Sprites\\Marker_Hammer.png";
    hammer.markerColour = 0xFFC8A03A;
    hammer.damageKind = kDamageCrush;
    hammer.health = 6.5f;
    hammer.stamina = 2.5f;
    hammer.runSpeed = 3.0f;
    hammer.halfWidth = 0.4f;
    hammer.weightClass = 3;
    hammer.light = 0.65f;
    hammer.reach = 1.3f;
    hammer.finisherReach = 1.5f;
    hammer.windup = 0.28f;
    hammer.blow = 0.42f;
    hammer.end = 0.75f;

    ClassTuning bow;
    bow.characterClass = kClassBow;
    bow.entity = "DATA:Entities\\Players\\Rundak01_Bow.Entity";
    bow.puppet = "DATA:Puppets\\Players\\Fighter_Bow.puppet";
    bow.portrait = "DATA:UI\\Textures\\Portret_Bow.png";
    bow.marker = "DATA:Textures\\Sprites\\Marker_Bow.png";
    bow.markerColour = 0xFF4AA85A;
    bow.damageKind = kDamagePoint;
    bow.health = 5.0f;
    bow.stamina = 3.5f;
    bow.runSpeed = 3.5f;
    bow.halfWidth = 0.32f;
    bow.weightClass = 1;
    bow.light = 0.4f;
    // Arrows: a long, quick reach down the lane.
    bow.reach = 6.0f;
    bow.sweepTime = 0.2f;
    bow.finisherReach = 1.1f;
    return {shield, axe, hammer, bow};
}

} // namespace

std::vector<FighterEntry> Fighters()
{
    std::vector<FighterEntry> fighters;
    for (const ClassTuning& c : Classes())
    {
        FighterEntry entry;
        entry.characterClass = c.characterClass;
        entry.entity.path = c.entity;
        entry.entity.record = FighterRecord(c);
        entry.puppet = c.puppet;
        fighters.push_back(std::move(entry));
    }
    return fighters;
}

} // namespace tools::sample
