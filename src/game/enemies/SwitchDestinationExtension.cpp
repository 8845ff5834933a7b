/*
 * Drives a door that leads to the next destination. The states carry the sequence: Locked polls
 * the requirements, Unlocking counts down, Wait makes the door usable, and Activate changes the
 * voyage's progress and later draws a destination. The extension supplies what lies outside the
 * states: it turns a use event into the step from Wait to Activate, owns the keyhole puppet, and
 * shares one activated bit with the other peers. Both sides read the same template, whose weights
 * must have been normalised by Load before PickDestination can compare them with a random draw.
 */
#include "game/enemies/SwitchDestinationExtension.h"

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Rng.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Lower bound for one stored path, used to refuse equipment and key counts that the remaining
// bytes could not hold.
constexpr int64_t kMinPathBytes = 1;
// A destination entry: its path (at least the length byte) and its weight.
constexpr int64_t kMinDestinationBytes = 5;
const Color kSwitchDestinationWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kSwitchDestinationNoColour(0.0f, 0.0f, 0.0f, 0.0f);

// The states are built from the entity alone, so they find the door's settings through its entity
// template. The result is null when any link is absent, and the states test for that.
const SwitchDestinationExtensionTemplate* DoorTemplateOf(const Entity* entity)
{
    return entity != nullptr && entity->GetTemplate() != nullptr
               ? dynamic_cast<const SwitchDestinationExtensionTemplate*>(
                     entity->GetTemplate()->GetExtensionTemplate(
                         SwitchDestinationExtensionTemplate::kType))
               : nullptr;
}

// Lets the states request an animation without each testing for visuals, so a door without them
// still runs through its sequence.
void SwitchDestinationPlay(VisualsExtension* visuals, uint32_t animation, int32_t mode, float blend)
{
    if (visuals != nullptr)
    {
        visuals->PlayAnimation(animation, mode, blend);
    }
}
} // namespace

void SwitchDestinationExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<SwitchDestinationExtension>(&entity, this));
}

void SwitchDestinationExtensionTemplate::RegisterStates(EntityStateMachine& machine,
                                                        Entity& entity) const
{
    // The states are registered before the first one is requested, so that the request names a
    // state the machine already holds.
    machine.AddState(std::make_unique<SwitchDestinationActivate>(&entity));
    machine.AddState(std::make_unique<SwitchDestinationWait>(&entity));
    machine.AddState(std::make_unique<SwitchDestinationLocked>(&entity));
    machine.AddState(std::make_unique<SwitchDestinationUnlocking>(&entity));
    machine.RequestState(ObjectStateId::SwitchDestinationLocked, 0.0f);
}

void SwitchDestinationExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    // Returns before any field is touched, so an unsupported version leaves the defaults in place.
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    const int32_t destinationCount = reader.ReadInt32();
    if (!objects::CheckCount(reader, destinationCount, kMinDestinationBytes, "Door destinations"))
    {
        return;
    }
    // Cleared after the count has passed its check, so a refused count leaves the earlier list
    // alone.
    destinations.clear();
    for (int32_t i = 0; i < destinationCount && !reader.Failed(); ++i)
    {
        WeightedDestinationId entry;
        entry.Read(reader);
        // An entry without a path has id 0, the value PickDestination uses for no destination.
        // Dropping it here also keeps its weight out of the sum below.
        if (entry.destinationId != 0)
        {
            destinations.push_back(entry);
        }
    }
    activateDelay = reader.ReadSingle();
    if (version == 8)
    {
        // Read and dropped to keep the reader aligned, because the fields that follow would
        // otherwise be taken from the wrong bytes. The other discarded reads in this method serve
        // the same purpose.
        reader.ReadSingle();
    }
    const int32_t equipmentCount = reader.ReadInt32();
    if (!objects::CheckCount(reader, equipmentCount, kMinPathBytes, "Door equipment"))
    {
        return;
    }
    requiredEquipment.clear();
    objects::ReadTemplateList(reader, loader, TemplateType::Equipment, equipmentCount,
                              requiredEquipment);
    // The width depends on the version: four bytes up to version 9 and eight from 10 on. A narrow
    // flag is widened, leaving its high word zero.
    progressFlag = version <= 9 ? reader.ReadUInt32() : reader.ReadUInt64();
    // Versions before 11 do not store the selector, so they keep the member's default of true.
    if (version >= 11)
    {
        maskSelector = reader.ReadBoolean();
    }
    const int32_t keyCount = reader.ReadInt32();
    if (!objects::CheckCount(reader, keyCount, kMinPathBytes, "Door keys"))
    {
        return;
    }
    keyItems.clear();
    objects::ReadTemplateList(reader, loader, TemplateType::Entity, keyCount, keyItems);
    if (version == 8)
    {
        reader.ReadBoolean();
    }
    unlockTime = reader.ReadSingle();
    if (version <= 12)
    {
        reader.ReadInt32();
    }
    progressChange = reader.ReadInt32();
    if (version <= 11)
    {
        reader.ReadInt32();
    }
    // Weights are normalised after the empty entries are gone, so the kept ones share the whole
    // range. Weights 1 and 3 give a sum of 4 and become 0.25 and 0.75.
    float sum = 0.0f;
    for (const WeightedDestinationId& entry : destinations)
    {
        sum += entry.weight;
    }
    // The floor avoids a division by zero. If every weight is 0, each stays 0 after dividing by
    // 0.001, and the draw then normally falls through to the last entry.
    sum = sum > kMinWeightSum ? sum : kMinWeightSum;
    for (WeightedDestinationId& entry : destinations)
    {
        entry.weight /= sum;
    }
}

uint32_t SwitchDestinationExtensionTemplate::PickDestination(Rng& rng) const
{
    if (destinations.empty())
    {
        return 0;
    }
    // One draw is compared with a running sum. With weights 0.25 and 0.75, a draw of 0.2 picks the
    // first entry, while 0.25 is not below the first sum and picks the second.
    const float r = rng.NextFloat();
    float sum = 0.0f;
    for (const WeightedDestinationId& entry : destinations)
    {
        sum += entry.weight;
        if (r < sum)
        {
            return entry.destinationId;
        }
    }
    // Covers a draw that no running sum exceeds, which can happen when rounding leaves the
    // normalised weights adding up to slightly less than 1.
    return destinations.back().destinationId;
}

SwitchDestinationExtension::SwitchDestinationExtension(
    Entity* entity, const SwitchDestinationExtensionTemplate* doorTemplate)
    : EntityExtension(kType, entity, doorTemplate), m_template(doorTemplate)
{
}

void SwitchDestinationExtension::OnActivate()
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    // Keeps the context target's template rather than the live extension, since OnSpawn needs its
    // startsLocked setting. HandleEvent uses the pointer as proof that the door can be used at
    // all.
    m_contextTemplate =
        entityTemplate != nullptr
            ? dynamic_cast<const ContextTargetExtensionTemplate*>(
                  entityTemplate->GetExtensionTemplate(ExtensionType::ContextTarget))
            : nullptr;
}

void SwitchDestinationExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera*)
{
    // The last test stops a repeated spawn from creating a second keyhole and losing the id of the
    // first.
    if (m_contextTemplate == nullptr || !m_contextTemplate->startsLocked || m_keyhole != ObjectId())
    {
        return;
    }
    Entity* entity = GetEntity();
    const VisualsExtension* visuals = objects::FindVisualsOf(entity);
    Matrix transform = visuals != nullptr ? visuals->GetTransform() : Matrix();
    const Vector3 at = entity->GetPosition() + Vector3(0.0f, -0.1f, 1.0f);
    // Overwrites just the translation elements, so the keyhole keeps the orientation and scale of
    // the door's visuals but sits at its own offset from the door's position.
    transform.m[12] = at.x;
    transform.m[13] = at.y;
    transform.m[14] = at.z;
    m_keyhole =
        buffer.PushSpawnPuppetMessage(scene, objects::KeyholePuppet(), transform,
                                      kSwitchDestinationWhite, kSwitchDestinationNoColour, 0.0f, 1);
}

void SwitchDestinationExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera*)
{
    Entity* entity = GetEntity();
    // The owner latches the flag the first time it sees the Activate state, and nothing here
    // clears it when that state ends. Other peers get it through TakeNetState.
    if (entity->IsLocallyOwned() && entity->IsInState(ObjectStateId::SwitchDestinationActivate))
    {
        m_activated = true;
    }
    // Kept apart from the owner test above so that it runs on every peer, including one that
    // learned of the activation from the network.
    if (m_activated && m_keyhole != ObjectId())
    {
        buffer.PushRemovePuppetMessage(scene, m_keyhole);
        m_keyhole = ObjectId();
    }
}

void SwitchDestinationExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    // Needed for a door that despawns without having been activated, since Update removes the
    // keyhole after activation alone.
    if (m_keyhole != ObjectId())
    {
        buffer.PushRemovePuppetMessage(scene, m_keyhole);
        m_keyhole = ObjectId();
    }
}

void SwitchDestinationExtension::HandleEvent(const EntityEvent& event)
{
    Entity* entity = GetEntity();
    // The Wait test makes a use during locking, unlocking or an activation already under way have
    // no effect, so one use starts one activation. The owner makes the request.
    if (event.GetKind() == EntityEventKind::Activate && m_contextTemplate != nullptr &&
        entity->IsLocallyOwned() && entity->IsInState(ObjectStateId::SwitchDestinationWait))
    {
        entity->RequestState(ObjectStateId::SwitchDestinationActivate, objects::kBlend);
    }
}

void SwitchDestinationExtension::WriteNetState(BitStreamWriter& writer)
{
    // This bit must match the single read in ParseNetState, or whatever is read after it would be
    // misaligned.
    writer.WriteBool(m_activated);
}

void SwitchDestinationExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_activated);
}

void SwitchDestinationExtension::ParseNetState(BitStreamReader& reader)
{
    // The value is parked here and takes effect in TakeNetState, so parsing by itself does not
    // alter the door.
    m_parsedActivated = reader.ReadBool();
}

void SwitchDestinationExtension::TakeNetState()
{
    m_activated = m_parsedActivated;
}

SwitchDestinationState::SwitchDestinationState(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity)),
      m_contextTarget(objects::FindContextTargetOf(entity)), m_template(DoorTemplateOf(entity))
{
}

void SwitchDestinationState::SetUsable(bool usable)
{
    if (m_contextTarget != nullptr)
    {
        m_contextTarget->enabled = usable;
    }
}

int32_t SwitchDestinationLocked::GetId() const
{
    return ObjectStateId::SwitchDestinationLocked;
}

void SwitchDestinationLocked::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    SwitchDestinationPlay(m_visuals, kAnimLocked, 0, 0.0f);
}

// Tests the requirements in order and gives up at the first that fails. The call is not a pure
// query: success with a key requirement uses up the key, so it should be called only when the door
// is ready to move on.
bool SwitchDestinationLocked::IsUnlocked()
{
    if (m_template == nullptr)
    {
        return true;
    }
    Entity* entity = GetEntity();
    Simulation* simulation = GetSimulation();
    SimulationListener* listener = objects::ListenerOf(*entity);
    const uint64_t flag = m_template->progressFlag;
    // A flag of 0 means no progress requirement. With a flag set, a missing listener counts as not
    // met. The 64-bit flag is handed over as two words.
    if (flag != 0 && (listener == nullptr ||
                      !listener->TestProgressMask(objects::LowWord(flag), objects::HighWord(flag),
                                                  m_template->maskSelector)))
    {
        return false;
    }
    if (!m_template->requiredEquipment.empty() && simulation != nullptr)
    {
        for (const uint16_t playerId : simulation->GetPlayerEntityIds())
        {
            const Entity* player = simulation->GetEntity(playerId);
            // Dead or absent players are skipped, so they cannot keep the door shut for the rest.
            // If nobody is alive, the loop finds no objection.
            if (player == nullptr || player->IsDead())
            {
                continue;
            }
            // Owning any one item of the list is enough for a player, but each living player must
            // have one.
            if (listener == nullptr ||
                !listener->OwnsAnyItem(playerId, m_template->requiredEquipment))
            {
                return false;
            }
        }
    }
    if (m_template->keyItems.empty())
    {
        return true;
    }
    // The key is looked for last, after flag and equipment have passed, so a key laid down too
    // early is not consumed while another requirement is still open.
    Entity* key = objects::FindItemInFront(*entity, m_template->keyItems);
    if (key == nullptr)
    {
        return false;
    }
    simulation->RemoveSharedEntity(key->GetId());
    return true;
}

