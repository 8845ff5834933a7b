/*
 * Backend-independent parts of the object and display interfaces: a vertex layout that owns its
 * semantic names, the default back buffer size, and the count-or-copy answer to a mode query.
 */
#include "platform/gpu/GpuObjects.h"

#include <algorithm>

#include "platform/gpu/Device.h"

namespace gpu
{

VertexLayout::VertexLayout(const VertexElement* elements, uint32_t count)
    : Object(ObjectKind::VertexLayout)
{
    // The semantic strings are copied first and never reallocated, so the
    // elements can point into them.
    m_semantics.reserve(count);
    m_elements.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_semantics.emplace_back(elements[i].semantic ? elements[i].semantic : "");
    }
    // Pointers are taken in a second pass, once every string is in place; a null semantic has
    // become an empty string by then.
    for (uint32_t i = 0; i < count; ++i)
    {
        VertexElement element = elements[i];
        element.semantic = m_semantics[i].c_str();
        m_elements.push_back(element);
    }
}

void BackBufferSize(Window& window, uint32_t& width, uint32_t& height)
{
    constexpr int32_t kMinBufferSize = 8;
    const Rect client = window.GetClientArea();
    // Each side is filled in separately: 0 x 600 on a 1280 x 720 client becomes 1280 x 600. A
    // nonzero side is kept, even below the minimum.
    if (width == 0)
    {
        width = static_cast<uint32_t>(std::max(client.right - client.left, kMinBufferSize));
    }
    if (height == 0)
    {
        height = static_cast<uint32_t>(std::max(client.bottom - client.top, kMinBufferSize));
    }
}

void Display::AnswerModes(const std::vector<DisplayMode>& found, uint32_t& count,
                          DisplayMode* modes)
{
    if (!modes)
    {
        count = static_cast<uint32_t>(found.size());
        return;
    }
    count = std::min(count, static_cast<uint32_t>(found.size()));
    std::copy_n(found.begin(), count, modes);
}

} // namespace gpu
