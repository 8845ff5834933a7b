/*
 * Packs integers and strings into little-endian bytes, wraps them in frames for a TCP stream, and
 * takes received bytes apart again. AppendPlainFrame and AppendSealedFrame build outgoing frames,
 * the second also advancing its Direction's counter and adding a MAC. Incoming bytes gather in a
 * FrameCutter: Next measures the frame at the front, OpenFrame checks it and points at its body,
 * and Consume drops it. Consume has to come last, because the opened body still lies in the
 * cutter's buffer.
 */
#include "platform/online/WireFormat.h"

#include <cstring>

#include "platform/online/WireCrypto.h"

namespace online::wire
{

void Writer::U16(uint16_t value)
{
    for (int i = 0; i < 2; ++i)
    {
        m_out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Writer::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        m_out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Writer::U64(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        m_out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Writer::Str8(const std::string& text)
{
    // Cutting here keeps the length byte in agreement with the bytes that follow: a 300-byte
    // string goes out as length 255 and its first 255 bytes.
    const size_t size = text.size() < 255 ? text.size() : 255;
    U8(static_cast<uint8_t>(size));
    Bytes(reinterpret_cast<const uint8_t*>(text.data()), size);
}

void Writer::Str16(const std::string& text)
{
    const size_t size = text.size() < 65535 ? text.size() : 65535;
    U16(static_cast<uint16_t>(size));
    Bytes(reinterpret_cast<const uint8_t*>(text.data()), size);
}

// Every read passes through this bounds check. m_at never exceeds m_size, so the subtraction
// cannot wrap, while m_at + size could. A failure leaves m_at in place and makes all later reads
// fail too, so a caller may read a whole body and test Done once at the end.
const uint8_t* Reader::Take(size_t size)
{
    if (m_failed || size > m_size - m_at)
    {
        m_failed = true;
        return nullptr;
    }
    const uint8_t* at = m_bytes + m_at;
    m_at += size;
    return at;
}

uint8_t Reader::U8()
{
    const uint8_t* at = Take(1);
    return at ? at[0] : 0;
}

uint16_t Reader::U16()
{
    const uint8_t* at = Take(2);
    return at ? static_cast<uint16_t>(at[0] | (at[1] << 8)) : 0;
}

uint32_t Reader::U32()
{
    const uint8_t* at = Take(4);
    if (!at)
    {
        return 0;
    }
    uint32_t value = 0;
    // Goes from the highest byte down: 78 56 34 12 becomes 0x12, 0x1234, 0x123456 and finally
    // 0x12345678.
    for (int i = 3; i >= 0; --i)
    {
        value = (value << 8) | at[i];
    }
    return value;
}

uint64_t Reader::U64()
{
    const uint8_t* at = Take(8);
    if (!at)
    {
        return 0;
    }
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | at[i];
    }
    return value;
}

bool Reader::Bytes(uint8_t* out, size_t size)
{
    const uint8_t* at = Take(size);
    if (!at)
    {
        // Zeroed so that a caller who ignores the result does not go on with stale bytes.
        std::memset(out, 0, size);
        return false;
    }
    std::memcpy(out, at, size);
    return true;
}

std::string Reader::Str8(size_t maxSize)
{
    const size_t size = U8();
    if (size > maxSize)
    {
        // Failing before Take makes it return null even when enough bytes remain, so an over-long
        // string is refused rather than cut.
        m_failed = true;
    }
    const uint8_t* at = Take(size);
    return at ? std::string(reinterpret_cast<const char*>(at), size) : std::string();
}

std::string Reader::Str16(size_t maxSize)
{
    const size_t size = U16();
    if (size > maxSize)
    {
        m_failed = true;
    }
    const uint8_t* at = Take(size);
    return at ? std::string(reinterpret_cast<const char*>(at), size) : std::string();
}

namespace
{
void AppendHeader(uint8_t kind, uint64_t counter, size_t bodySize, size_t macSize,
                  std::vector<uint8_t>& out)
{
    Writer writer(out);
    // The length leaves out its own four bytes. A sealed frame with a 5-byte body says 10 + 5 + 16
    // = 31 and takes 35 bytes in all.
    writer.U32(static_cast<uint32_t>(kMinFrame + bodySize + macSize));
    writer.U8(kVersion);
    writer.U8(kind);
    writer.U64(counter);
}
} // namespace

void AppendPlainFrame(uint8_t kind, const std::vector<uint8_t>& body, std::vector<uint8_t>& out)
{
    AppendHeader(kind, 0, body.size(), 0, out);
    out.insert(out.end(), body.begin(), body.end());
}

void AppendSealedFrame(Direction& direction, uint8_t kind, const std::vector<uint8_t>& body,
                       std::vector<uint8_t>& out)
{
    // `out` may already hold earlier frames, so the MAC must be measured from where this one
    // starts.
    const size_t start = out.size();
    // Incremented before use: the first sealed frame carries 1, which is what OpenFrame expects of
    // a Direction still at 0.
    AppendHeader(kind, ++direction.counter, body.size(), kMacSize, out);
    out.insert(out.end(), body.begin(), body.end());
    uint8_t mac[kMacSize];
    Mac(direction.key, out.data() + start + 4, out.size() - start - 4, mac);
    out.insert(out.end(), mac, mac + kMacSize);
}

FrameCutter::Result FrameCutter::Next()
{
    // Cleared first, so that Consume after any result but Frame removes nothing.
    m_frameSize = 0;
    if (m_bytes.size() < 4)
    {
        return Result::NeedMore;
    }
    const uint32_t length =
        static_cast<uint32_t>(m_bytes[0]) | (static_cast<uint32_t>(m_bytes[1]) << 8) |
        (static_cast<uint32_t>(m_bytes[2]) << 16) | (static_cast<uint32_t>(m_bytes[3]) << 24);
    // The length is judged before its bytes arrive, so a refused frame is reported at once instead
    // of being waited for.
    if (length > kMaxFrame)
    {
        return Result::TooLong;
    }
    if (length < kMinFrame)
    {
        return Result::TooShort;
    }
    if (m_bytes.size() - 4 < length)
    {
        return Result::NeedMore;
    }
    m_frameSize = 4 + static_cast<size_t>(length);
    return Result::Frame;
}

size_t FrameCutter::CountWholeFrames() const
{
    size_t count = 0;
    size_t at = 0;
    // Walks the buffer with the same length rules as Next but leaves m_frameSize alone, so it can
    // be called between Next and Consume.
    while (m_bytes.size() - at >= 4)
    {
        const uint32_t length = static_cast<uint32_t>(m_bytes[at]) |
                                (static_cast<uint32_t>(m_bytes[at + 1]) << 8) |
                                (static_cast<uint32_t>(m_bytes[at + 2]) << 16) |
                                (static_cast<uint32_t>(m_bytes[at + 3]) << 24);
        if (length > kMaxFrame || length < kMinFrame || m_bytes.size() - at - 4 < length)
        {
            break;
        }
        at += 4 + length;
        ++count;
    }
    return count;
}

void FrameCutter::Consume()
{
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_frameSize));
    m_frameSize = 0;
}

OpenResult OpenFrame(Direction* direction, const uint8_t* frame, size_t size, Opened& opened)
{
    opened = Opened();
    const size_t macSize = direction ? kMacSize : 0;
    if (size < kFrameHeader + macSize)
    {
        return OpenResult::Short;
    }
    Reader reader(frame + 4, size - 4);
    if (reader.U8() != kVersion)
    {
        return OpenResult::BadVersion;
    }
    const uint8_t kind = reader.U8();
    const uint64_t counter = reader.U64();
    if (direction)
    {
        // The MAC is checked before the counter is compared or stored, so a frame that fails it
        // cannot move the count.
        if (!CheckMac(direction->key, frame + 4, size - 4 - kMacSize, frame + size - kMacSize))
        {
            return OpenResult::BadSeal;
        }
        // Exactly the next number passes: after 7, both a repeated 7 and a 9 that skips one are
        // refused.
        if (counter != direction->counter + 1)
        {
            return OpenResult::BadCounter;
        }
        direction->counter = counter;
    }
    else if (counter != 0)
    {
        return OpenResult::BadCounter;
    }
    opened.kind = kind;
    // Points into the caller's buffer without copying, so it is valid only as long as that buffer
    // is unchanged.
    opened.body = frame + kFrameHeader;
    opened.size = size - kFrameHeader - macSize;
    return OpenResult::Ok;
}

const char* Describe(OpenResult result)
{
    switch (result)
    {
    case OpenResult::Ok:
        return "fine";
    case OpenResult::BadVersion:
        return "of another version";
    case OpenResult::BadCounter:
        return "out of count (replayed or lost)";
    case OpenResult::BadSeal:
        return "not sealed by its sender";
    case OpenResult::Short:
        return "too short";
    }
    return "unknown";
}

} // namespace online::wire
