// The frozen fjord: the voyage's second destination, a strand of ice and
// snow along black water, ending in the yeti's cave. It is on the overworld
// map once the shore is cleared, and the sea gate at home (which opens then)
// sails there.
//
//   The strand (first section)  goats graze on the ice and bolt when a
//                               warrior comes near; a spear lies in the
//                               snow to pick up and throw; at the god's
//                               shrine a fish laid down is an offering
//                               that the god answers with a treasure; a
//                               ram sleeps at the end of the strand, and
//                               a warrior may climb on and ride it until
//                               it has had enough and runs off.
//   The floes                   the ice breaks up: a raft shuttles back
//                               and forth over the first stretch of open
//                               water (a ping-pong moving chunk), a floe
//                               that sinks under a warrior's weight
//                               bridges the second; a goblin shaman blinks
//                               about on the far ice. Whoever falls in
//                               comes back on the ice before the water (a
//                               respawn node).
//   The yeti's cave             the camera swings over to the yeti as it
//                               breaks out of the ice wall and back; it
//                               fights with its two hands, and once it is
//                               beaten the current carries the party on to
//                               the ruin after a few seconds (a timed
//                               switch: the other route to the ruin is the
//                               map).
//
// The water plane lies under the whole fjord (its background).
#include "formats/CreatureWriters.h"
#include "formats/EnemyWriters.h"
#include "formats/ObjectWriters.h"
#include "tools/data/LevelMakers.h"
#include "tools/data/Models.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using formats::PatternKind;
using formats::PatternProperty;
using namespace levels;

constexpr uint8_t kYetiBoss = 216;

// An object the host puts in that a warrior on any machine may take over, to
// carry it or ride it: whoever holds it runs it and sends it.
formats::EntityRecord SharedObject(std::vector<formats::ExtensionRecord> extensions,
                                   int32_t priority)
{
    formats::EntityRecord record = HostObject(std::move(extensions), priority);
    record.replicationMode = kReplicatedShared;
    return record;
}
constexpr uint8_t kGrabObject = 17;
constexpr uint8_t kMountable = 20;
constexpr uint8_t kGod = 102;
constexpr uint8_t kFjordPickup = 22;
constexpr uint8_t kSpearItem = 201;
constexpr uint8_t kTeleportAI = 210;
constexpr uint8_t kGoatAI = 212;
constexpr uint8_t kSleepyAI = 218;
constexpr int32_t kGroupNone = 0;
// The end action that takes the destination a switch chose, else the map.
constexpr int32_t kSwitchOrMap = 3;
// The progress bit the god unlocks.
constexpr uint64_t kGodFlag = uint64_t{1} << 31;

constexpr const char* kLighting = "DATA:LightingSetups\\Fjord.lightingsetup";
constexpr const char* kCaveLighting = "DATA:LightingSetups\\IceCave.lightingsetup";
// Snow and sea ice, over the strand, the floes and the cave alike.
constexpr const char* kIceLane = "DATA:Lanes\\Ice.lane";

formats::Bytes Visuals(const char* puppet, float shadowWidth, bool mirror)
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

formats::Bytes FjordBody(float halfWidth, float height, int32_t group, float motion,
                         float run = 0.0f)
{
    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.halfWidth = halfWidth;
    body.bodyHeight = height;
    body.halfDepth = 0.3f;
    body.bounce = 0.0f;
    body.collisionGroup = group;
    body.motionFactor = motion;
    body.groundAcceleration = 30.0f;
    body.runSpeed = run;
    body.groundFriction = 4.0f;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;
    return formats::BuildPhysicsBody(body);
}

// ---- The yeti -------------------------------------------------------------------------

formats::PatternNodeRecord FjordPatternNode(int32_t kind, int32_t id, const char* name,
                                            formats::Bytes body, const Vector3& at = {})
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
    return node;
}

