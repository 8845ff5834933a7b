#include "platform/online/ServiceLink.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Log.h"

namespace online
{

using namespace wire;

namespace
{
// Milliseconds left until `deadline` on a steady clock that tests cannot
// stop: a waiting link must give up even when the game's clock stands still.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
} // namespace

ServiceLink::~ServiceLink()
{
    if (m_socket >= 0)
    {
        close(m_socket);
    }
    Wipe(&m_send, sizeof(m_send));
    Wipe(&m_receive, sizeof(m_receive));
    Wipe(m_registerKey, sizeof(m_registerKey));
}

void ServiceLink::Fail(const char* why)
{
    if (m_socket < 0)
    {
        return;
    }
    Log(kLogAlways, kLogSteam, "Online user %llu: the link to the lobby service ended: %s",
        static_cast<unsigned long long>(m_userId), why);
    close(m_socket);
    m_socket = -1;
    // Nothing more will be answered.
    m_posted.clear();
}

bool ServiceLink::Open(uint32_t address, uint16_t port, uint64_t userId, bool loggedOn,
                       const std::string& personaName, const uint8_t* peerPublicKey,
                       uint8_t& refusal, uint16_t& datagramPort)
{
    refusal = 0;
    m_userId = userId;
    if (!InitCrypto())
    {
        return false;
    }
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0)
    {
        return false;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address;
    where.sin_port = htons(port);
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0)
    {
        Log(kLogAlways, kLogSteam, "Online user %llu: cannot reach the lobby service: %s",
            static_cast<unsigned long long>(userId), std::strerror(errno));
        close(m_socket);
        m_socket = -1;
        return false;
    }
    const int yes = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));

    KeyPair link;
    NewKeyPair(link);
    std::vector<uint8_t> hello;
    Writer writer(hello);
    writer.U64(userId);
    writer.U8(loggedOn ? 1 : 0);
    writer.Str8(personaName);
    writer.Bytes(link.publicKey, kKeySize);
    writer.Bytes(peerPublicKey, kKeySize);
    std::vector<uint8_t> frame;
    AppendPlainFrame(kHello, hello, frame);
    if (send(m_socket, frame.data(), frame.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(frame.size()))
    {
        Fail("the greeting could not be sent");
        return false;
    }
    // The handshake answer is plain.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMilliseconds);
    for (;;)
    {
        const FrameCutter::Result cut = m_input.Next();
        if (cut == FrameCutter::Result::Frame)
        {
            break;
        }
        if (cut != FrameCutter::Result::NeedMore)
        {
            Fail("a malformed greeting");
            return false;
        }
        pollfd watched{m_socket, POLLIN, 0};
        if (poll(&watched, 1, MillisecondsLeft(deadline)) <= 0 || !Fill())
        {
            Fail("no greeting in time");
            return false;
        }
    }
    Opened opened;
    const OpenResult result = OpenFrame(nullptr, m_input.Frame(), m_input.FrameSize(), opened);
    Reader reader(opened.body, opened.size);
    if (result == OpenResult::Ok && opened.kind == kRefused)
    {
        refusal = reader.U8();
        Log(kLogAlways, kLogSteam,
            "Online user %llu: the lobby service refused admission (reason %u)",
            static_cast<unsigned long long>(userId), static_cast<unsigned>(refusal));
        close(m_socket);
        m_socket = -1;
        return false;
    }
    uint8_t servicePublic[kKeySize];
    reader.Bytes(servicePublic, kKeySize);
    datagramPort = reader.U16();
    if (result != OpenResult::Ok || opened.kind != kWelcome || !reader.Done() ||
        !UserLinkKeys(link, servicePublic, m_receive.key, m_send.key))
    {
        Wipe(&link, sizeof(link));
        Fail("a malformed welcome");
        return false;
    }
    Wipe(&link, sizeof(link));
    m_input.Consume();
    SubKey(m_send.key, "register", m_registerKey);
    m_lastSent = std::chrono::steady_clock::now();
    return true;
}

bool ServiceLink::Fill()
{
    m_chunk.resize(16 * 1024);
    const ssize_t got = recv(m_socket, m_chunk.data(), m_chunk.size(), 0);
    if (got <= 0)
    {
        return false;
    }
    m_input.Append(m_chunk.data(), static_cast<size_t>(got));
    return true;
}

