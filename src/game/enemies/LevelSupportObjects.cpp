/*
 * Gives entities placed in a level small jobs: switching off a context action once activated,
 * telling players something when they come near, and running an attack pattern. The parts do not
 * depend on each other. In each, a template reads the record, and where there is something to run,
 * a per-entity extension keeps the changing state and works from the template. They differ in who
 * acts: the activator's flag is set by the owner and sent to the others, the notification area
 * tests players without asking for ownership, and the pattern is started and timed by the owner
 * alone.
 */
#include "game/enemies/LevelSupportObjects.h"

#include <cmath>
#include <cstdlib>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/levels/AttackPatternTimeline.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

// ---- Moving chunk activator ----

void MovingChunkActivatorExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<MovingChunkActivatorExtension>(&entity, this));
}

void MovingChunkActivatorExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // Nothing is kept from the record; the byte is consumed to move the reader past it.
    reader.ReadByte();
}

MovingChunkActivatorExtension::MovingChunkActivatorExtension(
    Entity* entity, const MovingChunkActivatorExtensionTemplate* activatorTemplate)
    : EntityExtension(kType, entity, activatorTemplate)
{
}

void MovingChunkActivatorExtension::OnActivate()
{
    // Looked up once and kept. Without a target the activation is still recorded and sent, but
    // nothing is switched off.
    m_contextTarget = objects::FindContextTargetOf(GetEntity());
}

void MovingChunkActivatorExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_activated && m_contextTarget != nullptr)
    {
        // Repeated on each update rather than done once in HandleEvent, so that a peer which
        // learned of the activation from the net state switches off its own target too.
        m_contextTarget->enabled = false;
    }
}

void MovingChunkActivatorExtension::HandleEvent(const EntityEvent& event)
{
    // Peers that do not own the entity ignore the event and wait for the net state. The event only
    // ever sets the flag, so a second one changes nothing.
    if (event.GetKind() == EntityEventKind::Activate && GetEntity()->IsLocallyOwned())
    {
        m_activated = true;
    }
}

void MovingChunkActivatorExtension::WriteNetState(BitStreamWriter& writer)
{
    writer.WriteBool(m_activated);
}

void MovingChunkActivatorExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_activated);
}

void MovingChunkActivatorExtension::ParseNetState(BitStreamReader& reader)
{
    // Kept apart from m_activated, so that reading a state changes nothing until TakeNetState
    // copies it over.
    m_parsedActivated = reader.ReadBool();
}

void MovingChunkActivatorExtension::TakeNetState()
{
    m_activated = m_parsedActivated;
}

// ---- Notification area ----

void NotificationAreaExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<NotificationAreaExtension>(&entity, this));
}

void NotificationAreaExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    const int32_t version = reader.ReadByte();
    if (version != kVersion && version != kLessonVersion)
    {
        return;
    }
    xRange = reader.ReadSingle();
    laneRange = reader.ReadSingle();
    style = reader.ReadInt32();
    duration = reader.ReadSingle();
    text = reader.ReadInt32();
    condition = reader.ReadInt32();
    // A record below the lesson version has no such field, so the answer keeps its default and
    // nothing beyond the record is read.
    if (version >= kLessonVersion)
    {
        answer = reader.ReadUInt32();
    }
}

NotificationAreaExtension::NotificationAreaExtension(
    Entity* entity, const NotificationAreaExtensionTemplate* areaTemplate)
    : EntityExtension(kType, entity, areaTemplate), m_template(areaTemplate)
{
}

void NotificationAreaExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* area = GetEntity();
    Simulation* simulation = area->GetSimulation();
    if (simulation == nullptr)
    {
        return;
    }
    SimulationListener* listener = simulation->GetListener();
    for (const uint16_t playerId : simulation->GetPlayerEntityIds())
    {
        const Entity* player = playerId != 0 ? simulation->GetEntity(playerId) : nullptr;
        // A dead player is passed over without being marked, so one who is alive again inside the
        // area can still be notified.
        if (player == nullptr || player->IsDead())
        {
            continue;
        }
        const float dx = std::fabs(area->GetPosition().x - player->GetPosition().x);
        const float dl = static_cast<float>(std::abs(area->GetLane() - player->GetLane()));
        // The x bound is exclusive and the lane bound inclusive. With an xRange of 2 and a
        // laneRange of 1, a player 1.9 away and one lane off is inside, while one exactly 2 away
        // is not. A laneRange of 0 still accepts the area's own lane.
        if (!(m_template->xRange > dx && m_template->laneRange >= dl) ||
            m_notified.count(playerId) != 0)
        {
            continue;
        }
        // Stays false for a condition other than the two tested below, so such an area shows
        // nothing.
        bool show = false;
        if (m_template->condition == NotificationAreaExtensionTemplate::EveryPlayer)
        {
            show = true;
        }
        else if (m_template->condition == NotificationAreaExtensionTemplate::WithUpgradePoint)
        {
            show = listener != nullptr && listener->GetTreasures(playerId) >= 1;
        }
        if (show && listener != nullptr &&
            m_template->style == NotificationAreaExtensionTemplate::Lesson)
        {
            listener->ShowPlayerLesson(playerId, LocalizedString(m_template->text),
                                       m_template->answer, m_template->duration);
        }
        else if (show && listener != nullptr)
        {
            // Takes each style except Lesson and hands it on to the listener; the answer belongs
            // to lessons and is not passed.
            listener->ShowPlayerNotification(playerId, LocalizedString(m_template->text),
                                             m_template->style, m_template->duration);
        }
        // Marked whether or not anything was shown, so the condition is judged once per player, at
        // the first entry.
        m_notified.insert(playerId);
    }
}

