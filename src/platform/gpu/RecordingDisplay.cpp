// The display side of the recording backend: adapter, presenter, display and
// swap chain. The swap chain's back buffer follows the window's client area
// and refuses to resize while anyone still holds it, as real swap chains do.
#include <algorithm>

#include "platform/gpu/RecordingObjects.h"

namespace gpu
{

namespace
{

// Shares ownership of the state, so a display stays usable after the swap chain that made it is
// gone.
class RecordingMonitor : public Display
{
public:
    explicit RecordingMonitor(std::shared_ptr<RecordingState> state) : m_state(std::move(state)) {}

    bool ListDisplayModes(Format format, uint32_t flags, uint32_t& count,
                          DisplayMode* modes) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->Try(Op::ListDisplayModes))
        {
            count = 0;
            return false;
        }
        std::vector<DisplayMode> matching;
        // Filters by format alone. The flags have no effect on the answer and are just written to
        // the log.
        for (const DisplayMode& mode : m_state->displayModes)
        {
            if (mode.format == format)
            {
                matching.push_back(mode);
            }
        }
        AnswerModes(matching, count, modes);
        // Logged after the answer, so the last number is the count given back. The one before it
        // tells a call that passed an array from one that passed none.
        m_state->Log(Call{Op::ListDisplayModes,
                          {},
                          {static_cast<double>(format), static_cast<double>(flags),
                           modes ? 1.0 : 0.0, static_cast<double>(count)}});
        return true;
    }

private:
    std::shared_ptr<RecordingState> m_state;
};

class RecordingPresenter : public Presenter
{
public:
    explicit RecordingPresenter(std::shared_ptr<RecordingState> state) : m_state(std::move(state))
    {
    }

    // A device from another backend is refused by the cast, and a null window must be caught here
    // because MakeBuffers() dereferences it.
    Ref<SwapChain> NewSwapChain(Device& device, const SwapChainDesc& desc) override
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (!m_state->Attempt(Op::NewSwapChain) || !desc.window ||
                !dynamic_cast<RecordingDevice*>(&device) || desc.bufferCount == 0 ||
                FormatElementSize(desc.format) == 0)
            {
                return nullptr;
            }
        }
        // The first lock has to end before this line: the constructor runs MakeBuffers(), which
        // locks the same mutex, and locking it twice on one thread would deadlock.
        auto swapChain = std::make_shared<RecordingSwapChain>(m_state, desc);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->successes[static_cast<size_t>(Op::NewSwapChain)];
        m_state->lastSwapChain = swapChain;
        m_state->Log(Call{Op::NewSwapChain,
                          {desc.window},
                          {static_cast<double>(desc.width), static_cast<double>(desc.height),
                           static_cast<double>(desc.format), static_cast<double>(desc.bufferCount),
                           desc.windowed ? 1.0 : 0.0, desc.allowModeSwitch ? 1.0 : 0.0}});
        return swapChain;
    }

    bool DisableFullscreenShortcut(Window* window) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Try comes first so that it runs even for a null window. The call is logged whether it
        // succeeds or not.
        const bool ok = m_state->Try(Op::DisableFullscreenShortcut) && window;
        m_state->Log(Call{Op::DisableFullscreenShortcut, {window}, {}});
        return ok;
    }

private:
    std::shared_ptr<RecordingState> m_state;
};

class RecordingAdapter : public Adapter
{
public:
    explicit RecordingAdapter(std::shared_ptr<RecordingState> state) : m_state(std::move(state)) {}

    Ref<Presenter> GetPresenter() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->Try(Op::GetPresenter))
        {
            return nullptr;
        }
        return std::make_shared<RecordingPresenter>(m_state);
    }

private:
    std::shared_ptr<RecordingState> m_state;
};

} // namespace

// The adapter class is local to this file, so the device gets one through this function.
Ref<Adapter> MakeRecordingAdapter(std::shared_ptr<RecordingState> state)
{
    return std::make_shared<RecordingAdapter>(std::move(state));
}

// The state and description are set before MakeBuffers(), which reads both. The caller must not
// hold the state's mutex.
RecordingSwapChain::RecordingSwapChain(std::shared_ptr<RecordingState> state,
                                       const SwapChainDesc& desc)
    : m_state(std::move(state)), m_desc(desc)
{
    m_fullscreen = !desc.windowed;
    MakeBuffers(desc.width, desc.height);
}

// Replaces all the buffers. They are built directly and not through NewTexture(), so that method's
// checks and success count don't apply. Mip levels and array size stay at the description's
// defaults.
void RecordingSwapChain::MakeBuffers(uint32_t width, uint32_t height)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    // Width and height go in as the requested size and may be changed by this call, so they must
    // be set before it and not after.
    BackBufferSize(*m_desc.window, desc.width, desc.height);
    desc.format = m_desc.format;
    desc.sampleCount = m_desc.sampleCount;
    desc.sampleQuality = m_desc.sampleQuality;
    desc.bindFlags = kBindRenderTarget | kBindShaderResource;
    m_buffers.clear();
    for (uint32_t i = 0; i < m_desc.bufferCount; ++i)
    {
        auto buffer = std::make_shared<RecordingTexture>(desc, nullptr);
        // Taken after the texture is built and let go on each round. Callers must therefore have
        // released the mutex.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->Remember(buffer);
        m_buffers.push_back(std::move(buffer));
    }
}