ServiceLink::Next ServiceLink::OpenNext(Opened& opened)
{
    const FrameCutter::Result cut = m_input.Next();
    if (cut == FrameCutter::Result::NeedMore)
    {
        return Next::Nothing;
    }
    if (cut != FrameCutter::Result::Frame)
    {
        Fail("a frame of a refused length");
        return Next::Failed;
    }
    m_frame.assign(m_input.Frame(), m_input.Frame() + m_input.FrameSize());
    m_input.Consume();
    const OpenResult result = OpenFrame(&m_receive, m_frame.data(), m_frame.size(), opened);
    if (result != OpenResult::Ok)
    {
        Fail(Describe(result));
        return Next::Failed;
    }
    if (!IsNotice(opened.kind))
    {
        return Next::Answer;
    }
    Reader reader(opened.body, opened.size);
    if (m_onNotice && !m_onNotice(opened.kind, reader))
    {
        Fail("a malformed notice");
        return Next::Failed;
    }
    return Next::Notice;
}

bool ServiceLink::AnswerPosted(const Opened& opened)
{
    Posted posted = std::move(m_posted.front());
    m_posted.pop_front();
    if (opened.kind != posted.answerKind)
    {
        Fail("an answer of the wrong kind");
        return false;
    }
    Reader reader(opened.body, opened.size);
    if (posted.onAnswer && !posted.onAnswer(reader))
    {
        Fail("a malformed answer");
        return false;
    }
    return true;
}

bool ServiceLink::ReadAnswer(Opened& opened)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMilliseconds);
    for (;;)
    {
        switch (OpenNext(opened))
        {
        case Next::Answer:
            // Posted requests went before: the first answers are theirs.
            if (!m_posted.empty())
            {
                if (!AnswerPosted(opened))
                {
                    return false;
                }
                continue;
            }
            return true;
        case Next::Notice:
            continue;
        case Next::Failed:
            return false;
        case Next::Nothing:
            break;
        }
        pollfd watched{m_socket, POLLIN, 0};
        const int ready = poll(&watched, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            Fail("no answer in time");
            return false;
        }
        if (!Fill())
        {
            Fail("the service closed the connection");
            return false;
        }
    }
}

void ServiceLink::Drain()
{
    while (m_socket >= 0)
    {
        Opened opened;
        const Next next = OpenNext(opened);
        if (next == Next::Notice)
        {
            continue;
        }
        if (next == Next::Answer)
        {
            if (m_posted.empty())
            {
                Fail("an answer nobody asked for");
                return;
            }
            if (!AnswerPosted(opened))
            {
                return;
            }
            continue;
        }
        if (next == Next::Failed)
        {
            return;
        }
        pollfd watched{m_socket, POLLIN, 0};
        if (poll(&watched, 1, 0) <= 0)
        {
            return;
        }
        if (!Fill())
        {
            Fail("the service closed the connection");
            return;
        }
    }
}

bool ServiceLink::IsIdle() const
{
    return std::chrono::steady_clock::now() - m_lastSent >
           std::chrono::milliseconds(kKeepAliveMilliseconds);
}

bool ServiceLink::Post(uint8_t kind, const std::vector<uint8_t>& body, uint8_t answerKind,
                       AnswerHandler onAnswer)
{
    if (m_socket < 0 || m_posted.size() >= kMaxPosted || !Send(kind, body))
    {
        return false;
    }
    m_posted.push_back({answerKind, std::move(onAnswer)});
    return true;
}

bool ServiceLink::Call(uint8_t kind, const std::vector<uint8_t>& body, uint8_t answerKind,
                       std::vector<uint8_t>& answer)
{
    answer.clear();
    if (m_socket < 0)
    {
        return false;
    }
    m_busy = true;
    if (!Send(kind, body))
    {
        return false;
    }
    Opened opened;
    if (!ReadAnswer(opened))
    {
        return false;
    }
    if (opened.kind != answerKind)
    {
        Fail("an answer of the wrong kind");
        return false;
    }
    answer.assign(opened.body, opened.body + opened.size);
    return true;
}

bool ServiceLink::Send(uint8_t kind, const std::vector<uint8_t>& body)
{
    m_lastSent = std::chrono::steady_clock::now();
    std::vector<uint8_t>& frame = m_out;
    frame.clear();
    AppendSealedFrame(m_send, kind, body, frame);
    size_t at = 0;
    while (at < frame.size())
    {
        const ssize_t sent = send(m_socket, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        if (sent <= 0)
        {
            Fail("a request could not be sent");
            return false;
        }
        at += static_cast<size_t>(sent);
    }
    return true;
}

void ServiceLink::Close()
{
    if (m_socket < 0)
    {
        return;
    }
    std::vector<uint8_t> answer;
    Call(kBye, {}, kByeDone, answer);
    if (m_socket >= 0)
    {
        close(m_socket);
    }
    m_socket = -1;
}

} // namespace online