// A pattern that shows a puppet and strikes once at `strikeAt`, over
// `seconds`.
formats::AttackPatternRecord Blast(const char* name, const formats::AreaAttackRecord& hit,
                                   float seconds, float strikeAt)
{
    formats::PatternPuppetBody puppet;
    puppet.version = 2;
    puppet.puppet = kSnowBurstPuppet;
    puppet.animation = "Idle";
    puppet.playMode = 0;
    puppet.visualMode = 1;
    formats::AttackPatternRecord file;
    file.version = 3;
    file.root.kind = PatternKind::Root;
    file.root.id = 1;
    file.root.name = name;
    file.root.children = {
        FjordPatternNode(PatternKind::Puppet, 2, "Snow", formats::BuildPatternPuppetBody(puppet)),
        FjordPatternNode(PatternKind::AreaAttack, 3, "Hit",
                         formats::BuildPatternAreaAttackBody(hit, true))};
    std::vector<formats::TrackKeyDesc<float>> weight;
    weight.push_back(formats::TrackKeyDesc<float>{0.0f, 1.0f, 1, 0.0f, 0.0f, 2});
    weight.push_back(formats::TrackKeyDesc<float>{seconds, 1.0f, 1, 0.0f, 0.0f, 2});
    formats::PatternTrackSetRecord root;
    root.tracks = {{PatternProperty::Weight, formats::KeyframeTrackWriter::Record(weight)}};
    formats::PatternTrackSetRecord snow;
    snow.tracks = {{PatternProperty::Enabled, formats::StepBoolKeys({{0.0f, true}})}};
    formats::PatternTrackSetRecord strike;
    strike.tracks = {
        {PatternProperty::Enabled, formats::StepBoolKeys({{0.0f, false}, {strikeAt, true}})}};
    formats::PatternTimelineRecord timeline;
    timeline.name = "Idle";
    timeline.version = 3;
    timeline.entries.emplace_back(1, std::move(root));
    timeline.entries.emplace_back(2, std::move(snow));
    timeline.entries.emplace_back(3, std::move(strike));
    file.timelines.push_back(std::move(timeline));
    file.blocking = false;
    file.followCamera = false;
    return file;
}

formats::EntityRecord Yeti()
{
    formats::YetiBossRecord yeti;
    yeti.version = 15;
    yeti.handAttack = SweepBothWays(1.8f, 0.1f, Blow{kDamageBlunt, 0.3f, 5.0f, true, 5.0f}, 1.2f);
    yeti.handAttack.stopAtBlockers = false;
    yeti.introWait = 1.5f;
    yeti.breakoutTime = 1.5f;
    yeti.triggerRange = 3.0f;
    yeti.firstHandPuppet = kYetiRightHandPuppet;
    yeti.secondHandPuppet = kYetiLeftHandPuppet;
    yeti.health = 10.0f;
    yeti.handHits = 3;
    yeti.headPuppet = kYetiHeadPuppet;
    yeti.deathTime = 5.0f;
    yeti.slamPattern = kYetiSlamPath;
    yeti.bodyPuppet = kYetiBodyPuppet;
    yeti.shoutPattern = kYetiShoutPath;
    yeti.sweepPattern = kYetiSweepPath;
    yeti.minionTemplate = GruntPath();
    // Quicker and with more repeats phase by phase.
    yeti.timings = {{{0.9f, 0.8f, 2, 0.4f, 0.9f, 0.8f, 2.0f, 0.7f, 0.6f, 0.6f, 0.5f},
                     {0.8f, 0.7f, 3, 0.35f, 0.8f, 0.7f, 1.6f, 0.6f, 0.5f, 0.5f, 0.45f},
                     {0.7f, 0.6f, 4, 0.3f, 0.7f, 0.6f, 1.3f, 0.5f, 0.4f, 0.4f, 0.4f}}};
    yeti.minionSpacing = 12.0f;
    yeti.minionsPerPlayer = 1;
    yeti.headEntryTime = 2.0f;
    return BossEntity({kYetiBoss, formats::BuildYetiBossRecord(yeti)}, BossHurtEvents());
}

// ---- The creatures and objects of the fjord ------------------------------------------

