#pragma once
// The process-wide allocator of render object ids, shared by every sender of
// spawn commands: an id is taken when the command is sent, so game code can
// name the object in later commands before the renderer has run the spawn.
//
// Ids are the counter's low 31 bits; the counter starts at 1 and is never
// reset during a run, so the first id is 1 and, after 2^31 - 1, ids start
// again at 1: 0 names nothing and is never handed out. Main thread only: the
// counter takes no lock.
#include <cstdint>

#include "render/ObjectId.h"

ObjectId AllocateRenderObjectId();

// Called by ObjectId::Read: a stored id at or above the counter moves the
// counter past it.
void NoteRenderObjectIdRead(uint32_t value);

// Test seams.
uint32_t GetRenderObjectIdCounter();
void SetRenderObjectIdCounterForTesting(uint32_t counter);
