/*
 * Runs one level in fixed steps: physics world, camera, destination, entities, attacks and spawn
 * groups, then the exchange of state with the other peers. Update drives it all and calls Begin by
 * itself when there is no camera yet; End takes everything out of the scene again. Each step
 * publishes two blobs, one of entity records (led by camera and level state on the host) and one
 * of started events. HandleEvent only notes which peers have something new, and the two sync
 * methods read those peers' blobs at the end of the step. Without a session the machine counts as
 * host.
 */
#include "game/simulation/Simulation.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "animation/physics/VerletParticleSystem.h"
#include "app/loc/Localization.h"
#include "core/BitStream.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Matrix.h"
#include "core/MemoryStream.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/EmptyLevel.h"
#include "game/simulation/EnemyTargetAssignment.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/SpawnGroup.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"
#include "net/BlobsManager.h"
#include "net/GameMessages.h"
#include "net/NetEvent.h"
#include "net/NetworkSession.h"
#include "net/PacketBuffer.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr const char* kLongboatChunk = "DATA:Chunks\\Lobby_Longboat_start.chunk";
constexpr int32_t kLongboatColumn = -7;
// Two bits hold 0 to 3, which is why no more than kMaxSentLocks locks go into a block; raising one
// constant means raising the other.
constexpr int32_t kLockCountBits = 2;
constexpr int32_t kMaxSentLocks = 3;
// Records of blob 3 fit a budget of this many bytes less the host part.
constexpr int32_t kEntityBudget = 1000;
// With the records' framing, the largest block stays a whole blob.
static_assert(kEntityBudget + EntityReplication::kMaxFramingBytes <= BlobsManager::kMaxBlobSize);
// Added to the view margins on both sides when entity records are chosen. With the default margins
// of 4.5 and 4 and the camera at x 100, the range is 87.5 to 112.
constexpr float kReplicationMargin = 8.0f;
// The same idea for the objects kept at the end: with the default margins and the camera at x 100,
// the range is 93.5 to 106.
constexpr float kPersistMargin = 2.0f;
// The share of the remaining gap that a client's pan weight closes each step: from 0 towards 1 it
// goes 0.3, 0.51, 0.657 and so on.
constexpr float kPanEasing = 0.3f;
// Stands for "no bound" in x, and seeds the minimum and maximum searches in UpdateCamera.
constexpr float kEdge = 1000.0f;
// The key message (string 1507) shown when a key is used.
constexpr int32_t kKeyUsedString = 1507;
constexpr float kKeyTextSize = 0.2774f;
constexpr int32_t kPickupType = 22;
constexpr int32_t kPersistentObjectType = 113;

// WriteHostPart and ReadEntityState must use the same three ranges, so a change here changes the
// block format for every peer.
const NetRange kFollowOffsetRange{8, 0.0f, 14.0f};
const NetRange kPanWeightRange{16, 0.0f, 1.0f};
const NetRange kPanZoomRange{8, 0.5f, 2.0f};

// The host part of blob 3 as read, applied only once the whole block read.
struct HostPart
{
    // 0 means that the host follows no entity; the offset is then not in the block and stays 0.
    uint16_t followId = 0;
    float followOffset = 0.0f;
    std::vector<std::pair<float, float>> locks;
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    bool cinematic = false;
    float panWeight = 0.0f;
    Vector3 panTarget;
    float panZoom = 1.0f;
};

// Brackets the writing and publishing of one block for the observer, if any.
class ObservedBlockWrite
{
public:
    // The observer is not owned and must outlive this object, which calls it again on destruction.
    explicit ObservedBlockWrite(BlockWriteObserver* observer) : m_observer(observer)
    {
        if (m_observer != nullptr)
        {
            m_observer->OnBlockWriteBegin();
        }
    }
    // Runs at the end of the enclosing scope, so the end is reported on every way out, after the
    // blob has been handed to the session.
    ~ObservedBlockWrite()
    {
        if (m_observer != nullptr)
        {
            m_observer->OnBlockWriteEnd();
        }
    }
    // A copy would report a second end for a single begin.
    ObservedBlockWrite(const ObservedBlockWrite&) = delete;
    ObservedBlockWrite& operator=(const ObservedBlockWrite&) = delete;

private:
    BlockWriteObserver* m_observer;
};
} // namespace

// Builds everything that needs no scene; the camera and the visuals wait for Begin. The order
// matters: the context's pointers are filled in before the parts that receive the context, and the
// entity manager exists before the destination, whose chunks spawn entities while it is being
// built.
Simulation::Simulation(NetworkSession* session, SimulationListener* listener,
                       GameTemplateLoader& loader, const IVoyageDescription& voyage,
                       const GlobalSettingsTemplate* settings)
    : m_listener(listener), m_simulationId(voyage.GetId()), m_session(session), m_loader(loader),
      m_voyage(voyage), m_settings(settings)
{
    m_context.rng.SeedFromTime();
    m_context.simulation = this;
    m_context.templateLoader = &loader;
    m_context.globalSettings = settings;
    if (settings != nullptr)
    {
        CensusRun(CensusCategory::TemplateKind, TemplateType::GlobalSettings);
    }
    m_context.world = this;
    m_context.sharedRumble = &m_rumble;
    // Gravity acts along the second axis of the Box2D plane. The same constant goes to the
    // particles below, so ragdoll bodies and particles fall alike.
    m_physicsWorld = std::make_unique<b2World>(b2Vec2(0.0f, kWorldGravity));
    m_physicsWorld->SetAllowSleeping(true);
    b2BodyDef groundDef;
    // A default body definition makes a static body, so the ground never moves and others can be
    // attached to it.
    m_groundBody = m_physicsWorld->CreateBody(&groundDef);
    m_particleGravity = std::make_unique<Verlet::Gravity>(Vector2(0.0f, kWorldGravity));
    m_context.physicsWorld = m_physicsWorld.get();
    m_context.groundBody = m_groundBody;
    m_context.particleGravity = m_particleGravity.get();
    Log(kLogVerbose, kLogGame, "Simulation Started (ID:%d)", static_cast<int>(m_simulationId));

    m_collisionHistory = std::make_unique<CollisionHistoryWorld>();
    m_floatingTexts = std::make_unique<FloatingTextList>();
    m_areaAttacks = std::make_unique<AreaAttackManager>(this);
    const SimulationLevelFactory* factory = GetSimulationLevelFactory();
    if (factory != nullptr && factory->createAttackPatternManager != nullptr)
    {
        m_attackPatterns.reset(factory->createAttackPatternManager(*this));
    }
    if (!m_attackPatterns)
    {
        m_attackPatterns = std::make_unique<EmptyAttackPatternManager>();
    }
    m_spawnGroups = std::make_unique<SpawnGroupSet>(&m_context);
    m_entityManager = std::make_unique<EntityManager>(this, &m_context);
    m_targetAssignment = std::make_unique<EnemyTargetAssignment>(this);
    if (factory != nullptr && factory->createDestination != nullptr)
    {
        // m_destination is still null while this call runs. Queries that can arrive from entities
        // spawned meanwhile therefore test it first.
        m_destination.reset(factory->createDestination(loader, voyage, m_context));
    }
    if (!m_destination)
    {
        m_destination = std::make_unique<EmptyDestination>();
    }
    if (voyage.StartsOnLongboat())
    {
        ChunkPlacement longboat;
        longboat.chunkId = FilenameIdOf(kLongboatChunk);
        // The chunk's index is kept so that Begin can start the camera on the longboat. Otherwise
        // Begin starts from the level's origin shift.
        m_startChunk = m_destination->AddChunk(kLongboatColumn, longboat);
    }
    if (m_session != nullptr)
    {
        const uint8_t local = m_session->GetLocalClientId();
        // Peers that were connected before this simulation existed may already have published
        // their blobs, and no further change event need come for those. Queuing them here makes
        // the first sync look.
        for (const uint8_t client : m_session->GetConnectedClients())
        {
            if (client != local)
            {
                m_pendingEntityPeers.insert(client);
                m_pendingEventPeers.insert(client);
            }
        }
    }
}

