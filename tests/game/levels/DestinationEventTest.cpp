/*
 * Checks the queue that keeps a level's events in order of x and fires them as the camera or the
 * players pass them, and the camera bound events that go through it. LoggedEvent writes its start,
 * update and end calls into a log shared with the fixture, so the tests can compare whole call
 * orders as well as counts. A queue is filled with Add, then Start sorts and starts its events,
 * and Step moves those that are due from pending to active and updates the active ones. Camera
 * bounds are first read from record bytes and then seen at work in a built level.
 */
#include "game/levels/DestinationEvent.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/LevelWriters.h"
#include "game/objects/SimulationContext.h"
#include "game/procedural/RecordReadState.h"
#include "game/simulation/Simulation.h"
#include "support/LevelTestKit.h"
#include "support/SceneryTestKit.h"

namespace
{

using namespace formats;

// An event that writes what happens to it into a shared log and finishes
// after `life` updates (never when negative).
class LoggedEvent : public DestinationEvent
{
public:
    LoggedEvent(std::vector<std::string>& log, std::string name, float x, int32_t activation,
                int32_t life = 1)
        : DestinationEvent(x, activation), m_log(log), m_name(std::move(name)), m_life(life)
    {
    }
    bool Update(SimulationContext&) override
    {
        m_log.push_back("update " + m_name);
        // The check for a negative life comes first and cuts the decrement short, so such an event
        // stays active for good. A life of 1 ends on the first update and a life of 2 on the
        // second; 0 also ends on the first, as it drops to -1.
        return m_life >= 0 && --m_life <= 0;
    }
    void Start(SimulationContext&) override { m_log.push_back("start " + m_name); }
    void End(SimulationContext&) override { m_log.push_back("end " + m_name); }
    void AppendDebugText(std::string& text) const override { text += m_name + "\n"; }

private:
    // Held by reference, so the log must outlive the event, whose last write can come from End
    // while the queue is being destroyed.
    std::vector<std::string>& m_log;
    std::string m_name;
    int32_t m_life;
};

class DestinationEventTest : public ::testing::Test
{
protected:
    void Add(const std::string& name, float x, int32_t activation, int32_t life = 1)
    {
        queue->Add(std::make_unique<LoggedEvent>(log, name, x, activation, life));
    }

    SimulationContext context;
    // Declared before the queue and so destroyed after it: the queue's destructor ends the active
    // events, and they still write here.
    std::vector<std::string> log;
    std::unique_ptr<DestinationEventQueue> queue = std::make_unique<DestinationEventQueue>(context);
};

TEST_F(DestinationEventTest, StartSortsStablyByX)
{
    // With a life of 2 an event survives the step in which it fires, which lets the following step
    // show the order of removal.
    Add("c", 5.0f, EventActivation::Camera, 2);
    Add("a", 1.0f, EventActivation::Camera, 2);
    Add("b1", 3.0f, EventActivation::Camera, 2);
    Add("b2", 3.0f, EventActivation::Camera, 2);
    // A null event adds nothing: only four starts are logged, and the last Step can still report
    // an empty queue.
    queue->Add(nullptr);
    queue->Start();
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b1", "start b2", "start c"}));
    log.clear();
    // Both events at 3 fire in the order they were added, and each is
    // updated in the step it fires.
    EXPECT_FALSE(queue->Step(4.0f, 1000.0f, -1000.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b1", "update b2"}));
    log.clear();
    // A finished event's place goes to the last one, which is updated in
    // the same pass.
    EXPECT_FALSE(queue->Step(4.0f, 1000.0f, -1000.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "end a", "update b2", "end b2",
                                             "update b1", "end b1"}));
    // The edge at 6 fires c, which lies at 5, and its first update leaves one life. The next step
    // finishes it, and with nothing pending or active Step returns true.
    EXPECT_FALSE(queue->Step(6.0f, 1000.0f, -1000.0f));
    EXPECT_TRUE(queue->Step(6.0f, 1000.0f, -1000.0f));
}

// Camera needs the edge past the event, not on it: 10 fails and 10.01 fires. AnyOnePlayer compares
// the largest player x in the same way and AllPlayers the smallest, and a camera beyond the event
// doesn't help either of them. Always is the one that accepts equality, from the camera edge or
// from the players, so 9.9 fails and 10 fires. The activation 5 matches no rule and stays pending
// with camera and players well past the event.
TEST_F(DestinationEventTest, ActivationsCompareStrictly)
{
    struct Case
    {
        int32_t activation;
        float cameraEdge;
        float minX;
        float maxX;
        bool fires;
    };
    const float kNoMin = DestinationEventQueue::kNoPlayerMin;
    const float kNoMax = DestinationEventQueue::kNoPlayerMax;
    // The event lies at x = 10.
    const Case cases[] = {
        {EventActivation::Camera, 10.0f, kNoMin, kNoMax, false},
        {EventActivation::Camera, 10.01f, kNoMin, kNoMax, true},
        {EventActivation::Always, 10.0f, kNoMin, kNoMax, true},
        {EventActivation::Always, 9.9f, kNoMin, kNoMax, false},
        {EventActivation::Always, 0.0f, 10.0f, 10.0f, true},
        {EventActivation::AnyOnePlayer, 20.0f, kNoMin, kNoMax, false},
        {EventActivation::AnyOnePlayer, 0.0f, 5.0f, 10.0f, false},
        {EventActivation::AnyOnePlayer, 0.0f, 5.0f, 10.5f, true},
        {EventActivation::AllPlayers, 0.0f, 5.0f, 12.0f, false},
        {EventActivation::AllPlayers, 0.0f, 10.0f, 12.0f, false},
        {EventActivation::AllPlayers, 0.0f, 10.5f, 12.0f, true},
        {EventActivation::AllPlayers, 30.0f, kNoMin, kNoMax, false},
        {5, 30.0f, 20.0f, 20.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.activation << " " << c.cameraEdge << " " << c.minX << " " << c.maxX);
        log.clear();
        // The old queue is destroyed once the new one exists, so an event that fired in the
        // previous row writes its end after the log was cleared. Only the queue's counts are
        // compared here, so that line doesn't matter.
        queue = std::make_unique<DestinationEventQueue>(context);
        // The negative life keeps a fired event in the active list; with a life of 1 it would be
        // gone again before the count is taken.
        Add("e", 10.0f, c.activation, -1);
        queue->Start();
        queue->Step(c.cameraEdge, c.minX, c.maxX);
        EXPECT_EQ(queue->GetActive().size(), c.fires ? 1u : 0u);
        EXPECT_EQ(queue->GetPending().size(), c.fires ? 0u : 1u);
    }
}

TEST_F(DestinationEventTest, AnUnfiredEventDoesNotHoldBackLaterOnes)
{
    Add("players", 1.0f, EventActivation::AllPlayers);
    Add("camera", 2.0f, EventActivation::Camera);
    queue->Start();
    log.clear();
    // A minimum of 1000 with a maximum of -1000 means no players, so the AllPlayers event at 1
    // keeps waiting although 1000 lies beyond it.
    queue->Step(3.0f, 1000.0f, -1000.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"update camera", "end camera"}));
    EXPECT_EQ(queue->GetPending().size(), 1u);
}

