/*
 * Builds the engine's shader set into a folder, or compares the files there with what a build
 * would write. Both commands walk the same loop: each description is checked, turned into bytes in
 * memory, and then either written or compared. A failure is reported and remembered in the status
 * while the loop goes on, so one run names every shader with a problem.
 */
#include "tools/ShaderTool.h"

#include <filesystem>
#include <ostream>

#include "tools/EngineShaders.h"
#include "tools/ToolCommon.h"

namespace tools
{

namespace
{

// 16 MiB, the limit handed to ReadWholeFile.
constexpr uint64_t kMaxShaderFile = 16u << 20;

int Usage(std::ostream& err)
{
    err << "usage: fjshaders build <folder>\n"
           "       fjshaders check <folder>\n";
    return kToolUsage;
}

} // namespace

int RunShaderTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2 || (args[0] != "build" && args[0] != "check"))
    {
        return Usage(err);
    }
    const std::filesystem::path folder = args[1];
    std::error_code error;
    // The overload with an error code does not throw; a path that is missing or cannot be queried
    // gives false and ends here.
    if (!std::filesystem::is_directory(folder, error))
    {
        err << "fjshaders: '" << Printable(folder.string()) << "' is not a folder\n";
        return kToolFailed;
    }
    const bool build = args[0] == "build";
    int status = kToolOk;
    for (const ShaderDescription& description : EngineShaderSet())
    {
        if (std::string problem = CheckDescription(description); !problem.empty())
        {
            err << "fjshaders: " << problem << "\n";
            status = kToolFailed;
            continue;
        }
        const std::vector<uint8_t> bytes = BuildShaderFile(description);
        const std::filesystem::path file = folder / (description.name + ".shader");
        if (build)
        {
            if (!WriteWholeFile(file, bytes))
            {
                err << "fjshaders: cannot write '" << Printable(file.string()) << "'\n";
                status = kToolFailed;
                continue;
            }
            out << description.name << ".shader\n";
            continue;
        }
        std::vector<uint8_t> existing;
        std::string why;
        if (!ReadWholeFile(file, kMaxShaderFile, existing, why))
        {
            err << "fjshaders: " << description.name << ".shader: " << why << "\n";
            status = kToolFailed;
        }
        else if (existing != bytes)
        {
            // The comparison is byte for byte, so the builder must give identical output for an
            // unchanged description.
            err << "fjshaders: " << description.name
                << ".shader differs from its description; run fjshaders build\n";
            status = kToolFailed;
        }
    }
    return status;
}

} // namespace tools
