// The records of the AI and boss extension templates, read from ".entity"
// files: every field of every version, the refused versions that keep the
// defaults, the counts kept within bounds, and the patterns and minions
// that load with the template that names them.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/enemies/RangedAIExtension.h"
#include "game/objects/EntityTemplate.h"
#include "support/BossTestKit.h"
#include "support/EnemyTestKit.h"

namespace
{

using namespace fjtest;

// Tests write one record under several versions, load the boss kit once, and compare what each
// template kept. A field that a version does not carry must come back as its default.
class EnemyTemplatesTest : public ::testing::Test
{
protected:
    // The file goes in under its relative path, while Get asks for the same name with the "DATA:"
    // prefix and backslashes. The kit has to match the two.
    void Add(const std::string& name, int32_t type, const std::vector<uint8_t>& body)
    {
        formats::EntityRecord record;
        record.kind = EntityKind::Enemy;
        record.extensions.push_back({static_cast<uint8_t>(type), body});
        bosses.kit.Add("Entities/" + name + ".entity", formats::BuildEntityFile(record));
    }
    // Takes the type as an argument and casts to the class asked for. The result is null if the
    // entity, the extension or the class does not fit.
    template <class Template> const Template* Get(const std::string& name, int32_t type)
    {
        const EntityTemplate* entity =
            bosses.kit.Template(("DATA:Entities\\" + name + ".entity").c_str());
        return entity != nullptr ? dynamic_cast<const Template*>(entity->GetExtensionTemplate(type))
                                 : nullptr;
    }
    // Finds a loaded attack pattern by the id of its path. The tests compare its address with a
    // template's pointer, so the template must share the one loaded pattern and not hold a second
    // one.
    const GameTemplate* Pattern(const std::string& path)
    {
        return bosses.kit.loader->FindTemplate(TemplateType::AttackPattern,
                                               FilenameIdOf(path.c_str()));
    }

    EnemyKit enemies;
    BossKit bosses;
};

TEST_F(EnemyTemplatesTest, TheAIRecordsReadTheirVersionOnly)
{
    formats::MeleeAIRecord melee;
    melee.targetWeight = 4;
    melee.blocker = true;
    melee.attackCooldown = 0.7f;
    melee.meleePriority = 3;
    melee.openingStrikeChance = 0.9f;
    melee.pressChance = 0.6f;
    melee.announce = true;
    melee.attackRange = 2.5f;
    melee.approachDistance = 1.25f;
    melee.laneChangeCooldown = 0.8f;
    melee.rejoinAfterHit = true;
    melee.leapIn = false;
    Add("Melee", MeleeAIExtension::kType, formats::BuildMeleeAIRecord(melee));
    // A record of another version is its version byte (what follows would
    // be another layout, which nothing here can read).
    Add("OldMelee", MeleeAIExtension::kType, {10});
    formats::RangedAIRecord ranged;
    ranged.fireInterval = 2.5f;
    ranged.shotCount = 4;
    Add("Ranged", RangedAIExtension::kType, formats::BuildRangedAIRecord(ranged));
    // Nothing but version byte 4, which is refused. The shot count must then be the default 1 and
    // not the 4 written just above.
    Add("NewRanged", RangedAIExtension::kType, {4});
    bosses.Load();

    const auto* read = Get<MeleeAIExtensionTemplate>("Melee", MeleeAIExtension::kType);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->targetWeight, 4);
    EXPECT_TRUE(read->blocker);
    EXPECT_FLOAT_EQ(read->attackCooldown, 0.7f);
    EXPECT_EQ(read->GetAttackPriority(), 3);
    EXPECT_FLOAT_EQ(read->openingStrikeChance, 0.9f);
    EXPECT_FLOAT_EQ(read->pressChance, 0.6f);
    EXPECT_TRUE(read->announce);
    EXPECT_FLOAT_EQ(read->attackRange, 2.5f);
    EXPECT_FLOAT_EQ(read->GetApproachDistance(), 1.25f);
    EXPECT_FLOAT_EQ(read->laneChangeCooldown, 0.8f);
    // The record holds this as a flag, but the template keeps it as a number, so true is read as
    // exactly 1.
    EXPECT_EQ(read->rejoinAfterHit, 1.0f);
    EXPECT_FALSE(read->leapIn);
    // Another version keeps every default.
    const auto* old = Get<MeleeAIExtensionTemplate>("OldMelee", MeleeAIExtension::kType);
    ASSERT_NE(old, nullptr);
    // These four defaults all differ from the values in the full record, which are 4, 3, 1.25 and
    // false, so a field that was read after all would show.
    EXPECT_EQ(old->targetWeight, 2);
    EXPECT_EQ(old->GetAttackPriority(), 10);
    EXPECT_FLOAT_EQ(old->GetApproachDistance(), 1.5f);
    EXPECT_TRUE(old->leapIn);
    const auto* shots = Get<RangedAIExtensionTemplate>("Ranged", RangedAIExtension::kType);
    ASSERT_NE(shots, nullptr);
    EXPECT_FLOAT_EQ(shots->fireInterval, 2.5f);
    EXPECT_EQ(shots->shotCount, 4);
    const auto* newer = Get<RangedAIExtensionTemplate>("NewRanged", RangedAIExtension::kType);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->shotCount, 1);
}

