/*
 * Carries GL work to the thread that constructed the object and caches framebuffers by what is
 * attached to them. Adopt and DeleteName act at once when Enter succeeds; otherwise they queue
 * under the mutex and raise a flag, and a later successful Enter drains creations, then deletions.
 * Texture deletions also drop the cached framebuffers that used the texture's serial.
 */
#include "platform/gl/GlShared.h"

#include "core/Log.h"

namespace gpu
{

// The constructing thread is recorded as the context thread, and Enter refuses every other one.
GlShared::GlShared(SDL_Window* window, SDL_GLContext context)
    : m_window(window), m_context(context), m_thread(std::this_thread::get_id())
{
}

GlShared::~GlShared()
{
    if (!m_context)
    {
        return;
    }
    // The thread test comes first, so another thread does not try to take the context over.
    if (OnContextThread() && MakeCurrent())
    {
        RunPending();
        for (const auto& [key, framebuffer] : m_framebuffers)
        {
            if (framebuffer)
            {
                glDeleteFramebuffers(1, &framebuffer);
            }
        }
    }
    // Deleting the context frees whatever names are left.
    SDL_GL_DeleteContext(m_context);
}

bool GlShared::MakeCurrent()
{
    if (SDL_GL_GetCurrentContext() == m_context)
    {
        return true;
    }
    return SDL_GL_MakeCurrent(m_window, m_context) == 0;
}

// False means nothing was run and no GL call may follow. The flag is read without the mutex: a
// missed update only leaves the work for a later Enter.
bool GlShared::Enter()
{
    if (!OnContextThread() || !MakeCurrent())
    {
        return false;
    }
    if (m_workPending.load(std::memory_order_acquire))
    {
        RunPending();
    }
    return true;
}

void GlShared::RunPending()
{
    // The queues are swapped into locals so that GL work runs unlocked. Realize, or dropping the
    // last reference to an object, can come back into Adopt or DeleteName, and locking the same
    // mutex twice would deadlock.
    std::vector<PendingCreation> creations;
    std::vector<PendingDeletion> deletions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        creations.swap(m_creations);
        deletions.swap(m_deletions);
        // Cleared while still locked: an entry queued afterwards raises the flag again instead of
        // being overlooked.
        m_workPending.store(false, std::memory_order_release);
    }
    for (PendingCreation& creation : creations)
    {
        // An object dropped before its turn needs nothing made.
        if (Ref<Object> object = creation.object.lock())
        {
            creation.realizable->Realize();
        }
    }
    for (const PendingDeletion& deletion : deletions)
    {
        DeleteNow(deletion.kind, deletion.name, deletion.serial);
    }
}

void GlShared::Adopt(const Ref<Object>& object, GlRealizable* realizable)
{
    if (Enter())
    {
        realizable->Realize();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_creations.push_back({object, realizable});
    m_workPending.store(true, std::memory_order_release);
}

void GlShared::DeleteName(GlNameKind kind, GLuint name, uint64_t serial)
{
    // An object that was not realized, or whose program did not compile, still holds name 0.
    if (name == 0)
    {
        return;
    }
    if (Enter())
    {
        DeleteNow(kind, name, serial);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deletions.push_back({kind, name, serial});
    m_workPending.store(true, std::memory_order_release);
}

void GlShared::DeleteNow(GlNameKind kind, GLuint name, uint64_t serial)
{
    switch (kind)
    {
    case GlNameKind::Texture:
        // The cache goes first, while the entries can still be matched by the texture's serial.
        ForgetFramebuffersOf(serial);
        glDeleteTextures(1, &name);
        break;
    case GlNameKind::Buffer:
        glDeleteBuffers(1, &name);
        break;
    case GlNameKind::Sampler:
        glDeleteSamplers(1, &name);
        break;
    case GlNameKind::Program:
        glDeleteProgram(name);
        break;
    }
}

void GlShared::ForgetFramebuffersOf(uint64_t serial)
{
    if (serial == 0)
    {
        return;
    }
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        bool uses = it->first.depth.first == serial;
        for (const auto& color : it->first.colors)
        {
            uses |= color.first == serial;
        }
        if (uses)
        {
            // An incomplete combination is cached as 0 and has no GL object to delete.
            if (it->second)
            {
                glDeleteFramebuffers(1, &it->second);
            }
            it = m_framebuffers.erase(it);
            ++framebufferEpoch;
        }
        else
        {
            ++it;
        }
    }
}

GLuint GlShared::FramebufferFor(const GlAttachment* colors, uint32_t colorCount,
                                const GlAttachment* depth)
{
    // Empty slots stay {0, 0} in the key, so equal attachments in equal slots find the same entry.
    FramebufferKey key;
    colorCount = std::min(colorCount, kMaxColorTargets);
    bool any = depth && depth->serial;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colors[i].serial)
        {
            key.colors[i] = {colors[i].serial, colors[i].level};
            any = true;
        }
    }
    if (depth && depth->serial)
    {
        key.depth = {depth->serial, depth->level};
    }
    if (!any)
    {
        return 0;
    }
    auto found = m_framebuffers.find(key);
    // The result may be a remembered 0, so a combination that failed is neither rebuilt nor logged
    // again.
    if (found != m_framebuffers.end())
    {
        return found->second;
    }

    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    GLenum drawBuffers[kMaxColorTargets] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    GLsizei drawCount = 0;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colors[i].serial)
        {
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + i, colors[i].name,
                                      static_cast<GLint>(colors[i].level));
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
            // The count reaches the last used slot, gaps included: with colours in slots 0 and 2
            // it is 3, and the list is attachment 0, none, attachment 2.
            drawCount = static_cast<GLsizei>(i + 1);
        }
    }
    if (depth && depth->serial)
    {
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, depth->name,
                                  static_cast<GLint>(depth->level));
    }
    if (drawCount > 0)
    {
        glNamedFramebufferDrawBuffers(framebuffer, drawCount, drawBuffers);
        glNamedFramebufferReadBuffer(
            framebuffer, drawBuffers[0] != GL_NONE ? drawBuffers[0] : static_cast<GLenum>(GL_NONE));
    }
    else
    {
        // A depth-only framebuffer names no colour buffer for drawing or reading.
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(framebuffer, GL_NONE);
    }
    const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        Log(kLogAlways, kLogGraphics,
            "OpenGL: render targets that cannot be drawn into together (0x%x)",
            static_cast<unsigned>(status));
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    m_framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

} // namespace gpu
