/*
 * Checks how a combo tree is read from bytes and how a fighter then picks its next node. The
 * reading tests write a record to bytes, load it with ReadTree, and compare the nodes, the number
 * of bytes used and the failure flag. The choosing tests spawn a fighter carrying a tree, set
 * buttons on its controller input, and either step the simulation or ask the combo extension
 * directly. Where no step is run, a press stays new until the input is reset, so tests that try
 * several situations on one fighter clear it in between.
 */
#include "game/characters/ComboExtension.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/ComboTreeWriter.h"
#include "formats/EntityFileWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboAttack.h"
#include "game/characters/ComboState.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/AreaAttack.h"
#include "support/ComboTestKit.h"
#include "support/GameTestKit.h"
#include "support/LogCapture.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Owns the loaded nodes. Node pointers taken from it end with it, and assigning a new result to it
// frees the earlier tree.
struct TreeRead
{
    std::unique_ptr<ComboExtensionTemplate> tree = std::make_unique<ComboExtensionTemplate>();
    // Stream position after the load. It equals the size of the input when the reader took exactly
    // the bytes that were written.
    int32_t consumed = 0;
    bool failed = false;
};

// The stream reads the caller's bytes during the call only. Position and failure flag are copied
// out before the stream and the reader go out of scope.
TreeRead ReadTree(const Bytes& bytes)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    TreeRead result;
    result.tree->Load(reader, loader);
    result.consumed = stream.GetPosition();
    result.failed = reader.Failed();
    return result;
}

// Neighbouring numbers differ, such as 3, 2, 5 and 1 for upgrade level, stamina, character level
// and super cost, so a field read one place off shows up as a wrong value.
ComboNodeRecord FullNode(uint8_t version)
{
    ComboNodeRecord node;
    node.version = version;
    node.inputKind = 6;
    node.directionKind = 2;
    node.stateKind = 1;
    // The settings kind has to equal stateKind, here 1 for both; the reader drops settings of
    // another kind.
    node.settings = ComboSettingsRecord(1, BuildBlockSettings({}));
    node.minUpgradeLevel = 3;
    node.allowedWhileRunning = false;
    node.staminaCost = 2;
    node.needsKnockedDownTarget = true;
    node.needsGround = false;
    node.minCharacterLevel = 5;
    node.allowedWhileChangingLane = true;
    node.superConsumableCost = 1;
    node.chainsWithoutTarget = true;
    node.needsMissingHealth = true;
    node.holdInput = true;
    ComboNodeRecord child;
    child.inputKind = 2;
    node.children = {child, child};
    return node;
}

TEST(ComboTreeReaderTest, ReadsEveryNodeFieldOfEachVersion)
{
    for (uint8_t version : {13, 14, 15})
    {
        ComboTreeRecord record;
        record.roots = {FullNode(version)};
        const Bytes bytes = BuildComboTree(record);
        TreeRead read = ReadTree(bytes);
        ASSERT_FALSE(read.failed);
        // Using up exactly the written bytes shows that the reader does not look for the later
        // flags in an older node, which would carry it past the end.
        EXPECT_EQ(read.consumed, static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(read.tree->GetRoots().size(), 1u);
        const ComboNode& n = *read.tree->GetRoots()[0];
        EXPECT_EQ(n.inputKind, 6);
        EXPECT_EQ(n.directionKind, 2);
        EXPECT_EQ(n.stateKind, 1);
        ASSERT_NE(GetNodeSettings<BlockSettings>(&n), nullptr);
        // Asking for the wrong settings class gives null, so a caller can test for the class and
        // fetch it in one call.
        EXPECT_EQ(GetNodeSettings<AttackSettings>(&n), nullptr);
        ASSERT_EQ(n.children.size(), 2u);
        EXPECT_EQ(n.children[0]->inputKind, 2);
        EXPECT_NE(GetNodeSettings<AttackSettings>(n.children[1].get()), nullptr);
        EXPECT_EQ(n.minUpgradeLevel, 3);
        EXPECT_FALSE(n.allowedWhileRunning);
        EXPECT_EQ(n.staminaCost, 2);
        EXPECT_TRUE(n.needsKnockedDownTarget);
        EXPECT_FALSE(n.needsGround);
        EXPECT_EQ(n.minCharacterLevel, 5);
        EXPECT_TRUE(n.allowedWhileChangingLane);
        EXPECT_EQ(n.superConsumableCost, 1);
        EXPECT_TRUE(n.chainsWithoutTarget);
        // Older nodes do not carry the two last flags.
        EXPECT_EQ(n.needsMissingHealth, version >= 14) << int{version};
        EXPECT_EQ(n.holdInput, version >= 15) << int{version};
    }
}

TEST(ComboTreeReaderTest, DropsNodesOfAnotherVersionAfterTheirByte)
{
    // A refused node is one byte long, so the next record follows it.
    ByteBuilder bytes;
    // Template version 1 and a count of 3. The count includes refused nodes: version 12 and
    // version 16 take one byte each, and only the node between them becomes a root.
    bytes.U8(1).I32(3);
    bytes.U8(12);
    ComboNodeRecord good;
    good.inputKind = 4;
    bytes.Bytes(BuildComboNode(good));
    bytes.U8(16);
    TreeRead read = ReadTree(bytes.Get());
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.consumed, static_cast<int32_t>(bytes.Get().size()));
    ASSERT_EQ(read.tree->GetRoots().size(), 1u);
    EXPECT_EQ(read.tree->GetRoots()[0]->inputKind, 4);

    // A newer template reads its version byte only; counts of 0 or less
    // read no nodes.
    ComboTreeRecord newer;
    newer.version = 2;
    newer.roots = {good};
    read = ReadTree(BuildComboTree(newer));
    EXPECT_TRUE(read.tree->GetRoots().empty());
    // The count and the root written after the version byte are left unread.
    EXPECT_EQ(read.consumed, 1);
    for (int32_t count : {0, -1, INT32_MIN})
    {
        ComboTreeRecord empty;
        empty.rootCount = count;
        empty.roots = {good};
        read = ReadTree(BuildComboTree(empty));
        EXPECT_TRUE(read.tree->GetRoots().empty()) << count;
        // One version byte and four count bytes. The node that follows them is not touched,
        // whatever the count below 1.
        EXPECT_EQ(read.consumed, 5) << count;
    }
}

