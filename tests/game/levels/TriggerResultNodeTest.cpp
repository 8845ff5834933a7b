/*
 * Checks the order in which a tree of result nodes is started, worked, finished and ended, then
 * the triggers that own such trees and the reading of both from records. A logging node writes
 * each hook call to a list shared by the whole tree, and the tests call Update by hand and compare
 * that list. A node starts in one update, works in later ones until its work is finished, and is
 * done once its children are. The template tests instead build records, read them back and look at
 * the resulting trees.
 */
#include "game/levels/TriggerResultNode.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "formats/LevelWriters.h"
#include "game/levels/Trigger.h"
#include "game/objects/SimulationContext.h"
#include "game/procedural/RecordReadState.h"
#include "support/SceneryTestKit.h"

namespace
{

using namespace formats;

// A node that logs its calls and finishes itself after `work` IsFinished
// steps (never when negative); it may let its children run at a given step.
class LoggedNode : public TriggerResultNode
{
public:
    // The log is held by reference and must outlive the node. The default activateAt of -1 never
    // matches, since the step count is already 1 when it is first compared.
    LoggedNode(std::vector<std::string>& log, std::string name, int32_t work = 1,
               int32_t activateAt = -1)
        : m_log(log), m_name(std::move(name)), m_work(work), m_activateAt(activateAt)
    {
    }
    void AppendDebugName(std::string& text) const override { text += m_name; }

protected:
    void Start(SimulationContext&) override { m_log.push_back("start " + m_name); }
    // Steps are counted before they are compared, so they run from 1, and a work of 0 finishes in
    // the first step just like 1. Children may be activated in a step that does not finish the
    // node.
    bool IsFinished(SimulationContext&) override
    {
        ++m_steps;
        m_log.push_back("work " + m_name);
        if (m_steps == m_activateAt)
        {
            ActivateChildren();
        }
        return m_work >= 0 && m_steps >= m_work;
    }
    void OnFinished(SimulationContext&) override { m_log.push_back("finished " + m_name); }
    void OnEnd(SimulationContext&) override { m_log.push_back("end " + m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int32_t m_work;
    int32_t m_activateAt;
    int32_t m_steps = 0;
};

class TriggerResultNodeTest : public ::testing::Test
{
protected:
    std::unique_ptr<LoggedNode> Make(const std::string& name, int32_t work = 1,
                                     int32_t activateAt = -1)
    {
        return std::make_unique<LoggedNode>(log, name, work, activateAt);
    }
    // Updates until done; the number of updates it took.
    int32_t RunToDone(TriggerResultNode& node, int32_t limit = 50)
    {
        // Counts from 1, so the result includes the update that starts the node. A node still not
        // done at the limit gives -1, which no expected count can match.
        for (int32_t i = 1; i <= limit; ++i)
        {
            if (node.Update(context))
            {
                return i;
            }
        }
        return -1;
    }

    // A default context is enough, because the logging node ignores it in each of its hooks.
    SimulationContext context;
    std::vector<std::string> log;
};

TEST_F(TriggerResultNodeTest, ALeafIsDoneInItsThirdUpdate)
{
    auto leaf = Make("leaf");
    EXPECT_FALSE(leaf->Update(context));
    EXPECT_EQ(leaf->GetState(), TriggerResultNode::Running);
    // This update does the work and moves the node to Finished, yet still returns false; the end
    // comes an update later.
    EXPECT_FALSE(leaf->Update(context));
    EXPECT_EQ(leaf->GetState(), TriggerResultNode::Finished);
    EXPECT_TRUE(leaf->Update(context));
    EXPECT_EQ(log,
              (std::vector<std::string>{"start leaf", "work leaf", "finished leaf", "end leaf"}));
    // Done stays done, and End does nothing more.
    EXPECT_TRUE(leaf->Update(context));
    leaf->End(context);
    EXPECT_EQ(log.size(), 4u);
}

// The quick child is done in step 4, and the parent still waits for the slow one.
TEST_F(TriggerResultNodeTest, AParentIsDoneOneStepAfterItsLastChild)
{
    auto parent = Make("parent");
    parent->AddChild(Make("quick"));
    parent->AddChild(Make("slow", 4));
    // Parent: start (1), finished (2); children start in step 2; slow works
    // in steps 3-6 and is done in step 7; the parent in step 8.
    EXPECT_EQ(RunToDone(*parent), 8);
    // The last two entries are enough to show that the child ends before its parent.
    const std::vector<std::string> tail(log.end() - 2, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"end slow", "end parent"}));
}

// The parent needs five steps of work but activates its child in the first, so the child runs
// beside a parent that is still running instead of waiting for it to finish.
TEST_F(TriggerResultNodeTest, ActivatedChildrenStartInTheSameStep)
{
    auto parent = Make("parent", 5, 1);
    parent->AddChild(Make("child"));
    parent->Update(context);
    // Drops the entry for the parent's start, leaving the calls of the second update alone.
    log.clear();
    parent->Update(context);
    EXPECT_EQ(log, (std::vector<std::string>{"work parent", "start child"}));
    EXPECT_EQ(parent->GetState(), TriggerResultNode::Running);
    EXPECT_TRUE(parent->AreChildrenActive());
}

// Ending from outside goes parent first and depth first, the reverse of the normal order, where
// children end before their parent. Nodes that never started log an end but no start.
TEST_F(TriggerResultNodeTest, EndOnAnUnstartedTreeEndsEveryNodeRootFirst)
{
    auto root = Make("root");
    auto middle = Make("middle");
    middle->AddChild(Make("leaf"));
    root->AddChild(std::move(middle));
    root->AddChild(Make("other"));
    root->End(context);
    EXPECT_EQ(log, (std::vector<std::string>{"end root", "end middle", "end leaf", "end other"}));
    EXPECT_EQ(root->GetState(), TriggerResultNode::Done);
    EXPECT_TRUE(root->Update(context));
}

TEST_F(TriggerResultNodeTest, DebugTextIndentsFourSpacesALevel)
{
    auto root = Make("root", -1, 1);
    auto child = Make("child", -1);
    child->AddChild(Make("grandchild"));
    root->AddChild(std::move(child));
    std::string text;
    // Nothing has started yet, so even the root prints nothing.
    root->AppendDebugText(text, 1);
    EXPECT_EQ(text, "");
    root->Update(context);
    // The first update starts the root; the second activates and starts the child. The child never
    // finishes or activates its own children, so the grandchild is never reached.
    root->Update(context);
    text.clear();
    root->AppendDebugText(text, 1);
    // The grandchild has not started: it prints nothing.
    EXPECT_EQ(text, "    root\n        child\n");
}

// The trigger takes ownership of its roots and is done when the slowest is: a needs three updates
// and b five.
TEST_F(TriggerResultNodeTest, TriggersRunTheirRootsUntilAllAreDone)
{
    Trigger trigger(3.0f, EventActivation::AllPlayers);
    trigger.AddRoot(Make("a"));
    trigger.AddRoot(Make("b", 3));
    trigger.Start(context);
    int32_t steps = 0;
    // The loop counts updates that returned false. The one that returned true is not counted,
    // hence the added 1 below.
    while (!trigger.Update(context) && steps < 50)
    {
        ++steps;
        std::string text;
        trigger.AppendDebugText(text);
        EXPECT_EQ(text.rfind("- Trigger (AllPlayers)\n", 0), 0u) << text;
    }
    // b: start, three steps of work, done in the fifth update.
    EXPECT_EQ(steps + 1, 5);
    Trigger empty(0.0f, EventActivation::Camera);
    // Without roots there is nothing to wait for, so the first update is already done.
    EXPECT_TRUE(empty.Update(context));
    // 5 is an activation without a name, and such a trigger prints no text at all.
    Trigger odd(0.0f, 5);
    std::string text;
    odd.AppendDebugText(text);
    EXPECT_EQ(text, "");
}

// Reads one trigger event and creates it twice, changing just the first argument: false gives
// null, true gives the event with its node trees.
TEST(TriggerTemplateTest, OnlyTheHostGetsTriggersWithTheChunksX)
{
    TriggerBody body;
    body.activation = EventActivation::Always;
    body.roots = {Node(NodeKind::Timer, BuildTimerBody(0.5f),
                       {Node(NodeKind::NeverEnd, BuildNeverEndBody())}),
                  Node(NodeKind::CameraLock, BuildCameraLockBody(1.0f, 9.0f))};
    LevelEventRecord record;
    record.kind = LevelEventKind::Trigger;
    record.xOffset = 4.0f;
    record.body = BuildTriggerBody(body);
    const std::vector<uint8_t> bytes = BuildLevelEvent(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    RecordReadState state("trigger");
    auto made = ReadDestinationEventTemplate(reader, loader, state);
    ASSERT_NE(made, nullptr);
    // The read must end exactly at the last byte; a wrong size anywhere in the nested records
    // would shift it.
    EXPECT_EQ(stream.GetPosition(), static_cast<int32_t>(bytes.size()));
    const auto& t = static_cast<const TriggerTemplate&>(*made);
    ASSERT_EQ(t.GetRoots().size(), 2u);
    EXPECT_EQ(t.GetRoots()[0]->GetChildren().size(), 1u);
    EXPECT_EQ(t.activation, EventActivation::Always);
    Rng rng(1);
    EXPECT_EQ(made->CreateEvent(false, 10.0f, rng, loader), nullptr);
    auto event = made->CreateEvent(true, 10.0f, rng, loader);
    ASSERT_NE(event, nullptr);
    // The chunk's x of 10 plus the record's offset of 4.
    EXPECT_FLOAT_EQ(event->GetX(), 14.0f);
    const auto& trigger = static_cast<const Trigger&>(*event);
    ASSERT_EQ(trigger.GetRoots().size(), 2u);
    EXPECT_EQ(trigger.GetRoots()[0]->GetChildren().size(), 1u);
}

// Covers refusal at two levels: a kind number for which no template is made, and a record inside a
// tree that cannot be read.
TEST(TriggerTemplateTest, RecordsOfUnknownKindsAreRefused)
{
    fjtest::NullTemplateLoader loader;
    for (int32_t kind = 0; kind < 16; ++kind)
    {
        // Kinds 0 to 12 except 3 give a template; 3 and 13 to 15 give null.
        const bool known = kind != 3 && kind <= 12;
        EXPECT_EQ(CreateTriggerResultNodeTemplate(kind) != nullptr, known) << kind;
    }
    // A child that cannot be read stops the read; the parent keeps the
    // children read before it.
    NodeRecord late = Node(NodeKind::Timer, BuildTimerBody(1.0f));
    // The kind is known but this version is not accepted, so the read stops at the second of three
    // children and never gets to the third.
    late.version = 2;
    const std::vector<uint8_t> bytes =
        BuildNodeRecord(Node(NodeKind::Timer, BuildTimerBody(1.0f),
                             {Node(NodeKind::NeverEnd, BuildNeverEndBody()), late,
                              Node(NodeKind::NeverEnd, BuildNeverEndBody())}));
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    RecordReadState state("nodes");
    auto root = ReadTriggerResultNodeTemplate(reader, loader, state);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildren().size(), 1u);
    // The stop is kept in the shared state, so later reads with the same state return null
    // whatever the stream still holds.
    EXPECT_TRUE(state.Stopped());
    // Nothing more is read once stopped.
    EXPECT_EQ(ReadTriggerResultNodeTemplate(reader, loader, state), nullptr);
}

// Nesting beyond the limit stops the read but keeps the part of the tree above it.
TEST(TriggerTemplateTest, NodeTreesNestOnlySoDeep)
{
    fjtest::NullTemplateLoader loader;
    NodeRecord tree = Node(NodeKind::NeverEnd, BuildNeverEndBody());
    // Wraps the tree from the inside out. One node plus kMaxDepth + 5 wraps gives kMaxDepth + 6
    // levels, six more than may be read.
    for (int32_t i = 1; i < RecordReadState::kMaxDepth + 6; ++i)
    {
        tree = Node(NodeKind::NeverEnd, BuildNeverEndBody(), {tree});
    }
    const std::vector<uint8_t> bytes = BuildNodeRecord(tree);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    RecordReadState state("deep nodes");
    auto root = ReadTriggerResultNodeTemplate(reader, loader, state);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(state.Stopped());
    int32_t depth = 1;
    // Each node has at most one child, so following the first child visits the whole tree, and
    // depth counts the root as 1.
    for (const TriggerResultNodeTemplate* node = root.get(); !node->GetChildren().empty();
         node = node->GetChildren()[0].get())
    {
        ++depth;
    }
    EXPECT_EQ(depth, RecordReadState::kMaxDepth);
}

} // namespace
