#include "game/characters/ComboExtension.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "support/ComboTreeWriter.h"
#include "support/EntityFileWriter.h"
#include "support/GameTestKit.h"
#include "support/LogCapture.h"

namespace
{

using namespace fjtest;

struct TreeRead
{
    std::unique_ptr<ComboExtensionTemplate> tree = std::make_unique<ComboExtensionTemplate>();
    int32_t consumed = 0;
    bool failed = false;
};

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

ComboNodeRecord FullNode(uint8_t version)
{
    ComboNodeRecord node;
    node.version = version;
    node.inputKind = 6;
    node.directionKind = 2;
    node.stateKind = 1;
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
        EXPECT_EQ(read.consumed, static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(read.tree->GetRoots().size(), 1u);
        const ComboNode& n = *read.tree->GetRoots()[0];
        EXPECT_EQ(n.inputKind, 6);
        EXPECT_EQ(n.directionKind, 2);
        EXPECT_EQ(n.stateKind, 1);
        ASSERT_NE(GetNodeSettings<BlockSettings>(&n), nullptr);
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
    EXPECT_EQ(read.consumed, 1);
    for (int32_t count : {0, -1, INT32_MIN})
    {
        ComboTreeRecord empty;
        empty.rootCount = count;
        empty.roots = {good};
        read = ReadTree(BuildComboTree(empty));
        EXPECT_TRUE(read.tree->GetRoots().empty()) << count;
        EXPECT_EQ(read.consumed, 5) << count;
    }
}

TEST(ComboTreeReaderTest, SettingsOfAnotherKindOrWithoutClassLeaveTheNodeWithout)
{
    ComboNodeRecord mismatched;
    mismatched.stateKind = 7;
    mismatched.settings = ComboSettingsRecord(0, BuildAttackSettings({}));
    // Kind 5 has no settings: nothing after the kind, and the node goes on.
    ComboNodeRecord classless;
    classless.stateKind = 5;
    classless.settings = ComboSettingsRecord(5, {});
    classless.staminaCost = 9;
    ComboTreeRecord record;
    record.roots = {mismatched, classless};
    const Bytes bytes = BuildComboTree(record);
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
    hugeRoots.rootCount = 1 << 30;
    ComboNodeRecord parent;
    parent.children = {leaf};
    parent.childCount = INT32_MAX;
    ComboTreeRecord hugeChildren;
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
    deepest.roots = {ComboChain(kMaxComboTreeDepth)};
    TreeRead read = ReadTree(BuildComboTree(deepest));
    EXPECT_FALSE(read.failed);
    ASSERT_EQ(read.tree->GetRoots().size(), 1u);
    int32_t depth = 0;
    for (const ComboNode* n = read.tree->GetRoots()[0].get(); n != nullptr;
         n = n->children.empty() ? nullptr : n->children[0].get())
    {
        ++depth;
    }
    EXPECT_EQ(depth, kMaxComboTreeDepth);

    ComboTreeRecord tooDeep;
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
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t{6}})
    {
        TreeRead read = ReadTree(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(read.failed) << cut;
        EXPECT_TRUE(read.tree->GetRoots().empty()) << cut;
    }
}

TEST(ComboTreeReaderTest, EntityTemplatesCarryTheirTreeAsExtensionType12)
{
    ScopedExtensionTemplate registration(ExtensionType::Combo, GetComboExtensionTemplateCreator());
    ComboTreeRecord tree;
    tree.roots = {FullNode(15)};
    EntityRecord entity;
    entity.kind = 2;
    entity.extensions = {{12, BuildComboTree(tree)}};
    int32_t consumed = 0;
    const Bytes file = BuildEntityFile(entity);
    std::unique_ptr<EntityTemplate> entityTemplate = LoadEntityTemplate(file, &consumed);
    EXPECT_EQ(consumed, static_cast<int32_t>(file.size()));
    EXPECT_EQ(entityTemplate->GetKind(), 2);
    const auto* combo = static_cast<const ComboExtensionTemplate*>(
        entityTemplate->GetExtensionTemplate(ExtensionType::Combo));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetRoots().size(), 1u);
    EXPECT_EQ(combo->GetRoots()[0]->children.size(), 2u);
}

} // namespace
