#pragma once
// The fuzz targets' invariant check: a broken invariant aborts, which the
// fuzzer reports as a crash with the input that caused it.
#include <cstdlib>

namespace fjtest
{

inline void FuzzCheck(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

} // namespace fjtest