TEST(ComboTreeReaderTest, SettingsOfAnotherKindOrWithoutClassLeaveTheNodeWithout)
{
    ComboNodeRecord mismatched;
    mismatched.stateKind = 7;
    // Kind 0 does not match the node's 7. The settings are still read through to their end, since
    // the next node starts right after them, and then dropped with a log line.
    mismatched.settings = ComboSettingsRecord(0, BuildAttackSettings({}));
    // Kind 5 has no settings: nothing after the kind, and the node goes on.
    ComboNodeRecord classless;
    classless.stateKind = 5;
    classless.settings = ComboSettingsRecord(5, {});
    // Written after the settings, so reading back 9 shows that the reader kept its place past a
    // kind without any.
    classless.staminaCost = 9;
    ComboTreeRecord record;
    record.roots = {mismatched, classless};
    const Bytes bytes = BuildComboTree(record);
    // In place before the load, so that the reader's message is captured.
    LogCapture log;
    TreeRead read = ReadTree(bytes);
    ASSERT_FALSE(read.failed);
    EXPECT_EQ(read.consumed, static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(read.tree->GetRoots().size(), 2u);
    EXPECT_EQ(read.tree->GetRoots()[0]->settings, nullptr);
    EXPECT_EQ(read.tree->GetRoots()[1]->settings, nullptr);
    EXPECT_EQ(read.tree->GetRoots()[1]->staminaCost, 9);
    EXPECT_NE(log.Text().find("settings of kind 0"), std::string::npos);
}

TEST(ComboTreeReaderTest, RefusesCountsThatCannotFitInTheBytesLeft)
{
    ComboNodeRecord leaf;
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    ComboTreeRecord hugeRoots;
    hugeRoots.roots = {leaf};
    // About a billion roots in a file holding one. The count is compared with the bytes left, so
    // it is refused before memory is taken for that many nodes.
    hugeRoots.rootCount = 1 << 30;
    ComboNodeRecord parent;
    parent.children = {leaf};
    parent.childCount = INT32_MAX;
    ComboTreeRecord hugeChildren;
    // The leaf in front reads without trouble, so the failure comes when one root has already been
    // built and has to be thrown away again.
    hugeChildren.roots = {leaf, parent};
    const Case cases[] = {{"roots", BuildComboTree(hugeRoots)},
                          {"children", BuildComboTree(hugeChildren)}};
    for (const Case& c : cases)
    {
        LogCapture log;
        TreeRead read = ReadTree(c.bytes);
        EXPECT_TRUE(read.failed) << c.name;
        // Nothing half-read is kept, not even the good first root.
        EXPECT_TRUE(read.tree->GetRoots().empty()) << c.name;
        EXPECT_NE(log.Text().find("do not fit"), std::string::npos) << c.name;
    }
}

TEST(ComboTreeReaderTest, RefusesTreesDeeperThanTheLimit)
{
    ComboTreeRecord deepest;
    // A chain of exactly the limit is still accepted; the first refused depth is one more.
    deepest.roots = {ComboChain(kMaxComboTreeDepth)};
    TreeRead read = ReadTree(BuildComboTree(deepest));
    EXPECT_FALSE(read.failed);
    ASSERT_EQ(read.tree->GetRoots().size(), 1u);
    // The root counts as 1, and the walk follows first children down to a node that has none.
    int32_t depth = 0;
    for (const ComboNode* n = read.tree->GetRoots()[0].get(); n != nullptr;
         n = n->children.empty() ? nullptr : n->children[0].get())
    {
        ++depth;
    }
    EXPECT_EQ(depth, kMaxComboTreeDepth);

    ComboTreeRecord tooDeep;
    // The first root is good, so the tree must also drop nodes it finished before meeting the
    // chain that is too deep.
    tooDeep.roots = {ComboNodeRecord{}, ComboChain(kMaxComboTreeDepth + 1)};
    LogCapture log;
    read = ReadTree(BuildComboTree(tooDeep));
    EXPECT_TRUE(read.failed);
    EXPECT_TRUE(read.tree->GetRoots().empty());
    EXPECT_NE(log.Text().find("deeper than"), std::string::npos);
}

TEST(ComboTreeReaderTest, ACutShortTreeKeepsNothing)
{
    ComboTreeRecord record;
    record.roots = {FullNode(15), FullNode(15)};
    const Bytes bytes = BuildComboTree(record);
    // One byte short, half the file, and 6 bytes: template version, four count bytes and the
    // version byte of the first node, which ends just as that node begins.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t{6}})
    {
        TreeRead read = ReadTree(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(read.failed) << cut;
        EXPECT_TRUE(read.tree->GetRoots().empty()) << cut;
    }
}

TEST(ComboTreeReaderTest, EntityTemplatesCarryTheirTreeAsExtensionType12)
{
    // The registration has to be in place before the entity is loaded, because the loader finds
    // the class for an extension through its type number. It is undone when the scope ends.
    ScopedExtensionTemplate registration(ExtensionType::Combo, GetComboExtensionTemplateCreator());
    ComboTreeRecord tree;
    tree.roots = {FullNode(15)};
    EntityRecord entity;
    entity.kind = 2;
    entity.extensions = {{12, BuildComboTree(tree)}};
    int32_t consumed = 0;
    const Bytes file = BuildEntityFile(entity);
    std::unique_ptr<EntityTemplate> entityTemplate = LoadEntityTemplate(file, &consumed);
    // The whole file must be used up, so the tree took no more and no fewer bytes than its place
    // in the entity allows.
    EXPECT_EQ(consumed, static_cast<int32_t>(file.size()));
    EXPECT_EQ(entityTemplate->GetKind(), 2);
    const auto* combo = static_cast<const ComboExtensionTemplate*>(
        entityTemplate->GetExtensionTemplate(ExtensionType::Combo));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetRoots().size(), 1u);
    EXPECT_EQ(combo->GetRoots()[0]->children.size(), 2u);
}

// ---- Choosing the next node ----

constexpr int32_t kComboButtonA = 3;
// Nodes of input kind 2 answer to B and those of kind 3 to X, as kind 1 does to A.
constexpr int32_t kButtonB = 4;
constexpr int32_t kButtonX = 5;

// Down, and no longer newly pressed.
void Hold(ControllerInput& input, int32_t button)
{
    input.SetButton(button, true);
    // The update closes the frame in which the button went down, so from here on it is held but no
    // longer new.
    input.Update();
}

// Without an update the button counts as newly pressed, and stays so for any number of queries
// until the input is updated or reset.
void Press(ControllerInput& input, int32_t button)
{
    input.SetButton(button, true);
}

// State kind 8, a move that is not an attack. With its default of 0.3 s the fighter is back in
// idle after about 18 steps.
ComboNodeRecord TauntNode(uint8_t inputKind, float duration = 0.3f)
{
    TauntSettingsRecord taunt;
    taunt.duration = duration;
    return ComboMoveNode(inputKind, 8, BuildTauntSettings(taunt));
}

ComboNodeRecord AttackNode(uint8_t inputKind, const AttackSettingsRecord& attack = {})
{
    return ComboMoveNode(inputKind, 0, BuildAttackSettings(attack));
}

// Holds one fighter, the hero, spawned on a tree chosen by the test. Root and GetCurrentNode are
// compared by address, so they tell apart nodes with equal contents.
class ComboQueryTest : public ::testing::Test
{
protected:
    // The order is fixed: the fighter file goes into the kit, the kit is loaded, the simulation
    // opens on it, and only then can the hero be spawned by path. It returns void because the
    // ASSERT macros need that.
    void Open(const ComboTreeRecord& tree, int32_t kind = EntityKind::Player,
              uint8_t mode = ReplicationMode::HostOwned)
    {
        kit.AddFighter("Hero", ComboFighterRecord(kind, tree, 100.0f, mode));
        kit.characters.Load();
        sim.Open(kit.characters.kit);
        hero = sim.SpawnFighter("DATA:Entities\\Hero.entity", Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_NE(hero, nullptr);
        ASSERT_TRUE(sim.Settle(*hero));
        sim.Step(2);
        combo = static_cast<ComboExtension*>(hero->GetExtension(ExtensionType::Combo));
        ASSERT_NE(combo, nullptr);
    }
    const ComboNode* Root(size_t i) const { return combo->GetComboTemplate()->GetRoots()[i].get(); }
    // Kind of the move that is really running. It can lag behind the current node, which already
    // names a child while that child is only queued.
    int32_t MoveKind() const { return FindComboState(*hero)->GetMachine().GetCurrentKind(); }

    // Members are destroyed in reverse order, so the simulation goes before the kit it was opened
    // on.
    ComboKit kit;
    ScopedRecordingPatterns patterns;
    CharacterSimulation sim;
    // Neither this nor combo is owned; both point into the simulation and are set by Open.
    Entity* hero = nullptr;
    ComboExtension* combo = nullptr;
};

TEST_F(ComboQueryTest, InputChoosesTheRootAndTheChainedChild)
{
    AttackSettingsRecord first;
    first.chainTime = 0.1f;
    ComboNodeRecord a = AttackNode(1, first);
    // No one else is in reach here, and without this flag the press of B would be refused for that
    // reason.
    a.chainsWithoutTarget = true;
    AttackSettingsRecord second;
    // The current node changes as soon as B is pressed, so the child's own animation is the sign
    // that it has really started.
    second.animation = "Second";
    a.children = {AttackNode(2, second)};
    Open(ComboRoots({a, TauntNode(3)}));

    // X runs the taunt root.
    HoldButton(*hero, kButtonX);
    sim.Step();
    ReleaseButton(*hero, kButtonX);
    EXPECT_EQ(StateOf(*hero), Combo::kId);
    EXPECT_EQ(combo->GetCurrentNode(), Root(1));
    EXPECT_EQ(MoveKind(), 8);
    ASSERT_TRUE(sim.StepUntilState(*hero, EntityStateId::kIdle));

    // A starts the attack root; B during it queues the child, which starts
    // once the hit has landed and the chain time has passed.
    HoldButton(*hero, kComboButtonA);
    sim.Step();
    ReleaseButton(*hero, kComboButtonA);
    EXPECT_EQ(combo->GetCurrentNode(), Root(0));
    EXPECT_EQ(MoveKind(), 0);
    sim.Step(2);
    HoldButton(*hero, kButtonB);
    sim.Step();
    ReleaseButton(*hero, kButtonB);
    const ComboNode* child = Root(0)->children[0].get();
    // The node has moved on to the child while the first attack's animation, checked below, is
    // still playing.
    EXPECT_EQ(combo->GetCurrentNode(), child);
    const auto* visuals =
        static_cast<const VisualsExtension*>(hero->GetExtension(ExtensionType::Visuals));
    EXPECT_EQ(visuals->GetAnimation(), kAnimAction01);
    // Taken after the child is queued but before the first attack has hit, so the one hit counted
    // below is the first attack's.
    const int32_t started = sim->GetAreaAttacks().GetStartCounter();
    for (int32_t i = 0; i < 60 && visuals->GetAnimation() != HashName("Second"); ++i)
    {
        sim.Step();
    }
    EXPECT_EQ(visuals->GetAnimation(), HashName("Second"));
    EXPECT_EQ(StateOf(*hero), Combo::kId);
    // The first attack's hit came before the chained one started.
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), started + 1);
}

