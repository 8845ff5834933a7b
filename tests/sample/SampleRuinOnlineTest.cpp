// The sentinel of the sample data on three machines through the hub: the
// host puts it in with a boss trigger, every machine sees it wake, and
// scripted hits on the host's sentinel take it through its four phases;
// every machine sees the same phases, the crystals it drops from its
// second phase on, and at the end the sentinel gone. A second case watches
// the fight itself on every machine: its steps, the lowered body, the
// cannon's breaks and its death as the host has them, and blows that land on
// every copy at once (as a replicated blow does) judged alike everywhere.
// Through both, the warriors the sentinel knocks down, takes, fells and that
// come back agree on every machine at every step: in the first a warrior
// felled mid-fight is revived by another machine's warrior, in the second
// the sentinel's own kill runs its window out and the warrior comes back new.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/NameHash.h"
#include "game/characters/LocomotionStates.h"
#include "game/characters/ReviveExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/FloatingText.h"
#include "sample/OnlineMachines.h"
#include "tools/data/VoyageData.h"

namespace
{

using namespace sampletest;

int32_t ReviveStateOf(const Entity* entity)
{
    const auto* revive =
        entity != nullptr
            ? dynamic_cast<const ReviveExtension*>(entity->GetExtension(ExtensionType::Revive))
            : nullptr;
    return revive != nullptr ? revive->GetReviveState() : -1;
}

SentinelBossExtension* SentinelOf(Entity* entity)
{
    return entity != nullptr ? dynamic_cast<SentinelBossExtension*>(
                                   entity->GetExtension(SentinelBossExtension::kType))
                             : nullptr;
}

// Three machines joined, each with its warrior, away from where the
// sentinel stands but near enough that the host's view (which the host
// sends by) reaches it; the sentinel seen everywhere and its trigger placed.
// From then on a machine whose warrior fell for good puts in a new one, and
// every step every machine must hold the same warriors in the same hands.
class SampleRuinOnlineTest : public SampleOnlineTest
{
protected:
    void MeetTheWakingSentinel(uint16_t& sentinelId)
    {
        Join();
        ASSERT_FALSE(HasFatalFailure());
        const Vector3 at[kMachines] = {
            {13.0f, 0.0f, 0.0f}, {14.0f, 2.0f, 0.0f}, {12.0f, 4.0f, 0.0f}};
        ASSERT_TRUE(SpawnWarriors(at)) << "a machine never saw every warrior";
        afterStep = [this, input = afterStep]
        {
            input();
            ReviveTheDowned();
            RespawnMissing();
            WatchCrew();
        };
        sentinelId = Spawn(0, sample::kSentinelPath, Vector3(30.0f, 3.0f, 0.0f));
        ASSERT_NE(sentinelId, 0);
        ASSERT_TRUE(SeenEverywhere(sentinelId)) << "a machine never saw the sentinel";
        ASSERT_NE(Spawn(0, sample::BossTriggerPath(), Vector3(26.0f, 2.0f, 0.0f)), 0);
    }
    // The revive state of slot `slot`'s warrior on the machine that holds
    // it; -1 while no machine does (it is changing hands).
    int32_t HolderReviveState(int32_t slot) const
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            const Entity* held = On(m, warriors[slot]);
            if (held != nullptr && held->IsLocallyOwned())
            {
                return ReviveStateOf(held);
            }
        }
        return -1;
    }
    // While revivesWanted lasts, a warrior down in its revive window on the
    // machine that holds it is revived from another machine: that machine
    // puts its own living warrior beside it (where it sees it) and presses
    // the revive button until the holder has it back up.
    void ReviveTheDowned()
    {
        for (int32_t slot = 0; slot < kMachines && revivingSlot < 0 && revivesWanted > 0; ++slot)
        {
            revivingSlot = HolderReviveState(slot) == ReviveState::Window ? slot : -1;
        }
        int32_t helper = -1;
        if (revivingSlot >= 0)
        {
            const int32_t state = HolderReviveState(revivingSlot);
            if (state == ReviveState::Revived || state == ReviveState::Alive)
            {
                ++revives;
                --revivesWanted;
                revivingSlot = -1;
            }
            else if (state != ReviveState::Window && state != -1)
            {
                revivingSlot = -1;
            }
        }
        for (int32_t k = 0; k < kMachines && revivingSlot >= 0 && helper < 0; ++k)
        {
            const Entity* own = On(k, warriors[k]);
            helper = k != revivingSlot && own != nullptr && own->IsLocallyOwned() &&
                             !own->IsDead() && On(k, warriors[revivingSlot]) != nullptr
                         ? k
                         : -1;
        }
        for (int32_t k = 0; k < kMachines; ++k)
        {
            Entity* own = On(k, warriors[k]);
            if (own == nullptr || !own->IsLocallyOwned())
            {
                continue;
            }
            // The press starts the revive from a state that takes it, so it
            // is pressed anew every other step until the warrior revives.
            const bool reviving = own->IsInState(CharacterStateId::RevivingPlayer);
            if (k == helper)
            {
                own->SetPosition(On(k, warriors[revivingSlot])->GetPosition() +
                                 Vector3(0.8f, 0.0f, 0.0f));
            }
            own->GetInput().SetButton(RevivingPlayer::kReviveButton,
                                      k == helper && (reviving || ++presses % 2 == 0));
        }
    }

    // Every machine held the same warriors, in the same hands, at every step
    // of the fight (but for a moment's news), and holds them once the
    // fallen have gone for good and come back (their windows run out
    // unrevived), which the watch follows too.
    void ExpectTheSameCrewThroughout()
    {
        EXPECT_TRUE(FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    for (const uint16_t id :
                         machines[m].simulation->GetEntityManager().GetPlayerIds())
                    {
                        if (On(m, id)->IsDead())
                        {
                            return false;
                        }
                    }
                }
                return true;
            },
            40 * kStepsPerSecond))
            << "a fallen warrior never went";
        Frame(kStepsPerSecond);
        for (const std::string& fault : crewWatch.faults)
        {
            ADD_FAILURE() << fault;
        }
        std::string why;
        EXPECT_TRUE(SameWarriorsEverywhere(why)) << why;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : warriors)
            {
                EXPECT_NE(On(m, id), nullptr) << "machine " << m << " lacks warrior " << id;
            }
        }
        std::printf("crew: %d deaths, %d hand-overs, %d revives, respawns %d %d %d over %d steps\n",
                    crewWatch.deaths, crewWatch.handOvers, revives, respawns[0], respawns[1],
                    respawns[2], crewWatch.step);
    }

    int32_t revivesWanted = 0;
    int32_t revives = 0;
    int32_t revivingSlot = -1;
    int32_t presses = 0;
};

