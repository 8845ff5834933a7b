// The ember ruin: the voyage's last destination, a broken temple on a field
// of lava, guarded by the sentinel.
//
//   The gate (first section)   the warriors come in at the foot of the
//                              ruin: bats hang under the arch, a turret in
//                              the wall spits embers down the lanes, a
//                              fire vent (a pattern runner) flares on the
//                              path, and a marker warns of the lava.
//   The crossing               the lanes break off over the lava; a stone
//                              raft waits in the gap until a warrior pulls
//                              its lever (the moving-chunk activator), then
//                              carries the party over. Whoever falls in
//                              comes back at the near bank (a respawn
//                              node).
//   The sentinel's court       entering it, the camera swings over to the
//                              sentinel and back (a cinematic pan) while
//                              the bats of the court keep coming (a wave
//                              without end); once a few have fallen the
//                              voyage's progress rises and the sentinel
//                              wakes. Its death ends the level; the camera
//                              stays held in the court to the end (a
//                              never-end node).
//
// The sentinel walks on two feet, one in the front lane and one in the
// back; each landing stomps and sends a shock along the floor, and from
// its second phase on a crystal falls on the warrior farthest from it.
// When the warriors keep their distance it lowers its body and sweeps the
// lanes with its beam, and only then can its body be hurt. Its rages are
// attack patterns that rain crystals and flare the screen.
//
// The lava plane burns under the whole field (the ruin's background).
#include "formats/CreatureWriters.h"
#include "formats/EnemyWriters.h"
#include "formats/ObjectWriters.h"
#include "tools/data/LevelMakers.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using formats::PatternKind;
using formats::PatternProperty;
using namespace levels;

constexpr uint8_t kSentinelBoss = 221;
constexpr uint8_t kRuinSpearItem = 201;
constexpr uint8_t kTurretAI = 213;
constexpr uint8_t kBatAI = 217;
constexpr uint8_t kMovingChunkActivator = 105;
constexpr uint8_t kRuinContextTarget = 103;
constexpr uint8_t kPatternRunner = 110;
constexpr int32_t kGroupFlyer = 20;
// What a foe's missile collides with, for it strikes what it touches: the
// warriors, standing (group 10) or striking (11), the foes and the
// blockers; nobody's blow reaches it.
constexpr int32_t kGroupProjectile = 22;
// The end action that rolls the credits.
constexpr int32_t kEndCredits = 4;

constexpr const char* kRuinLighting = "DATA:LightingSetups\\Ruin.lightingsetup";
// Flagstones and ash, the raft of stone too.
constexpr const char* kStoneLane = "DATA:Lanes\\Stone.lane";

// ---- Shared records ------------------------------------------------------------

formats::Bytes RuinVisuals(const char* puppet, float shadowWidth, bool mirror)
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = puppet;
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = shadowWidth;
    visuals.shadowFadeHeight = 4.0f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();
    visuals.mirrorWithFacing = mirror;
    return formats::BuildVisualsTemplate(visuals);
}

formats::Bytes RuinBody(float halfWidth, float height, int32_t group, float motion,
                        bool gravity = true)
{
    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.halfWidth = halfWidth;
    body.bodyHeight = height;
    body.halfDepth = 0.3f;
    body.bounce = 0.0f;
    body.collisionGroup = group;
    body.motionFactor = motion;
    body.noGravity = !gravity;
    body.runSpeed = 0.0f;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;
    return formats::BuildPhysicsBody(body);
}

// Something that flies and strikes once: where it lands (or what it
// touches) it bursts with `impact`.
formats::EntityRecord Projectile(const char* puppet, const formats::AreaAttackRecord& impact,
                                 float launch, float lift, float flight, bool gravity = true)
{
    formats::SpearItemRecord item;
    item.version = 11;
    item.impact = impact;
    item.armingDelay = 0.0f;
    item.groundImpactMode = 2;
    item.stopPushOnGround = true;
    item.maxFlightTime = flight;
    item.impactOnContact = true;
    item.deathTime = 0.3f;
    item.launchSpeedMin = launch;
    item.launchSpeedMax = launch;
    item.verticalSpeedMin = lift;
    item.verticalSpeedMax = lift;
    formats::EntityRecord record =
        HostObject({{Ext::Visuals, RuinVisuals(puppet, 0.3f, true)},
                    {Ext::Physics, RuinBody(0.15f, 0.3f, kGroupProjectile, 1.0f, gravity)},
                    {kRuinSpearItem, formats::BuildSpearItemRecord(item)}},
                   40);
    return record;
}