// A goat: grazes until a warrior comes near, starts, and bolts off across
// the ice, butting whoever is in its way.
formats::EntityRecord Goat()
{
    formats::GoatAIRecord goat;
    goat.version = 9;
    goat.facesRight = false;
    goat.nearbyTrigger = true;
    goat.nearbyDistance = 3.0f;
    goat.startleTime = 0.6f;
    goat.charge = Sweep(0.8f, 0.05f, Blow{kDamageBlunt, 0.2f, 4.0f, true, 3.0f}, 1.0f);
    goat.attacks = true;
    goat.vanishes = false;
    goat.sameLaneOnly = false;
    goat.reverse = false;
    goat.bumpTrigger = true;
    formats::EntityRecord record =
        HostObject({{Ext::Visuals, Visuals(kGoatPuppet, 0.8f, true)},
                    {Ext::Physics, FjordBody(0.4f, 1.0f, kGroupEnemy, 1.0f, 5.0f)},
                    {Ext::CharacterController, VersionByte()},
                    {Ext::Health, CreatureHealth(2.0f, false, false)},
                    {kGoatAI, formats::BuildGoatAIRecord(goat)}},
                   50);
    record.events = CreatureHurtEvents();
    return record;
}

// A spear lying in the snow: a warrior picks it up and throws it; it flies
// straight and strikes what it meets.
formats::EntityRecord Spear()
{
    formats::GrabObjectRecord grab;
    grab.version = 11;
    grab.impact = Sweep(0.8f, 0.05f, Blow{kDamagePoint, 1.5f, 3.0f, true, 3.0f}, 1.4f);
    grab.throwSpeed = 9.0f;
    grab.strongThrowSpeed = 14.0f;
    grab.verticalThrowSpeed = 3.0f;
    grab.promptMode = 1;
    grab.impactDestroys = false;
    grab.impactWhenDead = false;
    formats::SpearItemRecord spear;
    spear.version = 11;
    spear.impact = grab.impact;
    spear.groundImpactMode = 0;
    spear.stopPushOnGround = true;
    // It lies in the snow until someone takes it: no flight runs out.
    spear.maxFlightTime = 100000.0f;
    // Its strong throw strikes what it meets (the grab's impact).
    spear.impactOnContact = false;
    spear.deathTime = 0.0f;
    return SharedObject({{Ext::Visuals, Visuals(kSpearPuppet, 0.8f, true)},
                         {Ext::Physics, FjordBody(0.5f, 0.3f, kGroupNone, 1.0f)},
                         {kGrabObject, formats::BuildGrabObjectRecord(grab)},
                         {kSpearItem, formats::BuildSpearItemRecord(spear)}},
                        40);
}

// A fish: picked up and laid before the god, an offering.
formats::EntityRecord Fish()
{
    formats::GrabObjectRecord grab;
    grab.version = 11;
    grab.impact = Sweep(0.5f, 0.05f, Blow{kDamageBlunt, 0.1f, 2.0f}, 0.8f);
    grab.promptMode = 1;
    grab.impactDestroys = false;
    // Shared, as an offering is: the god that takes it removes it on every
    // machine.
    return SharedObject({{Ext::Visuals, Visuals(kFishPuppet, 0.5f, true)},
                         {Ext::Physics, FjordBody(0.3f, 0.3f, kGroupNone, 1.0f)},
                         {kGrabObject, formats::BuildGrabObjectRecord(grab)}},
                        40);
}

// The god's gift: what the god pays out reaches no one warrior, so it is a
// treasure, counted for the whole party.
formats::EntityRecord GodGift()
{
    formats::PickupRecord gift;
    gift.version = 4;
    gift.lifetime = 30.0f;
    gift.blinkTime = 2.0f;
    gift.treasureValue = 3;
    return HostObject({{Ext::Visuals, Visuals("DATA:Puppets\\Items\\Treasure.puppet", 0.4f, false)},
                       {Ext::Physics, FjordBody(0.2f, 0.4f, kGroupNone, 0.3f)},
                       {kFjordPickup, formats::BuildPickupRecord(gift)}},
                      30);
}

