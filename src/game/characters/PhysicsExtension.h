#pragma once
// The body of an entity in the lane world (extension type 2): its velocity
// and acceleration, integrated once a step, kept on the floor of its depth
// lane, moved between lanes, registered in the collision history, bounced
// and landed, stopped at the camera edges, and respawned or removed when it
// falls below the kill height. States, the combo system and AI steer it only
// through velocities, accelerations toward target velocities, gravity
// factors and lane changes.
//
// The entity manager drives the step (PhysicsBodyStep); the extension's own
// Update only counts air time. Only the owner's copy runs the logic: a peer's
// copy mirrors the entity's position, snaps to the floor while the owner
// says it is grounded and eases its angle toward the received one.
//
// A body that pushes nobody and has lain still on its floor for
// kRestSteps steps, each leaving it exactly as the one before, sleeps: the
// step passes it by (no integration, no floor query, no history record)
// until something could move it. It wakes when anything steers it through
// the calls below (a velocity, an acceleration that changes something,
// gravity, a launch, a lane change, its motion factor, group or angle), when
// the entity is put somewhere else, when the floor of its lane changes
// (moved, reshaped, broken away) or when another peer takes it over. Since
// a resting step changes nothing, a sleeping body is where the steps would
// have left it. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/PhysicsBody.h"

class CollisionHistoryWorld;
class LaneFloor;
class Simulation;

class PhysicsExtensionTemplate : public EntityExtensionTemplate, public PhysicsBodyShape
{
public:
    static constexpr int32_t kVersion = 21;

    PhysicsExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // A body falls and lands: Fall and Land.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // Version byte 21 and the fields in record order; another version keeps
    // the defaults.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float GetHalfWidth() const override { return halfWidth; }
    float GetBodyHeight() const override { return bodyHeight; }

    float motionFactor = 1.0f;
    float gravityScale = 1.0f;
    float halfWidth = 1.0f;
    float bodyHeight = 1.5f;
    float halfDepth = 0.2f;
    bool snapsToLane = true;
    float bounce = 0.1f;
    bool noGravity = false;
    float laneOffset = 0.0f;
    float groundAcceleration = 50.0f;
    float groundFriction = 15.0f;
    float runSpeed = 3.0f;
    // Carried with the template; the body does not use it.
    float spareValue = 1.5f;
    bool keepInsideCameraView = true;
    bool keepInsideCameraLimits = true;
    int32_t collisionGroup = 1;
    float softLandingTime = 0.125f;
    float hardLandingTime = 0.5f;
    bool randomLaneOffset = false;
    bool tracksSafePoint = false;
    uint8_t rotationMode = 0;
    float rollRadius = 0.5f;
    bool stopsOnLanding = false;
};

class PhysicsExtension : public EntityExtension, public PhysicsBodyStep, public PhysicsBodyChunk
{
public:
    static constexpr float kGravity = -40.0f;
    static constexpr float kStep = 1.0f / 60.0f;
    // Floors more than this above the body are walls; bodies more than 0.1
    // above the floor are airborne.
    static constexpr float kStepHeight = 0.49f;
    static constexpr float kAirborneHeight = 0.1f;
    static constexpr float kMotionFactorPower = 0.6f;
    static constexpr float kMaxNetMotionFactor = 64.0f;
    static constexpr float kAngleSmoothing = 15.0f;
    // A lane change that moved less than this since the previous step is
    // stuck and turns back.
    static constexpr float kStuckDistance = 0.001f;
    // Unchanged steps in a row before a resting body sleeps.
    static constexpr int32_t kRestSteps = 12;

    PhysicsExtension(Entity* entity, const PhysicsExtensionTemplate* physicsTemplate);

