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

namespace
{

// The inverse of the multiplier modulo 2^32 (it is odd), by Newton's
// iteration: each step doubles the correct low bits.
constexpr uint32_t InverseOf(uint32_t a)
{
    uint32_t x = a; // correct to 3 bits for any odd a
    for (int i = 0; i < 5; ++i)
    {
        x *= 2u - a * x;
    }
    return x;
}

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
static_assert(kMultiplier * InverseOf(kMultiplier) == 1u);

} // namespace

RngTripleStream::~RngTripleStream()
{
    // Rng::Seed steps its argument once on the way in; seeding with the
    // state one step back lands exactly on the state reached.
    m_rng.Seed((m_state - kIncrement) * InverseOf(kMultiplier));
}
