#include "net/BlobReceiver.h"

#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"

namespace
{
// A delta against version 0 is built against nothing. A sender falls back to
// that whenever the version it could build on is gone, long after this side
// pruned the empty entry it started with.
const PacketBuffer kNothing;
} // namespace

BlobReceiver::BlobReceiver()
{
    m_history.Push(SequenceNumber(), PacketBuffer());
}

BlobReceiver::ApplyResult BlobReceiver::Apply(SequenceNumber base, SequenceNumber target,
                                              BitStreamReader& reader)
{
    m_gotUpdate = true;
    ApplyResult result = kApplied;
    if (target == base)
    {
        result = kNothingToDo;
    }
    else if (m_version.GetValue() != 0 && SequenceNumber::Difference(target, m_version) <= 0)
    {
        result = kNothingToDo;
    }
    else if (const PacketBuffer* baseData = base.GetValue() == 0 ? &kNothing : m_history.Find(base);
             !baseData)
    {
        m_refusal = "its base is no version this machine has";
        result = kRejected;
    }
    else
    {
        m_scratch.Clear();
        MemoryStream output =
            MemoryStream::FixedCapacity(m_scratch.data.data(), PacketBuffer::kCapacity);
        if (!DeltaDecode(baseData->data.data(), baseData->length, output, reader,
                         PacketBuffer::kCapacity) ||
            output.Overflowed())
        {
            m_refusal = "it does not decode (tampered with?)";
            result = kRejected;
        }
        else
        {
            m_scratch.length = output.GetLength();
            m_data = m_scratch;
            m_history.Push(target, m_data);
            m_version = target;
        }
    }
    m_history.PruneOlderThan(base);
    return result;
}
