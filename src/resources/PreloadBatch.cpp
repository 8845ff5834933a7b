/*
 * Tracks a set of loading resources and reports their progress as an event on each Update, which
 * returns true once none are left.
 */
#include "resources/PreloadBatch.h"

#include <algorithm>

#include "resources/ResourceObject.h"

void PreloadBatch::Add(ResourceObject* resource)
{
    if (std::find(m_waiting.begin(), m_waiting.end(), resource) == m_waiting.end())
    {
        m_waiting.push_back(resource);
        ++m_total;
    }
}

// m_total stays as it is, so a removed resource counts towards progress like a finished one.
void PreloadBatch::Remove(ResourceObject* resource)
{
    auto it = std::find(m_waiting.begin(), m_waiting.end(), resource);
    if (it != m_waiting.end())
    {
        *it = m_waiting.back();
        m_waiting.pop_back();
    }
}

bool PreloadBatch::Update(RenderThreadEventList& events)
{
    size_t i = 0;
    while (i < m_waiting.size())
    {
        if (m_waiting[i]->HasFinishedLoading())
        {
            // The last entry moves into slot i, so i must not advance until that entry is tested.
            m_waiting[i] = m_waiting.back();
            m_waiting.pop_back();
        }
        else
        {
            ++i;
        }
    }
    const int32_t percent = ComputePreloadPercent(m_total, static_cast<int32_t>(m_waiting.size()));
    events.push_back(std::make_unique<RenderThreadPreloadProgressEvent>(percent, m_batchId));
    return m_waiting.empty();
}