TEST_F(EnemyTemplatesTest, LittleKingRecordsReadTheFieldsOfTheirVersion)
{
    // Patterns are added before Load, and the returned paths go into the record, so the template
    // can find them as it loads.
    const std::string volley = bosses.AddPattern("Volley", QuietPattern(1.0f));
    const std::string shield = bosses.AddPattern("Shield", QuietPattern(1.0f));
    formats::LittleKingBossRecord record;
    record.puppet = "DATA:Puppets\\King.puppet";
    record.health = 40.0f;
    record.volleyPattern = volley;
    record.shieldPattern = shield;
    record.volleyCounts = {5, 6, 7, 8};
    record.volleyIntervals = {1.0f, 2.0f, 3.0f, 4.0f};
    record.minionCount = 1000;
    record.shieldEffect = "DATA:Effects\\Shield.vfx";
    record.shieldHitSound = "event:/King/Shield";
    // The same filled-in record is written as versions 1 to 5. Version 6 is one past the newest,
    // so it is a lone byte and must be refused.
    for (int32_t version = 1; version <= 6; ++version)
    {
        record.version = static_cast<uint8_t>(version);
        Add("King" + std::to_string(version), LittleKingBossExtensionTemplate::kType,
            version <= 5 ? formats::BuildLittleKingBossRecord(record)
                         : std::vector<uint8_t>{static_cast<uint8_t>(version)});
    }
    bosses.Load();
    for (int32_t version = 1; version <= 6; ++version)
    {
        SCOPED_TRACE(version);
        const auto* king = Get<LittleKingBossExtensionTemplate>(
            "King" + std::to_string(version), LittleKingBossExtensionTemplate::kType);
        ASSERT_NE(king, nullptr);
        // A refused record leaves nothing but defaults, so the checks by version below do not
        // apply to it.
        if (version > 5)
        {
            EXPECT_EQ(king->puppet, 0u);
            EXPECT_FLOAT_EQ(king->health, 30.0f);
            continue;
        }
        EXPECT_EQ(king->puppet, FilenameIdOf("DATA:Puppets\\King.puppet"));
        EXPECT_FLOAT_EQ(king->health, 40.0f);
        EXPECT_EQ(king->volleyPattern, Pattern(volley));
        // From here each line names the version that brought its field: 2 the shield pattern, 3
        // the counts, intervals and minions, 4 the effect, 5 the sound. King2, for example, has a
        // shield pattern but still the default of 3 volleys.
        EXPECT_EQ(king->shieldPattern, version >= 2 ? Pattern(shield) : nullptr);
        EXPECT_EQ(king->volleyCounts[0], version >= 3 ? 5 : 3);
        EXPECT_FLOAT_EQ(king->volleyIntervals[3], version >= 3 ? 4.0f : 0.15f);
        // The minion count sizes a list: kept at 64 at most.
        EXPECT_EQ(king->minionCount, version >= 3 ? 64 : 4);
        EXPECT_EQ(king->shieldEffect, version >= 4 ? FilenameIdOf("DATA:Effects\\Shield.vfx") : 0u);
        // The record spells the sound with capitals and the hash expected here is taken from lower
        // case, so the match also shows that case is ignored.
        EXPECT_EQ(king->shieldHitSound, version >= 5 ? HashNameNoCase("event:/king/shield") : 0u);
    }
}

