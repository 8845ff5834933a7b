#include "game/characters/Ragdoll.h"

#include "core/BinaryReader.h"
#include "core/Log.h"

namespace
{
RagdollDefinitionMaker g_maker = nullptr;
} // namespace

void SetRagdollDefinitionMaker(RagdollDefinitionMaker maker)
{
    g_maker = maker;
}

RagdollDefinitionMaker GetRagdollDefinitionMaker()
{
    return g_maker;
}

std::unique_ptr<RagdollDefinition> CreateRagdollDefinition()
{
    if (g_maker != nullptr)
    {
        if (std::unique_ptr<RagdollDefinition> definition = g_maker())
        {
            return definition;
        }
    }
    return std::make_unique<EmptyRagdollDefinition>();
}

void EmptyRagdollDefinition::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version > kMaxVersion)
    {
        return;
    }
    // Elements, materials, animations: all must be empty, since their records
    // cannot be stepped over without knowing each kind.
    const char* const parts[] = {"elements", "materials", "animations"};
    for (const char* part : parts)
    {
        const int32_t count = reader.ReadInt32();
        // Tested before the count is used, since a failed read gives no meaningful number to
        // compare or log.
        if (reader.Failed())
        {
            return;
        }
        if (count != 0)
        {
            Log(kLogAlways, kLogResources,
                "Ragdoll record holds %d %s, and no puppet physics is built in to read them", count,
                part);
            reader.MarkFailed();
            return;
        }
    }
}

std::unique_ptr<Ragdoll> EmptyRagdollDefinition::CreatePhysicsPuppet(const RagdollStart&) const
{
    return nullptr;
}
