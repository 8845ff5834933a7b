// Drives the save-store file decoder over arbitrary bytes. It must refuse or
// accept without reading outside its buffers, and whatever it accepts must
// survive being written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "app/saves/KeyValueStore.h"

namespace fjfuzz_app_save_store
{

FJ_FUZZ_TARGET(app_save_store)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    const std::string name = "76561/settings.dat";
    std::vector<uint8_t> bytes(data, data + size);
    KeyValueData decoded;
    const int32_t status = KeyValueStore::DecodeFile(name, bytes, decoded);
    if (status == KeyValueStore::kStatusLoadFailed)
    {
        return 0;
    }
    if (status != KeyValueStore::kStatusLoaded)
    {
        std::abort();
    }

    std::vector<uint8_t> encoded;
    if (!KeyValueStore::EncodeFile(name, decoded, encoded))
    {
        std::abort();
    }
    KeyValueData again;
    if (KeyValueStore::DecodeFile(name, encoded, again) != KeyValueStore::kStatusLoaded ||
        again.ints != decoded.ints || again.blobs != decoded.blobs)
    {
        std::abort();
    }
    return 0;
}

} // namespace fjfuzz_app_save_store
