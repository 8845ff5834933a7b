/*
 * Joins a host's and a client's blob manager through two peer connections and two packet queues,
 * all on a clock moved by hand. A step advances the clock, publishes the host's blobs, delivers
 * the packets that are due, runs both managers and then queues what the connections have ready.
 * Delivery comes before the managers run, so they can answer an arrival in the same step, while a
 * packet queued now waits for a later step even with no delay.
 */
#include "BlobWire.h"

#include "core/MemoryStream.h"
#include "core/Timer.h"
#include "net/DataPacket.h"
#include "net/NetProtocol.h"

BlobWire::Side::Side(const char* name, uint8_t self, uint8_t other_)
    : blobs(std::make_unique<BlobsManager>(name)),
      connection(std::make_unique<P2PConnection>(name)), other(other_)
{
    (void)self;
    blobs->AddClient(other_);
}

// The clock is the first member, so it exists before the connections are built and outlives them.
// A round trip of 0.1 s gives a one-way delay of 50,000 microseconds.
BlobWire::BlobWire(float roundTripSeconds, int32_t lossPercent, uint32_t seed)
    : m_clock(1'000'000), m_host("Host", kHostId, kClientId),
      m_client("Client", kClientId, kHostId),
      m_oneWay(static_cast<uint64_t>(roundTripSeconds * 0.5f * 1e6f)), m_lossPercent(lossPercent),
      m_random(seed)
{
}

BlobWire::~BlobWire() = default;

void BlobWire::Exchange(Side& side)
{
    // What arrived, as the connection manager hands it on: the system
    // channels' messages to the blob manager, game events dropped.
    side.connection->Update(side.other);
    side.received.clear();
    side.connection->TakeSystemEvents(side.received);
    side.events.clear();
    side.connection->TakeGameEvents(side.events);
    side.events.clear();
    bool rosterChanged = false;
    for (const OutgoingBlobMessage& out :
         side.blobs->Update(side.received, side.events, rosterChanged, side.table))
    {
        side.connection->SendMessage(out.message, netprotocol::kBlobChannel);
    }
}

void BlobWire::Send(Side& side, std::deque<InFlight>& link)
{
    while (std::unique_ptr<DataPacket> packet = side.connection->PollPacket())
    {
        MemoryStream body;
        packet->Write(body);
        ++m_sent;
        // A draw of 0 to 99 below the percentage loses the packet: at 5, the draws 0 to 4. Lost
        // packets already count as sent.
        if (static_cast<int32_t>(m_random.Next() % 100) < m_lossPercent)
        {
            ++m_lost;
            continue;
        }
        // The delay is the same for each packet, so the queue stays sorted by arrival and Deliver
        // need only look at its front.
        link.push_back(
            InFlight{GetMicroseconds() + m_oneWay,
                     std::vector<uint8_t>(body.GetBuffer(), body.GetBuffer() + body.GetLength())});
    }
}

void BlobWire::Deliver(Side& side, std::deque<InFlight>& link)
{
    while (!link.empty() && link.front().arrival <= GetMicroseconds())
    {
        const std::vector<uint8_t>& bytes = link.front().bytes;
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        side.connection->ReceivePacket(DataPacket::Read(stream));
        // The stream reads from the front element's bytes, so the element goes only after the
        // packet is taken in.
        link.pop_front();
    }
}

void BlobWire::Step(float seconds, const std::vector<std::pair<int32_t, PacketBuffer>>& blobs)
{
    // The fraction of a microsecond is cut off: 1/60 s moves the clock by 16,666.
    m_clock.Advance(static_cast<uint64_t>(seconds * 1e6f));
    m_seconds += seconds;
    for (const auto& [blobId, blob] : blobs)
    {
        m_host.blobs->UpdateBlob(blobId, blob, 0.0f);
    }
    Deliver(m_host, m_toHost);
    Deliver(m_client, m_toClient);
    Exchange(m_host);
    Exchange(m_client);
    Send(m_host, m_toClient);
    Send(m_client, m_toHost);
}

bool BlobWire::GetClientCopy(int32_t blobId, PacketBuffer& out) const
{
    // An entry of length zero counts as no copy yet, and `out` is then left as it was.
    const PacketBuffer* copy = m_client.table.Get(kHostId, blobId);
    if (copy == nullptr || copy->length == 0)
    {
        return false;
    }
    out = *copy;
    return true;
}
