#pragma once
// What the four bosses share, written once: health and damage factors set
// up by difficulty and player count, the steps of taking a hit, the phase
// that follows health, the puppets' animation requests and their network
// form, the intro trigger search, shadow decals, interpolated moves, and
// how boss attacks and patterns are started. Each boss keeps its own record,
// fight states and network layout and calls these.
//
// Only the peer that owns a boss runs its fight; the others smooth its
// replicated positions and mirror its requests. Every timer advances by the
// fixed step. Main thread only (the trigger list and the cached filename
// ids are shared by every boss of the process).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/objects/EntityExtension.h"
#include "render/ObjectId.h"

class AreaAttackDescription;
class BinaryReader;
class BitStreamReader;
class BitStreamWriter;
class Camera;
class CollisionHistoryWorld;
class DamageList;
class Entity;
class EntityEventHit;
class GameCamera;
class GameTemplate;
class ITemplateLoader;
class NetInputs;
class RenderBuffer;
class Simulation;
struct Color;

namespace boss
{

constexpr float kStep = 1.0f / 60.0f;
// Pool 1 is health, stat 1 its maximum; pools 20-24 scale damage kinds
// 10-14.
constexpr int32_t kHealthPool = 1;
constexpr int32_t kMaxHealthStat = 1;
constexpr int32_t kFirstFactorPool = 20;
constexpr int32_t kFactorCount = 5;
constexpr float kMaxHealthPool = 999.0f;
constexpr float kMaxFactor = 2.0f;
// Boss counts that size lists (minion slots) stay at or below this.
constexpr int32_t kMaxCount = 64;
// A boss fires this event of its entity when a part is hit.
constexpr int32_t kHitEvent = 6;
constexpr float kHitFlashBlend = 0.0f;
constexpr uint32_t kHitFlashMode = 3;
constexpr uint32_t kOverlayLayer = 1;

// Damage-kind factors of pools 20-24.
struct DamageFactors
{
    float values[kFactorCount] = {1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
};

// The animation a boss puppet should be playing.
struct BossAnimationState
{
    uint32_t hash = 0;
    uint8_t mode = 0;
    float blend = 0.0f;
    bool dirty = false;

