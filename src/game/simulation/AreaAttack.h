#pragma once
// The moving damage volumes that every strike is made of. An area attack
// lays one hit box per depth lane it reaches and slides it along x from its
// position toward an end point; every entity whose collision-history body a
// box touches is hit at most once per pulse and receives an EntityEventHit
// carrying the description's damage list scaled by the attacker.
//
// Online, the attack starts on the peer that owns its owner entity; that peer
// keeps a start record for 60 steps and sends the newest 15 in blob 4, and
// the other peers replay the attack against their collision history rewound
// by the sender's round trip. A received record is acted on only when its
// attacker is an entity of the sender (or was, when it left a moment ago),
// its description is one this peer loaded, and its start counter is newer
// than the last one received from that peer (16-bit serial-number
// arithmetic). Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/StartCounters.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class EntityTemplate;
class EventPlayer;
class RenderBuffer;
class Simulation;
struct CollisionHit;

class AreaAttackObject;

// One lane of one pulse.
class AreaAttackSweepSegment
{
public:
    AreaAttackSweepSegment(Simulation* simulation, std::set<uint16_t>* hitSet,
                           const AreaAttackDescription& description, int32_t side,
                           uint16_t attackerId, uint8_t facing, int32_t lane, float start,
                           float end, float z, int32_t historyOffset);
    // True while the segment lives.
    bool Update(AreaAttackObject& attack);
    void UpdateEffects(AreaAttackObject& attack);

    float GetFront() const { return m_front; }
    float GetStart() const { return m_start; }
    float GetEnd() const { return m_end; }
    int32_t GetLane() const { return m_lane; }
    uint8_t GetFacing() const { return m_facing; }
    bool IsFinished() const { return m_finished != 0; }
    int32_t GetInstanceId() const { return m_instanceId; }

private:
    Simulation* m_simulation;
    std::set<uint16_t>* m_hitSet;
    int32_t m_side;
    uint16_t m_attackerId;
    uint8_t m_facing;
    int32_t m_lane;
    float m_previousFront;
    float m_front;
    float m_step;
    float m_start;
    float m_bottom;
    float m_end;
    float m_top;
    bool m_stopAtBlockers;
    int32_t m_maxHitsPerLane;
    int32_t m_trailEvent;
    float m_trailSpacing;
    float m_trailValue;
    int32_t m_loopEvent;
    float m_loopValue;
    int32_t m_hitCount = 0;
    float m_trailNext;
    int32_t m_instanceId;
    int32_t m_historyOffset;
    uint8_t m_finished = 0;
    uint8_t m_loopStarted = 0;
};

// What the owner entity gives an attack: template, position, floor normal
// and facing (from the start record on the peers that replay it).
struct AreaAttackOwner
{
    const EntityTemplate* entityTemplate = nullptr;
    Vector3 position;
    Vector3 floorNormal{0.0f, 0.0f, 1.0f};
    bool facingRight = true;
};

class AreaAttackObject
{
public:
    AreaAttackObject(Simulation* simulation, const AreaAttackDescription& description,
                     const Vector3& position, bool facingRight, uint16_t attackerId, int32_t side,
                     const AreaAttackOwner& owner);
    virtual ~AreaAttackObject();
    // True while the attack lives.
    virtual bool Update() = 0;
    // Queues the hit on the target; false, without effect, for a target that
    // is dead, or ragdolled when the attack does not hit ragdolls.
    bool HitEntity(const CollisionHit& hit, uint8_t facing);
    // Stops the attack's events and runs its player once more.
    void Finish(ObjectId scene, RenderBuffer& buffer);
    void AdvanceEvents(ObjectId scene, RenderBuffer& buffer);

    Simulation* GetSimulation() const { return m_simulation; }
    const AreaAttackDescription& GetDescription() const { return m_description; }
    EventPlayer* GetEventPlayer() const { return m_eventPlayer.get(); }
    const Matrix& GetEffectFrame() const { return m_effectFrame; }
    const Vector3& GetPosition() const { return m_position; }
    uint16_t GetAttackerId() const { return m_attackerId; }
    int32_t GetSide() const { return m_side; }
    bool IsFacingRight() const { return m_facingRight != 0; }

protected:
    Simulation* m_simulation;
    AreaAttackDescription m_description;
    Vector3 m_position;
    uint8_t m_facingRight;
    uint16_t m_attackerId;
    int32_t m_side;
    std::unique_ptr<EventPlayer> m_eventPlayer;
    Matrix m_ownerTransform;
    Matrix m_effectFrame;
};

class AreaAttackSweep : public AreaAttackObject
{
public:
    AreaAttackSweep(Simulation* simulation, const AreaAttackDescription& description,
                    const Vector3& position, bool facingRight, uint16_t attackerId, int32_t side,
                    const AreaAttackOwner& owner, int32_t historyOffset);
    bool Update() override;
    virtual void SpawnPulse(std::set<uint16_t>& hitSet) = 0;

