#pragma once
// What the render side reports to the game side. The game side only sends
// render commands; whatever the render side has to tell it (the view modes,
// the current view mode, a changed output aspect ratio, preload progress) is
// appended as an event to the list the render step passes in. The list owns
// its events; the game side reads each by its type after the render step.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/ObjectId.h"

class RenderThreadEvent
{
public:
    enum Type : int32_t
    {
        kPreloadProgress = 0,
        kAspectRatioChanged = 1,
        // 2 is not used.
        kViewModes = 3,
        kCurrentViewMode = 4,
    };

    virtual ~RenderThreadEvent() = default;
    virtual int32_t GetType() const = 0;
};

using RenderThreadEventList = std::vector<std::unique_ptr<RenderThreadEvent>>;

class RenderThreadPreloadProgressEvent : public RenderThreadEvent
{
public:
    RenderThreadPreloadProgressEvent(int32_t percent, ObjectId batchId)
        : percent(percent), batchId(batchId)
    {
    }
    int32_t GetType() const override { return kPreloadProgress; }

    int32_t percent; // 0..100
    ObjectId batchId;
};

class RenderThreadAspectRatioChangedEvent : public RenderThreadEvent
{
public:
    explicit RenderThreadAspectRatioChangedEvent(float aspectRatio) : aspectRatio(aspectRatio) {}
    int32_t GetType() const override { return kAspectRatioChanged; }

    float aspectRatio; // width / height of the new output
};

// The first four fields of a view mode; the game side selects a mode by its
// position in the list.
struct ViewModeEntry
{
    int32_t width = 0;
    int32_t height = 0;
    float refreshRate = 0.0f;
    int32_t kind = 0; // 0 windowed, 1 desktop full screen, 2 exclusive display mode

    bool operator==(const ViewModeEntry&) const = default;
};

class RenderThreadViewModesEvent : public RenderThreadEvent
{
public:
    int32_t GetType() const override { return kViewModes; }

    std::vector<ViewModeEntry> modes;
};

class RenderThreadCurrentViewModeEvent : public RenderThreadEvent
{
public:
    int32_t GetType() const override { return kCurrentViewMode; }

    int32_t viewModeIndex = -1;
    int32_t width = 0;
    int32_t height = 0;
    float refreshRate = 0.0f;
    uint8_t vsync = 0;
    int32_t kind = 0;
};

// The preload percent: (total - left) * 100 / total in integers; 100 when
// total is not positive or nothing is left.
int32_t ComputePreloadPercent(int32_t total, int32_t left);
