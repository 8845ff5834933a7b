/*
 * Lets one entity carry another as its rider, known by an id in m_rider where 0 means nobody.
 * TryMount sets the rider, and each Update then either carries it through Ride or clears up
 * through Dismount. DetachRider does not remove the rider itself but raises m_release, which the
 * next Update acts on. While ridden, the mount takes over the rider's input and some of its
 * collision behaviour, and Dismount puts the template's values back. The ride count and the rider
 * id form the network state, which is parsed into separate fields before it takes effect.
 */
#include "game/enemies/MountableObjectExtension.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr int32_t kMountableObjectPromptFontSlot = 1;
constexpr float kMountableObjectPromptShiftX = 0.25f - MountableObjectExtension::kPromptBoxWidth;
constexpr float kMountableObjectPromptShiftDepth = -0.05f;
constexpr float kMountableObjectPromptLift = 0.24f;
// Four bits carry 0 to 15. Writing and parsing share this constant, since a different width on
// either side would shift everything read after it.
constexpr int32_t kRideCountBits = 4;
constexpr int32_t kMountableObjectPlayerKind = 2;

std::unique_ptr<EntityExtensionTemplate> CreateMountableObjectTemplate()
{
    return std::make_unique<MountableObjectExtensionTemplate>();
}
} // namespace

void MountableObjectExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<MountableObjectExtension>(&entity, this));
}

void MountableObjectExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    riderOffsetX = reader.ReadSingle();
    riderOffsetZ = reader.ReadSingle();
    // A negative number in the record becomes 0, and a large one is cut to the same ceiling that
    // CountRide uses.
    maxRides = std::clamp(reader.ReadInt32(), 0, kMaxRides);
}

ExtensionTemplateCreator GetMountableObjectExtensionTemplateCreator()
{
    return &CreateMountableObjectTemplate;
}

MountableObjectExtension::MountableObjectExtension(
    Entity* entity, const MountableObjectExtensionTemplate* mountTemplate)
    : EntityExtension(kType, entity, mountTemplate), m_template(mountTemplate)
{
}

void MountableObjectExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    // Either pointer may be null if the entity lacks that extension, so each use below checks
    // first.
    m_visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    m_physics = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    m_release = false;
    m_rideCount = 0;
}

bool MountableObjectExtension::IsUnavailable() const
{
    const Entity& entity = *GetEntity();
    return entity.IsDead() || entity.IsInState(CharacterStateId::Flee);
}

// Reports nobody while the mount is dead or fleeing, even though m_rider may still be set until
// Dismount runs.
uint16_t MountableObjectExtension::GetRider() const
{
    return IsUnavailable() ? 0 : m_rider;
}

bool MountableObjectExtension::CanBeMounted() const
{
    return m_rider == 0 && !IsUnavailable();
}

// Compares the stored id directly, so it can be true while GetRider already answers 0. An id of 0
// matches an empty mount.
bool MountableObjectExtension::IsRiddenBy(uint16_t riderId) const
{
    return m_rider == riderId;
}

// Refuses a second rider, the id 0 and a dead mount, and changes nothing in those cases. The Flee
// state is tested by CanBeMounted, not here.
bool MountableObjectExtension::TryMount(uint16_t riderId)
{
    if (m_rider != 0 || riderId == 0 || GetEntity()->IsDead())
    {
        return false;
    }
    m_rider = riderId;
    // A release left over from before would throw the new rider off at the next Update, and a flag
    // left set would keep this ride from being counted.
    m_release = false;
    m_rideCounted = false;
    return true;
}

void MountableObjectExtension::CountRide()
{
    // The count travels in 4 bits; it stops at what they carry.
    m_rideCount = std::min(m_rideCount + 1, MountableObjectExtensionTemplate::kMaxRides);
    // Marks this ride as counted, so that DetachRider and Update cannot both add it.
    m_rideCounted = true;
}

// Repeated calls count the ride once. The rider id stays set until Update reaches Dismount, which
// keeps all the clearing up in one place.
void MountableObjectExtension::DetachRider()
{
    if (!m_rideCounted)
    {
        CountRide();
    }
    m_release = true;
}

void MountableObjectExtension::Update(ObjectId scene, RenderBuffer& buffer,
                                      const GameCamera* /*view*/)
{
    UpdatePrompt(scene, buffer);
    if (m_rider != 0 && !GetEntity()->IsDead() && !m_release)
    {
        Ride();
        return;
    }
    // A rider let go on its own request (getting off) has ended a ride as
    // much as one whose Mount state ended: both count, once.
    if (m_rider != 0 && m_release && IsLocallyOwned() && !m_rideCounted)
    {
        CountRide();
    }
    // Reached on every step without a rider too, so an unridden mount keeps having its body
    // settings and sticks reset. A value set elsewhere on these does not last.
    Dismount();
}

