// Running patterns, stepped by hand on the fixture level: the clock, the
// tracks, the enabled and placement rules down the tree, and what each node
// kind shows or starts.
#include "game/levels/AttackPatternInstance.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/characters/VisualsExtension.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "support/CharacterTestKit.h"
#include "support/PatternTestKit.h"
#include "support/TestClock.h"

namespace
{

using namespace fjtest;
using formats::PatternKind;
using formats::PatternProperty;
using formats::PatternPropertyEntry;

// Attack patterns are written as records, loaded, and advanced one update at a time, while the
// commands they send are recorded. Each test adds its pattern files, calls Open to load them and
// start the level, then uses Start to create an instance and Step to update it until it returns
// false. The instances are not run by the simulation's own manager, so nothing advances unless a
// test steps it. Their commands go to the fixture's buffer, which tests clear between stages to
// see what one stage sent. Node ids tie the tracks of a timeline to the nodes of the tree.
const ObjectId kAttackPatternInstanceScene(1);

// The body is written into the node here, so later changes must go to the node itself, as the
// placement test does with its properties.
formats::PatternNodeRecord
Puppet(int32_t id, const std::string& puppet = "DATA:Puppets\\Bolt.puppet", uint8_t visualMode = 0)
{
    formats::PatternPuppetBody body;
    body.puppet = puppet;
    body.visualMode = visualMode;
    formats::PatternNodeRecord node = PatternNode(PatternKind::Puppet, id);
    node.body = formats::BuildPatternPuppetBody(body);
    return node;
}

// A weight track on node `id` that only makes the timeline last `seconds`.
std::pair<int32_t, std::vector<formats::PatternTrackRecord>> Lasting(int32_t id, float seconds)
{
    // Both keys hold the weight at 1, so the track changes nothing. The time of its last key is
    // what stretches the timeline.
    return {id,
            {PatternTrack(PatternProperty::Weight, FloatKeys({{0.0f, 1.0f}, {seconds, 1.0f}}))}};
}

class AttackPatternInstanceTest : public ::testing::Test
{
protected:
    // Adds "Patterns/<name>.attackpattern" to the archive; Open loads it.
    void AddPattern(const std::string& name, const formats::AttackPatternRecord& file)
    {
        kit.Add("Patterns/" + name + ".attackpattern", formats::BuildAttackPatternFile(file));
    }
    void Open()
    {
        // Patterns have to be in the archive before this point. A pattern added after the load
        // would not be found by Start.
        kit.Load();
        sim.Open(kit.kit);
        sim.Step();
    }
    const AttackPatternTemplate& Pattern(const std::string& name)
    {
        // The same file as in AddPattern, spelled the way the game names it:
        // Patterns/Tree.attackpattern in the archive is looked up as
        // DATA:Patterns\Tree.attackpattern.
        const std::string path = "DATA:Patterns\\" + name + ".attackpattern";
        const auto* pattern = dynamic_cast<const AttackPatternTemplate*>(
            kit.kit.loader->GetTemplate(TemplateType::AttackPattern, FilenameIdOf(path.c_str())));
        // The cast gives null both for a missing template and for one of another type. Throwing
        // names the pattern, where returning a reference through null would be undefined.
        if (pattern == nullptr)
        {
            throw std::runtime_error("no pattern " + name);
        }
        return *pattern;
    }
    // A running instance of the pattern's "Idle" at `at`, as the manager
    // starts one.
    std::unique_ptr<AttackPatternInstance> Start(const std::string& name,
                                                 const Vector3& at = Vector3(), bool facing = true)
    {
        auto instance = std::make_unique<AttackPatternInstance>(Pattern(name), 0, 2);
        // The mirror is applied before the move, so the pattern flips about its start position.
        // With a start at x 10, a node at x 2 lands on 8; in the other order the start itself
        // would be flipped too, giving -12.
        instance->SetWorldTransform(Matrix44Multiply(
            facing ? Matrix() : MatrixScaling(-1.0f, 1.0f, 1.0f), MatrixTranslationVector(at)));
        // The facing is handed over separately from the mirrored transform, and both come from the
        // same argument so that they agree.
        instance->SetFacing(facing);
        instance->PlayTimeline(kAnimIdle);
        return instance;
    }
    bool Step(AttackPatternInstance& instance)
    {
        // Returns false once the timeline is over. It uses this fixture's own simulation, so the
        // spawner test calls Update directly to run a pattern on another machine.
        return instance.Update(&sim->GetContext(), kAttackPatternInstanceScene, buffer, nullptr);
    }

