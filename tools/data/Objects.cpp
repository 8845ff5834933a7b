// The things in a level that are neither warriors nor foes, and the goblin
// that runs off with the loot:
//
//   Pickups      a coin (the one the goblin and the chest spill), a haunch
//                that heals, a key, and a treasure a warrior carries home
//   The chest    falls, waits for a warrior, opens and spills coins
//   The stores   a smith (weapons, helmets, trinkets) and a brewer (the
//                draughts), each offering what the tables sell
//   The door     locked: a key opens it, and it leads on to the voyage
//   The fire     a signal fire that flares while a warrior stands by
//   The rack     shows every treasure brought home this voyage
//   The goblin   waits, flees when hit, drops a coin for every few blows
//                and vanishes after a while
//
//   Home's own  an upgrade statue (the upgrade pane), a trophy wall (the
//                achievements) and a treasure-o-matic that trades a
//                treasure for coins
//
// Home holds the stores, the rack and the door; the shore's landing the
// pickups, the chest, the fire and the goblin (Levels.cpp).
#include "formats/CreatureWriters.h"
#include "formats/ObjectWriters.h"
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

// Extension types of the objects' records.
constexpr uint8_t kObjectsGrabObject = 17;
constexpr uint8_t kPickup = 22;
constexpr uint8_t kTreasureChest = 101;
constexpr uint8_t kValkStone = 5;
constexpr uint8_t kContextTarget = 103;
constexpr uint8_t kReactiveProp = 106;
constexpr uint8_t kTreasureInfo = 107;
constexpr uint8_t kBoatTreasureDisplay = 108;
constexpr uint8_t kStore = 109;
constexpr uint8_t kSwitchDestination = 111;
constexpr uint8_t kTreasureOMatic = 112;
constexpr uint8_t kPersistentObject = 113;
constexpr uint8_t kDifficultyWall = 114;
constexpr uint8_t kLootGoblinAI = 214;

constexpr int32_t kPoolHealth = 1;
// The event a treasure fires when it is counted.
constexpr int32_t kTreasureCollected = 200;
// Nothing collides with it but the floor: warriors walk through an object,
// and blows pass it by.
constexpr int32_t kObjectsGroupNone = 0;
constexpr uint8_t kStoreEquipment = 0;
constexpr uint8_t kStoreUpgrades = 1;
constexpr uint8_t kStoreConsumables = 2;
constexpr uint8_t kStoreAchievements = 3;

formats::Bytes ObjectVisuals(const char* puppet, float shadowWidth)
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = puppet;
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = shadowWidth;
    visuals.shadowFadeHeight = 3.0f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();
    visuals.mirrorWithFacing = false;
    return formats::BuildVisualsTemplate(visuals);
}

// A body that rests where it lands and is never pushed about.
// `settles`: a movable body that falls until it lands and then stands as an
// immovable one would.
formats::Bytes ObjectBody(float halfWidth, float height, bool immovable, float bounce = 0.0f,
                          bool settles = false)
{
    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.halfWidth = halfWidth;
    body.bodyHeight = height;
    body.halfDepth = 0.3f;
    body.bounce = bounce;
    body.collisionGroup = kObjectsGroupNone;
    body.runSpeed = 0.0f;
    body.motionFactor = immovable ? 0.0f : 1.0f;
    body.stopsOnLanding = settles;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;
    // A standing body brakes at a few times its friction: light enough
    // that a pickup's pull toward a warrior overcomes it, so that spilled
    // coins slide a little before they stop.
    body.groundFriction = 2.0f;
    return formats::BuildPhysicsBody(body);
}

// Who must stand at a target and press before it is used.
constexpr int32_t kAnyPlayer = 0;
constexpr int32_t kObjectsAllPlayers = 2;

formats::Bytes Target(bool locked, float reach = 1.5f, float promptHeight = 2.0f,
                      int32_t activation = kAnyPlayer)
{
    formats::ContextTargetRecord target;
    target.version = 3;
    target.sameLaneOnly = true;
    target.promptHeight = promptHeight;
    target.startsLocked = locked;
    target.reach = reach;
    target.activationMode = activation;
    return formats::BuildContextTargetBody(target);
}

// ---- Pickups ---------------------------------------------------------------------

