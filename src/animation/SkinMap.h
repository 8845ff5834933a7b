#pragma once
// The skin chosen for each skin selector of a puppet: selector name hash ->
// skin name hash. A puppet resource holds the defaults its file names; each
// instance starts from a copy and changes it by command.
#include <cstddef>
#include <cstdint>
#include <map>

class SkinMap
{
public:
    // Stores the pair; true when the selector's skin changed (or was new).
    bool Set(uint32_t selectorHash, uint32_t skinHash)
    {
        auto [it, inserted] = m_skins.try_emplace(selectorHash, skinHash);
        if (inserted)
        {
            return true;
        }
        if (it->second == skinHash)
        {
            return false;
        }
        it->second = skinHash;
        return true;
    }

    // True when the selector has a chosen skin and it is `skinHash`.
    bool Matches(uint32_t selectorHash, uint32_t skinHash) const
    {
        auto it = m_skins.find(selectorHash);
        return it != m_skins.end() && it->second == skinHash;
    }

    // The chosen skin, or null when the selector has none.
    const uint32_t* Find(uint32_t selectorHash) const
    {
        auto it = m_skins.find(selectorHash);
        return it == m_skins.end() ? nullptr : &it->second;
    }

    bool IsEmpty() const { return m_skins.empty(); }
    size_t GetCount() const { return m_skins.size(); }
    const std::map<uint32_t, uint32_t>& GetEntries() const { return m_skins; }

private:
    std::map<uint32_t, uint32_t> m_skins;
};
