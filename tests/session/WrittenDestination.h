#pragma once
// A destination template as the level code reads it from its file: the
// record is written with the format writer and loaded through the real
// reader, then named after `path`. Header only: the peer executable that
// shares the session kit does not link the writers.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/LevelWriters.h"
#include "game/levels/DestinationTemplate.h"

namespace sessiontest
{

inline std::unique_ptr<DestinationTemplate>
WrittenDestination(const char* path, const formats::DestinationFileRecord& record,
                   ITemplateLoader& loader)
{
    const std::vector<uint8_t> bytes = formats::BuildDestinationFile(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    auto destination = std::make_unique<DestinationTemplate>();
    destination->Load(reader, loader);
    uint32_t id = 0;
    destination->SetFilenameId(GetFilenameId(id, path));
    return destination;
}

// A destination with no chunks whose announce shows `nameText` (-1: none).
inline std::unique_ptr<DestinationTemplate> WrittenDestination(const char* path, int32_t nameText,
                                                               ITemplateLoader& loader)
{
    formats::DestinationFileRecord record;
    record.nameText = nameText;
    return WrittenDestination(path, record, loader);
}

} // namespace sessiontest
