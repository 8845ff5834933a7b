#pragma once
// The common base of the character states and the table of state ids.
//
// Every concrete state keeps its entity and the extensions it drives, taken
// once in its constructor (a missing one is null and the state skips what
// needs it). The blend of the request that entered the state is the blend
// time of the animation its OnSpawn starts. States hand over only through
// requests, which act on locally owned entities only: a remote copy sits in
// Ghost and shows what its owner sent. Main thread only.
#include <cstdint>
#include <memory>

#include "game/objects/EntityState.h"

class GameCamera;
class PhysicsExtension;
class PlayableCharacterHooks;
class VisualsExtension;

// The value of EntityState::GetId, sent in 6 bits in the entity net state.
// Ids 27-29, 31-38 and 41-44 belong to the interactive objects and the AI.
struct CharacterStateId
{
    enum : int32_t
    {
        Idle = 0,
        Fall = 1,
        Land = 2,
        Move = 3,
        Combo = 4,
        ChangeLane = 5,
        Hit = 6,
        HitBlock = 7,
        Death = 8,
        Ragdoll = 9,
        Wake = 11,
        Teleport = 12,
        KnockDown = 13,
        KnockDownGetUp = 14,
        Grab = 15,
        Stunned = 16,
        Stagger = 17,
        Frozen = 18,
        Mount = 19,
        SleepState = 20,
        RevivingPlayer = 21,
        Flee = 22,
        Held = 23,
        Grapple = 24,
        GrappleAttack = 25,
        GrappleSlam = 26,
        BatFly = 39,
        BatAttack = 40,
        PickedUp = 45,
        Ready = 46,
        Ghost = 62,
    };
};

// Animation play modes of the visuals extension.
struct AnimationMode
{
    enum : int32_t
    {
        Loop = 0,
        Once = 1,
    };
};

class CharacterState : public EntityState
{
public:
    explicit CharacterState(Entity* entity);

protected:
    // Plays on the visuals extension, when there is one.
    void PlayAnimation(uint32_t animation, int32_t mode, float blend);
    void PlayAnimation(uint32_t animation, int32_t mode)
    {
        PlayAnimation(animation, mode, GetParam());
    }
    void SetAnimationSpeed(float speed);
    void SetAnimationTime(float seconds);
    // Entity::RequestState: acts only on a locally owned entity.
    void Request(int32_t id, float blend = kDefaultParam);
    // Both ground velocities toward 0 by at most `rate` per second.
    void Decelerate(float rate);
    bool IsPlayer() const;
    bool IsOnGround() const;
    float MoveStickX() const;

    PhysicsExtension* m_physics;
    VisualsExtension* m_visuals;
};

// Builds a state that another character unit owns for the templates that
// register it (the character controller registers Ragdoll and Mount this
// way). Null when that unit has not registered it.
using CharacterStateCreator = std::unique_ptr<EntityState> (*)(Entity& entity);
void SetCharacterStateCreator(int32_t id, CharacterStateCreator creator);
CharacterStateCreator GetCharacterStateCreator(int32_t id);
std::unique_ptr<EntityState> CreateCharacterState(int32_t id, Entity& entity);

// The factory of the states every entity gets from its constructor: Idle (0)
// and Ghost (62); null for any other id.
std::unique_ptr<EntityState> CreateCoreState(int32_t id, Entity& entity);