// ---- The sentinel ---------------------------------------------------------------

// A pattern node with a position and a body.
formats::PatternNodeRecord PatternNode(int32_t kind, int32_t id, const char* name,
                                       formats::Bytes body, const Vector3& at = {},
                                       std::vector<formats::PatternNodeRecord> children = {})
{
    formats::PatternNodeRecord node;
    node.kind = kind;
    node.id = id;
    node.name = name;
    node.body = std::move(body);
    if (at.x != 0.0f || at.y != 0.0f || at.z != 0.0f)
    {
        node.properties.entries.push_back(
            formats::PatternPropertyEntry::Vector(PatternProperty::Position, at));
    }
    node.children = std::move(children);
    return node;
}

// The "Idle" timeline of a pattern lasting `seconds`: each listed node is
// switched on at its time (and stays on).
formats::PatternTimelineRecord RuinTimeline(float seconds,
                                            const std::vector<std::pair<int32_t, float>>& onAt)
{
    std::vector<formats::TrackKeyDesc<float>> weight;
    weight.push_back(formats::TrackKeyDesc<float>{0.0f, 1.0f, 1, 0.0f, 0.0f, 2});
    weight.push_back(formats::TrackKeyDesc<float>{seconds, 1.0f, 1, 0.0f, 0.0f, 2});
    formats::PatternTrackSetRecord root;
    root.tracks = {{PatternProperty::Weight, formats::KeyframeTrackWriter::Record(weight)}};
    formats::PatternTimelineRecord timeline;
    timeline.name = "Idle";
    timeline.version = 3;
    timeline.entries.emplace_back(1, std::move(root));
    for (const auto& [id, at] : onAt)
    {
        formats::PatternTrackSetRecord set;
        set.tracks = {{PatternProperty::Enabled,
                       at > 0.0f ? formats::StepBoolKeys({{0.0f, false}, {at, true}})
                                 : formats::StepBoolKeys({{0.0f, true}})}};
        timeline.entries.emplace_back(id, std::move(set));
    }
    return timeline;
}

formats::AttackPatternRecord PatternFile(formats::PatternNodeRecord root,
                                         formats::PatternTimelineRecord timeline)
{
    formats::AttackPatternRecord file;
    file.version = 3;
    root.kind = PatternKind::Root;
    root.id = 1;
    file.root = std::move(root);
    file.timelines.push_back(std::move(timeline));
    file.blocking = false;
    file.followCamera = false;
    return file;
}

formats::Bytes Strike(const formats::AreaAttackRecord& hit)
{
    return formats::BuildPatternAreaAttackBody(hit, true);
}

formats::Bytes PuppetBody(const char* puppet)
{
    formats::PatternPuppetBody body;
    body.version = 2;
    body.puppet = puppet;
    body.animation = "Idle";
    body.playMode = 0;
    body.visualMode = 1;
    return formats::BuildPatternPuppetBody(body);
}

// The beam: the lowered body sweeps every lane in front of it, the screen
// darkening at its edges while it burns.
formats::AttackPatternRecord LaneAttack()
{
    formats::AreaAttackRecord beam =
        Sweep(14.0f, 0.8f, Blow{kDamageEdge, 0.5f, 4.0f, true, 5.0f}, 2.0f, 3);
    beam.stopAtBlockers = false;
    beam.kind = 1;
    formats::PatternNodeRecord root;
    root.name = "LaneAttack";
    root.children = {
        PatternNode(PatternKind::Folder, 2, "Beam", {}, {},
                    {PatternNode(PatternKind::Puppet, 3, "BeamGlow",
                                 PuppetBody(kSentinelBeamPuppet), Vector3(-3.0f, 3.0f, 0.5f)),
                     PatternNode(PatternKind::AreaAttack, 4, "Sweep", Strike(beam)),
                     PatternNode(PatternKind::Vignette, 5, "Glare",
                                 formats::BuildPatternVignetteBody(0.55f, 0.5f, 0.6f))})};
    return PatternFile(root, RuinTimeline(1.6f, {{3, 0.0f}, {4, 0.6f}, {5, 0.0f}}));
}

