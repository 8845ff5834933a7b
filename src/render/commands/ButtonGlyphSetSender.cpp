#include "render/commands/ButtonGlyphSetSender.h"

#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/PooledRenderBuffer.h"

namespace
{

struct Assignment
{
    char character;
    uint32_t offset;
};

// The order the icon sets are sent in; the offsets are each icon's place in
// its set.
constexpr Assignment kAssignments[] = {
    {'A', 0}, {'B', 1}, {'X', 2}, {'Y', 3}, {'T', 4},  {'t', 5},
    {'U', 8}, {'u', 9}, {'S', 7}, {'s', 6}, {'>', 10}, {'<', 11},
};

} // namespace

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
    for (const Assignment& assignment : kAssignments)
    {
        buffer.PushSetButtonAssignmentMessage(static_cast<int8_t>(assignment.character),
                                              base + assignment.offset);
    }
}
