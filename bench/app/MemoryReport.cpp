/*
 * Breaks the memory of a running game down by what holds it and prints it as a table with one
 * column per snapshot. TakeMemoryFigures makes a snapshot: it reads the process totals first, then
 * lets the Take functions each fill their own part of one MemoryFigures, and last sums the decoded
 * data they found. Amounts are kept in lines that are matched by the exact text of their names, so
 * that text ties together the counting and the printing. The resident readings come from Linux's
 * /proc and are independent of the snapshots, except that each snapshot takes its own current one.
 */
#include "MemoryReport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include <malloc.h>
#include <unistd.h>

#include "Packages/FMod/FModSoundManager.h"
#include "app/shell/Fjellbrand.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryPool.h"
#include "platform/audio/SoundSystem.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/QuadBatchVertexList.h"
#include "render/RenderInterface.h"
#include "render/commands/SystemModules.h"
#include "resources/GameResourceManager.h"

namespace appbench
{
namespace
{

// The pools that are not the visual effects': render commands, entity
// events, running events, the lane graph and posed puppet nodes.
constexpr const char* kEnginePools[] = {"Render Buffer Messages", "Entity Messages",
                                        "Spawned Events",         "Lane",
                                        "Lane::LaneLinkedList",   "NodePoseInfo"};

// Files of these kinds are resources, counted when loaded; every other file
// of the archive (templates, screens, text) is read at start.
constexpr const char* kResourceExtensions[] = {".PNG",    ".PUPPET", ".VISFX", ".SPRITE",
                                               ".SHADER", ".MODEL",  ".FONT",  ".COLORGRADINGLUT"};

// The returned text is also the key of the line a resource is counted in, so types without a case
// here share the single line "other".
const char* ResourceKindName(ResourceType type)
{
    switch (type)
    {
    case ResourceType::Model:
        return "models";
    case ResourceType::Texture:
        return "textures";
    case ResourceType::VisualEffect:
        return "visual effects";
    case ResourceType::Font:
        return "fonts";
    case ResourceType::Shader:
        return "shaders";
    case ResourceType::Sprite:
        return "sprites";
    case ResourceType::Puppet:
        return "puppets";
    case ResourceType::ColorGradingLUT:
        return "grading tables";
    }
    return "other";
}

// An entry with compression 0 is stored as it is, so its stored size is its decoded size. Zero and
// negative sizes count as 0, since a negative one cast to unsigned would swamp the sums.
uint64_t DecodedSize(const ArchiveEntry& entry)
{
    const int32_t size = entry.compression == 0 ? entry.storedSize : entry.uncompressedSize;
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// Goes by the last dot of the name and ignores case, so "a/b.png" matches ".PNG". An id without a
// known name, or a name without a dot, is no resource, and TakeData then counts it as other data.
bool IsResourceFile(uint32_t id)
{
    const char* name = ConsoleFileSystem::GetFilenameById(id);
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (dot == nullptr)
    {
        return false;
    }
    for (const char* extension : kResourceExtensions)
    {
        if (strcasecmp(dot, extension) == 0)
        {
            return true;
        }
    }
    return false;
}

// Finds the line by name or appends an empty one, so lines stay in the order they were first asked
// for. The reference points into the vector: a later call that appends can move the elements, so
// finish with it before calling again.
MemoryLine& LineOf(std::vector<MemoryLine>& lines, const std::string& name)
{
    for (MemoryLine& line : lines)
    {
        if (line.name == name)
        {
            return line;
        }
    }
    lines.push_back(MemoryLine{name, 0, 0, 0});
    return lines.back();
}

void TakeDevice(MemoryFigures& figures, Fjellbrand& game, gpu::RecordingBackend& backend)
{
    // Fixed order, so that the table reads the same every time.
    for (const char* kind : {"window (back buffer, depth)", "render targets", "textures",
                             "volume textures", "meshes", "streamed buffers", "constant buffers"})
    {
        LineOf(figures.device, kind);
    }
    // Without a render interface or its views these stay null, no texture matches them, and the
    // window's figure gets nothing.
    const gpu::Object* backBuffer = nullptr;
    const gpu::Object* depth = nullptr;
    if (RenderInterface* render = game.GetSystemModules()->GetEngineModules().renderInterface)
    {
        if (render->GetBackBufferView() != nullptr)
        {
            backBuffer = render->GetBackBufferView()->GetResource();
        }
        if (render->GetDepthView() != nullptr)
        {
            depth = render->GetDepthView()->GetResource();
        }
    }
    // The kind must be spelled exactly as in the list above, or a new line appears at the end of
    // the table. Bytes on the device and bytes held in this process are summed separately.
    auto add = [&](const char* kind, const gpu::Resource* resource)
    {
        const gpu::RecordingBackend::ResourceBytes bytes = gpu::RecordingBackend::BytesOf(resource);
        MemoryLine& line = LineOf(figures.device, kind);
        line.bytes += bytes.device;
        line.second += bytes.held;
        ++line.count;
        // The window's bytes are counted twice on purpose: in their device line and in the figure
        // printed under the floor heading.
        if (resource == backBuffer || resource == depth)
        {
            figures.window += bytes.device;
        }
    };
    for (const gpu::Ref<gpu::Object>& object : backend.LiveObjects(gpu::ObjectKind::Texture))
    {
        const auto* texture = static_cast<const gpu::Texture*>(object.get());
        const uint32_t bind = texture->GetDesc().bindFlags;
        // Tested before the bind flags, because a depth buffer or back buffer bound as a target
        // would otherwise land among the render targets.
        if (texture == backBuffer || texture == depth)
        {
            add("window (back buffer, depth)", texture);
        }
        else if ((bind & (gpu::kBindRenderTarget | gpu::kBindDepthStencil)) != 0)
        {
            add("render targets", texture);
        }
        else
        {
            add("textures", texture);
        }
    }
    for (const gpu::Ref<gpu::Object>& object : backend.LiveObjects(gpu::ObjectKind::VolumeTexture))
    {
        add("volume textures", static_cast<const gpu::Resource*>(object.get()));
    }
    for (const gpu::Ref<gpu::Object>& object : backend.LiveObjects(gpu::ObjectKind::Buffer))
    {
        const auto* buffer = static_cast<const gpu::Buffer*>(object.get());
        // The bind flag is tested before the usage, so a dynamic constant buffer counts as a
        // constant buffer and not as a streamed one.
        if ((buffer->GetDesc().bindFlags & gpu::kBindConstantBuffer) != 0)
        {
            add("constant buffers", buffer);
        }
        else if (buffer->GetDesc().usage == gpu::Usage::Dynamic)
        {
            add("streamed buffers", buffer);
        }
        else
        {
            add("meshes", buffer);
        }
    }
}

void TakeData(MemoryFigures& figures, Fjellbrand& game)
{
    ConsoleFileSystem* files = GetFileSystem();
    GameResourceManager* resources =
        game.GetSystemModules()->GetEngineModules().gameResourceManager;
    if (files == nullptr || resources == nullptr)
    {
        return;
    }
    const auto& entries = files->GetEntries();
    std::set<uint32_t> cached;
    for (const auto& [id, resource] : resources->GetCache())
    {
        // Noted before the load state is checked, so that a resource still loading is counted
        // neither here nor as other data below.
        cached.insert(id);
        if (resource->GetLoadState() != ResourceLoadState::Ready)
        {
            continue;
        }
        MemoryLine& line = LineOf(figures.resources, ResourceKindName(resource->GetType()));
        ++line.count;
        // A cached resource with no archive entry still raises the count but adds no bytes.
        auto entry = entries.find(id);
        if (entry != entries.end())
        {
            line.bytes += DecodedSize(entry->second);
        }
    }
    std::sort(figures.resources.begin(), figures.resources.end(),
              [](const MemoryLine& a, const MemoryLine& b) { return a.name < b.name; });
    // Needs the full set of cached ids, so it follows the first loop. A resource file that is not
    // in the cache is left out of both sums.
    for (const auto& [id, entry] : entries)
    {
        if (cached.count(id) == 0 && !IsResourceFile(id))
        {
            figures.otherData += DecodedSize(entry);
        }
    }
}

void TakeAudio(MemoryFigures& figures, Fjellbrand& game)
{
    // With another kind of sound manager the cast gives null, and the audio figure is left as it
    // was, as it is when the query fails.
    auto* sound =
        dynamic_cast<FModSoundManager*>(game.GetSystemModules()->GetEngineModules().soundManager);
    int64_t bytes = 0;
    if (sound != nullptr && sound->GetSoundSystem() != nullptr &&
        sound->GetSoundSystem()->GetSampleBytes(&bytes) == audio::Result::kOk)
    {
        figures.audio = static_cast<uint64_t>(bytes);
    }
}

void TakePools(MemoryFigures& figures)
{
    figures.effectPools = MemoryLine{"visual effect pools", 0, 0, 0};
    figures.otherPools = MemoryLine{"other pools", 0, 0, 0};
    for (const MemoryPool::Use& use : MemoryPool::AllUses())
    {
        // Pools report blocks, which are widened to 64 bits before the multiplication. With 1000
        // blocks of 64 bytes reserved and 250 touched, the line holds 64000 and 16000 bytes.
        MemoryLine line{use.name, static_cast<uint64_t>(use.reserved) * use.blockSize,
                        static_cast<uint64_t>(use.touched) * use.blockSize, use.peakInUse};
        // Any pool whose name is not listed in kEnginePools falls to the visual effects, so a new
        // engine pool has to be added to that list.
        const bool engine =
            std::any_of(std::begin(kEnginePools), std::end(kEnginePools),
                        [&](const char* name) { return std::strcmp(name, use.name) == 0; });
        MemoryLine& sum = engine ? figures.otherPools : figures.effectPools;
        sum.bytes += line.bytes;
        sum.second += line.second;
        // The pools may peak at different times, so this sum is an upper bound on the blocks in
        // use at once.
        sum.count += use.peakInUse;
        figures.pools.push_back(std::move(line));
    }
    const QuadBatchVertexList::Room room = QuadBatchVertexList::AllRoom();
    figures.quadLists = MemoryLine{"quad batch arrays", room.reserved, room.peak, room.lists};
}

std::string Mb(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", Megabytes(bytes));
    return text;
}

} // namespace

double Megabytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes make 100 MB.
// Returns 0 when the file cannot be opened or parsed.
uint64_t ResidentBytes()
{
    // What the allocator holds free is given back first, so that memory an
    // earlier benchmark of the process freed is not counted.
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

uint64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmHWM:", 0) == 0)
        {
            // The kernel gives this value in kB. stoull skips the blanks before the number and
            // stops at the unit, so "VmHWM:  2048 kB" gives 2097152.
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// Writing 5 to clear_refs sets the kernel's peak back to the current resident size, so that a
// later PeakResidentBytes covers only what came after.
bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Forces the write now, so that a refusal by the kernel shows in the stream's state before it
    // is returned.
    clear.flush();
    return static_cast<bool>(clear);
}

uint64_t MemoryFigures::DeviceBytes() const
{
    uint64_t total = 0;
    for (const MemoryLine& line : device)
    {
        total += line.bytes;
    }
    return total;
}

uint64_t MemoryFigures::DeviceHeld() const
{
    uint64_t total = 0;
    for (const MemoryLine& line : device)
    {
        total += line.second;
    }
    return total;
}

MemoryFigures TakeMemoryFigures(Fjellbrand& game, gpu::RecordingBackend& backend, uint64_t before)
{
    MemoryFigures figures;
    // Comes first, before the snapshot's own lists take memory. It also trims the heap, so
    // heapFree below is what the allocator kept even after trimming.
    figures.resident = ResidentBytes();
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that the allocator maps on their own are not part of uordblks, so they are
    // added from hblkhd.
    figures.heapInUse = heap.uordblks + heap.hblkhd;
    figures.heapFree = heap.fordblks;
    TakeDevice(figures, game, backend);
    TakeData(figures, game);
    TakeAudio(figures, game);
    TakePools(figures);
    figures.before = before;
    // Has to follow TakeData and TakeAudio, which fill the parts summed here and in the loop.
    figures.decoded = figures.otherData + figures.audio;
    for (const MemoryLine& line : figures.resources)
    {
        figures.decoded += line.bytes;
    }
    return figures;
}

// Moments and figures must run in parallel, one heading for each snapshot in the same order; their
// sizes are not compared.
void PrintMemoryTable(std::FILE* out, const std::vector<std::string>& moments,
                      const std::vector<MemoryFigures>& figures)
{
    if (figures.empty())
    {
        return;
    }
    auto row = [&](const std::string& name, auto&& cell)
    {
        std::fprintf(out, "  %-44s", name.c_str());
        for (const MemoryFigures& f : figures)
        {
            std::fprintf(out, " %22s", cell(f).c_str());
        }
        std::fprintf(out, "\n");
    };
    auto mb = [&](const std::string& name, auto&& bytes)
    { row(name, [&](const MemoryFigures& f) { return Mb(bytes(f)); }); };
    // Lines found by name in each moment's list (a pool made later is
    // missing from the earlier moments).
    auto find = [](const std::vector<MemoryLine>& lines, const std::string& name)
    {
        for (const MemoryLine& line : lines)
        {
            if (line.name == name)
            {
                return line;
            }
        }
        return MemoryLine{name, 0, 0, 0};
    };
    // Collects the names of all snapshots in the order first met, so a pool that exists only in
    // the last moment still gets a row, with zeros in the earlier columns.
    auto names = [&](auto&& list)
    {
        std::vector<std::string> all;
        for (const MemoryFigures& f : figures)
        {
            for (const MemoryLine& line : list(f))
            {
                if (std::find(all.begin(), all.end(), line.name) == all.end())
                {
                    all.push_back(line.name);
                }
            }
        }
        return all;
    };

    // Padded to the width of a row's name column, two blanks and 44 characters, so that the
    // headings stand over their cells.
    std::fprintf(out, "Memory (MB of 2^20 bytes)                     ");
    for (const std::string& moment : moments)
    {
        std::fprintf(out, " %22s", moment.c_str());
    }
    std::fprintf(out, "\n process\n");
    mb("resident", [](const MemoryFigures& f) { return f.resident; });
    mb("heap in use", [](const MemoryFigures& f) { return f.heapInUse; });
    mb("heap free, kept by the allocator", [](const MemoryFigures& f) { return f.heapFree; });
    std::fprintf(out, " device objects (device / held here, count)\n");
    for (const std::string& name : names([](const MemoryFigures& f) { return f.device; }))
    {
        row(name,
            [&](const MemoryFigures& f)
            {
                const MemoryLine line = find(f.device, name);
                return Mb(line.bytes) + " / " + Mb(line.second) + " (" +
                       std::to_string(std::max<int64_t>(line.count, 0)) + ")";
            });
    }
    std::fprintf(out, " loaded data, decoded (count)\n");
    for (const std::string& name : names([](const MemoryFigures& f) { return f.resources; }))
    {
        row(name,
            [&](const MemoryFigures& f)
            {
                const MemoryLine line = find(f.resources, name);
                return Mb(line.bytes) + " (" + std::to_string(std::max<int64_t>(line.count, 0)) +
                       ")";
            });
    }
    mb("templates, screens, text", [](const MemoryFigures& f) { return f.otherData; });
    mb("audio samples", [](const MemoryFigures& f) { return f.audio; });
    std::fprintf(out, " reserved / ever used (peak blocks in use)\n");
    auto pool = [&](const MemoryLine& line)
    {
        return Mb(line.bytes) + " / " + Mb(line.second) + " (" +
               std::to_string(std::max<int64_t>(line.count, 0)) + ")";
    };
    row("visual effect pools", [&](const MemoryFigures& f) { return pool(f.effectPools); });
    row("other block pools", [&](const MemoryFigures& f) { return pool(f.otherPools); });
    for (const std::string& name : names([](const MemoryFigures& f) { return f.pools; }))
    {
        // Indented under the two sums above, which already contain these pools; adding them again
        // would count them twice.
        row("  " + name, [&](const MemoryFigures& f) { return pool(find(f.pools, name)); });
    }
    // The number in brackets is the count of lists here, not a peak of blocks as in the rows
    // above.
    row("quad batch arrays (lists)", [&](const MemoryFigures& f) { return pool(f.quadLists); });
    std::fprintf(out, " floor\n");
    mb("process before the game", [](const MemoryFigures& f) { return f.before; });
    mb("window's back buffer and depth", [](const MemoryFigures& f) { return f.window; });
    mb("decoded data", [](const MemoryFigures& f) { return f.decoded; });
    mb("floor", [](const MemoryFigures& f) { return f.Floor(); });
}

} // namespace appbench
