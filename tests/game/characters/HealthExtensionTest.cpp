// The health extension and the reaction states it sends a fighter to: hits
// blocked, knocking back, knocking down, freezing, stunning and killing, the
// damage numbers, kill credit, poise, the template record and the
// replicated flags.
#include "game/characters/HealthExtension.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/HealthRecordWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EventAction.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/HealthTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using namespace formats;

// The DATA: path with a backslash is the name tests spawn by; AddFixtures registers the same file
// as "Entities/Tireless.entity". A new fixture needs both spellings to agree.
constexpr const char* kTireless = "DATA:Entities\\Tireless.entity";
constexpr const char* kBarless = "DATA:Entities\\Barless.entity";
constexpr const char* kFleeting = "DATA:Entities\\Fleeting.entity";
constexpr const char* kStarry = "DATA:Entities\\Starry.entity";

class HealthExtensionTest : public HealthFixture
{
protected:
    // Extends the base fixture's set with records that each change a few fields, so that a test
    // can tie a difference in behaviour to those fields. New records belong after the base call,
    // beside the others.
    void AddFixtures() override
    {
        HealthFixture::AddFixtures();
        // A player whose stamina comes back with no time per point.
        HealthRecord tireless;
        // The same maximum of 3 that the hero's expected results imply, so the stamina test can
        // run both players through one set of checks.
        tireless.baseHealth = 3.0f;
        tireless.staminaRegenerationTime = 0.0f;
        kit.Add("Entities/Tireless.entity",
                BuildEntityFile(
                    HealthFighterRecord(EntityKind::Player, ReplicationMode::HostOwned, tireless)));
        // An enemy with no stamina, hence no poise to wear down, and with its bar turned off. It
        // also serves as the base for the fleeting record below.
        HealthRecord barless;
        barless.baseHealth = 2.0f;
        barless.baseStamina = 0.0f;
        barless.showHealthBar = false;
        kit.Add("Entities/Barless.entity",
                BuildEntityFile(
                    HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, barless)));
        // A stunner whose stars show as an effect.
        HealthRecord starry;
        starry.baseHealth = 2.0f;
        starry.baseStamina = 0.0f;
        // A blow that would kill leaves this enemy standing in Stunned, the state whose stars
        // event is attached next.
        starry.stunInsteadOfDeath = true;
        EntityRecord starryRecord =
            HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, starry);
        starryRecord.events = CueAndEffectEvents({Stunned::kEventStars}, EventPlayMode::Running);
        kit.Add("Entities/Starry.entity", BuildEntityFile(starryRecord));
        // A copy of barless that differs in its lifetime alone, which lets the lifetime test use
        // barless as its control.
        HealthRecord fleeting = barless;
        fleeting.lifetime = 0.5f;
        kit.Add("Entities/Fleeting.entity",
                BuildEntityFile(
                    HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, fleeting)));
    }
};

