#include "platform/online/TicketAuthority.h"

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"

#include <cstring>
#include <random>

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

uint64_t ReadLittle64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void WriteLittle64(uint8_t* bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ReadLittle32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteLittle32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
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
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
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
        state.Absorb(ReadLittle64(bytes + i));
    uint64_t last = static_cast<uint64_t>(size & 0xFF) << 56;
    for (size_t i = whole; i < size; ++i)
        last |= static_cast<uint64_t>(bytes[i]) << (8 * (i - whole));
    state.Absorb(last);
    state.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        state.Round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

TicketAuthority::TicketAuthority(Hub& hub) : m_hub(hub)
{
    std::random_device source;
    for (uint64_t& word : m_key)
        word = RandomWord(source);
}

void TicketAuthority::Seal(const uint8_t* body, uint8_t* seal) const
{
    WriteLittle64(seal, SipHash24(m_key[0], m_key[1], body, kBodySize));
    WriteLittle64(seal + 8, SipHash24(m_key[2], m_key[3], body, kBodySize));
}

TicketHandle TicketAuthority::Issue(uint64_t userId, uint8_t* out)
{
    size_t live = 0;
    for (const auto& [handle, issued] : m_issued)
    {
        if (issued.issuerId == userId && !issued.cancelled)
            ++live;
    }
    if (live >= kMaxLiveTickets)
        return kNoTicket;

    const TicketHandle handle = m_nextHandle++;
    if (m_nextHandle == kNoTicket)
        m_nextHandle = 1;
    std::random_device source;
    std::memcpy(out, kHeader, sizeof(kHeader));
    WriteLittle64(out + 4, userId);
    WriteLittle32(out + 12, handle);
    WriteLittle64(out + 16, RandomWord(source));
    Seal(out, out + kBodySize);
    m_issued[handle] = Issued{userId, false, 0};
    return handle;
}

void TicketAuthority::Cancel(uint64_t userId, TicketHandle handle)
{
    auto it = m_issued.find(handle);
    if (it == m_issued.end() || it->second.issuerId != userId || it->second.cancelled)
        return;
    it->second.cancelled = true;
    m_cancelled.push_back(handle);
    if (m_cancelled.size() > kKeptCancelled)
    {
        m_issued.erase(m_cancelled.front());
        m_cancelled.pop_front();
    }
}

bool TicketAuthority::HasTicketShape(const uint8_t* bytes, uint32_t size)
{
    return bytes && size == kTicketSize && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0;
}

void TicketAuthority::QueueCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                                 uint64_t presentedFor)
{
    Check check{checkerId, checkId, presentedFor, {}};
    std::memcpy(check.ticket, ticket, kTicketSize);
    m_checks.push_back(check);
}

int32_t TicketAuthority::Judge(const Check& check, uint64_t& ownerId)
{
    ownerId = 0;
    uint8_t seal[kSealSize];
    Seal(check.ticket, seal);
    if (!SameBytes(seal, check.ticket + kBodySize, kSealSize))
        return kTicketInvalid;
    const uint64_t issuerId = ReadLittle64(check.ticket + 4);
    ownerId = issuerId;
    // A genuine ticket handed on by someone else proves nothing about them.
    if (issuerId != check.presentedFor)
        return kTicketInvalid;
    auto it = m_issued.find(ReadLittle32(check.ticket + 12));
    if (it == m_issued.end() || it->second.issuerId != issuerId)
        return kTicketInvalid;
    Issued& issued = it->second;
    if (issued.cancelled)
        return kTicketCancelled;
    if (issued.checkerId != 0 && issued.checkerId != check.checkerId)
        return kTicketAlreadyUsed;
    const User* issuer = m_hub.GetUser(issuerId);
    if (!issuer || !issuer->IsLoggedOn())
        return kTicketIssuerOffline;
    issued.checkerId = check.checkerId;
    return kTicketValid;
}

void TicketAuthority::Serve()
{
    std::vector<Check> checks;
    checks.swap(m_checks);
    for (const Check& check : checks)
    {
        User* checker = m_hub.GetUser(check.checkerId);
        if (!checker || !checker->GetTickets().IsCheckOpen(check.presentedFor, check.checkId))
            continue;
        uint64_t ownerId = 0;
        const int32_t response = Judge(check, ownerId);
        CallbackPump::Instance().PostTo(check.checkerId,
                                        TicketCheckResult{check.presentedFor, response, ownerId});
    }
}

} // namespace online
