#pragma once
// A nine-slice panel drawn from one texture ("RenderablePanelBGSelected").
// Without a texture it has no render object and sends nothing. It takes no
// input.
//
// Record: only from version 41: the texture path (a filename id), the split
// fractions u and v, the border width, the border height (from version 42;
// before that the border width again), and the draw modes of corners, edges
// and centre (int32 each). Main thread only.
#include "ui/elements/UIElement.h"

class RenderablePanel : public UIElement
{
public:
    RenderablePanel() : UIElement(UIElementType::RenderablePanel) {}

    uint32_t GetTexture() const { return m_texture; }
    float GetSplitU() const { return m_splitU; }
    float GetSplitV() const { return m_splitV; }
    float GetBorderX() const { return m_borderX; }
    float GetBorderY() const { return m_borderY; }
    int32_t GetCornerMode() const { return m_cornerMode; }
    int32_t GetEdgeMode() const { return m_edgeMode; }
    int32_t GetCentreMode() const { return m_centreMode; }

    bool IsPickable() const override { return false; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent&, UINavigation, float, std::vector<UIEvent>&) override
    {
        return false;
    }
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    ObjectId m_renderId;
    uint32_t m_texture = 0;
    float m_splitU = 0.0f;
    float m_splitV = 0.0f;
    float m_borderX = 0.0f;
    float m_borderY = 0.0f;
    int32_t m_cornerMode = 3;
    int32_t m_edgeMode = 3;
    int32_t m_centreMode = 3;
};
