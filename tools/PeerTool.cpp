/*
 * Runs one headless network peer against the lobby service and measures how well its links work.
 * RunPeerTool reads the options, sets the test clock, starts the online hub and builds a Peer,
 * then drives it frame by frame, either from typed commands or at real-time pace. Within a frame
 * the peer moves the clock, lets callbacks and the session run, then sends probes and reads blobs;
 * arriving probes come back through OnClientEvent. Both paths write to the same per-client link
 * records, which PrintReport prints. The peer has to be gone before the hub stops, since it holds
 * a session and a callback registration made for the hub's user.
 */
#include "tools/PeerTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/Thread.h"
#include "core/Timer.h"
#include "net/NetMessage.h"
#include "net/NetworkSession.h"
#include "net/P2PConnectedClient.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/Settings.h"
#include "platform/online/User.h"
#include "tools/ToolCommon.h"

namespace tools
{
namespace
{

// The numbered message a peer sends every other peer each frame; a type id
// the game leaves free.
constexpr uint8_t kProbeTypeId = 200;
constexpr int32_t kProbeChannel = 0;
constexpr int32_t kFrameBlob = 2;
// About 1/60 s, in whole microseconds because the peer's clock counts in them.
constexpr uint64_t kFrameMicroseconds = 16'667;
// Frames longer than this would starve the session's own timers.
constexpr uint64_t kMaxFrameMicroseconds = 100'000;

// Carries one 32-bit sequence number. Write and Read must keep the same width, or the number would
// not survive the trip. The default of 0 serves the registered factory, whose messages get their
// real number from Read.
class ProbeMessage : public NetMessage
{
public:
    explicit ProbeMessage(uint32_t number = 0) : NetMessage(kProbeTypeId), m_number(number) {}
    void Write(BitStreamWriter& writer) const override { writer.WriteUInt(m_number, 32); }
    bool Read(BitStreamReader& reader) override
    {
        m_number = reader.ReadUInt32(32);
        return true;
    }
    uint32_t GetNumber() const { return m_number; }

private:
    uint32_t m_number;
};

// What the command line asks for. Times are held in microseconds except `seconds`, where 0 means
// to run until stopped.
struct Options
{
    std::string service;
    uint64_t userId = 0;
    std::string name;
    online::PacketFaults faults;
    uint64_t seconds = 0;
    uint64_t frameMicroseconds = kFrameMicroseconds;
    bool steer = false;
};

// Reads the arguments as key and value pairs, so the caller must have removed the lone --steer and
// checked that the count is even. Returns false on the first bad pair, or when a required option
// is missing at the end.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::ostream& err)
{
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        const std::string& key = args[i];
        const std::string& value = args[i + 1];
        // Stays null for the options that take text, which lets the shared check after the chain
        // skip them.
        char* end = nullptr;
        if (key == "--service")
        {
            options.service = value;
        }
        else if (key == "--user-id")
        {
            if (!online::ParseUserId(value, options.userId))
            {
                return false;
            }
        }
        else if (key == "--name")
        {
            options.name = value;
        }
        else if (key == "--loss")
        {
            options.faults.lossRate = std::strtof(value.c_str(), &end);
        }
        else if (key == "--lag-ms")
        {
            // Given in milliseconds and kept in microseconds: 80 becomes 80,000.
            options.faults.lagMicroseconds = std::strtoull(value.c_str(), &end, 10) * 1000;
        }
        else if (key == "--jitter-ms")
        {
            options.faults.jitterMicroseconds = std::strtoull(value.c_str(), &end, 10) * 1000;
        }
        else if (key == "--seed")
        {
            options.faults.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 10));
        }
        else if (key == "--seconds")
        {
            options.seconds = std::strtoull(value.c_str(), &end, 10);
        }
        else if (key == "--frame-ms")
        {
            options.frameMicroseconds = std::strtoull(value.c_str(), &end, 10) * 1000;
            // A zero frame would stop the clock and later divide by zero in the free-running loop.
            if (options.frameMicroseconds == 0 || options.frameMicroseconds > kMaxFrameMicroseconds)
            {
                return false;
            }
        }
        else
        {
            err << "fjpeer: option '" << Printable(key) << "' refused\n";
            return false;
        }
        // The number parsers leave `end` at the first character they could not use, so "12x" is
        // refused here although 12 was read.
        if (end && *end != '\0')
        {
            err << "fjpeer: value '" << Printable(value) << "' refused for " << key << "\n";
            return false;
        }
    }
    // The parsed address and port are thrown away: the call is made just to check the form, and
    // the hub is given the text itself.
    uint32_t address = 0;
    uint16_t port = 0;
    return options.userId != 0 && !options.name.empty() &&
           online::ParseServiceAddress(options.service, address, port);
}

