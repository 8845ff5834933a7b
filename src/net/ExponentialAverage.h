#pragma once
// A running average that weighs each new sample by 2 / (N + 1): the link
// statistics of peer connections and of the bad-connection simulator.
#include <cstdint>

struct ExponentialAverage
{
    explicit ExponentialAverage(int32_t sampleCount = 1) : sampleCount(sampleCount) {}

    void Add(float sample)
    {
        value = value + (2.0f / static_cast<float>(sampleCount + 1)) * (sample - value);
    }

    int32_t sampleCount;
    float value = 0.0f;
};
