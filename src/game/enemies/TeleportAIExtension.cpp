/*
 * Steers a creature that attacks from where it stands and teleports away when pressed. On the
 * owner, Update alternates between choosing the nearest living player and engaging that player
 * through simulated controller input. The target is stored in the combo extension, so attacks and
 * AI agree on it, and without that extension the creature never acts. A teleport replaces the
 * attack when the target has stayed close too long, when enough health was lost, or when the
 * creature is out of camera view.
 */
#include "game/enemies/TeleportAIExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kTeleportAIStep = 1.0f / 60.0f;
// Starting value of the nearest-player search, which also acts as a limit: a player 999 or more
// units away along x is not chosen.
constexpr float kNoTargetDistance = 999.0f;
constexpr int32_t kPlayerKind = 2;
// Both health reads pass this same default, so if it stands in for the pool each time, the
// computed loss is zero.
constexpr float kDefaultHealth = 1.0f;

std::unique_ptr<EntityExtensionTemplate> CreateTeleportAITemplate()
{
    return std::make_unique<TeleportAIExtensionTemplate>();
}

// Gives 0 for an entity without physics, so the range test then falls back to its bare position.
float HalfWidthOf(const Entity& entity)
{
    const auto* body =
        dynamic_cast<const PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    return body != nullptr ? body->GetPhysicsTemplate().halfWidth : 0.0f;
}
} // namespace

void TeleportAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<TeleportAIExtension>(&entity, this));
}

void TeleportAIExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    // The state is added only if the factory returned one, so the machine is never handed a null
    // state.
    if (std::unique_ptr<EntityState> teleport =
            CreateCharacterState(CharacterStateId::Teleport, entity))
    {
        machine.AddState(std::move(teleport));
    }
}

void TeleportAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Unlike an exact match, this accepts any version up to the maximum and reads them all with
    // the same layout.
    if (reader.ReadByte() > kMaxVersion)
    {
        return;
    }
    engageRange = reader.ReadSingle();
    unusedCount = reader.ReadInt32();
    unusedFlag = reader.ReadBoolean();
    unusedValue = reader.ReadSingle();
}

ExtensionTemplateCreator GetTeleportAIExtensionTemplateCreator()
{
    return &CreateTeleportAITemplate;
}

TeleportAIExtension::TeleportAIExtension(Entity* entity,
                                         const TeleportAIExtensionTemplate* teleportTemplate)
    : EntityExtension(kType, entity, teleportTemplate), m_template(teleportTemplate)
{
}

void TeleportAIExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    m_visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    m_physics = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    m_combo = dynamic_cast<ComboExtension*>(entity.GetExtension(ExtensionType::Combo));
    m_engageRange = m_template->engageRange;
    m_retreatTimer = kRetreatTime;
    m_closeRange = kCloseRange;
    // Baseline for measuring damage. Taking it here keeps the health the creature starts with from
    // counting as a loss.
    m_lastHealth = entity.GetPools().Get(PoolId::Health, kDefaultHealth);
    if (m_combo != nullptr)
    {
        // Id 0 stands for no target, the same value ChooseTarget stores when its search finds
        // nobody.
        m_combo->SetComboTarget(0);
    }
}

uint16_t TeleportAIExtension::GetTargetId() const
{
    return m_combo != nullptr ? m_combo->GetComboTarget() : 0;
}

void TeleportAIExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                 const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    // Other peers stop here, so target choice, input and teleports are decided in one place.
    if (!entity.IsLocallyOwned())
    {
        return;
    }
    if (entity.IsDead())
    {
        // Nothing in these methods leaves the Dead mode, so a creature that has died does not
        // resume its AI.
        m_mode = Mode::Dead;
    }
    if (m_mode == Mode::ChooseTarget)
    {
        ChooseTarget();
    }
    else if (m_mode == Mode::Engage)
    {
        Engage();
    }
}

