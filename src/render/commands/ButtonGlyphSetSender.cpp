/*
 * Sends one glyph message per button icon, but only when the choice differs from what was last
 * sent. Keyboard glyphs take precedence over the setting, and the remembered state decides whether
 * an update sends anything.
 */
#include "render/commands/ButtonGlyphSetSender.h"

#include <iterator>

#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/PooledRenderBuffer.h"

void ButtonGlyphSetSender::Update(PooledRenderBuffer& buffer, int32_t settingValue,
                                  const KeyGlyphs* keys)
{
    if (keys != nullptr)
    {
        // m_keys is tested too, so the same glyphs are sent again after the setting's icons have
        // replaced them.
        if (m_keys && *keys == m_lastKeys)
        {
            return;
        }
        m_keys = true;
        m_lastKeys = *keys;
        for (size_t i = 0; i < std::size(kButtonIcons); ++i)
        {
            buffer.PushSetButtonAssignmentMessage(static_cast<int8_t>(kButtonIcons[i].character),
                                                  (*keys)[i]);
        }
        return;
    }
    // Back from the keyboard's keys: the setting's icons are sent again,
    // the first set when the setting names none.
    const bool leavingKeys = m_keys;
    // m_lastValue does not change while keys are shown, so an unchanged setting must still get
    // past the next test when they go.
    m_keys = false;
    if (settingValue == m_lastValue && !leavingKeys)
    {
        return;
    }
    m_lastValue = settingValue;
    uint32_t base = 0;
    if (settingValue == 0)
    {
        base = ButtonAssignmentMap::kFirstIconSetBase;
    }
    else if (settingValue == 1)
    {
        base = ButtonAssignmentMap::kSecondIconSetBase;
    }
    else if (leavingKeys)
    {
        // Returning here instead would leave the keycaps in the map.
        base = ButtonAssignmentMap::kFirstIconSetBase;
    }
    else
    {
        return;
    }
    for (const ButtonIcon& icon : kButtonIcons)
    {
        buffer.PushSetButtonAssignmentMessage(static_cast<int8_t>(icon.character),
                                              base + icon.place);
    }
}
