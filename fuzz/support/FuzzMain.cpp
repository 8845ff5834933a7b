// The entries libFuzzer calls in an executable of several targets: the
// target is chosen once, from the name the executable was started under.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "FuzzTarget.h"

namespace fjfuzz
{
namespace
{

std::map<std::string, TestOneInput>& Targets()
{
    static std::map<std::string, TestOneInput> targets;
    return targets;
}

TestOneInput g_chosen = nullptr;

} // namespace

TargetRegistration::TargetRegistration(const char* name, TestOneInput test)
{
    if (!Targets().emplace(name, test).second)
    {
        std::fprintf(stderr, "fuzz: two targets are named %s\n", name);
        std::abort();
    }
}

} // namespace fjfuzz

// The target is the one named by the executable's name without its "fuzz_";
// any other name lists the targets and ends the run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* path = argc != nullptr && *argc > 0 ? (*argv)[0] : "";
    const char* slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    if (name.rfind("fuzz_", 0) == 0)
    {
        name.erase(0, 5);
    }
    const auto found = fjfuzz::Targets().find(name);
    if (found == fjfuzz::Targets().end())
    {
        std::fprintf(stderr, "fuzz: \"%s\" names no target of this executable; run it as one of:\n",
                     path);
        for (const auto& [target, test] : fjfuzz::Targets())
        {
            std::fprintf(stderr, "  fuzz_%s\n", target.c_str());
        }
        std::exit(2);
    }
    fjfuzz::g_chosen = found->second;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fjfuzz::g_chosen(data, size);
}
