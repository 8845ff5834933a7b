/*
 * Copies a grid description and reads it from a screen record.
 */
#include "ui/widgets/ItemList.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"

std::unique_ptr<UIElement> ItemList::CreateCopy() const
{
    auto copy = std::make_unique<ItemList>();
    copy->m_columns = m_columns;
    copy->m_rows = m_rows;
    copy->m_cellWidth = m_cellWidth;
    copy->m_cellHeight = m_cellHeight;
    copy->m_templateFile = m_templateFile;
    return copy;
}

// The base class loader is not called, so the record starts directly with the columns. Before
// version 13 it ends after the cell height, and m_templateFile keeps its earlier value, 0 in a new
// list.
bool ItemList::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                const StringPool& /*strings*/, int32_t version)
{
    m_columns = reader.ReadInt32();
    m_rows = reader.ReadInt32();
    m_cellWidth = reader.ReadSingle();
    m_cellHeight = reader.ReadSingle();
    if (version >= 13)
    {
        ReadFilenameId(m_templateFile, reader);
    }
    return !reader.Failed();
}