// One peer's session and what it saw.
class Peer : public ClientListener
{
public:
    // What is known about one client id. The record outlives the connection, so a peer that left
    // still shows in the report.
    struct Link
    {
        uint32_t nextSent = 0;
        uint32_t received = 0;
        // The number the next probe should carry: one more than the last one received.
        uint32_t expected = 0;
        uint32_t disorder = 0;
        uint32_t blobs = 0;
        uint32_t blobBack = 0;
        // Starts below any real frame number, so the first blob read counts as new and not as a
        // step back.
        int64_t lastBlob = -1;
        bool left = false;
        uint64_t userId = 0;
    };

    // Registers for ticket verdicts first, then opens the session. The session is made in the body
    // because it is handed `this` as its listener, and by then the link map that OnClientEvent
    // writes to exists.
    Peer(online::User& user, const std::string& name, uint64_t frameMicroseconds)
        : m_verdicts(this, &Peer::OnVerdict, user.GetId()), m_frameMicroseconds(frameMicroseconds)
    {
        // Has to come before the session is made, since it sets the user for the next connection
        // manager.
        P2PConnectionManagerSteam::SetNextUserForTesting(
            &user, P2PConnectionManagerSteam::SocketMode::kInUpdate);
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        m_session = std::make_unique<NetworkSession>(settings, this, name);
    }

    // Advances the peer by one frame. The clock moves first, so the callbacks and the session
    // update that follow see the same new time.
    void Frame()
    {
        m_now += m_frameMicroseconds;
        SetClockForTesting(m_now, 1'000'000);
        online::Hub::RunCallbacks();
        m_session->Update();
        ++m_frame;
        for (uint8_t id : m_session->GetConnectedClients())
        {
            // Creates the record the first time a client is seen, with its counters at zero.
            Link& link = m_links[id];
            m_session->SendMessage(id, std::make_shared<ProbeMessage>(link.nextSent++),
                                   kProbeChannel);
            PacketBuffer blob;
            // Blobs of another length are ignored, as the decoding below reads exactly eight
            // bytes.
            if (m_session->GetBlob(id, kFrameBlob, blob) && blob.length == 8)
            {
                int64_t frame = 0;
                // The lowest byte comes first, so the bytes are taken from the last down. Frame
                // 300 travels as 44, 1 and six zeros, and comes back as 1 * 256 + 44.
                for (int i = 7; i >= 0; --i)
                {
                    frame = (frame << 8) | blob.data[static_cast<size_t>(i)];
                }
                if (frame < link.lastBlob)
                {
                    ++link.blobBack;
                }
                // The same blob may be read on several frames and counts once. One that went back
                // is counted here as well as in `blobBack`.
                if (frame != link.lastBlob)
                {
                    ++link.blobs;
                }
                link.lastBlob = frame;
            }
            // The user id is copied into the link while the client can still be found, so that the
            // report can name it after it has left.
            if (P2PConnectedClient* client = Manager()->FindClientById(id))
            {
                link.userId = client->GetPeerId().GetValue();
            }
        }
        // An id of 255 means the session has not given this peer one yet, so nothing is published.
        // `m_frame` has already been raised, so the first number that can be published is 1.
        if (m_session->GetLocalClientId() != 255)
        {
            PacketBuffer blob;
            blob.length = 8;
            for (int i = 0; i < 8; ++i)
            {
                blob.data[static_cast<size_t>(i)] = static_cast<uint8_t>(m_frame >> (8 * i));
            }
            m_session->UpdateBlob(kFrameBlob, blob, 0.0f);
        }
    }

