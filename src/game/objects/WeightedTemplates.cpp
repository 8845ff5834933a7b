/*
 * Reads small template records in their stored order: a reference and then its weight, or two
 * strings for the hash pair. Entity and chunk references are resolved to template pointers through
 * the loader right away, while a destination keeps only its id.
 */
#include "game/objects/WeightedTemplates.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/objects/EntityTemplate.h"

void WeightedEntityTemplate::Read(BinaryReader& reader, ITemplateLoader& loader)
{
    uint32_t id = 0;
    ReadFilenameId(id, reader);
    entityTemplate = GetEntityTemplate(loader, id);
    weight = reader.ReadSingle();
}

void WeightedChunkTemplate::Read(BinaryReader& reader, ITemplateLoader& loader)
{
    uint32_t id = 0;
    ReadFilenameId(id, reader);
    chunkTemplate = loader.GetTemplate(TemplateType::Chunk, id);
    weight = reader.ReadSingle();
}

void WeightedDestinationId::Read(BinaryReader& reader)
{
    ReadFilenameId(destinationId, reader);
    weight = reader.ReadSingle();
}

void NameHashPair::Read(BinaryReader& reader)
{
    first = HashName(reader.ReadString().c_str());
    second = HashName(reader.ReadString().c_str());
}
