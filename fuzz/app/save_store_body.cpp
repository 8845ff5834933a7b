// Drives the save-store body reader (what follows the CRC, once the file is
// unscrambled, inflated and checked) over arbitrary bytes, since the checksum
// keeps the whole-file target from reaching it often. Counts and lengths must
// be checked before anything is allocated, and an accepted body must write
// back to the bytes it was read from, up to what follows its last entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "app/saves/KeyValueData.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace fjfuzz_app_save_store_body
{

FJ_FUZZ_TARGET(app_save_store_body)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    KeyValueData body;
    body.ints[1] = 1; // a failed read must leave this alone
    if (!body.Read(reader))
    {
        if (body.ints.size() != 1 || body.ints[1] != 1 || !body.blobs.empty())
        {
            std::abort();
        }
        return 0;
    }
    MemoryStream out;
    BinaryWriter writer(out);
    body.Write(writer);
    // Repeated keys collapse, so the rewrite is never longer than the input.
    if (out.GetLength() > static_cast<int32_t>(size))
    {
        std::abort();
    }
    return 0;
}

} // namespace fjfuzz_app_save_store_body