// A rage: crystals rain over the court from above the warriors' heads, the
// colours flare and (late) the ground shakes under a shock that runs out
// from the sentinel.
formats::AttackPatternRecord Rage(bool late)
{
    const std::vector<std::pair<std::string, float>> crystal = {{kCrystalDropPath, 1.0f}};
    formats::PatternNodeRecord root;
    root.name = late ? "LateRage" : "EarlyRage";
    std::vector<formats::PatternNodeRecord> drops;
    const int32_t count = late ? 5 : 3;
    for (int32_t i = 0; i < count; ++i)
    {
        drops.push_back(PatternNode(
            PatternKind::SpawnEntity, 10 + i, "Crystal",
            formats::BuildPatternSpawnBody(crystal, true),
            Vector3(-3.0f - 2.5f * static_cast<float>(i), static_cast<float>((i * 2) % 8), 6.0f)));
    }
    root.children = {
        PatternNode(
            PatternKind::ColorGrading, 2, "Flare",
            formats::BuildPatternColorGradingBody("DATA:ColorGradingLUTs\\Dusk.colorgradinglut")),
        PatternNode(PatternKind::StaticTransform, 3, "Sky", {}, Vector3(0.0f, 0.0f, 0.0f), drops),
    };
    std::vector<std::pair<int32_t, float>> onAt = {{2, 0.0f}};
    for (int32_t i = 0; i < count; ++i)
    {
        onAt.emplace_back(10 + i, 0.3f + 0.25f * static_cast<float>(i));
    }
    if (late)
    {
        formats::AreaAttackRecord shock =
            SweepBothWays(12.0f, 0.6f, Blow{kDamageBlunt, 0.4f, 5.0f, true, 5.0f}, 0.6f, 3);
        shock.stopAtBlockers = false;
        root.children.push_back(
            PatternNode(PatternKind::Puppet, 4, "Quake", PuppetBody(kSentinelBeamPuppet)));
        root.children.push_back(PatternNode(PatternKind::AreaAttack, 5, "Shock", Strike(shock)));
        root.children.push_back(PatternNode(PatternKind::Vignette, 6, "Dark",
                                            formats::BuildPatternVignetteBody(0.5f, 0.5f, 0.7f)));
        onAt.insert(onAt.end(), {{4, 0.0f}, {5, 1.2f}, {6, 0.0f}});
    }
    return PatternFile(root, RuinTimeline(late ? 2.4f : 1.6f, onAt));
}

formats::EntityRecord Sentinel()
{
    formats::SentinelBossRecord sentinel;
    sentinel.version = 3;
    sentinel.bodyPuppet = kSentinelBodyPuppet;
    sentinel.firstFootPuppet = kSentinelFootPuppet;
    sentinel.secondFootPuppet = kSentinelFootPuppet;
    sentinel.health = 30.0f;
    sentinel.earlyRagePattern = kSentinelEarlyRagePath;
    sentinel.introTime = 4.0f;
    // Under the foot, and a shock that runs on ahead of it.
    sentinel.stompAttack = SweepBothWays(2.4f, 0.1f, Blow{kDamageBlunt, 0.5f, 4.0f, true, 4.0f});
    sentinel.stompAttack.stopAtBlockers = false;
    sentinel.deathTime = 6.0f;
    sentinel.laneAttackPattern = kSentinelLaneAttackPath;
    sentinel.shockAttack = Sweep(3.0f, 0.3f, Blow{kDamageBlunt, 0.3f, 3.0f}, 0.5f);
    sentinel.shockAttack.stopAtBlockers = false;
    sentinel.lateRagePattern = kSentinelLateRagePath;
    return BossEntity({kSentinelBoss, formats::BuildSentinelBossRecord(sentinel)},
                      BossHurtEvents());
}