    CharacterKit kit;
    ScopedAttackPatterns patterns;
    CharacterSimulation sim;
    RecordingRenderBuffer buffer;
};

TEST_F(AttackPatternInstanceTest, StepKeysStartOneAreaAttackPerRisingEdge)
{
    formats::AttackPatternRecord file;
    file.root = PatternNode(PatternKind::Root, 1, {PatternNode(PatternKind::AreaAttack, 2)});
    file.root.children[0].body = formats::BuildPatternAreaAttackBody({}, false);
    // The track switches on twice, at 0.5 and 1.0 seconds, and stays on for 0.1 each time. An
    // attack started in every enabled step would give several starts per window instead of one.
    file.timelines.push_back(PatternTimeline(
        {{2,
          {PatternTrack(
              PatternProperty::Enabled,
              formats::StepBoolKeys(
                  {{0.0f, false}, {0.5f, true}, {0.6f, false}, {1.0f, true}, {1.1f, false}}))}},
         Lasting(1, 2.0f)}));
    AddPattern("Strikes", file);
    Open();
    auto instance = Start("Strikes", Vector3(20.0f, 0.0f, 0.0f));
    std::vector<int32_t> startSteps;
    for (int32_t step = 1; step <= 130; ++step)
    {
        // The simulation is not stepped in this loop, so live attacks do not run out in between
        // and a higher count means a new start.
        const int32_t before = sim->GetAreaAttacks().GetLiveCount();
        // The timeline lasts 2 seconds, or about 120 steps, so the loop leaves here before it
        // reaches 130.
        if (!Step(*instance))
        {
            break;
        }
        if (sim->GetAreaAttacks().GetLiveCount() > before)
        {
            startSteps.push_back(step);
        }
    }
    // The first steps past 0.5 s and past 1 s: thirty sixtieths add up to
    // just above 0.5 in single precision, sixty to just below 1.
    EXPECT_EQ(startSteps, (std::vector<int32_t>{30, 61}));
}

TEST_F(AttackPatternInstanceTest, TheClockEndsTheStepItReachesTheDurationWithoutActing)
{
    formats::AttackPatternRecord empty;
    empty.root = Puppet(1);
    // An Idle timeline exists but has no tracks. This differs from the pattern with no timeline at
    // all in the next test.
    empty.timelines.push_back(PatternTimeline({}));
    AddPattern("Empty", empty);
    formats::AttackPatternRecord second;
    second.root = Puppet(1);
    second.timelines.push_back(PatternTimeline(
        {{1,
          {PatternTrack(PatternProperty::PuppetValue, FloatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}}))}}}));
    AddPattern("Second", second);
    Open();

    // No keys at all: duration 0, over in the first step, nothing shown.
    auto instance = Start("Empty");
    EXPECT_FALSE(Step(*instance));
    EXPECT_EQ(buffer.Count("SpawnPuppetMessage"), 0);

    // One second in single precision: the 60th step is still just short of
    // it and applies the tracks; the 61st ends.
    instance = Start("Second");
    for (int32_t step = 1; step <= 60; ++step)
    {
        ASSERT_TRUE(Step(*instance)) << step;
    }
    EXPECT_LT(instance->GetTime(), 1.0f);
    const std::vector<RecordedCommand> updates = buffer.Named("UpdatePuppetMessage");
    // The first of the 60 steps spawns the puppet and the other 59 update it.
    ASSERT_EQ(updates.size(), 59u);
    // The value runs from 0 to 1 over one second, so it equals the time: almost 1 at step 60.
    EXPECT_NEAR(updates.back().values[0], 1.0f, 1e-5f);
    buffer.Clear();
    EXPECT_FALSE(Step(*instance));
    // The ending step sends nothing at all, not even a removal of the puppet that is showing.
    // Removing it is left to Stop.
    EXPECT_TRUE(buffer.Commands().empty());
}

