#include "game/characters/ValkStoneExtension.h"

#include "core/BinaryReader.h"
#include "game/objects/Entity.h"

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

void ValkStoneExtension::OnActivate() {}
void ValkStoneExtension::Update(ObjectId, RenderBuffer&, const GameCamera*) {}
void ValkStoneExtension::WriteNetState(BitStreamWriter&) {}
void ValkStoneExtension::ReadNetState(BitStreamReader&) {}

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
