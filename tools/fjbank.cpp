// fjbank: packs WAV files and an event list into a sound bank. The work is
// done by fjtest::RunBankTool.
#include "support/BankWriter.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return fjtest::RunBankTool(args, std::cout, std::cerr);
}
