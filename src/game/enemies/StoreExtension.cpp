/*
 * Runs a store entity: it turns a player's use into a call that opens a store pane, and keeps a
 * floating puppet above the store while there is something new to buy. The template holds the
 * loaded lists and the store kind, and each extension reads them through its template pointer.
 * OnActivate must have found the context target before HandleEvent will accept a use. Update polls
 * HasNewItems and keeps the spawned puppet's id in m_indicator, which OnDespawn also uses to clear
 * it away.
 */
#include "game/enemies/StoreExtension.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ContextActionExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Smallest size one stored path can have, so a count larger than the bytes left in the record is
// refused before any list is read.
constexpr int64_t kStoreMinPathBytes = 1;
const Color kStoreWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kStoreNoColour(0.0f, 0.0f, 0.0f, 0.0f);

uint32_t DefaultIndicator()
{
    // Being local to the function, the id is worked out on the first call and then reused, so it
    // does not depend on the order in which globals are initialised.
    static const uint32_t id = FilenameIdOf("DATA:PUPPETS\\UI\\STORENEWITEMS.PUPPET");
    return id;
}
} // namespace

StoreExtensionTemplate::StoreExtensionTemplate()
    : EntityExtensionTemplate(kType), indicatorPuppet(DefaultIndicator())
{
}

void StoreExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<StoreExtension>(&entity, this));
}

void StoreExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    // Nothing has been changed yet at this point, so a record of another version leaves the
    // template as constructed, with the default indicator.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    // The lists are emptied before the first count is tested. A refused equipment count therefore
    // leaves a store with three empty lists, while name, kind and indicator stay as they were.
    equipment.clear();
    categories.clear();
    consumables.clear();
    const int32_t equipmentCount = reader.ReadInt32();
    if (!objects::CheckCount(reader, equipmentCount, kStoreMinPathBytes, "Store equipment"))
    {
        return;
    }
    objects::ReadTemplateList(reader, loader, TemplateType::Equipment, equipmentCount, equipment);
    nameStringId = reader.ReadInt32();
    // The fields are read strictly in record order. If this count is refused, the equipment and
    // name already read are kept and everything after them stays at its earlier value.
    const int32_t categoryCount = reader.ReadByte();
    if (!objects::CheckCount(reader, categoryCount, 1, "Store categories"))
    {
        return;
    }
    // The loop also stops once the reader has failed, so a short record cannot keep adding
    // categories.
    for (int32_t i = 0; i < categoryCount && !reader.Failed(); ++i)
    {
        categories.push_back(reader.ReadByte());
    }
    const int32_t consumableCount = reader.ReadInt32();
    if (!objects::CheckCount(reader, consumableCount, kStoreMinPathBytes, "Store consumables"))
    {
        return;
    }
    objects::ReadTemplateList(reader, loader, TemplateType::Consumable, consumableCount,
                              consumables);
    kind = reader.ReadByte();
    ReadFilenameId(indicatorPuppet, reader);
}

StoreExtension::StoreExtension(Entity* entity, const StoreExtensionTemplate* storeTemplate)
    : EntityExtension(kType, entity, storeTemplate), m_template(storeTemplate)
{
}

void StoreExtension::OnActivate()
{
    // The pointer is kept for HandleEvent, which ignores uses when no context target was found.
    m_contextTarget = objects::FindContextTargetOf(GetEntity());
    if (m_contextTarget != nullptr)
    {
        m_contextTarget->enabled = true;
    }
}

void StoreExtension::HandleEvent(const EntityEvent& event)
{
    SimulationListener* listener = objects::ListenerOf(*GetEntity());
    // All three conditions must hold: the event is a use, there is a listener to open the pane,
    // and the store has a context target.
    if (event.GetKind() != EntityEventKind::Activate || listener == nullptr ||
        m_contextTarget == nullptr)
    {
        return;
    }
    // The event carries the id of the player who used the store, while the store's own id comes
    // from the entity that owns this extension.
    const uint16_t playerId = event.GetEntityId();
    const uint16_t storeId = GetEntity()->GetId();
    switch (m_template->kind)
    {
    case StoreExtensionTemplate::Equipment:
        // Equipment and consumable panes are given the template because their item lists live
        // there. The upgrade and achievement panes need just the two ids.
        listener->OpenEquipmentStore(playerId, storeId, m_template);
        break;
    case StoreExtensionTemplate::Upgrades:
        listener->OpenUpgradeStore(playerId, storeId);
        break;
    case StoreExtensionTemplate::Consumables:
        listener->OpenConsumableStore(playerId, storeId, m_template);
        break;
    case StoreExtensionTemplate::Achievements:
        listener->OpenAchievements(playerId, storeId);
        break;
    // The kind is a raw byte from the record, so a value outside the enum can arrive here and
    // opens nothing.
    default:
        break;
    }
}

bool StoreExtension::HasNewItems() const
{
    Simulation* simulation = GetEntity()->GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    // A non-null listener implies a non-null simulation, which is why the loop below can use the
    // simulation without testing it again.
    if (listener == nullptr)
    {
        return false;
    }
    const int32_t kind = m_template->kind;
    // The first player with something new settles the answer. Upgrade stores ask whether the
    // player can afford one, and achievement stores match neither test, so they end up at false.
    for (const uint16_t playerId : simulation->GetPlayerEntityIds())
    {
        if ((kind == StoreExtensionTemplate::Equipment ||
             kind == StoreExtensionTemplate::Consumables) &&
            listener->StoreHasNewItems(playerId, m_template))
        {
            return true;
        }
        if (kind == StoreExtensionTemplate::Upgrades && listener->CanAffordUpgrade(playerId))
        {
            return true;
        }
    }
    return false;
}

void StoreExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    // Skips the listener queries on most frames: with a value of 30, frames 30, 60 and 90 run the
    // test, so the puppet can lag a change by up to 29 frames.
    if (simulation == nullptr || simulation->GetFrame() % kIndicatorFrames != 0)
    {
        return;
    }
    const bool newItems = HasNewItems();
    if (m_indicator != ObjectId())
    {
        if (!newItems)
        {
            buffer.PushRemovePuppetMessage(scene, m_indicator);
            m_indicator = ObjectId();
        }
        // Leaves here whether the puppet was kept or just removed, so an existing one is never
        // spawned twice and a removed one can return at the next test at the earliest.
        return;
    }
    if (!newItems || m_template->indicatorPuppet == 0)
    {
        return;
    }
    const Vector3 at = entity->GetPosition() + Vector3(0.0f, kIndicatorDepth, kIndicatorHeight);
    const Matrix transform = UprightVisualTransform(*entity, view, at, false);
    // The id must be stored, since it is the handle for the animation message below and for both
    // places that remove the puppet.
    m_indicator = buffer.PushSpawnPuppetMessage(scene, m_template->indicatorPuppet, transform,
                                                kStoreWhite, kStoreNoColour, 0.5f, 1);
    buffer.PushSetPuppetAnimationMessage(scene, m_indicator, kAnimIdle, 0, 0.0f, 0);
}

void StoreExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    // The puppet is spawned separately from the entity, so it needs its own removal. Resetting the
    // id keeps a second despawn from sending the message again.
    if (m_indicator != ObjectId())
    {
        buffer.PushRemovePuppetMessage(scene, m_indicator);
        m_indicator = ObjectId();
    }
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateStoreTemplate()
{
    return std::make_unique<StoreExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetStoreExtensionTemplateCreator()
{
    return &CreateStoreTemplate;
}
