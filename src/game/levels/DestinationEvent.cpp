/*
 * Runs the level's position-driven events and reads the templates that create them. Events gather
 * in a pending list, which must be sorted and started before the first step, because the scan
 * stops early on the strength of that order. Each step compares the pending events with the camera
 * edge and the span of player positions, moves those that fire to the active array, then updates
 * that array, so an event gets its first update in the step it fires. On the loading side, a
 * record's header picks the template type, the template reads its own body, and it later creates
 * the event at its section's world x.
 */
#include "game/levels/DestinationEvent.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "game/levels/Trigger.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/procedural/RecordReadState.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"

namespace
{

constexpr int32_t kMaxRecordVersion = 1;

// The comparisons are strict, so an event does not fire while the camera or player stands exactly
// on its x.
bool Fires(int32_t activation, float x, float cameraEdge, float minX, float maxX)
{
    // An inverted span (such as 1000 to -1000) means no players. Without this test, AllPlayers
    // would fire for an event at x 20, since 1000 > 20.
    const bool players = maxX >= minX;
    switch (activation)
    {
    case EventActivation::Camera:
        return cameraEdge > x;
    case EventActivation::AnyOnePlayer:
        return players && maxX > x;
    case EventActivation::AllPlayers:
        return players && minX > x;
    case EventActivation::Always:
        return true;
    default:
        return false;
    }
}

} // namespace

DestinationEventQueue::DestinationEventQueue(SimulationContext& context) : m_context(context) {}

DestinationEventQueue::~DestinationEventQueue()
{
    m_pending.clear();
    for (auto& event : m_active)
    {
        event->End(m_context);
    }
    m_active.clear();
}

// Neither sorts nor starts the event, so it has to be called before Start.
void DestinationEventQueue::Add(std::unique_ptr<DestinationEvent> event)
{
    if (event)
    {
        m_pending.push_back(std::move(event));
    }
}

void DestinationEventQueue::Start()
{
    // std::list::sort is stable: events at the same x keep the order they
    // were added in.
    m_pending.sort(
        [](const std::unique_ptr<DestinationEvent>& a, const std::unique_ptr<DestinationEvent>& b)
        { return a->GetX() < b->GetX(); });
    for (auto& event : m_pending)
    {
        event->Start(m_context);
    }
}

bool DestinationEventQueue::Update()
{
    const Simulation* simulation = m_context.simulation;
    if (simulation == nullptr)
    {
        // With the edge at 0 and no players, the scan stops at the first event with x above 0,
        // even an Always one.
        return Step(0.0f, kNoPlayerMin, kNoPlayerMax);
    }
    float minX = kNoPlayerMin;
    float maxX = kNoPlayerMax;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(id);
        // An id without an entity leaves the span alone; if no id has one, the span stays inverted
        // and the player activations cannot fire.
        if (player == nullptr)
        {
            continue;
        }
        minX = std::min(minX, player->GetPosition().x);
        maxX = std::max(maxX, player->GetPosition().x);
    }
    return Step(simulation->GetViewRightEdge(), minX, maxX);
}

