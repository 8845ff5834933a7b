/*
 * Free functions and small value types that keep a boss's health, animation, shadow, body and
 * network data in step with the simulation and renderer. Health goes from SetUpHealth into a stat
 * and pools, TakeHit lowers it, HealthFraction turns it into a fraction, and that fraction picks
 * the phase and feeds the health bar and the net state. An animation request waits behind a dirty
 * flag until Send finds a puppet, and Read raises the same flag for a request from the network.
 * Handles for decals, puppets and bodies belong to the caller; the functions here fill or clear
 * them. Where the entity has no simulation, they return a neutral result or do nothing.
 */
#include "game/enemies/BossCommon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Color.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/VisualTransform.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace boss
{

namespace
{
// Shared by Write and Read, which must agree on it. Three bits hold play modes 0 to 7.
constexpr int32_t kModeBits = 3;
// Radians, 60 degrees; used when the entity has no global settings.
constexpr float kDefaultViewAngle = 1.0471976f;
// Keeps the decal just off the floor, so the two surfaces do not lie at the same depth.
constexpr float kShadowLift = 0.01f;
constexpr float kPi = 3.14159265358979f;
constexpr const char* kTriggerPath = "DATA:ENTITIES\\LEVELFLOW\\BOSSTRIGGER.ENTITY";
constexpr const char* kSkipTriggerPath = "DATA:ENTITIES\\LEVELFLOW\\BOSSTRIGGERSKIP.ENTITY";
constexpr const char* kShadowPath = "DATA:TEXTURES\\SHADOWS\\SHADOW01.png";

// Zero means not looked up yet, so the path is resolved on the first call and the stored id is
// returned afterwards. Each id variable must stay paired with one path, because a later call with
// another path would still get the first one's id.
uint32_t CachedId(uint32_t& id, const char* path)
{
    if (id == 0)
    {
        id = FilenameIdOf(path);
    }
    return id;
}

// NaN fails the comparison and becomes 0, so callers can pass an unchecked quotient.
float Clamp01(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

// ---- Animation requests ----

bool BossAnimationState::RequestChanged(uint32_t animation, uint8_t playMode, float blendTime)
{
    // The blend time is not compared: asking again for the running animation with another blend
    // neither restarts it nor changes the stored blend.
    if (animation == hash && playMode == mode)
    {
        return false;
    }
    Request(animation, playMode, blendTime);
    return true;
}

bool BossAnimationState::Send(ObjectId scene, RenderBuffer& buffer, ObjectId puppet)
{
    if (!dirty || !puppet.IsValid())
    {
        return false;
    }
    buffer.PushSetPuppetAnimationMessage(scene, puppet, hash, mode, blend, 0);
    dirty = false;
    return true;
}

void BossAnimationState::Write(BitStreamWriter& writer, float maxBlend, int32_t blendBits) const
{
    writer.WriteUInt(mode, kModeBits);
    WriteAnimationHash(writer, hash);
    // A blend that is infinite or NaN has no place in the quantized range, so it is sent as 0.
    writer.WriteQuantizedFloat(std::isfinite(blend) ? blend : 0.0f, blendBits, 0.0f, maxBlend);
}

// Adds the same three fields as Write, so a field added there belongs here too.
void BossAnimationState::AddNetInputs(NetInputs& inputs) const
{
    inputs.Add(mode);
    inputs.Add(hash);
    inputs.Add(blend);
}

void BossAnimationState::Read(BitStreamReader& reader, float maxBlend, int32_t blendBits,
                              bool& firstRead)
{
    // All three fields are read before anything is decided, in the order Write puts them, so the
    // reader stands past the request even when it is ignored.
    const uint8_t readMode = static_cast<uint8_t>(reader.ReadUInt32(kModeBits));
    const uint32_t readHash = ReadAnimationHash(reader);
    const float readBlend = reader.ReadQuantizedFloat(blendBits, 0.0f, maxBlend);
    if (readHash == hash && readMode == mode && !firstRead)
    {
        return;
    }
    // On the first read there is no earlier animation to blend from, so the puppet goes straight
    // to the owner's.
    Request(readHash, readMode, firstRead ? 0.0f : readBlend);
    firstRead = false;
}

// ---- Health ----

void SetUpHealth(Entity& entity, float templateHealth, const DamageFactors& factors)
{
    Simulation* simulation = entity.GetSimulation();
    // Without a simulation the scale is that of one player at level 1.
    const int32_t players = simulation != nullptr ? simulation->GetActivePlayerCount() : 1;
    const int32_t level = simulation != nullptr ? simulation->GetDifficulty() : 1;
    const float health = templateHealth * GetDifficultyScale(players, level);
    entity.GetStats().Add(kMaxHealthStat, health);
    entity.GetPools().AddPool(kHealthPool, 0.0f, kMaxHealthPool, health);
    for (int32_t i = 0; i < kFactorCount; ++i)
    {
        // values[i] goes to pool 20 + i, so the default 0.0 at index 1 lands in pool 21.
        entity.GetPools().AddPool(kFirstFactorPool + i, 0.0f, kMaxFactor, factors.values[i]);
    }
}

float HealthFraction(const Entity& entity, float statDefault)
{
    const float maximum = entity.GetStats().Get(kMaxHealthStat, statDefault);
    // Written as a negation so that a NaN maximum is caught along with zero and negative ones,
    // before the division.
    if (!(maximum > 0.0f))
    {
        return 0.0f;
    }
    return Clamp01(entity.GetPools().Get(kHealthPool, 0.0f) / maximum);
}

int32_t PhaseByQuarters(float fraction)
{
    // The bounds belong to the lower side: exactly 0.75 is phase 1 and exactly 0.25 is phase 3.
    return fraction > 0.75f ? 0 : (fraction > 0.5f ? 1 : (fraction > 0.25f ? 2 : 3));
}

int32_t PhaseByThirds(float fraction)
{
    return fraction > 0.66f ? 0 : (fraction > 0.33f ? 1 : 2);
}

bool UpdatePhase(int32_t& phase, int32_t next)
{
    // Compared before the store; afterwards the two would be equal.
    const bool changed = next != phase;
    phase = next;
    return changed;
}

float TakeHit(Entity& entity, const EntityEventHit& hit, const Matrix& numberAt)
{
    const float before = entity.GetPools().Get(kHealthPool, 0.0f);
    float after = before;
    if (entity.IsLocallyOwned())
    {
        // The owner changes the pool itself, so health is read again afterwards to get what was
        // really lost.
        entity.ApplyDamageList(hit.damage);
        after = entity.GetPools().Get(kHealthPool, 0.0f);
    }
    else
    {
        // On other peers the result is only worked out from the damage list, and this function
        // leaves applying it to the owner.
        after = entity.ComputeDamage(kHealthPool, hit.damage);
    }
    if (before > after)
    {
        // Numbers are shown at ten times the health lost and cut to a whole number: a loss of 2.5
        // shows 25, a loss of 0.26 shows 2. An unchanged or raised health shows none.
        SpawnFloatingNumber(entity, static_cast<int32_t>((before - after) * 10.0f), 0.0f, numberAt,
                            hit.damage.critical);
    }
    return after;
}

void ReportHealth(Entity& entity, float fraction)
{
    Simulation* simulation = entity.GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    if (listener != nullptr)
    {
        // Reported as a value out of 100, so a fraction of 0.5 goes out as 50 of 100.
        listener->AddBossHealth(Clamp01(fraction) * 100.0f, 100.0f);
    }
}

// ---- Trigger ----

IntroTrigger FindIntroTrigger(Entity& boss, float range, bool withSkip)
{
    static uint32_t triggerId = 0;
    static uint32_t skipId = 0;
    // Kept between calls to reuse its storage, so it must be cleared before each search or old
    // entity pointers would be looked at again.
    static std::vector<Entity*> found;
    Simulation* simulation = boss.GetSimulation();
    if (simulation == nullptr)
    {
        return IntroTrigger::None;
    }
    const uint32_t trigger = CachedId(triggerId, kTriggerPath);
    const uint32_t skip = withSkip ? CachedId(skipId, kSkipTriggerPath) : 0;
    const float x = boss.GetPosition().x;
    found.clear();
    // The range covers x alone; depth and height play no part in the match.
    simulation->FindEntitiesInRange(x - range, x + range, found);
    for (const Entity* entity : found)
    {
        if (entity == nullptr || entity->GetTemplate() == nullptr)
        {
            continue;
        }
        const uint32_t id = entity->GetTemplate()->GetFilenameId();
        if (id == trigger)
        {
            return IntroTrigger::Start;
        }
        // The flag is tested again because skip is 0 without it, and an entity whose filename id
        // is 0 would otherwise match.
        if (withSkip && id == skip)
        {
            return IntroTrigger::Skip;
        }
    }
    return IntroTrigger::None;
}

// ---- Transforms and moves ----

Matrix VisualTransformAt(const Entity& entity, const GameCamera* view, const Vector3& position)
{
    const GlobalSettingsTemplate* settings = entity.GetGlobalSettings();
    const float viewAngle = settings != nullptr ? settings->cameraPitch : kDefaultViewAngle;
    Matrix out;
    ComputeVisualTransform(out, view != nullptr ? &view->GetRecord() : nullptr, position,
                           Vector3(0.0f, 0.0f, 1.0f), 1.0f, false, viewAngle, 0.0f, 0.0f);
    return out;
}

Vector3 PositionOf(const Matrix& transform)
{
    return Vector3(transform.m[12], transform.m[13], transform.m[14]);
}

// Overwrites the translation only, leaving the rotation and scale rows as they were.
void SetPosition(Matrix& transform, const Vector3& position)
{
    transform.m[12] = position.x;
    transform.m[13] = position.y;
    transform.m[14] = position.z;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    // The self-comparison is false only for NaN, which std::clamp would pass through; it becomes
    // 0, so the move stays at its start.
    const float s = t == t ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    return a * (1.0f - s) + b * s;
}

float Ease(float t)
{
    const float s = t == t ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    // Starts and ends with zero speed: t = 0.25 gives about 0.146, 0.5 gives 0.5 and 1 gives 1.
    return 0.5f - std::cos(kPi * s) * 0.5f;
}

void EntityColours(const Entity& entity, Color& tint, Color& fade)
{
    // The cast is there to reach the event player from a const entity; the colours are only read.
    const ColorFadeMixer& mixer =
        const_cast<Entity&>(entity).GetEventPlayer().GetMixers().GetColorFade();
    tint = mixer.GetColor();
    fade = mixer.GetFade();
}

void HitFlash(ObjectId scene, RenderBuffer& buffer, ObjectId puppet, uint32_t animation)
{
    if (puppet.IsValid())
    {
        // Goes to the overlay layer directly, past BossAnimationState, so the request on layer 0
        // and its dirty flag are untouched.
        buffer.PushSetPuppetAnimationMessage(scene, puppet, animation, kHitFlashMode,
                                             kHitFlashBlend, kOverlayLayer);
    }
}

uint32_t PhaseSkin(int32_t phase)
{
    static constexpr uint32_t kSkins[4] = {ConstHashName("Phase1"), ConstHashName("Phase2"),
                                           ConstHashName("Phase3"), ConstHashName("Phase4")};
    // The index is one below the number in the name: phase 2 gives "Phase3". Values outside 0 to 3
    // take the nearest end.
    return kSkins[std::clamp(phase, 0, 3)];
}

// ---- Shadows ----

float FloorHeightAndNormal(Entity& entity, const Vector3& at, Vector3& normal)
{
    // Set before the early return, so the caller gets a usable upward normal even without a
    // simulation.
    normal = Vector3(0.0f, 0.0f, 1.0f);
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return LaneFloor::kNoFloorHeight;
    }
    float height = LaneFloor::kNoFloorHeight;
    simulation->GetLanes().FloorHeightAndNormal(Entity::LaneFromPosition(at), at.x, height, normal);
    return height;
}

float FloorHeight(Entity& entity, const Vector3& at)
{
    Vector3 normal;
    return FloorHeightAndNormal(entity, at, normal);
}

void UpdateShadow(Entity& entity, ObjectId scene, RenderBuffer& buffer, ObjectId& decal,
                  bool visible, const Vector3& at, float width, float height)
{
    static uint32_t shadowId = 0;
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!visible)
    {
        if (decal.IsValid())
        {
            buffer.PushRemoveSprite3DMessage(scene, decal);
            // Clearing the handle lets the next visible call spawn a new decal and keeps the
            // removal from being sent twice.
            decal = ObjectId();
        }
        return;
    }
    Vector3 normal;
    const float floor = FloorHeightAndNormal(entity, at, normal);
    // The part's own height is not used, so the shadow stays on the floor while the part rises.
    // Without a floor the height is -10 and the decal goes to -9.99.
    Matrix transform = MatrixTranslation(at.x, at.y, floor + kShadowLift);
    // Crossing the depth axis with the normal gives the direction along the floor: a flat floor's
    // (0, 0, 1) yields (1, 0, 0), and a slope's (-0.6, 0, 0.8) yields (0.8, 0, 0.6), which climbs
    // with x.
    SetMatrixRow(transform, 0, NormalizeVector3(Cross3(Vector3(0.0f, 1.0f, 0.0f), normal)));
    if (!decal.IsValid())
    {
        decal = buffer.PushSpawnSprite3DMessage(scene, CachedId(shadowId, kShadowPath), transform,
                                                width, height, white);
    }
    buffer.PushUpdateSprite3DMessage(scene, decal, transform, width, height, white);
}

// Clears the handle and pushes no message to the renderer, unlike RemovePuppet.
void RemoveObject(ObjectId& id)
{
    id = ObjectId();
}

void RemovePuppet(ObjectId scene, RenderBuffer& buffer, ObjectId& puppet)
{
    if (puppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, puppet);
        puppet = ObjectId();
    }
}