    void Request(uint32_t animation, uint8_t playMode, float blendTime)
    {
        hash = animation;
        mode = playMode;
        blend = blendTime;
        dirty = true;
    }
    // A request equal to the current (hash, mode) is skipped; true when taken.
    bool RequestChanged(uint32_t animation, uint8_t playMode, float blendTime);
    // Sends a dirty request to the puppet (layer 0) and clears the flag; a
    // missing puppet keeps it pending.
    bool Send(ObjectId scene, RenderBuffer& buffer, ObjectId puppet);
    // Mode in 3 bits, hash in 32, blend in `blendBits` over [0, maxBlend].
    void Write(BitStreamWriter& writer, float maxBlend, int32_t blendBits = 4) const;
    // What Write reads (NetInputs.h).
    void AddNetInputs(NetInputs& inputs) const;
    // The owner's request: taken when it differs from the current (hash,
    // mode) or on the first read, whose blend is forced to 0; the first-read
    // flag is then cleared and the request marked dirty.
    void Read(BitStreamReader& reader, float maxBlend, int32_t blendBits, bool& firstRead);
};

// The registry's creator of a boss template: a default-built `Template`.
template <class Template> std::unique_ptr<EntityExtensionTemplate> CreateTemplate()
{
    return std::make_unique<Template>();
}

// Health set-up at construction: stat 1 and pool 1 (maximum 999) to the
// template health times the difficulty scale of the simulation's player
// count and voyage level; pools 20-24 (maximum 2) to the factors.
void SetUpHealth(Entity& entity, float templateHealth, const DamageFactors& factors);
// Pool 1 over stat 1 (`statDefault` without it), within [0, 1]; 0 when the
// maximum is 0 or less or the quotient is not a number.
float HealthFraction(const Entity& entity, float statDefault = 1.0f);
// Phase by quarters (0 above 0.75 ... 3 at or below 0.25), or by thirds for
// the yeti (0 above 0.66, 1 above 0.33, else 2).
int32_t PhaseByQuarters(float fraction);
int32_t PhaseByThirds(float fraction);
// Stores `next` in `phase`; true when it differs from what was there.
bool UpdatePhase(int32_t& phase, int32_t next);

// The damage steps of a hit: health before, the list applied on the owner
// (predicted elsewhere), and a floating number at `numberAt` when it fell.
// Returns the health after (predicted on other peers).
float TakeHit(Entity& entity, const EntityEventHit& hit, const Matrix& numberAt);

// While a boss shows its health bar: the listener's boss-health report.
void ReportHealth(Entity& entity, float fraction);

// Where the intro trigger search found something.
enum class IntroTrigger
{
    None,
    Start,
    Skip,
};
// Looks from x - range to x + range around the boss for the level-flow
// trigger entity (and, with `withSkip`, the skip trigger): the first match
// in the simulation's order wins.
IntroTrigger FindIntroTrigger(Entity& boss, float range, bool withSkip);

// A part's collision body in the simulation's collision history, with the
// boss as owner and `bodyId` as the hit tag; 0 without a simulation.
int32_t AddBody(Entity& entity, const Vector3& at, const Vector3& half, int32_t group,
                int32_t bodyId);
// Records where a body (handle 0 is none) stands this step.
void RecordBody(Entity& entity, int32_t handle, const Vector3& at);
// Removes a body (handle 0 is none) and clears the handle.
void RemoveBody(Entity& entity, int32_t& handle);
// The collision history of the boss's simulation; null without one.
CollisionHistoryWorld* HistoryOf(Entity& entity);

// Among the living players, the one that is both nearer in depth and in
// reach than every one before it (starting from `maxDepth` and `maxReach`)
// from `from`: its position with y at its lane's depth (`laneSpacing` per
// lane). The zero vector when none qualifies or there is no simulation.
Vector3 PlayerTarget(Entity& boss, const Vector3& from, float maxDepth, float maxReach,
                     float laneSpacing);

// The boss's main transform at `position`: a puppet standing there, facing
// the camera (`view` may be null).
Matrix VisualTransformAt(const Entity& entity, const GameCamera* view, const Vector3& position);
// The translation row.
Vector3 PositionOf(const Matrix& transform);
void SetPosition(Matrix& transform, const Vector3& position);
// Linear move: a to b by t clamped to [0, 1].
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
// 0.5 - cos(pi t) / 2 with t clamped to [0, 1].
float Ease(float t);

// The entity's two colour records (its event player's colour and fade).
void EntityColours(const Entity& entity, Color& tint, Color& fade);
// A hit flash: the animation once on the overlay layer.
void HitFlash(ObjectId scene, RenderBuffer& buffer, ObjectId puppet, uint32_t animation);
// The skin of a phase: "Phase1" ... "Phase4".
uint32_t PhaseSkin(int32_t phase);

// A shadow decal under a part, while `visible`: spawned once, then placed
// on the floor under the part's x and lane, along the floor's slope;
// removed when not visible. `decal` is the part's handle.
void UpdateShadow(Entity& entity, ObjectId scene, RenderBuffer& buffer, ObjectId& decal,
                  bool visible, const Vector3& at, float width, float height);
void RemoveObject(ObjectId& id);
// Removes a puppet (an invalid id is none) and clears its id.
void RemovePuppet(ObjectId scene, RenderBuffer& buffer, ObjectId& puppet);

// Starts a boss attack volume through the area attacks, replicated to the
// peers, with the boss as attacker; `side` is the attacking side (the boss
// template's kind, the yeti hands 1).
void StartAreaAttack(Entity& entity, const AreaAttackDescription& description,
                     const Vector3& position, bool facing, int32_t side);
// Starts the pattern's "Idle" timeline at `position` for the boss; null
// starts nothing.
void StartPattern(Entity& entity, const GameTemplate* pattern, const Vector3& position, bool facing,
                  int32_t side);
// The template kind of the boss entity.
int32_t OwnerKind(const Entity& entity);

// The floor height under a point (its lane and x; -10 without floor), and
// with the floor's normal.
float FloorHeight(Entity& entity, const Vector3& at);
float FloorHeightAndNormal(Entity& entity, const Vector3& at, Vector3& normal);

// Reads a path and loads the attack pattern it names with the reading
// template, so that every peer holds it before any peer starts it. Null for
// none.
const GameTemplate* ReadPattern(BinaryReader& reader, ITemplateLoader& loader);
uint32_t ReadFileId(BinaryReader& reader);

// The health fraction in 10 bits (NaN and values outside [0, 1] clamped).
void WriteFraction(BitStreamWriter& writer, float fraction, int32_t bits = 10);
float ReadFraction(BitStreamReader& reader, int32_t bits = 10);
// What every boss's net state opens with: the phase (2 bits, clamped to
// 0-3), the health-report flag and, when it is set, the health fraction.
void WriteHealthState(BitStreamWriter& writer, int32_t phase, bool report, float fraction);
// What WriteHealthState reads (NetInputs.h).
void AddHealthInputs(NetInputs& inputs, int32_t phase, bool report, float fraction);
// The peer's side: the fraction is kept as it was while no report comes.
void ReadHealthState(BitStreamReader& reader, int32_t& phase, bool& report, float& fraction);

// A boss's health state read from a peer into copies of its own values: a
// record that ends early must leave the boss as it was, so the boss applies
// what was read only once the whole record has read without failing.
struct HealthStateReader
{
    HealthStateReader() = default;
    HealthStateReader(BitStreamReader& reader, int32_t phase, bool report, float fraction);
    void Apply(int32_t& phase, bool& report, float& fraction) const;

    int32_t phase = 0;
    bool report = false;
    float fraction = 1.0f;
};

} // namespace boss