    void OnActivate() override;
    void OnDeactivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    // A group outside 0..22 is ignored (the previous one stays).
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // PhysicsBodyStep.
    Entity* GetBodyEntity() const override { return GetEntity(); }
    // Whoever may change the state wakes the body.
    PhysicsBodyState& GetBodyState() override
    {
        Wake();
        return m_body;
    }
    PhysicsBodyState& GetStepState() override { return m_body; }
    const PhysicsBodyState& GetStepState() const override { return m_body; }
    float GetBodyHalfWidth() const override { return m_template->halfWidth; }
    float GetBodyHeightValue() const override { return m_template->bodyHeight; }
    bool KeepsInsideCameraView() const override;
    bool KeepsInsideCameraLimits() const override;
    void SetCameraEdge(int32_t edge) override { m_cameraEdge = edge; }
    void Integrate() override;
    void ClearContactFlags() override { m_body.contactFlags = 0; }
    // Locally owned bodies of groups 2 and 11 stay off lanes without floor.
    bool AvoidsFloorGaps() const override;
    void UpdateBounds() override;
    void ResolveFloorContact() override;
    int32_t GetBodyLane() const override;
    Vector3 GetBodyFloorNormal() const override { return m_floorNormal; }
    void SetBodyAngularSpeed(float speed) override
    {
        Wake();
        m_angularSpeed = speed;
    }
    // Sleeping: true and the step passes the body by; false (and awake) once
    // the entity stands elsewhere, the lane's floor changed or another peer
    // owns it.
    bool SleepsThisStep() override;
    bool IsAsleep() const { return m_asleep; }
    // Whether resting bodies may sleep at all (they do unless a test that
    // compares a run against one without sleeping says otherwise).
    static void SetSleepingForTesting(bool allowed) { s_sleepingAllowed = allowed; }
    // Back to the step at once; the rest count starts over.
    void Wake()
    {
        m_asleep = false;
        m_restSteps = 0;
    }

    // PhysicsBodyChunk: the chunk of the floor it stands on, -1 for none.
    int32_t GetCurrentChunk() const override { return m_floorOwner; }

    // Adds what would reach the target velocity in one step, each axis
    // clamped to [-limit, limit]; z untouched.
    void ApproachVelocity(float targetX, float targetY, float limit);
    void SetVelocity(const Vector3& velocity)
    {
        Wake();
        m_body.velocity = velocity;
    }
    void SetVelocityX(float vx)
    {
        Wake();
        m_body.velocity.x = vx;
    }
    void SetVelocityZ(float vz)
    {
        Wake();
        m_body.velocity.z = vz;
    }
    // 0 switches gravity off.
    void SetGravityFactor(float factor);
    // Leaves the ground so that the body is back at height 0 after t seconds.
    // False, changing nothing, for t of 0 or less.
    bool LaunchToward(const Vector3& target, float t);
    bool CanChangeLane(int32_t targetLane) const;
    bool TryChangeLane(int32_t targetLane, float duration);
    // A duration of 0 or less changes lane in one step.
    void StartLaneChange(int32_t targetLane, float duration);
    bool RespawnAtSafePoint();
    void RemoveCollisionBody();
    bool CollidesWith(const PhysicsExtension& other) const;