// ---- Collision bodies ----

CollisionHistoryWorld* HistoryOf(Entity& entity)
{
    Simulation* simulation = entity.GetSimulation();
    return simulation != nullptr ? &simulation->GetCollisionHistory() : nullptr;
}

int32_t AddBody(Entity& entity, const Vector3& at, const Vector3& half, int32_t group,
                int32_t bodyId)
{
    CollisionHistoryWorld* history = HistoryOf(entity);
    // A returned 0 can be stored as it is, since RecordBody and RemoveBody both skip that handle.
    return history != nullptr ? history->AddBody(at, half, group, &entity, bodyId) : 0;
}

void RecordBody(Entity& entity, int32_t handle, const Vector3& at)
{
    if (CollisionHistoryWorld* history = HistoryOf(entity); history != nullptr && handle != 0)
    {
        history->RecordPosition(handle, at, KeepsCollisionHistory(entity));
    }
}

void RemoveBody(Entity& entity, int32_t& handle)
{
    if (CollisionHistoryWorld* history = HistoryOf(entity); history != nullptr && handle != 0)
    {
        history->RemoveBody(handle);
    }
    // Cleared even when there is no simulation, so removing again does nothing.
    handle = 0;
}

// ---- Targets ----

Vector3 PlayerTarget(Entity& boss, const Vector3& from, float maxDepth, float maxReach,
                     float laneSpacing)
{
    Vector3 target;
    Simulation* simulation = boss.GetSimulation();
    if (simulation == nullptr)
    {
        return target;
    }
    float bestDepth = maxDepth;
    float bestReach = maxReach;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(id);
        if (player == nullptr || player->IsDead())
        {
            continue;
        }
        const float depth = std::fabs(player->GetPosition().y - from.y);
        const float reach = std::fabs(player->GetPosition().x - from.x);
        // Both distances must shrink, so the order of the players matters. After one at depth 2
        // and reach 5, another at depth 1 and reach 6 is passed over, and so is one that ties on
        // either distance.
        if (depth < bestDepth && reach < bestReach)
        {
            bestDepth = depth;
            bestReach = reach;
            target = player->GetPosition();
            // Aims at the lane rather than the player's exact depth: lane 2 with a spacing of 1.5
            // gives y = 3.
            target.y = static_cast<float>(player->GetLane()) * laneSpacing;
        }
    }
    return target;
}