// Taken by touch; the host decides who took it and every machine pays its
// own players.
formats::EntityRecord Pickup(const char* puppet, const formats::PickupRecord& pickup,
                             float lifetime)
{
    formats::PickupRecord record = pickup;
    record.version = 4;
    record.lifetime = lifetime;
    record.blinkTime = 2.0f;
    formats::EventContainerWriter events(6);
    formats::EntityRecord entity = HostObject({{Ext::Visuals, ObjectVisuals(puppet, 0.4f)},
                                               {Ext::Physics, ObjectBody(0.2f, 0.4f, false, 0.3f)},
                                               {kPickup, formats::BuildPickupRecord(record)}},
                                              30);
    entity.events = events.Build();
    return entity;
}

formats::EntityRecord ObjectsCoin()
{
    formats::PickupRecord coin;
    coin.coins = 1;
    // Spilled coins fly to the nearest warrior once they have settled.
    coin.pickupDelay = 0.4f;
    coin.attractStrength = 40.0f;
    coin.attractRadius = 2.5f;
    coin.pickupRadius = 0.5f;
    return Pickup("DATA:Puppets\\Items\\Coin.puppet", coin, 12.0f);
}

formats::EntityRecord ObjectsHaunch()
{
    formats::PickupRecord haunch;
    formats::DamageEntryRecord heal;
    heal.type = kPoolHealth;
    heal.mode = 0;
    // Straight into the health pool, not a kind of damage: a plus heals.
    heal.amount = 1.0f;
    haunch.effects = {heal};
    return Pickup("DATA:Puppets\\Items\\Haunch.puppet", haunch, 30.0f);
}

// A crate of berserker draughts: as many as a warrior can carry at once.
formats::EntityRecord DraughtCrate()
{
    formats::PickupRecord crate;
    crate.consumable = "DATA:CONSUMABLES\\SUPER.CONSUMABLE";
    crate.consumableCount = 4;
    return Pickup("DATA:Puppets\\Items\\Draught.puppet", crate, 600.0f);
}

formats::EntityRecord ObjectsKeyPickup()
{
    formats::PickupRecord key;
    key.consumable = "DATA:CONSUMABLES\\KEY.CONSUMABLE";
    key.consumableCount = 1;
    // A key waits for whoever wants it.
    return Pickup("DATA:Puppets\\Items\\KeyPickup.puppet", key, 600.0f);
}

// A treasure: carried (it is a grabbable object) to a hoard floor, where it
// is counted: the landing stage on the shore, the floor in front of the
// treasure rack at home. One still uncounted when its destination ends goes
// with the party into the next (the persistent-object marker), in the hands
// of whoever held it.
formats::EntityRecord TreasureItem()
{
    formats::GrabObjectRecord grab;
    grab.version = 11;
    grab.impact = Sweep(0.6f, 0.05f, Blow{kDamageBlunt, 0.3f, 3.0f}, 1.0f);
    grab.impactDestroys = false;
    grab.impactWhenDead = false;
    formats::TreasureInfoRecord info;
    info.version = 5;
    info.firstFile = "";
    info.name = kTreasureNameText;
    info.description = kTreasureDescriptionText;
    info.value = 2;
    info.secondFile = "";
    info.showInfo = true;
    formats::EventContainerWriter events(6);
    // Counted: a glint of sound where it rests.
    events.Event(kTreasureCollected, {Sound3D("event:/players/shared/pl_shared_critical")});
    formats::EntityRecord record = LocalObject({
        {Ext::Visuals, ObjectVisuals("DATA:Puppets\\Items\\Treasure.puppet", 0.6f)},
        {Ext::Physics, ObjectBody(0.3f, 0.6f, false, 0.1f)},
        {kObjectsGrabObject, formats::BuildGrabObjectRecord(grab)},
        {kTreasureInfo, formats::BuildTreasureInfoRecord(info)},
        {kPersistentObject, formats::BuildVersionOnlyRecord()},
    });
    record.events = events.Build();
    return record;
}

// ---- The chest -------------------------------------------------------------------

