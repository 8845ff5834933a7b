// Reading a 1 MiB zlib entry through the archive file system against zlib's
// own uncompress of the same stored bytes into a ready buffer. The archive
// read adds the file read, the buffer allocation and the stream lock; the
// goal is to keep it at 0.9 or more of raw zlib's speed. Before timing, each
// benchmark checks that both ways give back the entry's bytes, and stops
// on a wrong one.
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "support/TempDir.h"

namespace
{
constexpr size_t kEntrySize = 1 << 20;

// Text-like content (words from a small vocabulary) that deflates about 5:1,
// so inflating, not copying, is the work measured.
std::vector<uint8_t> MakeContent()
{
    static const char* const kWords[] = {"sword ", "shield ", "troll ",    "fjord ", "rune ",
                                         "axe ",   "frost ",  "brand ",    "helm ",  "raven ",
                                         "wolf ",  "ember ",  "longship ", "saga ",  "mead "};
    std::mt19937 random(1234);
    std::vector<uint8_t> bytes;
    bytes.reserve(kEntrySize + 16);
    while (bytes.size() < kEntrySize)
    {
        const char* word = kWords[random() % std::size(kWords)];
        bytes.insert(bytes.end(), word, word + std::char_traits<char>::length(word));
        if (random() % 7 == 0)
        {
            bytes.push_back(static_cast<uint8_t>('0' + random() % 10));
        }
    }
    bytes.resize(kEntrySize);
    return bytes;
}

struct Setup
{
    Setup()
    {
        content = MakeContent();
        packed = formats::ZlibCompress(content);
        formats::ArchiveWriter writer;
        writer.AddCompressed("Bench\\entry.bin", content);
        std::string path = dir.File("data.torve");
        writer.WriteTo(path);
        fileSystem = std::make_unique<FreadFileSystem>(path);
        if (!fileSystem->Init())
        {
            std::abort();
        }
        ConsoleFileSystem::GetFilenameId(id, "DATA:Bench/entry.bin");
        output.resize(kEntrySize);
    }

    fjtest::TempDir dir;
    std::vector<uint8_t> content;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> output;
    std::unique_ptr<FreadFileSystem> fileSystem;
    uint32_t id = 0;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void ReadThroughArchive(Setup& setup)
{
    FileData file;
    if (!setup.fileSystem->ReadFile(setup.id, file))
    {
        std::abort();
    }
    benchmark::DoNotOptimize(file.data);
    delete[] file.data;
}

void UncompressRaw(Setup& setup)
{
    uLongf size = static_cast<uLongf>(setup.output.size());
    if (uncompress(setup.output.data(), &size, setup.packed.data(),
                   static_cast<uLong>(setup.packed.size())) != Z_OK)
    {
        std::abort();
    }
    benchmark::DoNotOptimize(setup.output.data());
}

// Both ways of reading the entry give back its bytes; false (and the
// benchmark stopped) when either does not.
bool CheckScene(benchmark::State& state, Setup& setup)
{
    FileData file;
    const bool read = setup.fileSystem->ReadFile(setup.id, file);
    const bool archiveRight = read && file.data != nullptr &&
                              static_cast<size_t>(file.size) == kEntrySize &&
                              std::equal(setup.content.begin(), setup.content.end(), file.data);
    delete[] file.data;
    std::fill(setup.output.begin(), setup.output.end(), 0);
    UncompressRaw(setup);
    if (!archiveRight || setup.output != setup.content)
    {
        state.SkipWithError(archiveRight ? "raw zlib did not give back the entry"
                                         : "the archive did not give back the entry");
        return false;
    }
    return true;
}

void BM_ArchiveReadZlibEntry(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!CheckScene(state, setup))
    {
        return;
    }
    for (auto _ : state)
    {
        ReadThroughArchive(setup);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntrySize));
}
BENCHMARK(BM_ArchiveReadZlibEntry)->Unit(benchmark::kMicrosecond);

void BM_RawZlibUncompress(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!CheckScene(state, setup))
    {
        return;
    }
    for (auto _ : state)
    {
        UncompressRaw(setup);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntrySize));
    state.counters["ratio"] = static_cast<double>(kEntrySize) / setup.packed.size();
}
BENCHMARK(BM_RawZlibUncompress)->Unit(benchmark::kMicrosecond);

// Both in turn in each iteration, so machine noise hits them alike; the
// "speed_ratio" counter is archive speed / raw zlib speed.
void BM_ArchiveAgainstRawZlib(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Setup& setup = Shared();
    if (!CheckScene(state, setup))
    {
        return;
    }
    Clock::duration archive{}, raw{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        ReadThroughArchive(setup);
        auto middle = Clock::now();
        UncompressRaw(setup);
        auto end = Clock::now();
        archive += middle - start;
        raw += end - middle;
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    double bytes = static_cast<double>(state.iterations()) * kEntrySize;
    state.counters["archive_MiBps"] = bytes / seconds(archive) / (1 << 20);
    state.counters["raw_MiBps"] = bytes / seconds(raw) / (1 << 20);
    state.counters["speed_ratio"] = seconds(raw) / seconds(archive);
}
BENCHMARK(BM_ArchiveAgainstRawZlib)->Unit(benchmark::kMicrosecond);
} // namespace