// The god's shrine: it takes a fish laid before it and answers with a
// treasure for the party.
formats::EntityRecord Shrine()
{
    formats::GodRecord god;
    god.version = 6;
    god.godIndex = 0;
    god.progressFlag = kGodFlag;
    god.offerings = {kFishPath};
    god.reward = kGodGiftPath;
    return HostObject({{Ext::Visuals, Visuals(kShrinePuppet, 1.6f, false)},
                       {Ext::Physics, FjordBody(0.7f, 2.2f, kGroupNone, 0.0f)},
                       {kGod, formats::BuildGodRecord(god)}},
                      60);
}

// The ram: asleep until a warrior climbs on; it carries its rider twice,
// then runs off.
formats::EntityRecord Ram()
{
    formats::MountableObjectRecord mount;
    mount.version = 3;
    mount.riderOffsetX = -0.1f;
    mount.riderOffsetZ = 0.7f;
    mount.maxRides = 2;
    formats::SleepyAIRecord sleepy;
    sleepy.version = 3;
    sleepy.sleepDelay = 6.0f;
    formats::EntityRecord record =
        SharedObject({{Ext::Visuals, Visuals(kRamPuppet, 1.2f, true)},
                      {Ext::Physics, FjordBody(0.6f, 1.1f, kGroupEnemy, 1.0f, 5.5f)},
                      {Ext::CharacterController, VersionByte()},
                      {Ext::Health, CreatureHealth(10.0f, false, false)},
                      {kMountable, formats::BuildMountableObjectRecord(mount)},
                      {kSleepyAI, formats::BuildSleepyAIRecord(sleepy)}},
                     60);
    record.kind = kKindObject;
    return record;
}

// The goblin shaman: fights as a grunt does, and blinks away when pressed.
formats::EntityRecord Shaman()
{
    formats::TeleportAIRecord ai;
    ai.version = 1;
    ai.engageRange = 6.0f;
    return SoldierWithAI("DATA:Puppets\\Enemies\\LootGoblin.puppet", kTeleportAI,
                         formats::BuildTeleportAIRecord(ai));
}

// The sea gate at home: it opens by itself once the shore is cleared (the
// players' progress holds the fjord's bit) and sails the party to the
// fjord.
formats::EntityRecord SeaGate()
{
    formats::SwitchDestinationRecord gate;
    gate.version = 13;
    gate.destinations = {{kFjordDestination, 1.0f}};
    gate.activateDelay = 1.0f;
    gate.progressFlag = kFjordOpen;
    gate.maskSelector = true;
    gate.unlockTime = 1.0f;
    gate.progressChange = 1;
    formats::ContextTargetRecord target;
    target.version = 3;
    target.sameLaneOnly = true;
    target.promptHeight = 2.6f;
    target.startsLocked = false;
    target.reach = 1.3f;
    target.activationMode = 0;
    return HostObject({{Ext::Visuals, Visuals("DATA:Puppets\\Props\\KeyDoor.puppet", 1.6f, false)},
                       {Ext::Physics, FjordBody(0.6f, 2.4f, kGroupNone, 0.0f)},
                       {103, formats::BuildContextTargetBody(target)},
                       {111, formats::BuildSwitchDestinationRecord(gate)}},
                      60);
}

// ---- The chunks -------------------------------------------------------------------------

