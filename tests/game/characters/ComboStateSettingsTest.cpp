/*
 * Writes settings records to bytes with the builder helpers, reads them back through
 * ReadComboStateSettings and compares the result field by field. A record is a wrapper version
 * byte, a four-byte kind and then a body that opens with a version byte of its own. ReadWrapped
 * does one read and notes where the stream stopped; ReadBody adds the checks that the body was
 * used up exactly and that the right class came back. The tests begin with the wrapper, go on to
 * the fields of the moves in their accepted versions and end with body versions that are refused.
 */
#include "game/characters/ComboStateSettings.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/ComboStateSettingsWriter.h"
#include "support/GameTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Outcome of one read, kept after the stream and reader are gone. A null settings pointer is a
// valid outcome and not a failure: a refused wrapper version or a kind without settings gives one.
struct ReadResult
{
    std::unique_ptr<ComboStateSettings> settings;
    int32_t consumed = 0;
    bool failed = false;
};

ReadResult ReadWrapped(const Bytes& bytes)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    ReadResult result;
    result.settings = ReadComboStateSettings(reader, loader);
    // Position and failure flag have to be copied out here, because stream and reader are locals.
    // The position is how the tests see where reading stopped, which the settings themselves can't
    // show.
    result.consumed = stream.GetPosition();
    result.failed = reader.Failed();
    return result;
}

// Settings must have a kKind that matches the kind passed in. The result is null after a mismatch,
// so callers check it before they touch a field.
template <class Settings> std::unique_ptr<Settings> ReadBody(int32_t kind, const Bytes& body)
{
    ReadResult result = ReadWrapped(ComboSettingsRecord(kind, body));
    EXPECT_FALSE(result.failed);
    // The wrapper takes five bytes, one for its version and four for the kind, so a body of 20
    // bytes must leave the stream at 25. A field skipped or read twice shows up here even where
    // the values happen to look right.
    EXPECT_EQ(result.consumed, static_cast<int32_t>(body.size()) + 5);
    if (result.settings == nullptr || result.settings->GetType() != Settings::kKind)
    {
        // ADD_FAILURE records the failure and goes on, because the fatal ASSERT macros can only be
        // used in functions that return void.
        ADD_FAILURE() << "no settings of kind " << kind;
        return nullptr;
    }
    // The type check above is what makes this downcast valid. release() gives up the base pointer,
    // so that only the new unique_ptr owns the object.
    return std::unique_ptr<Settings>(static_cast<Settings*>(result.settings.release()));
}

TEST(ComboStateSettingsTest, WrapperRefusesNewerVersionsAndKindsWithoutSettings)
{
    // A newer wrapper reads only its version byte.
    Bytes newer = ComboSettingsRecord(0, BuildAttackSettings({}), 2);
    ReadResult result = ReadWrapped(newer);
    EXPECT_EQ(result.settings, nullptr);
    EXPECT_EQ(result.consumed, 1);

    // Kinds 5, 9 and unknown kinds have no settings: nothing after the kind.
    for (int32_t kind : {5, 9, 11, -1, 10000})
    {
        // The three bytes of 7 stand where a body would be. Reading even one of them would move
        // the position past 5, the length of the wrapper alone.
        result = ReadWrapped(ComboSettingsRecord(kind, {7, 7, 7}));
        EXPECT_EQ(result.settings, nullptr) << kind;
        EXPECT_EQ(result.consumed, 5) << kind;
    }
    // Every kind with settings builds its own class.
    for (int32_t kind : {0, 1, 2, 3, 4, 6, 7, 8, 10})
    {
        // Calls the factory directly, without bytes, so that a wrong mapping from kind to class is
        // told apart from a reading error.
        std::unique_ptr<ComboStateSettings> settings = CreateComboStateSettings(kind);
        ASSERT_NE(settings, nullptr) << kind;
        EXPECT_EQ(static_cast<int32_t>(settings->GetType()), kind);
    }
}

