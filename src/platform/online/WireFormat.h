#pragma once
// The lobby service's wire format: the frames a user and the service
// exchange over their TCP connection, the datagrams a user sends the
// service over UDP to show where its packets come from, and the peer
// datagrams users send each other. Everything is little-endian.
//
// Frame (TCP):
//   0  4  length of what follows, 12 to kMaxFrame bytes
//   4  1  version (kVersion)
//   5  1  kind (Kind below)
//   6  8  counter: 0 in the handshake (Hello, Welcome, Refused); then one
//         more than the previous frame in the same direction
//   14 .. body of the kind
//   .. 16 MAC (keyed BLAKE2b) of bytes 4 to the end of the body under the
//         direction's key; absent in the handshake
// A frame that is too long, of another version, out of count, badly sealed
// or whose body does not read exactly closes the connection.
//
// Register datagram (UDP, user to service; kRegisterSize bytes):
//   0 1 kDatagramRegister, 1 1 version, 2 8 user id, 10 8 counter (rising),
//   18 16 MAC of bytes 0-17 under the user's register key.
// Peer datagram (UDP, user to user):
//   0 1 kDatagramPeer, 1 1 version, 2 8 sender id, 10 8 receiver id,
//   18 8 counter (rising per pair and direction), 26 .. payload,
//   16 MAC of everything before it under the pair's key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace online::wire
{

constexpr uint8_t kVersion = 1;
// Largest frame after its length field: enough for any one request or
// reply (a search with every filter at full length does not fit and is
// refused by the user's side before it is sent).
constexpr uint32_t kMaxFrame = 64 * 1024;
constexpr size_t kFrameHeader = 14;
constexpr size_t kMinFrame = kFrameHeader - 4;

constexpr uint8_t kDatagramPeer = 1;
constexpr uint8_t kDatagramRegister = 2;
constexpr size_t kRegisterSize = 34;
constexpr size_t kPeerHeader = 26;
// Header and MAC of a peer datagram.
constexpr size_t kPeerOverhead = kPeerHeader + 16;

enum Kind : uint8_t
{
    // Handshake.
    kHello = 1,   // u64 user, u8 logged on, str8 persona name, 32 link key, 32 peer key
    kWelcome = 2, // 32 service link key, u16 UDP port
    kRefused = 3, // u8 reason (Refusal)

    // Requests, each answered by the reply named after it.
    kSync = 10,           // -> kSyncDone
    kSyncDone = 11,       //
    kBye = 12,            // -> kByeDone; the service then closes
    kByeDone = 13,        //
    kAddressCheck = 14,   // -> kAddressState
    kAddressState = 15,   // u8 known
    kSearch = 20,         // u8 count, count x (u8 kind, str8 key, str16 text, i32 number, i32 cmp)
    kSearchResult = 21,   // u8 count, count x u64 lobby
    kCreate = 22,         // i32 type, i32 limit -> kCreateResult
    kCreateResult = 23,   // i32 result, u64 lobby
    kJoin = 24,           // u64 lobby -> kJoinResult
    kJoinResult = 25,     // i32 response
    kLeave = 26,          // u64 lobby -> kAnswer
    kGetMembers = 27,     // u64 lobby -> kMembers
    kMembers = 28,        // u8 member, u64 owner, i32 limit, u16 count, count x u64
    kGetLobbyData = 29,   // u64 lobby, str8 key -> kValue
    kGetMemberData = 30,  // u64 lobby, u64 member, str8 key -> kValue
    kSetLobbyData = 31,   // u64 lobby, str8 key, str16 value -> kAnswer
    kSetMemberData = 32,  // u64 lobby, str8 key, str16 value -> kAnswer
    kSetMemberLimit = 33, // u64 lobby, i32 limit -> kAnswer
    kSetLobbyType = 34,   // u64 lobby, i32 type -> kAnswer
    kSetJoinable = 35,    // u64 lobby, u8 joinable -> kAnswer
    kInvite = 36,         // u64 lobby, u64 invitee -> kAnswer
    kLobbyExists = 37,    // u64 lobby -> kAnswer
    kIsMember = 38,       // u64 user, u64 lobby -> kAnswer
    kAnswer = 40,         // u8 yes
    kValue = 41,          // u8 found, str16 value
    kGetPersona = 50,     // u64 user -> kValue
    kSetPersona = 51,     // str8 name -> kAnswer
    kSetPresence = 52,    // str8 key, str16 value -> kAnswer
    kGetPresence = 53,    // u64 user, str8 key -> kValue
    kIssueTicket = 60,    // -> kTicket
    kTicket = 61,         // u32 handle, 40 ticket bytes
    kCancelTicket = 62,   // u32 handle -> kAnswer
    kCheckTicket = 63,    // u64 presented for, 40 ticket bytes -> kVerdict
    kVerdict = 64,        // i32 response, u64 owner
    kLookUp = 70,         // u64 user -> kPeerEntry
    kPeerEntry = 71,      // u64 user, u8 found, 4 IPv4 address, u16 port, 32 peer key

    // Notices from the service, between replies.
    kNoteMembers = 100,  // u64 lobby, u64 changed, u64 by, u32 changes
    kNoteData = 101,     // u64 lobby, u64 member, u8 success
    kNoteRemoved = 102,  // u64 lobby, u64 by
    kNoteInvite = 103,   // u64 inviter, u64 lobby
    kNotePersona = 104,  // u64 user, i32 changes
    kNoteUserGone = 105, // u64 user
};

enum Refusal : uint8_t
{
    kRefusedIdInUse = 1,
    kRefusedFull = 2,
    kRefusedMalformed = 3,
};

inline bool IsNotice(uint8_t kind)
{
    return kind >= kNoteMembers && kind <= kNoteUserGone;
}

// Appends little-endian fields.
class Writer
{
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void U8(uint8_t value) { m_out.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void U64(uint64_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void Bytes(const uint8_t* bytes, size_t size)
    {
        m_out.insert(m_out.end(), bytes, bytes + size);
    }
    // A string with a one- or two-byte length; the caller keeps it within.
    void Str8(const std::string& text);
    void Str16(const std::string& text);

private:
    std::vector<uint8_t>& m_out;
};

// Reads fields within bounds. A read past the end, or a string longer than
// its limit, gives zeros or "" and leaves the reader failed for good.
class Reader
{
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    bool Bytes(uint8_t* out, size_t size);
    std::string Str8(size_t maxSize);
    std::string Str16(size_t maxSize);
    bool Failed() const { return m_failed; }
    // Everything read, nothing failed and nothing left over.
    bool Done() const { return !m_failed && m_at == m_size; }

private:
    const uint8_t* Take(size_t size);

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// One direction's key and counter of a connection.
struct Direction
{
    uint8_t key[32] = {};
    uint64_t counter = 0;
};

// Appends a handshake frame (no counter, no MAC).
void AppendPlainFrame(uint8_t kind, const std::vector<uint8_t>& body, std::vector<uint8_t>& out);
// Appends a sealed frame; the direction's counter moves on.
void AppendSealedFrame(Direction& direction, uint8_t kind, const std::vector<uint8_t>& body,
                       std::vector<uint8_t>& out);

// Cuts whole frames from a byte stream.
class FrameCutter
{
public:
    enum class Result
    {
        NeedMore,
        Frame,
        TooLong,
        TooShort,
    };
    // Looks at the bytes gathered: a whole frame ready at `Frame()`, more
    // needed, or a length that is refused.
    Result Next();
    const uint8_t* Frame() const { return m_bytes.data(); }
    // The frame's length, its length field included.
    size_t FrameSize() const { return m_frameSize; }
    // Drops the frame Next reported.
    void Consume();
    void Append(const uint8_t* bytes, size_t size)
    {
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    size_t GetBufferedSize() const { return m_bytes.size(); }
    // Whole frames gathered (a refused length ends the count).
    size_t CountWholeFrames() const;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_frameSize = 0;
};

// A frame opened: its kind and body.
struct Opened
{
    uint8_t kind = 0;
    const uint8_t* body = nullptr;
    size_t size = 0;
};

enum class OpenResult
{
    Ok,
    BadVersion,
    BadCounter,
    BadSeal,
    Short,
};
// Opens a whole frame (length field included). With a direction, the frame
// must be sealed under its key with the next counter; without, it must be a
// handshake frame.
OpenResult OpenFrame(Direction* direction, const uint8_t* frame, size_t size, Opened& opened);
const char* Describe(OpenResult result);

} // namespace online::wire