TEST_F(AttackPatternInstanceTest, APatternWhoseTimelineIsMissingEndsInItsFirstStep)
{
    formats::AttackPatternRecord file;
    file.root = Puppet(1);
    // Blocking is set to show that even such a pattern does not wait when it has no timeline to
    // play.
    file.blocking = true;
    AddPattern("Untimed", file);
    Open();
    auto instance = Start("Untimed");
    EXPECT_EQ(instance->GetTimeline(), nullptr);
    EXPECT_FALSE(Step(*instance));
    EXPECT_EQ(buffer.Count("SpawnPuppetMessage"), 0);
}

TEST_F(AttackPatternInstanceTest, PlacementFollowsTheTreeThroughFoldersAndMirrors)
{
    // root (1, 0, 0) > folder (5, 5, 5) > puppet (0, 1, 0), inheriting;
    // a second puppet at (2, 0, 0) under the root with its inherit bit clear.
    formats::AttackPatternRecord file;
    formats::PatternNodeRecord inner = Puppet(3);
    inner.properties.entries.push_back(
        PatternPropertyEntry::Vector(PatternProperty::Position, Vector3(0, 1, 0)));
    formats::PatternNodeRecord loose = Puppet(4);
    loose.properties.entries.push_back(
        PatternPropertyEntry::Vector(PatternProperty::Position, Vector3(2, 0, 0)));
    // With the bit clear, the node skips its parent's position and is placed from the pattern's
    // start alone.
    loose.properties.inheritMask = 0;
    file.root = PlacedNode(PatternKind::Root, 1, Vector3(1, 0, 0),
                           {PlacedNode(PatternKind::Folder, 2, Vector3(5, 5, 5), {inner}), loose});
    file.timelines.push_back(PatternTimeline({Lasting(1, 1.0f)}));
    AddPattern("Tree", file);
    Open();
    struct Case
    {
        bool facing;
        Vector3 inner;
        Vector3 loose;
    };
    // From a start of (10, 2, 0) the root adds 1, the folder adds nothing, and the inner puppet
    // adds 1 in y, giving (11, 3, 0). The loose puppet skips the root: 10 + 2 = 12. Mirrored, the
    // x offsets are subtracted: 10 - 1 = 9 and 10 - 2 = 8.
    const Case cases[] = {{true, Vector3(11, 3, 0), Vector3(12, 2, 0)},
                          // Mirrored about the start position.
                          {false, Vector3(9, 3, 0), Vector3(8, 2, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.facing);
        // Without this the second case would also count the two spawns of the first.
        buffer.Clear();
        auto instance = Start("Tree", Vector3(10, 2, 0), c.facing);
        ASSERT_TRUE(Step(*instance));
        const std::vector<RecordedCommand> spawns = buffer.Named("SpawnPuppetMessage");
        ASSERT_EQ(spawns.size(), 2u);
        // Elements 12 to 14 of the matrix hold the translation. The spawns arrive in tree order,
        // the inner puppet first and the loose one second.
        EXPECT_EQ(Vector3(spawns[0].transform.m[12], spawns[0].transform.m[13],
                          spawns[0].transform.m[14]),
                  c.inner);
        EXPECT_EQ(Vector3(spawns[1].transform.m[12], spawns[1].transform.m[13],
                          spawns[1].transform.m[14]),
                  c.loose);
    }
}

TEST_F(AttackPatternInstanceTest, ADisabledParentDisablesItsSubtreeWhichKeepsItsPlace)
{
    // The parent switches off at 0.5 s while the child's own track keeps it
    // on; the parent's position moves all the while.
    formats::AttackPatternRecord file;
    formats::PatternNodeRecord child = Puppet(2);
    file.root = PatternNode(PatternKind::StaticTransform, 1, {child});
    // The parent's x runs from 0 to 6 over the second, so a child that went on following it after
    // the switch would visibly move.
    std::vector<formats::TrackKeyDesc<Vector3>> path = {{0.0f, Vector3(0, 0, 0), 1, 0, 0, 2},
                                                        {1.0f, Vector3(6, 0, 0), 1, 0, 0, 2}};
    file.timelines.push_back(PatternTimeline(
        {{1,
          {PatternTrack(PatternProperty::Enabled,
                        formats::StepBoolKeys({{0.0f, true}, {0.5f, false}})),
           PatternTrack(PatternProperty::Position, formats::KeyframeTrackWriter::Record(path))}},
         {2, {PatternTrack(PatternProperty::Enabled, formats::StepBoolKeys({{0.0f, true}}))}}}));
    AddPattern("Parent", file);
    Open();
    auto instance = Start("Parent");
    float lastX = 0.0f;
    // Thirty sixtieths add up to just above 0.5: the 30th step disables.
    for (int32_t step = 1; step <= 29; ++step)
    {
        ASSERT_TRUE(Step(*instance));
    }
    const std::vector<RecordedCommand> updates = buffer.Named("UpdatePuppetMessage");
    ASSERT_FALSE(updates.empty());
    // The child's last shown x, from step 29, is the place it has to keep.
    lastX = updates.back().transform.m[12];
    buffer.Clear();
    ASSERT_TRUE(Step(*instance));
    EXPECT_EQ(buffer.Count("RemovePuppetMessage"), 1);
    // The root is node 0, so index 1 is its one child.
    const AttackPatternNodeInstance* childInstance = instance->GetNodes()[1].get();
    EXPECT_FALSE(childInstance->IsEnabled());
    EXPECT_FLOAT_EQ(childInstance->local.m[12], lastX);
    // Ten more steps, with the parent's track still moving and the child's own key still on, must
    // neither shift the child nor show it again.
    for (int32_t step = 0; step < 10; ++step)
    {
        ASSERT_TRUE(Step(*instance));
    }
    EXPECT_FLOAT_EQ(childInstance->local.m[12], lastX);
    EXPECT_EQ(buffer.Count("SpawnPuppetMessage"), 0);
}

TEST_F(AttackPatternInstanceTest, AFollowCameraPatternStandsAtTheCameraAndIsNeverMirrored)
{
    formats::AttackPatternRecord file;
    file.root = PlacedNode(PatternKind::Root, 1, Vector3(2, 0, 0));
    file.root.children.push_back(Puppet(2));
    file.followCamera = true;
    file.timelines.push_back(PatternTimeline({Lasting(1, 1.0f)}));
    AddPattern("Camera", file);
    Open();
    // The start position and the mirrored facing are both chosen to be ignored. If they were used,
    // x would be 48, y would be 2 and the first matrix element -1.
    auto instance = Start("Camera", Vector3(50, 2, 0), false);
    ASSERT_TRUE(Step(*instance));
    const std::vector<RecordedCommand> spawns = buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(spawns.size(), 1u);
    // The root's own offset of 2 still applies on top of the camera's x.
    EXPECT_FLOAT_EQ(spawns[0].transform.m[12], sim->GetCameraPosition().x + 2.0f);
    EXPECT_FLOAT_EQ(spawns[0].transform.m[13], 0.0f);
    EXPECT_FLOAT_EQ(spawns[0].transform.m[0], 1.0f);
}

TEST_F(AttackPatternInstanceTest, PuppetsShowWhileEnabledWithSeededSkinsAndTheirAnimation)
{
    formats::PatternPuppetBody body;
    body.puppet = "DATA:Puppets\\Bolt.puppet";
    body.animation = "Spin";
    body.playMode = 3;
    // Each choice carries a chance and a list of skins: the first applies every time with one of
    // three, the second in about a quarter of cases. The third has no skins to pick from, so it
    // must send nothing despite its full chance.
    body.skinChoices = {{1, 1.0f, "Always", {"A", "B", "C"}},
                        {1, 0.25f, "Sometimes", {"D"}},
                        {1, 1.0f, "Never", {}}};
    formats::AttackPatternRecord file;
    file.root = PatternNode(PatternKind::Puppet, 1);
    file.root.body = formats::BuildPatternPuppetBody(body);
    file.timelines.push_back(PatternTimeline(
        {{1,
          {PatternTrack(PatternProperty::Enabled,
                        formats::StepBoolKeys(
                            {{0.0f, true}, {0.1f, false}, {0.2f, true}, {0.3f, true}}))}}}));
    AddPattern("Skins", file);
    Open();
    for (const int64_t seconds : {int64_t{1700000000}, int64_t{1700000003}})
    {
        SCOPED_TRACE(seconds);
        TestClock clock;
        // The clock has to be set before Start, because the instance takes its seed from the
        // calendar time.
        clock.SetCalendarSeconds(seconds);
        buffer.Clear();
        auto instance = Start("Skins");
        // The expected draws from the instance's own seed.
        Rng rng(static_cast<uint32_t>(seconds % 100000000));
        // The draws must follow the instance's own order, since each one advances the generator:
        // first the pick among three skins, then the chance of the second choice. Here a remainder
        // of 0, 1 or 2 stands for skin A, B or C.
        const uint32_t always = static_cast<uint32_t>(rng.Next()) % 3;
        const bool sometimes = rng.NextFloat() <= 0.25f;
        std::vector<std::pair<uint32_t, uint32_t>> expected = {
            {HashName("Always"),
             HashName(std::string(1, static_cast<char>('A' + always)).c_str())}};
        if (sometimes)
        {
            expected.push_back({HashName("Sometimes"), HashName("D")});
        }
        for (int32_t step = 0; step < 17; ++step)
        {
            ASSERT_TRUE(Step(*instance));
        }
        // Shown, hidden at 0.1 s, shown again at 0.2 s with the same skins.
        EXPECT_EQ(buffer.Count("SpawnPuppetMessage"), 2);
        EXPECT_EQ(buffer.Count("RemovePuppetMessage"), 1);
        const std::vector<RecordedCommand> skins = buffer.Named("SetPuppetSkinMessage");
        // The skins are sent again with each of the two spawns. Taking the index modulo the size
        // of the expected list compares the second showing with the same picks as the first.
        ASSERT_EQ(skins.size(), expected.size() * 2);
        for (size_t i = 0; i < skins.size(); ++i)
        {
            EXPECT_EQ(skins[i].resource, expected[i % expected.size()].first);
            EXPECT_EQ(skins[i].ints[0], expected[i % expected.size()].second);
        }
        const std::vector<RecordedCommand> animations = buffer.Named("SetPuppetAnimationMessage");
        ASSERT_EQ(animations.size(), 2u);
        EXPECT_EQ(animations[0].resource, HashName("Spin"));
        EXPECT_EQ(animations[0].ints[0], 3u);
        // Stop removes what is shown.
        buffer.Clear();
        instance->Stop(&sim->GetContext(), kAttackPatternInstanceScene, buffer);
        EXPECT_EQ(buffer.Count("RemovePuppetMessage"), 1);
    }
}

TEST_F(AttackPatternInstanceTest, OverridesSpawnUpdateAndGoWithTheirWeight)
{
    formats::AttackPatternRecord file;
    file.root = PatternNode(PatternKind::Root, 1,
                            {PatternNode(PatternKind::Vignette, 2),
                             PatternNode(PatternKind::ColorGrading, 3),
                             PatternNode(PatternKind::ColorGrading, 4)});
    file.root.children[0].body = formats::BuildPatternVignetteBody(0.6f, 0.3f, 0.8f);
    file.root.children[1].body = formats::BuildPatternColorGradingBody("DATA:Grading\\Red.lut");
    // No table: inert.
    file.root.children[2].body = formats::BuildPatternColorGradingBody("");
    // The vignette's weight climbs from 0 to 1 in a second, so after one step it is 1/60 and after
    // two 2/60. The grading is switched off at 0.5 seconds, while the root's track keeps the
    // pattern alive for 2.
    file.timelines.push_back(PatternTimeline(
        {{2, {PatternTrack(PatternProperty::Weight, FloatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}}))}},
         {3,
          {PatternTrack(PatternProperty::Enabled,
                        formats::StepBoolKeys({{0.0f, true}, {0.5f, false}}))}},
         Lasting(1, 2.0f)}));
    AddPattern("Overrides", file);
    Open();
    auto instance = Start("Overrides");
    ASSERT_TRUE(Step(*instance));
    const std::vector<RecordedCommand> vignette = buffer.Named("SpawnVignetteOverrideMessage");
    ASSERT_EQ(vignette.size(), 1u);
    EXPECT_NEAR(vignette[0].values[0], 1.0f / 60.0f, 1e-5f);
    EXPECT_FLOAT_EQ(vignette[0].values[1], 0.6f);
    EXPECT_FLOAT_EQ(vignette[0].values[2], 0.3f);
    EXPECT_FLOAT_EQ(vignette[0].values[3], 0.8f);
    // There are two grading nodes but one spawn, because the one without a table stays silent.
    EXPECT_EQ(buffer.Count("SpawnColorGradingOverrideMessage"), 1);
    EXPECT_EQ(buffer.Named("SpawnColorGradingOverrideMessage")[0].resource,
              FilenameIdOf("DATA:Grading\\Red.lut"));
    buffer.Clear();
    ASSERT_TRUE(Step(*instance));
    ASSERT_EQ(buffer.Count("UpdateVignetteOverrideMessage"), 1);
    EXPECT_NEAR(buffer.Named("UpdateVignetteOverrideMessage")[0].values[0], 2.0f / 60.0f, 1e-5f);
    // With the two steps before, this reaches step 32, just past the switch at 0.5 seconds.
    for (int32_t step = 0; step < 30; ++step)
    {
        ASSERT_TRUE(Step(*instance));
    }
    EXPECT_EQ(buffer.Count("RemoveColorGradingOverrideMessage"), 1);
    EXPECT_EQ(buffer.Count("SpawnColorGradingOverrideMessage"), 0);
    // Stop removes the vignette; the grading, already gone, sends nothing.
    buffer.Clear();
    instance->Stop(&sim->GetContext(), kAttackPatternInstanceScene, buffer);
    // Comparing the full list of names, rather than one count, also catches a second removal of
    // the grading.
    EXPECT_EQ(buffer.Names(), (std::vector<std::string>{"RemoveVignetteOverrideMessage"}));
}