TEST_F(SampleRuinOnlineTest, EveryMachineSeesTheSentinelWakeAndFallThroughItsPhases)
{
    uint16_t sentinelId = 0;
    ASSERT_NO_FATAL_FAILURE(MeetTheWakingSentinel(sentinelId));
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const SentinelBossExtension* sentinel = SentinelOf(On(m, sentinelId));
                if (sentinel == nullptr || !sentinel->IsReportingHealth())
                {
                    return false;
                }
            }
            return true;
        },
        15 * kStepsPerSecond))
        << "a machine never saw the sentinel wake";

    // Scripted hits on the host's sentinel: a foot every half second, from
    // its second phase on the lowered body every tenth. Ten seconds in, the
    // third slot's warrior falls on the machine that holds it, and another
    // machine's warrior revives it.
    revivesWanted = 1;
    bool felled = false;
    std::set<int32_t> phases[kMachines];
    bool crystal[kMachines] = {};
    float lowest[kMachines] = {100.0f, 100.0f, 100.0f};
    int32_t steps = 0;
    for (int32_t i = 0; i < 300 * kStepsPerSecond && On(0, sentinelId) != nullptr; ++i)
    {
        Entity* host = On(0, sentinelId);
        const SentinelBossExtension* sentinel = SentinelOf(host);
        if (!host->IsDead() && sentinel->IsActive())
        {
            ++steps;
            if (sentinel->GetState() == SentinelBossExtension::Lowered &&
                sentinel->GetPhase() >= 1 && steps % 6 == 0)
            {
                HitBody(*host, 1, 0.5f, kDamageEdge);
            }
            else if (steps % 30 == 0)
            {
                HitBody(*host, 2, 1.0f, kDamageEdge);
            }
        }
        for (int32_t m = 0; m < kMachines && steps >= 10 * kStepsPerSecond && !felled; ++m)
        {
            Entity* warrior = On(m, warriors[2]);
            if (warrior != nullptr && warrior->IsLocallyOwned() && !warrior->IsDead())
            {
                warrior->Kill();
                felled = true;
            }
        }
        Frame();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const SentinelBossExtension* seen = SentinelOf(On(m, sentinelId)))
            {
                phases[m].insert(seen->GetPhase());
            }
            crystal[m] = crystal[m] || CountOf(m, sample::kCrystalDropPath) > 0;
            lowest[m] = std::min(lowest[m], machines[m].listener.bossHealth);
        }
    }
    // Gone on the host; the others follow within a second.
    EXPECT_EQ(On(0, sentinelId), nullptr);
    Frame(kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(phases[m], (std::set<int32_t>{0, 1, 2, 3}));
        EXPECT_TRUE(crystal[m]) << "no crystal fell here";
        EXPECT_LE(lowest[m], 25.0f);
        EXPECT_EQ(On(m, sentinelId), nullptr);
    }
    ExpectTheSameCrewThroughout();
    EXPECT_EQ(revives, 1) << "the felled warrior was never revived";
}

