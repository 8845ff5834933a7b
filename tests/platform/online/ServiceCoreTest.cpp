// The lobby service's own rules, byte by byte: who is admitted, what closes
// a connection, the bounds, the time-outs and address registration. The
// lobby rules themselves run against the service in LobbyServiceTest.
#include "platform/online/ServiceCore.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ServiceCoreClient.h"
#include "platform/online/Callbacks.h"

namespace
{
using namespace online;
using namespace online::wire;
using fjtest::ServiceCoreClient;

// Drives the service core in one thread with no sockets or real time: each client hands bytes
// straight to the core and then takes out what the core queued for it. The tests share a clock
// they move by hand, so time-outs and request rates come out exact. A time-out shows only once
// Tick runs after the clock has moved, and a frame stays queued for its client until that client
// reads, so tests drain old notices before checking new ones.
constexpr uint64_t kServiceCoreA = 0x0110000100000101ull;
constexpr uint64_t kServiceCoreB = 0x0110000100000202ull;
constexpr uint64_t kC = 0x0110000100000303ull;

class ServiceCoreTest : public testing::Test
{
protected:
    // The core gets a callback that reads the fixture's clock, so changing `now` is enough to move
    // its time. Derived fixtures pass other limits here, since the core takes them at
    // construction.
    explicit ServiceCoreTest(ServiceLimits limits = ServiceLimits())
        : core(limits, [this] { return now; })
    {
    }

    std::unique_ptr<ServiceCoreClient> Admitted(uint64_t userId)
    {
        // Connection ids count up and are not reused within a test, so a new client cannot be
        // mistaken for one that was closed.
        auto client = std::make_unique<ServiceCoreClient>(core, nextId++);
        // A refusal fails the test but does not stop it, as ASSERT macros cannot be used in a
        // function that returns a value. The caller gets the client either way.
        EXPECT_TRUE(client->Admit(userId));
        return client;
    }
    static std::vector<uint8_t> U64(uint64_t value)
    {
        std::vector<uint8_t> body;
        Writer(body).U64(value);
        return body;
    }
    // A lobby made by `owner`, or 0.
    static uint64_t CreateLobby(ServiceCoreClient& owner)
    {
        std::vector<uint8_t> body;
        Writer w(body);
        w.I32(kLobbyPublic);
        w.I32(4);
        owner.Request(kCreate, body);
        std::vector<ServiceCoreClient::Frame> frames;
        // Exactly one frame is accepted, so the owner must have nothing unread when this is
        // called; a waiting notice would turn the result into 0.
        if (!owner.Read(frames) || frames.size() != 1 || frames[0].kind != kCreateResult)
        {
            return 0;
        }
        Reader reader(frames[0].body.data(), frames[0].body.size());
        // The result code comes before the lobby id in the body, so it has to be read first, and
        // the id is read only on success.
        return reader.I32() == kResultOk ? reader.U64() : 0;
    }

