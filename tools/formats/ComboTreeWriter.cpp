/*
 * Serialises combo nodes depth first, a child's whole record sitting between its parent's child
 * count and the parent's remaining fields. BuildComboTree puts a version and a root count before
 * the root nodes, and ComboChain makes deeply nested input for it.
 */
#include "formats/ComboTreeWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

Bytes BuildComboNode(const ComboNodeRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).U8(r.inputKind).U8(r.directionKind).I32(r.stateKind);
    // Empty settings become a default attack wrapped as kind 0, even when stateKind holds another
    // value.
    out.Bytes(r.settings.empty() ? ComboSettingsRecord(0, BuildAttackSettings({})) : r.settings);
    // A declared count changes this number only; the loop still writes the real children.
    out.I32(r.childCount.value_or(static_cast<int32_t>(r.children.size())));
    for (const ComboNodeRecord& child : r.children)
    {
        out.Bytes(BuildComboNode(child));
    }
    out.I32(r.minUpgradeLevel).U8(r.allowedWhileRunning ? 1 : 0).I32(r.staminaCost);
    out.U8(r.needsKnockedDownTarget ? 1 : 0).U8(r.needsGround ? 1 : 0);
    out.I32(r.minCharacterLevel).U8(r.allowedWhileChangingLane ? 1 : 0);
    out.I32(r.superConsumableCost).U8(r.chainsWithoutTarget ? 1 : 0);
    if (r.version >= 14)
    {
        out.U8(r.needsMissingHealth ? 1 : 0);
    }
    if (r.version >= 15)
    {
        out.U8(r.holdInput ? 1 : 0);
    }
    return out.Get();
}

Bytes BuildComboTree(const ComboTreeRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).I32(r.rootCount.value_or(static_cast<int32_t>(r.roots.size())));
    for (const ComboNodeRecord& root : r.roots)
    {
        out.Bytes(BuildComboNode(root));
    }
    return out.Get();
}

ComboNodeRecord ComboChain(int32_t depth)
{
    ComboNodeRecord node;
    // Builds from the leaf up: depth 3 wraps the node twice. A depth of 1 or less returns a single
    // node.
    for (int32_t i = 1; i < depth; ++i)
    {
        ComboNodeRecord parent;
        parent.children.push_back(std::move(node));
        node = std::move(parent);
    }
    return node;
}

} // namespace formats