    int32_t GetFirstLane() const { return m_firstLane; }
    int32_t GetLaneCount() const { return m_laneCount; }
    int32_t GetPulsesDone() const { return m_pulsesDone; }
    const std::vector<std::unique_ptr<AreaAttackSweepSegment>>& GetSegments() const
    {
        return m_segments;
    }

protected:
    // One lane's segment from the position toward `end`, cut at floor gaps
    // when the attack follows the floor; none without floor under the start.
    void AddSegment(std::set<uint16_t>& hitSet, int32_t lane, float end, uint8_t facing);

    float m_pulseTimer = 1000.0f;
    int32_t m_pulsesDone = 0;
    std::vector<std::unique_ptr<AreaAttackSweepSegment>> m_segments;
    std::vector<std::set<uint16_t>> m_hitSets;
    int32_t m_firstLane = 0;
    int32_t m_laneCount = 0;
    int32_t m_historyOffset = 0;
};

class AreaAttackSweepLinear : public AreaAttackSweep
{
public:
    using AreaAttackSweep::AreaAttackSweep;
    void SpawnPulse(std::set<uint16_t>& hitSet) override;
};

class AreaAttackSweepLineBothways : public AreaAttackSweep
{
public:
    using AreaAttackSweep::AreaAttackSweep;
    void SpawnPulse(std::set<uint16_t>& hitSet) override;
};

struct AreaAttackStartRecord
{
    uint32_t descriptionCrc = 0;
    Vector3 position;
    bool facingRight = true;
    uint16_t attackerId = 0;
    int32_t side = 0;
    const EntityTemplate* ownerTemplate = nullptr;
    // Written when the record names an owner template; kept as read, so
    // that a template this peer does not have still leaves the block in step.
    uint32_t ownerTemplateId = 0;
    Vector3 ownerPosition;
    Vector3 ownerFloorNormal{0.0f, 0.0f, 1.0f};
    bool ownerFacingRight = true;
    uint32_t startFrame = 0;
    // What Write puts on a stream from a byte boundary, kept by Encode once
    // the record is made, since the record goes out again on every step of
    // its life; 0 bits until then (or when it did not fit).
    static constexpr int32_t kEncodedCapacity = 64;
    std::array<uint8_t, kEncodedCapacity> encoded{};
    int32_t encodedBits = 0;

    void Write(BitStreamWriter& writer) const;
    void Encode();
    // The kept bits when Encode kept them, else Write. The writer stands on
    // a byte boundary.
    void WriteEncoded(BitStreamWriter& writer) const;
    // The owner template is looked up among the loaded templates only.
    void Read(BitStreamReader& reader, Simulation& simulation);
};

// One peer's area-attack share of blob 4, as read.
struct AreaAttackBlock
{
    uint16_t counter = 0;
    std::vector<AreaAttackStartRecord> records;
};

class AreaAttackManager
{
public:
    static constexpr int32_t kMaxSentRecords = 15;
    static constexpr uint32_t kRecordLifetime = 60;
    static constexpr int32_t kMaxHistoryFrames = 60;

    explicit AreaAttackManager(Simulation* simulation);
    ~AreaAttackManager();

    // ownerId names the entity whose template, position, floor normal and
    // ownership are used; attackerId the one credited with the hits.
    void SpawnAreaAttack(const AreaAttackDescription& description, const Vector3& position,
                         bool facingRight, uint16_t ownerId, uint16_t attackerId, int32_t side,
                         bool localOnly);
    void Update(ObjectId scene, RenderBuffer& buffer);
    void EndAll(ObjectId scene, RenderBuffer& buffer);
    void Write(BitStreamWriter& writer) const;
    // historyOffset is 0 or negative. Reads the block, then acts on it when
    // it read whole.
    void Read(BitStreamReader& reader, uint8_t peer, int32_t historyOffset);
    // Reads without acting; false when the block ran short.
    static bool ReadBlock(BitStreamReader& reader, Simulation& simulation, AreaAttackBlock& out);
    // Starts the records that are new to this peer and whose attacker the
    // sender owns, and remembers the sender's counter.
    void ApplyBlock(const AreaAttackBlock& block, uint8_t peer, int32_t historyOffset);
    void RemovePeer(uint8_t peer);
    void GetDebugText(std::string& text) const;

    int32_t GetLiveCount() const { return static_cast<int32_t>(m_live.size()); }
    const std::vector<std::unique_ptr<AreaAttackObject>>& GetLive() const { return m_live; }
    const std::vector<AreaAttackStartRecord>& GetStartRecords() const { return m_startRecords; }
    uint32_t GetStartCounter() const { return m_startCounter; }

private:
    void CreateAttack(const AreaAttackDescription& description, const Vector3& position,
                      bool facingRight, uint16_t attackerId, int32_t side,
                      const AreaAttackOwner& owner, int32_t historyOffset);

    Simulation* m_simulation;
    std::vector<std::unique_ptr<AreaAttackObject>> m_live;
    // Newest first.
    std::vector<AreaAttackStartRecord> m_startRecords;
    uint32_t m_startCounter = 0;
    PeerStartCounters m_peerCounters;
    int32_t m_peakRecords = 0;
    // Starts a peer sends of descriptions this machine never loaded, logged
    // a line a while.
    LogThrottle<4> m_unknownLog{kPeerLogSteps};
};
