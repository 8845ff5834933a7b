// fjshaders: builds and checks the engine's shader files. The work is done by
// tools::RunShaderTool.
#include <iostream>

#include "tools/ShaderTool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunShaderTool(args, std::cout, std::cerr);
}