// Runs a table of hits, each on a fresh target. After one step it checks state and health, and
// after three more whether the body moved. The attacker stands at x 18 and the target at 20, so a
// knock-back shows as a growing x.
TEST_F(HealthExtensionTest, EachHitEndsInItsReactionState)
{
    struct Case
    {
        const char* name;
        // A lambda without captures converts to this plain function pointer. A preparation that
        // needs the fixture would have to receive it as an argument.
        const char* path;
        // Prepares the target before the hit.
        void (*prepare)(Entity& target);
        DamageList damage;
        int32_t reaction;
        // The exact pool value after the hit. It is not clamped at zero: a blow of 5 on a foe with
        // 2 leaves -3.
        float health;
    };
    // The foe starts with 2 and the hero with 3, so a blow of 0.5 leaves 1.5 or 2.5. The blocked
    // row expects the full 3, as a block takes the whole damage.
    const Case cases[] = {
        {"knock-back", kFoe, nullptr, Strike(0.5f, 5.0f), CharacterStateId::Hit, 1.5f},
        {"knock-down", kFoe, nullptr,
         []
         {
             // Built in a lambda called on the spot, because the row needs a Strike with two more
             // fields set.
             DamageList list = Strike(0.5f, 5.0f);
             list.knocksDown = true;
             list.launchSpeed = 6.0f;
             return list;
         }(),
         CharacterStateId::KnockDown, 1.5f},
        {"freeze", kFoe, [](Entity& target) { target.GetPools().Set(PoolId::Freeze, 1.0f); },
         Strike(0.5f), CharacterStateId::Frozen, 1.5f},
        {"kill", kFoe, nullptr, Strike(5.0f, 5.0f), CharacterStateId::Ragdoll, -3.0f},
        {"player hit", kHero, nullptr, Strike(0.5f, 5.0f), CharacterStateId::Hit, 2.5f},
        {"blocked", kHero,
         [](Entity& target) { target.RequestState(CharacterStateId::HitBlock, 0.05f); },
         Strike(0.5f, 5.0f), CharacterStateId::HitBlock, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        if (c.prepare != nullptr)
        {
            c.prepare(target);
            // Lets a requested state such as HitBlock be entered before the blow lands; without
            // this step the hit would meet a fighter still in its earlier state. A filled freeze
            // pool alone does not freeze: the hit does that.
            sim.Step();
        }
        // Read after the preparation, so movement during that step is not taken for knock-back.
        const float startX = target.GetPosition().x;
        HitWith(target, attacker, c.damage, true);
        sim.Step();
        EXPECT_EQ(StateOf(target), c.reaction);
        EXPECT_NEAR(target.GetPools().Get(PoolId::Health, 0.0f), c.health, 1e-4f);
        // The state was judged after one step; the push needs a few more to show as distance.
        sim.Step(3);
        if (c.reaction == CharacterStateId::HitBlock)
        {
            // No knock-back through a block.
            EXPECT_NEAR(target.GetPosition().x, startX, 1e-3f);
        }
        else if (c.damage.knockbackSpeed > 0.0f && c.reaction != CharacterStateId::Frozen)
        {
            // At 60 steps a second, three steps at speed 5 would cover 0.25, so a threshold of
            // 0.05 leaves room for the push to slow down.
            EXPECT_GT(target.GetPosition().x, startX + 0.05f);
        }
        // Every case stands its fighters at the same two places, so the last pair has to go first.
        Clear();
    }
}

// Follows a reaction through its whole chain of states. The waits run in the order of the path, so
// a reaction that skipped a state, say getting up, would time out on that entry.
TEST_F(HealthExtensionTest, ReactionsRunTheirCourseBackToIdle)
{
    struct Case
    {
        const char* name;
        DamageList damage;
        std::vector<int32_t> path;
    };
    // The blow takes 0.2 of the foe's 2, so it survives and can return to Idle; a lethal one would
    // end in Ragdoll and Death.
    DamageList knockDown = Strike(0.2f, 3.0f);
    knockDown.knocksDown = true;
    knockDown.launchSpeed = 6.0f;
    const Case cases[] = {
        {"hit", Strike(0.2f, 3.0f), {CharacterStateId::Hit, CharacterStateId::Idle}},
        {"knock-down",
         knockDown,
         {CharacterStateId::KnockDown, CharacterStateId::KnockDownGetUp, CharacterStateId::Idle}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(kFoe, 20.0f);
        HitWith(target, attacker, c.damage, true);
        for (const int32_t state : c.path)
        {
            // At most 240 steps, four seconds, for each state. The search goes on from where the
            // previous one stopped.
            EXPECT_TRUE(sim.StepUntilState(target, state, 240)) << state;
        }
        Clear();
    }
}

TEST_F(HealthExtensionTest, AFrozenPlayerStrugglesFree)
{
    Entity& attacker = Standing(kFoe, 18.0f, 2.0f);
    Entity& hero = Standing(kHero, 20.0f);
    // Fills the pool before the blow, since it is the hit on a fighter with freeze in its pool
    // that starts Frozen. The blow itself is small, 0.1 of 3.
    hero.GetPools().Set(PoolId::Freeze, 1.0f);
    HitWith(hero, attacker, Strike(0.1f), true);
    ASSERT_TRUE(sim.StepUntilState(hero, CharacterStateId::Frozen, 2));
    // The visuals count the struggles through the state's hooks.
    const auto* struggles =
        dynamic_cast<const FrozenStateHooks*>(hero.FindState(CharacterStateId::Frozen));
    // The cast yields null if the state does not implement the hooks, and the count is read
    // through this pointer from here on.
    ASSERT_NE(struggles, nullptr);
    EXPECT_EQ(struggles->GetEscapeCount(), 0);
    // Four presses of button 5 take a second's freeze down in a few steps.
    int32_t steps = 0;
    // Stops early once the hero is free. Press and release get a step each, so that the next press
    // is a new one and not the same button still held.
    for (int32_t press = 0; press < 4 && StateOf(hero) == CharacterStateId::Frozen; ++press)
    {
        HoldButton(hero, 5);
        sim.Step();
        ReleaseButton(hero, 5);
        sim.Step();
        steps += 2;
        // The count is compared only while the hero is still frozen; the press that frees him is
        // judged by the checks after the loop.
        if (StateOf(hero) == CharacterStateId::Frozen)
        {
            EXPECT_EQ(struggles->GetEscapeCount(), press + 1);
        }
    }
    sim.Step();
    // At most 4 x 2 + 1 = 9 steps have passed since Frozen began, 0.15 s of a one second freeze,
    // so waiting alone cannot have brought the hero to Idle.
    EXPECT_EQ(StateOf(hero), CharacterStateId::Idle);
    EXPECT_LT(steps, 20);
    // The pool must be truly empty, or the next hit would freeze the hero again.
    EXPECT_EQ(hero.GetPools().Get(PoolId::Freeze, -1.0f), 0.0f);
}

TEST_F(HealthExtensionTest, AKillIsCreditedOnceAndTheBodyIsRemoved)
{
    Entity& attacker = Standing(kHero, 18.0f, 2.0f);
    Entity& foe = Standing(kFoe, 20.0f);
    // Taken now because the entity is gone by the end of the test and the reference to it must not
    // be used then; the id can still be looked up.
    const uint16_t foeId = foe.GetId();
    HitWith(foe, attacker, Strike(5.0f, 4.0f), true);
    sim.Step();
    // A second blow at the body credits nothing more.
    HitWith(foe, attacker, Strike(5.0f, 4.0f), true);
    ASSERT_TRUE(sim.StepUntilState(foe, CharacterStateId::Death, 240));
    // Checked once Death is reached, so that a second credit given anywhere between the blow and
    // Death would be counted as well.
    ASSERT_EQ(sim.listener.kills.size(), 1u);
    EXPECT_EQ(sim.listener.kills[0], attacker.GetId());
    // An enemy's Death lasts 0.25 s, then the body goes.
    sim.Step(30);
    EXPECT_EQ(sim->GetEntity(foeId), nullptr);
}

// A number is the damage in tenths of a health point: 0.5 shows as "5", while 0.06 is 0.6 of a
// tenth and shows nothing. The strike on the hero has the same amount as the first row, so the
// target alone makes the difference.
TEST_F(HealthExtensionTest, DamageNumbersShowTenthsOfEnemyHealthOnly)
{
    struct Case
    {
        const char* path;
        float amount;
        const char* text; // null: no number
    };
    const Case cases[] = {
        {kFoe, 0.5f, "5"},
        {kFoe, 0.06f, nullptr}, // below one tenth
        {kHero, 0.5f, nullptr}, // players show none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        // Drops what was sent while the fighters were spawned and settled, leaving the messages of
        // the two steps after the blow.
        sim.buffer.Clear();
        HitWith(target, attacker, Strike(c.amount), true);
        sim.Step(2);
        std::vector<std::string> texts;
        for (const RecordedCommand& command : sim.buffer.Named("SpawnText3DMessage"))
        {
            texts.push_back(command.text);
        }
        if (c.text != nullptr)
        {
            // Asserted and not merely expected, since the next line reads the first element.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.text);
        }
        else
        {
            EXPECT_TRUE(texts.empty());
        }
        Clear();
    }
}

// Stamina acts as an enemy's poise. The first blow takes it from 2 to 1.5 and the foe stays Idle;
// the second takes the remaining 1.5, which lets the Hit reaction through and fills the pool
// again.
TEST_F(HealthExtensionTest, PoiseHoldsUntilEmptiedThenRefills)
{
    Entity& attacker = Standing(kHero, 18.0f, 2.0f);
    Entity& tough = Standing(kTough, 20.0f);
    HitWith(tough, attacker, Strike(0.5f), true);
    sim.Step(2);
    EXPECT_EQ(StateOf(tough), CharacterStateId::Idle);
    EXPECT_NEAR(tough.GetPools().Get(PoolId::Stamina, 0.0f), 1.5f, 1e-4f);
    HitWith(tough, attacker, Strike(1.5f), true);
    sim.Step();
    EXPECT_EQ(StateOf(tough), CharacterStateId::Hit);
    // Full again in the very step the reaction starts, so the next blow has to wear down all 2
    // points anew.
    EXPECT_NEAR(tough.GetPools().Get(PoolId::Stamina, 0.0f), 2.0f, 1e-4f);
}

// The blow that stuns is the kill, credited once: the blows the stunned
// entity takes, lethal as they are, credit nothing more; a blow that leaves
// less than the stun's tenth without killing stuns and is the kill too.
TEST_F(HealthExtensionTest, StunInsteadOfDeathHoldsAtATenthThenKills)
{
    Entity& attacker = Standing(kHero, 18.0f, 2.0f);
    Entity& stunner = Standing(kStunner, 20.0f);
    // Far more than the stunner's health. The pool is set to the stun's 0.1 instead of going below
    // zero.
    HitWith(stunner, attacker, Strike(9.0f), true);
    sim.Step();
    EXPECT_EQ(StateOf(stunner), CharacterStateId::Stunned);
    EXPECT_NEAR(stunner.GetPools().Get(PoolId::Health, 0.0f), 0.1f, 1e-5f);
    // One blow in a step by itself, then two in the same step: neither later hits nor several at
    // once may lower the held tenth or end the stun.
    HitWith(stunner, attacker, Strike(9.0f), true);
    sim.Step();
    HitWith(stunner, attacker, Strike(9.0f), true);
    HitWith(stunner, attacker, Strike(9.0f), true);
    sim.Step();
    EXPECT_EQ(StateOf(stunner), CharacterStateId::Stunned);
    EXPECT_NEAR(stunner.GetPools().Get(PoolId::Health, 0.0f), 0.1f, 1e-5f);
    // The stun time is 1 s in this fixture; then the entity dies.
    sim.Step(61);
    EXPECT_TRUE(stunner.IsDead());
    // Compared after the death, so the list proves that neither the blows during the stun nor its
    // end added a second kill.
    EXPECT_EQ(sim.listener.kills, std::vector<uint16_t>{attacker.GetId()});

    Entity& grazed = Standing(kStunner, 22.0f);
    // Read from the pool so that the blow can be sized to leave exactly 0.05, above zero but below
    // the stun's 0.1, whatever the fixture's health is.
    const float health = grazed.GetPools().Get(PoolId::Health, 0.0f);
    HitWith(grazed, attacker, Strike(health - 0.05f), true);
    sim.Step(2);
    EXPECT_EQ(StateOf(grazed), CharacterStateId::Stunned);
    HitWith(grazed, attacker, Strike(9.0f), true);
    sim.Step(2);
    // The listener still holds the first stunner's kill. The second entry is the graze, and the
    // blow of 9 that followed it added none.
    EXPECT_EQ(sim.listener.kills, (std::vector<uint16_t>{attacker.GetId(), attacker.GetId()}));
}

// Runs the same stun once for each facing and reads the sign of the effect's x axis: 1 facing
// left, -1 facing right. Both the spawn message and the later updates have to carry it.
TEST_F(HealthExtensionTest, TheStunnedStarsMirrorWhenTheEntityFacesRight)
{
    for (const bool facingLeft : {false, true})
    {
        SCOPED_TRACE(facingLeft ? "facing left" : "facing right");
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& stunned = Standing(kStarry, 20.0f);
        sim.buffer.Clear();
        // Set before the blow, because the spawn message sent on entering Stunned already contains
        // the mirrored transform.
        VisualsOf(stunned)->SetFacingLeft(facingLeft);
        HitWith(stunned, attacker, Strike(9.0f), true);
        sim.Step(2);
        ASSERT_EQ(StateOf(stunned), CharacterStateId::Stunned);
        // Makes sure the hit did not turn the target round, which would make the expected sign
        // below meaningless.
        ASSERT_EQ(VisualsOf(stunned)->GetFacingLeft(), facingLeft);
        const float expectedSign = facingLeft ? 1.0f : -1.0f;
        const std::vector<RecordedCommand> spawns = sim.buffer.Named("SpawnVisFXMessage");
        ASSERT_EQ(spawns.size(), 1u);
        EXPECT_EQ(spawns[0].resource, EffectOfEvent(Stunned::kEventStars));
        EXPECT_NEAR(spawns[0].transform.m[0], expectedSign, 1e-3f);
        // Above the head, stretched for the camera's pitch.
        EXPECT_NEAR(spawns[0].transform.m[14], stunned.GetPosition().z + 1.5f, 1e-3f);
        // The upward part of the effect's second axis. A pitch of 30 degrees, for instance, would
        // give 1 / 0.5 = 2.
        EXPECT_NEAR(spawns[0].transform.m[6], 1.0f / std::sin(sim->GetSettings()->cameraPitch),
                    1e-3f);
        const std::vector<RecordedCommand> updates = sim.buffer.Named("UpdateVisFXMessage");
        ASSERT_FALSE(updates.empty());
        // The last update is the one that counts: a mirror applied at the spawn alone would be
        // undone as soon as the effect is moved.
        EXPECT_NEAR(updates.back().transform.m[0], expectedSign, 1e-3f);
        Clear();
    }
}

// Three equal blows of which the middle one must not count: 3 falls to 2.5, stays there, and falls
// to 2 after the invulnerability has run out.
TEST_F(HealthExtensionTest, APlayerBlinksThroughHalfASecondOfInvulnerability)
{
    Entity& attacker = Standing(kFoe, 18.0f, 2.0f);
    Entity& hero = Standing(kHero, 20.0f);
    HitWith(hero, attacker, Strike(0.5f), true);
    sim.Step();
    auto* health = HealthExtOf(hero);
    ASSERT_NE(health, nullptr);
    EXPECT_TRUE(health->IsInvulnerable());
    // Arrives one step into the half second, so it is ignored.
    HitWith(hero, attacker, Strike(0.5f), true);
    sim.Step();
    EXPECT_NEAR(hero.GetPools().Get(PoolId::Health, 0.0f), 2.5f, 1e-4f);
    // Together with the step before, 31 steps have passed since the first blow took effect, just
    // over the 30 that make half a second.
    sim.Step(30);
    EXPECT_FALSE(health->IsInvulnerable());
    HitWith(hero, attacker, Strike(0.5f), true);
    sim.Step();
    EXPECT_NEAR(hero.GetPools().Get(PoolId::Health, 0.0f), 2.0f, 1e-4f);
}

TEST_F(HealthExtensionTest, StaggerPushesBackwardForOneStep)
{
    Entity& foe = Standing(kFoe, 20.0f);
    // The push goes against the facing, so the facing must be known before the state is entered.
    VisualsOf(foe)->SetFacingLeft(false);
    foe.RequestState(CharacterStateId::Stagger, 0.05f);
    sim.Step();
    // Facing right, the push goes left and up.
    EXPECT_LT(BodyOf(&foe)->GetVelocity().x, -6.0f);
    EXPECT_GT(BodyOf(&foe)->GetVelocity().z, 0.0f);
    sim.Step();
    // Checks just that Stagger is over after its single step, and leaves open which state follows.
    EXPECT_NE(StateOf(foe), CharacterStateId::Stagger);
}

// Loads a record in three forms: whole, with a refused version, and cut short. The last two must
// fail in different ways: a refused version leaves the template's defaults, a cut one marks the
// reader as failed.
TEST_F(HealthExtensionTest, TheTemplateRecordReadsItsFieldsAndRefusesOthers)
{
    HealthRecord record;
    // These values differ from the defaults of 1 that the second block expects, so a field that
    // was skipped would show. All have exact binary forms, which permits comparing floats with
    // equality.
    record.baseHealth = 4.0f;
    record.weightClass = 3;
    record.stunTime = 2.5f;
    record.lifetime = 7.0f;
    record.areaAttack.length = 1.25f;
    {
        const auto bytes = BuildHealthRecord(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        HealthExtensionTemplate loaded;
        loaded.Load(reader, *kit.kit.loader);
        EXPECT_FALSE(reader.Failed());
        // Nothing may be left over: a field read with the wrong size would shift the later ones or
        // leave bytes behind.
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(loaded.baseHealth, 4.0f);
        EXPECT_EQ(loaded.weightClass, 3);
        EXPECT_EQ(loaded.stunTime, 2.5f);
        EXPECT_EQ(loaded.lifetime, 7.0f);
        EXPECT_EQ(loaded.areaAttack.length, 1.25f);
    }
    {
        // The record still carries a health of 4 and a weight class of 3, so finding 1 and 1
        // afterwards shows that the refused record's values were not taken.
        record.version = 24;
        const auto bytes = BuildHealthRecord(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        HealthExtensionTemplate loaded;
        loaded.Load(reader, *kit.kit.loader);
        EXPECT_EQ(loaded.baseHealth, 1.0f);
        EXPECT_EQ(loaded.weightClass, 1);
        // The default hit of the template knocks down.
        EXPECT_TRUE(loaded.areaAttack.damage.knocksDown);
        EXPECT_EQ(loaded.areaAttack.damage.knockbackSpeed, 4.0f);
    }
    {
        // A version that is accepted, so the failure below comes from the missing half and not
        // from the version check.
        record.version = 25;
        auto bytes = BuildHealthRecord(record);
        bytes.resize(bytes.size() / 2);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        HealthExtensionTemplate loaded;
        loaded.Load(reader, *kit.kit.loader);
        // Just the reader's failure is checked. What the template's fields hold after a partial
        // load is not promised here.
        EXPECT_TRUE(reader.Failed());
    }
}

TEST_F(HealthExtensionTest, ThreeFlagsTravelAndInvulnerabilityShowsASecond)
{
    Entity& hero = Standing(kHero, 20.0f);
    auto* health = HealthExtOf(hero);
    // 0.2 s differs from the time the copy must end up with, which proves that the remaining time
    // is not what travels.
    health->SetInvulnerable(0.2f, true);
    MemoryStream stream(16);
    BitStreamWriter writer(stream);
    health->WriteNetState(writer);
    // Pushes out the bits of the last unfinished byte. Three flags do not fill a byte, so without
    // this the stream could be read before they are in it.
    writer.Flush();
    Entity& other = Standing(kHero, 22.0f);
    auto* copy = HealthExtOf(other);
    // Reads the bytes just written, limited to the written length, so the writing stream must stay
    // alive until the reading is done.
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    copy->ReadNetState(reader);
    EXPECT_FALSE(copy->IsBlocking());
    EXPECT_FALSE(copy->IsBlockingAlt());
    // An exact comparison works because no step runs between reading the state and asking for the
    // time, so nothing has been counted down.
    EXPECT_EQ(copy->GetInvulnerableTime(), HealthExtension::kRemoteInvulnerability);
}

// The record the writer keeps for the fighter follows the three flags of
// its health state, and invulnerability's start and end; the time left of
// it, which the record does not carry, keeps the record.
TEST_F(HealthExtensionTest, TheKeptRecordFollowsTheThreeFlags)
{
    Entity& hero = Standing(kHero, 20.0f);
    auto* health = HealthExtOf(hero);
    // The number of state bits the sweep covers: blocking, its alternative and invulnerability. A
    // new replicated flag has to raise it.
    EXPECT_EQ(SweepStateBits(hero, *health), 3);
    // Starts from a known state. If the hero were already invulnerable, the first change below
    // would alter no flag and the record would rightly stay as it was.
    health->SetInvulnerable(0.0f, false);
    // The order matters: the second change undoes the first, so both flip the flag.
    ExpectRecordFollows(hero,
                        {
                            {"invulnerable", [&] { health->SetInvulnerable(0.5f, false); }},
                            {"vulnerable", [&] { health->SetInvulnerable(0.0f, false); }},
                        });
    health->SetInvulnerable(0.5f, false);
    // Called for its effect: it makes the writer keep a record of the current state, which the
    // call below can then reuse.
    RecordsOf(hero);
    // From 0.5 to 0.3 the time changes but the flag stays set, so the kept record is still right.
    health->SetInvulnerable(0.3f, true);
    const EntityRecords records = RecordsOf(hero);
    EXPECT_TRUE(records.reused);
    // Reuse is correct only if writing afresh would give the same record, so both are compared.
    EXPECT_EQ(records.cached, records.fresh);
}

// Brings a target into a condition that shields it and strikes it: neither its health nor its
// state may change. The two foe rows cover different shields, being in Death and lying in
// KnockDown.
TEST_F(HealthExtensionTest, HitsThatMustNotHurt)
{
    struct Case
    {
        const char* name;
        const char* path;
        // Puts the target where the hit must not hurt.
        void (*prepare)(CharacterSimulation& sim, Entity& target);
    };
    const Case cases[] = {
        {"a body in Death", kFoe,
         [](CharacterSimulation& sim, Entity& target)
         {
             target.Kill();
             EXPECT_TRUE(sim.StepUntilState(target, CharacterStateId::Death, 240));
         }},
        {"a player while the game ignores player hits", kHero,
         [](CharacterSimulation& sim, Entity&) { sim.listener.ignoresPlayerHits = true; }},
        {"an enemy lying knocked down", kFoe,
         [](CharacterSimulation& sim, Entity& target)
         {
             target.RequestState(CharacterStateId::KnockDown, 0.05f);
             sim.Step();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        c.prepare(sim, target);
        // Read after the preparation, as killing or knocking down the target may have changed
        // these. The check is that the hit adds nothing to that.
        const float before = target.GetPools().Get(PoolId::Health, 0.0f);
        const int32_t state = StateOf(target);
        HitWith(target, attacker, Strike(0.5f), true);
        sim.Step();
        EXPECT_EQ(target.GetPools().Get(PoolId::Health, 0.0f), before);
        EXPECT_EQ(StateOf(target), state);
        // The listener outlives the case, so the switch goes back before the next target is
        // struck.
        sim.listener.ignoresPlayerHits = false;
        Clear();
    }
}

// The same strike of 5 at speed 5 sends an enemy into Ragdoll; a player goes to Death without
// passing through it.
TEST_F(HealthExtensionTest, AKilledPlayerGoesDownWithoutBlinkingOrFlying)
{
    Entity& attacker = Standing(kFoe, 18.0f, 2.0f);
    Entity& hero = Standing(kHero, 20.0f);
    HitWith(hero, attacker, Strike(5.0f, 5.0f), true);
    bool flew = false;
    for (int32_t i = 0; i < 5; ++i)
    {
        sim.Step();
        // Looked at after every step, since a brief Ragdoll would no longer be visible in the
        // final state.
        flew = flew || StateOf(hero) == CharacterStateId::Ragdoll;
    }
    EXPECT_FALSE(flew);
    EXPECT_EQ(StateOf(hero), CharacterStateId::Death);
    EXPECT_FALSE(HealthExtOf(hero)->IsInvulnerable());
    // Blinking works on the alpha, so full opacity together with no invulnerability shows that the
    // lethal hit did not start it.
    EXPECT_EQ(VisualsOf(hero)->GetAlpha(), 1.0f);
}

// Takes one of the player's two stamina points and checks both sides of the delay: still 1 after
// 58 steps, full again soon after 60.
TEST_F(HealthExtensionTest, StaminaComesBackAfterItsDelay)
{
    struct Case
    {
        const char* path;
        // Steps after the delay until the pool is full again.
        int32_t refill;
    };
    // Stat 6 (0.1) times one second per point: 0.1 s a point; with no time
    // per point it fills at once.
    for (const Case& c : {Case{kHero, 7}, Case{kTireless, 1}})
    {
        SCOPED_TRACE(c.path);
        Entity& hero = Standing(c.path, 20.0f);
        EXPECT_EQ(hero.GetPools().Get(PoolId::Stamina, 0.0f), 2.0f);
        hero.GetPools().Set(PoolId::Stamina, 1.0f);
        // The delay is a second.
        sim.Step(58);
        EXPECT_EQ(hero.GetPools().Get(PoolId::Stamina, 0.0f), 1.0f);
        // Three steps reach 61, past the delay. The hero then needs 0.1 s, 6 steps, for his one
        // point and gets 7; without a time per point a single step is enough.
        sim.Step(3 + c.refill);
        EXPECT_NEAR(hero.GetPools().Get(PoolId::Stamina, 0.0f), 2.0f, 1e-4f);
        Clear();
    }
    // Enemies' stamina is poise: it does not come back by itself.
    Entity& tough = Standing(kTough, 20.0f);
    tough.GetPools().Set(PoolId::Stamina, 1.0f);
    // Two seconds, twice the delay a player waits, so a slow refill would have begun by now.
    sim.Step(120);
    EXPECT_EQ(tough.GetPools().Get(PoolId::Stamina, 0.0f), 1.0f);
}

// Counts the floating texts that appear while the health goes below the limit, back to full, and
// below again: one warning per fall, not one per step spent there.
TEST_F(HealthExtensionTest, ALowHealthWarningShowsOnceUntilThePlayerRecovers)
{
    Entity& hero = Standing(kHero, 20.0f);
    const FloatingTextList& texts = sim->GetFloatingTexts();
    int32_t shown = 0;
    int32_t last = texts.GetCount();
    auto step = [&](int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            sim.Step();
            // Adds up rises from step to step. Comparing only the start and end of a longer run
            // would miss a text that had already expired, and the max keeps an expiring text from
            // lowering the total.
            shown += std::max(0, texts.GetCount() - last);
            last = texts.GetCount();
        }
    };
    // Below 0.3 of the maximum 3.
    hero.GetPools().Set(PoolId::Health, 0.8f);
    step(30);
    EXPECT_EQ(shown, 1);
    hero.GetPools().Set(PoolId::Health, 3.0f);
    // The recovery has to be seen in a step; setting the pool low again at once would look like
    // one unbroken fall.
    step(2);
    hero.GetPools().Set(PoolId::Health, 0.8f);
    step(2);
    EXPECT_EQ(shown, 2);
    // A dead player is past warning.
    hero.GetPools().Set(PoolId::Health, 3.0f);
    step(2);
    hero.Kill();
    step(30);
    EXPECT_EQ(shown, 2);
}

// Checks who gets a bar, then follows the bar and its background through two blows and a death.
// The puppet's time is the share of health left, from 0 to 1.
TEST_F(HealthExtensionTest, AWoundedEnemyShowsItsHealthBarUntilItDies)
{
    struct Case
    {
        const char* name;
        const char* path;
        bool barsOn;
        bool shown;
    };
    const Case cases[] = {
        {"wounded enemy", kFoe, true, true},
        {"a template without a bar", kBarless, true, false},
        {"bars switched off", kFoe, false, false},
        {"players have none", kHero, true, false},
    };
    const uint32_t barPuppet = HealthExtensionTemplate::GetHealthBarPuppetId();
    const uint32_t backgroundPuppet = HealthExtensionTemplate::GetHealthBarBackgroundPuppetId();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The setting belongs to the simulation and stays between cases, so every row sets it.
        sim->SetShowHealthBars(c.barsOn);
        // Compares pointers, not text. It works because the rows hold the constant kHero itself;
        // an equal literal might not match.
        Entity& attacker = Standing(c.path == kHero ? kFoe : kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        sim.buffer.Clear();
        HitWith(target, attacker, Strike(0.5f), true);
        sim.Step(2);
        // A copy of the matching commands, so the iterators found in it stay valid when the buffer
        // is cleared further down.
        const auto spawns = sim.buffer.Named("SpawnPuppetMessage");
        const auto bar =
            std::find_if(spawns.begin(), spawns.end(),
                         [&](const RecordedCommand& s) { return s.resource == barPuppet; });
        const auto background =
            std::find_if(spawns.begin(), spawns.end(),
                         [&](const RecordedCommand& s) { return s.resource == backgroundPuppet; });
        EXPECT_EQ(bar != spawns.end(), c.shown);
        EXPECT_EQ(background != spawns.end(), c.shown);
        // The iterators are dereferenced in this block, so a bar that failed to appear must not
        // reach it; the expectations above have already reported it.
        if (c.shown && bar != spawns.end() && background != spawns.end())
        {
            // The time each bar puppet was last set to in this step.
            auto shownTime = [&](ObjectId puppet)
            {
                // -1 means no time was sent for that puppet, a value no share of health can have.
                // If several were sent, the last one wins.
                float time = -1.0f;
                for (const RecordedCommand& sent : sim.buffer.Named("SetPuppetTimeMessage"))
                {
                    time = sent.id == puppet ? sent.values[0] : time;
                }
                return time;
            };
            // It starts at what is left (1.5 of 2).
            EXPECT_NEAR(shownTime(bar->id), 0.75f, 1e-4f);
            EXPECT_NEAR(shownTime(background->id), 0.75f, 1e-4f);
            // A second blow: the bar drops at once, its background holds for
            // 0.7 s, then falls at 2 a second.
            HitWith(target, attacker, Strike(0.5f), true);
            sim.Step();
            sim.Step(40);
            // Keeps the next reading to a single step: the 42nd after the blow, which is 0.7 s at
            // 60 steps a second.
            sim.buffer.Clear();
            sim.Step();
            // Health is now 1 of 2, hence 0.5, while the background still holds the 0.75 from
            // before the blow.
            EXPECT_NEAR(shownTime(bar->id), 0.5f, 1e-4f);
            EXPECT_NEAR(shownTime(background->id), 0.75f, 1e-4f);
            // Falling from 0.75 to 0.5 at 2 a second takes 0.125 s, about 8 steps, so 21 steps are
            // ample and the background must have stopped at the bar.
            sim.Step(20);
            sim.buffer.Clear();
            sim.Step();
            EXPECT_NEAR(shownTime(background->id), 0.5f, 1e-4f);
            sim.buffer.Clear();
            target.Kill();
            sim.Step(2);
            int32_t removed = 0;
            for (const RecordedCommand& removal : sim.buffer.Named("RemovePuppetMessage"))
            {
                // Each match adds one, so the total of 2 means that both puppets went, provided
                // neither was removed twice.
                removed += removal.id == bar->id || removal.id == background->id;
            }
            EXPECT_EQ(removed, 2);
        }
        Clear();
    }
}

// Two wounded foes side by side, one facing each way: both bars stand the
// same way round as a foe's facing right (their fill anchored on the left),
// and neither turns when its foe does, so every bar drains from right to
// left.
TEST_F(HealthExtensionTest, AFoesBarDrainsTheSameWayWhicheverWayItFaces)
{
    Entity& attacker = Standing(kHero, 18.0f, 2.0f);
    Entity& first = Standing(kFoe, 20.0f);
    Entity& second = Standing(kFoe, 23.0f);
    // Gives the two foes opposite facings, so each call covers both.
    const auto face = [&](bool firstLeft)
    {
        VisualsOf(first)->SetFacingLeft(firstLeft);
        VisualsOf(second)->SetFacingLeft(!firstLeft);
    };
    sim.buffer.Clear();
    HitWith(first, attacker, Strike(0.5f), true);
    HitWith(second, attacker, Strike(0.5f), true);
    sim.Step(2);
    const uint32_t barPuppet = HealthExtensionTemplate::GetHealthBarPuppetId();
    const uint32_t backgroundPuppet = HealthExtensionTemplate::GetHealthBarBackgroundPuppetId();
    std::vector<ObjectId> bars;
    for (const RecordedCommand& spawn : sim.buffer.Named("SpawnPuppetMessage"))
    {
        // Other puppets are spawned through the same message, so the resource picks out the bars
        // and their backgrounds.
        if (spawn.resource == barPuppet || spawn.resource == backgroundPuppet)
        {
            bars.push_back(spawn.id);
        }
    }
    ASSERT_EQ(bars.size(), 4u) << "each foe shows a bar and its background";
    // Each bar's axis along its fill, where the last command of that name
    // placed it: to the right along the level.
    const auto expectAlongTheLevel = [&](const char* name)
    {
        for (ObjectId bar : bars)
        {
            // Counts the commands found for this bar. Without it a bar that received no message
            // would pass unexamined.
            int32_t placed = 0;
            for (const RecordedCommand& sent : sim.buffer.Named(name))
            {
                if (sent.id == bar)
                {
                    ++placed;
                    // The x part of the bar's own x axis: near 1 when it runs to the right,
                    // negative if it were mirrored with its foe.
                    EXPECT_GT(sent.transform.m[0], 0.5f) << name;
                }
            }
            EXPECT_GT(placed, 0) << name;
        }
    };
    expectAlongTheLevel("SpawnPuppetMessage");
    // The two face apart, then each turns round.
    for (bool firstLeft : {true, false})
    {
        // Cleared before the turn, so the placements examined are those sent with the new facings.
        sim.buffer.Clear();
        face(firstLeft);
        sim.Step();
        expectAlongTheLevel("UpdatePuppetMessage");
    }
}

// Half a second is 30 steps. With 4 gone while settling, 20 more make 24 and the entity lives;
// another 10 make 34 and it is dead. The second entity has the same record without that lifetime.
TEST_F(HealthExtensionTest, ALifetimeKillsTheEntityWhenItRunsOut)
{
    Entity& fleeting = Standing(kFleeting, 20.0f);
    Entity& lasting = Standing(kBarless, 22.0f);
    // Four steps of its half second went while it settled.
    sim.Step(20);
    EXPECT_FALSE(fleeting.IsDead());
    sim.Step(10);
    EXPECT_TRUE(fleeting.IsDead());
    EXPECT_FALSE(lasting.IsDead());
}

TEST_F(HealthExtensionTest, AHitOnAFrozenOrFlungFighterGoesOnToItsNextReaction)
{
    struct Case
    {
        const char* name;
        const char* path;
        // The state the target is brought into before the blow that is examined.
        int32_t first;
        float amount;
        int32_t reaction;
    };
    const Case cases[] = {
        // The ice is not frozen again: the next blow breaks it.
        {"frozen", kFoe, CharacterStateId::Frozen, 0.5f, CharacterStateId::Hit},
        // Flung as a ragdoll, a body that would be stunned dies instead.
        {"flung", kStunner, CharacterStateId::Ragdoll, 9.0f, CharacterStateId::Ragdoll},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        if (c.first == CharacterStateId::Frozen)
        {
            target.GetPools().Set(PoolId::Freeze, 1.0f);
            // A light blow that starts the freeze and leaves 1.9 of 2, so the next one of 0.5
            // cannot kill.
            HitWith(target, attacker, Strike(0.1f), true);
        }
        else
        {
            target.RequestState(c.first, 0.05f);
        }
        sim.Step();
        // If the first state was not reached, the result of the next blow would say nothing.
        ASSERT_EQ(StateOf(target), c.first);
        HitWith(target, attacker, Strike(c.amount), true);
        sim.Step();
        EXPECT_EQ(StateOf(target), c.reaction);
        // Breaking the ice also empties the pool; a rest left in it would freeze the target again
        // on the next hit.
        EXPECT_EQ(target.GetPools().Get(PoolId::Freeze, -1.0f), 0.0f);
        // The flung body is in Ragdoll before and after the blow, so its death has to be checked
        // separately. The frozen foe keeps 2 - 0.1 - 0.5 = 1.4 and lives.
        EXPECT_EQ(target.IsDead(), c.first == CharacterStateId::Ragdoll);
        Clear();
    }
}

// Three machines (0 the host) hand each other their entity blocks every
// step. A hit reaches a copy as the replayed area attack would deliver it.
class HealthReplicationTest : public HealthMachinesFixture
{
protected:
    static constexpr const char* kSharedFoe = "DATA:Entities\\SharedFoe.entity";

    void AddFixtures() override
    {
        HealthMachinesFixture::AddFixtures();
        HealthRecord foe;
        foe.baseHealth = 2.0f;
        foe.baseStamina = 0.0f;
        // Shared replication is what the takeover test relies on: there the attacker's machine
        // becomes the owner of an enemy the host spawned.
        kit.Add("Entities/SharedFoe.entity", BuildEntityFile(HealthFighterRecord(
                                                 EntityKind::Enemy, ReplicationMode::Shared, foe)));
    }
    // Client 1's hero and the host's enemy (of that template), known to
    // every machine.
    bool SpawnPair(const char* enemy)
    {
        Entity* hero = machines[1].SpawnFighter(kSharedHero, Vector3(18.0f, 2.0f, 0.0f));
        Entity* foe = machines[0].SpawnFighter(enemy, Vector3(20.0f, 0.0f, 0.0f));
        if (hero == nullptr || foe == nullptr)
        {
            return false;
        }
        heroId = hero->GetId();
        foeId = foe->GetId();
        // Time for both spawns to reach the other machines. The check after it covers those that
        // did not spawn the entity themselves.
        Step(60);
        return On(0, heroId) != nullptr && On(2, heroId) != nullptr && On(1, foeId) != nullptr &&
               On(2, foeId) != nullptr;
    }
    // Queues the hit on one machine's foe alone, credited to client 1's hero. It takes effect when
    // that machine steps, and the foe must exist there, since the lookup is dereferenced
    // unchecked.
    void HitOn(int32_t m, const DamageList& damage)
    {
        On(m, foeId)->QueueEvent(MakeEntityEvent<EntityEventHit>(heroId, 1, damage, 0));
    }

    // Zero until SpawnPair has succeeded, so HitOn must come after it.
    uint16_t heroId = 0;
    uint16_t foeId = 0;
};

// Strikes client 1's copy first, with a light and then a lethal blow, and afterwards the host's
// own foe. Only the last may change health, state or kills.
TEST_F(HealthReplicationTest, ACopyShowsTheBlowButOnlyTheOwnerTakesIt)
{
    ASSERT_TRUE(SpawnPair(kFoe));
    // Client 1 strikes its copy of the host's enemy: it shows the number it
    // expects, and changes nothing it does not own.
    machines[1].buffer.Clear();
    HitOn(1, Strike(0.5f));
    // Steps this machine by itself, so what the copy shows comes from its own handling of the hit
    // and not from an answer by the owner.
    machines[1].Step();
    Entity& copy = *On(1, foeId);
    EXPECT_NEAR(copy.GetPools().Get(PoolId::Health, 0.0f), 2.0f, 0.01f);
    EXPECT_EQ(copy.GetRemoteStateId(), CharacterStateId::Idle);
    const auto texts = machines[1].buffer.Named("SpawnText3DMessage");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "5");
    // A killing blow on the copy credits nothing there.
    HitOn(1, Strike(5.0f));
    machines[1].Step();
    EXPECT_TRUE(machines[1].listener.kills.empty());
    EXPECT_FALSE(copy.IsDead());

    // The owner takes the blow, and every copy shows what it sends.
    HitOn(0, Strike(0.5f));
    // Enough steps of all machines for the owner to handle the hit and for its state to arrive at
    // the others.
    Step(3);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        // 2.0 - 0.5 = 1.5 also shows that the copy's earlier blows of 0.5 and 5 left no trace. The
        // tolerance allows for the health being rounded when sent.
        EXPECT_NEAR(On(m, foeId)->GetPools().Get(PoolId::Health, 0.0f), 1.5f, 0.03f);
        EXPECT_TRUE(On(m, foeId)->IsInState(CharacterStateId::Hit));
    }
}

// Applies the same knock-down on two clients in turn. Ownership moves only where the attacker is
// the machine's own fighter, so two machines seeing one blow do not both claim the target.
TEST_F(HealthReplicationTest, AKnockDownTakesTheTargetOverOnlyForTheAttackersPeer)
{
    ASSERT_TRUE(SpawnPair(kSharedFoe));
    DamageList knockDown = Strike(0.5f, 3.0f);
    knockDown.knocksDown = true;
    knockDown.launchSpeed = 6.0f;
    // Client 2 sees client 1's hero strike: the attacker is not its own, so
    // its copy stays a copy.
    HitOn(2, knockDown);
    // Again this machine alone; nothing is exchanged, so the check concerns its own decision.
    machines[2].Step();
    EXPECT_FALSE(On(2, foeId)->IsLocallyOwned());
    EXPECT_NEAR(On(2, foeId)->GetPools().Get(PoolId::Health, 0.0f), 2.0f, 0.01f);

    // Client 1's own hero strikes: client 1 takes the enemy over to knock it
    // down, and every peer follows.
    HitOn(1, knockDown);
    Step(3);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        Entity& foe = *On(m, foeId);
        // Exactly one owner: client 1 has gained the foe and the host, which spawned it, has given
        // it up.
        EXPECT_EQ(foe.IsLocallyOwned(), m == 1);
        EXPECT_TRUE(foe.IsInState(CharacterStateId::KnockDown));
        // Within what the health's quantisation keeps of 2.0 - 0.5.
        EXPECT_NEAR(foe.GetPools().Get(PoolId::Health, 0.0f), 1.5f, 0.03f);
    }
}

TEST_F(HealthReplicationTest, DeathMovesTheOwnershipSequenceOnceEverywhere)
{
    ASSERT_TRUE(SpawnPair(kSharedFoe));
    Entity& foe = *On(0, foeId);
    const uint16_t before = foe.GetOwnershipSequence();
    foe.Kill();
    Step(2);
    const uint16_t after = foe.GetOwnershipSequence();
    // Asks only that the number moved, not by how much; the copies are compared with the new value
    // below.
    EXPECT_NE(after, before);
    // The death work is done once, however long the body lies.
    Step(10);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        ASSERT_NE(On(m, foeId), nullptr);
        EXPECT_EQ(On(m, foeId)->GetOwnershipSequence(), after);
        // The sequence changes but the owner does not: the host keeps its dead foe.
        EXPECT_EQ(On(m, foeId)->IsLocallyOwned(), m == 0);
    }
}

} // namespace