Ref<Display> RecordingSwapChain::GetDisplay()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const bool ok = m_state->Attempt(Op::GetDisplay) && m_state->displayAvailable;
    // Logged before the early return, so a refused request shows up too, with 0 in place of 1.
    m_state->Log(Call{Op::GetDisplay, {}, {ok ? 1.0 : 0.0}});
    if (!ok)
    {
        return nullptr;
    }
    ++m_state->successes[static_cast<size_t>(Op::GetDisplay)];
    return std::make_shared<RecordingMonitor>(m_state);
}

Ref<Texture> RecordingSwapChain::GetBackBuffer(uint32_t index)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Only the first buffer can be drawn into: the others are behind it in
    // the presentation queue.
    const bool ok = m_state->Attempt(Op::GetBackBuffer) && index == 0 && !m_buffers.empty();
    m_state->Log(Call{Op::GetBackBuffer, {}, {static_cast<double>(index), ok ? 1.0 : 0.0}});
    if (!ok)
    {
        return nullptr;
    }
    ++m_state->successes[static_cast<size_t>(Op::GetBackBuffer)];
    // The caller gets a share in the buffer, which blocks ResizeBackBuffer() until it is let go.
    return m_buffers[0];
}

// Gathers every reason to refuse before changing anything, so a failed resize leaves the old
// buffers and description as they were. The log entry is written before these tests and holds the
// request, not its outcome.
bool RecordingSwapChain::ResizeBackBuffer(uint32_t bufferCount, uint32_t width, uint32_t height,
                                          Format format, bool allowModeSwitch)
{
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ok = m_state->Attempt(Op::ResizeBackBuffer);
        m_state->Log(Call{Op::ResizeBackBuffer,
                          {},
                          {static_cast<double>(bufferCount), static_cast<double>(width),
                           static_cast<double>(height), static_cast<double>(format),
                           allowModeSwitch ? 1.0 : 0.0}});
    }
    // A buffer that someone still holds (a view, a binding) cannot go.
    for (const Ref<Texture>& buffer : m_buffers)
    {
        // A count of 1 is the swap chain's own reference. The loop must go by reference, as a copy
        // of each pointer would raise the count to 2 and refuse every resize.
        if (buffer.use_count() > 1)
        {
            ok = false;
        }
    }
    if (format != Format::Unknown && FormatElementSize(format) == 0)
    {
        ok = false;
    }
    if (!ok)
    {
        return false;
    }
    // Zero keeps the present number of buffers, and an unknown format below keeps the present
    // format. A chain of 2 buffers resized with 0 still has 2.
    if (bufferCount)
    {
        m_desc.bufferCount = bufferCount;
    }
    if (format != Format::Unknown)
    {
        m_desc.format = format;
    }
    m_desc.allowModeSwitch = allowModeSwitch;
    MakeBuffers(width, height);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->successes[static_cast<size_t>(Op::ResizeBackBuffer)];
    return true;
}

// Records the request and its answer comes from Try alone. The buffers and the stored description
// are left as they are.
bool RecordingSwapChain::ChangeDisplayMode(const DisplayMode& mode)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const bool ok = m_state->Try(Op::ChangeDisplayMode);
    m_state->Log(Call{Op::ChangeDisplayMode,
                      {},
                      {static_cast<double>(mode.width), static_cast<double>(mode.height),
                       static_cast<double>(mode.refresh.numerator),
                       static_cast<double>(mode.refresh.denominator)}});
    return ok;
}

bool RecordingSwapChain::SetFullscreen(bool fullscreen, Display* display)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const bool ok = m_state->Try(Op::SetFullscreen);
    // The flag changes only on success, so IsFullscreen() goes on reporting the old mode after a
    // refusal. The buffers are not resized here.
    if (ok)
    {
        m_fullscreen = fullscreen;
    }
    m_state->Log(Call{Op::SetFullscreen, {display}, {fullscreen ? 1.0 : 0.0}});
    return ok;
}

bool RecordingSwapChain::IsFullscreen()
{
    return m_fullscreen;
}

Result RecordingSwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    Result result = Result::Ok;
    if (!m_state->Try(Op::Present))
    {
        // A refused present must not return Ok. If a removal reason is set it is passed on, and if
        // the reason is still Ok the result is DeviceRemoved.
        result =
            m_state->removedReason == Result::Ok ? Result::DeviceRemoved : m_state->removedReason;
    }
    m_state->Log(
        Call{Op::Present, {}, {static_cast<double>(syncInterval), static_cast<double>(flags)}});
    return result;
}

} // namespace gpu