TEST_F(AttackPatternInstanceTest, SpawnersSpawnOncePerRiseWhereThisPeerMaySpawnTheTemplate)
{
    auto spawner = [](const char* entity)
    {
        formats::AttackPatternRecord file;
        file.root = PatternNode(PatternKind::SpawnEntity, 1);
        file.root.body = formats::BuildPatternSpawnBody({{entity, 1.0f}}, false);
        // The track rises at 0 and again at 0.3 seconds, so a peer that may spawn makes two
        // entities. The last key at 1 second sets the length.
        file.timelines.push_back(PatternTimeline(
            {{1,
              {PatternTrack(PatternProperty::Enabled,
                            formats::StepBoolKeys(
                                {{0.0f, true}, {0.2f, false}, {0.3f, true}, {1.0f, false}}))}}}));
        return file;
    };
    AddPattern("Brutes", spawner(CharacterKit::kBrute));
    AddPattern("Sparks", spawner(SimulationKit::kLocal));
    AddPattern("Crates", spawner(SimulationKit::kCrate));
    Open();
    CharacterSimulation client;
    client.Open(kit.kit, 1);
    struct Case
    {
        const char* what;
        CharacterSimulation* machine;
        const char* pattern;
        const char* entity;
        int32_t spawned;
    };
    const Case cases[] = {
        {"the host spawns a host-owned template", &sim, "Brutes", CharacterKit::kBrute, 2},
        {"a client does not", &client, "Brutes", CharacterKit::kBrute, 0},
        // A shared entity is the host's to start; a client's copy would be a
        // second one on every machine.
        {"nor a shared template", &client, "Crates", SimulationKit::kCrate, 0},
        {"a client spawns its own copy of a local template", &client, "Sparks",
         SimulationKit::kLocal, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto instance = Start(c.pattern, Vector3(21.0f, 2.0f, 0.0f));
        const uint32_t wanted = FilenameIdOf(c.entity);
        // Counts the entities of the wanted template on the machine of this case.
        auto count = [&]
        {
            int32_t n = 0;
            for (Entity* entity : (*c.machine)->GetEntityManager().GetEntities())
            {
                n += entity->GetTemplate()->GetFilenameId() == wanted ? 1 : 0;
            }
            return n;
        };
        // The comparison uses the difference, so entities of that template that were already there
        // do not count.
        const int32_t before = count();
        // 59 steps stay short of the 1-second end, so each update must still report a running
        // pattern.
        for (int32_t step = 0; step < 59; ++step)
        {
            ASSERT_TRUE(instance->Update(&(*c.machine)->GetContext(), kAttackPatternInstanceScene,
                                         buffer, nullptr));
        }
        c.machine->Step();
        EXPECT_EQ(count() - before, c.spawned);
    }
    // Spawned by a pattern played as authored, with the same-facing flag
    // clear: the brute faces left.
    for (Entity* entity : sim->GetEntityManager().GetEntities())
    {
        if (entity->GetTemplate()->GetFilenameId() == FilenameIdOf(CharacterKit::kBrute))
        {
            EXPECT_TRUE(VisualsOf(*entity)->IsFacingLeft());
            // Two spawned at one spot push each other apart a little.
            EXPECT_NEAR(entity->GetPosition().x, 21.0f, 0.5f);
        }
    }
}

} // namespace
