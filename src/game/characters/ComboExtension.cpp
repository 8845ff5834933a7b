#include "game/characters/ComboExtension.h"

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/objects/Stats.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
// What the smallest node record takes: its version byte (a refused version
// reads nothing more).
constexpr int64_t kMinNodeBytes = 1;

bool CountFitsNodes(BinaryReader& reader, int32_t count)
{
    return int64_t{count} * kMinNodeBytes <= reader.BytesLeft();
}

// Reads `count` node records into `list`, dropping the ones that read as
// none. False when a subtree was refused.
bool ReadNodeList(BinaryReader& reader, ITemplateLoader& loader, int32_t count, int32_t depth,
                  std::vector<std::unique_ptr<ComboNode>>& list)
{
    if (count <= 0)
    {
        return true;
    }
    if (!CountFitsNodes(reader, count))
    {
        Log(kLogAlways, kLogGame, "Combo tree refused: %d nodes do not fit in the %lld bytes left",
            count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<ComboNode> node = ReadComboNode(reader, loader, depth);
        if (reader.Failed())
        {
            return false;
        }
        if (node)
        {
            list.push_back(std::move(node));
        }
    }
    return true;
}

std::unique_ptr<EntityExtensionTemplate> CreateComboTemplate()
{
    return std::make_unique<ComboExtensionTemplate>();
}
} // namespace

std::unique_ptr<ComboNode> ReadComboNode(BinaryReader& reader, ITemplateLoader& loader,
                                         int32_t depth)
{
    const int32_t version = reader.ReadByte();
    if (version < ComboNode::kMinVersion || version > ComboNode::kMaxVersion)
    {
        return nullptr;
    }
    if (depth > kMaxComboTreeDepth)
    {
        Log(kLogAlways, kLogGame, "Combo tree refused: nested deeper than %d nodes",
            kMaxComboTreeDepth);
        reader.MarkFailed();
        return nullptr;
    }
    auto node = std::make_unique<ComboNode>();
    node->inputKind = reader.ReadByte();
    node->directionKind = reader.ReadByte();
    node->stateKind = reader.ReadInt32();
    node->settings = ReadComboStateSettings(reader, loader);
    if (node->settings != nullptr &&
        static_cast<int32_t>(node->settings->GetType()) != node->stateKind)
    {
        // The move reads the settings as its own kind; a file that pairs
        // them otherwise gets a node that never starts.
        Log(kLogAlways, kLogGame, "Combo node: settings of kind %d for a move of kind %d dropped",
            static_cast<int32_t>(node->settings->GetType()), node->stateKind);
        node->settings.reset();
    }
    const int32_t childCount = reader.ReadInt32();
    if (reader.Failed() || !ReadNodeList(reader, loader, childCount, depth + 1, node->children))
    {
        return nullptr;
    }
    node->minUpgradeLevel = reader.ReadInt32();
    node->allowedWhileRunning = reader.ReadBoolean();
    node->staminaCost = reader.ReadInt32();
    node->needsKnockedDownTarget = reader.ReadBoolean();
    node->needsGround = reader.ReadBoolean();
    node->minCharacterLevel = reader.ReadInt32();
    node->allowedWhileChangingLane = reader.ReadBoolean();
    node->superConsumableCost = reader.ReadInt32();
    node->chainsWithoutTarget = reader.ReadBoolean();
    if (version >= 14)
    {
        node->needsMissingHealth = reader.ReadBoolean();
    }
    if (version >= 15)
    {
        node->holdInput = reader.ReadBoolean();
    }
    if (reader.Failed())
    {
        return nullptr;
    }
    return node;
}

ComboExtensionTemplate::ComboExtensionTemplate() : EntityExtensionTemplate(ExtensionType::Combo) {}

void ComboExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    m_roots.clear();
    if (reader.ReadByte() > kMaxVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    if (reader.Failed())
    {
        return;
    }
    if (!ReadNodeList(reader, loader, count, 1, m_roots))
    {
        // A refused subtree leaves no half-read tree behind.
        m_roots.clear();
    }
}

ExtensionTemplateCreator GetComboExtensionTemplateCreator()
{
    return &CreateComboTemplate;
}