// ---- Attacks ----

int32_t OwnerKind(const Entity& entity)
{
    return entity.GetTemplate() != nullptr ? entity.GetTemplate()->GetKind() : 0;
}

void StartAreaAttack(Entity& entity, const AreaAttackDescription& description,
                     const Vector3& position, bool facing, int32_t side)
{
    if (Simulation* simulation = entity.GetSimulation())
    {
        simulation->GetAreaAttacks().SpawnAreaAttack(description, position, facing, entity.GetId(),
                                                     entity.GetId(), side, false);
    }
}

void StartPattern(Entity& entity, const GameTemplate* pattern, const Vector3& position, bool facing,
                  int32_t side)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr || pattern == nullptr)
    {
        return;
    }
    simulation->GetAttackPatterns().StartAttackPattern(pattern, kAnimIdle, position, facing,
                                                       entity.GetId(), side);
}

// ---- Records ----

uint32_t ReadFileId(BinaryReader& reader)
{
    uint32_t id = 0;
    return ReadFilenameId(id, reader);
}

const GameTemplate* ReadPattern(BinaryReader& reader, ITemplateLoader& loader)
{
    // The id is read in every case, so the record stays aligned; 0 stands for no pattern and is
    // not passed to the loader.
    const uint32_t id = ReadFileId(reader);
    return id != 0 ? loader.GetTemplate(TemplateType::AttackPattern, id) : nullptr;
}

