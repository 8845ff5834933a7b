/*
 * Loads a colour-grading table by reading the whole file into memory and parsing it from there
 * into the table this object holds.
 */
#include "resources/ColorGradingLUTResource.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"

ColorGradingLUTResource::ColorGradingLUTResource(EngineModules* engineModules, uint32_t filenameId,
                                                 int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel), m_table(ColorGradingLUT::kGradingSize)
{
}

ReadFileResult ColorGradingLUTResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
    {
        return ReadFileResult::ReadFailed;
    }
    bool ok;
    {
        // The inner scope ends the stream and the reader before the buffer they were built over is
        // freed.
        MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
        BinaryReader reader(stream);
        ok = m_table.Read(reader);
    }
    // Reached whether or not the parse succeeded, so a refused file does not leak its buffer.
    if (file.owned)
    {
        delete[] file.data;
    }
    return ok ? ReadFileResult::ReadDone : ReadFileResult::ReadFailed;
}
