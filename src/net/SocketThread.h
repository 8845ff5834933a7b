#pragma once
// The worker that moves raw packets between the platform's peer-to-peer
// transport and the game thread while a lobby is held. The game thread only
// touches the two queues (ReceivePacket, SendPacket); the worker reads the
// platform into the incoming queue, swaps the outgoing queue out and sends
// it, scrambling every packet on the way out and unscrambling on the way in,
// then sleeps 5 ms.
//
// The queue mutex guards the two queues and nothing else: no platform call,
// scrambling or logging happens while it is held. Peers are hostile and may
// flood: one read pass takes at most kMaxReadsPerPass packets, and the
// incoming queue holds at most kMaxIncoming (further packets are dropped
// and counted) so a stalled game thread cannot make it grow without end.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/LogThrottle.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

class Scrambler;
class Thread;

// The platform's packet calls on channel 0, made on the socket thread only.
class PeerPacketPlatform
{
public:
    virtual ~PeerPacketPlatform() = default;
    // True with the waiting packet's size when one is waiting.
    virtual bool IsPacketAvailable(uint32_t& size) = 0;
    virtual bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& size, PeerId& sender) = 0;
    // Unreliable, no-delay send.
    virtual bool SendPacket(const PeerId& peer, const void* bytes, uint32_t size) = 0;
};

struct QueuedPacket
{
    PacketBuffer packet;
    PeerId peer;
};

class SocketThread
{
public:
    static constexpr int32_t kMaxReadsPerPass = 256;
    static constexpr size_t kMaxIncoming = 2048;
    static constexpr uint32_t kCycleSleepMs = 5;

    // Neither is owned; both must outlive the thread.
    SocketThread(PeerPacketPlatform& platform, const Scrambler& scrambler);
    ~SocketThread();
    SocketThread(const SocketThread&) = delete;
    SocketThread& operator=(const SocketThread&) = delete;

    // Empties both queues and starts the worker (without it, the caller runs
    // the cycles with RunCycle). Always true (a thread the system refuses is
    // logged by Thread itself).
    bool Start(bool runWorker = true);
    // Sets the stop flag and waits for the worker to end its cycle.
    void Stop();
    bool IsRunning() const { return m_thread != nullptr; }

    // Game thread.
    bool ReceivePacket(PacketBuffer& packet, PeerId& sender);
    bool SendPacket(const PacketBuffer& packet, const PeerId& receiver);

    uint64_t GetDroppedIncoming() const { return m_droppedIncoming.load(); }

    // One cycle of the worker without the sleep: a read pass handed to the
    // incoming queue, then the outgoing queue sent. Only for a SocketThread
    // that was not started: a caller that runs the cycles itself.
    void RunCycle();

    // One read pass of the worker into `batch`: at most kMaxReadsPerPass
    // packets. Public so that tests can run it without the thread.
    void ReadPass(std::vector<QueuedPacket>& batch);

private:
    static int Main(void* data);
    void Loop();
    void SendPass(const std::vector<QueuedPacket>& batch);

    PeerPacketPlatform& m_platform;
    const Scrambler& m_scrambler;
    std::mutex m_queueMutex;
    std::unique_ptr<Thread> m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<QueuedPacket> m_outgoing;
    std::deque<QueuedPacket> m_incoming;
    std::atomic<uint64_t> m_droppedIncoming{0};
    // Lines that whoever sends packets here can provoke at will, by kind,
    // written at first and then at most once per kPacketLogCycles cycles
    // (five seconds): only the thread running the cycles uses them.
    static constexpr uint32_t kPacketLogCycles = 1000;
    enum PacketLine : size_t
    {
        kQueueFullLine,
        kTooBigLine,
        kUnreadLine,
        kPacketLines,
    };
    LogThrottle<kPacketLines> m_packetLog{kPacketLogCycles};
    uint32_t m_cycles = 0;
    // Scratch of the cycle, used by whichever thread runs it.
    std::vector<QueuedPacket> m_readBatch;
    std::vector<QueuedPacket> m_sendBatch;
};
