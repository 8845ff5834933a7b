/*
 * Keeps one clamped value and mirrors it to the renderer under m_renderId. A new value needs no
 * changed flag, because each update sends the current value whole, with layout, colour and state.
 */
#include "ui/widgets/ProgressBar.h"

#include "render/commands/RenderBuffer.h"
#include "ui/widgets/Slider.h"

void ProgressBar::SetValue(float value)
{
    // Shares the slider's clamp, so both widgets hold the same range: 1.4 becomes 1.
    m_value = Slider::ClampValue(value);
}

std::unique_ptr<UIElement> ProgressBar::CreateCopy() const
{
    auto copy = std::make_unique<ProgressBar>();
    copy->m_value = m_value;
    return copy;
}

void ProgressBar::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId =
        buffer.PushSpawnProgressBarMessage(m_value, GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                           GetWorldColour(), IsFocused(), IsEnabled(), GetStyle());
}

void ProgressBar::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                      int32_t& priorityCounter)
{
    buffer.PushUpdateProgressBarMessage(m_renderId, m_value, GetWorldMatrix(), m_layoutWidth,
                                        m_layoutHeight, GetWorldColour(), IsFocused(), IsEnabled());
    // The counter is shared by reference and raised before use: if it comes in as 7, this bar gets
    // 8 and the caller goes on from 8.
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void ProgressBar::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveProgressBarMessage(m_renderId);
        m_renderId = ObjectId();
    }
}
