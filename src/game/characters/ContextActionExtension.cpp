/*
 * Lets players use objects in the world by standing at them, with an optional lock that takes a
 * key. In each step a target's Update counts the players in its reach, writes its own id into
 * their ContextActionExtension, sets usable and shows or removes the prompt text. A player's press
 * enters through Activate, which unlocks, asks for the Ready state, queues the activation event or
 * sends a request to the host. CanActivate checks a player against what the last Update left
 * behind. A player's own Update clears targetId again, so the id lasts only until then. The ready,
 * enabled and locked flags travel between peers, while reach is worked out by each peer itself.
 */
#include "game/characters/ContextActionExtension.h"

#include <algorithm>
#include <cmath>

#include "app/loc/Localization.h"
#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Matrix.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/LocomotionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualTransform.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// The prompt: localisation font 1 at this size, its two layout values and
// flags, in white.
constexpr int kPromptFontSlot = 1;
constexpr float kPromptSize = ContextTargetExtension::kPromptSize;
constexpr float kPromptLayoutA = ContextTargetExtension::kPromptBoxWidth;
constexpr float kPromptLayoutB = ContextTargetExtension::kPromptBoxHeight;
constexpr int32_t kPromptLayoutC = 1;
constexpr int32_t kPromptLayoutD = 2;
constexpr int32_t kPromptLayoutE = 0;
constexpr float kPromptLift = ContextTargetExtension::kPromptLift;
constexpr float kPromptShift = -1.0f;
constexpr float kNoKeyTextSize = 0.2774f;
constexpr float kNoKeyHeightFactor = 0.75f;
// A stored mode 1 means the same as 2.
constexpr int32_t kStoredAllPlayersMode = 1;

// Accepts the unchecked result of an entity lookup: a null entity, or one without this extension,
// gives null.
ContextActionExtension* ActionOf(const Entity* entity)
{
    return entity == nullptr ? nullptr
                             : dynamic_cast<ContextActionExtension*>(
                                   entity->GetExtension(ExtensionType::ContextAction));
}
} // namespace

// ---- ContextActionExtension ----

ContextActionExtensionTemplate::ContextActionExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::ContextAction)
{
}

void ContextActionExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ContextActionExtension>(&entity, this));
}

// Gives the entity the Ready state that the extension's Update tests and that
// ContextTargetExtension::Activate requests for targets in AllPlayers mode.
void ContextActionExtensionTemplate::RegisterStates(EntityStateMachine& machine,
                                                    Entity& entity) const
{
    machine.AddState(std::make_unique<Ready>(&entity));
}

void ContextActionExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // The version value is ignored, but its byte must be consumed to keep the stream in step.
    reader.ReadByte();
}

ContextActionExtension::ContextActionExtension(Entity* entity,
                                               const ContextActionExtensionTemplate* actionTemplate)
    : EntityExtension(ExtensionType::ContextAction, entity, actionTemplate)
{
}

void ContextActionExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Cleared in every step so that a player who walks away does not keep an old target; a target
    // in reach writes it again in CountPlayersInReach.
    targetId = 0;
    // Only the owner derives the flag from the state machine. On other peers it comes from
    // TakeNetState, and computing it here would overwrite the received value.
    if (IsLocallyOwned())
    {
        ready = GetEntity()->IsInState(CharacterStateId::Ready);
    }
}

// targetId is not sent, since each peer finds it from the positions it sees.
void ContextActionExtension::WriteNetState(BitStreamWriter& writer)
{
    writer.WriteBool(ready);
}

void ContextActionExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(ready);
}

// Only stores the value aside; the live flag changes when TakeNetState is called.
void ContextActionExtension::ParseNetState(BitStreamReader& reader)
{
    m_parsedReady = reader.ReadBool();
}

void ContextActionExtension::TakeNetState()
{
    ready = m_parsedReady;
}

// ---- ContextTargetExtension ----

ContextTargetExtensionTemplate::ContextTargetExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::ContextTarget)
{
}