TEST(ComboStateSettingsTest, AttackReadsEveryFieldOfEachVersion)
{
    // The numbers differ from one another, apart from 0.9, which is used twice, so two fields
    // swapped in the reader would give a visible mismatch. Flags are set to both true and false
    // for the same reason.
    AttackSettingsRecord record;
    record.lungeSpeed = 7.0f;
    record.animation = "Swing";
    record.windupAnimTime = 0.1f;
    record.swingAnimTime = 0.3f;
    record.recoveryAnimTime = 0.9f;
    record.windupTime = 0.15f;
    record.hitTime = 0.35f;
    record.endTime = 0.8f;
    record.blocking = true;
    record.travelDistance = -3.0f;
    record.hit.length = 2.5f;
    record.projectileHeight = 0.5f;
    record.stopOnHit = false;
    record.chargeTime = 1.2f;
    record.holdAtFullCharge = true;
    record.normalWindowStart = 0.2f;
    record.normalWindowEnd = 0.95f;
    record.strongWindowStart = 0.7f;
    record.strongWindowEnd = 0.75f;
    record.strongHit.length = 4.0f;
    record.chainTime = 0.45f;
    record.hitForward = 0.9f;
    record.projectileForward = 1.3f;
    record.queueTime = 0.05f;
    record.liftSpeed = 6.0f;

    // One record is written in each accepted version. ReadBody's length check matters most here:
    // version 21 has no lift, and a reader that expected one would end at the wrong position.
    for (uint8_t version : {21, 22, 23})
    {
        record.version = version;
        auto s = ReadBody<AttackSettings>(0, BuildAttackSettings(record));
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->lungeSpeed, 7.0f);
        EXPECT_EQ(s->animation, HashName("Swing"));
        EXPECT_EQ(s->projectile, nullptr);
        EXPECT_FLOAT_EQ(s->windupAnimTime, 0.1f);
        EXPECT_FLOAT_EQ(s->swingAnimTime, 0.3f);
        EXPECT_FLOAT_EQ(s->recoveryAnimTime, 0.9f);
        EXPECT_FLOAT_EQ(s->windupTime, 0.15f);
        EXPECT_FLOAT_EQ(s->hitTime, 0.35f);
        EXPECT_FLOAT_EQ(s->endTime, 0.8f);
        EXPECT_TRUE(s->blocking);
        EXPECT_FLOAT_EQ(s->travelDistance, -3.0f);
        EXPECT_FLOAT_EQ(s->hit.length, 2.5f);
        EXPECT_FLOAT_EQ(s->projectileHeight, 0.5f);
        EXPECT_FALSE(s->stopOnHit);
        EXPECT_FLOAT_EQ(s->chargeTime, 1.2f);
        EXPECT_TRUE(s->holdAtFullCharge);
        EXPECT_FLOAT_EQ(s->normalWindowStart, 0.2f);
        EXPECT_FLOAT_EQ(s->normalWindowEnd, 0.95f);
        EXPECT_FLOAT_EQ(s->strongWindowStart, 0.7f);
        EXPECT_FLOAT_EQ(s->strongWindowEnd, 0.75f);
        EXPECT_FLOAT_EQ(s->strongHit.length, 4.0f);
        EXPECT_FLOAT_EQ(s->chainTime, 0.45f);
        EXPECT_FLOAT_EQ(s->hitForward, 0.9f);
        EXPECT_FLOAT_EQ(s->projectileForward, 1.3f);
        EXPECT_FLOAT_EQ(s->queueTime, 0.05f);
        // The lift arrived with version 22.
        EXPECT_FLOAT_EQ(s->liftSpeed, version >= 22 ? 6.0f : 0.0f) << int{version};
        EXPECT_EQ(s->strongPattern, nullptr);
    }
}

