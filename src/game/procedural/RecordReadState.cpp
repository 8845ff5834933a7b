/*
 * Latches the first refusal in a file, so later ones log nothing, and tracks how deep the current
 * record lies.
 */
#include "game/procedural/RecordReadState.h"

#include "core/Log.h"

void RecordReadState::Stop(const char* what, int64_t value)
{
    if (m_stopped)
    {
        return;
    }
    m_stopped = true;
    Log(kLogAlways, kLogGame, "%s: %s %lld refused; the rest of the file is not read",
        m_source.c_str(), what, static_cast<long long>(value));
}

RecordReadState::Nesting::Nesting(RecordReadState& state) : m_state(state)
{
    // Raised even for a refused record, because the destructor lowers it regardless; level 65 is
    // the first refused.
    ++m_state.m_depth;
    m_allowed = m_state.m_depth <= kMaxDepth;
    if (!m_allowed)
    {
        m_state.Stop("record nesting depth", m_state.m_depth);
    }
}