// The new extension keeps a raw pointer to this template, so the template must outlive the entity.
void ContextTargetExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ContextTargetExtension>(&entity, this));
}

// Version byte (0-3); same-lane flag; prompt height; version 3: prompt
// depth offset; starts-locked flag; version 2 on: reach and activation mode.
void ContextTargetExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > kMaxVersion)
    {
        return;
    }
    sameLaneOnly = reader.ReadBoolean();
    promptHeight = reader.ReadSingle();
    // The field added by version 3 sits in the middle of the record, not at its end, so it must be
    // read before startsLocked.
    if (version >= 3)
    {
        promptDepthOffset = reader.ReadSingle();
    }
    startsLocked = reader.ReadBoolean();
    // Version 0 and 1 records end before this point and keep the template's default reach and
    // activation mode.
    if (version >= 2)
    {
        reach = reader.ReadSingle();
        activationMode = reader.ReadInt32();
        // Folded together once at load, so that Update and Activate have to test only AllPlayers.
        if (activationMode == kStoredAllPlayersMode)
        {
            activationMode = ContextActivationMode::AllPlayers;
        }
    }
}

// The lock is copied out of the shared template, so unlocking one entity leaves others of the same
// template locked.
ContextTargetExtension::ContextTargetExtension(Entity* entity,
                                               const ContextTargetExtensionTemplate* targetTemplate)
    : EntityExtension(ExtensionType::ContextTarget, entity, targetTemplate),
      locked(targetTemplate->startsLocked), m_template(targetTemplate)
{
}

void ContextTargetExtension::OnActivate()
{
    // May be null; CountPlayersInReach then skips the ground test.
    m_physics = dynamic_cast<PhysicsExtension*>(GetEntity()->GetExtension(ExtensionType::Physics));
    // The simulation counts and spends keys for the unlocks it handles (its
    // messages from and to the other peers); the key is the targets' to name.
    if (Simulation* simulation = GetSimulation())
    {
        simulation->SetKeyConsumable(GetKeyConsumable());
    }
}

// Decides in Activate whether a press is handled on this machine or sent to the host. An entity
// without a template counts as not replicated.
bool ContextTargetExtension::IsReplicated() const
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    return entityTemplate != nullptr && entityTemplate->GetReplicationMode() != 0;
}

// Fills four nested counts: count is the living players who can act, wherever they are, inReach
// those of them at the target, and localInReach and readyInReach parts of inReach. With three
// living players, two at the target and one of those ready, the result is 3, 2 and 1 ready. It
// also marks the players in reach with this target's id and picks m_promptPlayer for PromptText.
void ContextTargetExtension::CountPlayersInReach(int32_t& count, int32_t& inReach,
                                                 int32_t& localInReach, int32_t& readyInReach)
{
    count = 0;
    inReach = 0;
    localInReach = 0;
    readyInReach = 0;
    m_promptPlayer = 0;
    float promptDistance = 0.0f;
    Simulation* simulation = GetSimulation();
    // All outputs are already zero here, so a disabled or airborne target reports nobody and
    // Update leaves it unusable.
    if (simulation == nullptr || !enabled || (m_physics != nullptr && !m_physics->IsOnGround()))
    {
        return;
    }
    const Vector3& at = GetEntity()->GetPosition();
    const int32_t lane = GetEntity()->GetLane();
    // Lanes may differ by one unless the template forbids it: a target in lane 2 then takes
    // players from lanes 1 to 3.
    const int32_t laneReach = m_template->sameLaneOnly ? 0 : 1;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        Entity* player = simulation->GetEntity(id);
        ContextActionExtension* action = ActionOf(player);
        // Skipped before count is raised, so a dead player does not hold up a target that waits
        // for everyone.
        if (player == nullptr || player->IsDead() || action == nullptr)
        {
            continue;
        }
        ++count;
        const float x = player->GetPosition().x;
        const auto* body =
            dynamic_cast<const PhysicsExtension*>(player->GetExtension(ExtensionType::Physics));
        const bool changingLane = body != nullptr && body->IsChangingLane();
        // The range includes its left end and excludes its right: with the target at x 10 and a
        // reach of 1, a player at 9 is in and one at 11 is out. A player changing lanes stays in
        // count but is not in reach.
        if (x < at.x - m_template->reach || x >= at.x + m_template->reach ||
            std::abs(player->GetLane() - lane) > laneReach || changingLane)
        {
            continue;
        }
        // Where the reach of two targets overlaps, the one updated last keeps the player, and
        // CanActivate accepts only that one.
        action->targetId = GetEntity()->GetId();
        ++inReach;
        if (action->ready)
        {
            ++readyInReach;
        }
        if (player->IsLocallyOwned())
        {
            ++localInReach;
            // The prompt names the controls of this machine's nearest
            // player in reach.
            const float distance = std::abs(x - at.x);
            // An id of 0 means none chosen yet, so the starting distance of 0 is never compared.
            // On equal distances the earlier player in the list stays.
            if (m_promptPlayer == 0 || distance < promptDistance)
            {
                m_promptPlayer = id;
                promptDistance = distance;
            }
        }
    }
}

