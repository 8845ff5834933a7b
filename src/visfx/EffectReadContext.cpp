/*
 * Guards the counts and fields read from an effect file: when the data runs out or a record count
 * cannot fit, the helpers give the reason through context.Fail and return false, so that the
 * caller can stop.
 */
#include "visfx/EffectReadContext.h"

#include "core/BinaryReader.h"
#include "core/Log.h"

bool ReadRecordCount(BinaryReader& reader, EffectReadContext& context, int32_t minRecordBytes,
                     int32_t& count, const char* what)
{
    const int32_t read = reader.ReadInt32();
    if (reader.Failed())
    {
        return context.Fail(std::string("the file ends inside ") + what);
    }
    count = read > 0 ? read : 0;
    // The product is taken in 64 bits because 32 could wrap: 1073741824 records of 4 bytes would
    // come to 0 and pass the test, leaving the caller to loop over or allocate for records that
    // are not there.
    if (int64_t{count} * minRecordBytes > reader.BytesLeft())
    {
        return context.Fail(std::string(what) + " count " + std::to_string(read) +
                            " runs past the end of the file");
    }
    return true;
}

bool ReadGeneratedCount(BinaryReader& reader, EffectReadContext& context, int32_t& count,
                        const char* what)
{
    count = reader.ReadInt32();
    if (reader.Failed())
    {
        return context.Fail(std::string("the file ends inside ") + what);
    }
    if (count > kMaxGeneratedCount)
    {
        Log(kLogInfo, kLogResources, "Visual effect: %s of %d is held at %d", what, count,
            kMaxGeneratedCount);
        count = kMaxGeneratedCount;
    }
    return true;
}

bool CheckNotCutShort(BinaryReader& reader, EffectReadContext& context, const char* what)
{
    if (reader.Failed())
    {
        return context.Fail(std::string("the file ends inside ") + what);
    }
    return true;
}
