// Drives the localisation file reader over arbitrary bytes (the records after
// the magic). Every kept string must come from an id in range, and lookups
// of any id must answer with a string.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "app/loc/StringPool.h"

namespace fjfuzz_app_loc_file
{

FJ_FUZZ_TARGET(app_loc_file)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    StringPool pool;
    pool.LoadBinary(data, static_cast<int32_t>(size), 0, StringPool::kEndStringId);
    // A record is at least five bytes (id and length), so no more strings than that.
    if (pool.GetCount() > size / 5)
    {
        std::abort();
    }
    for (int32_t id : {-1, 0, 1, 2, 19998, 19999})
    {
        const char* text = pool.GetString(id);
        if (!text || (!pool.HasString(id) && std::strcmp(text, StringPool::kMissingString) != 0))
        {
            std::abort();
        }
    }
    return 0;
}

} // namespace fjfuzz_app_loc_file