// Rebuilds usable, the flags and the prompt text from nothing in each step, then lets UpdatePrompt
// bring the rendered text into line. A mode other than AnyPlayer or AllPlayers leaves the target
// unusable and without a prompt.
void ContextTargetExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    usable = false;
    int32_t count = 0;
    int32_t inReach = 0;
    int32_t localInReach = 0;
    int32_t readyInReach = 0;
    CountPlayersInReach(count, inReach, localInReach, readyInReach);
    m_promptText.clear();
    // Follows players of every machine, whereas the text drawn here depends on m_promptText alone.
    promptShown = enabled && inReach > 0;
    playerPresent = inReach > 0;

    if (m_template->activationMode == ContextActivationMode::AnyPlayer)
    {
        if (inReach >= 1)
        {
            usable = true;
            // Someone else's player makes the target usable, but only a player of this machine
            // brings up the prompt here.
            if (localInReach > 0)
            {
                m_promptText = PromptText();
            }
        }
    }
    else if (m_template->activationMode == ContextActivationMode::AllPlayers && inReach > 0)
    {
        // Compared with count, not inReach, so every living player must be here and ready: with
        // three alive and two of them ready at the target, 2 < 3 keeps the prompt up. Unlike in
        // AnyPlayer mode, it shows even when only other machines' players are in reach.
        if (readyInReach < count)
        {
            m_promptText = PromptText();
        }
        else
        {
            usable = true;
            Simulation* simulation = GetSimulation();
            // Only the owning peer queues the event, so the peers do not each raise their own. It
            // does so in every step that finds all players ready, with the first listed player
            // standing for the group.
            if (IsLocallyOwned() && simulation != nullptr &&
                !simulation->GetPlayerEntityIds().empty())
            {
                QueueEvent(simulation->GetPlayerEntityIds().front());
            }
        }
    }
    UpdatePrompt(scene, buffer, view);
}

// Relies on CountPlayersInReach having chosen m_promptPlayer earlier in the same step.
std::string ContextTargetExtension::PromptText() const
{
    return TextForPlayer(*GetEntity(), m_promptPlayer, LocalizedString(kPromptString));
}

