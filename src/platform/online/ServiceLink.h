#pragma once
// One user's connection to the lobby service (see ServiceCore.h for the
// exchange and WireFormat.h for the frames).
//
// A request either waits for its answer (Call) or is posted, its answer
// handed over whenever it arrives (Post). The service answers a connection's
// requests in the order they came, so answers need no numbers: the posted
// requests' answers come first, in order, then the one a Call waits for.
// Notices that arrive meanwhile go to the notice handler in arrival order.
// Waiting is
// bounded by real time (kAnswerTimeoutMilliseconds): a service that does
// not answer, closes, or sends anything malformed ends the link for good,
// with one log line, after which every request fails at once.
//
// One thread at a time.
#include <chrono>
#include <cstdint>
#include <deque>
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
    // False for an answer that does not read: the link ends.
    using AnswerHandler = std::function<bool(wire::Reader& body)>;
    // Posted requests waiting for their answers, at most.
    static constexpr size_t kMaxPosted = 64;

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
    // Sends a request without waiting. Its answer, which must be of
    // `answerKind`, goes to `onAnswer` when it arrives: in a later Drain, or
    // while a later Call waits. False (nothing sent) when the link is broken
    // or kMaxPosted requests already wait.
    bool Post(uint8_t kind, const std::vector<uint8_t>& body, uint8_t answerKind,
              AnswerHandler onAnswer);
    size_t GetPostedCount() const { return m_posted.size(); }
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
    bool Send(uint8_t kind, const std::vector<uint8_t>& body);
    // Hands an answer to the oldest posted request; false when the link
    // failed over it.
    bool AnswerPosted(const wire::Opened& opened);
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
    struct Posted
    {
        uint8_t answerKind;
        AnswerHandler onAnswer;
    };
    std::deque<Posted> m_posted;
    std::vector<uint8_t> m_chunk;
    std::vector<uint8_t> m_out;
    bool m_busy = false;
    std::chrono::steady_clock::time_point m_lastSent;
};

} // namespace online