// The sentinel is read in versions 1 to 3 with version 4 refused. The crab gets one full record
// and one refused version byte.
TEST_F(EnemyTemplatesTest, SentinelAndCrabRecordsReadTheFieldsOfTheirVersion)
{
    const std::string rage = bosses.AddPattern("Rage", QuietPattern(1.0f));
    formats::SentinelBossRecord sentinel;
    sentinel.bodyPuppet = "DATA:Puppets\\Body.puppet";
    sentinel.health = 50.0f;
    sentinel.earlyRagePattern = rage;
    sentinel.lateRagePattern = rage;
    sentinel.laneAttackPattern = rage;
    sentinel.shockAttack.length = 7.0f;
    sentinel.deathTime = 9.0f;
    // All versions share one record, so any difference between the templates comes from the
    // version alone.
    for (int32_t version = 1; version <= 4; ++version)
    {
        sentinel.version = static_cast<uint8_t>(version);
        Add("Sentinel" + std::to_string(version), SentinelBossExtensionTemplate::kType,
            version <= 3 ? formats::BuildSentinelBossRecord(sentinel)
                         : std::vector<uint8_t>{static_cast<uint8_t>(version)});
    }
    formats::CrabBossRecord crab;
    crab.health = 70.0f;
    crab.limbRecoveryTime = 8.0f;
    crab.thirdWave.length = 12.0f;
    Add("Crab", CrabBossExtensionTemplate::kType, formats::BuildCrabBossRecord(crab));
    Add("OldCrab", CrabBossExtensionTemplate::kType, {6});
    bosses.Load();
    for (int32_t version = 1; version <= 4; ++version)
    {
        SCOPED_TRACE(version);
        const auto* read = Get<SentinelBossExtensionTemplate>("Sentinel" + std::to_string(version),
                                                              SentinelBossExtensionTemplate::kType);
        ASSERT_NE(read, nullptr);
        EXPECT_FLOAT_EQ(read->health, version <= 3 ? 50.0f : 30.0f);
        EXPECT_FLOAT_EQ(read->deathTime, version <= 3 ? 9.0f : 6.0f);
        // The shock attack came with version 2. Version 1 lacks it and version 4 is refused, so
        // both show the default length of 5.
        EXPECT_FLOAT_EQ(read->shockAttack.length, version >= 2 && version <= 3 ? 7.0f : 5.0f);
        // The late pattern came with version 3, the newest one accepted, so one version out of
        // four has it.
        EXPECT_EQ(read->lateRagePattern, version == 3 ? Pattern(rage) : nullptr);
    }
    const auto* read = Get<CrabBossExtensionTemplate>("Crab", CrabBossExtensionTemplate::kType);
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->health, 70.0f);
    EXPECT_FLOAT_EQ(read->limbRecoveryTime, 8.0f);
    EXPECT_FLOAT_EQ(read->thirdWave.length, 12.0f);
    const auto* old = Get<CrabBossExtensionTemplate>("OldCrab", CrabBossExtensionTemplate::kType);
    ASSERT_NE(old, nullptr);
    // Version 6 is refused, so health is the default 30 and not the 70 of the full record.
    EXPECT_FLOAT_EQ(old->health, 30.0f);
}

