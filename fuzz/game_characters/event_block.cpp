// Blob 4 from a peer, over arbitrary bytes: the area-attack, attack-pattern
// and spawn-group starts it names are read, checked and replayed, and a step
// runs the attacks it started.
#include <cstdint>

#include "BlobFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
    {
        return 0;
    }
    BlobFuzzWorld& world = BlobFuzzWorld::Get();
    uint8_t block[2048 + 2];
    block[0] = 0;
    block[1] = static_cast<uint8_t>(world.voyage.id);
    for (size_t i = 0; i < size; ++i)
    {
        block[i + 2] = data[i];
    }
    const int32_t length = static_cast<int32_t>(size + 2);
    world.simulation->ReadEventState(block, length, 0);
    world.simulation->ReadEventState(block, length, 2);
    world.simulation->Update(ObjectId(1), world.buffer, 1.0f);
    world.buffer.Clear();
    return 0;
}