void TeleportAIExtension::ChooseTarget()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    if (simulation == nullptr)
    {
        return;
    }
    uint16_t best = 0;
    float bestDistance = kNoTargetDistance;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(id);
        if (player == nullptr || player->IsDead() || player->GetTemplate() == nullptr ||
            player->GetTemplate()->GetKind() != kPlayerKind)
        {
            continue;
        }
        // Distance is measured along x alone, so a player far above or below can still be the
        // nearest. On a tie the strict comparison keeps the player found first.
        const float distance = std::fabs(entity.GetPosition().x - player->GetPosition().x);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = id;
        }
    }
    // With no candidate the mode stays ChooseTarget and the search repeats on the next update.
    if (best != 0)
    {
        m_mode = Mode::Engage;
    }
    if (m_combo != nullptr)
    {
        // Stored even when it is 0, which clears a target that is no longer valid.
        m_combo->SetComboTarget(best);
    }
}

void TeleportAIExtension::Engage()
{
    if (m_combo == nullptr)
    {
        return;
    }
    Entity& entity = *GetEntity();
    ControllerInput& input = entity.GetInput();
    Simulation* simulation = GetSimulation();
    const Entity* target =
        simulation != nullptr ? simulation->GetEntity(m_combo->GetComboTarget()) : nullptr;
    if (target == nullptr || target->IsDead())
    {
        // Releases the button and centres the stick before giving up the target, so that no held
        // input outlives the fight.
        input.Press(kAttackButton, false);
        input.SetStick(Vector2(0.0f, 0.0f));
        m_mode = Mode::ChooseTarget;
        return;
    }
    const Vector3& at = entity.GetPosition();
    const Vector3& targetAt = target->GetPosition();
    // Compares the positions after adding each body's half width. With a target at 5 of half width
    // 1 and a creature at 0 of half width 0.5, the distance is 6 - 0.5 = 5.5. The negated form
    // also rejects a distance that is not a number.
    if (!(std::fabs((targetAt.x + HalfWidthOf(*target)) - (at.x + HalfWidthOf(entity))) <
          m_engageRange))
    {
        return;
    }
    const float dx = targetAt.x - at.x;
    // Turns before attacking. If the creature faces right and dx is -3, the stick goes to -1 and
    // the method returns, to be tried again until the visuals face the target.
    if (m_visuals != nullptr && !m_visuals->GetFacingLeft() != (dx > 0.0f))
    {
        input.SetStick(Vector2(dx > 0.0f ? 1.0f : (dx < 0.0f ? -1.0f : 0.0f), 0.0f));
        return;
    }
    input.SetStick(Vector2(0.0f, 0.0f));
    // Lets go of the button pressed by an earlier pass, so a later press is a new one rather than
    // a continued hold.
    input.Press(kAttackButton, false);
    // The timer runs down while the target is close and merely pauses when it moves off. Because
    // this comes before the state test below, time spent in a combo counts too.
    if (std::fabs(dx) < m_closeRange)
    {
        m_retreatTimer -= kTeleportAIStep;
    }
    // A running combo or teleport is left to finish before the next decision.
    if (entity.IsInState(CharacterStateId::Combo) || entity.IsInState(CharacterStateId::Teleport))
    {
        return;
    }
    // A local copy, since the clamped coordinate is not used afterwards. What matters is the
    // returned answer.
    float x = at.x;
    const bool inView = ClampToCameraView(entity, x, true);
    const float health = entity.GetPools().Get(PoolId::Health, kDefaultHealth);
    // All three must hold for an attack. Since m_lastHealth is not refreshed on this path, damage
    // adds up over several attacks until it reaches the limit.
    if (m_retreatTimer > 0.0f && m_lastHealth - health < kHurtLimit && inView)
    {
        input.Press(kAttackButton, true);
        // Choosing again after each attack lets the creature switch to a player who has come
        // nearer.
        m_mode = Mode::ChooseTarget;
        return;
    }
    Vector3 destination;
    if (FindRandomStandPointAwayFrom(entity, kTeleportDistance, destination))
    {
        if (auto* teleport = dynamic_cast<Teleport*>(entity.FindState(CharacterStateId::Teleport)))
        {
            // The destination is set before the state is requested, so the teleport already knows
            // where to go when it starts.
            teleport->SetDestination(destination);
        }
        entity.RequestState(CharacterStateId::Teleport, EntityState::kDefaultParam);
        // The timer is refilled only when a stand point was found. If it had run out and none was
        // found, the next pass searches again.
        m_retreatTimer = kRetreatTime;
        ++m_teleports;
    }
    // Moves the baseline even if no stand point was found, so the same damage does not trigger a
    // second attempt.
    m_lastHealth = health;
}
