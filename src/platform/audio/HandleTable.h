#pragma once
// Objects of one kind owned by the sound system and named by handles.
//
// A handle is (generation << 32) | (slot + 1). A slot's generation moves on
// whenever its object is removed, so an old handle never reaches the object
// that reuses the slot. Objects never move in memory while they live.
// Not thread-safe: the sound system guards it.
#include <cstdint>
#include <memory>
#include <vector>

namespace audio
{

template <typename T> class HandleTable
{
public:
    // Takes the object; returns its handle (never 0).
    uint64_t Add(std::unique_ptr<T> item)
    {
        uint32_t slot;
        if (!m_free.empty())
        {
            slot = m_free.back();
            m_free.pop_back();
        }
        else
        {
            slot = static_cast<uint32_t>(m_slots.size());
            m_slots.push_back(Slot());
        }
        m_slots[slot].item = std::move(item);
        ++m_count;
        return MakeHandle(slot);
    }

    // The object, or null for 0 or a stale handle.
    T* Find(uint64_t handle) const
    {
        uint32_t slot = 0;
        return Resolve(handle, slot) ? m_slots[slot].item.get() : nullptr;
    }

    // Deletes the object. False when the handle names none.
    bool Remove(uint64_t handle)
    {
        uint32_t slot = 0;
        if (!Resolve(handle, slot))
        {
            return false;
        }
        m_slots[slot].item.reset();
        ++m_slots[slot].generation;
        m_free.push_back(slot);
        --m_count;
        return true;
    }

    // Calls f(handle, object) for every object, in slot order. f may not add
    // or remove objects.
    template <typename F> void ForEach(F f) const
    {
        for (uint32_t slot = 0; slot < m_slots.size(); ++slot)
        {
            if (m_slots[slot].item)
            {
                f(MakeHandle(slot), *m_slots[slot].item);
            }
        }
    }

    // The handles of every object, in slot order.
    std::vector<uint64_t> Handles() const
    {
        std::vector<uint64_t> handles;
        ForEach([&](uint64_t handle, T&) { handles.push_back(handle); });
        return handles;
    }

    int32_t Count() const { return m_count; }

    void Clear()
    {
        m_slots.clear();
        m_free.clear();
        m_count = 0;
    }

private:
    struct Slot
    {
        std::unique_ptr<T> item;
        uint32_t generation = 1;
    };

    uint64_t MakeHandle(uint32_t slot) const
    {
        return (static_cast<uint64_t>(m_slots[slot].generation) << 32) | (slot + 1u);
    }

    bool Resolve(uint64_t handle, uint32_t& slot) const
    {
        uint32_t index = static_cast<uint32_t>(handle);
        if (index == 0 || index > m_slots.size())
        {
            return false;
        }
        slot = index - 1;
        return m_slots[slot].item && m_slots[slot].generation == (handle >> 32);
    }

    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    int32_t m_count = 0;
};

} // namespace audio