// The distinct states in the order they came.
void SampleRuinOnlineNote(std::vector<int32_t>& states, int32_t state)
{
    if (states.empty() || states.back() != state)
    {
        states.push_back(state);
    }
}

// Whether `part` comes in `whole` in order, gaps allowed: a state the host
// held for a single step may fall between two of a peer's records.
bool InOrderWithin(const std::vector<int32_t>& part, const std::vector<int32_t>& whole)
{
    size_t at = 0;
    for (int32_t state : whole)
    {
        at += at < part.size() && part[at] == state ? 1 : 0;
    }
    return at == part.size();
}

std::string Listed(const std::vector<int32_t>& states)
{
    std::string text;
    for (int32_t state : states)
    {
        text += std::to_string(state) + " ";
    }
    return text;
}

TEST_F(SampleRuinOnlineTest, EveryMachineSeesTheSentinelsFightAsTheHostHasIt)
{
    using State = SentinelBossExtension::State;
    uint16_t sentinelId = 0;
    ASSERT_NO_FATAL_FAILURE(MeetTheWakingSentinel(sentinelId));

    // What each machine drew: the cannon's flashes and its cue.
    static const uint32_t cannonCue =
        HashNameNoCase("event:/enemies/boss_sentinel/en_sentinel_hit_cannon");
    int32_t cannonFlashes[kMachines] = {};
    int32_t cues[kMachines] = {};
    onCommands = [&](size_t m)
    {
        const SentinelBossExtension* sentinel = SentinelOf(On(static_cast<int32_t>(m), sentinelId));
        if (sentinel == nullptr)
        {
            return;
        }
        for (const fjtest::RecordedCommand& c :
             machines[m].buffer.Named("SetPuppetAnimationMessage"))
        {
            cannonFlashes[m] += c.id == sentinel->GetPuppet(SentinelBossExtension::Body) &&
                                        c.resource == kAnimHitCannon
                                    ? 1
                                    : 0;
        }
        for (const fjtest::RecordedCommand& c : machines[m].buffer.Named("Spawn2DCueMessage"))
        {
            cues[m] += c.resource == cannonCue ? 1 : 0;
        }
    };

    const auto all = [&](const std::function<bool(const SentinelBossExtension&)>& holds)
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            const SentinelBossExtension* sentinel = SentinelOf(On(m, sentinelId));
            if (sentinel == nullptr || !holds(*sentinel))
            {
                return false;
            }
        }
        return true;
    };
    const auto warriorHealth = [&]
    {
        float sum = 0.0f;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : warriors)
            {
                sum += On(m, id) != nullptr ? HealthOf(*On(m, id)) : 0.0f;
            }
        }
        return sum;
    };

    // Blows land on every machine's copy in the same step, as a replicated
    // blow does: a foot every half second; the lowered body (which every
    // machine shows lowered) every tenth; the body in a step (which every
    // machine shows stepping) now and then, which hurts nowhere.
    std::vector<int32_t> states[kMachines];
    bool shadows[kMachines] = {};
    int32_t raisedBodyBlows = 0;
    int32_t numbersForRaisedBody[kMachines] = {};
    for (int32_t m = 0; m < kMachines; ++m)
    {
        // A machine that lacks the sentinel fails this test, not the program.
        const SentinelBossExtension* sentinel = SentinelOf(On(m, sentinelId));
        ASSERT_NE(sentinel, nullptr) << "machine " << m << " lacks the sentinel";
        SampleRuinOnlineNote(states[m], sentinel->GetState());
    }
    int32_t steps = 0;
    for (int32_t i = 0; i < 300 * kStepsPerSecond && On(0, sentinelId) != nullptr; ++i)
    {
        Entity* host = On(0, sentinelId);
        const SentinelBossExtension* sentinel = SentinelOf(host);
        int32_t body = 0;
        if (!host->IsDead() && sentinel->IsActive())
        {
            ++steps;
            if (all([](const SentinelBossExtension& s)
                    { return s.GetState() == State::Lowered && s.IsActive(); }) &&
                steps % 6 == 0)
            {
                body = 1;
            }
            else if (all([](const SentinelBossExtension& s)
                         { return s.GetState() == State::StepLift && s.IsActive(); }) &&
                     steps % 45 == 0)
            {
                body = 1;
                ++raisedBodyBlows;
            }
            else if (steps % 30 == 0)
            {
                body = 2;
            }
        }
        const bool raised = body == 1 && sentinel->GetState() == State::StepLift;
        int32_t texts[kMachines] = {};
        const float health = warriorHealth();
        for (int32_t m = 0; m < kMachines && body != 0; ++m)
        {
            texts[m] = machines[m].simulation->GetFloatingTexts().GetCount();
            // A machine that lost the sentinel is the agreement check's to
            // name; it takes no blow here.
            if (Entity* copy = On(m, sentinelId))
            {
                HitBody(*copy, body, body == 1 ? 0.5f : 1.0f, kDamageEdge);
            }
        }
        Frame();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const SentinelBossExtension* seen = SentinelOf(On(m, sentinelId)))
            {
                SampleRuinOnlineNote(states[m], seen->GetState());
                shadows[m] = shadows[m] || seen->HasShadows();
                // A number of this step, with no warrior hurt in it, is the
                // raised body's.
                if (raised && warriorHealth() == health &&
                    machines[m].simulation->GetFloatingTexts().GetCount() > texts[m])
                {
                    ++numbersForRaisedBody[m];
                }
            }
        }
    }
    onCommands = nullptr;
    EXPECT_EQ(On(0, sentinelId), nullptr) << "the sentinel never fell";
    ExpectTheSameCrewThroughout();
    EXPECT_GT(raisedBodyBlows, 0);
    const auto breaks = [](const std::vector<int32_t>& seen)
    { return std::count(seen.begin(), seen.end(), static_cast<int32_t>(State::CannonRecover)); };
    EXPECT_GE(breaks(states[0]), 1);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        // The fight as the host had it, in its order: stepping, the body
        // lowered, each cannon break, the rage of a new phase, the death.
        EXPECT_TRUE(InOrderWithin(states[m], states[0]))
            << "this machine: " << Listed(states[m]) << "\nthe host: " << Listed(states[0]);
        for (int32_t state : {State::StepLift, State::Lowered, State::CannonRecover,
                              State::RageLift, State::DeathWait})
        {
            EXPECT_NE(std::find(states[m].begin(), states[m].end(), state), states[m].end())
                << "never saw state " << state << ": " << Listed(states[m]);
        }
        EXPECT_EQ(breaks(states[m]), breaks(states[0]));
        EXPECT_TRUE(shadows[m]) << "the feet cast no shadow here";
        // The lowered body's blows flash the cannon and sound it everywhere;
        // the raised body's show no number anywhere.
        EXPECT_GT(cannonFlashes[m], 0);
        EXPECT_GT(cues[m], 0);
        EXPECT_EQ(numbersForRaisedBody[m], 0);
    }
}

} // namespace
