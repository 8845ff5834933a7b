/*
 * Keeps the caption ids of the help-button slots behind range-checked access and fills them from a
 * binary record.
 */
#include "ui/elements/HelpButtonLabels.h"

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"

int32_t HelpButtonLabels::Get(int index) const
{
    if (index < 0 || index >= kCount)
    {
        return kNone;
    }
    return m_ids[static_cast<size_t>(index)];
}

void HelpButtonLabels::Set(int index, int32_t stringId)
{
    if (index >= 0 && index < kCount)
    {
        m_ids[static_cast<size_t>(index)] = stringId;
    }
}

bool HelpButtonLabels::IsEmpty() const
{
    for (int32_t id : m_ids)
    {
        // An id of 0 counts as empty just as -1 does.
        if (id > 0)
        {
            return false;
        }
    }
    return true;
}

void HelpButtonLabels::Read(BinaryReader& reader)
{
    // Must still be consumed, or every id after it would be read one slot off.
    reader.ReadInt32(); // a leading value no one uses
    for (int32_t& id : m_ids)
    {
        id = ReadStringId(reader);
    }
}

const HelpButtonLabels& HelpButtonLabels::Default()
{
    static const HelpButtonLabels labels;
    return labels;
}
