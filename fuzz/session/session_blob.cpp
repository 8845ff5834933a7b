// The host's session blob as a client reads it (ReadSessionBlobContents),
// with a sub-state part read as the sub-states would. A refused blob must
// leave the output as it was; an accepted one holds only classes 0..3 or 7,
// at most 63 treasure ids and a voyage with tier and progress in 1..15 whose
// destination and sections were found among the loaded templates only.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "game/objects/GameTemplate.h"
#include "session/states/SessionBlobs.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_session_session_blob
{

namespace
{

class Loaded : public GameTemplate
{
public:
    Loaded(int32_t type, uint32_t id) : m_type(type) { SetFilenameId(id); }
    int32_t GetType() const override { return m_type; }

private:
    int32_t m_type;
};

// Knows destination 1 and chunk 2; never loads on request.
class KnownOnly : public ITemplateLoader
{
public:
    GameTemplate* GetTemplate(int32_t, uint32_t) override
    {
        fjtest::FuzzCheck(false);
        return nullptr;
    }
    void GetAll(int32_t type, std::vector<GameTemplate*>& list) override
    {
        if (type == TemplateType::Destination)
        {
            list.push_back(&destination);
        }
        else if (type == TemplateType::Chunk)
        {
            list.push_back(&chunk);
        }
    }
    Loaded destination{TemplateType::Destination, 1};
    Loaded chunk{TemplateType::Chunk, 2};
};

} // namespace

FJ_FUZZ_TARGET(session_session_blob)
{
    if (size > 4096)
    {
        return 0;
    }
    KnownOnly loader;
    SessionBlobContents out;
    out.generation = 99;
    const SubStateBlobReader part = [](int32_t subState, BitStreamReader& reader)
    {
        // A sub-state that reads a variable part, as the overworld map does.
        if (subState == 3)
        {
            reader.ReadUInt32(5);
            reader.ReadBits(64);
        }
    };
    if (!ReadSessionBlobContents(data, static_cast<int32_t>(size), &loader, part, out))
    {
        fjtest::FuzzCheck(out.generation == 99 && out.treasureIds.empty());
        return 0;
    }
    for (int32_t reservation : out.reservations)
    {
        fjtest::FuzzCheck((reservation >= 0 && reservation <= 3) || reservation == 7);
    }
    fjtest::FuzzCheck(out.subState >= 0 && out.subState <= 15);
    fjtest::FuzzCheck(out.treasureIds.size() <= 63);
    const VoyageRecord& voyage = out.voyage;
    fjtest::FuzzCheck(voyage.GetTier() >= 1 && voyage.GetTier() <= 15);
    fjtest::FuzzCheck(voyage.GetProgress() >= 1 && voyage.GetProgress() <= 15);
    fjtest::FuzzCheck(voyage.GetDestination() == nullptr || voyage.GetDestinationId() == 1);
    for (uint32_t section : voyage.GetSections())
    {
        fjtest::FuzzCheck(section == 2);
    }
    return 0;
}

} // namespace fjfuzz_session_session_blob