    // Declared before `core` because members are built in this order, and the core's clock
    // callback reads it.
    uint64_t now = 1'000'000;
    ServiceCore core;
    ServiceCore::ConnectionId nextId = 1;
};

TEST_F(ServiceCoreTest, AnIdIsAdmittedOnceAtATime)
{
    auto first = Admitted(kServiceCoreA);
    ServiceCoreClient second(core, nextId++);
    EXPECT_FALSE(second.Admit(kServiceCoreA));
    EXPECT_EQ(second.refusal, kRefusedIdInUse);
    EXPECT_TRUE(second.IsClosed());
    EXPECT_FALSE(first->IsClosed());
    EXPECT_EQ(core.GetUserCount(), 1u);

    // Once the first has gone the id is free again.
    first->Request(kBye);
    EXPECT_EQ(first->Kinds(), std::vector<uint8_t>{kByeDone});
    EXPECT_TRUE(first->IsClosed());
    // The id is free as soon as Bye is handled; the test has not reported the connection as
    // closed.
    EXPECT_FALSE(core.HasUser(kServiceCoreA));
    ServiceCoreClient third(core, nextId++);
    EXPECT_TRUE(third.Admit(kServiceCoreA));
}

// Each case sends its bytes on a new connection, then checks that this connection is closed and
// that another user's lobby still answers.
TEST_F(ServiceCoreTest, BrokenFramesCloseOnlyTheirOwnConnection)
{
    auto bystander = Admitted(kServiceCoreA);
    const uint64_t lobby = CreateLobby(*bystander);
    ASSERT_NE(lobby, 0u);

    struct Case
    {
        const char* name;
        // False sends the bytes as the connection's very first input; true admits the client as
        // user B first, so that keys exist and requests are expected.
        bool admitFirst;
        // A plain function pointer, so the lambdas below can capture nothing. They get the client
        // to seal with its current key and counter.
        std::vector<uint8_t> (*bytes)(ServiceCoreClient&);
    };
    const Case cases[] = {
        {"a length beyond the largest frame", false,
         [](ServiceCoreClient&) {
             // The length comes low byte first: 1 + 1 * 65536 = 65537. No body follows, so the
             // prefix alone must be enough to close the connection.
             return std::vector<uint8_t>{0x01, 0x00, 0x01, 0x00};
         }},
        {"a length shorter than a header", false,
         [](ServiceCoreClient&) { return std::vector<uint8_t>{3, 0, 0, 0, 1, 1, 0}; }},
        {"a first frame that is not Hello", false,
         [](ServiceCoreClient&)
         {
             std::vector<uint8_t> frame;
             AppendPlainFrame(kSync, {}, frame);
             return frame;
         }},
        {"a Hello of another version", false,
         [](ServiceCoreClient&)
         {
             std::vector<uint8_t> frame;
             AppendPlainFrame(kHello, std::vector<uint8_t>(81, 1), frame);
             // The version follows the four length bytes. It is changed after framing, so the
             // length still matches.
             frame[4] = kVersion + 1;
             return frame;
         }},
        {"a Hello too short", false,
         [](ServiceCoreClient&)
         {
             std::vector<uint8_t> frame;
             AppendPlainFrame(kHello, {1, 2, 3}, frame);
             return frame;
         }},
        {"a request without its seal", true,
         [](ServiceCoreClient&)
         {
             std::vector<uint8_t> frame;
             AppendPlainFrame(kSync, {}, frame);
             return frame;
         }},
        {"a request sealed under another key", true,
         [](ServiceCoreClient& client)
         {
             Direction other;
             // The counter is the one the service expects next, which leaves the key as the only
             // difference.
             other.counter = client.send.counter;
             std::vector<uint8_t> frame;
             AppendSealedFrame(other, kSync, {}, frame);
             return frame;
         }},
        {"a request with one bit flipped", true,
         [](ServiceCoreClient& client)
         {
             std::vector<uint8_t> frame = client.Seal(kLobbyExists, {1, 2, 3, 4, 5, 6, 7, 8});
             // Byte 16 lies beyond the length prefix, so the frame is still cut out whole and it
             // is the seal check that fails.
             frame[16] ^= 0x04;
             return frame;
         }},
        {"a replayed request", true,
         [](ServiceCoreClient& client)
         {
             // The frame is sealed once and sent twice. The first copy is valid and uses up its
             // counter, so the second repeats a spent one.
             std::vector<uint8_t> frame = client.Seal(kSync, {});
             std::vector<uint8_t> twice = frame;
             twice.insert(twice.end(), frame.begin(), frame.end());
             return twice;
         }},
        {"a request of unknown kind", true,
         [](ServiceCoreClient& client) { return client.Seal(99, {}); }},
        {"a request with bytes left over", true,
         [](ServiceCoreClient& client) { return client.Seal(kSync, {0}); }},
        {"a request cut short", true,
         [](ServiceCoreClient& client) {
             // A lobby id takes eight bytes, and only three are given.
             return client.Seal(kJoin, {1, 2, 3});
         }},
        {"a string that claims more bytes than follow", true,
         [](ServiceCoreClient& client)
         {
             // Eight bytes for the lobby id, then a length of 255 with only 100 bytes behind it.
             std::vector<uint8_t> body(8, 0);
             body.push_back(255);
             body.resize(body.size() + 100);
             return client.Seal(kGetLobbyData, body);
         }},
        {"a search with too many filters", true,
         [](ServiceCoreClient& client)
         {
             return client.Seal(
                 kSearch, std::vector<uint8_t>{static_cast<uint8_t>(LobbyBook::kMaxFilters + 1)});
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ServiceCoreClient attacker(core, nextId++);
        if (test.admitFirst)
        {
            // Every case reuses the same id, so a user left over from an earlier case would make
            // this fail as already in use.
            ASSERT_TRUE(attacker.Admit(kServiceCoreB));
        }
        attacker.Raw(test.bytes(attacker));
        EXPECT_TRUE(attacker.IsClosed());
        // Checked before Closed is called: the user has to go when the core gives up on the
        // connection, not when the socket ends.
        EXPECT_FALSE(core.HasUser(kServiceCoreB));
        core.Closed(attacker.GetId());

        // The bystander is served as before.
        bystander->Request(kLobbyExists, U64(lobby));
        std::vector<ServiceCoreClient::Frame> frames;
        ASSERT_TRUE(bystander->Read(frames));
        // One frame only: the answer, with no notice caused by the other connection.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].kind, kAnswer);
        EXPECT_EQ(frames[0].body, std::vector<uint8_t>{1});
    }
    EXPECT_FALSE(bystander->IsClosed());
    EXPECT_EQ(core.GetLobbyCount(), 1u);
}

TEST_F(ServiceCoreTest, AUserThatGoesSilentOrAwayLeavesItsLobbies)
{
    auto owner = Admitted(kServiceCoreA);
    auto quiet = Admitted(kServiceCoreB);
    auto gone = Admitted(kC);
    const uint64_t lobby = CreateLobby(*owner);
    for (ServiceCoreClient* member : {quiet.get(), gone.get()})
    {
        member->Request(kJoin, U64(lobby));
        EXPECT_EQ(member->Kinds(), std::vector<uint8_t>{kJoinResult});
    }
    // Throws away the notices about the two joins, so that the member notices read later are about
    // departures only.
    owner->Kinds();

    // C's process dies: its connection closes.
    core.Closed(gone->GetId());
    // B says nothing for longer than the time-out while A goes on.
    now += ServiceLimits().userTimeoutMicroseconds / 2;
    // Restarts the owner's silence. If the time-out were 10, the owner would be silent for 6 at
    // the Tick below and the quiet user for 11.
    owner->Request(kSync);
    now += ServiceLimits().userTimeoutMicroseconds / 2 + 1;
    core.Tick();
    EXPECT_TRUE(quiet->IsClosed());
    EXPECT_FALSE(owner->IsClosed());
    EXPECT_FALSE(core.HasUser(kServiceCoreB));
    EXPECT_FALSE(core.HasUser(kC));

    std::vector<ServiceCoreClient::Frame> frames;
    ASSERT_TRUE(owner->Read(frames));
    std::vector<uint64_t> left;
    for (const auto& frame : frames)
    {
        if (frame.kind != kNoteMembers)
        {
            continue;
        }
        Reader reader(frame.body.data(), frame.body.size());
        EXPECT_EQ(reader.U64(), lobby);
        left.push_back(reader.U64());
        // Skips an id that stands between the member and the flags.
        reader.U64();
        EXPECT_EQ(reader.U32(), kMemberLeft | kMemberDisconnected);
    }
    // C comes first because its closing was handled at once, while B was removed only by the later
    // Tick.
    EXPECT_EQ(left, (std::vector<uint64_t>{kC, kServiceCoreB}));

    // A connection that never says Hello goes too.
    ServiceCoreClient mute(core, nextId++);
    now += ServiceLimits().handshakeTimeoutMicroseconds + 1;
    // Sent after the clock moved, so the owner stays within its own time-out however the two
    // limits compare.
    owner->Request(kSync);
    core.Tick();
    EXPECT_TRUE(mute.IsClosed());
    EXPECT_FALSE(owner->IsClosed());
}

TEST_F(ServiceCoreTest, TheAddressIsLearntOnlyFromASealedNewerRegistration)
{
    auto user = Admitted(kServiceCoreA);
    user->Request(kAddressCheck);
    std::vector<ServiceCoreClient::Frame> frames;
    ASSERT_TRUE(user->Read(frames));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body, std::vector<uint8_t>{0});

    // The register key is derived from the user's sending key.
    uint8_t key[kKeySize];
    SubKey(user->send.key, "register", key);
    auto datagram = [&](uint64_t counter, const uint8_t* withKey)
    {
        std::vector<uint8_t> bytes{kDatagramRegister, kVersion};
        Writer w(bytes);
        w.U64(kServiceCoreA);
        w.U64(counter);
        // Grows the datagram to full size, leaving room at the end for the code that Mac computes
        // over all the bytes before it.
        bytes.resize(kRegisterSize);
        Mac(withKey, bytes.data(), kRegisterSize - kMacSize,
            bytes.data() + kRegisterSize - kMacSize);
        return bytes;
    };
    const uint8_t wrongKey[kKeySize] = {7};
    const std::vector<uint8_t> forged = datagram(1, wrongKey);
    // Each registration comes from a different port, so the port in the later answer tells which
    // one counted: 4001, the one with the right key and a new counter.
    core.ReceiveDatagram(0x0100007F, 4000, forged.data(), forged.size());
    const std::vector<uint8_t> good = datagram(5, key);
    core.ReceiveDatagram(0x0100007F, 4001, good.data(), good.size());
    const std::vector<uint8_t> stale = datagram(5, key);
    core.ReceiveDatagram(0x0100007F, 4002, stale.data(), stale.size()); // a replay moves nothing

    auto other = Admitted(kServiceCoreB);
    other->Request(kLookUp, U64(kServiceCoreA));
    ASSERT_TRUE(other->Read(frames));
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].kind, kPeerEntry);
    Reader reader(frames[0].body.data(), frames[0].body.size());
    EXPECT_EQ(reader.U64(), kServiceCoreA);
    EXPECT_EQ(reader.U8(), 1);
    EXPECT_EQ(reader.U32(), 0x0100007Fu);
    EXPECT_EQ(reader.U16(), 4001);
    uint8_t peerKey[kKeySize];
    reader.Bytes(peerKey, kKeySize);
    // The service passes on the peer key given in Hello, not the key of the user's link to the
    // service.
    EXPECT_EQ(std::memcmp(peerKey, user->peerKeys.publicKey, kKeySize), 0);