TEST_F(ComboQueryTest, PlayerNodesMatchTheirConditionsInFileOrder)
{
    Open(ComboRoots({AttackNode(1)}));
    struct Case
    {
        const char* name;
        // These are plain function pointers, so the lambdas in the table must not capture
        // anything.
        void (*setNode)(ComboNodeRecord&);
        void (*setSituation)(ComboSituation&);
        void (*setInput)(ControllerInput&);
        bool matches;
    };
    const auto none = [](ComboSituation&) {};
    const auto pressA = [](ControllerInput& in) { Press(in, kComboButtonA); };
    // Requirements are inclusive: a super cost of 2 fails with 1 held and passes with 2, and a
    // character level of 3 passes at 3. A held button works for input kind 8, but for kind 6 only
    // when the node also sets holdInput.
    const Case cases[] = {
        {"plain press", [](ComboNodeRecord&) {}, none, pressA, true},
        {"held, not new", [](ComboNodeRecord&) {}, none,
         [](ControllerInput& in) { Hold(in, kComboButtonA); }, false},
        {"other button", [](ComboNodeRecord&) {}, none,
         [](ControllerInput& in) { Press(in, kButtonB); }, false},
        {"trigger held", [](ComboNodeRecord& n) { n.inputKind = 8; }, none,
         [](ControllerInput& in) { Hold(in, 14); }, true},
        {"left trigger held", [](ComboNodeRecord& n) { n.inputKind = 6; }, none,
         [](ControllerInput& in) { Hold(in, 13); }, false},
        {"left trigger hold input",
         [](ComboNodeRecord& n)
         {
             n.inputKind = 6;
             n.holdInput = true;
         },
         none, [](ControllerInput& in) { Hold(in, 13); }, true},
        {"right stick up", [](ComboNodeRecord& n) { n.inputKind = 11; }, none,
         [](ControllerInput& in) { Press(in, 23); }, true},
        {"unknown input kind", [](ComboNodeRecord& n) { n.inputKind = 13; }, none, pressA, false},
        {"needs a side", [](ComboNodeRecord& n) { n.directionKind = 1; }, none, pressA, false},
        {"side held", [](ComboNodeRecord& n) { n.directionKind = 1; }, none,
         [](ControllerInput& in)
         {
             // The side goes first because Hold updates the input, and an update after the press
             // would make the press of A old.
             Hold(in, 18);
             Press(in, kComboButtonA);
         },
         true},
        {"side pushed long ago", [](ComboNodeRecord& n) { n.directionKind = 2; }, none,
         [](ControllerInput& in)
         {
             Hold(in, 16);
             // With the update inside Hold, the push is now 11 updates old. Direction kind 2 wants
             // a recent push, so the side no longer counts although it is still held down.
             for (int i = 0; i < 10; ++i)
             {
                 in.Update();
             }
             Press(in, kComboButtonA);
         },
         false},
        {"side just pushed", [](ComboNodeRecord& n) { n.directionKind = 2; }, none,
         [](ControllerInput& in)
         {
             // Only one update has passed since the push, so it still counts as recent.
             Hold(in, 16);
             Press(in, kComboButtonA);
         },
         true},
        {"up held", [](ComboNodeRecord& n) { n.directionKind = 3; }, none,
         [](ControllerInput& in)
         {
             Hold(in, 15);
             Press(in, kComboButtonA);
         },
         true},
        {"unknown direction", [](ComboNodeRecord& n) { n.directionKind = 4; }, none, pressA, false},
        {"super short", [](ComboNodeRecord& n) { n.superConsumableCost = 2; },
         [](ComboSituation& s) { s.superConsumables = 1; }, pressA, false},
        {"super held", [](ComboNodeRecord& n) { n.superConsumableCost = 2; },
         [](ComboSituation& s) { s.superConsumables = 2; }, pressA, true},
        {"upgrade short", [](ComboNodeRecord& n) { n.minUpgradeLevel = 3; },
         [](ComboSituation& s) { s.upgradeLevel = 2; }, pressA, false},
        {"character short", [](ComboNodeRecord& n) { n.minCharacterLevel = 3; },
         [](ComboSituation& s) { s.characterLevel = 2; }, pressA, false},
        {"character reached", [](ComboNodeRecord& n) { n.minCharacterLevel = 3; },
         [](ComboSituation& s) { s.characterLevel = 3; }, pressA, true},
        {"running", [](ComboNodeRecord& n) { n.allowedWhileRunning = false; },
         [](ComboSituation& s) { s.running = true; }, pressA, false},
        {"no knocked-down target", [](ComboNodeRecord& n) { n.needsKnockedDownTarget = true; },
         none, pressA, false},
        {"knocked-down target", [](ComboNodeRecord& n) { n.needsKnockedDownTarget = true; },
         [](ComboSituation& s) { s.knockedDownTargetInReach = true; }, pressA, true},
        {"airborne", [](ComboNodeRecord&) {}, [](ComboSituation& s) { s.grounded = false; }, pressA,
         false},
        {"air node airborne", [](ComboNodeRecord& n) { n.needsGround = false; },
         [](ComboSituation& s) { s.grounded = false; }, pressA, true},
        {"changing lane", [](ComboNodeRecord&) {}, [](ComboSituation& s) { s.changingLane = true; },
         pressA, false},
        {"lane node changing lane", [](ComboNodeRecord& n) { n.allowedWhileChangingLane = true; },
         [](ComboSituation& s) { s.changingLane = true; }, pressA, true},
        {"full health", [](ComboNodeRecord& n) { n.needsMissingHealth = true; }, none, pressA,
         false},
        {"wounded", [](ComboNodeRecord& n) { n.needsMissingHealth = true; },
         [](ComboSituation& s) { s.missingHealth = true; }, pressA, true},
    };
    for (const Case& c : cases)
    {
        ComboNodeRecord node = AttackNode(1);
        c.setNode(node);
        // The node is written and read back, so a case goes through the same reader as a tree from
        // a file.
        TreeRead read = ReadTree(BuildComboTree(ComboRoots({node})));
        // A second extension on the same hero, with no current node, so the roots are the
        // candidates. It works on the tree inside read, which must outlive it.
        ComboExtension probe(hero, read.tree.get());
        ComboSituation situation;
        // Set before the case changes the situation, so that the airborne cases can turn it off
        // again.
        situation.grounded = true;
        c.setSituation(situation);
        // Clears what the case before left pressed; it must come before the case sets its own
        // buttons.
        hero->GetInput().Reset(true);
        c.setInput(hero->GetInput());
        const ComboNode* found = probe.FindNextCombo(situation);
        EXPECT_EQ(found != nullptr, c.matches) << c.name;
    }
    hero->GetInput().Reset(true);

    // The first match in file order wins; a node without settings is passed.
    ComboNodeRecord noSettings = AttackNode(1);
    noSettings.settings = ComboSettingsRecord(5, {});
    ComboNodeRecord second = AttackNode(1);
    second.minUpgradeLevel = 0;
    // All three roots answer to A. The first is passed for having no settings, so index 1 is
    // expected, and the third is never reached.
    TreeRead read = ReadTree(BuildComboTree(ComboRoots({noSettings, AttackNode(1), second})));
    ComboExtension probe(hero, read.tree.get());
    ComboSituation grounded;
    grounded.grounded = true;
    Press(hero->GetInput(), kComboButtonA);
    EXPECT_EQ(probe.FindNextCombo(grounded), read.tree->GetRoots()[1].get());
    hero->GetInput().Reset(true);
}