void WriteFraction(BitStreamWriter& writer, float fraction, int32_t bits)
{
    writer.WriteQuantizedFloat(Clamp01(fraction), bits, 0.0f, 1.0f);
}

float ReadFraction(BitStreamReader& reader, int32_t bits)
{
    return reader.ReadQuantizedFloat(bits, 0.0f, 1.0f);
}

void WriteHealthState(BitStreamWriter& writer, int32_t phase, bool report, float fraction)
{
    // Clamped first because two bits cannot hold a phase outside 0 to 3.
    writer.WriteUInt(static_cast<uint32_t>(std::clamp(phase, 0, 3)), 2);
    writer.WriteBool(report);
    // The flag goes ahead of the fraction so that the reader knows whether the fraction follows.
    if (report)
    {
        WriteFraction(writer, fraction);
    }
}

void AddHealthInputs(NetInputs& inputs, int32_t phase, bool report, float fraction)
{
    inputs.Add(phase);
    inputs.Add(report);
    // Follows the condition in WriteHealthState: while nothing is reported the fraction is not
    // sent, so its changes do not count as input.
    if (report)
    {
        inputs.Add(fraction);
    }
}

void ReadHealthState(BitStreamReader& reader, int32_t& phase, bool& report, float& fraction)
{
    phase = static_cast<int32_t>(reader.ReadUInt32(2));
    report = reader.ReadBool();
    if (report)
    {
        fraction = ReadFraction(reader);
    }
}

HealthStateReader::HealthStateReader(BitStreamReader& reader, int32_t phase, bool report,
                                     float fraction)
    : phase(phase), report(report), fraction(fraction)
{
    // The members start as the boss's current values, so an unreported fraction keeps the old one.
    // The parameters hide the members here; without this-> the read would fill the parameters and
    // be lost.
    ReadHealthState(reader, this->phase, this->report, this->fraction);
}

// Overwrites all three values without any check, so the caller must first know that the whole
// record was read.
void HealthStateReader::Apply(int32_t& phaseOut, bool& reportOut, float& fractionOut) const
{
    phaseOut = phase;
    reportOut = report;
    fractionOut = fraction;
}

} // namespace boss