formats::ChunkFileRecord Strand()
{
    const int32_t width = 18 + kRunInColumns;
    const float in = kColumn * static_cast<float>(kRunInColumns);
    Placed placed = Starts(PlayerStartPath(), 3.0f);
    // The goats and the fish lie whole in the picture or out of it, never
    // cut by its edge, on landing and once the crew has walked on a few
    // steps towards the goats.
    placed.push_back({kGoatPath, Vector3(15.5f, 4.0f, 0.0f)});
    placed.push_back({kGoatPath, Vector3(17.0f, 6.0f, 0.0f)});
    placed.push_back({kSpearPath, Vector3(7.0f, 2.0f, 0.3f)});
    placed.push_back({kFishPath, Vector3(11.0f, 2.0f, 0.3f)});
    const float shrine = 22.5f;
    placed.push_back({kShrinePath, Vector3(shrine, 0.0f, 0.0f)});
    placed.push_back({kRamPath, Vector3(28.0f, 2.0f, 0.0f)});
    MoveAlong(placed, in);
    formats::ChunkFileRecord strand = Stretch(
        width, kIceLane, placed, {formats::CameraBoundEvent(in - 1.0f, kCameraLeft)}, kLighting);
    strand.scene = SceneOf(
        placed, WithScenery({SceneLight(Vector3(in + shrine, 0.5f, 2.0f), 0xFFA0C8FF, 3.0f, 0.2f),
                             SceneSound(Vector3(in + 10.0f, 7.0f, 0.0f), kSnowWindSound),
                             ScenePuppet(Vector3(in + 30.0f, 9.0f, 0.0f), kSnowBurstPuppet)},
                            FjordStrandScenery(kColumn * width, in + shrine)));
    return strand;
}

// The raft: shuttles back and forth over the first stretch of water.
formats::ChunkFileRecord Raft()
{
    formats::ChunkFileRecord raft = Floater(2, "DATA:Lanes\\Deck.lane", kPingPong, kLighting);
    raft.maxSpeed = 2.5f;
    // Its timbers creak the louder the faster it goes.
    raft.soundCue = kRaftCreakSound;
    raft.soundCueOffset = Vector3(1.0f, 0.0f, 0.5f);
    return raft;
}

// The floe: bridges the second stretch, and sinks a while after a warrior
// steps on it, rising again later.
formats::ChunkFileRecord Floe()
{
    formats::ChunkFileRecord floe = Floater(2, kIceLane, kSinks, kLighting);
    floe.sinkDelay = 2.5f;
    floe.resurfaceDelay = 3.0f;
    floe.allPlayersAboard = 0;
    return floe;
}

formats::ChunkFileRecord Floes()
{
    const int32_t width = 24;
    Placed placed;
    placed.push_back({kShamanPath, Vector3(40.0f, 4.0f, 0.0f)});
    formats::ChunkFileRecord floes = Stretch(width, kIceLane, placed, {}, kLighting);
    CutGap(floes, kFjordRaftGapColumn, kFjordRaftGapWidth);
    Place(floes, kFjordRaftGapColumn, kFjordRaftChunk);
    CutGap(floes, kFjordFloeColumn, 2);
    Place(floes, kFjordFloeColumn, kFjordFloeChunk);
    const float bank = kColumn * static_cast<float>(kFjordRaftGapColumn) - 3.0f;
    floes.events = {
        formats::TriggerEvent(1.0f, {Respawn({Vector3(bank, 2.0f, 0.0f), Vector3(bank, 4.0f, 0.0f),
                                              Vector3(bank, 0.0f, 0.0f)})})};
    return floes;
}

// The yeti towers over the back lane, its fists up to 8 m above the ice:
// the camera stands back and higher over the cave than over the crew
// elsewhere, and its swing over to the yeti does too, so that the yeti's
// head and fists stay in the picture with the crew's feet.
constexpr float kCaveCameraZoom = 0.53f;
constexpr float kCaveCameraHeight = 4.3f;
constexpr float kYetiPanHeight = 3.5f;
// The ice goes on past where the camera stops, out of reach, so that the
// camera standing back at the cave's end shows ice, not the world's edge.
constexpr int32_t kCaveRunOut = 8;

