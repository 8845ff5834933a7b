/*
 * Copies a two-axis value holder and fills its ranges, flags and steps from a screen record.
 * Neither method touches rendering or input.
 */
#include "ui/widgets/DragBox.h"

#include "core/BinaryReader.h"

std::unique_ptr<UIElement> DragBox::CreateCopy() const
{
    auto copy = std::make_unique<DragBox>();
    copy->m_valueX = m_valueX;
    copy->m_valueY = m_valueY;
    copy->m_minX = m_minX;
    copy->m_maxX = m_maxX;
    copy->m_minY = m_minY;
    copy->m_maxY = m_maxY;
    copy->m_flagX = m_flagX;
    copy->m_flagY = m_flagY;
    copy->m_stepX = m_stepX;
    copy->m_stepY = m_stepY;
    copy->SetPressCue(GetPressCue());
    return copy;
}

// The reads follow the stream order, minimum then maximum for each axis, and must not be
// rearranged. The value itself is not in the record, so loading leaves it unchanged.
bool DragBox::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                               const StringPool& strings, int32_t version)
{
    if (!SelectableElement::LoadTypeSpecific(reader, library, strings, version))
    {
        return false;
    }
    m_minX = reader.ReadSingle();
    m_maxX = reader.ReadSingle();
    m_minY = reader.ReadSingle();
    m_maxY = reader.ReadSingle();
    m_extraX = reader.ReadSingle();
    m_extraY = reader.ReadSingle();
    m_flagX = reader.ReadBoolean();
    m_flagY = reader.ReadBoolean();
    m_stepX = reader.ReadSingle();
    m_stepY = reader.ReadSingle();
    return !reader.Failed();
}