TEST_F(ComboQueryTest, AnUnaffordableNodeIsRefusedAfterTheMatchAndWarnsOnlyWithStamina)
{
    ComboNodeRecord costly = AttackNode(1);
    costly.staminaCost = 5;
    Open(ComboRoots({costly, AttackNode(1)}));
    struct Case
    {
        int32_t stamina;
        int32_t maxStamina;
        bool found;
        // Warnings that this one query adds to the hero's event queue.
        int32_t events;
    };
    // The cheaper node behind it is not tried; the warning needs a stamina
    // bar to warn about.
    const Case cases[] = {{4, 10, false, 1}, {0, 0, false, 0}, {5, 10, true, 0}};
    // The first root costs 5. With 4 of 10 it is one short and a warning is queued, with 0 of 0 it
    // is short but silent, and exactly 5 is enough.
    for (const Case& c : cases)
    {
        ComboSituation situation;
        situation.grounded = true;
        situation.stamina = c.stamina;
        situation.maxStamina = c.maxStamina;
        Press(hero->GetInput(), kComboButtonA);
        // Events may already be waiting in the queue, so only the growth is compared.
        const int32_t queued = hero->GetEventPlayer().GetQueuedCount();
        const ComboNode* found = combo->FindNextCombo(situation);
        EXPECT_EQ(found, c.found ? Root(0) : nullptr) << c.stamina;
        EXPECT_EQ(hero->GetEventPlayer().GetQueuedCount() - queued, c.events) << c.stamina;
        hero->GetInput().Reset(true);
    }
}

