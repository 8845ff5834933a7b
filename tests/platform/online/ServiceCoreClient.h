#pragma once
// A user of a ServiceCore driven byte by byte, without sockets: it says
// Hello, opens Welcome, seals requests and opens answers and notices, and
// can send anything else (broken frames) on purpose. Shared by the service
// tests and the service's fuzz target.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/ServiceCore.h"
#include "platform/online/WireCrypto.h"
#include "platform/online/WireFormat.h"

namespace fjtest
{

class ServiceCoreClient
{
public:
    ServiceCoreClient(online::ServiceCore& core, online::ServiceCore::ConnectionId id)
        : m_core(core), m_id(id)
    {
        online::wire::InitCrypto();
        online::wire::NewKeyPair(m_link);
        online::wire::NewKeyPair(peerKeys);
        m_accepted = m_core.Accept(id);
    }

    // Says Hello; true when Welcome came back. `refusal` holds a refusal.
    bool Admit(uint64_t userId, bool loggedOn = true, const std::string& name = "Tester")
    {
        using namespace online::wire;
        std::vector<uint8_t> hello;
        Writer w(hello);
        w.U64(userId);
        w.U8(loggedOn ? 1 : 0);
        w.Str8(name);
        w.Bytes(m_link.publicKey, kKeySize);
        w.Bytes(peerKeys.publicKey, kKeySize);
        std::vector<uint8_t> frame;
        AppendPlainFrame(kHello, hello, frame);
        Raw(frame);
        Take();
        FrameCutter::Result cut = m_input.Next();
        if (cut != FrameCutter::Result::Frame)
        {
            return false;
        }
        Opened opened;
        if (OpenFrame(nullptr, m_input.Frame(), m_input.FrameSize(), opened) != OpenResult::Ok)
        {
            return false;
        }
        Reader reader(opened.body, opened.size);
        if (opened.kind == kRefused)
        {
            refusal = reader.U8();
            m_input.Consume();
            return false;
        }
        uint8_t servicePublic[kKeySize];
        reader.Bytes(servicePublic, kKeySize);
        datagramPort = reader.U16();
        m_input.Consume();
        userId_ = userId;
        return opened.kind == kWelcome &&
               UserLinkKeys(m_link, servicePublic, m_receive.key, send.key);
    }

    // Feeds bytes as they are.
    void Raw(const std::vector<uint8_t>& bytes)
    {
        m_core.Receive(m_id, bytes.data(), bytes.size());
    }
    // Seals a request (the counter moves on) without sending it.
    std::vector<uint8_t> Seal(uint8_t kind, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> frame;
        online::wire::AppendSealedFrame(send, kind, body, frame);
        return frame;
    }
    void Request(uint8_t kind, const std::vector<uint8_t>& body = {}) { Raw(Seal(kind, body)); }

    // Opens what the service sent since the last call: the kinds, notices
    // included, with their bodies. False when something did not open.
    struct Frame
    {
        uint8_t kind;
        std::vector<uint8_t> body;
    };
    bool Read(std::vector<Frame>& frames)
    {
        using namespace online::wire;
        frames.clear();
        Take();
        for (;;)
        {
            const FrameCutter::Result cut = m_input.Next();
            if (cut == FrameCutter::Result::NeedMore)
            {
                return true;
            }
            if (cut != FrameCutter::Result::Frame)
            {
                return false;
            }
            Opened opened;
            if (OpenFrame(&m_receive, m_input.Frame(), m_input.FrameSize(), opened) !=
                OpenResult::Ok)
            {
                return false;
            }
            frames.push_back(
                Frame{opened.kind, std::vector<uint8_t>(opened.body, opened.body + opened.size)});
            m_input.Consume();
        }
    }
    // The kinds read (see Read).
    std::vector<uint8_t> Kinds()
    {
        std::vector<Frame> frames;
        std::vector<uint8_t> kinds;
        if (!Read(frames))
        {
            kinds.push_back(0);
        }
        for (const Frame& frame : frames)
        {
            kinds.push_back(frame.kind);
        }
        return kinds;
    }

    bool IsClosed() const { return m_core.ShouldClose(m_id); }
    bool WasAccepted() const { return m_accepted; }
    online::ServiceCore::ConnectionId GetId() const { return m_id; }

    online::wire::KeyPair peerKeys;
    online::wire::Direction send;
    uint8_t refusal = 0;
    uint16_t datagramPort = 0;
    uint64_t userId_ = 0;

private:
    void Take()
    {
        std::vector<uint8_t> out;
        m_core.TakeOutput(m_id, out);
        m_input.Append(out.data(), out.size());
    }

    online::ServiceCore& m_core;
    online::ServiceCore::ConnectionId m_id;
    online::wire::KeyPair m_link;
    online::wire::Direction m_receive;
    online::wire::FrameCutter m_input;
    bool m_accepted = false;
};

} // namespace fjtest
