/*
 * Turns the activation of a reactive prop into a respawn flag that outlives it by a short
 * countdown. OnActivate looks the prop up, and Update on the owning peer refills or runs down the
 * timer and derives m_active from it. On other peers Update leaves the flag alone, and it comes
 * from ParseNetState followed by TakeNetState.
 */
#include "game/characters/ValkStoneExtension.h"

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "game/objects/Entity.h"
#include "game/objects/NetInputs.h"

namespace
{
constexpr float kValkStoneStep = 1.0f / 60.0f;
} // namespace

ValkStoneExtensionTemplate::ValkStoneExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::ValkStone)
{
}

void ValkStoneExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ValkStoneExtension>(&entity, this));
}

void ValkStoneExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    reader.ReadByte();
}

ValkStoneExtension::ValkStoneExtension(Entity* entity,
                                       const ValkStoneExtensionTemplate* stoneTemplate)
    : EntityExtension(ExtensionType::ValkStone, entity, stoneTemplate)
{
}

void ValkStoneExtension::OnActivate()
{
    m_reactiveProp = FindHooks<ReactivePropHooks>(GetEntity(), kReactivePropType);
}

void ValkStoneExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Other peers show what the owner sends.
    if (!IsLocallyOwned())
    {
        return;
    }
    // The refill and the countdown happen in the same call, so the timer reads 3 - 1/60 after a
    // step with the prop activated. Without a prop it stays at 0 and the stone inactive.
    if (m_reactiveProp != nullptr && m_reactiveProp->IsActivated())
    {
        m_activeTimer = kActiveTime;
    }
    if (m_activeTimer > 0.0f)
    {
        m_activeTimer -= kValkStoneStep;
    }
    m_active = m_activeTimer > 0.0f;
}

void ValkStoneExtension::WriteNetState(BitStreamWriter& writer)
{
    writer.WriteBool(m_active);
}

void ValkStoneExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_active);
}

void ValkStoneExtension::ParseNetState(BitStreamReader& reader)
{
    // Kept apart from m_active, so AllowsRespawn does not change until TakeNetState.
    m_parsedActive = reader.ReadBool();
}

void ValkStoneExtension::TakeNetState()
{
    m_active = m_parsedActive;
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateValkStoneTemplate()
{
    return std::make_unique<ValkStoneExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetValkStoneExtensionTemplateCreator()
{
    return &CreateValkStoneTemplate;
}
