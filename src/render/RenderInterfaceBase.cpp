/*
 * Works out the renderer's size from the selected view mode and keeps nested scissor rectangles,
 * handing the top one to the derived class's SetScissor. Size queries look the mode up on each
 * call, so a changed selection or output size shows at once. Reset, push and pop change the stack
 * before applying its top, so the applied rectangle follows the stack.
 */
#include "render/RenderInterfaceBase.h"

#include <algorithm>

#include "render/RenderPlatform.h"

void RenderInterfaceBase::GetWindowSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (m_platform)
    {
        m_platform->GetWindowSize(width, height);
    }
}

const ViewMode* RenderInterfaceBase::GetSelectedMode() const
{
    if (m_selectedViewMode < 0 || m_selectedViewMode >= static_cast<int32_t>(m_viewModes.size()))
    {
        return nullptr;
    }
    return &m_viewModes[static_cast<size_t>(m_selectedViewMode)];
}

int32_t RenderInterfaceBase::GetWidth()
{
    const ViewMode* mode = GetSelectedMode();
    // Width and height fall back separately: a desktop mode of 1280 x 0 gives width 1280 here and
    // the output height from GetHeight.
    if (mode && mode->kind == kViewModeDesktop && mode->width != 0)
    {
        return mode->width;
    }
    return m_outputWidth;
}

int32_t RenderInterfaceBase::GetHeight()
{
    const ViewMode* mode = GetSelectedMode();
    if (mode && mode->kind == kViewModeDesktop && mode->height != 0)
    {
        return mode->height;
    }
    return m_outputHeight;
}

void RenderInterfaceBase::AddViewMode(int32_t width, int32_t height, float refresh,
                                      ViewModeKind kind, int32_t index)
{
    m_viewModes.push_back(ViewMode{width, height, refresh, kind, index});
}

void RenderInterfaceBase::ApplyTopScissor()
{
    // back() needs a non-empty stack; each caller here has just pushed a rectangle or left at
    // least one.
    const ScissorRect& top = m_scissorStack.back();
    SetScissor(top.x, top.y, std::max(top.width, 0), std::max(top.height, 0));
}

void RenderInterfaceBase::ResetScissorStack(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_scissorStack.clear();
    m_scissorStack.push_back(ScissorRect{x, y, width, height});
    ApplyTopScissor();
}

void RenderInterfaceBase::PushScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_scissorStack.empty())
    {
        // Nothing to clip against yet: the rectangle becomes the bottom.
        ResetScissorStack(x, y, width, height);
        return;
    }
    const ScissorRect top = m_scissorStack.back();
    // 64-bit sums: rectangles from UI layout can sit near the int32 limits.
    const int64_t left = std::max<int64_t>(x, top.x);
    const int64_t upper = std::max<int64_t>(y, top.y);
    // Edges are intersected, then turned back into a size: {80, 50, 50, 20} over {0, 0, 100, 100}
    // has right min(130, 100) = 100 and bottom 70, so {80, 50, 20, 20} is stored.
    const int64_t right = std::min<int64_t>(int64_t{x} + width, int64_t{top.x} + top.width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, int64_t{top.y} + top.height);
    auto clampToInt = [](int64_t v)
    { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    m_scissorStack.push_back(ScissorRect{clampToInt(left), clampToInt(upper),
                                         clampToInt(right - left), clampToInt(bottom - upper)});
    ApplyTopScissor();
}

void RenderInterfaceBase::PopScissor()
{
    if (m_scissorStack.size() > 1)
    {
        m_scissorStack.pop_back();
        ApplyTopScissor();
    }
}
