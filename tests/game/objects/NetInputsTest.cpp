#include "game/objects/NetInputs.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Gathering = std::function<void(NetInputs&)>;

// Gathers into the cache and tells whether the kept record may be sent again.
bool Gather(NetRecordCache& cache, const Gathering& gather)
{
    NetInputs inputs;
    gather(inputs);
    return inputs.Finish(cache);
}

struct SameCase
{
    std::string what;
    Gathering second;
    bool same;
};

// A gathering is held up against the one before it: only the same values in
// the same number, bit for bit, let the record be sent again.
TEST(NetInputsTest, OnlyTheSameValuesBitForBitPassForTheLastGathering)
{
    const Gathering first = [](NetInputs& in)
    {
        in.Add(true);
        in.Add(uint16_t{7});
        in.Add(0.0f);
        in.Add(Vector3(1.0f, 2.0f, 3.0f));
    };
    const std::vector<SameCase> cases = {
        {"the same values", first, true},
        {"a flag",
         [](NetInputs& in)
         {
             in.Add(false);
             in.Add(uint16_t{7});
             in.Add(0.0f);
             in.Add(Vector3(1.0f, 2.0f, 3.0f));
         },
         false},
        {"zero of the other sign",
         [](NetInputs& in)
         {
             in.Add(true);
             in.Add(uint16_t{7});
             in.Add(-0.0f);
             in.Add(Vector3(1.0f, 2.0f, 3.0f));
         },
         false},
        {"the last bit of a float",
         [](NetInputs& in)
         {
             in.Add(true);
             in.Add(uint16_t{7});
             in.Add(0.0f);
             in.Add(Vector3(1.0f, 2.0f, std::nextafter(3.0f, 4.0f)));
         },
         false},
        {"one value fewer",
         [](NetInputs& in)
         {
             in.Add(true);
             in.Add(uint16_t{7});
             in.Add(0.0f);
             in.Add(1.0f);
             in.Add(2.0f);
         },
         false},
        {"one value more",
         [](NetInputs& in)
         {
             in.Add(true);
             in.Add(uint16_t{7});
             in.Add(0.0f);
             in.Add(Vector3(1.0f, 2.0f, 3.0f));
             in.Add(uint8_t{0});
         },
         false},
    };
    for (const SameCase& c : cases)
    {
        NetRecordCache cache;
        EXPECT_FALSE(Gather(cache, first)) << c.what << ": nothing was kept before";
        EXPECT_EQ(Gather(cache, c.second), c.same) << c.what;
        // The second gathering is what is kept now.
        EXPECT_TRUE(Gather(cache, c.second)) << c.what;
    }
}

// What cannot be listed, a gathering too long to keep, and a cache thrown
// away never let a record be sent again; the next whole gathering is kept.
TEST(NetInputsTest, UnknownOverlongAndThrownAwayGatheringsNeverPass)
{
    const Gathering plain = [](NetInputs& in) { in.Add(int32_t{5}); };
    const Gathering unknown = [](NetInputs& in)
    {
        in.Add(int32_t{5});
        in.AddUnknown();
    };
    const Gathering overlong = [](NetInputs& in)
    {
        for (int32_t i = 0; i <= NetRecordCache::kMaxInputBytes / 4; ++i)
        {
            in.Add(i);
        }
    };
    for (const Gathering& never : {unknown, overlong})
    {
        NetRecordCache cache;
        EXPECT_FALSE(Gather(cache, never));
        EXPECT_FALSE(Gather(cache, never));
        EXPECT_FALSE(Gather(cache, plain));
        EXPECT_TRUE(Gather(cache, plain));
        EXPECT_FALSE(Gather(cache, never));
        EXPECT_FALSE(Gather(cache, plain));
    }
    NetRecordCache cache;
    EXPECT_FALSE(Gather(cache, plain));
    EXPECT_TRUE(Gather(cache, plain));
    cache.Invalidate();
    EXPECT_FALSE(Gather(cache, plain));
    EXPECT_TRUE(Gather(cache, plain));
}

} // namespace