TEST_F(ComboQueryTest, AFollowUpNeedsSomethingInReachAndAChildlessNodeGoesBackToTheRoots)
{
    AttackSettingsRecord slow;
    slow.endTime = 3.0f;
    slow.hitTime = 2.5f;
    slow.windupTime = 2.0f;
    ComboNodeRecord a = AttackNode(1, slow);
    ComboNodeRecord leaf = AttackNode(1);
    a.children = {leaf};
    Open(ComboRoots({a, TauntNode(2)}));
    HoldButton(*hero, kComboButtonA);
    sim.Step();
    ReleaseButton(*hero, kComboButtonA);
    ASSERT_EQ(StateOf(*hero), Combo::kId);
    ASSERT_EQ(combo->GetCurrentNode(), Root(0));

    // B matches the second root only. Finding it in the next two queries would mean that the roots
    // were searched although the current node has a child.
    ComboSituation situation;
    situation.grounded = true;
    // Nothing in reach: no follow-up at all, not even a root.
    Press(hero->GetInput(), kButtonB);
    EXPECT_EQ(combo->FindNextCombo(situation), nullptr);
    situation.somethingInReach = true;
    // In reach: only the children are candidates.
    EXPECT_EQ(combo->FindNextCombo(situation), nullptr);
    hero->GetInput().Reset(true);
    Press(hero->GetInput(), kComboButtonA);
    // A matches both the first root and its child; while the attack runs, the child is the answer.
    EXPECT_EQ(combo->FindNextCombo(situation), Root(0)->children[0].get());
    // A node without children continues with the roots.
    combo->SetCurrentNode(Root(0)->children[0].get());
    hero->GetInput().Reset(true);
    Press(hero->GetInput(), kButtonB);
    // The same press of B that was refused above now finds the taunt, because a leaf has no
    // children to search instead.
    EXPECT_EQ(combo->FindNextCombo(situation), Root(1));
    hero->GetInput().Reset(true);
}

