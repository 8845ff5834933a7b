#include "game/enemies/GrabObjectExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr int32_t kPromptFontSlot = 1;
constexpr float kPromptShiftX = -0.5f * GrabObjectExtension::kPromptBoxWidth;
constexpr float kPromptShiftDepth = -0.05f;
constexpr float kPromptLift = 0.3f;

std::unique_ptr<EntityExtensionTemplate> CreateGrabObjectTemplate()
{
    return std::make_unique<GrabObjectExtensionTemplate>();
}
} // namespace

GrabObjectExtensionTemplate::GrabObjectExtensionTemplate() : EntityExtensionTemplate(kType)
{
    // A template that keeps its defaults still strikes, and peers find the
    // strike by its CRC.
    impact.Intern();
}

void GrabObjectExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<GrabObjectExtension>(&entity, this));
}

void GrabObjectExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    if (std::unique_ptr<EntityState> held = CreateCharacterState(CharacterStateId::Held, entity))
    {
        machine.AddState(std::move(held));
    }
}

void GrabObjectExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    if (!impact.Read(reader))
    {
        return;
    }
    throwSpeed = reader.ReadSingle();
    strongThrowSpeed = reader.ReadSingle();
    verticalThrowSpeed = reader.ReadSingle();
    promptMode = reader.ReadInt32();
    impactDestroys = reader.ReadBoolean();
    impactWhenDead = reader.ReadBoolean();
    if (version >= 11)
    {
        promptDepthOffset = reader.ReadSingle();
    }
}

ExtensionTemplateCreator GetGrabObjectExtensionTemplateCreator()
{
    return &CreateGrabObjectTemplate;
}

GrabObjectExtension::GrabObjectExtension(Entity* entity,
                                         const GrabObjectExtensionTemplate* grabTemplate)
    : EntityExtension(kType, entity, grabTemplate), m_template(grabTemplate)
{
}

void GrabObjectExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    m_visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    m_physics = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    m_grabbable = true;
}

void GrabObjectExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    RemovePrompt(scene, buffer);
}

bool GrabObjectExtension::TryGrab(Entity& holder)
{
    return TryGrab(holder.GetId());
}

bool GrabObjectExtension::TryGrab(uint16_t grabberId)
{
    if (!m_grabbable || m_holder != 0 || grabberId == 0)
    {
        return false;
    }
    m_thrown = false;
    m_holder = grabberId;
    return true;
}

void GrabObjectExtension::Throw()
{
    Entity& entity = *GetEntity();
    const bool enemy = entity.GetExtension(ExtensionType::MeleeAI) != nullptr;
    float speed = m_strongThrow ? m_template->strongThrowSpeed : m_template->throwSpeed;
    if (enemy)
    {
        if (!m_strongThrow)
        {
            speed = -speed;
        }
        entity.RequestState(CharacterStateId::KnockDown, EntityState::kDefaultParam);
    }
    m_thrown = true;
    m_impactDone = false;
    ++m_throwCount;
    m_lastThrowStrong = m_strongThrow;
    if (m_visuals != nullptr && m_visuals->GetFacingLeft())
    {
        speed = -speed;
    }
    if (m_strongThrow && !enemy)
    {
        LeaveThrower(m_holder, speed > 0.0f);
    }
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(speed);
        m_physics->SetVelocityZ(m_template->verticalThrowSpeed);
    }
    m_holder = 0;
}

void GrabObjectExtension::LeaveThrower(uint16_t throwerId, bool right)
{
    Simulation* simulation = GetSimulation();
    const Entity* thrower = simulation != nullptr ? simulation->GetEntity(throwerId) : nullptr;
    const auto* throwerBody =
        thrower != nullptr
            ? dynamic_cast<const PhysicsExtension*>(thrower->GetExtension(ExtensionType::Physics))
            : nullptr;
    if (throwerBody == nullptr || m_physics == nullptr)
    {
        return;
    }
    // Held over the thrower's head, it starts its flight at the front of the
    // thrower's body, not inside it.
    const float reach =
        m_physics->GetPhysicsTemplate().halfWidth + throwerBody->GetPhysicsTemplate().halfWidth;
    Entity& entity = *GetEntity();
    Vector3 at = entity.GetPosition();
    at.x = thrower->GetPosition().x + (right ? reach : -reach);
    entity.SetPosition(at);
}

void GrabObjectExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (m_holder != 0)
    {
        RemovePrompt(scene, buffer);
        if (m_physics != nullptr)
        {
            m_physics->SetCollisionGroup(kHeldGroup);
        }
        if (entity.IsLocallyOwned())
        {
            Simulation* simulation = GetSimulation();
            const Entity* holder =
                simulation != nullptr ? simulation->GetEntity(m_holder) : nullptr;
            if (holder == nullptr)
            {
                m_holder = 0;
            }
            else if (!entity.IsDead() && !entity.IsInState(CharacterStateId::Held))
            {
                m_holderKind = holder->GetTemplate() != nullptr ? holder->GetTemplate()->GetKind()
                                                                : m_holderKind;
                entity.RequestState(CharacterStateId::Held, EntityState::kDefaultParam);
            }
        }
    }
    else if (m_thrown)
    {
        const uint8_t contact = m_physics != nullptr ? m_physics->GetContactFlags() : 0;
        const bool sideContact = (contact & (PhysicsBodyState::kContactPushedRight |
                                             PhysicsBodyState::kContactPushedLeft)) != 0;
        const int32_t edge = m_physics != nullptr ? m_physics->GetCameraEdge() : 0;
        if (m_strongThrow && (sideContact || edge == PhysicsBodyStep::kEdgeLeft ||
                              edge == PhysicsBodyStep::kEdgeRight))
        {
            Impact();
            Land();
        }
        else if (m_physics == nullptr || m_physics->IsOnGround())
        {
            Land();
        }
        else
        {
            m_physics->SetCollisionGroup(kThrownGroup);
        }
    }
    else
    {
        UpdatePrompt(scene, buffer);
    }
    if (m_template->impactWhenDead && entity.IsDead() && !m_impactDone)
    {
        Impact();
    }
}

void GrabObjectExtension::Impact()
{
    Entity& entity = *GetEntity();
    if (Simulation* simulation = GetSimulation())
    {
        const bool facingRight = m_visuals == nullptr || !m_visuals->GetFacingLeft();
        simulation->GetAreaAttacks().SpawnAreaAttack(m_template->impact, entity.GetPosition(),
                                                     facingRight, entity.GetId(), entity.GetId(),
                                                     m_holderKind, false);
    }
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(0.0f);
    }
    if (m_template->impactDestroys)
    {
        entity.Kill();
    }
    m_impactDone = true;
}

void GrabObjectExtension::Land()
{
    m_strongThrow = false;
    m_thrown = false;
    Entity& entity = *GetEntity();
    if (m_physics != nullptr && !entity.IsDead() &&
        entity.GetExtension(ExtensionType::MeleeAI) == nullptr)
    {
        m_physics->SetCollisionGroup(m_physics->GetPhysicsTemplate().collisionGroup);
    }
}

bool GrabObjectExtension::WantsPrompt(uint16_t& forPlayer) const
{
    forPlayer = 0;
    const Entity& entity = *GetEntity();
    if (entity.IsDead() || !m_grabbable ||
        (m_template->promptMode != 1 && m_template->promptMode != 2))
    {
        return false;
    }
    // The prompt is for the nearest of this machine's players within grab
    // reach and names that player's controls; one shown always (mode 2)
    // with nobody near is for everybody.
    Simulation* simulation = GetSimulation();
    if (simulation != nullptr)
    {
        const float reach =
            (m_physics != nullptr ? m_physics->GetPhysicsTemplate().halfWidth : 0.0f) + kGrabReach;
        const int32_t lane = entity.GetLane();
        float nearest = reach;
        for (const uint16_t id : simulation->GetPlayerEntityIds())
        {
            const Entity* player = simulation->GetEntity(id);
            if (player == nullptr || !player->IsLocallyOwned() ||
                player->IsInState(CharacterStateId::Mount) || player->GetLane() != lane)
            {
                continue;
            }
            const float distance = std::fabs(player->GetPosition().x - entity.GetPosition().x);
            if (distance < nearest)
            {
                nearest = distance;
                forPlayer = id;
            }
        }
    }
    return m_template->promptMode == 2 || forPlayer != 0;
}

void GrabObjectExtension::UpdatePrompt(ObjectId scene, RenderBuffer& buffer)
{
    uint16_t player = 0;
    if (!WantsPrompt(player))
    {
        RemovePrompt(scene, buffer);
        return;
    }
    const Entity& entity = *GetEntity();
    const Vector3& at = entity.GetPosition();
    const float height = m_physics != nullptr ? m_physics->GetPhysicsTemplate().bodyHeight : 0.0f;
    const Vector3 position(at.x + kPromptShiftX,
                           at.y + m_template->promptDepthOffset + kPromptShiftDepth,
                           at.z + height * 0.5f + kPromptLift);
    const Matrix transform = VisualsTransformAt(entity, m_visuals, position);
    objects::ShowTextPrompt(
        m_prompt, m_promptText, player, entity, scene, buffer, transform,
        {kPromptFontSlot, kPromptString, kPromptSize, kPromptBoxWidth, kPromptBoxHeight, 1, 1});
}

void GrabObjectExtension::RemovePrompt(ObjectId scene, RenderBuffer& buffer)
{
    objects::RemoveTextPrompt(m_prompt, scene, buffer);
}

void GrabObjectExtension::WriteNetState(BitStreamWriter& writer)
{
    WriteEntityId(writer, m_holder);
}

void GrabObjectExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_holder);
}

void GrabObjectExtension::ParseNetState(BitStreamReader& reader)
{
    m_parsedHolder = ReadEntityId(reader);
}

void GrabObjectExtension::TakeNetState()
{
    m_holder = m_parsedHolder;
}
