// The combo tree reader over arbitrary bytes: whatever reads keeps within the
// depth limit, pairs every node's settings with its own state kind, and a
// refused or cut-short tree keeps nothing.
#include <cstdint>
#include <cstdlib>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/characters/ComboExtension.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"

namespace fjfuzz_game_characters_combo_tree
{

namespace
{

void CheckNodes(const std::vector<std::unique_ptr<ComboNode>>& nodes, int32_t depth)
{
    fjtest::FuzzCheck(depth <= kMaxComboTreeDepth);
    for (const std::unique_ptr<ComboNode>& node : nodes)
    {
        fjtest::FuzzCheck(node != nullptr);
        fjtest::FuzzCheck(node->settings == nullptr ||
                          static_cast<int32_t>(node->settings->GetType()) == node->stateKind);
        CheckNodes(node->children, depth + 1);
    }
}

} // namespace

FJ_FUZZ_TARGET(game_characters_combo_tree)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    ComboExtensionTemplate tree;
    tree.Load(reader, loader);
    if (reader.Failed())
    {
        fjtest::FuzzCheck(tree.GetRoots().empty());
    }
    CheckNodes(tree.GetRoots(), 1);
    return 0;
}

} // namespace fjfuzz_game_characters_combo_tree
