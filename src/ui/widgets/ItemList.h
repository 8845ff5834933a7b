#pragma once
// A grid description read from a screen file (columns, rows, cell size and,
// from version 13, a template file) that takes no part in input or drawing.
// Main thread only.
#include "ui/elements/UIElement.h"

class ItemList : public UIElement
{
public:
    ItemList() : UIElement(UIElementType::ItemList) {}

    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    float GetCellWidth() const { return m_cellWidth; }
    float GetCellHeight() const { return m_cellHeight; }
    uint32_t GetTemplateFile() const { return m_templateFile; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer&) override {}
    void UpdateRenderObjects(RenderBuffer&, const StringPool&, int32_t&) override {}
    void RemoveRenderObjects(RenderBuffer&) override {}
    bool HandleInput(const InputEvent&, UINavigation, float, std::vector<UIEvent>&) override
    {
        return false;
    }
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    float m_cellWidth = 100.0f;
    float m_cellHeight = 100.0f;
    uint32_t m_templateFile = 0;
};
