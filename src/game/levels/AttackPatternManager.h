#pragma once
// The attack patterns of one simulation: started on request (by bosses,
// level objects and combo moves), stepped once per simulation step after
// the area attacks, removed in the step they finish (with everything they
// show), and replayed on every peer from the start records each peer sends
// in its start-event block (blob 4).
//
// Block, after the area-attack block (MSB first): the writer completes its
// byte; uint16 start counter (the low bits of the local start count);
// 4-bit record count (the newest starts, at most 15, newest first); per
// record, again from a byte boundary: the template's filename id (32),
// the position (world position, 32), facing (1), the timeline's name hash
// (32), the owner entity id (16) and its template kind (2). A record lives
// 121 frames in the list of recent starts.
//
// A record from a peer starts a pattern when it is newer than the last one
// heard from that peer (16-bit serial-number arithmetic; the first block
// heard from a peer is new whole), its template is an attack pattern
// already loaded here (a peer never makes this one load a file), and its
// owner exists here and is that peer's. A record that fails the last two
// tests still counts in the numbering. Read only keeps what it read aside;
// ApplyRead acts once the whole block has read. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/StartCounters.h"

class AttackPatternInstance;
class AttackPatternTemplate;
class Simulation;

struct AttackPatternStartRecord
{
    const AttackPatternTemplate* patternTemplate = nullptr;
    // As sent: a record read from a peer names a template that may not be
    // loaded here.
    uint32_t templateId = 0;
    uint32_t timeline = 0;
    Vector3 position;
    bool facing = true;
    uint16_t ownerId = 0;
    int32_t ownerKind = 0;
    uint32_t startFrame = 0;
};

class AttackPatternManager : public IAttackPatternManager
{
public:
    static constexpr int32_t kMaxSentRecords = 15;
    static constexpr uint32_t kRecordLifetime = 120;
    static constexpr int32_t kCounterBits = 16;
    static constexpr int32_t kCountBits = 4;
    static constexpr int32_t kOwnerKindBits = 2;

    // `simulation` outlives the manager.
    explicit AttackPatternManager(Simulation& simulation);
    ~AttackPatternManager() override;

    // Records the start for the peers and starts the pattern, which takes
    // its first step in the next Update. `pattern` must be an attack-pattern
    // template; anything else (or null) starts nothing.
    void StartAttackPattern(const GameTemplate* pattern, uint32_t timeline, const Vector3& position,
                            bool facing, uint16_t ownerId, int32_t ownerKind) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const Camera& camera) override;
    // Stop on every running pattern; they stay, and are not stepped again.
    void StopAll(ObjectId scene, RenderBuffer& buffer) override;
    void Write(BitStreamWriter& writer) override;
    void Read(BitStreamReader& reader, uint8_t client) override;
    void ApplyRead(uint8_t client) override;
    void RemovePeer(uint8_t client) override;
    bool IsBlocking() const override;

    const std::vector<std::unique_ptr<AttackPatternInstance>>& GetRunning() const
    {
        return m_running;
    }
    // Newest first.
    const std::vector<AttackPatternStartRecord>& GetRecentStarts() const { return m_recent; }
    uint32_t GetStartCounter() const { return m_startCounter; }

private:
    struct ReadBlock
    {
        uint16_t counter = 0;
        std::vector<AttackPatternStartRecord> records;
        bool complete = false;
    };

    void StartInstance(const AttackPatternTemplate& pattern, uint32_t timeline,
                       const Vector3& position, bool facing, uint16_t ownerId, int32_t ownerKind);

    Simulation& m_simulation;
    std::vector<std::unique_ptr<AttackPatternInstance>> m_running;
    std::vector<AttackPatternStartRecord> m_recent;
    uint32_t m_startCounter = 0;
    PeerStartCounters m_peerCounters;
    std::map<uint8_t, ReadBlock> m_pending;
    bool m_stopped = false;
};

// The level factory's maker of the manager.
IAttackPatternManager* CreateAttackPatternManager(Simulation& simulation);
