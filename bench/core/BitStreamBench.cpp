// Bit-stream packing of quantised floats and delta coding of a state blob:
// the per-packet work of the network layer. Figures are bytes of packed
// output (bit streams) or of the blob (delta coder) per second.
//
// BM_ReplicationWrites replays the recorded writes of a host's replication
// (support/RecordedWrites.h) through the bit packer and, in the same
// iterations and taking turns going first, through the byte-at-a-time
// packer it replaced (support/ByteBitStream.h), each writer over a stream
// reused as the replication reuses its own; before timing it checks that
// both give the same bytes.
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"
#include "support/ByteBitStream.h"
#include "support/RecordedWrites.h"
#include "support/TestPaths.h"

namespace
{

constexpr int32_t kValueCount = 1024;
// Values draws its floats from this range, and both the writer and the reader are given the same
// limits, so inputs stay inside what is quantised and reading scales them back as they were
// written.
constexpr float kMin = -100.0f;
constexpr float kMax = 100.0f;

// The fixed seed gives the write and read benchmarks the same floats on each run, which keeps
// their figures comparable.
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

// Rounds the total bit count up to whole bytes: 1024 values at 10 bits are 10240 bits, so 1280
// bytes, and at 16 bits 2048 bytes.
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
        // Rewinding the one stream makes each iteration write the same packet from the start;
        // without it the packet would grow with the iteration count.
        packet.SetLength(0);
        packet.SetPosition(0);
        BitStreamWriter writer(packet);
        for (float v : values)
        {
            writer.WriteQuantizedFloat(v, bits, kMin, kMax);
        }
        // Finishes the packet inside the timed loop, so the cost of writing out the last bits is
        // counted.
        writer.Flush();
        benchmark::DoNotOptimize(packet.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * PackedBytes(bits));
}
BENCHMARK(BM_BitStreamWriteQuantizedFloat)->Arg(10)->Arg(16);

void BM_BitStreamReadQuantizedFloat(benchmark::State& state)
{
    const int32_t bits = static_cast<int32_t>(state.range(0));
    // The packet is built once, outside the timing. No Flush is called here, so the inner block
    // matters: the writer has to be destroyed before the packet is read.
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
        // A new input stream per iteration starts reading at the first byte, whatever position the
        // writing left in packet.
        MemoryStream in(static_cast<const uint8_t*>(packet.GetBuffer()), packet.GetLength());
        BitStreamReader reader(in);
        // Summing the values and handing over the sum keeps the compiler from dropping the reads.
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
    // Makes 12 single-byte changes. The XOR value runs from 1 to 255 and is never 0, so each pick
    // alters its byte; an index may be picked twice, so at most 12 of the 600 bytes differ.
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
    // Counts the 600 blob bytes handled, not the smaller or larger delta; delta_bytes gives the
    // size of the last packet, and the inputs are the same in each iteration.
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
        // The decoded blob goes into one reused stream, which must be emptied first or the results
        // would pile up.
        output.SetLength(0);
        output.SetPosition(0);
        bool ok = DeltaDecode(blobs.reference.data(), 600, output, reader, 600);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * 600);
}
BENCHMARK(BM_DeltaDecode);

// The recording with its writers renumbered to the few slots that are ever
// in use at once.
struct SlottedWrites
{
    fjtest::RecordedWrites recording;
    // Runs parallel to recording.Writes(): slot[i] is the slot of the writer that write i belongs
    // to.
    std::vector<int32_t> slot; // per write
    // The number of slots handed out so far, which ends as the highest number of writers open at
    // once.
    int32_t slots = 0;

