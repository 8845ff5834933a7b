#pragma once
// Where a running game's memory goes, taken at one moment from the game on
// the recording backend: the process as the kernel sees it, the device
// objects (what a graphics card would hold, and what the recording backend
// holds for them in this process), the resources loaded by kind with the
// decoded size of their files, the other data read at start, the decoded
// sound, the block pools and the quad batches' arrays with what they reserve
// against what was ever used, and a floor: the process before the game
// started, the window's own back buffer and depth, and the decoded size of
// everything loaded.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Fjellbrand;

namespace gpu
{
class RecordingBackend;
}

namespace appbench
{

// Megabytes of 2^20 bytes.
double Megabytes(uint64_t bytes);

// The process's resident memory and its peak (VmHWM), in bytes; the peak is
// 0 where the kernel does not say.
uint64_t ResidentBytes();
uint64_t PeakResidentBytes();
// Starts the peak afresh from what is resident now; false where the kernel
// does not allow it.
bool ResetPeakResident();

struct MemoryLine
{
    std::string name;
    // Bytes, and a count where one is meant (objects, resources, blocks).
    uint64_t bytes = 0;
    uint64_t second = 0;
    int64_t count = -1;
};

struct MemoryFigures
{
    uint64_t resident = 0;
    uint64_t heapInUse = 0;
    uint64_t heapFree = 0;
    // Device objects by kind: device bytes, held by the recording backend
    // (second), live objects (count).
    std::vector<MemoryLine> device;
    // Ready resources by kind: decoded file bytes, count.
    std::vector<MemoryLine> resources;
    // Templates, screens and text: decoded bytes of every archive file that
    // is no resource.
    uint64_t otherData = 0;
    uint64_t audio = 0;
    // Block pools: reserved bytes, ever-touched bytes (second), peak blocks
    // in use (count); the visual effects' pools summed apart.
    std::vector<MemoryLine> pools;
    MemoryLine effectPools;
    MemoryLine otherPools;
    // The quad batches' arrays: reserved, most held (second), lists (count).
    MemoryLine quadLists;
    // The floor's parts.
    uint64_t before = 0;
    uint64_t window = 0;
    uint64_t decoded = 0;

    uint64_t Floor() const { return before + window + decoded; }
    uint64_t DeviceBytes() const;
    uint64_t DeviceHeld() const;
};

// Takes the figures; `before` is the process's resident bytes before the
// game started. The game must run on `backend`.
MemoryFigures TakeMemoryFigures(Fjellbrand& game, gpu::RecordingBackend& backend, uint64_t before);

// Prints the figures of several moments side by side.
void PrintMemoryTable(std::FILE* out, const std::vector<std::string>& moments,
                      const std::vector<MemoryFigures>& figures);

} // namespace appbench