// Compares the wanted text with the render object: an object without text is removed, text without
// an object spawns one, and both together update it. m_promptObject is valid exactly while a
// spawned text has not been removed.
void ContextTargetExtension::UpdatePrompt(ObjectId scene, RenderBuffer& buffer,
                                          const GameCamera* view)
{
    if (m_promptObject.IsValid() && m_promptText.empty())
    {
        buffer.PushRemoveText3DMessage(scene, m_promptObject);
        // Without this reset the next prompt would update an object that is already gone instead
        // of spawning a new one.
        m_promptObject = ObjectId();
    }
    if (m_promptText.empty())
    {
        return;
    }
    const Vector3& at = GetEntity()->GetPosition();
    // The shift moves the prompt to the side, so a target at x 10 shows it at x 9; y takes the
    // depth offset and z the height.
    const Vector3 position(at.x + kPromptShift, at.y + m_template->promptDepthOffset,
                           at.z + m_template->promptHeight + kPromptLift);
    const float pitch = GlobalSettingsTemplate::OrDefaults(GetGlobalSettings()).cameraPitch;
    Matrix transform;
    ComputeVisualTransform(transform, view != nullptr ? &view->GetRecord() : nullptr, position,
                           Vector3(0.0f, 0.0f, 1.0f), 1.0f, false, pitch, 0.0f, 0.0f);
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!m_promptObject.IsValid())
    {
        m_promptObject = buffer.PushSpawnText3DMessage(
            scene, LocalizedFont(kPromptFontSlot), m_promptText, transform, kPromptSize,
            kPromptLayoutA, kPromptLayoutB, kPromptLayoutC, kPromptLayoutD, kPromptLayoutE, white,
            1.0f);
        // The spawn already carried the text and the transform, so there is nothing left to
        // update.
        return;
    }
    // The prompt stays up while its text changes (a language switched
    // under it): the text is replaced in place with its position.
    buffer.PushUpdateText3DPositionMessage(scene, m_promptObject, transform, kPromptLayoutA,
                                           kPromptLayoutB, white, 1.0f);
    buffer.PushUpdateText3DTextMessage(scene, m_promptObject, m_promptText);
}

// Takes the prompt down with the entity, since no further Update would do so; the cleared handle
// lets a later one spawn it afresh.
void ContextTargetExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    if (m_promptObject.IsValid())
    {
        buffer.PushRemoveText3DMessage(scene, m_promptObject);
        m_promptObject = ObjectId();
    }
}

// The two flags carry no names in the stream, so ParseNetState must read them in this same order.
void ContextTargetExtension::WriteNetState(BitStreamWriter& writer)
{
    writer.WriteBool(enabled);
    writer.WriteBool(locked);
}

void ContextTargetExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(enabled);
    inputs.Add(locked);
}

void ContextTargetExtension::ParseNetState(BitStreamReader& reader)
{
    m_parsedEnabled = reader.ReadBool();
    m_parsedLocked = reader.ReadBool();
}

// This is how an unlock made by the owner reaches the other peers' copies.
void ContextTargetExtension::TakeNetState()
{
    enabled = m_parsedEnabled;
    locked = m_parsedLocked;
}

void ContextTargetExtension::QueueEvent(uint16_t playerId)
{
    GetEntity()->QueueEvent(MakeEntityEvent<EntityEventActivate>(playerId));
}

// Changes nothing and queues nothing. Both usable and targetId date from the last Update, so the
// answer is as of that step, and false before the first one.
bool ContextTargetExtension::CanActivate(uint16_t playerId) const
{
    Simulation* simulation = GetSimulation();
    if (simulation == nullptr || !usable)
    {
        return false;
    }
    const auto& players = simulation->GetPlayerEntityIds();
    const Entity* player = simulation->GetEntity(playerId);
    const ContextActionExtension* action = ActionOf(player);
    // The player must also stand at this target (as this peer saw it in the
    // last step): a peer cannot open a target from afar because someone
    // else stands at it.
    return std::find(players.begin(), players.end(), playerId) != players.end() &&
           player != nullptr && !player->IsDead() && action != nullptr &&
           action->targetId == GetEntity()->GetId();
}

// Succeeds once at most per lock, and only on a host that owns the target. A second player trying
// in the same step finds locked already false and gets false, which tells the caller to leave that
// player's key alone. Spending the key is left to the caller.
bool ContextTargetExtension::Unlock(uint16_t playerId)
{
    Simulation* simulation = GetSimulation();
    if (!locked || !IsLocallyOwned() || simulation == nullptr || !simulation->IsHost())
    {
        return false;
    }
    locked = false;
    QueueEvent(playerId);
    return true;
}

