/*
 * Each test builds a pattern record in memory, turns it into file bytes with the writer, reads
 * those bytes back with ReadPattern, and checks the template that results. The first half reads
 * well-formed files and follows node order, bodies, defaults, lookups and spawn weights. The
 * second half spoils one value or nests nodes too deep, and checks how much of the tree survives,
 * whether a refusal is set and what is logged. Nothing is shared between tests: each makes its own
 * record and its own loader.
 */
#include "game/levels/AttackPatternTemplate.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "formats/AttackPatternWriter.h"
#include "support/LogCapture.h"
#include "support/PatternTestKit.h"

namespace
{

using namespace fjtest;
using formats::PatternKind;
using formats::PatternProperty;
using formats::PatternPropertyEntry;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// One node of every kind under a root, with bodies that differ from the
// defaults.
formats::AttackPatternRecord EveryKind()
{
    formats::PatternPuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\Bolt.puppet";
    puppet.animation = "Spin";
    puppet.playMode = 1;
    puppet.visualMode = 0;
    puppet.skinChoices.push_back({1, 0.25f, "Colour", {"Red", "Blue"}});
    formats::AreaAttackRecord attack;
    attack.length = 7.0f;
    formats::AttackPatternRecord file;
    // Each id equals the numeric value of the node's kind, which lets the test check ids, kinds
    // and names against a single table.
    file.root = PatternNode(
        PatternKind::Root, 1,
        {PatternNode(PatternKind::Folder, 2), PatternNode(PatternKind::Puppet, 3),
         PatternNode(PatternKind::StaticTransform, 4), PatternNode(PatternKind::ColorGrading, 5),
         PatternNode(PatternKind::AreaAttack, 10), PatternNode(PatternKind::SpawnEntity, 11),
         PatternNode(PatternKind::Vignette, 12)});
    // A reference into the record itself, so the bodies land in the file that is returned. The
    // indexes follow the child list above; the folder at 0 and the static transform at 2 get no
    // body.
    std::vector<formats::PatternNodeRecord>& nodes = file.root.children;
    nodes[1].body = formats::BuildPatternPuppetBody(puppet);
    nodes[3].body = formats::BuildPatternColorGradingBody("DATA:Grading\\Red.lut");
    nodes[4].body = formats::BuildPatternAreaAttackBody(attack, true);
    nodes[5].body = formats::BuildPatternSpawnBody({{"", 1.0f}, {"", 3.0f}}, true);
    nodes[6].body = formats::BuildPatternVignetteBody(0.5f, 0.2f, 0.9f);
    file.blocking = true;
    file.followCamera = true;
    return file;
}

TEST(AttackPatternTemplateTest, EveryNodeKindReadsItsBodyAndTheFlagsFollowTheTimelines)
{
    NullTemplateLoader loader;
    const std::vector<uint8_t> bytes = formats::BuildAttackPatternFile(EveryKind());
    int64_t consumed = 0;
    const auto pattern = ReadPattern(bytes, loader, &consumed);
    // Reading must end exactly at the last byte. A body read too short or too long would shift
    // everything after it and show up here.
    EXPECT_EQ(consumed, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(pattern->GetRefusal(), nullptr);
    EXPECT_TRUE(pattern->IsBlocking());
    EXPECT_TRUE(pattern->FollowsCamera());
    std::vector<const AttackPatternNode*> nodes;
    pattern->CollectNodes(nodes);
    ASSERT_EQ(nodes.size(), 8u);
    // The root comes first, then its children in file order, so nodes[i] is child i - 1 of the
    // record: the puppet, child 1 there, is nodes[2] here. The casts below rely on this order.
    const int32_t kinds[] = {1, 2, 3, 4, 5, 10, 11, 12};
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(nodes[i]->GetKind(), kinds[i]);
        EXPECT_EQ(nodes[i]->GetId(), kinds[i]);
        EXPECT_EQ(nodes[i]->nameHash, HashName(("Node" + std::to_string(kinds[i])).c_str()));
    }
    const auto& puppet = static_cast<const AttackPatternNodePuppet&>(*nodes[2]);
    EXPECT_EQ(puppet.puppet, FilenameIdOf("DATA:Puppets\\Bolt.puppet"));
    EXPECT_EQ(puppet.animation, HashName("Spin"));
    EXPECT_EQ(puppet.playMode, 1);
    EXPECT_EQ(puppet.visualMode, 0);
    ASSERT_EQ(puppet.skinChoices.size(), 1u);
    EXPECT_FLOAT_EQ(puppet.skinChoices[0].probability, 0.25f);
    EXPECT_EQ(puppet.skinChoices[0].selector, HashName("Colour"));
    EXPECT_EQ(puppet.skinChoices[0].skins,
              (std::vector<uint32_t>{HashName("Red"), HashName("Blue")}));
    // Puppet defaults: mirror on, white colour.
    EXPECT_TRUE(puppet.properties.GetBool(PatternProperty::PuppetMirror));
    EXPECT_EQ(static_cast<const AttackPatternNodeColorGrading&>(*nodes[4]).table,
              FilenameIdOf("DATA:Grading\\Red.lut"));
    const auto& attack = static_cast<const AttackPatternNodeAreaAttack&>(*nodes[5]);
    EXPECT_FLOAT_EQ(attack.attack.length, 7.0f);
    EXPECT_TRUE(attack.sameFacing);
    // Area attacks and spawners are off by default; the others on.
    EXPECT_FALSE(attack.properties.GetBool(PatternProperty::Enabled));
    EXPECT_TRUE(nodes[3]->properties.GetBool(PatternProperty::Enabled));
    const auto& spawn = static_cast<const AttackPatternNodeSpawnEntity&>(*nodes[6]);
    ASSERT_EQ(spawn.entities.size(), 2u);
    // Weights are stored as shares of their sum: 1 and 3 add up to 4, giving 0.25 and 0.75.
    EXPECT_FLOAT_EQ(spawn.entities[0].weight, 0.25f);
    EXPECT_FLOAT_EQ(spawn.entities[1].weight, 0.75f);
    EXPECT_FALSE(spawn.properties.GetBool(PatternProperty::Enabled));
    const auto& vignette = static_cast<const AttackPatternNodeVignette&>(*nodes[7]);
    EXPECT_FLOAT_EQ(vignette.radius, 0.5f);
    EXPECT_FLOAT_EQ(vignette.softness, 0.2f);
    EXPECT_FLOAT_EQ(vignette.opacity, 0.9f);
}

TEST(AttackPatternTemplateTest, LookupsAreDepthFirstAndLaterTimelinesReplaceEarlierOnes)
{
    formats::AttackPatternRecord file;
    // Two nodes share id 5: the deeper one comes first depth first.
    file.root =
        PatternNode(PatternKind::Root, 1,
                    {PatternNode(PatternKind::Folder, 2, {PatternNode(PatternKind::Puppet, 5)}),
                     PatternNode(PatternKind::StaticTransform, 5)});
    file.root.children[0].children[0].body = formats::BuildPatternPuppetBody({});
    file.timelines.push_back(PatternTimeline(
        {{5, {PatternTrack(PatternProperty::Weight, FloatKeys({{0.0f, 1.0f}, {1.0f, 1.0f}}))}}}));
    // Same timeline name and same node id as the one before, but three seconds long instead of
    // one, so the duration tells which of the two was kept.
    file.timelines.push_back(PatternTimeline(
        {{5, {PatternTrack(PatternProperty::Weight, FloatKeys({{0.0f, 1.0f}, {3.0f, 1.0f}}))}}}));
    NullTemplateLoader loader;
    const auto pattern = ReadPattern(formats::BuildAttackPatternFile(file), loader);
    const AttackPatternNode* found = pattern->FindNode(5);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetKind(), PatternKind::Puppet);
    EXPECT_EQ(pattern->FindNode(99), nullptr);
    const AttackPatternTimeline* timeline = pattern->FindTimeline(kAnimIdle);
    ASSERT_NE(timeline, nullptr);
    EXPECT_FLOAT_EQ(timeline->GetDuration(), 3.0f);
    // One set, not two: the later timeline takes the place of the earlier one and is not merged
    // with it.
    ASSERT_EQ(timeline->GetTrackSets().size(), 1u);
    // Track sets are keyed by node, not by id. The shared id 5 resolves to the same node that
    // FindNode returns, the puppet inside the folder.
    EXPECT_EQ(timeline->GetTrackSets().begin()->first, found);
}

