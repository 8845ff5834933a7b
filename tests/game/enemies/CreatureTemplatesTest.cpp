// The records of the creature and carried-object extension templates, read
// from ".entity" files: every field of every accepted version, the refused
// versions that keep the defaults, the counts kept within bounds, and the
// projectile the turret names.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/GameplayHooks.h"
#include "support/CreatureTestKit.h"

namespace
{

using namespace fjtest;

// Radians in one degree. The spear's record is written in degrees and its template holds radians,
// so 90 is expected back as about 1.571.
constexpr float kDegrees = 3.14159265f / 180.0f;

// A test first adds all its records under names of its own, then loads the kit once, and only then
// reads the templates back. Nothing is simulated here.
class CreatureTemplatesTest : public ::testing::Test
{
protected:
    // Wraps one extension body, as raw bytes, in an otherwise default entity. A body of a single
    // byte such as {12} is just a version number, which is enough to test a refusal. The type is
    // stored in one byte, so it has to fit there.
    void Add(const std::string& name, int32_t type, const std::vector<uint8_t>& body)
    {
        formats::EntityRecord record;
        record.kind = EntityKind::Enemy;
        record.extensions.push_back({static_cast<uint8_t>(type), body});
        kit.AddEntity(name, record);
    }
    // Gives null when the entity did not load, has no extension of that type, or has one of
    // another class. The path is built from the same short name that Add was given.
    template <class Template> const Template* Get(const std::string& name)
    {
        const EntityTemplate* entity =
            kit.Simulations().Template(("DATA:Entities\\" + name + ".entity").c_str());
        return entity != nullptr
                   ? dynamic_cast<const Template*>(entity->GetExtensionTemplate(Template::kType))
                   : nullptr;
    }

    CreatureKit kit;
};

TEST_F(CreatureTemplatesTest, GrabbableAndMountableRecords)
{
    formats::GrabObjectRecord grab;
    grab.impact.length = 4.5f;
    grab.throwSpeed = 2.0f;
    grab.strongThrowSpeed = 11.0f;
    grab.verticalThrowSpeed = 5.0f;
    grab.promptMode = 2;
    grab.impactDestroys = false;
    grab.impactWhenDead = true;
    grab.promptDepthOffset = -0.4f;
    Add("Grab11", GrabObjectExtension::kType, formats::BuildGrabObjectRecord(grab));
    // Only the version changes. The depth offset is still -0.4 in the struct, so reading 0 from
    // this record shows that version 10 does not carry it.
    grab.version = 10;
    Add("Grab10", GrabObjectExtension::kType, formats::BuildGrabObjectRecord(grab));
    // One above the newest version accepted here. The entity must still load, with an extension
    // template that has nothing but its defaults.
    Add("Grab12", GrabObjectExtension::kType, {12});
    formats::MountableObjectRecord mount;
    mount.riderOffsetX = 0.3f;
    mount.riderOffsetZ = 0.9f;
    mount.maxRides = 40;
    Add("Mount", MountableObjectExtension::kType, formats::BuildMountableObjectRecord(mount));
    mount.maxRides = -3;
    Add("MountNegative", MountableObjectExtension::kType,
        formats::BuildMountableObjectRecord(mount));
    Add("Mount2", MountableObjectExtension::kType, {2});
    kit.Load();

    // Both versions must give the same fields, so one loop checks them. Only the depth offset
    // differs, and it is told apart by name.
    for (const char* name : {"Grab11", "Grab10"})
    {
        SCOPED_TRACE(name);
        const auto* read = Get<GrabObjectExtensionTemplate>(name);
        ASSERT_NE(read, nullptr);
        EXPECT_FLOAT_EQ(read->impact.length, 4.5f);
        EXPECT_FLOAT_EQ(read->throwSpeed, 2.0f);
        EXPECT_FLOAT_EQ(read->strongThrowSpeed, 11.0f);
        EXPECT_FLOAT_EQ(read->verticalThrowSpeed, 5.0f);
        EXPECT_EQ(read->promptMode, 2);
        EXPECT_FALSE(read->impactDestroys);
        EXPECT_TRUE(read->impactWhenDead);
        // The depth offset came with version 11.
        EXPECT_FLOAT_EQ(read->promptDepthOffset, std::string(name) == "Grab11" ? -0.4f : 0.0f);
    }
    // The defaults, 9 and true, differ from the 11 and false written above, so values leaking in
    // from another record would show.
    const auto* refused = Get<GrabObjectExtensionTemplate>("Grab12");
    ASSERT_NE(refused, nullptr);
    EXPECT_FLOAT_EQ(refused->strongThrowSpeed, 9.0f);
    EXPECT_TRUE(refused->impactDestroys);

    const auto* read = Get<MountableObjectExtensionTemplate>("Mount");
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->riderOffsetX, 0.3f);
    EXPECT_FLOAT_EQ(read->riderOffsetZ, 0.9f);
    // The ride count travels in 4 bits.
    EXPECT_EQ(read->maxRides, 15);
    // Counts are clamped, not cut down to their low bits: 40 became 15, where its low four bits
    // would give 8, and -3 becomes 0, where they would give 13.
    EXPECT_EQ(Get<MountableObjectExtensionTemplate>("MountNegative")->maxRides, 0);
    EXPECT_FLOAT_EQ(Get<MountableObjectExtensionTemplate>("Mount2")->riderOffsetX, -0.2f);
    EXPECT_EQ(Get<MountableObjectExtensionTemplate>("Mount2")->maxRides, 1);
}

