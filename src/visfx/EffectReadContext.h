#pragma once
// What every reader of a visual-effect file's templates is handed besides
// the (big-endian) binary reader: the file's version, which gates the fields
// added over time, the resource requester through which render templates
// look up their textures, how deeply the current transform record is nested, and
// the first reason the file was refused.
//
// Readers return false to refuse the file; the first reason given stays in
// `error` for the one log line the resource writes.
#include <cstdint>
#include <string>

class BinaryReader;
class ResourceRequester;

struct EffectReadContext
{
    // Transform records nested deeper than this refuse the file: a nested
    // record costs stack, and a real effect is a few levels deep.
    static constexpr int32_t kMaxDepth = 32;

    int32_t version = 0;
    // Null: no texture is looked up and every template counts as ready.
    ResourceRequester* requester = nullptr;
    int32_t depth = 0;
    std::string error;

    bool Fail(const std::string& reason)
    {
        if (error.empty())
        {
            error = reason;
        }
        return false;
    }
};

// Reads an int32 count of records of at least `minRecordBytes` each. A count
// of 0 or less reads no records (count 0); a count whose records could not
// fit in the bytes left refuses the file.
bool ReadRecordCount(BinaryReader& reader, EffectReadContext& context, int32_t minRecordBytes,
                     int32_t& count, const char* what);
// The most quads of one kind one render object generates from a count in
// the file (a beam's or a ring's segments, sun-beam wedges).
constexpr int32_t kMaxGeneratedCount = 1024;
// Reads an int32 count of things to generate (segments, wedges), with no
// records behind it in the file: a count above kMaxGeneratedCount is held
// there (with a line at the info level), so that neither a loop nor an
// allocation runs away, whatever the file's size. Counts of 0 or less are
// kept as they are (they generate nothing).
bool ReadGeneratedCount(BinaryReader& reader, EffectReadContext& context, int32_t& count,
                        const char* what);
// False, with a reason, when the reader ran past the end of the data.
bool CheckNotCutShort(BinaryReader& reader, EffectReadContext& context, const char* what);