    // Called by the session with joins, departures and messages. A join clears the `left` mark but
    // keeps the counters.
    void OnClientEvent(const NetEvent& event) override
    {
        if (event.type == NetEventType::ClientLeft)
        {
            m_links[event.clientId].left = true;
        }
        if (event.type == NetEventType::ClientJoined)
        {
            m_links[event.clientId].left = false;
        }
        if (event.type != NetEventType::MessageReceived || !event.message ||
            event.message->GetTypeId() != kProbeTypeId)
        {
            return;
        }
        // The type id test above makes this cast sound, since that id is registered to create
        // ProbeMessage objects.
        const auto* probe = static_cast<const ProbeMessage*>(event.message.get());
        Link& link = m_links[event.clientId];
        if (probe->GetNumber() != link.expected)
        {
            ++link.disorder;
        }
        // Follows the number that came instead of counting on, so one gap is one fault: after 0,
        // 1, 3, 4 the disorder is 1, not 2.
        link.expected = probe->GetNumber() + 1;
        ++link.received;
    }

    void PrintStatus(std::ostream& out)
    {
        // The ids are widened to int because a uint8_t would be printed as a character.
        out << "at " << m_frame << " state=" << m_session->GetState()
            << " id=" << static_cast<int>(m_session->GetLocalClientId()) << " clients=";
        bool first = true;
        for (uint8_t id : m_session->GetConnectedClients())
        {
            out << (first ? "" : ",") << static_cast<int>(id);
            first = false;
        }
        out << std::endl;
    }

    // Prints the links in order of client id, then "end", so a reader knows where the report
    // stops. A client that can no longer be found shows state -1 and ticket 0.
    void PrintReport(std::ostream& out)
    {
        for (const auto& [id, link] : m_links)
        {
            P2PConnectedClient* client = Manager() ? Manager()->FindClientById(id) : nullptr;
            out << "link " << static_cast<int>(id) << " user=" << link.userId
                << " state=" << (client ? static_cast<int>(client->GetState()) : -1) << " ticket="
                << (client && client->HasPeerTicket() && client->CheckTicket() ? 1 : 0)
                << " valid=" << (m_valid.count(link.userId) ? 1 : 0)
                << " messages=" << link.received << " disorder=" << link.disorder
                << " blobs=" << link.blobs << " blobback=" << link.blobBack
                << " left=" << (link.left ? 1 : 0) << "\n";
        }
        out << "end" << std::endl;
    }

    // Asks the session to disconnect and keeps running frames until it has, since the session
    // moves on only through Frame. It gives up after 600 frames, about ten seconds of the peer's
    // clock at the default length, passed without sleeping.
    void Leave()
    {
        m_session->Disconnect();
        for (int i = 0; i < 600 && !m_session->IsDisconnected(); ++i)
        {
            Frame();
        }
    }

    uint64_t GetFrame() const { return m_frame; }

private:
    P2PConnectionManagerSteam* Manager() const
    {
        return static_cast<P2PConnectionManagerSteam*>(m_session->GetManager());
    }
    void OnVerdict(const online::TicketCheckResult& result)
    {
        if (result.response == online::kTicketValid)
        {
            m_valid.insert(result.userId);
        }
    }

