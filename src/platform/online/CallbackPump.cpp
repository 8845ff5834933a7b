/*
 * Posting copies a payload into a queue, and Run later takes the whole queue and hands each record
 * to the receivers that match it. Callbacks and call results share one registration list, where a
 * call of kNoCall marks a callback entry. The mutex guards the queue, the list and the handle
 * counter, but is not held while a handler runs, so handlers may post, register or unregister.
 */
#include "platform/online/CallbackPump.h"

#include <algorithm>

namespace online
{

CallbackPump& CallbackPump::Instance()
{
    static CallbackPump pump;
    return pump;
}

void CallbackPump::Register(int32_t kind, CallbackReceiver* receiver, uint64_t userId)
{
    if (!receiver)
    {
        return;
    }
    ScopedLock lock(m_mutex);
    // Registering the same kind and receiver again replaces the user: user 7 followed by user 9
    // leaves one entry that hears 9.
    for (Registration& registration : m_registrations)
    {
        if (registration.call == kNoCall && registration.kind == kind &&
            registration.receiver == receiver)
        {
            registration.userId = userId;
            return;
        }
    }
    m_registrations.push_back(Registration{kind, kNoCall, userId, receiver});
}

void CallbackPump::Unregister(CallbackReceiver* receiver)
{
    ScopedLock lock(m_mutex);
    std::erase_if(m_registrations, [receiver](const Registration& registration)
                  { return registration.receiver == receiver; });
}

bool CallbackPump::IsRegistered(const CallbackReceiver* receiver) const
{
    ScopedLock lock(m_mutex);
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [receiver](const Registration& registration)
                       { return registration.receiver == receiver; });
}

void CallbackPump::RegisterCallResult(CallHandle call, CallbackReceiver* receiver)
{
    if (!receiver || call == kNoCall)
    {
        return;
    }
    ScopedLock lock(m_mutex);
    // The kind 0 is a filler, since call results are matched by handle alone. A repeated pair adds
    // a second entry, but Run's first delivery erases both.
    m_registrations.push_back(Registration{0, call, kEveryUser, receiver});
}

void CallbackPump::UnregisterCallResult(CallHandle call, CallbackReceiver* receiver)
{
    ScopedLock lock(m_mutex);
    std::erase_if(m_registrations, [call, receiver](const Registration& registration)
                  { return registration.call == call && registration.receiver == receiver; });
}

CallHandle CallbackPump::NewCallHandle()
{
    ScopedLock lock(m_mutex);
    return m_nextCall++;
}

void CallbackPump::PostBytes(int32_t kind, CallHandle call, uint64_t userId, const void* bytes,
                             size_t size, bool ioFailure)
{
    // The bytes are copied here, so the caller's payload may go away once this returns.
    const auto* first = static_cast<const uint8_t*>(bytes);
    Record record{kind, call, userId, std::vector<uint8_t>(first, first + size), ioFailure};
    ScopedLock lock(m_mutex);
    m_queue.push_back(std::move(record));
}

bool CallbackPump::IsStillRegistered(const Registration& wanted) const
{
    ScopedLock lock(m_mutex);
    // The user is compared too, so a receiver moved to another user by an earlier handler misses
    // the current record.
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [&wanted](const Registration& registration)
                       {
                           return registration.kind == wanted.kind &&
                                  registration.call == wanted.call &&
                                  registration.userId == wanted.userId &&
                                  registration.receiver == wanted.receiver;
                       });
}

void CallbackPump::Run()
{
    std::deque<Record> batch;
    {
        ScopedLock lock(m_mutex);
        // Handlers post into the emptied queue, and a Clear from a handler does not stop the batch
        // already taken.
        batch.swap(m_queue);
    }
    for (const Record& record : batch)
    {
        // The receivers as they stand now; each is checked again just before
        // its turn, since an earlier handler may have unregistered it.
        std::vector<Registration> targets;
        {
            ScopedLock lock(m_mutex);
            for (const Registration& registration : m_registrations)
            {
                // A callback for user 7 reaches entries for 7 or kEveryUser, not 9. A record that
                // matches nobody is dropped, so a call result must have its receiver registered
                // before the Run that takes it.
                const bool matches =
                    record.call == kNoCall
                        ? registration.call == kNoCall && registration.kind == record.kind &&
                              (record.userId == kEveryUser || registration.userId == kEveryUser ||
                               registration.userId == record.userId)
                        : registration.call == record.call;
                if (matches)
                {
                    targets.push_back(registration);
                }
            }
        }
        for (const Registration& target : targets)
        {
            if (!IsStillRegistered(target))
            {
                continue;
            }
            if (record.call != kNoCall)
            {
                // This must precede Receive: CallResultRegistration forgets its handle there, so
                // its later Cancel would not remove the entry and a dangling pointer could remain.
                UnregisterCallResult(record.call, target.receiver);
            }
            target.receiver->Receive(record.payload.data(), record.payload.size(),
                                     record.ioFailure);
        }
    }
}

void CallbackPump::Clear()
{
    ScopedLock lock(m_mutex);
    // Registrations and the handle counter stay as they are.
    m_queue.clear();
}

size_t CallbackPump::GetQueuedCount() const
{
    ScopedLock lock(m_mutex);
    return m_queue.size();
}

} // namespace online
