#pragma once
// Every effect object (the running effects, their transform objects and
// their render objects) lives in a block of a named MemoryPool of its own
// kind. A kind joins by deriving from PooledObject<Kind> and naming its pool
// and its starting chunk size:
//
//   class Beam : public RenderObjectBase, public PooledObject<Beam>
//   {
//   public:
//       static constexpr const char* kPoolName = "Beam";
//       static constexpr int kPoolBlocks = 20;
//
// `new Beam(...)` then takes a block of the "Beam" pool, sized by sizeof(Beam),
// and deleting the object through any base pointer (the bases have virtual
// destructors) hands the block back to that pool. Pools are made on first
// use and grow by another chunk whenever they run out, so the block counts
// are starting sizes, not limits.
//
// Main thread only: the pools take no lock.
#include <cstddef>
#include <new>

#include "core/MemoryPool.h"

template <class T> class PooledObject
{
public:
    static void* operator new(std::size_t size) noexcept
    {
        // Only the kind itself is made here, never a larger class derived
        // from it, so the size always fits the block.
        if (size > Pool().GetBlockSize())
        {
            return nullptr;
        }
        return Pool().Alloc();
    }
    static void operator delete(void* block) noexcept { Pool().Free(block); }

    static MemoryPool& Pool()
    {
        static MemoryPool pool(static_cast<int>(sizeof(T)), T::kPoolBlocks, T::kPoolName, false);
        return pool;
    }
};