void SwitchDestinationLocked::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // The requirements are polled on each update, so no event is needed to open the door.
    if (IsUnlocked())
    {
        GetEntity()->RequestState(ObjectStateId::SwitchDestinationUnlocking, objects::kBlend);
    }
}

int32_t SwitchDestinationUnlocking::GetId() const
{
    return ObjectStateId::SwitchDestinationUnlocking;
}

void SwitchDestinationUnlocking::OnEnter()
{
    // The door stays unusable while the unlock animation plays, and Wait enables it afterwards.
    SetUsable(false);
    m_remaining = m_template != nullptr ? m_template->unlockTime : 0.0f;
}

void SwitchDestinationUnlocking::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    SwitchDestinationPlay(m_visuals, kAnimUnlock, 1, 0.0f);
    // Sets the countdown to its full length again, so it runs from the spawn if that comes after
    // OnEnter.
    m_remaining = m_template != nullptr ? m_template->unlockTime : 0.0f;
}

void SwitchDestinationUnlocking::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_remaining -= objects::kStep;
    // With an unlock time of 0 the first update already passes this test and the door moves on to
    // Wait.
    if (m_remaining <= 0.0f)
    {
        GetEntity()->RequestState(ObjectStateId::SwitchDestinationWait, objects::kBlend);
    }
}

int32_t SwitchDestinationWait::GetId() const
{
    return ObjectStateId::SwitchDestinationWait;
}

// Wait has no Update of its own. The door remains here until HandleEvent receives a use.
void SwitchDestinationWait::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    SwitchDestinationPlay(m_visuals, kAnimIdle, 0, 0.0f);
}

int32_t SwitchDestinationActivate::GetId() const
{
    return ObjectStateId::SwitchDestinationActivate;
}

void SwitchDestinationActivate::OnEnter()
{
    m_elapsed = 0.0f;
    SimulationListener* listener = objects::ListenerOf(*GetEntity());
    if (listener != nullptr && m_template != nullptr)
    {
        // Progress changes on entering the state, ahead of the delay, and does not depend on
        // whether a destination can be found later.
        listener->ChangeVoyageProgress(m_template->progressChange);
    }
}

void SwitchDestinationActivate::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    SwitchDestinationPlay(m_visuals, kAnimActivate, 1, 0.05f);
}

void SwitchDestinationActivate::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_elapsed += objects::kStep;
    Simulation* simulation = GetSimulation();
    // The comparison includes equality, so the elapsed time must exceed the delay before a
    // destination is drawn.
    if (m_template == nullptr || simulation == nullptr || m_elapsed <= m_template->activateDelay)
    {
        return;
    }
    // The draw uses the simulation's own random generator, so it advances that generator's
    // sequence for whatever draws next.
    const uint32_t id = m_template->PickDestination(simulation->GetContext().rng);
    const GameTemplate* destination =
        id != 0 ? simulation->GetTemplateLoader().GetTemplate(TemplateType::Destination, id)
                : nullptr;
    // An empty list gives id 0 and an unresolved id gives null. In both cases the switch slot is
    // left untouched.
    if (destination != nullptr)
    {
        simulation->SetSwitchDestination(destination);
    }
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateSwitchDestinationTemplate()
{
    return std::make_unique<SwitchDestinationExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetSwitchDestinationExtensionTemplateCreator()
{
    return &CreateSwitchDestinationTemplate;
}
