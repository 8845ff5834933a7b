// fjarchive: packs a folder into a data archive, lists an archive, extracts
// one entry. The work is done by tools::RunArchiveTool.
#include <iostream>

#include "tools/ArchiveTool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunArchiveTool(args, std::cout, std::cerr);
}
