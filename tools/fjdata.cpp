// fjdata: builds the game's sample data (the archive and the sound banks).
// The work is done by tools::RunDataTool.
#include <iostream>

#include "tools/DataTool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunDataTool(args, std::cout, std::cerr);
}
