#include "render/commands/ButtonAssignmentMap.h"

ButtonAssignmentMap::ButtonAssignmentMap()
{
    // The icon font's order: note 's' before 'S', while 'T' and 'U' come
    // before their lower-case letters.
    const char characters[] = {'A', 'B', 'X', 'Y', 'T', 't', 's', 'S', 'U', 'u', '>', '<'};
    uint32_t code = kFirstIconSetBase;
    for (char character : characters)
    {
        m_entries[static_cast<int8_t>(character)] = code++;
    }
}

uint32_t ButtonAssignmentMap::Lookup(int8_t character) const
{
    auto it = m_entries.find(character);
    if (it != m_entries.end())
    {
        return it->second;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(character));
}

uint32_t ButtonAssignmentMap::GetButtonGlyph(uint32_t character) const
{
    if (character >= 0x80)
    {
        return kNoGlyph;
    }
    return Lookup(static_cast<int8_t>(character));
}

void ExecuteSetButtonAssignment(EngineModules& modules, const int8_t& character,
                                const uint32_t& glyph)
{
    if (modules.buttonAssignments != nullptr)
    {
        (*modules.buttonAssignments)[character] = glyph;
    }
}