    // Whoever looked A up hears when it goes.
    user->Request(kBye);
    EXPECT_EQ(other->Kinds(), std::vector<uint8_t>{kNoteUserGone});
}

class ServiceBoundsTest : public ServiceCoreTest
{
protected:
    // Static, so that it can run before the base class is built, and so that the test can read the
    // limits again.
    static ServiceLimits Tight()
    {
        ServiceLimits limits;
        limits.maxUsers = 2;
        limits.maxConnections = 4;
        limits.requestsPerSecond = 10;
        limits.requestBurst = 3;
        limits.maxPendingRequests = 8;
        return limits;
    }
    ServiceBoundsTest() : ServiceCoreTest(Tight()) {}
};

TEST_F(ServiceBoundsTest, UsersConnectionsAndTheRequestRateAreCapped)
{
    auto a = Admitted(kServiceCoreA);
    auto b = Admitted(kServiceCoreB);
    ServiceCoreClient third(core, nextId++);
    EXPECT_FALSE(third.Admit(kC));
    // The refused connection is not reported as closed, so it still takes a place: with two users
    // and the fourth client that makes four, and the fifth is over the limit.
    EXPECT_EQ(third.refusal, kRefusedFull);
    ServiceCoreClient fourth(core, nextId++);
    EXPECT_TRUE(fourth.WasAccepted());
    ServiceCoreClient fifth(core, nextId++);
    EXPECT_FALSE(fifth.WasAccepted());

    // Three requests pass at once; the next waits for the rate.
    for (int i = 0; i < 4; ++i)
    {
        a->Request(kSync);
    }
    // All three of the burst are still there after admission, so Hello did not use up any of it.
    EXPECT_EQ(a->Kinds().size(), 3u);
    // While a request waits, the core asks for no more input from this connection.
    EXPECT_FALSE(core.WantsInput(a->GetId()));
    // At 10 requests a second, 100,000 microseconds earn exactly one request, and Tick serves the
    // waiting one without new input.
    now += 100'000;
    core.Tick();
    EXPECT_EQ(a->Kinds(), std::vector<uint8_t>{kSyncDone});

    // A user that heaps up more requests than may wait is closed; the
    // other is not.
    for (size_t i = 0; i < Tight().maxPendingRequests + 4; ++i)
    {
        // Twelve requests with the clock standing still: the allowance is spent, so they pile up
        // past the eight that may wait. The client sends regardless of WantsInput.
        a->Request(kSync);
    }
    EXPECT_TRUE(a->IsClosed());
    b->Request(kSync);
    // Answered at once, because each user has an allowance of its own.
    EXPECT_EQ(b->Kinds(), std::vector<uint8_t>{kSyncDone});
}

} // namespace
