#include "platform/online/TicketBook.h"

#include <cstring>
#include <random>
#include <vector>

namespace online
{
namespace
{

constexpr uint8_t kHeader[4] = {'F', 'J', 'T', 1};
constexpr size_t kBodySize = 24;
constexpr size_t kSealSize = 16;

uint64_t Rotate(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

uint64_t TicketBookReadLittle64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | bytes[i];
    }
    return value;
}

void WriteLittle64(uint8_t* bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t ReadLittle32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteLittle32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

struct SipState
{
    uint64_t v0, v1, v2, v3;

    void Round()
    {
        v0 += v1;
        v1 = Rotate(v1, 13);
        v1 ^= v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotate(v1, 17);
        v1 ^= v2;
        v2 = Rotate(v2, 32);
    }
    void Absorb(uint64_t word)
    {
        v3 ^= word;
        Round();
        Round();
        v0 ^= word;
    }
};

// Compares without stopping at the first difference.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size)
{
    uint8_t difference = 0;
    for (size_t i = 0; i < size; ++i)
    {
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    }
    return difference == 0;
}

uint64_t RandomWord(std::random_device& source)
{
    return (static_cast<uint64_t>(source()) << 32) ^ source();
}

} // namespace

uint64_t SipHash24(uint64_t k0, uint64_t k1, const uint8_t* bytes, size_t size)
{
    SipState state{0x736f6d6570736575ull ^ k0, 0x646f72616e646f6dull ^ k1,
                   0x6c7967656e657261ull ^ k0, 0x7465646279746573ull ^ k1};
    const size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8)
    {
        state.Absorb(TicketBookReadLittle64(bytes + i));
    }
    uint64_t last = static_cast<uint64_t>(size & 0xFF) << 56;
    for (size_t i = whole; i < size; ++i)
    {
        last |= static_cast<uint64_t>(bytes[i]) << (8 * (i - whole));
    }
    state.Absorb(last);
    state.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
    {
        state.Round();
    }
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

TicketBook::TicketBook()
{
    std::random_device source;
    for (uint64_t& word : m_key)
    {
        word = RandomWord(source);
    }
}

void TicketBook::Seal(const uint8_t* body, uint8_t* seal) const
{
    WriteLittle64(seal, SipHash24(m_key[0], m_key[1], body, kBodySize));
    WriteLittle64(seal + 8, SipHash24(m_key[2], m_key[3], body, kBodySize));
}

TicketHandle TicketBook::Issue(uint64_t userId, uint8_t* out)
{
    size_t& live = m_live[userId];
    if (live >= kMaxLiveTickets)
    {
        return kNoTicket;
    }

    // Handles wrap only after four billion tickets; one still on record is
    // skipped rather than reused.
    TicketHandle handle = m_nextHandle;
    while (handle == kNoTicket || m_issued.count(handle) != 0)
    {
        ++handle;
    }
    m_nextHandle = handle + 1;
    std::random_device source;
    std::memcpy(out, kHeader, sizeof(kHeader));
    WriteLittle64(out + 4, userId);
    WriteLittle32(out + 12, handle);
    WriteLittle64(out + 16, RandomWord(source));
    Seal(out, out + kBodySize);
    m_issued[handle] = Issued{userId, false, false, 0};
    ++live;
    return handle;
}

void TicketBook::Keep(TicketHandle handle)
{
    m_kept.push_back(handle);
    if (m_kept.size() > kKeptCancelled)
    {
        m_issued.erase(m_kept.front());
        m_kept.pop_front();
    }
}

void TicketBook::Cancel(uint64_t userId, TicketHandle handle)
{
    auto it = m_issued.find(handle);
    if (it == m_issued.end() || it->second.issuerId != userId || it->second.cancelled ||
        it->second.retired)
    {
        return;
    }
    it->second.cancelled = true;
    auto live = m_live.find(userId);
    if (live != m_live.end() && --live->second == 0)
    {
        m_live.erase(live);
    }
    Keep(handle);
}

void TicketBook::Retire(uint64_t userId)
{
    std::vector<TicketHandle> handles;
    for (auto& [handle, issued] : m_issued)
    {
        if (issued.issuerId == userId && !issued.cancelled && !issued.retired)
        {
            issued.retired = true;
            handles.push_back(handle);
        }
    }
    m_live.erase(userId);
    for (TicketHandle handle : handles)
    {
        Keep(handle);
    }
}

bool TicketBook::HasTicketShape(const uint8_t* bytes, uint32_t size)
{
    return bytes && size == kTicketSize && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0;
}

int32_t TicketBook::Inspect(uint64_t checkerId, const uint8_t* ticket, uint64_t presentedFor,
                            Issued*& issued, uint64_t& ownerId)
{
    ownerId = 0;
    issued = nullptr;
    uint8_t seal[kSealSize];
    Seal(ticket, seal);
    if (!SameBytes(seal, ticket + kBodySize, kSealSize))
    {
        return kTicketInvalid;
    }
    const uint64_t issuerId = TicketBookReadLittle64(ticket + 4);
    ownerId = issuerId;
    // A genuine ticket handed on by someone else proves nothing about them.
    if (issuerId != presentedFor)
    {
        return kTicketInvalid;
    }
    auto it = m_issued.find(ReadLittle32(ticket + 12));
    if (it == m_issued.end() || it->second.issuerId != issuerId)
    {
        return kTicketInvalid;
    }
    if (it->second.cancelled)
    {
        return kTicketCancelled;
    }
    if (it->second.checkerId != 0 && it->second.checkerId != checkerId)
    {
        return kTicketAlreadyUsed;
    }
    if (it->second.retired)
    {
        return kTicketIssuerOffline;
    }
    issued = &it->second;
    return -1;
}

} // namespace online