formats::ChunkFileRecord Cave()
{
    const int32_t width = kFjordCaveWidth;
    const float end = kColumn * width - 1.0f;
    const Vector3 yetiAt(kFjordYetiX, 8.0f, 0.0f);
    formats::NodeRecord fight = Music(
        kBossMusic,
        {CameraLock(
            -1.0f, end,
            {Pan(Vector3(kFjordYetiX, 6.0f, kYetiPanHeight), kYetiIntroPuppet, kYetiNameText,
                 {Boss(kYetiPath, yetiAt, {Timer(3.0f, {SwitchTo({{kRuinDestination, 1.0f}})})})},
                 kCaveCameraZoom)})});
    Placed placed;
    placed.emplace_back(BossTriggerPath(), Vector3(kFjordYetiX, 2.0f, 0.0f));
    // The yeti's hoard: a treasure on the ice past the yeti, where the
    // camera stands while the crew fights it, which the crew carries on with
    // it when the current takes them to the ruin (a treasure left lying in
    // view is a persistent object).
    placed.emplace_back(TreasurePath(), Vector3(kFjordYetiX + 5.0f, 0.0f, 0.5f));
    formats::ChunkFileRecord cave = Stretch(
        width + kCaveRunOut, kIceLane, placed,
        {formats::TriggerEvent(4.0f, {fight}), formats::CameraBoundEvent(end, kCameraRight)},
        kCaveLighting);
    // The yeti waits behind the back lane, out of the crew's reach: a shelf
    // of ice (a lane no warrior walks) runs there for it to stand on, where
    // the sea would show dark between the lanes and the snowfields.
    cave.FillLanes(4, 4, 0);
    // Before the crew, the ice goes on out of reach over the lanes no
    // warrior walks and then as a shelf of sea ice towards the camera.
    cave.FillLanes(-2, -1, 0);
    cave.scene = SceneOf(placed, {SceneModel(kIceShelfModel, Vector3())});
    cave.cameraZoom = kCaveCameraZoom;
    cave.cameraHeight = kCaveCameraHeight;
    return cave;
}

} // namespace

std::vector<EntityEntry> FjordEntities()
{
    return {
        {kYetiPath, Yeti()},     {kGoatPath, Goat()},       {kSpearPath, Spear()},
        {kFishPath, Fish()},     {kShrinePath, Shrine()},   {kRamPath, Ram()},
        {kShamanPath, Shaman()}, {kSeaGatePath, SeaGate()}, {kGodGiftPath, GodGift()},
    };
}

std::vector<PatternEntry> FjordPatterns()
{
    formats::AreaAttackRecord slam =
        SweepBothWays(2.5f, 0.15f, Blow{kDamageBlunt, 0.3f, 5.0f, true, 5.0f}, 1.0f, 1);
    slam.stopAtBlockers = false;
    formats::AreaAttackRecord sweep =
        Sweep(16.0f, 0.8f, Blow{kDamageBlunt, 0.25f, 4.0f, true, 4.0f}, 0.8f);
    sweep.stopAtBlockers = false;
    formats::AreaAttackRecord shout =
        SweepBothWays(6.0f, 0.5f, Blow{kDamageBlunt, 0.0f, 7.0f, true, 3.0f}, 2.0f, 3);
    shout.stopAtBlockers = false;
    return {{kYetiSlamPath, Blast("Slam", slam, 0.6f, 0.1f)},
            {kYetiSweepPath, Blast("Sweep", sweep, 1.0f, 0.1f)},
            {kYetiShoutPath, Blast("Shout", shout, 1.2f, 0.4f)}};
}

std::vector<ChunkEntry> FjordChunks()
{
    return {{kFjordStrandChunk, Strand()},
            {kFjordFloesChunk, Floes()},
            {kFjordRaftChunk, Raft()},
            {kFjordFloeChunk, Floe()},
            {kFjordCaveChunk, Cave()}};
}

std::vector<DestinationEntry> FjordDestinations()
{
    formats::DestinationFileRecord fjord = Destination(
        {kFjordStrandChunk, kFjordFloesChunk, kFjordCaveChunk}, kFjordBackground, kSwitchOrMap);
    fjord.nameText = kFjordNameText;
    fjord.arrivalText = kFjordArrivalText;
    // Beaten, it opens the ruin on the map.
    fjord.progressBits = kRuinOpen;
    return {{kFjordDestination, fjord}};
}

std::vector<StringEntry> FjordStrings()
{
    return {{kFjordNameText, "The Frozen Fjord"},
            {kFjordArrivalText, "The ice groans. Far off, something roars."},
            {kFjordMapTitleText, "The Frozen Fjord"},
            {kYetiNameText, "The Yeti"}};
}

} // namespace tools::sample