void MountableObjectExtension::Ride()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    Entity* rider = simulation != nullptr ? simulation->GetEntity(m_rider) : nullptr;
    // The id may outlive the entity it names. The mount is then freed at once, without counting a
    // ride.
    if (rider == nullptr)
    {
        Dismount();
        return;
    }
    // A peer that does not own the mount goes on only if rider and mount have the same owner. If
    // peer A owns the mount and peer B the rider, A places the rider and B leaves it alone.
    if (!entity.IsLocallyOwned() && rider->GetOwner() != entity.GetOwner())
    {
        return;
    }
    const auto* riderBody =
        dynamic_cast<const PhysicsExtension*>(rider->GetExtension(ExtensionType::Physics));
    if (m_physics != nullptr)
    {
        if (riderBody != nullptr)
        {
            // The mount collides as its rider does for as long as it is ridden; Dismount restores
            // the template's group.
            m_physics->SetCollisionGroup(riderBody->GetCollisionGroup());
        }
        // A mount under a player is held inside the camera view, and under any other rider it is
        // not, whatever the template says.
        m_physics->SetKeepsInsideCameraView(rider->GetTemplate() != nullptr &&
                                            rider->GetTemplate()->GetKind() ==
                                                kMountableObjectPlayerKind);
    }
    // The seat offset is mirrored with the facing. With an offset of 0.5 and the mount at x 10,
    // the rider sits at 10.5 facing right and at 9.5 facing left. Without visuals the mount counts
    // as facing right.
    const float side = m_visuals != nullptr && m_visuals->GetFacingLeft() ? -1.0f : 1.0f;
    const Vector3& at = entity.GetPosition();
    rider->SetPosition(
        Vector3(at.x + side * m_template->riderOffsetX, at.y, at.z + m_template->riderOffsetZ));
    // The whole input is copied, so the mount is steered by the rider's controls.
    entity.GetInput() = rider->GetInput();
}

// Works with or without a rider, and repeated calls give the same result.
void MountableObjectExtension::Dismount()
{
    if (m_physics != nullptr)
    {
        const PhysicsExtensionTemplate& body = m_physics->GetPhysicsTemplate();
        m_physics->SetKeepsInsideCameraView(body.keepInsideCameraView);
        m_physics->SetCollisionGroup(body.collisionGroup);
    }
    m_rider = 0;
    // The sticks still hold what Ride last copied; without the reset the mount would keep walking
    // after the rider got off.
    GetEntity()->GetInput().ResetSticks();
    m_release = false;
}

void MountableObjectExtension::UpdatePrompt(ObjectId scene, RenderBuffer& buffer)
{
    Entity& entity = *GetEntity();
    // The prompt is for the player near enough to mount, this machine's own
    // first: it names that player's controls.
    const uint16_t player = m_rider == 0 && !IsUnavailable()
                                ? NearestPlayerInLane(entity, kPromptReach)
                                : static_cast<uint16_t>(0);
    // Zero covers a ridden mount, an unavailable one and nobody in reach, so the prompt goes away
    // in all three cases.
    if (player == 0)
    {
        RemovePrompt(scene, buffer);
        return;
    }
    const Vector3& at = entity.GetPosition();
    const float height = m_physics != nullptr ? m_physics->GetPhysicsTemplate().bodyHeight : 0.0f;
    // The prompt hangs above the middle of the body: a height of 2.0 lifts it by 1.24, and without
    // a body it is lifted by 0.24.
    const Vector3 position(at.x + kMountableObjectPromptShiftX,
                           at.y + kMountableObjectPromptShiftDepth,
                           at.z + height * 0.5f + kMountableObjectPromptLift);
    const Matrix transform = VisualsTransformAt(entity, m_visuals, position);
    objects::ShowTextPrompt(m_prompt, m_promptText, player, entity, scene, buffer, transform,
                            {kMountableObjectPromptFontSlot, kPromptString, kPromptSize,
                             kPromptBoxWidth, kPromptBoxHeight, 2, 0});
}

void MountableObjectExtension::RemovePrompt(ObjectId scene, RenderBuffer& buffer)
{
    objects::RemoveTextPrompt(m_prompt, scene, buffer);
}

// The prompt is taken down here while the scene and buffer are at hand, and the rider is let go so
// that no id stays behind.
void MountableObjectExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    RemovePrompt(scene, buffer);
    Dismount();
}

void MountableObjectExtension::WriteNetState(BitStreamWriter& writer)
{
    // The count is written without a limit of its own and relies on CountRide to keep it within
    // the bits. ParseNetState must read in the same order.
    writer.WriteUInt(static_cast<uint32_t>(m_rideCount), kRideCountBits);
    WriteEntityId(writer, m_rider);
}

// Lists the same two values that WriteNetState sends.
void MountableObjectExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_rideCount);
    inputs.Add(m_rider);
}

// The live count and rider stay untouched until TakeNetState, so reading a state does not disturb
// a ride in progress.
void MountableObjectExtension::ParseNetState(BitStreamReader& reader)
{
    m_parsedRideCount = static_cast<int32_t>(reader.ReadUInt32(kRideCountBits));
    m_parsedRider = ReadEntityId(reader);
}

// Both values change together. The release and counted flags are local and are not altered.
void MountableObjectExtension::TakeNetState()
{
    m_rideCount = m_parsedRideCount;
    m_rider = m_parsedRider;
}