TEST(ComboReachTest, TheReachBoxSeesFightersNotPropsAndOnlyLivingKnockedDownTargets)
{
    struct Case
    {
        const char* what;
        // Path of the entity placed in front of the hero, or null for none.
        const char* ahead;
        bool knockedDown;
        bool dead;
        // The second press of B queues the follow-up.
        bool chains;
        // A starts the node that needs a knocked-down target.
        bool finisher;
    };
    // The two checks differ on the dead: a dead enemy in reach still lets a follow-up be queued,
    // but it is no target for the finisher. A prop counts for neither.
    const Case cases[] = {
        {"nothing", nullptr, false, false, false, false},
        {"an enemy", CharacterKit::kBrute, false, false, true, false},
        {"a prop", "DATA:Entities\\Prop.entity", false, false, false, false},
        {"a knocked-down enemy", CharacterKit::kBrute, true, false, true, true},
        {"a dead knocked-down enemy", CharacterKit::kBrute, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AttackSettingsRecord slow;
        // The opener lasts 2 s, so a second press two steps later falls well inside its wind-up.
        slow.windupTime = 1.0f;
        slow.hitTime = 1.5f;
        slow.endTime = 2.0f;
        ComboNodeRecord opener = AttackNode(2, slow);
        opener.children = {AttackNode(2)};
        ComboNodeRecord finisher = AttackNode(1);
        // The finisher stands before a taunt that also answers to A. When its condition fails, the
        // search goes on and finds the taunt, so the chosen node shows whether a target was seen.
        finisher.needsKnockedDownTarget = true;
        ComboArena arena;
        arena.kit.AddFighter("Prop", FighterRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                                   FighterBody(EntityKind::Enemy), 0.0f));
        ASSERT_NE(arena.Open(ComboRoots({opener, finisher, TauntNode(1)})), nullptr);
        Entity& hero = *arena.hero;
        if (c.ahead != nullptr)
        {
            Entity* other = arena.sim.SpawnFighter(c.ahead, Vector3(21.0f, 0.0f, 0.0f));
            ASSERT_NE(other, nullptr);
            if (c.knockedDown)
            {
                // A plain state is added under the knock-down id, so that the request below has a
                // state to enter.
                other->GetStateMachine().AddState(
                    std::make_unique<TestState>(other, CharacterStateId::KnockDown));
                other->RequestState(CharacterStateId::KnockDown, 0.0f);
            }
            if (c.dead)
            {
                // Death here is empty health. The enemy stays in the knock-down state, so the
                // state alone would not tell it from a living target.
                other->GetPools().Set(PoolId::Health, 0.0f);
            }
        }
        arena.sim.Step(10);
        const auto& tree = arena.ComboOf(hero)->GetComboTemplate()->GetRoots();

        arena.Tap(kButtonB);
        const auto* opening = dynamic_cast<const Attack*>(arena.Move());
        ASSERT_NE(opening, nullptr);
        arena.sim.Step();
        arena.Tap(kButtonB);
        arena.sim.Step();
        EXPECT_EQ(opening->IsChainQueued(), c.chains);

        // 150 steps are 2.5 s, time for the opener to end, and for a queued child to run after it,
        // before the finisher is tried.
        arena.sim.Step(150);
        ASSERT_EQ(StateOf(hero), EntityStateId::kIdle);
        arena.Tap(kComboButtonA);
        EXPECT_EQ(arena.ComboOf(hero)->GetCurrentNode(), (c.finisher ? tree[1] : tree[2]).get());
    }
}