// Feedback only: a drifting text over the player and an event, with no change to the lock.
void ContextTargetExtension::ShowNoKey(Entity& player)
{
    Simulation* simulation = GetSimulation();
    const auto* body =
        dynamic_cast<const PhysicsExtension*>(player.GetExtension(ExtensionType::Physics));
    Vector3 above = player.GetPosition();
    // Raises the text by three quarters of the body: a height of 2 puts it 1.5 above the player's
    // position. Without physics it starts at the position itself.
    above.z +=
        kNoKeyHeightFactor * (body != nullptr ? body->GetPhysicsTemplate().bodyHeight : 0.0f);
    if (simulation != nullptr)
    {
        simulation->GetFloatingTexts().AddDrift(LocalizedString(kNoKeyString),
                                                MatrixTranslationVector(above), kNoKeyTextSize,
                                                Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    const auto* visuals =
        dynamic_cast<const VisualsExtension*>(player.GetExtension(ExtensionType::Visuals));
    // The event plays at the player's drawn transform where there is one, else at the same point
    // as the text, and it is fired through the target's event player.
    const Matrix at = visuals != nullptr ? visuals->GetTransform() : MatrixTranslationVector(above);
    GetEntity()->GetEventPlayer().FireEvent(kNoKeyEvent, at, Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0);
}

// The order of the tests matters: the lock comes first, then the AllPlayers mode, and usable last.
// A locked target therefore never reaches the Ready request or the plain activation below.
void ContextTargetExtension::Activate(Entity& player)
{
    Simulation* simulation = GetSimulation();
    if (simulation == nullptr)
    {
        return;
    }
    const uint16_t targetId = GetEntity()->GetId();
    const uint16_t playerId = player.GetId();
    NetworkSession* session = simulation->GetSession();
    SimulationListener* listener = simulation->GetListener();
    if (locked)
    {
        const uint32_t key = GetKeyConsumable();
        // Without a listener the count is 0, so the player is told there is no key.
        const int32_t keys = listener != nullptr ? listener->GetConsumableCount(playerId, key) : 0;
        if (keys < 1)
        {
            ShowNoKey(player);
        }
        else if (IsReplicated())
        {
            if (session != nullptr)
            {
                // Nothing is unlocked or spent at this point; the message only asks the host,
                // naming target and player by id.
                session->SendMessageToHost(std::make_shared<ClientSimulationContextUnlock>(
                                               simulation->GetSimulationId(), targetId, playerId),
                                           0);
            }
        }
        else if (Unlock(playerId))
        {
            // Spent only where the door opened: a client cannot unlock (only
            // the host may), and must not lose its key trying.
            simulation->OnKeyUsed(playerId);
        }
        // A press on a locked target ends here whatever came of it. Unlock queues the activation
        // itself, so going on would activate a second time.
        return;
    }
    if (m_template->activationMode == ContextActivationMode::AllPlayers)
    {
        // The press only makes the player ready. That state sets the ready flag in the player's
        // next Update, and the target's Update queues the event once everyone has it.
        player.RequestState(CharacterStateId::Ready, EntityState::kDefaultParam);
        return;
    }
    // Tested only after the AllPlayers branch, because such a target becomes usable only when the
    // players are already Ready.
    if (!usable)
    {
        return;
    }
    // Without a session this machine is the whole game, the host included.
    if (!IsReplicated() || session == nullptr)
    {
        QueueEvent(playerId);
    }
    else
    {
        session->SendMessageToHost(std::make_shared<ClientSimulationContextActivate>(
                                       simulation->GetSimulationId(), targetId, playerId),
                                   0);
    }
}

// Returns a template with its defaults; Load fills it from the record afterwards.
std::unique_ptr<EntityExtensionTemplate> CreateContextActionExtensionTemplate()
{
    return std::make_unique<ContextActionExtensionTemplate>();
}

std::unique_ptr<EntityExtensionTemplate> CreateContextTargetExtensionTemplate()
{
    return std::make_unique<ContextTargetExtensionTemplate>();
}
