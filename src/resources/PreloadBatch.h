#pragma once
// The resources one loading screen asked to have loaded, and how far they
// are. Once per frame Update drops the finished ones (Ready or Failed) and
// posts a progress event; the last event of a batch always says 100.
// Main thread only.
#include <cstdint>
#include <vector>

#include "render/ObjectId.h"
#include "render/RenderThreadEvent.h"

class ResourceObject;

class PreloadBatch
{
public:
    explicit PreloadBatch(ObjectId batchId) : m_batchId(batchId) {}

    // Appends the resource unless it is already waiting; counts it in the
    // total (again, if it had finished and left before).
    void Add(ResourceObject* resource);
    // Drops the resource from the waiting list; the total stays, so the
    // percentage may jump forward.
    void Remove(ResourceObject* resource);
    // Drops finished resources (which queues unloaded ones), appends one
    // progress event and returns true when nothing is left waiting.
    bool Update(RenderThreadEventList& events);

    ObjectId GetBatchId() const { return m_batchId; }
    int32_t GetTotal() const { return m_total; }
    const std::vector<ResourceObject*>& GetWaiting() const { return m_waiting; }

private:
    ObjectId m_batchId;
    int32_t m_total = 0;
    std::vector<ResourceObject*> m_waiting;
};
