/*
 * Shuttles packets between the platform and two mutex-guarded queues in repeated cycles. Each
 * cycle reads and unscrambles a batch without the lock, exchanges both queues under one short
 * lock, then scrambles and sends what it took. The batches belong to whichever thread runs the
 * cycles, so RunCycle must not be called while a worker is running.
 */
#include "net/SocketThread.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "core/Thread.h"

SocketThread::SocketThread(PeerPacketPlatform& platform, const Scrambler& scrambler)
    : m_platform(platform), m_scrambler(scrambler)
{
}

SocketThread::~SocketThread()
{
    Stop();
}

bool SocketThread::Start(bool runWorker)
{
    // Any earlier worker has to end before the queues are emptied, or it could refill them with
    // packets of the previous run.
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_outgoing.clear();
        m_outgoing.reserve(100);
        m_incoming.clear();
    }
    // Stop has just set this flag, so it must be lowered before the thread starts, or Loop would
    // end without a cycle.
    m_stop = false;
    if (!runWorker)
    {
        return true;
    }
    m_thread = std::make_unique<Thread>(&SocketThread::Main, this, 0, 2);
    return true;
}

void SocketThread::Stop()
{
    m_stop = true;
    if (m_thread)
    {
        // The wait can last for the rest of a cycle plus its sleep, since Loop looks at the flag
        // only between cycles.
        m_thread->Join();
        m_thread.reset();
    }
}

bool SocketThread::ReceivePacket(PacketBuffer& packet, PeerId& sender)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_incoming.empty())
    {
        return false;
    }
    packet = m_incoming.front().packet;
    sender = m_incoming.front().peer;
    m_incoming.pop_front();
    return true;
}

bool SocketThread::SendPacket(const PacketBuffer& packet, const PeerId& receiver)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_outgoing.push_back({packet, receiver});
    // True means queued, not sent: a later failure in SendPass is only logged.
    return true;
}

int SocketThread::Main(void* data)
{
    static_cast<SocketThread*>(data)->Loop();
    return 0;
}

void SocketThread::Loop()
{
    while (!m_stop)
    {
        RunCycle();
        Thread::Sleep(kCycleSleepMs);
    }
}

void SocketThread::RunCycle()
{
    ++m_cycles;
    m_readBatch.clear();
    ReadPass(m_readBatch);
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // The inner min keeps the unsigned subtraction from wrapping. With 2000 packets waiting
        // and 100 read, room is 48, so the first 48 are queued and the newest 52 dropped.
        const size_t room = kMaxIncoming - std::min(kMaxIncoming, m_incoming.size());
        const size_t taken = std::min(room, m_readBatch.size());
        m_incoming.insert(m_incoming.end(), m_readBatch.begin(), m_readBatch.begin() + taken);
        dropped = m_readBatch.size() - taken;
        m_sendBatch.clear();
        // Swapping keeps the lock short however many packets wait, and leaves m_outgoing empty
        // with the old batch's storage to reuse.
        m_sendBatch.swap(m_outgoing);
    }
    uint32_t heldBack = 0;
    if (dropped > 0)
    {
        m_droppedIncoming += dropped;
        if (m_packetLog.Pass(kQueueFullLine, m_cycles, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "Incoming packet queue full, dropped %d packets (%u such lines held back)",
                static_cast<int>(dropped), heldBack);
        }
    }
    SendPass(m_sendBatch);
    m_sendBatch.clear();
}

void SocketThread::ReadPass(std::vector<QueuedPacket>& batch)
{
    // A peer sending faster than one pass can take is read across cycles,
    // so the hand-over to the game thread never waits on a flood.
    for (int32_t reads = 0; reads < kMaxReadsPerPass; ++reads)
    {
        uint32_t size = 0;
        if (!m_platform.IsPacketAvailable(size))
        {
            return;
        }
        if (size > static_cast<uint32_t>(PacketBuffer::kCapacity))
        {
            uint32_t heldBack = 0;
            if (m_packetLog.Pass(kTooBigLine, m_cycles, heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Packet that's too big received. Ignoring... (%u such lines held back)",
                    heldBack);
            }
            // An oversized packet is still read, into a throwaway buffer, so that the pass can go
            // on to those behind it. It counts towards the pass limit.
            std::vector<uint8_t> scratch(size);
            uint32_t readSize = 0;
            PeerId sender;
            if (!m_platform.ReadPacket(scratch.data(), size, readSize, sender))
            {
                return;
            }
            continue;
        }
        QueuedPacket entry;
        uint32_t readSize = 0;
        // The reported size is checked as well, because it becomes the length that Revert works
        // on.
        if (!m_platform.ReadPacket(entry.packet.data.data(), PacketBuffer::kCapacity, readSize,
                                   entry.peer) ||
            readSize > static_cast<uint32_t>(PacketBuffer::kCapacity))
        {
            uint32_t heldBack = 0;
            if (m_packetLog.Pass(kUnreadLine, m_cycles, heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "No packet data available. Skipping... (%u such lines "
                    "held back)",
                    heldBack);
            }
            return;
        }
        entry.packet.length = static_cast<int32_t>(readSize);
        m_scrambler.Revert(entry.packet.data.data(), entry.packet.length);
        batch.push_back(entry);
    }
}

void SocketThread::SendPass(const std::vector<QueuedPacket>& batch)
{
    // Scrambling works in place, so each packet is copied here first and the batch stays
    // unchanged.
    PacketBuffer scrambled;
    for (const QueuedPacket& entry : batch)
    {
        // A negative length must not get past this point: the cast to uint32_t below would turn it
        // into a huge size.
        if (entry.packet.length <= 0)
        {
            continue;
        }
        const int32_t length = std::min(entry.packet.length, PacketBuffer::kCapacity);
        std::copy(entry.packet.data.begin(), entry.packet.data.begin() + length,
                  scrambled.data.begin());
        m_scrambler.Apply(scrambled.data.data(), length);
        if (!m_platform.SendPacket(entry.peer, scrambled.data.data(),
                                   static_cast<uint32_t>(length)))
        {
            Log(kLogVerbose, kLogNetwork, "Failed sending packet");
        }
    }
}