// For a short while after the hero runs off an edge, A still starts a node that needs the ground.
// The allowance is over within a quarter of a second, does not apply when the hero left the floor
// by moving upward, and does not cover the trigger.
TEST(ComboGroundTest, APressJustAfterRunningOffALedgeStillCountsAsOnTheGround)
{
    struct Case
    {
        const char* what;
        bool ledge;
        int32_t button;
        // Further steps in the air after the first one; 15 of them are a quarter of a second.
        int32_t airborneSteps;
        bool starts;
    };
    const Case cases[] = {
        {"A just off the ledge", true, kComboButtonA, 0, true},
        {"A a quarter second late", true, kComboButtonA, 15, false},
        {"A in a hop over the floor", false, kComboButtonA, 0, false},
        {"the trigger just off the ledge", true, 14, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComboArena arena;
        // The shortened lane is set before the arena opens, so the hero already stands on it when
        // it starts to run.
        if (c.ledge)
        {
            // Lane 0 ends at x 21.
            KitLayout() = {{0, 0.0f, 21.0f, "DATA:Lanes\\Floor.lane"}};
        }
        // One taunt for A and one for the trigger, both needing the ground, so the button is the
        // only difference between them.
        ASSERT_NE(arena.Open(ComboRoots({TauntNode(1), TauntNode(8)})), nullptr);
        Entity& hero = *arena.hero;
        if (c.ledge)
        {
            HoldStick(hero, 1.0f);
        }
        else
        {
            // An upward push takes the hero off the floor without any edge being crossed.
            BodyOf(&hero)->SetVelocityZ(5.0f);
        }
        // Ends on the first step in the air, from which the airborne steps are counted. The limit
        // keeps a hero that never leaves the ground from looping forever.
        for (int32_t i = 0; i < 120 && BodyOf(&hero)->IsOnGround(); ++i)
        {
            arena.sim.Step();
        }
        ASSERT_FALSE(BodyOf(&hero)->IsOnGround());
        arena.sim.Step(1 + c.airborneSteps);
        // The hero must already be falling, so that the press meets the state whose handling of it
        // is under test.
        ASSERT_EQ(StateOf(hero), CharacterStateId::Fall);
        arena.Press(c.button);
        EXPECT_EQ(StateOf(hero) == Combo::kId, c.starts);
        ReleaseButton(hero, c.button);
    }
}

TEST_F(ComboQueryTest, AContextTargetOrACarriedObjectTakesThePress)
{
    ComboNodeRecord a = AttackNode(1);
    // Only this second fighter has an inventory and a context action. The hero that Open spawns
    // takes no part in the checks.
    EntityRecord record = ComboFighterRecord(EntityKind::Player, ComboRoots({a}));
    record.extensions.push_back({ExtensionType::Inventory, StandInBody(0)});
    record.extensions.push_back({ExtensionType::ContextAction, StandInBody(0)});
    kit.AddFighter("Handy", record);
    EntityRecord chest = FighterRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                       FighterBody(EntityKind::Object), 0.0f);
    chest.extensions.push_back({ExtensionType::ContextTarget, VersionOnlyBody()});
    kit.AddFighter("Chest", chest);
    Open(ComboRoots({a}));
    Entity* handy = sim.SpawnFighter("DATA:Entities\\Handy.entity", Vector3(10.0f, 2.0f, 0.0f));
    Entity* target = sim.SpawnFighter("DATA:Entities\\Chest.entity", Vector3(14.0f, 2.0f, 0.0f));
    ASSERT_NE(handy, nullptr);
    ASSERT_NE(target, nullptr);
    auto* action =
        dynamic_cast<KitContextAction*>(handy->GetExtension(ExtensionType::ContextAction));
    auto* inventory = dynamic_cast<KitInventory*>(handy->GetExtension(ExtensionType::Inventory));
    auto* chestHooks =
        dynamic_cast<KitContextTarget*>(target->GetExtension(ExtensionType::ContextTarget));
    ASSERT_NE(action, nullptr);
    ASSERT_NE(inventory, nullptr);
    ASSERT_NE(chestHooks, nullptr);
    auto* handyCombo = static_cast<ComboExtension*>(handy->GetExtension(ExtensionType::Combo));

    action->targetId = target->GetId();
    // No step runs in this test, so this one press stays new and serves all three calls below.
    Press(handy->GetInput(), kComboButtonA);
    // The result is false although the press was used: it went to the chest, which notes who
    // activated it, and no combo node was chosen.
    EXPECT_FALSE(TryStartComboOrContextAction(*handy, true));
    EXPECT_EQ(chestHooks->activatedBy, std::vector<uint16_t>{handy->GetId()});
    EXPECT_EQ(handyCombo->GetCurrentNode(), nullptr);

    // A target id naming nothing hands nothing over; carrying starts nothing.
    action->targetId = 0x3fff;
    // The chest is carried now instead of being the target. The press is taken by the carrying,
    // but the chest is not activated a second time.
    inventory->carriedId = target->GetId();
    EXPECT_FALSE(TryStartComboOrContextAction(*handy, true));
    EXPECT_EQ(chestHooks->activatedBy.size(), 1u);
    EXPECT_EQ(handyCombo->GetCurrentNode(), nullptr);

    // An id of 0 means empty hands. The target id still names nothing, and that does not hold the
    // combo back.
    inventory->carriedId = 0;
    // With true as second argument the call picks the node and makes it current, but leaves it to
    // the running state to start it.
    EXPECT_TRUE(TryStartComboOrContextAction(*handy, true));
    EXPECT_NE(handyCombo->GetCurrentNode(), nullptr);
    // Chain only: no state was requested.
    EXPECT_FALSE(handy->GetStateMachine().HasPending());
    handy->GetInput().Reset(true);
}