    online::CallbackRegistration<online::TicketCheckResult, Peer> m_verdicts;
    std::unique_ptr<NetworkSession> m_session;
    std::map<uint8_t, Link> m_links;
    // User ids, not client ids, with a valid ticket verdict; PrintReport matches them through each
    // link's `userId`.
    std::set<uint64_t> m_valid;
    uint64_t m_frameMicroseconds;
    // Equal to the clock value RunPeerTool sets before the hub starts, so the first frame moves
    // time forward by exactly one frame.
    uint64_t m_now = 1'000'000;
    uint64_t m_frame = 0;
};

} // namespace

int RunPeerTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const std::atomic<bool>& stop)
{
    std::vector<std::string> options(args);
    Options parsed;
    auto steer = std::find(options.begin(), options.end(), "--steer");
    if (steer != options.end())
    {
        // --steer takes no value, so it is taken out before the rest is read in pairs.
        parsed.steer = true;
        options.erase(steer);
    }
    if (options.size() % 2 != 0 || !ParseOptions(options, parsed, err))
    {
        err << "usage: fjpeer --service <address:port> --user-id <id> --name <name> [--loss "
               "<0..1>] "
               "[--lag-ms <ms>] [--jitter-ms <ms>] [--seed <n>] [--seconds <s>] [--frame-ms <ms>] "
               "[--steer]\n";
        return kToolUsage;
    }
    OpenLogFile("/dev/null", kLogInfo, kLogSteam | kLogNetwork);
    // Set before the hub starts, so that the hub and the session live on the same artificial clock
    // from the beginning.
    SetClockForTesting(1'000'000, 1'000'000);
    RegisterNetMessageType(kProbeTypeId, [] { return std::make_shared<ProbeMessage>(); });

    online::Settings settings;
    settings.userId = parsed.userId;
    settings.personaName = online::SanitisePersonaName(parsed.name);
    settings.service = parsed.service;
    if (!online::Hub::Start(settings))
    {
        err << "fjpeer: the lobby service at " << Printable(parsed.service)
            << " did not admit user " << parsed.userId << "\n";
        return kToolFailed;
    }
    online::Hub::Get()->SetPacketFaults(parsed.faults);
    int status = kToolOk;
    {
        // The inner scope destroys the peer before Hub::Stop, while the user it refers to still
        // exists.
        Peer peer(online::Hub::Get()->GetLocalUser(), parsed.name, parsed.frameMicroseconds);
        if (parsed.steer)
        {
            std::string line;
            // `stop` is looked at between lines, and the end of the input ends the loop as "quit"
            // does.
            while (!stop.load() && std::getline(in, line))
            {
                std::istringstream words(line);
                std::string command;
                words >> command;
                if (command == "run")
                {
                    // A missing or unreadable count leaves this at 0: no frame runs, but the
                    // status line is still printed, so whoever steers gets an answer.
                    uint64_t frames = 0;
                    words >> frames;
                    for (uint64_t i = 0; i < frames && i < 1'000'000; ++i)
                    {
                        peer.Frame();
                    }
                    peer.PrintStatus(out);
                }
                else if (command == "report")
                {
                    peer.PrintReport(out);
                }
                else if (command == "quit")
                {
                    break;
                }
                else
                {
                    out << "unknown command" << std::endl;
                }
            }
        }
        else
        {
            // Rounded down: 10 seconds at 16,667 microseconds give 599 frames. A result of 0 means
            // no limit.
            const uint64_t frames = parsed.seconds * 1'000'000 / parsed.frameMicroseconds;
            while (!stop.load() && (frames == 0 || peer.GetFrame() < frames))
            {
                peer.Frame();
                // Every 299 frames at the default length. The 100 ms limit on a frame keeps the
                // divisor at 50 or more.
                if (peer.GetFrame() % (5'000'000 / parsed.frameMicroseconds) == 0)
                {
                    peer.PrintStatus(out);
                    peer.PrintReport(out);
                }
                Thread::Sleep(static_cast<uint32_t>(parsed.frameMicroseconds / 1000));
            }
        }
        peer.Leave();
        out << "bye" << std::endl;
    }
    online::Hub::Stop();
    ResetClockForTesting();
    return status;
}

} // namespace tools