// What falls on a warrior: it strikes where it lands.
formats::EntityRecord CrystalDrop()
{
    formats::AreaAttackRecord burst =
        SweepBothWays(1.4f, 0.1f, Blow{kDamagePoint, 0.4f, 3.0f, true, 3.0f}, 1.2f);
    burst.stopAtBlockers = false;
    return Projectile(kCrystalPuppet, burst, 0.0f, -2.0f, 4.0f);
}

// ---- The creatures of the ruin -----------------------------------------------------

// A bat: hovers beside a warrior, darts in and bites, flees when struck.
formats::EntityRecord RuinBat()
{
    formats::BatAIRecord bat;
    bat.version = 5;
    bat.flightHeight = 1.6f;
    bat.flightSpeed = 2.5f;
    bat.fastSpeed = 4.0f;
    bat.bodyHalfWidth = 0.35f;
    bat.bodyHeight = 0.5f;
    bat.bodyHalfDepth = 0.3f;
    bat.attackDuration = 0.6f;
    bat.strikeTime = 0.35f;
    bat.attack = SweepBothWays(1.2f, 0.1f, Blow{kDamageEdge, 0.2f, 1.5f}, 2.2f);
    bat.attack.stopAtBlockers = false;
    bat.hoverTime = 1.2f;
    bat.endsAtOnce = false;
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, RuinVisuals(kBatPuppet, 0.5f, true)},
        {Ext::Physics, RuinBody(0.35f, 0.5f, kGroupFlyer, 1.0f, false)},
        {Ext::Health, CreatureHealth(0.8f, true, true)},
        {kBatAI, formats::BuildBatAIRecord(bat)},
    };
    record.events = CreatureHurtEvents();
    record.kind = kKindEnemy;
    record.threatClass = 1;
    record.threatWeight = 1;
    record.relevanceMargin = 4.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 60;
    return record;
}

// A turret set in the wall: it charges and spits an ember down its lane,
// for ever; a few blows break it.
formats::EntityRecord RuinTurret()
{
    formats::TurretAIRecord turret;
    turret.version = 2;
    turret.facesRight = false;
    turret.chargeTime = 2.0f;
    turret.recoverTime = 0.6f;
    turret.projectile = kEmberBoltPath;
    turret.initialDelay = 1.0f;
    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, RuinVisuals(kTurretPuppet, 0.9f, false)},
        {Ext::Physics, RuinBody(0.5f, 1.4f, kGroupEnemy, 0.0f)},
        {Ext::Health, CreatureHealth(3.0f, true, true)},
        {kTurretAI, formats::BuildTurretAIRecord(turret)},
    };
    record.events = CreatureHurtEvents();
    record.kind = kKindEnemy;
    record.threatClass = 1;
    record.threatWeight = 1;
    record.relevanceMargin = 6.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 60;
    return record;
}

formats::EntityRecord EmberBolt()
{
    formats::AreaAttackRecord burn =
        SweepBothWays(0.8f, 0.05f, Blow{kDamagePoint, 0.3f, 2.5f}, 1.6f);
    burn.stopAtBlockers = true;
    // It flies level down the lane until it meets something or burns out.
    return Projectile(kEmberPuppet, burn, 8.0f, 0.0f, 2.0f, false);
}

// ---- The objects of the ruin -------------------------------------------------------

// The lever that starts the stone raft.
formats::EntityRecord RaftLever()
{
    formats::ContextTargetRecord target;
    target.version = 3;
    target.sameLaneOnly = false;
    target.promptHeight = 1.8f;
    target.startsLocked = false;
    target.reach = 1.6f;
    target.activationMode = 0;
    // Set in the bank's rock: no body that could fall.
    return HostObject({{Ext::Visuals, RuinVisuals(kLeverPuppet, 0.6f, false)},
                       {kRuinContextTarget, formats::BuildContextTargetBody(target)},
                       {kMovingChunkActivator, formats::BuildVersionOnlyRecord()}},
                      60);
}

// A warning shown to each warrior once, as they come near.
formats::EntityRecord LavaWarning()
{
    formats::NotificationAreaRecord area;
    area.version = 2;
    area.xRange = 3.0f;
    area.laneRange = 4.0f;
    area.style = 1;
    area.duration = 4.0f;
    area.text = kRuinWarningText;
    area.condition = 0;
    return LocalObject({{kNotificationArea, formats::BuildNotificationAreaRecord(area)}});
}

