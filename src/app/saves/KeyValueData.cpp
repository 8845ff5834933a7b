/*
 * Turns the two maps into the body record and back. Write puts out version, integers and blobs in
 * the order in which Read takes them, so a change to one needs the same change in the other. Read
 * gathers everything into local maps and swaps them in after its last check, which is how a
 * failure leaves the old data untouched.
 */
#include "app/saves/KeyValueData.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Stream.h"

namespace
{
constexpr int64_t kIntEntrySize = 8;
// Key and length, before the blob's bytes.
constexpr int64_t kBlobHeaderSize = 8;
} // namespace

bool KeyValueData::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (reader.Failed() || version < 0 || version > kVersion)
    {
        return false;
    }

    std::map<int32_t, int32_t> newInts;
    const uint32_t intCount = reader.ReadUInt32();
    // Dividing the bytes left, instead of multiplying the count, cannot overflow: with 20 bytes
    // left 20 / 8 = 2, so a count of 3 is refused.
    if (reader.Failed() || static_cast<int64_t>(intCount) > reader.BytesLeft() / kIntEntrySize)
    {
        return false;
    }
    for (uint32_t i = 0; i < intCount; ++i)
    {
        const int32_t key = reader.ReadInt32();
        newInts[key] = reader.ReadInt32();
    }

    std::map<int32_t, std::vector<uint8_t>> newBlobs;
    const uint32_t blobCount = reader.ReadUInt32();
    if (reader.Failed() || static_cast<int64_t>(blobCount) > reader.BytesLeft() / kBlobHeaderSize)
    {
        return false;
    }
    for (uint32_t i = 0; i < blobCount; ++i)
    {
        const int32_t key = reader.ReadInt32();
        const uint32_t length = reader.ReadUInt32();
        if (reader.Failed() || static_cast<int64_t>(length) > reader.BytesLeft())
        {
            return false;
        }
        std::vector<uint8_t> bytes(length);
        // A blob of length 0 has no bytes to read, but its key is still stored, so it comes back
        // as present and empty.
        if (length > 0)
        {
            reader.ReadBytes(bytes.data(), static_cast<int32_t>(length));
        }
        newBlobs[key] = std::move(bytes);
    }
    if (reader.Failed())
    {
        return false;
    }

    ints.swap(newInts);
    blobs.swap(newBlobs);
    return true;
}

void KeyValueData::Write(BinaryWriter& writer) const
{
    writer.WriteByte(kVersion);
    writer.WriteUInt32(static_cast<uint32_t>(ints.size()));
    for (const auto& [key, value] : ints)
    {
        writer.WriteInt32(key);
        writer.WriteInt32(value);
    }
    writer.WriteUInt32(static_cast<uint32_t>(blobs.size()));
    for (const auto& [key, bytes] : blobs)
    {
        writer.WriteInt32(key);
        writer.WriteUInt32(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
        {
            writer.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        }
    }
}