// ---- Persistent object marker ----

void PersistentObjectExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    reader.ReadByte();
}

// ---- Attack pattern runner ----

void AttackPatternExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<AttackPatternExtension>(&entity, this));
}

void AttackPatternExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    uint32_t id = 0;
    ReadFilenameId(id, reader);
    // Null for id 0, and also when the loader's template is not an attack pattern. Start tests for
    // this before using it.
    pattern = id != 0 ? dynamic_cast<const AttackPatternTemplate*>(
                            loader.GetTemplate(TemplateType::AttackPattern, id))
                      : nullptr;
    // Only the name's hash is kept. The timeline is looked up in Start, so a name that matches
    // nothing is not noticed while loading.
    timeline = HashName(reader.ReadString().c_str());
    if (version >= 3)
    {
        repeat = reader.ReadBoolean();
    }
}

AttackPatternExtension::AttackPatternExtension(Entity* entity,
                                               const AttackPatternExtensionTemplate* runnerTemplate)
    : EntityExtension(kType, entity, runnerTemplate), m_template(runnerTemplate)
{
}

void AttackPatternExtension::OnActivate()
{
    // Has to come before Start, which stores the timeline's duration here. The other way round the
    // duration would be wiped and the run would be over at the first update.
    m_remaining = 0.0f;
    if (IsLocallyOwned())
    {
        Start();
    }
}

// Serves both the first run and each repeat. Without a pattern it returns before setting a
// duration, so a runner that does not repeat is removed by its next Update.
void AttackPatternExtension::Start()
{
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    if (m_template->pattern == nullptr || simulation == nullptr)
    {
        return;
    }
    const VisualsExtension* visuals = objects::FindVisualsOf(entity);
    const bool facingRight = visuals != nullptr && !visuals->IsFacingLeft();
    const AttackPatternTimeline* timeline = m_template->pattern->FindTimeline(m_template->timeline);
    m_hasTimeline = timeline != nullptr;
    if (timeline != nullptr)
    {
        // Assigned, not added, so an overshoot is dropped: a remainder of -0.01 becomes 2 again
        // for a timeline of 2 seconds.
        m_remaining = timeline->GetDuration();
    }
    // Position and facing are read at each start, so a repeat begins from where the entity is by
    // then.
    simulation->GetAttackPatterns().StartAttackPattern(
        m_template->pattern, m_template->timeline, entity->GetPosition(), facingRight,
        entity->GetId(), entity->GetTemplate()->GetKind());
    ++m_starts;
}

void AttackPatternExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    // Only the owner counts down, which leaves both the removal and the restart to a single peer.
    if (!IsLocallyOwned() || simulation == nullptr)
    {
        return;
    }
    m_remaining -= objects::kStep;
    if (m_remaining > 0.0f)
    {
        return;
    }
    if (!m_template->repeat)
    {
        simulation->RemoveEntity(entity->GetId());
    }
    else if (m_hasTimeline)
    {
        // Without a timeline there is no duration to wait for, and a repeating runner would start
        // its pattern again on every update.
        Start();
    }
}

namespace
{
// One creator serves the four templates. Each getter below returns the address of its own
// instantiation, a plain function that makes a template with default values for Load to fill.
template <class T> std::unique_ptr<EntityExtensionTemplate> LevelSupportObjectsCreateTemplate()
{
    return std::make_unique<T>();
}
} // namespace

ExtensionTemplateCreator GetMovingChunkActivatorExtensionTemplateCreator()
{
    return &LevelSupportObjectsCreateTemplate<MovingChunkActivatorExtensionTemplate>;
}

ExtensionTemplateCreator GetNotificationAreaExtensionTemplateCreator()
{
    return &LevelSupportObjectsCreateTemplate<NotificationAreaExtensionTemplate>;
}

ExtensionTemplateCreator GetPersistentObjectExtensionTemplateCreator()
{
    return &LevelSupportObjectsCreateTemplate<PersistentObjectExtensionTemplate>;
}

ExtensionTemplateCreator GetAttackPatternExtensionTemplateCreator()
{
    return &LevelSupportObjectsCreateTemplate<AttackPatternExtensionTemplate>;
}