// A vent in the path that flares every few seconds.
formats::AttackPatternRecord FireVent()
{
    formats::AreaAttackRecord flame =
        SweepBothWays(1.6f, 0.4f, Blow{kDamagePoint, 0.3f, 2.0f, false}, 2.0f);
    flame.stopAtBlockers = false;
    formats::PatternNodeRecord root;
    root.name = "FireVent";
    root.children = {PatternNode(PatternKind::Puppet, 2, "Flame", PuppetBody(kSentinelBeamPuppet)),
                     PatternNode(PatternKind::AreaAttack, 3, "Burn", Strike(flame))};
    return PatternFile(root, RuinTimeline(3.0f, {{2, 1.8f}, {3, 2.2f}}));
}

formats::EntityRecord FireVentRunner()
{
    formats::AttackPatternRunnerRecord runner;
    runner.version = 3;
    runner.pattern = kFireVentPath;
    runner.timeline = "Idle";
    runner.repeat = true;
    return HostObject({{kPatternRunner, formats::BuildAttackPatternRunnerRecord(runner)}}, 20);
}

// ---- The chunks ----------------------------------------------------------------------

// The gate's flagstones go on a few columns left of where the camera stops,
// so that the ruin's first picture shows no end of the world's ground.
constexpr int32_t kGateRunIn = 4;

formats::ChunkFileRecord Gate()
{
    const int32_t width = 14 + kGateRunIn;
    const float in = kColumn * static_cast<float>(kGateRunIn);
    Placed placed = Starts(PlayerStartPath(), in + 3.0f);
    placed.push_back({kRuinBatPath, Vector3(in + 14.0f, 2.0f, 1.6f)});
    placed.push_back({kRuinBatPath, Vector3(in + 16.0f, 4.0f, 1.6f)});
    // In the back wall, aiming down the back lane.
    placed.push_back({kRuinTurretPath, Vector3(in + 25.0f, 6.0f, 0.0f)});
    placed.push_back({kFireVentRunnerPath, Vector3(in + 10.0f, 0.0f, 0.0f)});
    formats::ChunkFileRecord gate =
        Stretch(width, kStoneLane, placed, {formats::CameraBoundEvent(in - 1.0f, kCameraLeft)},
                kRuinLighting);
    gate.scene = SceneOf(
        placed, WithScenery({SceneLight(Vector3(in + 10.0f, 1.0f, 0.4f), 0xFFFF8030, 3.0f, 0.2f),
                             SceneSound(Vector3(in + 20.0f, 7.0f, 0.0f),
                                        "event:/players/shared/pl_shared_land_hard"),
                             SceneShaft(Vector3(in + 6.0f, 8.0f, 6.0f), 0x60FFA060, 7.0f)},
                            RuinGateScenery(kColumn * width, in)));
    return gate;
}

// The stone raft: a floor over the four lanes that waits for its lever
// (set in the rock at its near end), then carries the party over the
// lava to the far bank.
formats::ChunkFileRecord RuinRaft()
{
    return Floater(3, kStoneLane, kMovesRightOnce, kRuinLighting,
                   {{kRaftLeverPath, Vector3(-0.5f, 2.0f, 0.0f)}});
}

constexpr float kCourtCameraZoom = 0.77f;
constexpr float kCourtCameraHeight = 2.0f;
// The court goes on past where the camera stops, out of reach, so that the
// camera standing back at its end shows flagstones, not the world's edge.
constexpr int32_t kCourtRunOut = 6;

formats::ChunkFileRecord Crossing()
{
    const int32_t width = 18;
    // The warning before the lava.
    formats::ChunkFileRecord crossing = Stretch(
        width, kStoneLane, {{kLavaWarningPath, Vector3(4.0f, 2.0f, 0.0f)}}, {}, kRuinLighting);
    CutGap(crossing, kRuinGapColumn, kRuinGapWidth);
    Place(crossing, kRuinGapColumn, kRuinRaftChunk);
    // The sentinel may walk the crew back over the far bank: the camera
    // stands as over the court.
    crossing.cameraZoom = kCourtCameraZoom;
    crossing.cameraHeight = kCourtCameraHeight;
    // A warrior who falls into the lava comes back on the near bank.
    const float bank = kColumn * static_cast<float>(kRuinGapColumn) - 3.0f;
    crossing.events = {
        formats::TriggerEvent(1.0f, {Respawn({Vector3(bank, 2.0f, 0.0f), Vector3(bank, 4.0f, 0.0f),
                                              Vector3(bank, 0.0f, 0.0f)})})};
    return crossing;
}

