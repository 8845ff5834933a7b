#include "visfx/EffectRng.h"

Rng& GetEffectRng()
{
    static Rng rng(kEffectRngSeed);
    return rng;
}

void SeedEffectRng(uint32_t seed)
{
    GetEffectRng().Seed(seed);
}