formats::EntityRecord ObjectsChest(std::vector<uint8_t> drop)
{
    formats::TreasureChestRecord chest;
    chest.version = 7;
    chest.dropGroup = formats::SpawnGroupRecord(drop);
    chest.openDelay = 0.3f;
    chest.removeDelay = 1.5f;
    return HostObject({{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\Chest.puppet", 1.0f)},
                       // Set down from above, it lands with a thud.
                       {Ext::Physics, ObjectBody(0.45f, 0.8f, false, 0.0f, true)},
                       {kContextTarget, Target(false, 1.2f, 1.4f)},
                       {kTreasureChest, formats::BuildTreasureChestRecord(chest)}},
                      60);
}

// The treasure coffer: a chest heavy enough that it opens only once every
// warrior stands at it and has pressed, each waiting ready for the others.
formats::EntityRecord Coffer()
{
    formats::TreasureChestRecord chest;
    chest.version = 7;
    chest.dropGroup = formats::SpawnGroupRecord(formats::EntityNodeRecord(CoinPath(), 9));
    chest.openDelay = 0.3f;
    chest.removeDelay = 1.5f;
    // Wide enough for the whole crew to stand at it in one lane.
    return HostObject({{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\Chest.puppet", 1.4f)},
                       {Ext::Physics, ObjectBody(0.6f, 0.8f, false, 0.0f, true)},
                       {kContextTarget, Target(false, 2.5f, 1.4f, kObjectsAllPlayers)},
                       {kTreasureChest, formats::BuildTreasureChestRecord(chest)}},
                      60);
}

// ---- The valk stone --------------------------------------------------------------

// A standing stone where the fallen may come back while it is lit. Nothing
// lights it yet: it stands as a landmark.
formats::EntityRecord ValkStone()
{
    return LocalObject(
        {{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\UpgradeStatue.puppet", 1.2f)},
         {Ext::Physics, ObjectBody(0.5f, 2.0f, true)},
         {kValkStone, formats::BuildVersionOnlyRecord()}});
}

// ---- The stores ----------------------------------------------------------------

formats::EntityRecord Store(uint8_t kind, int32_t name, const char* puppet)
{
    formats::StoreRecord store;
    store.version = 8;
    store.kind = kind;
    store.nameStringId = name;
    if (kind == kStoreEquipment)
    {
        for (const EquipmentEntry& item : Equipment())
        {
            if (item.record.storeFlag != 0)
            {
                store.equipment.push_back(item.path);
            }
        }
    }
    else if (kind == kStoreConsumables)
    {
        for (const ConsumableEntry& item : Consumables())
        {
            if (item.record.storeFlag != 0)
            {
                store.consumables.push_back(item.path);
            }
        }
    }
    return LocalObject({{Ext::Visuals, ObjectVisuals(puppet, 2.0f)},
                        {Ext::Physics, ObjectBody(0.8f, 2.0f, true)},
                        {kContextTarget, Target(false, 1.5f, 2.4f)},
                        {kStore, formats::BuildStoreRecord(store)}});
}

// What a treasure fetches at the treasure-o-matic, and how long the machine
// rests between two trades.
constexpr int32_t kTreasureOMaticCoins = 60;
constexpr float kTreasureOMaticCooldown = 1.0f;

formats::EntityRecord ObjectsTreasureOMatic()
{
    return LocalObject(
        {{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\TreasureOMatic.puppet", 2.0f)},
         {Ext::Physics, ObjectBody(0.8f, 2.0f, true)},
         {kContextTarget, Target(false, 1.5f, 2.4f)},
         {kTreasureOMatic,
          formats::BuildTreasureOMaticRecord(kTreasureOMaticCoins, kTreasureOMaticCooldown)}});
}

// Home's wall of the five zones, a low rack of shields: it shows which the
// crew has won, and once all five are won on the plain road a warrior who
// uses it turns the voyage to the hard road and back. Every machine runs its
// own.
formats::EntityRecord ObjectsDifficultyWall()
{
    return LocalObject(
        {{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\DifficultyWall.puppet", 2.2f)},
         {Ext::Physics, ObjectBody(0.9f, 1.3f, true)},
         {kContextTarget, Target(false, 1.5f, 1.6f)},
         {kDifficultyWall, VersionByte()}});
}

// ---- The door ------------------------------------------------------------------

formats::EntityRecord ObjectsKeyDoor()
{
    formats::SwitchDestinationRecord door;
    door.version = 13;
    door.destinations = {{kShoreDestination, 1.0f}};
    door.activateDelay = 1.0f;
    door.progressFlag = 0;
    door.maskSelector = true;
    door.unlockTime = 0.0f;
    door.progressChange = 1;
    formats::EventContainerWriter events(6);
    // Knocked on without a key.
    events.Event(Event::NoKey, {Sound3D("event:/players/shared/pl_shared_block")});
    formats::EntityRecord record =
        HostObject({{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\KeyDoor.puppet", 1.6f)},
                    {Ext::Physics, ObjectBody(0.6f, 2.4f, true)},
                    {kContextTarget, Target(true, 1.3f, 2.6f)},
                    {kSwitchDestination, formats::BuildSwitchDestinationRecord(door)}},
                   60);
    record.events = events.Build();
    return record;
}

// ---- The signal fire -----------------------------------------------------------

formats::EntityRecord ObjectsSignalFire()
{
    formats::ReactivePropRecord fire;
    fire.version = 7;
    fire.triggerRangeX = 1.5f;
    fire.triggerLaneRange = 1.0f;
    fire.activateTime = 0.4f;
    fire.activeTime = 1.5f;
    fire.deactivateTime = 0.6f;
    fire.activationAnimation = "ReactiveActivate";
    fire.hasAttack = false;
    fire.attack = Sweep(0.5f, 0.01f, Blow{kDamageBlunt, 0.0f, 0.0f});
    fire.triggeredByTriggerEntities = false;
    return LocalObject(
        {{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\SignalFire.puppet", 1.0f)},
         {Ext::Physics, ObjectBody(0.4f, 1.2f, true)},
         {kReactiveProp, formats::BuildReactivePropRecord(fire)}});
}

// ---- The treasure rack -----------------------------------------------------------

formats::EntityRecord ObjectsTreasureRack()
{
    // Three shelves of four, in the rack's own frame (x along it, z up).
    std::vector<formats::Point3> points;
    for (int32_t shelf = 0; shelf < 3; ++shelf)
    {
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            points.push_back(formats::Point3{-0.9f + 0.6f * static_cast<float>(slot), 0.0f,
                                             0.5f + 0.6f * static_cast<float>(shelf)});
        }
    }
    return LocalObject(
        {{Ext::Visuals, ObjectVisuals("DATA:Puppets\\Props\\TreasureRack.puppet", 2.2f)},
         {Ext::Physics, ObjectBody(1.1f, 2.2f, true)},
         {kBoatTreasureDisplay, formats::BuildBoatTreasureDisplayRecord(points)}});
}

// ---- The loot goblin -----------------------------------------------------------

formats::EntityRecord LootGoblin()
{
    formats::VisualsTemplateRecord visuals;
    visuals.version = 15;
    visuals.puppet = "DATA:Puppets\\Enemies\\LootGoblin.puppet";
    visuals.shadowSprite = "DATA:Textures\\Sprites\\Shadow.png";
    visuals.shadowWidth = 0.9f;
    visuals.ragdollMode = 0;
    visuals.physics = formats::EmptyRagdollRecord();
    visuals.mirrorWithFacing = true;

    formats::PhysicsBodyRecord body;
    body.version = 21;
    body.halfWidth = 0.3f;
    body.bodyHeight = 1.1f;
    body.halfDepth = 0.3f;
    body.bounce = 0.0f;
    body.collisionGroup = kGroupEnemy;
    body.groundAcceleration = 40.0f;
    body.runSpeed = 4.2f;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;

    formats::HealthRecord health;
    health.version = 25;
    health.baseHealth = 4.0f;
    // Light on its feet: every blow makes it stagger.
    health.baseStamina = 0.5f;
    health.knockDownLayTime = 0.5f;
    health.invulnerableWhileDown = true;
    health.showHealthBar = true;
    health.weightClass = 1;
    health.hitReactionTime = 0.25f;
    health.deathTime = 1.0f;
    health.areaAttack = Sweep(0.5f, 0.01f, Blow{kDamageBlunt, 0.0f, 0.0f});

    formats::LootGoblinRecord goblin;
    goblin.version = 5;
    // A coin for every half of a blow.
    goblin.healthPerDrop = 0.3f;
    goblin.coinsPerDrop = 2;
    goblin.waitTime = 4.0f;
    goblin.fleeDuration = 10.0f;
    goblin.teleportDuration = 1.5f;
    goblin.retargetInterval = 1.0f;

    formats::EventContainerWriter events(6);
    events.Event(Event::Hurt,
                 {Sound3D("event:/players/shared/pl_shared_hurt"), Flash(1.0f, 0.9f, 0.3f, 0.15f)});

    formats::EntityRecord record;
    record.version = 7;
    record.extensions = {
        {Ext::Visuals, formats::BuildVisualsTemplate(visuals)},
        {Ext::Physics, formats::BuildPhysicsBody(body)},
        {Ext::CharacterController, VersionByte()},
        {Ext::Health, formats::BuildHealthRecord(health)},
        {kLootGoblinAI, formats::BuildLootGoblinRecord(goblin)},
    };
    record.events = events.Build();
    record.kind = kKindEnemy;
    // It threatens nobody: the waves and the music pay it no heed.
    record.threatClass = 0;
    record.threatWeight = 0;
    record.relevanceMargin = 4.0f;
    record.replicationMode = kReplicatedFixedOwner;
    record.replicationPriority = 80;
    return record;
}

} // namespace

const char* CoinPath()
{
    // The coin the game code spills by this name.
    return "DATA:Entities\\Items\\COIN_SMALL.ENTITY";
}
const char* HaunchPath()
{
    return "DATA:Entities\\Items\\Haunch.entity";
}
const char* KeyPickupPath()
{
    return "DATA:Entities\\Items\\Key.entity";
}
const char* TreasurePath()
{
    return "DATA:Entities\\Items\\Treasure.entity";
}
const char* ChestPath()
{
    return "DATA:Entities\\Objects\\Chest.entity";
}
const char* GearChestPath()
{
    return "DATA:Entities\\Objects\\GearChest.entity";
}
const char* CofferPath()
{
    return "DATA:Entities\\Objects\\Coffer.entity";
}
const char* ValkStonePath()
{
    return "DATA:Entities\\Objects\\ValkStone.entity";
}
const char* DraughtCratePath()
{
    return "DATA:Entities\\Items\\DraughtCrate.entity";
}
const char* SmithPath()
{
    return "DATA:Entities\\Objects\\Smith.entity";
}
const char* BrewerPath()
{
    return "DATA:Entities\\Objects\\Brewer.entity";
}
const char* KeyDoorPath()
{
    return "DATA:Entities\\Objects\\KeyDoor.entity";
}
const char* SignalFirePath()
{
    return "DATA:Entities\\Objects\\SignalFire.entity";
}
const char* TreasureRackPath()
{
    return "DATA:Entities\\Objects\\TreasureRack.entity";
}
const char* UpgradeStatuePath()
{
    return "DATA:Entities\\Objects\\UpgradeStatue.entity";
}
const char* TrophyWallPath()
{
    return "DATA:Entities\\Objects\\TrophyWall.entity";
}
const char* DifficultyWallPath()
{
    return "DATA:Entities\\Objects\\DifficultyWall.entity";
}
const char* TreasureOMaticPath()
{
    return "DATA:Entities\\Objects\\TreasureOMatic.entity";
}
const char* LootGoblinPath()
{
    return "DATA:Entities\\Enemies\\LootGoblin.entity";
}

std::vector<EntityEntry> ObjectEntities()
{
    return {
        {CoinPath(), ObjectsCoin()},
        {HaunchPath(), ObjectsHaunch()},
        {KeyPickupPath(), ObjectsKeyPickup()},
        {TreasurePath(), TreasureItem()},
        {ChestPath(), ObjectsChest(formats::EntityNodeRecord(CoinPath(), 6))},
        // The gallery's chest: the coins, and an iron cap for every warrior
        // of the crew, shown as it is awarded.
        {GearChestPath(),
         ObjectsChest(formats::AllOfNodeRecord(
             {formats::EntityNodeRecord(CoinPath(), 6),
              formats::EquipmentNodeRecord("DATA:Equipment\\Helmets\\Helm_Iron.equipment")}))},
        {CofferPath(), Coffer()},
        {ValkStonePath(), ValkStone()},
        {DraughtCratePath(), DraughtCrate()},
        {SmithPath(), Store(kStoreEquipment, kSmithNameText, "DATA:Puppets\\Props\\Smith.puppet")},
        {BrewerPath(),
         Store(kStoreConsumables, kBrewerNameText, "DATA:Puppets\\Props\\Brewer.puppet")},
        {KeyDoorPath(), ObjectsKeyDoor()},
        {SignalFirePath(), ObjectsSignalFire()},
        {TreasureRackPath(), ObjectsTreasureRack()},
        {LootGoblinPath(), LootGoblin()},
        {UpgradeStatuePath(), Store(kStoreUpgrades, kUpgradeStatueNameText,
                                    "DATA:Puppets\\Props\\UpgradeStatue.puppet")},
        {TrophyWallPath(),
         Store(kStoreAchievements, kTrophyWallNameText, "DATA:Puppets\\Props\\TrophyWall.puppet")},
        {TreasureOMaticPath(), ObjectsTreasureOMatic()},
        {DifficultyWallPath(), ObjectsDifficultyWall()},
    };
}

std::vector<StringEntry> ObjectStrings()
{
    return {
        {kTreasureNameText, "Silver Hoard"},
        {kTreasureDescriptionText, "Set it down on a hoard floor to count it."},
        {kSmithNameText, "Smithy"},
        {kBrewerNameText, "Mead Hall"},
        {kUpgradeStatueNameText, "Statue of the Forefathers"},
        {kTrophyWallNameText, "Wall of Deeds"},
    };
}

} // namespace tools::sample
