#include "game/enemies/GodExtension.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"

namespace
{
constexpr int64_t kGodMinPathBytes = 1;

const GodExtensionTemplate* GodTemplateOf(const Entity* entity)
{
    return entity != nullptr && entity->GetTemplate() != nullptr
               ? dynamic_cast<const GodExtensionTemplate*>(
                     entity->GetTemplate()->GetExtensionTemplate(GodExtensionTemplate::kType))
               : nullptr;
}
} // namespace

void GodExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<GodExtension>(&entity, this));
}

void GodExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<GodProgress>(&entity));
    machine.AddState(std::make_unique<GodActivate>(&entity));
    machine.AddState(std::make_unique<GodActive>(&entity));
    SimulationListener* listener = objects::ListenerOf(entity);
    const bool unlocked =
        listener != nullptr && listener->TestProgressMask(objects::LowWord(progressFlag),
                                                          objects::HighWord(progressFlag), false);
    machine.RequestState(unlocked ? ObjectStateId::GodActive : ObjectStateId::GodProgress, 0.0f);
}

void GodExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    if (version == 4)
    {
        const int32_t index = reader.ReadInt32();
        reader.ReadInt32();
        reader.ReadInt32();
        if (index >= 0 && index <= 3)
        {
            progressFlag = 1ull << (31 + index);
        }
        return;
    }
    progressFlag = reader.ReadUInt64();
    const int32_t count = reader.ReadInt32();
    if (!objects::CheckCount(reader, count, kGodMinPathBytes, "God offerings"))
    {
        return;
    }
    offerings.clear();
    objects::ReadTemplateList(reader, loader, TemplateType::Entity, count, offerings);
    if (version >= 6)
    {
        ReadFilenameId(reward, reader);
        // Loaded with the god, so that every peer finds it among the loaded
        // templates when the reward's message names it.
        if (reward != 0)
        {
            loader.GetTemplate(TemplateType::Entity, reward);
        }
    }
}

GodProgress::GodProgress(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity)),
      m_template(GodTemplateOf(entity))
{
}

int32_t GodProgress::GetId() const
{
    return ObjectStateId::GodProgress;
}

bool GodProgress::TakeOffering()
{
    if (m_template == nullptr || m_template->offerings.empty())
    {
        return true;
    }
    Entity* offering = objects::FindItemInFront(*GetEntity(), m_template->offerings);
    if (offering == nullptr)
    {
        return false;
    }
    if (SimulationListener* listener = objects::ListenerOf(*GetEntity()))
    {
        listener->UnlockDoor(objects::LowWord(m_template->progressFlag),
                             objects::HighWord(m_template->progressFlag));
    }
    GetSimulation()->RemoveSharedEntity(offering->GetId());
    return true;
}

void GodProgress::OnEnter()
{
    if (TakeOffering())
    {
        GetEntity()->RequestState(ObjectStateId::GodActive, objects::kBlend);
    }
}

void GodProgress::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(kAnimProgress, 2, 0.0f);
    }
}

void GodProgress::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (TakeOffering())
    {
        GetEntity()->RequestState(ObjectStateId::GodActivate, objects::kBlend);
    }
}

GodActivate::GodActivate(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity)),
      m_template(GodTemplateOf(entity))
{
}

int32_t GodActivate::GetId() const
{
    return ObjectStateId::GodActivate;
}

void GodActivate::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(kAnimActivate, 1, GetParam());
    }
}

void GodActivate::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_elapsed += objects::kStep;
    if (m_elapsed <= kActivateTime)
    {
        return;
    }
    Entity* entity = GetEntity();
    Simulation* simulation = GetSimulation();
    if (simulation != nullptr && m_template != nullptr && entity->IsLocallyOwned() &&
        simulation->IsHost())
    {
        // The host pays its share at once, as for any pickup it decides;
        // the others when the word reaches them.
        const auto* rewardTemplate = dynamic_cast<const EntityTemplate*>(
            simulation->GetTemplateLoader().GetTemplate(TemplateType::Entity, m_template->reward));
        const auto* pickup =
            FindTemplateHooks<PickupTemplateHooks>(rewardTemplate, ExtensionType::Pickup);
        if (pickup != nullptr)
        {
            pickup->ApplyPickup(*simulation, *rewardTemplate, 0);
        }
        if (simulation->GetSession() != nullptr)
        {
            simulation->GetSession()->BroadcastMessage(
                std::make_shared<HostSimulationPickedUp>(simulation->GetSimulationId(), 0,
                                                         m_template->reward, entity->GetId()),
                0);
        }
    }
    entity->RequestState(ObjectStateId::GodActive, objects::kBlend);
}

GodActive::GodActive(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity))
{
}

int32_t GodActive::GetId() const
{
    return ObjectStateId::GodActive;
}

void GodActive::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(kAnimIdleActive, 0, GetParam());
    }
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateGodTemplate()
{
    return std::make_unique<GodExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetGodExtensionTemplateCreator()
{
    return &CreateGodTemplate;
}