TEST_F(CreatureTemplatesTest, SpearRecordWithItsDeathTimeAndAnglesInRadians)
{
    formats::SpearItemRecord spear;
    spear.impact.length = 1.25f;
    spear.armingDelay = 0.4f;
    spear.groundImpactMode = 2;
    spear.stopPushOnGround = true;
    spear.maxFlightTime = 3.0f;
    spear.impactOnContact = false;
    spear.deathTime = 1.75f;
    spear.launchSpeedMin = 5.0f;
    spear.launchSpeedMax = 6.0f;
    spear.verticalSpeedMin = 1.0f;
    spear.verticalSpeedMax = 2.0f;
    // The angles and spin speeds are given in degrees. One speed is negative to show that the sign
    // survives: -360 must come back as about -6.283.
    spear.spinAngleMin = 90.0f;
    spear.spinAngleMax = 180.0f;
    spear.spinSpeedMin = -360.0f;
    spear.spinSpeedMax = 45.0f;
    Add("Spear", ItemSpearExtension::kType, formats::BuildSpearItemRecord(spear));
    Add("Spear10", ItemSpearExtension::kType, {10});
    kit.Load();
    const auto* read = Get<ItemSpearExtensionTemplate>("Spear");
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->impact.length, 1.25f);
    EXPECT_FLOAT_EQ(read->armingDelay, 0.4f);
    EXPECT_EQ(read->groundImpactMode, 2);
    EXPECT_TRUE(read->stopPushOnGround);
    EXPECT_FLOAT_EQ(read->maxFlightTime, 3.0f);
    EXPECT_FALSE(read->impactOnContact);
    EXPECT_FLOAT_EQ(read->launchSpeedMin, 5.0f);
    EXPECT_FLOAT_EQ(read->launchSpeedMax, 6.0f);
    EXPECT_FLOAT_EQ(read->verticalSpeedMin, 1.0f);
    EXPECT_FLOAT_EQ(read->verticalSpeedMax, 2.0f);
    EXPECT_FLOAT_EQ(read->spinAngleMin, 90.0f * kDegrees);
    EXPECT_FLOAT_EQ(read->spinAngleMax, 180.0f * kDegrees);
    EXPECT_FLOAT_EQ(read->spinSpeedMin, -360.0f * kDegrees);
    EXPECT_FLOAT_EQ(read->spinSpeedMax, 45.0f * kDegrees);
    // Field 7 is the time the Death state lies, reached through the hooks.
    const EntityTemplate* entity = kit.Simulations().Template("DATA:Entities\\Spear.entity");
    // Asks the entity template for the hooks by extension type, so the death time is reached
    // without naming the spear's template class.
    const auto* hooks =
        FindTemplateHooks<SpearItemTemplateHooks>(entity, ItemSpearExtension::kType);
    ASSERT_NE(hooks, nullptr);
    EXPECT_FLOAT_EQ(hooks->GetDeathTime(), 1.75f);
    // Refused for its version, so all three fields hold defaults: mode 1 and not 2, a flight of
    // 7.5 seconds and not 3, and no death time.
    const auto* refused = Get<ItemSpearExtensionTemplate>("Spear10");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->groundImpactMode, 1);
    EXPECT_FLOAT_EQ(refused->maxFlightTime, 7.5f);
    EXPECT_FLOAT_EQ(refused->GetDeathTime(), 0.0f);
}