// The order of the resets follows who points to whom: users go before what they use. The members'
// own destruction order is not relied on.
Simulation::~Simulation()
{
    // Entities still held are deleted without their lifecycle calls (End
    // removes them properly); nothing below is reached from their
    // destructors.
    m_collisionHistory.reset();
    m_areaAttacks.reset();
    m_attackPatterns.reset();
    m_spawnGroups.reset();
    m_floatingTexts.reset();
    m_targetAssignment.reset();
    // The destination's lane pieces hold segments of the entity manager's
    // floor and bodies of the physics world.
    m_destination.reset();
    // The entities' ragdolls hold bodies of the world and particles that
    // point to the gravity: the entities go first.
    m_entityManager.reset();
    // The context is cleared before the world goes, so it holds no dangling pointers. The ground
    // body belongs to the world and is destroyed with it.
    m_context.physicsWorld = nullptr;
    m_context.groundBody = nullptr;
    m_context.particleGravity = nullptr;
    m_physicsWorld.reset();
    m_particleGravity.reset();
}

// A machine without a session takes every host branch: it decides the result, moves the pan weight
// and accepts camera locks.
bool Simulation::IsHost() const
{
    return m_session == nullptr || m_session->IsHost();
}

uint8_t Simulation::GetLocalClientId() const
{
    return m_session != nullptr ? m_session->GetLocalClientId() : 0;
}

// False, with x untouched, while the destination is still being built.
bool Simulation::GetChunkX(int32_t chunk, float& x) const
{
    return m_destination && m_destination->GetChunkX(chunk, x);
}

// Sets up the camera and brings the level into the scene. Update calls it whenever there is no
// camera, so it runs on the first step and would run again after End.
void Simulation::Begin(ObjectId scene, RenderBuffer& buffer, float aspect)
{
    m_aspect = aspect;
    m_viewRightEdge = kEdge;
    m_camera = std::make_unique<GameCamera>();
    // With no start chunk, the view begins at minus the origin shift, the x at which the progress
    // worked out in UpdateCamera is 0.
    m_cameraPosition = Vector3(m_startChunk >= 0 ? m_destination->GetChunkCenterX(m_startChunk)
                                                 : -m_destination->GetXOriginShift(),
                               0.0f, 0.0f);
    const GlobalSettingsTemplate& settings = GetSettingsOrDefaults();
    m_camera->SetDesiredTarget(Vector3(m_cameraPosition.x, settings.heightOffset, 0.75f));
    const float safeAspect = aspect > 0.0f ? aspect : 1.0f;
    // The distance at which viewWidth just fills the screen: half the width over the tangent of
    // half the horizontal angle, which is the vertical tangent times the aspect. For width 16, a
    // 90 degree field of view and aspect 2 this gives 8 / (1 x 2) = 4.
    m_camera->SetDesiredDistance((settings.viewWidth * 0.5f) /
                                 (std::tan(settings.fieldOfView * 0.5f) * safeAspect));
    m_camera->SetFieldOfView(settings.fieldOfView);
    m_camera->SetProjection(settings.projectionFlag);
    m_camera->SetPitch(settings.cameraPitch);
    m_camera->SetAspect(safeAspect);
    m_camera->Activate(scene, buffer);
    m_camera->SetPositionSmoothing(settings.positionSmoothing);
    m_camera->SetDistanceSmoothing(settings.distanceSmoothing);
    m_camera->SetListenerDistance(settings.listenerDistance);
    m_camera->SetSkew(settings.cameraSkew);
    // Comes after the target, distance and smoothing are set, so that the view does not glide in
    // from wherever a new camera stands.
    m_camera->Snap();
    // Replaces the placeholder set at the top, now that the camera's place is known.
    m_viewRightEdge = m_cameraPosition.x + settings.viewWidth * 0.5f;
    // Entities and visuals are handed the camera or its record, so both calls have to follow the
    // camera setup.
    m_entityManager->ProcessPending(scene, buffer, m_camera.get());
    m_destination->SpawnVisuals(scene, buffer, m_camera->GetRecord());
    buffer.PushSetPostEffectModeMessage(scene, 5);
}

void Simulation::StepPhysicsWorld()
{
    m_physicsWorld->Step(kStep, kVelocityIterations, kPositionIterations);
    m_physicsWorld->ClearForces();
}

// Advances the level by one fixed step and returns the result so far. The caller must call it once
// per step, since all timers count in kStep whatever the real time between calls.
int32_t Simulation::Update(ObjectId scene, RenderBuffer& buffer, float aspect)
{
    if (!m_camera)
    {
        Begin(scene, buffer, aspect);
    }
    ++m_frame;
    // Bodies move first, then the camera, which sets the entity manager's active range. Targets
    // are assigned next, so the entities update with this step's range and targets.
    StepPhysicsWorld();
    UpdateCamera(scene, buffer, aspect);
    m_destination->Update(scene, buffer, m_camera->GetRecord());
    m_targetAssignment->Update();
    m_entityManager->Update(scene, buffer, m_camera.get());
    m_areaAttacks->Update(scene, buffer);
    m_attackPatterns->Update(scene, buffer, m_camera->GetRecord());
    m_spawnGroups->Update();
    m_floatingTexts->Update(scene, buffer);
    m_rumble.Update(kStep);
    // Worked out afresh each step: one stone that allows it is enough, and the permission ends
    // with the step in which no such stone is left. Code that asks earlier in a step gets the
    // previous step's answer.
    m_respawnByStone = false;
    m_entityManager->FindEntitiesWithExtension(ExtensionType::ValkStone, m_scratch);
    for (Entity* entity : m_scratch)
    {
        const auto* stone = FindHooks<ValkStoneHooks>(entity, ExtensionType::ValkStone);
        m_respawnByStone = m_respawnByStone || (stone != nullptr && stone->AllowsRespawn());
    }
    // The screen keeps its colour for a while after the defeat. The timer never goes back, so once
    // the delay has passed the call is repeated each step.
    if (m_result == Defeat)
    {
        m_defeatTimer += kStep;
        if (m_defeatTimer > kBlackAndWhiteDelay)
        {
            m_destination->SetBlackAndWhite();
        }
    }
    CheckResult();
    // The sync comes last, so the blocks sent describe the step just finished. What is read from
    // other peers is taken up by the updates of the next step.
    SyncEntities(scene, buffer);
    SyncEvents();
    return m_result;
}

// The host alone decides, and a result once set is final: the early return keeps a later
// completion from replacing a defeat.
void Simulation::CheckResult()
{
    if (!IsHost() || m_result != Running)
    {
        return;
    }
    // The grace frames give the players time to appear; until then, an empty player list would
    // look like everyone being dead.
    if (m_frame > kGraceFrames && !IsAnyPlayerAlive())
    {
        // Everyone must stay dead for the whole delay. While the timer runs, completion and a
        // switch of destination are not looked at.
        m_deathTimer -= kStep;
        if (m_deathTimer <= 0.0f)
        {
            m_result = Defeat;
        }
    }
    else
    {
        // Refilled on every step with a living player and during the grace frames, so a revival
        // starts the delay over.
        m_deathTimer = kDeathDelay;
        // Completion is tested first and wins when a switch of destination is waiting as well.
        if (m_destination->IsCompleted())
        {
            m_result = Complete;
        }
        else if (m_switchDestination != nullptr)
        {
            m_result = SwitchDestination;
        }
    }
    if (m_result != Running)
    {
        // Reached once only, on the step that sets the result, so the list shows the level as it
        // stood at that moment.
        CollectPersistentObjects();
    }
}

