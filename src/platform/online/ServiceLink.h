#pragma once
// One user's connection to the lobby service (see ServiceCore.h for the
// exchange and WireFormat.h for the frames).
//
// Every request waits for its answer (the user's side asks one thing at a
// time, so the service's answers need no numbers); notices that arrive
// before the answer go to the notice handler in arrival order. Waiting is
// bounded by real time (kAnswerTimeoutMilliseconds): a service that does
// not answer, closes, or sends anything malformed ends the link for good,
// with one log line, after which every request fails at once.
//
// One thread at a time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/online/WireCrypto.h"
#include "platform/online/WireFormat.h"

namespace online
{

class ServiceLink
{
public:
    static constexpr int kAnswerTimeoutMilliseconds = 5000;
    static constexpr int kKeepAliveMilliseconds = 5000;

    // False for a notice that does not read: the link ends.
    using NoticeHandler = std::function<bool(uint8_t kind, wire::Reader& body)>;

    ServiceLink() = default;
    ~ServiceLink();
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;

    // Connects and asks to be admitted. On success the link is open and
    // `datagramPort` is where register datagrams go; on refusal `refusal`
    // holds the service's reason (0 when it could not be asked at all).
    bool Open(uint32_t address, uint16_t port, uint64_t userId, bool loggedOn,
              const std::string& personaName, const uint8_t* peerPublicKey, uint8_t& refusal,
              uint16_t& datagramPort);
    void SetNoticeHandler(NoticeHandler handler) { m_onNotice = std::move(handler); }

    // Sends a request and waits for its answer, which must be of
    // `answerKind`; its body lands in `answer`. False when the link is or
    // becomes broken.
    bool Call(uint8_t kind, const std::vector<uint8_t>& body, uint8_t answerKind,
              std::vector<uint8_t>& answer);
    // Takes the notices that have arrived, without waiting.
    void Drain();
    // Whether a request went out since the last call (and forgets it).
    bool TakeBusy()
    {
        const bool busy = m_busy;
        m_busy = false;
        return busy;
    }
    // Whether nothing has been sent for kKeepAliveMilliseconds (real time),
    // so the service is to hear from this user before it takes it for gone.
    bool IsIdle() const;
    // Says goodbye (waiting for the service to take it) and closes.
    void Close();
    bool IsOpen() const { return m_socket >= 0; }

    // The key of this user's register datagrams.
    const uint8_t* GetRegisterKey() const { return m_registerKey; }
    uint64_t NextRegisterCounter() { return ++m_registerCounter; }

private:
    // Reads frames until one that is not a notice arrives.
    bool ReadAnswer(wire::Opened& opened);
    // Opens the next whole frame; notices go to the handler. `Result::Frame`
    // with `opened` set for an answer; false when the link failed.
    enum class Next
    {
        Answer,
        Notice,
        Nothing,
        Failed,
    };
    Next OpenNext(wire::Opened& opened);
    bool Fill();
    void Fail(const char* why);

    int m_socket = -1;
    uint64_t m_userId = 0;
    wire::Direction m_send;
    wire::Direction m_receive;
    wire::FrameCutter m_input;
    std::vector<uint8_t> m_frame;
    uint8_t m_registerKey[wire::kKeySize] = {};
    uint64_t m_registerCounter = 0;
    NoticeHandler m_onNotice;
    std::vector<uint8_t> m_chunk;
    std::vector<uint8_t> m_out;
    bool m_busy = false;
    std::chrono::steady_clock::time_point m_lastSent;
};

} // namespace online
