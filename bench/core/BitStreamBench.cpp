// Bit-stream packing of quantised floats and delta coding of a state blob:
// the per-packet work of the network layer. Figures are bytes of packed
// output (bit streams) or of the blob (delta coder) per second.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"

namespace
{

constexpr int32_t kValueCount = 1024;
constexpr float kMin = -100.0f;
constexpr float kMax = 100.0f;

std::vector<float> Values()
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(kMin, kMax);
    std::vector<float> values(kValueCount);
    for (float& v : values)
    {
        v = dist(rng);
    }
    return values;
}

int64_t PackedBytes(int32_t bits)
{
    return (int64_t{kValueCount} * bits + 7) / 8;
}

void BM_BitStreamWriteQuantizedFloat(benchmark::State& state)
{
    const int32_t bits = static_cast<int32_t>(state.range(0));
    const std::vector<float> values = Values();
    MemoryStream packet(static_cast<int32_t>(PackedBytes(bits)) + 1);
    for (auto _ : state)
    {
        packet.SetLength(0);
        packet.SetPosition(0);
        BitStreamWriter writer(packet);
        for (float v : values)
        {
            writer.WriteQuantizedFloat(v, bits, kMin, kMax);
        }
        writer.Flush();
        benchmark::DoNotOptimize(packet.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes(bits));
}
BENCHMARK(BM_BitStreamWriteQuantizedFloat)->Arg(10)->Arg(16);

void BM_BitStreamReadQuantizedFloat(benchmark::State& state)
{
    const int32_t bits = static_cast<int32_t>(state.range(0));
    MemoryStream packet;
    {
        BitStreamWriter writer(packet);
        for (float v : Values())
        {
            writer.WriteQuantizedFloat(v, bits, kMin, kMax);
        }
    }
    for (auto _ : state)
    {
        MemoryStream in(static_cast<const uint8_t*>(packet.GetBuffer()), packet.GetLength());
        BitStreamReader reader(in);
        float sum = 0.0f;
        for (int32_t i = 0; i < kValueCount; ++i)
        {
            sum += reader.ReadQuantizedFloat(bits, kMin, kMax);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes(bits));
}
BENCHMARK(BM_BitStreamReadQuantizedFloat)->Arg(10)->Arg(16);

// A 600-byte state blob and the next version of it: a few fields changed.
struct Blobs
{
    std::vector<uint8_t> reference;
    std::vector<uint8_t> next;
};

Blobs MakeBlobs()
{
    std::mt19937 rng(7);
    Blobs blobs;
    blobs.reference.resize(600);
    for (uint8_t& b : blobs.reference)
    {
        b = static_cast<uint8_t>(rng() % 64); // small values, as packed state mostly is
    }
    blobs.next = blobs.reference;
    for (int i = 0; i < 12; ++i)
    {
        blobs.next[rng() % blobs.next.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    }
    return blobs;
}

void BM_DeltaEncode(benchmark::State& state)
{
    const Blobs blobs = MakeBlobs();
    MemoryStream packet(1024);
    for (auto _ : state)
    {
        packet.SetLength(0);
        packet.SetPosition(0);
        BitStreamWriter writer(packet);
        DeltaEncode(blobs.reference.data(), 600, blobs.next.data(), 600, writer);
        writer.Flush();
        benchmark::DoNotOptimize(packet.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * 600);
    state.counters["delta_bytes"] = packet.GetLength();
}
BENCHMARK(BM_DeltaEncode);

void BM_DeltaDecode(benchmark::State& state)
{
    const Blobs blobs = MakeBlobs();
    MemoryStream packet;
    {
        BitStreamWriter writer(packet);
        DeltaEncode(blobs.reference.data(), 600, blobs.next.data(), 600, writer);
    }
    MemoryStream output(1024);
    for (auto _ : state)
    {
        MemoryStream in(static_cast<const uint8_t*>(packet.GetBuffer()), packet.GetLength());
        BitStreamReader reader(in);
        output.SetLength(0);
        output.SetPosition(0);
        bool ok = DeltaDecode(blobs.reference.data(), 600, output, reader, 600);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * 600);
}
BENCHMARK(BM_DeltaDecode);

} // namespace