TEST_F(ComboQueryTest, ARemoteCopyStartsNothing)
{
    Open(ComboRoots({AttackNode(1)}), EntityKind::Player, ReplicationMode::Shared);
    // The sequence number goes up by one with the change of owner; the cast brings the sum back
    // from int to its 16 bits.
    hero->SetOwner(1, static_cast<uint16_t>(hero->GetOwnershipSequence() + 1));
    ASSERT_FALSE(hero->IsLocallyOwned());
    // The press would match the root, so only the missing ownership can be what stops it.
    Press(hero->GetInput(), kComboButtonA);
    EXPECT_FALSE(TryStartComboOrContextAction(*hero, false));
    EXPECT_EQ(combo->GetCurrentNode(), nullptr);
    hero->GetInput().Reset(true);
}

// The picks of an AI fighter over one run: the node index of each pick.
std::vector<int32_t> RunAIPicks(uint32_t seed, std::vector<int32_t>* expected)
{
    ComboKit kit;
    ScopedRecordingPatterns patterns;
    // Roots 0, 1 and 3 answer to A and root 2 to X, so presses of A have three candidates whose
    // indices are not in one run.
    kit.AddFighter("Raider", ComboFighterRecord(EntityKind::Enemy,
                                                ComboRoots({AttackNode(1), AttackNode(1),
                                                            AttackNode(3), AttackNode(1)})));
    kit.characters.Load();
    CharacterSimulation sim(kit.characters);
    Entity* grunt = sim.SpawnFighter("DATA:Entities\\Raider.entity", Vector3(20.0f, 2.0f, 0.0f));
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and an
    // empty list returned.
    if (grunt == nullptr)
    {
        ADD_FAILURE() << "no raider";
        return {};
    }
    auto* combo = static_cast<ComboExtension*>(grunt->GetExtension(ExtensionType::Combo));
    const auto& roots = combo->GetComboTemplate()->GetRoots();
    sim->GetContext().rng.Seed(seed);
    // A copy foretells the draws without advancing the real generator. It is taken right after
    // seeding, and no step runs afterwards that could draw in between.
    Rng copy = sim->GetContext().rng;
    std::vector<int32_t> picks;
    for (int32_t i = 0; i < 24; ++i)
    {
        // AI presses without ever updating its input, so a press stays new.
        grunt->GetInput().ResetSticks();
        grunt->GetInput().Press(kComboButtonA, true);
        EXPECT_TRUE(TryStartComboOrContextAction(*grunt, true));
        // The nodes have no children, so the pick made here does not narrow the next one: the
        // search starts at the roots each round.
        const ComboNode* node = combo->GetCurrentNode();
        const auto it = std::find_if(roots.begin(), roots.end(),
                                     [&](const auto& root) { return root.get() == node; });
        picks.push_back(static_cast<int32_t>(it - roots.begin()));
        if (expected != nullptr)
        {
            static const int32_t kInputA[] = {0, 1, 3};
            // One draw decides a pick: the remainder by 3 indexes the candidates in file order, so
            // a remainder of 2 means root 3.
            expected->push_back(kInputA[copy.Next() % 3]);
        }
    }
    // X is tried before A; no press at all finds nothing.
    grunt->GetInput().Press(kButtonX, true);
    EXPECT_TRUE(TryStartComboOrContextAction(*grunt, true));
    EXPECT_EQ(combo->GetCurrentNode(), roots[2].get());
    // Clears the pressed buttons too, as the empty result below shows.
    grunt->GetInput().ResetSticks();
    EXPECT_FALSE(TryStartComboOrContextAction(*grunt, true));
    return picks;
}

TEST(ComboAIPickTest, AIPicksAtRandomFromTheSeededGeneratorTheSameWayEachRun)
{
    std::vector<int32_t> expected;
    const std::vector<int32_t> first = RunAIPicks(2024, &expected);
    EXPECT_EQ(first, expected);
    // The second run passes null for expected, which leaves out the foretelling; its picks are
    // compared with the first run instead.
    EXPECT_EQ(RunAIPicks(2024, nullptr), first);
    // Every node of the pressed input is chosen at some point, no other.
    for (int32_t index : {0, 1, 3})
    {
        EXPECT_NE(std::find(first.begin(), first.end(), index), first.end()) << index;
    }
    EXPECT_EQ(std::find(first.begin(), first.end(), 2), first.end());
    // Another seed has to change the picks, or a choice that ignored the generator could pass as
    // repeatable.
    EXPECT_NE(RunAIPicks(7, nullptr), first);
}

} // namespace
