// Blob 3 from a peer, over arbitrary bytes: read as the host's (client 0)
// and as another client's (2) block, then a step runs over what it left.
#include <cstdint>

#include "BlobFuzzWorld.h"
#include "game/simulation/EntityManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
    {
        return 0;
    }
    BlobFuzzWorld& world = BlobFuzzWorld::Get();
    // The simulation id first, so the fuzzer need not find it.
    uint8_t block[2048 + 2];
    block[0] = 0;
    block[1] = static_cast<uint8_t>(world.voyage.id);
    for (size_t i = 0; i < size; ++i)
    {
        block[i + 2] = data[i];
    }
    const int32_t length = static_cast<int32_t>(size + 2);
    world.simulation->ReadEntityState(ObjectId(1), world.buffer, block, length, 0);
    world.simulation->ReadEntityState(ObjectId(1), world.buffer, block, length, 2);
    world.simulation->Update(ObjectId(1), world.buffer, 1.0f);
    world.buffer.Clear();
    return 0;
}
