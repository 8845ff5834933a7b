#pragma once
// Runs a command-line tool's logic in-process and captures what it prints,
// so tool tests need neither the built executable nor a shell.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fjtest
{

struct ToolRun
{
    int status;
    std::string out;
    std::string err;
};

using ToolMain = int (*)(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

inline ToolRun RunTool(ToolMain tool, const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    int status = tool(args, out, err);
    return {status, out.str(), err.str()};
}

} // namespace fjtest
