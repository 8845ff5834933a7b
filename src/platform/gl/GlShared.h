#pragma once
// What every object of one OpenGL device shares: the context, the thread it
// lives on, the queues that carry work from other threads to it, the
// framebuffer cache and what the driver can do. Every object holds it by
// shared pointer, so the context is deleted only after the last object.
//
// Threads: the context is current only on the thread that opened the device
// (the main thread). Objects created on another thread (the resource loader
// creates textures) copy their data and wait in a queue; objects destroyed on
// another thread queue their GL names. The context thread runs both queues at
// the top of every bind, draw, clear and device call (one atomic load when
// they are empty).
//
// Several devices may exist at once (tests open more than one): each entry
// point makes its own context current first.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/gl/GlApi.h"
#include "platform/gpu/Device.h"

namespace gpu
{

// An object whose GL part is made on the context thread.
class GlRealizable
{
public:
    virtual ~GlRealizable() = default;
    // Context thread, context current.
    virtual void Realize() = 0;
};

enum class GlNameKind : uint8_t
{
    Texture,
    Buffer,
    Sampler,
    Program,
};

// One attachment of a framebuffer: a texture (by serial, which is never
// reused, unlike GL names) and its mip level.
struct GlAttachment
{
    uint64_t serial = 0;
    GLuint name = 0;
    uint32_t level = 0;
};

class GlShared
{
public:
    static constexpr uint32_t kMaxColorTargets = 4;

    struct FramebufferKey
    {
        std::array<std::pair<uint64_t, uint32_t>, kMaxColorTargets> colors{};
        std::pair<uint64_t, uint32_t> depth{};
        bool operator<(const FramebufferKey& other) const
        {
            return std::tie(colors, depth) < std::tie(other.colors, other.depth);
        }
    };

    GlShared(SDL_Window* window, SDL_GLContext context);
    ~GlShared();
    GlShared(const GlShared&) = delete;
    GlShared& operator=(const GlShared&) = delete;

    SDL_Window* GetWindow() const { return m_window; }
    bool OnContextThread() const { return std::this_thread::get_id() == m_thread; }
    // Context thread: makes this context current if it is not.
    bool MakeCurrent();
    // Context thread: MakeCurrent, then the queued creations and deletions.
    bool Enter();

    // Any thread. On the context thread the object is made at once (after
    // whatever waits); elsewhere it joins the queue.
    void Adopt(const Ref<Object>& object, GlRealizable* realizable);
    // Any thread: frees a GL name now (context thread) or at the next Enter.
    void DeleteName(GlNameKind kind, GLuint name, uint64_t serial = 0);

    uint64_t NextSerial() { return m_nextSerial.fetch_add(1) + 1; }

    // Context thread: the framebuffer with these attachments (colour and/or
    // depth; null entries are empty), made once and kept until one of its
    // textures goes. 0 when it cannot be complete.
    GLuint FramebufferFor(const GlAttachment* colors, uint32_t colorCount,
                          const GlAttachment* depth);

    // What the driver offers; fixed after the device opens.
    struct Caps
    {
        bool blockCompression = false; // S3TC textures can be sampled
        GLint maxTextureUnits = 0;
        GLint maxUniformBindings = 0;
        GLint maxVertexAttributes = 0;
        float maxAnisotropy = 1.0f;
        // Formats and the sample counts they support (above 1).
        std::map<Format, std::vector<GLint>> sampleCounts;
    };
    Caps caps;
    // When set, BC1 and BC3 textures are decoded on the CPU even where the
    // driver could sample them (the fallback's test).
    bool decodeBlocksOnCpu = false;

    // The device's immediate context, which presents.
    std::weak_ptr<Context> context;

    // Grows whenever cached framebuffers are deleted, so that a context does
    // not trust a binding it remembers by a name GL may have reused.
    std::atomic<uint64_t> framebufferEpoch{0};

    // GL errors reported by the debug output since the last take.
    int TakeErrorCount() { return m_errors.exchange(0); }
    void CountError() { ++m_errors; }

private:
    void RunPending();
    void DeleteNow(GlNameKind kind, GLuint name, uint64_t serial);
    void ForgetFramebuffersOf(uint64_t serial);

    SDL_Window* m_window;
    SDL_GLContext m_context;
    std::thread::id m_thread;

    struct PendingCreation
    {
        std::weak_ptr<Object> object;
        GlRealizable* realizable;
    };
    struct PendingDeletion
    {
        GlNameKind kind;
        GLuint name;
        uint64_t serial;
    };
    std::mutex m_mutex;
    std::atomic<bool> m_workPending{false};
    std::vector<PendingCreation> m_creations;
    std::vector<PendingDeletion> m_deletions;

    std::atomic<uint64_t> m_nextSerial{0};
    std::map<FramebufferKey, GLuint> m_framebuffers;
    std::atomic<int> m_errors{0};
};

} // namespace gpu