TEST(ComboStateSettingsTest, MovesReadTheirRecordsAndOlderVersionsKeepTheirDefaults)
{
    BlockSettingsRecord block;
    block.dashSpeed = 9.0f;
    block.animationMode = 2;
    block.blockWeight = 50.0f;
    block.dashDistance = 4.0f;
    block.minDashTime = 0.3f;
    block.endTime = 0.25f;
    auto b6 = ReadBody<BlockSettings>(1, BuildBlockSettings(block));
    ASSERT_NE(b6, nullptr);
    EXPECT_EQ(b6->animation, HashName("Block"));
    EXPECT_TRUE(b6->blocks);
    EXPECT_FLOAT_EQ(b6->dashSpeed, 9.0f);
    EXPECT_EQ(b6->animationMode, 2);
    EXPECT_FLOAT_EQ(b6->blockWeight, 50.0f);
    EXPECT_FLOAT_EQ(b6->dashDistance, 4.0f);
    EXPECT_FLOAT_EQ(b6->minDashTime, 0.3f);
    EXPECT_FLOAT_EQ(b6->endTime, 0.25f);
    // Version 5 still carries the dash distance, but not the minimum dash time or the end time.
    // The record holds 0.3 and 0.25 for these, yet the settings must keep their defaults of 0.2
    // and 0.18.
    block.version = 5;
    auto b5 = ReadBody<BlockSettings>(1, BuildBlockSettings(block));
    ASSERT_NE(b5, nullptr);
    EXPECT_FLOAT_EQ(b5->dashDistance, 4.0f);
    EXPECT_FLOAT_EQ(b5->minDashTime, 0.2f);
    EXPECT_FLOAT_EQ(b5->endTime, 0.18f);

    SlamSettingsRecord slam;
    slam.hangTime = 0.4f;
    slam.fallSpeed = -20.0f;
    slam.hitHeight = 0.5f;
    slam.recoveryTime = 0.3f;
    slam.landingPattern = "DATA:Patterns\\Quake.attackpattern";
    slam.hitsOnTheWay = true;
    slam.hit.length = 3.0f;
    auto s3 = ReadBody<SlamSettings>(2, BuildSlamSettings(slam));
    ASSERT_NE(s3, nullptr);
    EXPECT_FLOAT_EQ(s3->hangTime, 0.4f);
    EXPECT_FLOAT_EQ(s3->hit.length, 3.0f);
    EXPECT_FLOAT_EQ(s3->fallSpeed, -20.0f);
    EXPECT_FLOAT_EQ(s3->hitHeight, 0.5f);
    EXPECT_FLOAT_EQ(s3->recoveryTime, 0.3f);
    EXPECT_NE(s3->landingPattern, 0u);
    EXPECT_TRUE(s3->hitsOnTheWay);
    // Versions 0 and 1 have neither the landing pattern nor the flag for hits on the way. The
    // record still has both set, so 0 and false can only be the defaults, while the recovery time
    // is read as before.
    for (uint8_t version : {0, 1})
    {
        slam.version = version;
        auto old = ReadBody<SlamSettings>(2, BuildSlamSettings(slam));
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->landingPattern, 0u);
        EXPECT_FALSE(old->hitsOnTheWay);
        EXPECT_FLOAT_EQ(old->recoveryTime, 0.3f);
    }

    // Only hover, count and queue time are set here; the other values expected below come from the
    // record's own defaults.
    ColumnSettingsRecord column;
    column.hover = true;
    column.count = 4;
    column.queueTime = 0.1f;
    auto c = ReadBody<ColumnSettings>(3, BuildColumnSettings(column));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->animation, HashName("Column"));
    EXPECT_FLOAT_EQ(c->firstDelay, 0.5f);
    EXPECT_FLOAT_EQ(c->endTime, 0.3f);
    EXPECT_FLOAT_EQ(c->forward, 1.0f);
    EXPECT_EQ(c->animationMode, 1);
    EXPECT_TRUE(c->hover);
    EXPECT_EQ(c->count, 4);
    EXPECT_FLOAT_EQ(c->interval, 0.25f);
    EXPECT_FLOAT_EQ(c->queueTime, 0.1f);

    // Version 6 carries a description that is read past; version 7 a
    // pattern instead.
    AreaAttackSettingsRecord area;
    area.windupTime = 0.7f;
    area.event = 42;
    area.pattern = "DATA:Patterns\\Rain.attackpattern";
    for (uint8_t version : {6, 7})
    {
        area.version = version;
        auto a = ReadBody<AreaAttackSettings>(4, BuildAreaAttackSettings(area));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->startAnimation, HashName("Aim"));
        EXPECT_EQ(a->attackAnimation, HashName("Throw"));
        EXPECT_FLOAT_EQ(a->windupTime, 0.7f);
        EXPECT_EQ(a->event, 42);
        // Checks both directions in one line: version 7 must give a pattern id and version 6 must
        // leave it at 0.
        EXPECT_EQ(a->pattern != 0u, version == 7);
    }

    auto d =
        ReadBody<DrinkFlaskSettings>(6, BuildDrinkFlaskSettings({3, "Gulp", 0.8f, "Dry", 0.4f}));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->drinkAnimation, HashName("Gulp"));
    EXPECT_FLOAT_EQ(d->duration, 0.8f);
    EXPECT_EQ(d->emptyAnimation, HashName("Dry"));
    EXPECT_FLOAT_EQ(d->effectTime, 0.4f);

    auto j = ReadBody<JumpSettings>(7, BuildJumpSettings({3, 9.0f, 0.5f, 1.5f, 2.0f, 20.0f}));
    ASSERT_NE(j, nullptr);
    EXPECT_FLOAT_EQ(j->jumpSpeed, 9.0f);
    EXPECT_FLOAT_EQ(j->riseGravity, 0.5f);
    EXPECT_FLOAT_EQ(j->fallGravity, 1.5f);
    EXPECT_FLOAT_EQ(j->reservedJumpValue, 2.0f);
    EXPECT_FLOAT_EQ(j->airAcceleration, 20.0f);

    for (uint8_t version : {0, 1})
    {
        auto t = ReadBody<TauntSettings>(8, BuildTauntSettings({version, "Roar", true, 2.0f}));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->animation, HashName("Roar"));
        EXPECT_TRUE(t->invulnerable);
        EXPECT_FLOAT_EQ(t->duration, 2.0f);
    }

    auto p = ReadBody<AttackPatternSettings>(
        10, BuildAttackPatternSettings({3, "Summon", 0.5f, 2.0f, "", "Wave", 3}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->animation, HashName("Summon"));
    EXPECT_FLOAT_EQ(p->startTime, 0.5f);
    EXPECT_FLOAT_EQ(p->endTime, 2.0f);
    EXPECT_EQ(p->pattern, nullptr);
    EXPECT_EQ(p->patternName, HashName("Wave"));
    EXPECT_EQ(p->animationMode, 3);
}

