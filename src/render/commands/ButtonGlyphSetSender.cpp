#include "render/commands/ButtonGlyphSetSender.h"

#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/PooledRenderBuffer.h"

void ButtonGlyphSetSender::Update(PooledRenderBuffer& buffer, int32_t settingValue)
{
    if (settingValue == m_lastValue)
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