// Records the living, uncollected objects in and near the view that carry the persistent
// extension, each with its template, its health share and who holds or rides it. The list is
// rebuilt from nothing, and m_scratch is overwritten.
void Simulation::CollectPersistentObjects()
{
    m_persistentObjects.clear();
    // These fallbacks serve when there is no settings template; the same pair is used wherever the
    // view's extent is needed.
    const float left = m_settings != nullptr ? m_settings->leftMargin : 4.5f;
    const float right = m_settings != nullptr ? m_settings->rightMargin : 4.0f;
    m_entityManager->FindEntitiesInRange(m_cameraPosition.x - left - kPersistMargin,
                                         m_cameraPosition.x + right + kPersistMargin, m_scratch);
    for (Entity* entity : m_scratch)
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entity->IsDead() || entityTemplate == nullptr ||
            entityTemplate->GetExtensionTemplate(kPersistentObjectType) == nullptr)
        {
            continue;
        }
        // A treasure already collected can still be an entity in the level; recording it would let
        // it be had twice.
        const auto* info = FindHooks<TreasureInfoHooks>(entity, ExtensionType::TreasureInfo);
        if (info != nullptr && info->IsCollected())
        {
            continue;
        }
        PersistentObject record;
        record.entityTemplate = entityTemplate;
        // Health is kept as a share, so it does not depend on the maximum: 20 of 80 is stored as
        // 0.25. An object without maximum health counts as whole, which also avoids dividing by
        // zero.
        const float maximum = entity->GetStats().Get(StatId::MaxHealth, 0.0f);
        record.healthFraction =
            maximum > 0.0f ? entity->GetPools().Get(PoolId::Health, maximum) / maximum : 1.0f;
        if (const auto* grab = FindHooks<GrabObjectHooks>(entity, ExtensionType::GrabObject))
        {
            record.grabbedBy = grab->GetHolderId();
        }
        if (const auto* mount =
                FindHooks<MountableObjectHooks>(entity, ExtensionType::MountableObject))
        {
            record.rider = mount->GetRider();
        }
        m_persistentObjects.push_back(record);
    }
}

// Attacks and area attacks are ended while their entities still exist. Call this before the
// destructor, which has no scene or buffer and so cannot take anything out of the renderer.
void Simulation::End(ObjectId scene, RenderBuffer& buffer)
{
    m_attackPatterns->StopAll(scene, buffer);
    m_areaAttacks->EndAll(scene, buffer);
    m_entityManager->RemoveAll(scene, buffer);
    m_destination->RemoveVisuals(scene, buffer);
    m_floatingTexts->Clear(scene, buffer);
    if (m_camera)
    {
        m_camera->Remove(scene, buffer);
        // Dropping the camera is what makes a later Update call Begin again.
        m_camera.reset();
    }
    // Begin switched the scene to mode 5; the scene outlives this simulation, so the mode is put
    // back.
    buffer.PushSetPostEffectModeMessage(scene, 0);
}

// ---- Camera ----

void Simulation::MoveWithinLocks(float shift)
{
    // Shifts the camera in x unless a lock forbids that direction. The allowed range is the
    // overlap of all locks: [0, 50] and [10, 40] together leave [10, 40].
    float lo = -kEdge;
    float hi = kEdge;
    if (!m_cameraLocks.empty())
    {
        // With locks present the starting range is made far wider, so that the locks alone decide,
        // even those beyond kEdge.
        lo = -kEdge * 1000.0f;
        hi = kEdge * 1000.0f;
        for (const auto& [handle, lock] : m_cameraLocks)
        {
            lo = std::max(lo, lock.first);
            hi = std::min(hi, lock.second);
        }
        // Locks that do not overlap leave no valid place, so the camera stays where it is.
        if (lo >= hi)
        {
            return;
        }
    }
    const float left = m_settings != nullptr ? m_settings->leftMargin : 4.5f;
    const float right = m_settings != nullptr ? m_settings->rightMargin : 4.0f;
    // Only the edge that leads the movement is tested. With a lock ending at 40 and a right margin
    // of 4, the camera may move right from x 35 but not from 36, and it may still move left.
    if ((shift > 0.0f && hi > m_cameraPosition.x + right) ||
        (shift < 0.0f && lo < m_cameraPosition.x - left))
    {
        m_cameraPosition.x += shift;
    }
}

