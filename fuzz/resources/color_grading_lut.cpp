// Colour-grading table files through the table resource.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "resources/ColorGradingLUTResource.h"
#include "support/TempDir.h"

namespace fjfuzz_resources_color_grading_lut
{

// Stores the input as the one entry of an archive, mounts that archive as the file system, and has
// the resource find the entry by its id and read it.
FJ_FUZZ_TARGET(resources_color_grading_lut)
{
    static fjtest::TempDir dir;
    formats::ArchiveWriter writer;
    writer.AddStored("fuzz.lut", std::vector<uint8_t>(data, data + size));
    const std::string path = dir.File("data.torve");
    writer.WriteTo(path);
    if (!InitFileSystemAt(path.c_str()))
    {
        return 0;
    }
    uint32_t id = 0;
    GetFilenameId(id, "DATA:fuzz.lut");
    ColorGradingLUTResource lut(nullptr, id, 0);
    lut.ReadFile();
    // The file system is global and each run mounts its own archive, so this one is shut down
    // before the next input.
    ShutdownFileSystem();
    return 0;
}

} // namespace fjfuzz_resources_color_grading_lut