TEST(ComboStateSettingsTest, AnotherVersionReadsOnlyItsByteAndKeepsTheDefaults)
{
    // Kinds 2 and 8 have no case below their range, because they accept version 0 and the version
    // is an unsigned byte.
    struct Case
    {
        int32_t kind;
        uint8_t version;
    };
    // Just outside each kind's accepted versions.
    const Case cases[] = {{0, 20}, {0, 24}, {1, 4}, {1, 7}, {2, 4}, {3, 15}, {3, 17},
                          {4, 5},  {4, 8},  {6, 2}, {6, 4}, {7, 2}, {8, 2},  {10, 4}};
    for (const Case& c : cases)
    {
        // The body after the version byte would change every field.
        Bytes body = {c.version};
        // Four of these bytes read as a float give about 3.4e38, far from any default, so a field
        // read by mistake can't pass for an untouched one.
        body.insert(body.end(), 64, 0x7f);
        ReadResult result = ReadWrapped(ComboSettingsRecord(c.kind, body));
        // A refused body version still yields an object, holding its defaults, whereas a refused
        // wrapper version yields null.
        ASSERT_NE(result.settings, nullptr) << c.kind;
        // Five wrapper bytes and the body's version byte; the 64 bytes after them stay unread.
        EXPECT_EQ(result.consumed, 6) << c.kind << " v" << int{c.version};
        // Defaults are compared for kinds 0, 7 and 6 only; the other kinds rest on the position
        // check. The casts rely on the mapping from kind to class that the first test verifies.
        if (c.kind == 0)
        {
            const auto& s = static_cast<const AttackSettings&>(*result.settings);
            EXPECT_EQ(s.animation, kAnimAction01);
            EXPECT_FLOAT_EQ(s.lungeSpeed, 5.0f);
            EXPECT_FLOAT_EQ(s.chainTime, 0.4f);
            EXPECT_TRUE(s.stopOnHit);
        }
        else if (c.kind == 7)
        {
            const auto& s = static_cast<const JumpSettings&>(*result.settings);
            EXPECT_FLOAT_EQ(s.jumpSpeed, 7.0f);
            EXPECT_FLOAT_EQ(s.airAcceleration, 12.0f);
        }
        else if (c.kind == 6)
        {
            const auto& s = static_cast<const DrinkFlaskSettings&>(*result.settings);
            EXPECT_FLOAT_EQ(s.duration, 0.5f);
            EXPECT_FLOAT_EQ(s.effectTime, 0.25f);
        }
    }
}

} // namespace
