#pragma once
// Whether a program's front end is waiting on its loader threads. Header
// only: the suites that run the whole program link the shell, the support
// library does not.
#include "app/shell/Fjellbrand.h"
#include "session/states/InitialState.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/LoadingState.h"

namespace fjtest
{

// The title's two loading batches, or a loading screen that has not
// finished. Loaders work in real time while a script's frames run as fast
// as the machine allows, so a script waits them out rather than counting
// their frames.
inline bool WaitsOnLoaders(FrontEnd& frontEnd)
{
    if (frontEnd.IsCurrentState(Fjellbrand::StateId::Initial))
    {
        auto* initial =
            dynamic_cast<InitialState*>(frontEnd.GetState(Fjellbrand::StateId::Initial));
        return initial != nullptr && (initial->GetPhase() == 1 || initial->GetPhase() == 3);
    }
    auto* loading = dynamic_cast<LoadingState*>(frontEnd.GetState(LoadingState::kStateId));
    return loading != nullptr && frontEnd.IsCurrentState(LoadingState::kStateId) &&
           loading->GetPhase() != LoadingState::Phase::Done;
}

} // namespace fjtest
