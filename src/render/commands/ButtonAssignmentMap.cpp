/*
 * Translates between icon characters, controller buttons and glyph codes. The two free functions
 * search the constant icon table, while the map starts from that table and is then changed entry
 * by entry through the render command.
 */
#include "render/commands/ButtonAssignmentMap.h"

int32_t ButtonOfIconCharacter(char character)
{
    for (const ButtonIcon& icon : kButtonIcons)
    {
        if (icon.character == character)
        {
            return icon.button;
        }
    }
    return -1;
}

char IconCharacterOfButton(int32_t button)
{
    for (const ButtonIcon& icon : kButtonIcons)
    {
        // Icons without a button hold -1, so without the sign test a button of -1 would match 'U'.
        if (button >= 0 && icon.button == button)
        {
            return icon.character;
        }
    }
    return 0;
}

ButtonAssignmentMap::ButtonAssignmentMap()
{
    for (const ButtonIcon& icon : kButtonIcons)
    {
        // 's' has place 6 and so starts as 0xFFF6.
        m_entries[static_cast<int8_t>(icon.character)] = kFirstIconSetBase + icon.place;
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
        // Refused before the cast, which would fold a large code point onto some unrelated byte
        // key.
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
