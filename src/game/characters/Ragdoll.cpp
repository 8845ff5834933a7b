#include "game/characters/Ragdoll.h"

#include "core/BinaryReader.h"

namespace
{
RagdollDefinitionMaker g_maker = nullptr;
} // namespace

void SetRagdollDefinitionMaker(RagdollDefinitionMaker maker)
{
    g_maker = maker;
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

void EmptyRagdollDefinition::Read(BinaryReader&) {}

std::unique_ptr<Ragdoll> EmptyRagdollDefinition::CreatePhysicsPuppet(const RagdollStart&) const
{
    return nullptr;
}
