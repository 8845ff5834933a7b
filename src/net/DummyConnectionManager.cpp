/*
 * Runs a session on one machine by turning requests into queued events. Adding or removing a
 * player changes the slot table at once and queues the matching event, and a message for client 0
 * is queued as if it had come from that client. The caller learns of all this only through
 * PollEvents, which hands the queue over in the order it was filled. A slot whose client id is
 * kNoClient is free.
 */
#include "net/DummyConnectionManager.h"

#include <cstdio>

#include "net/NetMessage.h"
#include "platform/online/Hub.h"

DummyConnectionManager::DummyConnectionManager(int32_t playerSlots)
{
    // A negative count gives an empty table, so each later add request finds no slot.
    m_slots.resize(static_cast<size_t>(playerSlots > 0 ? playerSlots : 0));
    m_pendingEvents.emplace_back(NetEventType::SessionStarted);
}

void DummyConnectionManager::RequestAddPlayer(int32_t key)
{
    // A key that already has a slot is ignored without an event, so one key never holds two slots.
    for (const Slot& slot : m_slots)
    {
        if (slot.clientId == 0 && slot.key == key)
        {
            return;
        }
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        // The lowest free slot is taken, and its index is the one reported in the event. When the
        // table is full, the request ends without an event.
        if (m_slots[i].clientId == netprotocol::kNoClient)
        {
            m_slots[i] = {0, key};
            m_pendingEvents.emplace_back(NetEventType::PlayerAdded, static_cast<int32_t>(i),
                                         uint8_t{0}, key);
            return;
        }
    }
}

void DummyConnectionManager::RequestRemovePlayer(int32_t key)
{
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].clientId == 0 && m_slots[i].key == key)
        {
            // The slot is free again before the event is polled, so a new player can take the same
            // index at once; the queue order still shows the removal first.
            m_pendingEvents.emplace_back(NetEventType::PlayerRemoved, static_cast<int32_t>(i),
                                         uint8_t{0}, key);
            m_slots[i] = Slot();
            return;
        }
    }
}

void DummyConnectionManager::LoopBack(std::shared_ptr<NetMessage> message)
{
    // Client 0 is the host here, so host-only messages loop back too; the
    // check stays for the rule's sake.
    if (message && IsNetMessageAcceptedFrom(*message, 0))
    {
        // The message object goes into the event directly and is not written to bits and read back
        // here.
        m_pendingEvents.emplace_back(uint8_t{0}, std::move(message));
        m_pendingEvents.back().loopedBack = true;
    }
}

void DummyConnectionManager::SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                         int32_t /*channel*/)
{
    // No other client exists in local play, so a message for any other id is dropped.
    if (clientId == 0)
    {
        LoopBack(std::move(message));
    }
}

void DummyConnectionManager::BroadcastMessage(std::shared_ptr<NetMessage> message,
                                              int32_t /*channel*/)
{
    LoopBack(std::move(message));
}

void DummyConnectionManager::SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                            int32_t channel, std::vector<NetEvent>& /*events*/)
{
    // The message waits in the queue like any other; the caller's event list stays untouched until
    // it polls.
    SendMessage(clientId, std::move(message), channel);
}

void DummyConnectionManager::PollEvents(std::vector<NetEvent>& out)
{
    // Events are appended, so what the caller already holds in the list stays. Clearing the queue
    // afterwards keeps an event from being delivered twice.
    out.insert(out.end(), m_pendingEvents.begin(), m_pendingEvents.end());
    m_pendingEvents.clear();
}

void DummyConnectionManager::GetClientName(uint8_t /*clientId*/, std::string& out)
{
    const online::Hub* hub = online::Hub::Get();
    out = hub ? hub->GetPersonaName() : std::string();
}

void DummyConnectionManager::GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].clientId == clientId && m_slots[i].key == key)
        {
            std::string name;
            GetClientName(clientId, name);
            char buffer[1024];
            // Slots are shown counting from 1, so a player in slot 0 gets the name followed by
            // (1). A text over 1023 characters is cut to fit the buffer.
            std::snprintf(buffer, sizeof(buffer), "%s (%d)", name.c_str(), static_cast<int>(i + 1));
            out = buffer;
            return;
        }
    }
}

bool DummyConnectionManager::IsLocalPlayer(int32_t key)
{
    for (const Slot& slot : m_slots)
    {
        if (slot.clientId == 0 && slot.key == key)
        {
            return true;
        }
    }
    return false;
}