// With a sum of zero there are no shares to work out. The weights must stay exactly 0; a division
// by the sum would give NaN, which fails both comparisons.
TEST(AttackPatternTemplateTest, SpawnWeightsOfNothingStayNothing)
{
    formats::AttackPatternRecord file;
    file.root = PatternNode(PatternKind::SpawnEntity, 1);
    file.root.body = formats::BuildPatternSpawnBody({{"", 0.0f}, {"", 0.0f}}, false);
    NullTemplateLoader loader;
    const auto pattern = ReadPattern(formats::BuildAttackPatternFile(file), loader);
    const auto* spawn = static_cast<const AttackPatternNodeSpawnEntity*>(pattern->GetRoot());
    ASSERT_NE(spawn, nullptr);
    ASSERT_EQ(spawn->entities.size(), 2u);
    EXPECT_EQ(spawn->entities[0].weight, 0.0f);
    EXPECT_EQ(spawn->entities[1].weight, 0.0f);
}

TEST(AttackPatternTemplateTest, ARefusedRecordEndsTheReadKeepsWhatCameBeforeAndLogsOnce)
{
    struct Case
    {
        // Shown in the trace, and also read by the loop: a text containing "reads as none" marks a
        // case that must not be refused, so rewording it changes what is expected.
        const char* what;
        // Changes the second child of the root (node 3) or the file.
        std::function<void(formats::AttackPatternRecord&)> spoil;
        // Nodes kept, depth first.
        size_t nodes;
        // False where the refusal comes at the template or at the root node, which leaves no tree
        // at all.
        bool rootKept;
    };
    // The reference return type has to be spelled out. Without it the lambda would return a copy,
    // and the cases would spoil that copy and leave the file intact.
    auto child = [](formats::AttackPatternRecord& f) -> formats::PatternNodeRecord&
    { return f.root.children[1]; };
    // A count of 2 means the root and node 2: node 3 is refused and dropped, and node 4 is never
    // reached. The timeline count is read after the tree, so a bad one still leaves all 4 nodes.
    const Case cases[] = {
        {"a node of version 2", [&](auto& f) { child(f).version = 2; }, 2, true},
        {"a node of kind 6", [&](auto& f) { child(f).kind = 6; }, 2, true},
        {"a property of type tag 5",
         [&](auto& f)
         {
             // A valid entry goes in first and only its tag is then overwritten, so the tag is the
             // one thing wrong with it.
             child(f).properties.entries.push_back(PatternPropertyEntry::Bool(1, true));
             child(f).properties.entries.back().typeTag = 5;
         },
         2, true},
        {"a bag of version 3", [&](auto& f) { child(f).properties.version = 3; }, 2, true},
        {"a puppet body of version 1",
         [&](auto& f)
         {
             child(f).kind = PatternKind::Puppet;
             formats::PatternPuppetBody body;
             body.version = 1;
             child(f).body = formats::BuildPatternPuppetBody(body);
         },
         2, true},
        {"a vignette body of version 2",
         [&](auto& f)
         {
             // The kind changes with the body, since the kind decides which body the reader
             // expects.
             child(f).kind = PatternKind::Vignette;
             child(f).body = formats::BuildPatternVignetteBody(1, 1, 1, 2);
         },
         2, true},
        {"more children than bytes", [&](auto& f) { child(f).childCount = 100000; }, 2, true},
        {"a negative child count reads as none", [&](auto& f) { child(f).childCount = -4; }, 4,
         true},
        {"a root of version 2", [](auto& f) { f.root.version = 2; }, 0, false},
        {"a template of version 4", [](auto& f) { f.version = 4; }, 0, false},
        {"more timelines than bytes", [](auto& f) { f.timelineCount = 1 << 20; }, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        formats::AttackPatternRecord file;
        file.root = PatternNode(PatternKind::Root, 1,
                                {PatternNode(PatternKind::StaticTransform, 2),
                                 PatternNode(PatternKind::StaticTransform, 3),
                                 PatternNode(PatternKind::StaticTransform, 4)});
        // Set in every file so that the flag shows whether the read got to its end: it comes after
        // the timelines, and a refused read leaves it false.
        file.blocking = true;
        c.spoil(file);
        NullTemplateLoader loader;
        LogCapture log;
        const auto pattern = ReadPattern(formats::BuildAttackPatternFile(file), loader);
        std::vector<const AttackPatternNode*> nodes;
        pattern->CollectNodes(nodes);
        EXPECT_EQ(nodes.size(), c.nodes);
        EXPECT_EQ(pattern->GetRoot() != nullptr, c.rootKept);
        const bool refused = std::string(c.what).find("reads as none") == std::string::npos;
        EXPECT_EQ(pattern->GetRefusal() != nullptr, refused);
        EXPECT_EQ(pattern->IsBlocking(), !refused);
        // One line per refused file, even when the refusal happens in a child and ends the reading
        // of its parents as well.
        EXPECT_EQ(CountOccurrences(log.Text(), "Attack pattern"), refused ? 1 : 0);
    }
}

TEST(AttackPatternTemplateTest, NodeTreesNestOnlySoDeep)
{
    // The deepest tree still accepted, and one a single level deeper.
    for (const int32_t depth :
         {AttackPatternReadStatus::kMaxDepth, AttackPatternReadStatus::kMaxDepth + 1})
    {
        SCOPED_TRACE(depth);
        formats::PatternNodeRecord node = PatternNode(PatternKind::StaticTransform, depth);
        // Built from the inside out: the innermost node has id `depth`, and each pass wraps the
        // tree so far in a parent with the next lower id, so ids equal levels. For a depth of 3,
        // node 3 goes into node 2, and that into node 1.
        for (int32_t i = depth - 1; i >= 1; --i)
        {
            node = PatternNode(PatternKind::StaticTransform, i, {node});
        }
        formats::AttackPatternRecord file;
        file.root = node;
        NullTemplateLoader loader;
        const auto pattern = ReadPattern(formats::BuildAttackPatternFile(file), loader);
        std::vector<const AttackPatternNode*> nodes;
        pattern->CollectNodes(nodes);
        const bool deep = depth > AttackPatternReadStatus::kMaxDepth;
        EXPECT_EQ(pattern->GetRefusal() != nullptr, deep);
        // Only the node beyond the limit is lost. Its ancestors stay, so a tree one level too deep
        // keeps depth - 1 nodes, which is kMaxDepth.
        EXPECT_EQ(static_cast<int32_t>(nodes.size()), deep ? depth - 1 : depth);
    }
}

} // namespace