formats::ChunkFileRecord Court()
{
    const int32_t width = 22;
    const float end = kColumn * width - 1.0f;
    const Vector3 sentinelAt(kRuinSentinelX, 3.0f, 0.0f);
    // The bats of the court never stop coming while the sentinel stands;
    // the fifth that falls raises the voyage's progress, and the sentinel
    // wakes after the camera has shown it.
    formats::NodeRecord bats =
        Wave({Spawn(kRuinBatPath, Vector3(end - 10.0f, 2.0f, 2.0f), 999, 1.0f, 2.5f, 1)}, 5,
             {Progress(1, {Pan(sentinelAt, kSentinelIntroPuppet, kSentinelNameText,
                               {Boss(kSentinelPath, sentinelAt, {EndLevel()})})})});
    formats::NodeRecord fight = Music(kBossMusic, {CameraLock(-1.0f, end, {bats, NeverEnd()})});
    Placed placed;
    placed.emplace_back(BossTriggerPath(), Vector3(kRuinSentinelX - 4.0f, 2.0f, 0.0f));
    formats::ChunkFileRecord court = Stretch(
        width + kCourtRunOut, kStoneLane, placed,
        {formats::TriggerEvent(6.0f, {fight}), formats::CameraBoundEvent(end, kCameraRight)},
        kRuinLighting);
    // The dressing stands where the camera goes, not in the run-out.
    court.scene = SceneOf(placed, RuinCourtScenery(kColumn * width));
    // Over the court the camera stands back and looks higher, so that the
    // sentinel's drum keeps below the players' panels and the crew's feet
    // above its bar.
    court.cameraZoom = kCourtCameraZoom;
    court.cameraHeight = kCourtCameraHeight;
    return court;
}

} // namespace

std::vector<EntityEntry> RuinEntities()
{
    return {
        {kSentinelPath, Sentinel()},       {kCrystalDropPath, CrystalDrop()},
        {kRuinBatPath, RuinBat()},         {kRuinTurretPath, RuinTurret()},
        {kEmberBoltPath, EmberBolt()},     {kRaftLeverPath, RaftLever()},
        {kLavaWarningPath, LavaWarning()}, {kFireVentRunnerPath, FireVentRunner()},
    };
}

std::vector<PatternEntry> RuinPatterns()
{
    return {{kSentinelLaneAttackPath, LaneAttack()},
            {kSentinelEarlyRagePath, Rage(false)},
            {kSentinelLateRagePath, Rage(true)},
            {kFireVentPath, FireVent()}};
}

std::vector<ChunkEntry> RuinChunks()
{
    return {{kRuinGateChunk, Gate()},
            {kRuinCrossingChunk, Crossing()},
            {kRuinRaftChunk, RuinRaft()},
            {kRuinCourtChunk, Court()}};
}

std::vector<DestinationEntry> RuinDestinations()
{
    formats::DestinationFileRecord ruin = Destination(
        {kRuinGateChunk, kRuinCrossingChunk, kRuinCourtChunk}, kRuinBackground, kEndCredits);
    ruin.nameText = kRuinNameText;
    ruin.arrivalText = kRuinArrivalText;
    ruin.progressBits = kRuinOpen;
    return {{kRuinDestination, ruin}};
}

std::vector<StringEntry> RuinStrings()
{
    return {{kRuinNameText, "The Ember Ruin"},
            {kRuinArrivalText, "The ground glows. Something vast is walking."},
            {kRuinMapTitleText, "The Ember Ruin"},
            {kRuinWarningText, "Mind the lava: pull the lever to bring the raft."},
            {kSentinelNameText, "The Sentinel"}};
}

} // namespace tools::sample
