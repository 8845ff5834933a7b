/*
 * Builds the shared content of a puppet from its file and answers lookups by node id and name
 * hash. The node tree is read first because animations and the draw list resolve their node ids
 * against it. Both hold plain pointers into the tree that m_root owns, so Unload drops them along
 * with it. Read empties the puppet before it starts and again on failure, so a refused reload does
 * not bring the previous tree back.
 */
#include "animation/PuppetData.h"

#include <set>
#include <string>
#include <utility>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/Log.h"

PuppetData::~PuppetData() = default;

bool PuppetData::IsReady()
{
    return m_root != nullptr && m_root->IsTreeReady();
}

void PuppetData::Unload()
{
    // Animations and the draw list point at nodes, so they go before the tree does.
    m_animations.clear();
    m_drawList.clear();
    m_root.reset();
}

bool PuppetData::Read(BinaryReader& reader, EngineModules* modules)
{
    Unload();
    // Tools and tests read puppets without engine modules: no resources.
    EngineModules none;
    // Collected apart from m_defaultSkins because Unload does not clear that map: skins written to
    // it directly would outlive a refused file.
    SkinMap defaultSkins;
    if (!ReadContent(reader, modules != nullptr ? *modules : none, defaultSkins) || reader.Failed())
    {
        Unload();
        return false;
    }
    for (const auto& [selector, skin] : defaultSkins.GetEntries())
    {
        m_defaultSkins.Set(selector, skin);
    }
    return true;
}

bool PuppetData::ReadContent(BinaryReader& reader, EngineModules& modules, SkinMap& defaultSkins)
{
    const int32_t version = reader.ReadInt32();
    m_root = ReadPuppetNode(reader, modules);
    if (!m_root)
    {
        return false;
    }

    const int32_t animationCount = reader.ReadInt32();
    // An animation takes at least 9 bytes, so 90 bytes left admit 10 at most.
    if (reader.Failed() ||
        (animationCount > 0 &&
         int64_t{animationCount} * PuppetAnimation::kMinRecordBytes > reader.BytesLeft()))
    {
        Log(kLogAlways, kLogResources, "Puppet refused: %d animations in %lld bytes",
            animationCount, static_cast<long long>(reader.BytesLeft()));
        return false;
    }
    for (int32_t i = 0; i < animationCount; ++i)
    {
        const uint32_t nameHash = HashName(reader.ReadString().c_str());
        auto animation = std::make_unique<PuppetAnimation>();
        if (!animation->Read(reader, *this))
        {
            return false;
        }
        // Only the hash of the name is kept; a later animation with the same hash replaces the
        // earlier one.
        m_animations[nameHash] = std::move(animation);
    }

    if (version >= kDrawListVersion)
    {
        const int32_t count = reader.ReadInt32();
        if (reader.Failed() || (count > 0 && int64_t{count} * 4 > reader.BytesLeft()))
        {
            Log(kLogAlways, kLogResources, "Puppet refused: a draw list of %d in %lld bytes", count,
                static_cast<long long>(reader.BytesLeft()));
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // The id is read as part of the test, so an unknown one is still consumed and the list
            // stays in step.
            if (PuppetNode* node = FindNodeById(reader.ReadInt32()))
            {
                m_drawList.push_back(node);
            }
        }
    }
    // Runs for every version: a version 1 file names no nodes, so its whole order comes from the
    // walk.
    CompleteDrawList();

    if (version >= kSkinSelectorVersion)
    {
        const int32_t count = reader.ReadInt32();
        if (reader.Failed() ||
            (count > 0 && int64_t{count} * kMinSkinSelectorBytes > reader.BytesLeft()))
        {
            Log(kLogAlways, kLogResources, "Puppet refused: %d skin selectors in %lld bytes", count,
                static_cast<long long>(reader.BytesLeft()));
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const uint32_t selector = HashName(reader.ReadString().c_str());
            // Files before version 5 get -1, which matches no index below, so their selectors set
            // no default.
            const int32_t defaultIndex =
                version >= kDefaultSkinIndexVersion ? reader.ReadInt32() : -1;
            const int32_t skinCount = reader.ReadInt32();
            // A name takes at least one byte, so the count is compared with the bytes left
            // directly.
            if (reader.Failed() || (skinCount > 0 && skinCount > reader.BytesLeft()))
            {
                Log(kLogAlways, kLogResources, "Puppet refused: %d skin names in %lld bytes",
                    skinCount, static_cast<long long>(reader.BytesLeft()));
                return false;
            }
            // Every name has to be read to find where the next begins, though only one can be
            // kept: index 1 of three names keeps the second.
            for (int32_t j = 0; j < skinCount; ++j)
            {
                const std::string skin = reader.ReadString();
                if (j == defaultIndex)
                {
                    defaultSkins.Set(selector, HashName(skin.c_str()));
                }
            }
        }
    }
    if (version >= kBoundsVersion)
    {
        // Read into a local so that data cut short here leaves the earlier bounds as they were.
        BoundingBox bounds;
        bounds.Read(reader);
        if (!reader.Failed())
        {
            m_bounds = bounds;
        }
    }
    return !reader.Failed();
}

void PuppetData::CompleteDrawList()
{
    std::set<const PuppetNode*> listed(m_drawList.begin(), m_drawList.end());
    std::vector<PuppetNode*> stack;
    if (m_root)
    {
        stack.push_back(m_root.get());
    }
    // A pre-order walk that takes children from the last to the first.
    while (!stack.empty())
    {
        PuppetNode* node = stack.back();
        stack.pop_back();
        // The insert both tests and marks the node. Nodes the file already listed are not added
        // again, but their children are still visited.
        if ((node->GetKindFlags() & kPuppetKindDrawn) != 0 && listed.insert(node).second)
        {
            m_drawList.push_back(node);
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
        {
            // The last child pushed is the first popped: a root with children A and B gives root,
            // B, B's subtree, then A.
            stack.push_back(node->GetChild(i));
        }
    }
}

PuppetAnimation* PuppetData::FindAnimation(uint32_t nameHash) const
{
    auto it = m_animations.find(nameHash);
    return it == m_animations.end() ? nullptr : it->second.get();
}

PuppetNode* PuppetData::FindNodeById(int32_t id) const
{
    return m_root ? m_root->FindById(id) : nullptr;
}

PuppetNode* PuppetData::FindNodeByNameHash(uint32_t nameHash) const
{
    return m_root ? m_root->FindByNameHash(nameHash) : nullptr;
}

// The animations' sets must be keyed by nodes of this same tree; moving the root pointer does not
// change node addresses. Bounds and default skins are left as they are.
void PuppetData::SetTree(std::unique_ptr<PuppetNode> root,
                         std::map<uint32_t, std::unique_ptr<PuppetAnimation>> animations)
{
    Unload();
    m_root = std::move(root);
    m_animations = std::move(animations);
    CompleteDrawList();
}

std::unique_ptr<PuppetContent> CreatePuppetData()
{
    return std::make_unique<PuppetData>();
}

PuppetData* GetPuppetData(const PuppetResource* resource)
{
    return resource != nullptr ? dynamic_cast<PuppetData*>(resource->GetContent()) : nullptr;
}
