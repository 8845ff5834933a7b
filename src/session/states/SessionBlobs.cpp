/*
 * Decodes each blob field by field into a local record and hands it to the caller only after the
 * last read has succeeded, so a short blob leaves the caller's record as it was. The fields carry
 * no tags or lengths, so the reads must keep the writer's order and widths.
 */
#include "session/states/SessionBlobs.h"

#include "core/BitStream.h"
#include "core/MemoryStream.h"

int32_t PeerCharacterClass(uint32_t value)
{
    return value < static_cast<uint32_t>(CharacterClass::kCount) ? static_cast<int32_t>(value)
                                                                 : CharacterClass::None;
}

bool ReadSessionBlobContents(const uint8_t* data, int32_t length, ITemplateLoader* loader,
                             const SubStateBlobReader& readSubState, SessionBlobContents& out)
{
    MemoryStream stream(data, length);
    BitStreamReader reader(stream);
    SessionBlobContents read;
    for (int32_t& reservation : read.reservations)
    {
        reservation = PeerCharacterClass(reader.ReadUInt32(3));
    }
    read.subState = reader.ReadUInt8(4);
    // The callback must consume exactly its sub-state's bits, or every later field shifts. Without
    // one nothing is skipped, and the generation is read right after the id.
    if (readSubState && !reader.Failed())
    {
        readSubState(read.subState, reader);
    }
    read.generation = reader.ReadUInt8(8);
    const int32_t count = reader.ReadUInt8(6);
    // Six bits allow up to 63 ids; the loop ends at the first failed read.
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        read.treasureIds.push_back(reader.ReadUInt32(32));
    }
    if (reader.Failed() || !read.voyage.Read(reader, loader) || reader.Failed())
    {
        return false;
    }
    out = std::move(read);
    return true;
}

bool ReadSlotsBlobContents(const uint8_t* data, int32_t length, SlotsBlobContents& out)
{
    MemoryStream stream(data, length);
    BitStreamReader reader(stream);
    SlotsBlobContents read;
    for (SlotsBlobEntry& entry : read)
    {
        entry.present = reader.ReadBool();
        if (!entry.present)
        {
            // An absent slot has no further bits, so its entry keeps the defaults: no class and
            // not ready.
            continue;
        }
        entry.character = PeerCharacterClass(reader.ReadUInt32(3));
        if (!entry.progress.ReadNet(reader))
        {
            return false;
        }
        entry.ready = reader.ReadBool();
    }
    if (reader.Failed())
    {
        return false;
    }
    out = read;
    return true;
}