// One load serves all the AI kinds. For each there is a full record and a lone version byte that
// is refused, and the reads below go in the same order as the adds.
TEST_F(CreatureTemplatesTest, TheAIRecords)
{
    formats::LootGoblinRecord goblin;
    goblin.healthPerDrop = 0.75f;
    goblin.fleeDuration = 9.0f;
    goblin.teleportDuration = 1.5f;
    goblin.waitTime = 3.0f;
    goblin.retargetInterval = 0.5f;
    goblin.coinsPerDrop = 4;
    Add("Goblin", LootGoblinAIExtension::kType, formats::BuildLootGoblinRecord(goblin));
    // The struct is used again with a single field changed. A negative number of coins must come
    // back as 0.
    goblin.coinsPerDrop = -5;
    Add("GoblinNegative", LootGoblinAIExtension::kType, formats::BuildLootGoblinRecord(goblin));
    Add("Goblin4", LootGoblinAIExtension::kType, {4});
    formats::TeleportAIRecord teleport;
    teleport.engageRange = 6.5f;
    // Versions 0 and 1 are both accepted and must give the same range. Version 2 is refused and
    // falls back to 10.
    teleport.version = 0;
    Add("Teleport0", TeleportAIExtension::kType, formats::BuildTeleportAIRecord(teleport));
    teleport.version = 1;
    Add("Teleport1", TeleportAIExtension::kType, formats::BuildTeleportAIRecord(teleport));
    Add("Teleport2", TeleportAIExtension::kType, {2});
    formats::GoatAIRecord goat;
    goat.facesRight = true;
    goat.nearbyTrigger = true;
    goat.nearbyDistance = 4.5f;
    goat.startleTime = 0.25f;
    goat.charge.length = 6.0f;
    goat.attacks = true;
    goat.vanishes = true;
    goat.sameLaneOnly = true;
    goat.reverse = true;
    goat.bumpTrigger = true;
    Add("Goat", GoatAIExtension::kType, formats::BuildGoatAIRecord(goat));
    Add("Goat8", GoatAIExtension::kType, {8});
    formats::TurretAIRecord turret;
    turret.facesRight = true;
    turret.chargeTime = 0.5f;
    turret.recoverTime = 0.2f;
    // Names the goblin entity added at the top of this test, so renaming that one breaks the
    // turret's check.
    turret.projectile = "DATA:Entities\\Goblin.entity";
    turret.initialDelay = 1.5f;
    Add("Turret", TurretAIExtension::kType, formats::BuildTurretAIRecord(turret));
    // No entity of this name is added. The projectile must then be null while the rest of the
    // record is still read, which the initial delay of 1.5 shows further down.
    turret.projectile = "DATA:Entities\\Nowhere.entity";
    Add("TurretMissing", TurretAIExtension::kType, formats::BuildTurretAIRecord(turret));
    Add("Turret3", TurretAIExtension::kType, {3});
    formats::BatAIRecord bat;
    bat.flightHeight = 3.0f;
    bat.flightSpeed = 2.0f;
    bat.fastSpeed = 4.0f;
    bat.bodyHalfWidth = 0.5f;
    bat.bodyHeight = 1.0f;
    bat.bodyHalfDepth = 0.3f;
    bat.attackDuration = 0.8f;
    bat.strikeTime = 0.4f;
    bat.attack.length = 2.5f;
    bat.hoverTime = 0.5f;
    bat.endsAtOnce = true;
    Add("Bat", BatAIExtension::kType, formats::BuildBatAIRecord(bat));
    Add("Bat6", BatAIExtension::kType, {6});
    formats::SleepyAIRecord sleepy;
    sleepy.sleepDelay = 7.0f;
    Add("Sleepy", SleepyAIExtension::kType, formats::BuildSleepyAIRecord(sleepy));
    Add("Sleepy2", SleepyAIExtension::kType, {2});
    // Has to follow every Add above, as the turret's projectile is another of these entities.
    kit.Load();

    const auto* readGoblin = Get<LootGoblinAIExtensionTemplate>("Goblin");
    ASSERT_NE(readGoblin, nullptr);
    EXPECT_FLOAT_EQ(readGoblin->healthPerDrop, 0.75f);
    EXPECT_FLOAT_EQ(readGoblin->fleeDuration, 9.0f);
    EXPECT_FLOAT_EQ(readGoblin->teleportDuration, 1.5f);
    EXPECT_FLOAT_EQ(readGoblin->waitTime, 3.0f);
    EXPECT_FLOAT_EQ(readGoblin->retargetInterval, 0.5f);
    EXPECT_EQ(readGoblin->coinsPerDrop, 4);
    EXPECT_EQ(Get<LootGoblinAIExtensionTemplate>("GoblinNegative")->coinsPerDrop, 0);
    // The default of 12 and not the 9 written above: the refused record left the template
    // untouched.
    EXPECT_FLOAT_EQ(Get<LootGoblinAIExtensionTemplate>("Goblin4")->fleeDuration, 12.0f);

    EXPECT_FLOAT_EQ(Get<TeleportAIExtensionTemplate>("Teleport0")->engageRange, 6.5f);
    EXPECT_FLOAT_EQ(Get<TeleportAIExtensionTemplate>("Teleport1")->engageRange, 6.5f);
    EXPECT_FLOAT_EQ(Get<TeleportAIExtensionTemplate>("Teleport2")->engageRange, 10.0f);

    const auto* readGoat = Get<GoatAIExtensionTemplate>("Goat");
    ASSERT_NE(readGoat, nullptr);
    EXPECT_TRUE(readGoat->facesRight);
    EXPECT_TRUE(readGoat->nearbyTrigger);
    EXPECT_FLOAT_EQ(readGoat->nearbyDistance, 4.5f);
    EXPECT_FLOAT_EQ(readGoat->startleTime, 0.25f);
    EXPECT_FLOAT_EQ(readGoat->charge.length, 6.0f);
    EXPECT_TRUE(readGoat->attacks);
    EXPECT_TRUE(readGoat->vanishes);
    EXPECT_TRUE(readGoat->sameLaneOnly);
    EXPECT_TRUE(readGoat->reverse);
    EXPECT_TRUE(readGoat->bumpTrigger);
    // The full record sets this trigger, so false can only be the default.
    EXPECT_FALSE(Get<GoatAIExtensionTemplate>("Goat8")->nearbyTrigger);

    const auto* readTurret = Get<TurretAIExtensionTemplate>("Turret");
    ASSERT_NE(readTurret, nullptr);
    EXPECT_TRUE(readTurret->facesRight);
    EXPECT_FLOAT_EQ(readTurret->chargeTime, 0.5f);
    EXPECT_FLOAT_EQ(readTurret->recoverTime, 0.2f);
    EXPECT_FLOAT_EQ(readTurret->initialDelay, 1.5f);
    ASSERT_NE(readTurret->projectile, nullptr);
    // Compared by file name id, which shows that the path in the record led to the goblin's own
    // template and not just to some entity.
    EXPECT_EQ(readTurret->projectile->GetFilenameId(),
              FilenameIdOf("DATA:Entities\\Goblin.entity"));
    EXPECT_EQ(Get<TurretAIExtensionTemplate>("TurretMissing")->projectile, nullptr);
    EXPECT_FLOAT_EQ(Get<TurretAIExtensionTemplate>("TurretMissing")->initialDelay, 1.5f);
    EXPECT_FLOAT_EQ(Get<TurretAIExtensionTemplate>("Turret3")->chargeTime, 1.0f);

    const auto* readBat = Get<BatAIExtensionTemplate>("Bat");
    ASSERT_NE(readBat, nullptr);
    EXPECT_FLOAT_EQ(readBat->flightHeight, 3.0f);
    EXPECT_FLOAT_EQ(readBat->flightSpeed, 2.0f);
    EXPECT_FLOAT_EQ(readBat->fastSpeed, 4.0f);
    EXPECT_FLOAT_EQ(readBat->bodyHalfWidth, 0.5f);
    EXPECT_FLOAT_EQ(readBat->bodyHeight, 1.0f);
    EXPECT_FLOAT_EQ(readBat->bodyHalfDepth, 0.3f);
    EXPECT_FLOAT_EQ(readBat->attackDuration, 0.8f);
    EXPECT_FLOAT_EQ(readBat->strikeTime, 0.4f);
    EXPECT_FLOAT_EQ(readBat->attack.length, 2.5f);
    EXPECT_FLOAT_EQ(readBat->hoverTime, 0.5f);
    EXPECT_TRUE(readBat->endsAtOnce);
    // Version 6 is refused, so the hover time is the default 1.5 and not the 0.5 of the full
    // record. The sleep delay below works the same way, with 2 in place of 7.
    EXPECT_FLOAT_EQ(Get<BatAIExtensionTemplate>("Bat6")->hoverTime, 1.5f);

    EXPECT_FLOAT_EQ(Get<SleepyAIExtensionTemplate>("Sleepy")->sleepDelay, 7.0f);
    EXPECT_FLOAT_EQ(Get<SleepyAIExtensionTemplate>("Sleepy2")->sleepDelay, 2.0f);
}

// The counterpart of a refused version. There the entity loads with defaults; here the version is
// a known one but the body ends too soon, and the entity does not load at all.
TEST_F(CreatureTemplatesTest, ARecordThatRunsShortIsDroppedWhole)
{
    const std::vector<uint8_t> whole = formats::BuildBatAIRecord(formats::BatAIRecord{});
    // Leaves off the last three bytes, so the version and the first fields are intact and the
    // reader runs out only near the end. The cast keeps the iterator arithmetic signed.
    Add("Short", BatAIExtension::kType,
        std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size()) - 3));
    kit.Load();
    // Checked on the entity itself, because the Get helper would give null for a missing extension
    // too.
    EXPECT_EQ(kit.Simulations().Template("DATA:Entities\\Short.entity"), nullptr);
}

} // namespace