    const PhysicsExtensionTemplate& GetPhysicsTemplate() const { return *m_template; }
    const Vector3& GetVelocity() const { return m_body.velocity; }
    const Vector3& GetAcceleration() const { return m_acceleration; }
    const Vector3& GetFloorNormal() const { return m_floorNormal; }
    const Vector3& GetBodyPosition() const { return m_body.position; }
    bool IsOnGround() const { return m_onGround; }
    float GetAirTime() const { return m_airTime; }
    float GetLandingSpeed() const { return m_landingSpeed; }
    float GetGravity() const { return m_gravity; }
    float GetMotionFactor() const { return m_body.motionFactor; }
    void SetMotionFactor(float factor)
    {
        Wake();
        m_body.motionFactor = factor;
    }
    int32_t GetCollisionGroup() const { return m_body.collisionGroup; }
    // A group outside 0..22 is ignored.
    void SetCollisionGroup(int32_t group);
    bool IsChangingLane() const { return m_changingLane; }
    int32_t GetTargetLane() const { return m_targetLane; }
    int32_t GetCameraEdge() const { return m_cameraEdge; }
    uint8_t GetContactFlags() const { return m_body.contactFlags; }
    // A body that falls through the floor finds no floor under it (a dead
    // entity sinking out of the level).
    void SetFallsThroughFloor(bool falls)
    {
        Wake();
        m_fallsThroughFloor = falls;
    }
    bool FallsThroughFloor() const { return m_fallsThroughFloor; }
    // Whether the body keeps inside the camera view, its template's flag
    // until someone says otherwise (a mount ridden by a player does).
    void SetKeepsInsideCameraView(bool keep)
    {
        Wake();
        m_keepInsideView = keep;
    }
    bool IsEnabled() const { return m_body.enabled; }
    void SetEnabled(bool enabled)
    {
        Wake();
        m_body.enabled = enabled;
    }
    float GetAngle() const { return m_angle; }
    void SetAngle(float angle)
    {
        Wake();
        m_angle = angle;
    }
    float GetAngularSpeed() const { return m_angularSpeed; }
    void SetAngularSpeed(float speed)
    {
        Wake();
        m_angularSpeed = speed;
    }
    float GetLaneYOffset() const { return m_laneYOffset; }
    int32_t GetHistoryBody() const { return m_historyBody; }
    bool FollowsLane() const { return m_followsLane; }
    int32_t GetSafeLane() const { return m_safeLane; }

private:
    Simulation* Sim() const;
    LaneFloor* Lanes() const;
    CollisionHistoryWorld* History() const;
    float Skew() const;
    uint32_t Frame() const;
    // Keeps x from crossing the camera edge the body stands at.
    void ApplyCameraEdge(Vector3& position) const;
    void LaneMotion();
    bool KeepsHistory() const;
    // After a locally owned body's floor contact: counts the resting steps
    // and puts the body to sleep after kRestSteps of them.
    void CountRest(bool floorFound);

    // What a step may change of a body, and what it reads besides the floor:
    // two steps in a row that leave it all equal are a rest.
    struct RestState
    {
        Vector3 position;
        Vector3 velocity;
        Vector3 acceleration;
        Vector3 floorNormal;
        float motionFactor = 0.0f;
        float angle = 0.0f;
        float angularSpeed = 0.0f;
        float landingSpeed = 0.0f;
        int32_t floorOwner = -1;
        int32_t collisionGroup = 0;
        int32_t cameraEdge = 0;
        // The entity's lane and its floor's change count.
        int32_t lane = 0;
        uint32_t laneVersion = 0;
        uint8_t contactFlags = 0;
        bool followsLane = false;
        bool operator==(const RestState&) const = default;
    };

    const PhysicsExtensionTemplate* m_template;
    int32_t m_cameraEdge = 0;
    bool m_changingLane = false;
    int32_t m_targetLane = 0;
    Vector3 m_floorNormal{0.0f, 0.0f, 1.0f};
    PhysicsBodyState m_body;
    float m_laneChangeXRate = 0.0f;
    float m_laneChangeRate = 0.0f;
    uint32_t m_lastLaneChangeFrame = 0;
    int32_t m_historyBody = 0;
    float m_gravity = kGravity;
    Vector3 m_acceleration;
    bool m_onGround = false;
    float m_airTime = 0.0f;
    float m_landingSpeed = 0.0f;
    bool m_followsLane = true;
    float m_laneYOffset = 0.0f;
    int32_t m_safeLane = -1;
    int32_t m_safeSegment = -1;
    float m_safeX = 0.0f;
    int32_t m_floorOwner = -1;
    float m_angle = 0.0f;
    float m_angularSpeed = 0.0f;
    float m_receivedAngle = 0.0f;
    // What the last parse read of a peer's state (the motion factor as sent).
    struct ParsedNet
    {
        bool onGround = false;
        int32_t group = 0;
        float motionFactor = 0.0f;
        float angle = 0.0f;
    };
    ParsedNet m_parsed;
    float m_lastLaneChangeY = 0.0f;
    bool m_fallsThroughFloor = false;
    bool m_keepInsideView = true;
    // The acceleration the last integration used.
    Vector3 m_integratedAcceleration;
    RestState m_rest;
    int32_t m_restSteps = 0;
    bool m_asleep = false;
    static inline bool s_sleepingAllowed = true;
};

ExtensionTemplateCreator GetPhysicsExtensionTemplateCreator();
