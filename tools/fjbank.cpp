// fjbank: packs WAV files and an event list into a sound bank. The work is
// done by tools::RunBankTool.
#include <iostream>

#include "tools/BankTool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunBankTool(args, std::cout, std::cerr);
}