TEST_F(EnemyTemplatesTest, YetiRecordsReadTheFieldsOfTheirVersion)
{
    const std::string slam = bosses.AddPattern("Slam", QuietPattern(1.0f));
    formats::YetiBossRecord record;
    record.health = 60.0f;
    record.handHits = 5;
    record.deathTime = 4.0f;
    record.slamPattern = slam;
    record.bodyPuppet = "DATA:Puppets\\YetiBody.puppet";
    record.shoutPattern = slam;
    record.sweepPattern = slam;
    record.minionTemplate = BossKit::kMinionLobber;
    record.timings[2].repeatCount = 9;
    record.minionSpacing = 3.0f;
    // Far above what is accepted: the template must bring it down to 64. Versions before 14 do not
    // carry it and show the default of 1.
    record.minionsPerPlayer = 500;
    record.headEntryTime = 1.5f;
    // Goes one version past each end of the accepted range of 7 to 15, so that 6 and 16 show the
    // refusal on both sides.
    for (int32_t version = 6; version <= 16; ++version)
    {
        record.version = static_cast<uint8_t>(version);
        const bool known = version >= 7 && version <= 15;
        Add("Yeti" + std::to_string(version), YetiBossExtensionTemplate::kType,
            known ? formats::BuildYetiBossRecord(record)
                  : std::vector<uint8_t>{static_cast<uint8_t>(version)});
    }
    bosses.Load();
    for (int32_t version = 6; version <= 16; ++version)
    {
        SCOPED_TRACE(version);
        const auto* yeti = Get<YetiBossExtensionTemplate>("Yeti" + std::to_string(version),
                                                          YetiBossExtensionTemplate::kType);
        ASSERT_NE(yeti, nullptr);
        // Each check below joins this with the version that brought its field: 8 the slam pattern,
        // 9 the body puppet, 11 the sweep pattern, 13 the minion and the timings, 14 the minions
        // per player, 15 the head's entry time. Yeti13, for example, repeats 9 times but still has
        // 1 minion per player.
        const bool read = version >= 7 && version <= 15;
        EXPECT_FLOAT_EQ(yeti->health, read ? 60.0f : 30.0f);
        EXPECT_EQ(yeti->handHits, read ? 5 : 9);
        EXPECT_FLOAT_EQ(yeti->deathTime, read ? 4.0f : 7.5f);
        EXPECT_EQ(yeti->slamPattern, read && version >= 8 ? Pattern(slam) : nullptr);
        EXPECT_EQ(yeti->bodyPuppet,
                  read && version >= 9 ? FilenameIdOf("DATA:Puppets\\YetiBody.puppet") : 0u);
        EXPECT_EQ(yeti->sweepPattern, read && version >= 11 ? Pattern(slam) : nullptr);
        // Compared by address with the kit's own template, so the minion must be the shared loaded
        // one.
        EXPECT_EQ(yeti->minion,
                  read && version >= 13 ? bosses.kit.Template(BossKit::kMinionLobber) : nullptr);
        // Phase 2's repeat count: 4 by default.
        EXPECT_EQ(yeti->timings[2].repeatCount, read && version >= 13 ? 9 : 4);
        EXPECT_EQ(yeti->minionsPerPlayer, read && version >= 14 ? 64 : 1);
        EXPECT_FLOAT_EQ(yeti->headEntryTime, read && version >= 15 ? 1.5f : 2.0f);
    }
}

// The registry outlives this test, so the test empties the slots it looks at, registers again, and
// puts back what was there before.
TEST(EnemyRegistrationTest, EveryEnemyTemplateOfTheseUnitsIsRegistered)
{
    const int32_t types[] = {211, 215, 216, 219, 220, 221};
    std::vector<ExtensionTemplateCreator> saved;
    for (const int32_t type : types)
    {
        // Saved before the slot is emptied. With null in every slot, a template made below can
        // only come from the call to RegisterEnemyExtensions.
        saved.push_back(GetExtensionTemplateCreator(type));
        RegisterExtensionTemplate(type, nullptr);
    }
    RegisterEnemyExtensions();
    for (size_t i = 0; i < std::size(types); ++i)
    {
        std::unique_ptr<EntityExtensionTemplate> made = CreateExtensionTemplate(types[i]);
        // The null check comes first, so the type is asked only of a template that exists. This is
        // an EXPECT, so after a failure the loop still goes on to restore the remaining slots, and
        // the message names the type that failed.
        EXPECT_TRUE(made != nullptr && made->GetType() == types[i]) << types[i];
        // The saved creators were stored in the order of the types, so the same index gives each
        // slot its own creator back.
        RegisterExtensionTemplate(types[i], saved[i]);
    }
}

} // namespace
