#pragma once
// How a placed chunk moves, on the host only (clients follow the chunk
// records): it stays put, travels once to the right until it docks at the
// next floor, shuttles back and forth, or sinks under the players and rises
// again. A behaviour keeps a position and a velocity; the chunk reads them
// every step, adds the floating on the floor plane and replicates the
// result. Everything moves by the fixed step of 1/60 s.
//
// A behaviour that waits (travel once, sinking) starts when its activator
// entity (a MovingChunkActivatorHooks of type 105) has been activated, or,
// without one, when every present player (or any one, by the template)
// stands on the chunk's floor. Main thread only.
#include <cstdint>
#include <memory>

#include "core/Vector.h"

class Chunk;
class ChunkTemplate;
struct SimulationContext;

class MovingChunkBehaviour
{
public:
    static constexpr float kStep = 1.0f / 60.0f;
    // Times at or below this count as this where they divide.
    static constexpr float kMinTime = 0.1f;
    // A braking chunk never crawls slower, so it always arrives.
    static constexpr float kMinCrawlSpeed = 0.01f;

    explicit MovingChunkBehaviour(float startX) : m_position(startX, 0.0f, 0.0f) {}
    virtual ~MovingChunkBehaviour() = default;
    MovingChunkBehaviour(const MovingChunkBehaviour&) = delete;
    MovingChunkBehaviour& operator=(const MovingChunkBehaviour&) = delete;

    // The x range to travel (start, end); only the travelling kinds use it.
    virtual void SetRange(float /*startX*/, float /*endX*/) {}
    // One step; sets `signal` when the chunk's arrival event is due.
    virtual void Update(SimulationContext& context, Chunk& chunk, bool& signal) = 0;
    // The floor carries what stands on it (no lane changes from it).
    virtual bool IsDriving() const { return false; }
    virtual bool IsMoving() const { return false; }
    virtual bool IsFinished() const { return false; }
    // False while a player stands at the activator; else true unless moving
    // or finished.
    bool WantsIndicator() const;
    // Whether a waiting behaviour may start (see the file comment); also
    // refreshes whether a player stands at the activator.
    bool CanStart(SimulationContext& context, Chunk& chunk);

    const Vector3& GetPosition() const { return m_position; }
    const Vector3& GetVelocity() const { return m_velocity; }
    // The horizontal speed.
    float GetSpeed() const { return m_velocity.x; }
    // 0 for none.
    uint16_t GetActivator() const { return m_activator; }
    void SetActivator(uint16_t id) { m_activator = id; }
    bool IsPlayerAtActivator() const { return m_playerAtActivator; }

protected:
    Vector3 m_position;
    Vector3 m_velocity;

private:
    uint16_t m_activator = 0;
    bool m_playerAtActivator = false;
};

class MovingBehaviourNotMoving final : public MovingChunkBehaviour
{
public:
    using MovingChunkBehaviour::MovingChunkBehaviour;
    void Update(SimulationContext& /*context*/, Chunk& /*chunk*/, bool& /*signal*/) override {}
};

// Waits, accelerates, cruises at the maximum speed, signals as it starts to
// brake, brakes into the end of its range and stays there.
class MovingBehaviourRightOnce final : public MovingChunkBehaviour
{
public:
    enum State : int32_t
    {
        Waiting = 0,
        Accelerating = 1,
        Cruising = 2,
        Braking = 3,
        Arrived = 4,
    };

    // The template outlives the behaviour.
    MovingBehaviourRightOnce(const ChunkTemplate& chunkTemplate, float startX);
    void SetRange(float startX, float endX) override;
    void Update(SimulationContext& context, Chunk& chunk, bool& signal) override;
    bool IsDriving() const override { return m_state == Accelerating || m_state == Cruising; }
    bool IsMoving() const override
    {
        return m_state == Accelerating || m_state == Cruising || m_state == Braking;
    }
    bool IsFinished() const override { return m_state == Arrived; }

    int32_t GetState() const { return m_state; }
    float GetAcceleration() const { return m_acceleration; }
    float GetDeceleration() const { return m_deceleration; }
    float GetAccelerationEndX() const { return m_accelerationEndX; }
    float GetBrakingStartX() const { return m_brakingStartX; }

private:
    void Move(float acceleration);

    const ChunkTemplate& m_template;
    int32_t m_state = Waiting;
    float m_acceleration = 0.0f;
    float m_deceleration = 0.0f;
    float m_accelerationEndX = 0.0f;
    float m_brakingStartX = 0.0f;
    float m_startX = 0.0f;
    float m_endX = 0.0f;
};

// Shuttles between the ends of its range from the first update, whatever
// the players do.
class MovingBehaviourPingPong final : public MovingChunkBehaviour
{
public:
    enum State : int32_t
    {
        Accelerating = 0,
        Cruising = 1,
        Braking = 2,
    };

    MovingBehaviourPingPong(const ChunkTemplate& chunkTemplate, float startX);
    void SetRange(float startX, float endX) override;
    void Update(SimulationContext& context, Chunk& chunk, bool& signal) override;
    bool IsMoving() const override { return true; }

    int32_t GetState() const { return m_state; }
    // True while heading for the end of the range.
    bool IsHeadingToEnd() const { return m_towardsEnd; }

private:
    // One step at `acceleration`; a `crawl` other than 0 (braking: its sign
    // the way to the end braked for) is the least speed that way.
    void Move(float acceleration, float crawl = 0.0f);

    const ChunkTemplate& m_template;
    int32_t m_state = Accelerating;
    bool m_towardsEnd = true;
    float m_acceleration = 0.0f;
    float m_brakingDistance = 0.0f;
    float m_startX = 0.0f;
    float m_endX = 0.0f;
};

// Waits, lets the sink delay pass (and signals), sinks to kSunkDepth, waits
// the resurface delay (for good when it is 0 or less) and rises again.
class MovingBehaviourSinking final : public MovingChunkBehaviour
{
public:
    static constexpr float kSunkDepth = -8.0f;
    static constexpr float kRestHeight = 0.0f;

    enum State : int32_t
    {
        Waiting = 0,
        Delay = 1,
        Sinking = 2,
        Sunk = 3,
        Rising = 4,
    };

    MovingBehaviourSinking(const ChunkTemplate& chunkTemplate, float startX);
    void Update(SimulationContext& context, Chunk& chunk, bool& signal) override;
    bool IsMoving() const override { return m_state == Sinking; }

    int32_t GetState() const { return m_state; }
    float GetTimer() const { return m_timer; }

private:
    const ChunkTemplate& m_template;
    int32_t m_state = Waiting;
    float m_timer = 0.0f;
    float m_acceleration;
};

// The behaviour of the template's moving kind, or null for an unknown kind.
std::unique_ptr<MovingChunkBehaviour> CreateMovingChunkBehaviour(const ChunkTemplate& chunkTemplate,
                                                                 float startX);
