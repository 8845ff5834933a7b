#pragma once
// The fuzz targets of one folder share one executable: compiling and linking
// sixty of them one by one was a tenth of CI's build. Each target keeps its
// name, as a link to the folder's executable (fuzz_<folder>_<file>, or
// fuzz_<file> for the core's), and the executable runs the target its own
// name names: `fuzz_game_levels_chunk_file <libFuzzer flags>` runs as it
// always did, with the same libraries linked, so it sees the same coverage.
//
// A target's file defines its entry with FJ_FUZZ_TARGET(<target name>)
// instead of LLVMFuzzerTestOneInput, inside a namespace of its own
// (fjfuzz_<target name>), so that the files of a folder can be compiled as
// one unit.
#include <cstddef>
#include <cstdint>

namespace fjfuzz
{

using TestOneInput = int (*)(const uint8_t* data, size_t size);

// Registers a target's entry under its name at start-up. Names are unique
// within an executable (a second registration of a name ends the program).
struct TargetRegistration
{
    TargetRegistration(const char* name, TestOneInput test);
};

} // namespace fjfuzz

// The entry of the target named `name`; the body reads `data` and `size`.
#define FJ_FUZZ_TARGET(name)                                                                       \
    int FjFuzzTarget_##name(const uint8_t* data, size_t size);                                     \
    const ::fjfuzz::TargetRegistration kFjFuzzRegistration_##name(#name, &FjFuzzTarget_##name);    \
    int FjFuzzTarget_##name(const uint8_t* data, size_t size)
