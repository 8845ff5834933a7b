// The combo tree reader over arbitrary bytes: whatever reads keeps within the
// depth limit, pairs every node's settings with its own state kind, and a
// refused or cut-short tree keeps nothing.
#include <cstdint>
#include <cstdlib>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/characters/ComboExtension.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