TEST_F(DestinationEventTest, DestructionEndsActiveEventsOnly)
{
    Add("active", 1.0f, EventActivation::Camera, -1);
    Add("waiting", 50.0f, EventActivation::Camera, -1);
    queue->Start();
    queue->Step(2.0f, 1000.0f, -1000.0f);
    std::string text;
    queue->AppendDebugText(text);
    EXPECT_EQ(text, "active\n");
    log.clear();
    queue.reset();
    EXPECT_EQ(log, std::vector<std::string>{"end active"});
}

TEST(DestinationEventRecordTest, CameraBoundRecordsAndEvents)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool made;
        int32_t side;
    };
    LevelEventRecord badVersion;
    badVersion.version = 2;
    LevelEventRecord badKind;
    badKind.kind = 9;
    LevelEventRecord oldBody;
    oldBody.body = BuildCameraBoundBody(2, 2);
    const Case cases[] = {
        {CameraBoundEvent(4.0f, 1), true, 1},
        {CameraBoundEvent(4.0f, 2), true, 2},
        {BuildLevelEvent(badVersion), false, 0},
        {BuildLevelEvent(badKind), false, 0},
        // A body version past 1 keeps side 1.
        {BuildLevelEvent(oldBody), true, 1},
    };
    fjtest::NullTemplateLoader loader;
    for (const Case& c : cases)
    {
        MemoryStream stream(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        BinaryReader reader(stream);
        RecordReadState state("events");
        auto made = ReadDestinationEventTemplate(reader, loader, state);
        ASSERT_EQ(made != nullptr, c.made);
        // Refusing a record shows in two ways, a null template and a stopped read state, and the
        // two must agree.
        EXPECT_EQ(state.Stopped(), !c.made);
        if (!made)
        {
            continue;
        }
        Rng rng(1);
        // Camera bounds exist on every peer.
        auto event = made->CreateEvent(false, 10.0f, rng, loader);
        ASSERT_NE(event, nullptr);
        EXPECT_FLOAT_EQ(event->GetX(), made->xOffset + 10.0f);
        EXPECT_EQ(event->GetActivation(), EventActivation::Always);
        // The cast is unchecked, so it relies on the accepted rows all being camera bound records.
        EXPECT_EQ(static_cast<CameraBound&>(*event).GetSide(), c.side);
    }
    std::string text;
    CameraBound(1.0f, 1).AppendDebugText(text);
    CameraBound(1.0f, 2).AppendDebugText(text);
    // Only sides 1 and 2 have a text, so the third bound leaves the string as it was.
    CameraBound(1.0f, 3).AppendDebugText(text);
    EXPECT_EQ(text, "- CameraBound Left\n- CameraBound Right\n");
}

// In a level: the bounds set the camera's limits when the queue starts, the
// greatest x of a side winning, and the queue never reports itself empty.
TEST(DestinationEventLevelTest, CameraBoundsApplyAtTheStart)
{
    // Ten columns of 2 units, centred on 0, put the section's origin at -10. Of the two bounds on
    // side 1 the one at 6 beats the one at 2 and gives -4, and side 2 gives 6. The bound with side
    // 7 changes neither.
    ChunkFileRecord section = fjtest::FloorChunk(10);
    section.events = {CameraBoundEvent(2.0f, 1), CameraBoundEvent(6.0f, 1),
                      CameraBoundEvent(16.0f, 2), CameraBoundEvent(1.0f, 7)};
    section.scene = fjtest::EntityScene({{fjtest::LevelKit::kRock, Vector3(30.0f, 0.0f, 0.0f)}});
    fjtest::LevelKit kit;
    kit.AddChunk("Chunks/Bounds.chunk", section);
    kit.Load();
    const VoyageDescription voyage = fjtest::SectionsVoyage(kit, {"DATA:Chunks\\Bounds.chunk"});
    fjtest::LevelSimulation client(kit, voyage, 1);
    EXPECT_FLOAT_EQ(client->GetCameraBound(1), 6.0f - 10.0f);
    EXPECT_FLOAT_EQ(client->GetCameraBound(2), 16.0f - 10.0f);
    DestinationEventQueue& queue = client.Level().GetEventQueue();
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(queue.Update());
    }
}

} // namespace