    // Walks the recording in order, giving a starting writer a freed slot if there is one and a
    // new slot otherwise. Begin A, begin B, end A, begin C gives slots 0, 1, 0, 0 and leaves slots
    // at 2. It appends to its members, so call it once per object. False means that the recording
    // did not load.
    bool Load()
    {
        if (!recording.Load(std::string(fjtest::CoreTestDataDir()) + "/ReplicationWrites.bin"))
        {
            return false;
        }
        std::map<uint32_t, int32_t> live;
        std::vector<int32_t> free;
        for (const fjtest::RecordedWrite& write : recording.Writes())
        {
            if (write.kind == fjtest::RecordedWrite::kBegin)
            {
                int32_t taken = slots;
                if (!free.empty())
                {
                    taken = free.back();
                    free.pop_back();
                }
                else
                {
                    ++slots;
                }
                live[write.writer] = taken;
            }
            // Comes after the begin step, so a begin gets its new slot, and before the end step,
            // which forgets the writer. A writer's begin must precede its other writes for the
            // lookup to find its slot.
            slot.push_back(live[write.writer]);
            if (write.kind == fjtest::RecordedWrite::kEnd)
            {
                free.push_back(live[write.writer]);
                live.erase(write.writer);
            }
        }
        return true;
    }
};

// Replays every write through writers of one packer; `bytes` gathers what
// they wrote (every ended writer's stream length).
template <class Writer> struct Replayer
{
    // Both vectors get their full size here and are not resized later, so the streams stay at the
    // same addresses while writers work on them.
    explicit Replayer(int32_t slots)
        : streams(static_cast<size_t>(slots)), writers(static_cast<size_t>(slots))
    {
    }

    int64_t Run(const SlottedWrites& writes)
    {
        int64_t bytes = 0;
        const auto& list = writes.recording.Writes();
        for (size_t i = 0; i < list.size(); ++i)
        {
            const fjtest::RecordedWrite& write = list[i];
            const auto at = static_cast<size_t>(writes.slot[i]);
            switch (write.kind)
            {
            case fjtest::RecordedWrite::kBegin:
                streams[at].SetLength(0);
                streams[at].SetPosition(0);
                writers[at].emplace(streams[at]);
                break;
            case fjtest::RecordedWrite::kEnd:
                // The writer is destroyed before the length is taken, so whatever it writes on
                // ending is counted.
                writers[at].reset();
                bytes += streams[at].GetLength();
                break;
            default:
                // Dereferencing the optional needs a kBegin earlier in this slot with no kEnd
                // since.
                writes.recording.Apply(write, *writers[at]);
                break;
            }
        }
        return bytes;
    }

    std::vector<MemoryStream> streams;
    // Declared after streams so that it is destroyed first: a writer still open then goes while
    // its stream exists.
    std::vector<std::optional<Writer>> writers;
};

void BM_ReplicationWrites(benchmark::State& state)
{
    SlottedWrites writes;
    if (!writes.Load())
    {
        state.SkipWithError("the recorded replication writes did not load");
        return;
    }
    Replayer<BitStreamWriter> packer(writes.slots);
    Replayer<fjtest::ByteBitStreamWriter> baseline(writes.slots);
    // One untimed run of each packer compares their total stream lengths; a total of zero also
    // stops the benchmark, as nothing would have been measured.
    const int64_t bytes = packer.Run(writes);
    if (bytes != baseline.Run(writes) || bytes <= 0)
    {
        state.SkipWithError("the two packers wrote different amounts");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0.0, 0.0};
    int turn = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            // With turn at 0 the order is packer, baseline; with turn at 1 it is baseline, packer.
            // Swapping each iteration keeps either from always gaining by what the other left in
            // the caches.
            const int which = (turn + k) % 2;
            const auto start = Clock::now();
            benchmark::DoNotOptimize(which == 0 ? packer.Run(writes) : baseline.Run(writes));
            seconds[which] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        turn ^= 1;
    }
    // Counts begin and end entries as writes too, since they are part of the replayed list.
    const double writesDone = static_cast<double>(state.iterations()) *
                              static_cast<double>(writes.recording.Writes().size());
    state.counters["ns_per_write"] = seconds[0] * 1e9 / writesDone;
    state.counters["baseline_ns_per_write"] = seconds[1] * 1e9 / writesDone;
    // Above 1 the bit packer is the faster: 2.0 means that it took half the baseline's time. The
    // lower bound avoids dividing by zero.
    state.counters["baseline_per_work"] = seconds[1] / std::max(seconds[0], 1e-12);
    // Counts one packer's bytes, though the library's own loop time covers both packers; the
    // counters above hold the separate timings.
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReplicationWrites);

} // namespace
