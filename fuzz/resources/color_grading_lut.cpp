// Colour-grading table files through the table resource.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "resources/ColorGradingLUTResource.h"
#include "support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
    ShutdownFileSystem();
    return 0;
}
