#pragma once
// Shared pieces of the resource tests: an archive of fixture files made the
// process's file system, a render interface on the recording backend, and a
// manager with the real resource classes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ArchiveWriter.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/GameResourceManager.h"
#include "support/TempDir.h"

namespace restest
{

// A render platform with a fixed window size and nothing else.
class NullPlatform : public RenderPlatform
{
public:
    NullPlatform(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = m_width;
        height = m_height;
    }
    void SetFullscreenMode(int32_t) override {}

private:
    int32_t m_width;
    int32_t m_height;
};

// Writes the archive and opens it as the process's file system; closes it
// when destroyed.
class ArchiveFixture
{
public:
    ~ArchiveFixture();
    // Files added before Open; paths as the game names them ("DATA:..." not
    // needed).
    void Add(const std::string& path, const std::vector<uint8_t>& bytes);
    void Open();
    static uint32_t IdOf(const std::string& path);

private:
    fjtest::TempDir m_dir;
    formats::ArchiveWriter m_writer;
    bool m_open = false;
};

struct ResourceWorld
{
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{640, 360};
    NullPlatform platform{640, 360};
    std::unique_ptr<RenderInterface> renderInterface;
    EngineModules modules;
    std::unique_ptr<GameResourceManager> manager;
    RenderThreadEventList events;

    // Builds the render interface (unless `withDevice` is false) and the
    // manager with the real resource classes.
    void Create(bool withDevice = true);
    // Runs frames until the resource is Ready or Failed, or is stuck
    // somewhere else for good (bounded; sleeps only while another thread
    // works).
    void LoadUntilSettled(ResourceObject* resource, int frames = 4000);
};

} // namespace restest