// Finds where the camera should be, then how close. The position comes from the first source that
// applies: the destination's anchor, the followed entity, or the players. Limits, zoom and pan are
// laid over that, and the smoothed camera gets the outcome as its goal.
void Simulation::UpdateCamera(ObjectId scene, RenderBuffer& buffer, float aspect)
{
    const GlobalSettingsTemplate& s = GetSettingsOrDefaults();
    const float skew = m_camera->GetSkew();
    float zoomMultiplier = 1.0f;
    bool limits = true;
    bool playerCase = false;
    // The bounds start inside out, so the first player found replaces them all, and minX <= maxX
    // later tells that there was a player at all.
    float minX = kEdge;
    float maxX = -kEdge;
    float minY = kEdge;
    float maxY = -kEdge;
    float minZ = kEdge;
    float maxZ = -kEdge;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    if (m_destination->GetCameraAnchor(anchorX, anchorY))
    {
        m_cameraPosition.x = anchorX;
        m_cameraPosition.y = anchorY;
    }
    else if (m_followId != 0)
    {
        if (const Entity* followed = m_entityManager->FindEntity(m_followId))
        {
            // The offset is how far right of the camera's centre the followed entity stands.
            m_cameraPosition.x = followed->GetPosition().x - m_followOffset;
        }
        else
        {
            // The followed entity is gone. The camera holds still for this step, without limits or
            // a new active range, and goes back to the players on the next.
            m_followId = 0;
            m_followOffset = 0.0f;
            limits = false;
        }
    }
    else
    {
        playerCase = true;
        for (const uint16_t id : m_entityManager->GetPlayerIds())
        {
            const Entity* player = m_entityManager->FindEntity(id);
            if (player == nullptr)
            {
                continue;
            }
            const Vector3& p = player->GetPosition();
            // Depth leans a point sideways on screen, so the player's x is compared where it
            // appears, not where it stands.
            minX = std::min(minX, p.x + skew * p.y);
            maxX = std::max(maxX, p.x + skew * p.y);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
        if (minX <= maxX)
        {
            // Two zones around the camera: players move freely between the inner margins, o to the
            // left and t to the right, while u and s.rightMargin mark the edges of the view.
            const float o = s.innerLeftMargin;
            const float t = s.innerRightMargin;
            const float u = s.leftMargin;
            const float v = u + s.rightMargin;
            const float spread = maxX - minX;
            // The players are too far apart for the inner zone. The leftmost is placed between the
            // inner and outer left margin in proportion to how far the spread has grown towards
            // the full view.
            if (spread > o + t)
            {
                const float span = v - (o + t);
                // With o = t = 2, u = 4.5 and a right margin of 4, v is 8.5 and span 4.5. A spread
                // of 6.25 gives 2.25 x 2.5 / 4.5 = 1.25, so the camera belongs 3.25 right of the
                // leftmost player, and the rightmost stands 3 right of it, halfway between 2 and
                // 4.
                const float wanted =
                    span > 0.0f ? (std::min(spread, v) - (o + t)) * (u - o) / span : 0.0f;
                // The bracket is how far the leftmost player is past the inner left margin now;
                // the shift is what turns that into the wanted distance.
                MoveWithinLocks(wanted - (m_cameraPosition.x - o - minX));
            }
            else
            {
                // How far the players stick out of the inner zone on each side. As their spread
                // fits the zone, at most one of the two is above zero. With the camera at 10, o =
                // 2 and a player at 7, a is 1 and the camera goes to 9.
                const float a = std::max(m_cameraPosition.x - o - minX, 0.0f);
                const float b = std::max(maxX - (m_cameraPosition.x + t), 0.0f);
                if (a > 0.0f)
                {
                    MoveWithinLocks(-a);
                }
                else if (b > 0.0f)
                {
                    MoveWithinLocks(b);
                }
            }
        }
    }
    if (limits)
    {
        // The limits hold for the view's edges, not its centre. The right one is applied last and
        // wins where the level is narrower than the view.
        if (m_cameraPosition.x - s.leftMargin < m_leftLimit)
        {
            m_cameraPosition.x = m_leftLimit + s.leftMargin;
        }
        if (m_cameraPosition.x + s.rightMargin > m_rightLimit)
        {
            m_cameraPosition.x -= m_cameraPosition.x + s.rightMargin - m_rightLimit;
        }
        // Entities get the part of the view that lies within the limits. This has to come after
        // the clamping above.
        m_entityManager->SetActiveRange(std::max(m_leftLimit, m_cameraPosition.x - s.leftMargin),
                                        std::min(m_rightLimit, m_cameraPosition.x + s.rightMargin),
                                        skew);
        if (playerCase && minX <= maxX)
        {
            // Depth and height follow the middle of the players, scaled down or up by the
            // settings' factors. An anchor or a followed entity leaves the height alone.
            if (maxY >= minY)
            {
                m_cameraPosition.y = (minY + maxY) * 0.5f * s.depthFactor;
            }
            if (maxZ >= minZ)
            {
                m_cameraPosition.z = (minZ + maxZ) * 0.5f * s.heightFactor;
            }
            const float l = m_cameraPosition.x - s.leftMargin;
            const float r = m_cameraPosition.x + s.rightMargin;
            // Half the smaller gap between an outermost player and the view's edge, held to 0..1.
            // Gaps of 3 and 1 give 0.5, and with a zoom-in factor of 1.2 the multiplier becomes
            // 0.5 x 1.2 + 0.5 = 1.1. The closer a player is to the edge, the less the zoom-in
            // counts.
            const float inner = std::clamp(
                std::min(std::max(r - maxX, 0.0f), std::max(minX - l, 0.0f)) * 0.5f, 0.0f, 1.0f);
            zoomMultiplier = inner * s.zoomInFactor + (1.0f - inner);
        }
    }
    m_entityManager->SetCameraLimits(m_leftLimit, m_rightLimit);

    // The floor keeps a settings rate near zero from freezing the easing of zoom and height.
    const float zoomRate = std::max(s.zoomRate, GlobalSettingsTemplate::kMinZoomRate);
    // Closes the share zoomRate x kStep of the gap each step, so a change of zoom in the
    // destination is never a jump. The requested zoom is held to 0.5..2 first.
    m_zoomFactor +=
        (std::clamp(m_destination->GetCameraZoom(), 0.5f, 2.0f) - m_zoomFactor) * zoomRate * kStep;
    m_extraHeight += (m_destination->GetCameraHeight() - m_extraHeight) * zoomRate * kStep;
    // The host moves the weight at an even rate. A client has no rate, only the weight from the
    // host's last block, and eases towards that to hide the gaps between blocks.
    if (IsHost())
    {
        m_panWeight = std::clamp(m_panWeight + m_panRate, 0.0f, 1.0f);
    }
    else
    {
        m_panWeight += (m_panWeightTarget - m_panWeight) * kPanEasing;
    }
    // Mixes the ordinary zoom with the pan's. At weight 0.25, an ordinary zoom of 1 and a pan zoom
    // of 2 give 1.25.
    const float zoom =
        (1.0f - m_panWeight) * (m_zoomFactor * zoomMultiplier) + m_panZoom * m_panWeight;
    Vector3 goal(m_cameraPosition.x, m_cameraPosition.y + s.heightOffset,
                 m_cameraPosition.z + 0.75f + m_extraHeight);
    // The same weight carries the goal from the ordinary place (0) to the pan's target (1).
    goal = goal + (m_panTarget - goal) * m_panWeight;
    m_camera->SetDesiredTarget(goal);
    const float safeAspect = aspect > 0.0f ? aspect : 1.0f;
    const float safeZoom = zoom > 0.0f ? zoom : 1.0f;
    // As in Begin, with the zoom as a further divisor: zoom 2 halves the distance.
    m_camera->SetDesiredDistance((s.viewWidth * 0.5f) /
                                 (std::tan(s.fieldOfView * 0.5f) * safeAspect * safeZoom));
    // Taken from the goal, pan included, and not from the smoothed camera that is still on its way
    // there.
    m_viewRightEdge = goal.x + s.viewWidth * 0.5f;
    m_camera->SetAspect(safeAspect);
    m_camera->Update(scene, buffer);
    const float width = m_destination->GetLevelWidthInChunks() * 2.0f;
    // The share of the level behind the camera, counting two units to a chunk. In a level of 20
    // chunks, a shifted x of 10 gives 10 / 40 = 0.25. A level without width has progress 0.
    m_progress = width > 0.0f
                     ? std::clamp((m_destination->GetXOriginShift() + m_cameraPosition.x) / width,
                                  0.0f, 1.0f)
                     : 0.0f;
}

// An id of 0 means no following. On a client the choice lasts only until the host's next block,
// which brings the host's own.
void Simulation::SetCameraFollowEntity(uint16_t id, float xOffset)
{
    m_followId = id;
    m_followOffset = xOffset;
}

void Simulation::ClearCameraFollowEntity()
{
    m_followId = 0;
    m_followOffset = 0.0f;
}

// Returns the handle that RemoveCameraLock needs, or 0 on a client, where nothing is added because
// the locks come from the host.
int32_t Simulation::AddCameraLock(float left, float right)
{
    if (!IsHost())
    {
        return 0;
    }
    const int32_t handle = ++m_lastCameraLockHandle;
    m_cameraLocks[handle] = {left, right};
    return handle;
}

void Simulation::RemoveCameraLock(int32_t handle)
{
    // A client's locks are keyed by their place in the host's block, not by handles given out
    // here, so erasing by handle there could hit the wrong lock.
    if (IsHost())
    {
        m_cameraLocks.erase(handle);
    }
}

// Side 1 is left and side 2 is right; other values change nothing here and read as 0 in
// GetCameraBound.
void Simulation::SetCameraBound(float x, int32_t side)
{
    if (side == 1)
    {
        m_leftLimit = x;
    }
    else if (side == 2)
    {
        m_rightLimit = x;
    }
}

float Simulation::GetCameraBound(int32_t side) const
{
    return side == 1 ? m_leftLimit : (side == 2 ? m_rightLimit : 0.0f);
}

// Only sets the course; UpdateCamera then raises the weight on the host step by step. The pan
// stays in force until EndCameraPan.
void Simulation::StartCameraPan(const Vector3& position, float zoom, float duration, bool cinematic)
{
    // The weight gained per step, so that it goes from 0 to 1 in `duration` seconds. Zero or less
    // gives 1, which completes the pan in a single step.
    m_panRate = duration > 0.0f ? std::clamp(kStep / duration, -1.0f, 1.0f) : 1.0f;
    const float heightOffset = m_settings != nullptr ? m_settings->heightOffset : 3.0f;
    // The depth comes from the camera's present place and not from `position`, whose y is ignored.
    m_panTarget = Vector3(position.x, m_cameraPosition.y + heightOffset, position.z);
    m_panZoom = zoom;
    m_cinematic = cinematic;
}

void Simulation::EndCameraPan(float duration)
{
    // The weight runs back down at this rate. Target and zoom are left as they are, since the view
    // is still mixed with them until the weight reaches 0.
    m_panRate = duration > 0.0f ? -std::clamp(kStep / duration, -1.0f, 1.0f) : -1.0f;
    m_cinematic = false;
}

void Simulation::SnapCamera()
{
    if (m_camera)
    {
        m_camera->Snap();
    }
}

float Simulation::GetCameraSkew() const
{
    // Before Begin there is no camera to ask, so the settings answer.
    return m_camera ? m_camera->GetSkew() : (m_settings != nullptr ? m_settings->cameraSkew : 0.0f);
}

// Turns a world point into interface units, on a screen 1080 high and 1080 x aspect wide with y
// running down. Without a camera the result is a default vector.
Vector2 Simulation::ProjectToUI(const Vector3& point) const
{
    if (!m_camera)
    {
        return Vector2();
    }
    // The camera's view already leans x by the skew, so the point goes in as
    // it stands; it is projected once, with its height.
    const Camera& record = m_camera->GetRecord();
    const Vector4 clip =
        TransformVector4(Vector4(point.x, point.y, point.z, 1.0f), record.GetViewProjection());
    // A point in the camera's own plane has no place on the screen, and the divisions below would
    // fail.
    if (clip.w == 0.0f)
    {
        return Vector2();
    }
    constexpr float kUIHeight = 1080.0f;
    // Clip x and y run from -1 to 1 with y up. The centre (0, 0) at an aspect of 16:9 becomes
    // (960, 540).
    return Vector2((clip.x / clip.w * 0.5f + 0.5f) * record.GetViewportAspect() * kUIHeight,
                   (1.0f - (clip.y / clip.w * 0.5f + 0.5f)) * kUIHeight);
}

// ---- Entities and level ----

Entity* Simulation::GetEntity(uint16_t id) const
{
    return m_entityManager->FindEntity(id);
}

EntityExtension* Simulation::GetEntityExtension(uint16_t id, int32_t type) const
{
    return m_entityManager->FindEntityExtension(id, type);
}

const EntityExtensionTemplate* Simulation::GetEntityExtensionTemplate(uint16_t id,
                                                                      int32_t type) const
{
    return m_entityManager->GetEntityExtensionTemplate(id, type);
}

bool Simulation::SpawnEntity(uint16_t& outId, const EntityTemplate* entityTemplate,
                             const Vector3& position)
{
    return m_entityManager->SpawnEntity(outId, entityTemplate, position);
}

bool Simulation::SpawnEntityGet(uint16_t& outId, const EntityTemplate* entityTemplate,
                                const Vector3& position, Entity*& outEntity)
{
    return m_entityManager->SpawnEntity(outId, entityTemplate, position, &outEntity);
}

void Simulation::RemoveEntity(uint16_t id)
{
    m_entityManager->RemoveEntity(id);
}

// Takes a shared entity away on all peers at the host's word; on a client, or for an entity of
// another replication mode, it does nothing. With a session the entity is still here on return:
// the host removes its own copy in HandleMessage, when the broadcast comes back.
void Simulation::RemoveSharedEntity(uint16_t id)
{
    const Entity* entity = GetEntity(id);
    if (!IsHost() || entity == nullptr || entity->GetTemplate() == nullptr ||
        entity->GetTemplate()->GetReplicationMode() != ReplicationMode::Shared)
    {
        return;
    }
    if (m_session == nullptr)
    {
        // No session: this machine is the only one, and the broadcast would
        // only have come back here to remove it.
        m_entityManager->RemoveEntityNow(id);
        return;
    }
    m_session->BroadcastMessage(
        std::make_shared<HostSimulationRemoveSharedEntity>(m_simulationId, id), 0);
}

bool Simulation::ReplaceEntity(uint16_t id, const EntityTemplate* entityTemplate, bool keepPools)
{
    return m_entityManager->ReplaceLocalEntity(id, entityTemplate, keepPools);
}

bool Simulation::ReplaceEntityGet(uint16_t id, const EntityTemplate* entityTemplate, bool keepPools,
                                  Entity*& outEntity)
{
    return m_entityManager->ReplaceLocalEntity(id, entityTemplate, keepPools, &outEntity);
}

void Simulation::FindEntitiesInRange(float x0, float x1, std::vector<Entity*>& out) const
{
    m_entityManager->FindEntitiesInRange(x0, x1, out);
}

void Simulation::FindEntitiesInLane(int32_t lane, float x0, float x1,
                                    std::vector<Entity*>& out) const
{
    m_entityManager->FindEntitiesInLane(lane, x0, x1, out);
}

void Simulation::FindEntitiesInLaneBox(int32_t lane, float x0, float x1, float z0, float z1,
                                       std::vector<Entity*>& out) const
{
    m_entityManager->FindEntitiesInLaneBox(lane, x0, x1, z0, z1, out);
}

void Simulation::FindEntitiesWithExtension(int32_t type, std::vector<Entity*>& out) const
{
    m_entityManager->FindEntitiesWithExtension(type, out);
}

const std::vector<uint16_t>& Simulation::GetPlayerEntityIds() const
{
    return m_entityManager->GetPlayerIds();
}

void Simulation::GetThreatSummary(int32_t& class1, int32_t& class2, int32_t& class3,
                                  float& class3HealthFraction) const
{
    m_entityManager->GetThreatSummary(class1, class2, class3, class3HealthFraction);
}

const GlobalSettingsTemplate& Simulation::GetSettingsOrDefaults() const
{
    return GlobalSettingsTemplate::OrDefaults(m_settings);
}

// Fills a graph owned by the caller, who can use the same one again since it is cleared first. The
// segments must be added before Build, which applies the margin and the camera's skew.
void Simulation::BuildNavGraph(const Entity& mover, float margin, float targetX, NavGraph& graph)
{
    graph.Clear();
    m_entityManager->AddNavSegments(graph, mover, targetX);
    graph.Build(margin, GetCameraSkew());
}

// An id whose entity no longer exists counts as a dead player, and so does an empty list.
bool Simulation::IsAnyPlayerAlive() const
{
    for (const uint16_t id : m_entityManager->GetPlayerIds())
    {
        const Entity* player = GetEntity(id);
        if (player != nullptr && !player->IsDead())
        {
            return true;
        }
    }
    return false;
}

float Simulation::GetChunkXOrZero(int32_t chunk) const
{
    float x = 0.0f;
    return GetChunkX(chunk, x) ? x : 0.0f;
}

Vector3 Simulation::ChunkToWorld(const Vector3& local, int32_t chunk) const
{
    return ::ChunkToWorld(this, local, chunk);
}

// The level spawns the entities its chunks place while it is being built,
// before it is the simulation's destination; what they ask of it meanwhile
// has the answers of a level that has not begun (the same on every peer).
Vector3 Simulation::GetChunkVelocity(int32_t chunk) const
{
    Vector3 velocity;
    return m_destination && m_destination->GetChunkVelocity(chunk, velocity) ? velocity : Vector3();
}

uint32_t Simulation::GetDestinationSeed() const
{
    // Seed 0 is the answer while the destination is still being built.
    return m_destination ? m_destination->GetSeed() : 0u;
}

bool Simulation::IsDestinationComplete() const
{
    return m_destination && m_destination->IsCompleted();
}

LaneFloor& Simulation::GetLanes()
{
    return m_entityManager->GetLaneFloor();
}

float Simulation::GetFallDamage() const
{
    return m_destination->GetFallDamage();
}

int32_t Simulation::GetDifficulty() const
{
    return m_voyage.GetDifficulty();
}

bool Simulation::IsRespawnAllowed() const
{
    // Either the level allows it or a stone found in the latest Update does.
    return m_destination->AllowsRespawn() || m_respawnByStone;
}

bool Simulation::IsBusy() const
{
    return m_cinematic || m_attackPatterns->IsBlocking();
}

int32_t Simulation::GetActivePlayerCount() const
{
    // Without a listener there is nobody to count, and one player is assumed.
    return m_listener != nullptr ? m_listener->CountLivingPlayers() : 1;
}

void Simulation::GetDebugText(std::string& text) const
{
    if (IsRespawnAllowed())
    {
        text += "Respawn Allowed\n";
    }
    m_entityManager->GetDebugText(text);
    m_destination->GetDebugText(text);
}

// Spends one key and shows the message over the actor. The two are independent: the key is spent
// even if the entity has gone, and the message appears even if there was no key to take.
void Simulation::OnKeyUsed(uint16_t actorId)
{
    // Without a key named (no lockable target ever came), nothing is taken:
    // consumable 0 is no key.
    if (m_listener != nullptr && m_keyConsumable != 0)
    {
        m_listener->UseConsumable(actorId, m_keyConsumable, 1);
    }
    const Entity* entity = GetEntity(actorId);
    if (entity == nullptr)
    {
        return;
    }
    const Localization* localization = Localization::Instance();
    const char* text = localization != nullptr ? localization->GetString(kKeyUsedString) : "";
    const auto* shape = GetBodyShape(*entity);
    const float height = shape != nullptr ? shape->GetBodyHeight() : 0.0f;
    Vector3 at = entity->GetPosition();
    // Three quarters up the body: a height of 2 puts the text 1.5 above the entity's z. Without a
    // body it starts at the entity's position.
    at.z += 0.75f * height;
    m_floatingTexts->AddDrift(text != nullptr ? text : "", MatrixTranslationVector(at),
                              kKeyTextSize, Color(1.0f, 1.0f, 1.0f, 1.0f));
}

// ---- Network events and messages ----

bool Simulation::IsOwnPlayer(uint16_t actorId, uint8_t client) const
{
    // A client may act only through an entity that is a player and belongs to it. The host uses
    // this to refuse requests made in the name of somebody else's player.
    const auto& players = m_entityManager->GetPlayerIds();
    const Entity* actor = GetEntity(actorId);
    return actor != nullptr && actor->GetOwner() == client &&
           std::find(players.begin(), players.end(), actorId) != players.end();
}

// Returns true only for a message in this simulation's range. The join, leave and blob events
// return false even though they are noted here, so the caller can offer them to others too.
bool Simulation::HandleEvent(const NetEvent& event)
{
    switch (event.type)
    {
    case NetEventType::ClientJoined:
        // Client ids can come back: without this, a new peer with the id of one that left would
        // never be read.
        m_departedPeers.erase(event.clientId);
        return false;
    case NetEventType::ClientLeft:
        m_departedPeers.insert(event.clientId);
        // Queued so that the next SyncEntities takes the peer's entities over. That needs the
        // scene and the buffer, which are not at hand here.
        m_pendingEntityPeers.insert(event.clientId);
        m_pendingEventPeers.insert(event.clientId);
        m_areaAttacks->RemovePeer(event.clientId);
        m_attackPatterns->RemovePeer(event.clientId);
        m_spawnGroups->ForgetPeer(event.clientId);
        return false;
    case NetEventType::BlobChanged:
        // The blob is not read now. Several changes within a step collapse into one entry, and the
        // sync reads the newest block.
        if (event.blobId == kEntityBlob)
        {
            m_pendingEntityPeers.insert(event.clientId);
        }
        else if (event.blobId == kEventBlob)
        {
            m_pendingEventPeers.insert(event.clientId);
        }
        return false;
    case NetEventType::MessageReceived:
        if (!event.message)
        {
            return false;
        }
        {
            const uint8_t type = event.message->GetTypeId();
            // The message types handled here form one run of ids, with ClientAwardKill the one
            // exception inside it. A new type has to lie in the run to get through.
            if (type < HostSimulationRemoveSharedEntity::kTypeId ||
                type > HostSimulationUseKey::kTypeId || type == ClientAwardKill::kTypeId)
            {
                return false;
            }
        }
        // Counts as handled even when HandleMessage drops it, for instance because it belongs to
        // another simulation.
        HandleMessage(event);
        return true;
    default:
        return false;
    }
}

// Messages named Host are obeyed only from the host client, and those named Client are requests
// that only the host answers. The casts rely on the type id that the switch has just matched.
void Simulation::HandleMessage(const NetEvent& event)
{
    const NetMessage& message = *event.message;
    const uint8_t client = event.clientId;
    const bool fromHost = client == kHostClient;
    switch (message.GetTypeId())
    {
    case HostSimulationRemoveSharedEntity::kTypeId:
    {
        const auto& m = static_cast<const HostSimulationRemoveSharedEntity&>(message);
        if (!fromHost || m.GetContextId() != m_simulationId)
        {
            break;
        }
        // Gone here already or not, a block sent before the word that comes
        // after it does not bring it back.
        m_entityManager->GetReplication().NotePutAway(m.GetEntityId());
        const Entity* entity = GetEntity(m.GetEntityId());
        // The id may by now belong to an entity of another kind, so the replication mode is
        // checked here as well as at the sender.
        if (entity != nullptr && entity->GetTemplate() != nullptr &&
            entity->GetTemplate()->GetReplicationMode() == ReplicationMode::Shared)
        {
            CensusActedOn(event);
            m_entityManager->RemoveEntityNow(m.GetEntityId());
        }
        break;
    }
    case HostSimulationPickedUp::kTypeId:
    {
        const auto& m = static_cast<const HostSimulationPickedUp&>(message);
        // The host's own copy: it paid its share as it decided the pickup.
        if (!fromHost || m.GetContextId() != m_simulationId || event.loopedBack)
        {
            break;
        }
        const auto* pickup = dynamic_cast<const EntityTemplate*>(
            m_loader.FindTemplate(TemplateType::Entity, m.GetItemTemplateId()));
        const auto* hooks = FindTemplateHooks<PickupTemplateHooks>(pickup, kPickupType);
        // The pickup entity itself is not needed: its template carries the effect, so this works
        // even where the entity has already gone.
        if (hooks != nullptr)
        {
            CensusActedOn(event);
            hooks->ApplyPickup(*this, *pickup, m.GetPickerEntityId());
        }
        break;
    }
    case ClientSimulationContextActivate::kTypeId:
    {
        const auto& m = static_cast<const ClientSimulationContextActivate&>(message);
        if (!IsHost() || m.GetContextId() != m_simulationId ||
            !IsOwnPlayer(m.GetActivatorEntityId(), client) || m_session == nullptr)
        {
            break;
        }
        auto* target = FindHooks<ContextTargetHooks>(GetEntity(m.GetTargetEntityId()),
                                                     ExtensionType::ContextTarget);
        // The host judges the request but does not act on it here. It broadcasts, and each peer,
        // the host included, queues the activation when the broadcast arrives, so all go by the
        // same decision.
        if (target != nullptr && target->CanActivate(m.GetActivatorEntityId()))
        {
            CensusActedOn(event);
            m_session->BroadcastMessage(
                std::make_shared<HostSimulationContextActivate>(
                    m_simulationId, m.GetTargetEntityId(), m.GetActivatorEntityId()),
                0);
        }
        break;
    }
    case HostSimulationContextActivate::kTypeId:
    {
        const auto& m = static_cast<const HostSimulationContextActivate&>(message);
        if (!fromHost || m.GetContextId() != m_simulationId)
        {
            break;
        }
        auto* target = FindHooks<ContextTargetHooks>(GetEntity(m.GetTargetEntityId()),
                                                     ExtensionType::ContextTarget);
        if (target != nullptr)
        {
            CensusActedOn(event);
            // CanActivate is not asked again: the host has decided, and a second opinion from a
            // peer's slightly different state could split the peers.
            target->QueueActivation(m.GetActivatorEntityId());
        }
        break;
    }
    case ClientSimulationContextUnlock::kTypeId:
    {
        const auto& m = static_cast<const ClientSimulationContextUnlock&>(message);
        const uint16_t actor = m.GetKeyEntityId();
        if (!IsHost() || m.GetContextId() != m_simulationId || !IsOwnPlayer(actor, client) ||
            m_session == nullptr)
        {
            break;
        }
        Entity* targetEntity = GetEntity(m.GetTargetEntityId());
        auto* target = FindHooks<ContextTargetHooks>(targetEntity, ExtensionType::ContextTarget);
        // The host opens only locks on entities it owns itself, and only while they are still
        // locked, so a repeated request does not cost a second key.
        if (target == nullptr || !targetEntity->IsLocallyOwned() || !target->IsLocked())
        {
            break;
        }
        // Without a listener or a known key consumable the count is 0, and the request is refused.
        const int32_t keys = m_listener != nullptr && m_keyConsumable != 0
                                 ? m_listener->GetConsumableCount(actor, m_keyConsumable)
                                 : 0;
        // The unlock is tried only with a key in hand, and the word to spend it is sent only once
        // the unlock has succeeded. The key is taken on the machine of the client that asked.
        if (keys >= 1 && target->Unlock(actor))
        {
            CensusActedOn(event);
            m_session->SendMessage(client, std::make_shared<HostSimulationUseKey>(actor), 0);
        }
        break;
    }
    case HostSimulationUseKey::kTypeId:
    {
        // Only a key of this machine's own player is spent.
        const uint16_t actor = static_cast<const HostSimulationUseKey&>(message).GetKeyEntityId();
        const Entity* player = GetEntity(actor);
        if (fromHost && player != nullptr && player->IsLocallyOwned())
        {
            CensusActedOn(event);
            OnKeyUsed(actor);
        }
        break;
    }
    default:
        break;
    }
}

// ---- The per-step exchange ----

void Simulation::WriteHostPart(BitStreamWriter& writer)
{
    // ReadEntityState reads these fields back in the same order and widths, so the two must change
    // together. The alignment after the destination's state has its counterpart there too.
    m_destination->WriteState(writer);
    writer.AlignToByte();
    // The flag tells the reader whether an id and an offset follow, which saves their bits when
    // nothing is followed.
    writer.WriteBool(m_followId != 0);
    if (m_followId != 0)
    {
        WriteEntityId(writer, m_followId);
        WriteQuantized(writer, m_followOffset, kFollowOffsetRange);
    }
    // With five locks, three are written and clients do not learn of the other two. The count goes
    // first, and the loop below must write exactly that many pairs.
    const int32_t locks = std::min(static_cast<int32_t>(m_cameraLocks.size()), kMaxSentLocks);
    writer.WriteUInt(static_cast<uint32_t>(locks), kLockCountBits);
    int32_t written = 0;
    for (const auto& [handle, lock] : m_cameraLocks)
    {
        if (written++ >= locks)
        {
            break;
        }
        WriteWorldX(writer, lock.first);
        WriteWorldX(writer, lock.second);
    }
    WriteWorldX(writer, m_leftLimit);
    WriteWorldX(writer, m_rightLimit);
    writer.WriteBool(m_cinematic);
    // The weight is sent but not the rate: a client eases towards each weight it receives.
    WriteQuantized(writer, m_panWeight, kPanWeightRange);
    WriteWorldPosition(writer, m_panTarget);
    WriteQuantized(writer, m_panZoom, kPanZoomRange);
    m_targetAssignment->Write(writer);
}

// The simulation id comes first, so a reader can drop a block of another simulation before reading
// further. Clients write nothing else here.
void Simulation::WriteEntityState(BitStreamWriter& writer)
{
    WriteContextId(writer, m_simulationId);
    if (IsHost())
    {
        WriteHostPart(writer);
    }
    // Pushes the last bits into the stream, since the caller takes the stream's length for its
    // budget.
    writer.Flush();
}

// Publishes this machine's entity block, then reads the blocks of the peers noted since the last
// step. The block is written even without a session; it is then simply not sent.
void Simulation::SyncEntities(ObjectId scene, RenderBuffer& buffer)
{
    // Kept between calls to avoid allocating each step, so its length and position are reset
    // below.
    static MemoryStream stream(PacketBuffer::kCapacity);
    static PacketBuffer blob;
    {
        const ObservedBlockWrite observed(m_blockWriteObserver);
        stream.SetLength(0);
        stream.SetPosition(0);
        {
            BitStreamWriter writer(stream);
            WriteEntityState(writer);
            // What the host part has used is taken off the records' share: after 120 bytes, 880
            // are left. The total stays near the same size however much the host has to say.
            const int32_t budget = kEntityBudget - stream.GetLength();
            const float left = m_settings != nullptr ? m_settings->leftMargin : 4.5f;
            const float right = m_settings != nullptr ? m_settings->rightMargin : 4.0f;
            m_entityManager->WriteReplication(writer, budget, GetLocalClientId(),
                                              m_cameraPosition.x - left - kReplicationMargin,
                                              m_cameraPosition.x + right + kReplicationMargin);
            writer.Flush();
        }
        if (m_session != nullptr)
        {
            // The budget should keep the block below this size. If it is cut all the same, the
            // reader runs out of data and discards the whole block.
            const int32_t length = std::min(stream.GetLength(), BlobsManager::kMaxBlobSize);
            if (length < stream.GetLength())
            {
                Log(kLogInfo, kLogNetwork, "Entity block of %d bytes cut to %d", stream.GetLength(),
                    length);
            }
            blob.length = length;
            std::copy(stream.GetBuffer(), stream.GetBuffer() + length, blob.data.begin());
            m_session->UpdateBlob(kEntityBlob, blob, 0.0f);
        }
    }
    if (m_session != nullptr)
    {
        // A peer that left is taken over, and its last block is not read
        // again even where the session still holds it. A peer still here
        // whose first block has not come has nothing here to take over: it
        // keeps whatever it has for when its block comes.
        for (const uint8_t client : m_pendingEntityPeers)
        {
            // Tested before GetBlob, so a peer that left is taken over and never read.
            if (m_departedPeers.contains(client))
            {
                m_entityManager->TakeOverPeer(scene, buffer, m_camera.get(), client);
            }
            else if (m_session->GetBlob(client, kEntityBlob, blob))
            {
                ReadEntityState(scene, buffer, blob.data.data(), blob.length, client);
            }
        }
    }
    // A peer whose blob could not be had is dropped as well; its next BlobChanged event queues it
    // again.
    m_pendingEntityPeers.clear();
}

// Reads one peer's block in two stages: everything is parsed first, and only a block that read
// through to its end is applied. Returns false, with the camera and the entities unchanged, for a
// block that is empty, too long, this machine's own, of another simulation or damaged.
bool Simulation::ReadEntityState(ObjectId scene, RenderBuffer& buffer, const uint8_t* data,
                                 int32_t length, uint8_t client)
{
    if (data == nullptr || length <= 0 || length > PacketBuffer::kCapacity ||
        client == GetLocalClientId())
    {
        return false;
    }
    MemoryStream stream(data, length);
    BitStreamReader reader(stream);
    if (ReadUInt16(reader) != m_simulationId || reader.Failed())
    {
        return false;
    }
    HostPart host;
    // Only the host writes a host part, so for other peers the records follow directly after the
    // simulation id.
    const bool hasHostPart = client == kHostClient && !IsHost();
    // Receives the target assignment as read, so that a damaged block does not touch the real one.
    // It is never updated, which is why it can do without a simulation.
    static EnemyTargetAssignment scratchAssignment(nullptr);
    if (hasHostPart)
    {
        // Read but not yet in force: ApplyReadState below puts it into effect once the records
        // have proved whole.
        m_destination->ReadState(reader);
        reader.AlignToByte();
        if (reader.ReadBool())
        {
            host.followId = ReadEntityId(reader);
            host.followOffset = ReadQuantized(reader, kFollowOffsetRange);
        }
        const uint32_t locks = reader.ReadUInt32(kLockCountBits);
        for (uint32_t i = 0; i < locks; ++i)
        {
            const float left = ReadWorldX(reader);
            const float right = ReadWorldX(reader);
            host.locks.emplace_back(left, right);
        }
        host.leftLimit = ReadWorldX(reader);
        host.rightLimit = ReadWorldX(reader);
        host.cinematic = reader.ReadBool();
        host.panWeight = ReadQuantized(reader, kPanWeightRange);
        host.panTarget = ReadWorldPosition(reader);
        host.panZoom = ReadQuantized(reader, kPanZoomRange);
        scratchAssignment.Read(reader);
    }
    else if (client == kHostClient && IsHost())
    {
        // Two hosts cannot be; such a block is not trusted.
        return false;
    }
    reader.AlignToByte();
    static std::vector<EntityReplication::RecordSpan> records;
    // The records' bytes, copied out of the block; never reallocated while
    // the spans point into it (a block holds fewer bytes than this).
    static std::vector<uint8_t> recordBytes(PacketBuffer::kCapacity);
    records.clear();
    const uint32_t count = reader.ReadUInt32(EntityReplication::kRecordCountBits);
    // A failure in the host part is caught here too, before any of it has been applied.
    bool damaged = reader.Failed();
    int32_t used = 0;
    for (uint32_t i = 0; i < count && !damaged; ++i)
    {
        reader.AlignToByte();
        const int32_t recordLength =
            static_cast<int32_t>(reader.ReadUInt32(EntityReplication::kRecordLengthBits));
        // Checked before the copy, since the length comes from the block and could otherwise carry
        // the write past the end of recordBytes.
        if (reader.Failed() || used + recordLength > PacketBuffer::kCapacity)
        {
            damaged = true;
            break;
        }
        reader.ReadBytes(recordBytes.data() + used, recordLength);
        if (reader.Failed())
        {
            damaged = true;
            break;
        }
        // The span points into recordBytes, so it is good until the next call overwrites the
        // buffer.
        records.push_back({recordBytes.data() + used, recordLength});
        used += recordLength;
    }
    uint32_t heldBack = 0;
    // Pass limits how often one client's damage is logged and hands back how many were held back.
    // Such blocks can arrive every step.
    if (damaged && m_damagedBlockLog.Pass(client, m_frame, heldBack))
    {
        Log(kLogAlways, kLogNetwork,
            "Entity block from client %u is damaged (%d bytes); discarded (%u more not logged)",
            static_cast<unsigned>(client), length, heldBack);
    }
    if (damaged)
    {
        return false;
    }
    if (hasHostPart)
    {
        m_followId = host.followId;
        m_followOffset = host.followOffset;
        // Replaced as a whole, so locks the host has dropped vanish here too. The keys are just
        // positions in the block.
        m_cameraLocks.clear();
        for (size_t i = 0; i < host.locks.size(); ++i)
        {
            m_cameraLocks[static_cast<int32_t>(i)] = host.locks[i];
        }
        m_leftLimit = host.leftLimit;
        m_rightLimit = host.rightLimit;
        m_cinematic = host.cinematic;
        // The weight becomes a target to ease towards, while the limits, pan target and pan zoom
        // take hold at once.
        m_panWeightTarget = host.panWeight;
        m_panTarget = host.panTarget;
        m_panZoom = host.panZoom;
        m_targetAssignment->ReadFrom(scratchAssignment);
        m_destination->ApplyReadState();
    }
    // Comes after the host part, so the records are taken in with the host's level state already
    // current.
    m_entityManager->ReadReplication(scene, buffer, m_camera.get(), records, client);
    return true;
}

// Three sections after the simulation id: area attacks, attack patterns, spawn groups.
// ReadEventState depends on that order.
void Simulation::WriteEventState(BitStreamWriter& writer)
{
    WriteContextId(writer, m_simulationId);
    m_areaAttacks->Write(writer);
    m_attackPatterns->Write(writer);
    m_spawnGroups->Write(writer);
    writer.Flush();
}

// The age of a peer's news in frames of 1/60 second, from the round trip in seconds, rounded to
// the nearest. For 0.11 s it is 6.6 + 0.499 = 7.099, cut to 7.
int32_t Simulation::GetHistoryFramesFor(uint8_t client) const
{
    const float rtt = m_session != nullptr ? m_session->GetRoundTripTime(client) : 0.0f;
    // Written as a negation so that a value that is not a number also ends up here.
    if (!(rtt > 0.0f))
    {
        return 0;
    }
    const float frames = std::trunc(rtt * 60.0f + 0.499f);
    // One second is the most, so a stalled connection cannot ask for an unbounded look back.
    return static_cast<int32_t>(std::clamp(frames, 0.0f, 60.0f));
}

// The counterpart of ReadEntityState for started events, in the same two stages: all three
// sections are read before any is applied, so a damaged block starts nothing.
bool Simulation::ReadEventState(const uint8_t* data, int32_t length, uint8_t client)
{
    if (data == nullptr || length <= 0 || length > PacketBuffer::kCapacity ||
        client == GetLocalClientId())
    {
        return false;
    }
    MemoryStream stream(data, length);
    BitStreamReader reader(stream);
    if (ReadUInt16(reader) != m_simulationId || reader.Failed())
    {
        return false;
    }
    static AreaAttackBlock attacks;
    static SpawnGroupBlock groups;
    if (!AreaAttackManager::ReadBlock(reader, *this, attacks))
    {
        return false;
    }
    // Read only sets the client's patterns aside; they take effect with ApplyRead below, and a
    // failure before that leaves them unapplied.
    m_attackPatterns->Read(reader, client);
    if (reader.Failed() || !SpawnGroupSet::ReadBlock(reader, *this, groups))
    {
        uint32_t heldBack = 0;
        if (m_damagedEventBlockLog.Pass(client, m_frame, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "Start-event block from client %u is damaged; discarded (%u such start-event "
                "blocks not logged)",
                static_cast<unsigned>(client), heldBack);
        }
        return false;
    }
    // The frames are passed as a negative offset: for a peer 7 frames away the attacks are applied
    // with -7, as having begun in the past.
    m_areaAttacks->ApplyBlock(attacks, client, -GetHistoryFramesFor(client));
    m_attackPatterns->ApplyRead(client);
    m_spawnGroups->ApplyBlock(groups, client);
    return true;
}

// Does for started events what SyncEntities does for entities, through a blob of its own.
void Simulation::SyncEvents()
{
    static MemoryStream stream(PacketBuffer::kCapacity);
    static PacketBuffer blob;
    {
        const ObservedBlockWrite observed(m_blockWriteObserver);
        stream.SetLength(0);
        stream.SetPosition(0);
        {
            BitStreamWriter writer(stream);
            WriteEventState(writer);
        }
        if (m_session != nullptr)
        {
            const int32_t length = std::min(stream.GetLength(), BlobsManager::kMaxBlobSize);
            blob.length = length;
            std::copy(stream.GetBuffer(), stream.GetBuffer() + length, blob.data.begin());
            m_session->UpdateBlob(kEventBlob, blob, 0.0f);
        }
    }
    if (m_session != nullptr)
    {
        for (const uint8_t client : m_pendingEventPeers)
        {
            // A peer that left needs nothing here: HandleEvent has already removed its attacks,
            // patterns and groups, and reading its last block would bring them back.
            if (!m_departedPeers.contains(client) && m_session->GetBlob(client, kEventBlob, blob))
            {
                ReadEventState(blob.data.data(), blob.length, client);
            }
        }
    }
    m_pendingEventPeers.clear();
}
