#pragma once
// The receiving side of one blob of one remote client: the newest version
// applied, its data, and the versions a sender may still use as a base (at
// most BlobHistory::kMaxBlobHistory). A delta against base 0 is built against
// nothing and always applies.
//
// Deltas come from peers: decoding never writes past the 1204-byte scratch
// buffer, and a malformed delta leaves the receiver as it was.
#include "net/BlobHistory.h"
#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

class BitStreamReader;

class BlobReceiver
{
public:
    enum ApplyResult : int32_t
    {
        kApplied = 0,
        kNothingToDo = 1,
        kRejected = 2,
    };

    BlobReceiver();

    // A delta the receiver cannot take is kRejected; GetRefusal then says
    // why (the caller logs it, as often as it sees fit).
    ApplyResult Apply(SequenceNumber base, SequenceNumber target, BitStreamReader& reader);
    const char* GetRefusal() const { return m_refusal; }

    SequenceNumber GetVersion() const { return m_version; }
    const PacketBuffer& GetData() const { return m_data; }
    bool GotUpdate() const { return m_gotUpdate; }
    void ClearGotUpdate() { m_gotUpdate = false; }
    const BlobHistory& GetHistory() const { return m_history; }

private:
    SequenceNumber m_version;
    PacketBuffer m_data;
    PacketBuffer m_scratch;
    BlobHistory m_history;
    bool m_gotUpdate = false;
    const char* m_refusal = "";
};