bool DestinationEventQueue::Step(float cameraEdge, float minX, float maxX)
{
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        const float x = (*it)->GetX();
        // Sorted: nothing further on can have been reached.
        if (x > cameraEdge && x > maxX)
        {
            break;
        }
        if (Fires((*it)->GetActivation(), x, cameraEdge, minX, maxX))
        {
            if ((*it)->GetKind() >= 0)
            {
                CensusRun(CensusCategory::DestinationEvent, (*it)->GetKind());
            }
            // The move leaves a null pointer in the list node, so the node is erased at once.
            m_active.push_back(std::move(*it));
            it = m_pending.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (size_t i = 0; i < m_active.size();)
    {
        if (!m_active[i]->Update(m_context))
        {
            ++i;
            continue;
        }
        m_active[i]->End(m_context);
        // The last event fills the gap and i stays put, so that event is still updated this step:
        // when A of A, B, C finishes, the array becomes C, B. Active events therefore do not keep
        // their x order.
        m_active[i] = std::move(m_active.back());
        m_active.pop_back();
    }
    return m_pending.empty() && m_active.empty();
}

void DestinationEventQueue::AppendDebugText(std::string& text) const
{
    for (const auto& event : m_active)
    {
        event->AppendDebugText(text);
    }
}

std::unique_ptr<DestinationEventTemplate> CreateDestinationEventTemplate(int32_t kind)
{
    switch (kind)
    {
    case DestinationEventKind::Trigger:
        return std::make_unique<TriggerTemplate>();
    case DestinationEventKind::CameraBound:
        return std::make_unique<CameraBoundTemplate>();
    default:
        return nullptr;
    }
}

std::unique_ptr<DestinationEventTemplate>
ReadDestinationEventTemplate(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state)
{
    // Tested before any byte is read, so a stopped state leaves the reader where it was.
    if (state.Stopped())
    {
        return nullptr;
    }
    const int32_t version = reader.ReadByte();
    if (version > kMaxRecordVersion)
    {
        state.Stop("destination event record version", version);
        return nullptr;
    }
    const int32_t kind = reader.ReadByte();
    std::unique_ptr<DestinationEventTemplate> eventTemplate = CreateDestinationEventTemplate(kind);
    if (!eventTemplate)
    {
        state.Stop("destination event kind", kind);
        return nullptr;
    }
    eventTemplate->kind = kind;
    eventTemplate->xOffset = reader.ReadSingle();
    eventTemplate->Load(reader, loader, state);
    return eventTemplate;
}

void CameraBound::Start(SimulationContext& context)
{
    if (context.simulation != nullptr)
    {
        context.simulation->SetCameraBound(GetX(), m_side);
    }
}

void CameraBound::AppendDebugText(std::string& text) const
{
    if (m_side == 1)
    {
        text += "- CameraBound Left\n";
    }
    else if (m_side == 2)
    {
        text += "- CameraBound Right\n";
    }
}

std::unique_ptr<DestinationEvent>
CameraBoundTemplate::CreateEvent(bool /*isHost*/, float chunkX, Rng& /*rng*/,
                                 ITemplateLoader& /*loader*/) const
{
    // An offset of 3 in a section starting at -20 gives a bound at -17.
    return std::make_unique<CameraBound>(xOffset + chunkX, side);
}

void CameraBoundTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/,
                               RecordReadState& /*state*/)
{
    const int32_t version = reader.ReadByte();
    if (version > kMaxRecordVersion)
    {
        return;
    }
    side = reader.ReadByte();
}

float EntityTemplateHalfWidth(const EntityTemplate* entityTemplate)
{
    // The cast yields null both when there is no physics template and when it is not a
    // PhysicsBodyShape; either way the width is 0.
    const auto* shape = entityTemplate != nullptr
                            ? dynamic_cast<const PhysicsBodyShape*>(
                                  entityTemplate->GetExtensionTemplate(ExtensionType::Physics))
                            : nullptr;
    return shape != nullptr ? shape->GetHalfWidth() : 0.0f;
}

PlacedEntitySpawner::PlacedEntitySpawner(const Vector3& position,
                                         const EntityTemplate* entityTemplate)
    : DestinationEvent(position.x - kLeadDistance - EntityTemplateHalfWidth(entityTemplate),
                       EventActivation::Camera),
      m_position(position), m_template(entityTemplate)
{
}

bool PlacedEntitySpawner::Update(SimulationContext& context)
{
    Simulation* simulation = context.simulation;
    if (simulation != nullptr && m_template != nullptr &&
        (m_template->GetReplicationMode() == 0 || simulation->IsHost()))
    {
        uint16_t id = 0;
        simulation->SpawnEntity(id, m_template, m_position);
    }
    // Finished after one update whether or not it spawned, so the entity is not tried again.
    return true;
}
