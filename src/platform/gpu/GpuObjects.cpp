#include "platform/gpu/GpuObjects.h"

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
    for (uint32_t i = 0; i < count; ++i)
    {
        VertexElement element = elements[i];
        element.semantic = m_semantics[i].c_str();
        m_elements.push_back(element);
    }
}

} // namespace gpu
