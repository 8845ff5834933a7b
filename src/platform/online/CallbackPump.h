#pragma once
// The one callback pump of the process.
//
// Everything the online platform reports arrives as a queued record:
// callbacks go to every receiver registered for their kind, call results to
// the one receiver registered for their call handle.
//
// Several users can live in one process (tests, and the networking code
// running three peers side by side), so a callback may be addressed to one
// user: it then reaches only the receivers registered for that user and
// those registered for every user. A record posted for every user reaches
// all receivers of its kind. Nothing is delivered
// while it is posted: records wait in the queue until the game runs the pump
// (once per frame, on the main thread), so handlers never interleave with a
// fixed step. Records posted while the pump runs wait for the next run.
//
// Posting is safe from any thread; registration and Run belong to the main
// thread. A receiver must be unregistered before it is destroyed (the
// registration templates below do this themselves).
#include <cstdint>
#include <cstring>
#include <deque>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Thread.h"

namespace online
{

// Names one asynchronous call; 0 is no call.
using CallHandle = uint64_t;
constexpr CallHandle kNoCall = 0;

// The address of a callback meant for, or a receiver listening to, every
// user of the process. (0 is never a user id.)
constexpr uint64_t kEveryUser = 0;

class CallbackReceiver
{
public:
    virtual ~CallbackReceiver() = default;
    // One record's bytes. `ioFailure` is set for a call that never completed.
    virtual void Receive(const void* payload, size_t size, bool ioFailure) = 0;
};

class CallbackPump
{
public:
    static CallbackPump& Instance();

    // A receiver registered twice for a kind still gets each record once.
    // With a user it hears only that user's callbacks and those posted for
    // every user.
    void Register(int32_t kind, CallbackReceiver* receiver, uint64_t userId = kEveryUser);
    // Removes the receiver from every kind and call handle.
    void Unregister(CallbackReceiver* receiver);
    bool IsRegistered(const CallbackReceiver* receiver) const;

    // A call result is delivered once, then its registration is gone.
    void RegisterCallResult(CallHandle call, CallbackReceiver* receiver);
    void UnregisterCallResult(CallHandle call, CallbackReceiver* receiver);

    // Queues a callback for every user.
    template <typename Payload> void Post(const Payload& payload) { PostTo(kEveryUser, payload); }
    // Queues a callback for one user.
    template <typename Payload> void PostTo(uint64_t userId, const Payload& payload)
    {
        static_assert(std::is_trivially_copyable_v<Payload>);
        PostBytes(Payload::kKind, kNoCall, userId, &payload, sizeof(Payload), false);
    }
    // A fresh handle for an asynchronous call.
    CallHandle NewCallHandle();
    // Queues the result of `call`.
    template <typename Payload>
    void CompleteCall(CallHandle call, const Payload& payload, bool ioFailure = false)
    {
        static_assert(std::is_trivially_copyable_v<Payload>);
        PostBytes(Payload::kKind, call, kEveryUser, &payload, sizeof(Payload), ioFailure);
    }

    // Delivers every record queued before the call, in order.
    void Run();
    // Drops every queued record (the platform is shutting down).
    void Clear();
    size_t GetQueuedCount() const;

private:
    struct Record
    {
        int32_t kind;
        CallHandle call;
        uint64_t userId;
        std::vector<uint8_t> payload;
        bool ioFailure;
    };
    struct Registration
    {
        int32_t kind;
        CallHandle call;
        uint64_t userId;
        CallbackReceiver* receiver;
    };

    CallbackPump() = default;
    void PostBytes(int32_t kind, CallHandle call, uint64_t userId, const void* bytes, size_t size,
                   bool ioFailure);
    bool IsStillRegistered(const Registration& registration) const;

    mutable Mutex m_mutex;
    std::deque<Record> m_queue;
    std::vector<Registration> m_registrations;
    CallHandle m_nextCall = 1;
};

// A callback registration bound to a member function of its owner; it
// registers at construction and unregisters at destruction. Given a user, it
// hears only the callbacks of that user (and those meant for every user).
template <typename Payload, typename Owner> class CallbackRegistration : public CallbackReceiver
{
public:
    using Method = void (Owner::*)(const Payload&);

    CallbackRegistration(Owner* owner, Method method, uint64_t userId = kEveryUser)
        : m_owner(owner), m_method(method), m_userId(userId)
    {
        Register();
    }
    ~CallbackRegistration() override { Unregister(); }
    CallbackRegistration(const CallbackRegistration&) = delete;
    CallbackRegistration& operator=(const CallbackRegistration&) = delete;

    void Register()
    {
        if (!m_registered)
        {
            CallbackPump::Instance().Register(Payload::kKind, this, m_userId);
        }
        m_registered = true;
    }
    void Unregister()
    {
        if (m_registered)
        {
            CallbackPump::Instance().Unregister(this);
        }
        m_registered = false;
    }
    bool IsRegistered() const { return m_registered; }
    uint64_t GetUserId() const { return m_userId; }

    void Receive(const void* payload, size_t size, bool /*ioFailure*/) override
    {
        if (size != sizeof(Payload))
        {
            return;
        }
        Payload record;
        std::memcpy(&record, payload, sizeof(Payload));
        (m_owner->*m_method)(record);
    }

private:
    Owner* m_owner;
    Method m_method;
    uint64_t m_userId;
    bool m_registered = false;
};

// Waits for the result of one call at a time; Set replaces an earlier wait.
template <typename Payload, typename Owner> class CallResultRegistration : public CallbackReceiver
{
public:
    using Method = void (Owner::*)(const Payload&, bool ioFailure);

    CallResultRegistration() = default;
    ~CallResultRegistration() override { Cancel(); }
    CallResultRegistration(const CallResultRegistration&) = delete;
    CallResultRegistration& operator=(const CallResultRegistration&) = delete;

    void Set(CallHandle call, Owner* owner, Method method)
    {
        Cancel();
        m_call = call;
        m_owner = owner;
        m_method = method;
        if (call != kNoCall)
        {
            CallbackPump::Instance().RegisterCallResult(call, this);
        }
    }
    void Cancel()
    {
        if (m_call != kNoCall)
        {
            CallbackPump::Instance().UnregisterCallResult(m_call, this);
        }
        m_call = kNoCall;
    }
    bool IsActive() const { return m_call != kNoCall; }

    void Receive(const void* payload, size_t size, bool ioFailure) override
    {
        m_call = kNoCall;
        if (size != sizeof(Payload))
        {
            return;
        }
        Payload record;
        std::memcpy(&record, payload, sizeof(Payload));
        (m_owner->*m_method)(record, ioFailure);
    }

private:
    CallHandle m_call = kNoCall;
    Owner* m_owner = nullptr;
    Method m_method = nullptr;
};

} // namespace online
