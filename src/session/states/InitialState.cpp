/*
 * Drives the start-up loading as a phase machine stepped by Update: phase 0 sends the title batch,
 * 1 waits for it, 2 sends the full batch and shows the screen, 3 waits for that batch, and 4
 * leaves once the intro time is up. Requests go out through the render buffer and progress comes
 * back as render thread events, matched by batch id. The lobby to join is taken from the command
 * line or a platform event, the later one winning, and is used only on leaving.
 */
#include "session/states/InitialState.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/PlatformEvent.h"
#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/LogNotice.h"
#include "net/PeerId.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/states/OnlineState.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"

// PeerId takes the low half first: 0x0000000100000002 is passed as 2 and 1.
bool IsValidPlatformId(uint64_t id)
{
    return PeerId(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32)).IsValid();
}

InitialState::InitialState(FrontEnd* frontEnd) : FrontEndState(frontEnd)
{
    m_screen = frontEnd->FindRequiredScreen("Intro");
    frontEnd->SetScreenListener(m_screen, this);
    m_loadingIcon = frontEnd->FindScreenElement(m_screen, "LoadingIcon1");
    if (CommandLine::HasArgument("connect_lobby"))
    {
        const char* text = CommandLine::GetString("connect_lobby");
        if (text != nullptr)
        {
            // A signed 64-bit decimal; what does not parse is 0, an invalid id.
            errno = 0;
            char* end = nullptr;
            const long long value = std::strtoll(text, &end, 10);
            // strtoll leaves end at text when it finds no digits. The cast keeps the bits, so an
            // id with its top bit set is written as a negative decimal.
            m_lobby = end != text ? static_cast<uint64_t>(value) : 0;
            m_lobbyFromSwitch = true;
            // The value runs to the next switch, blanks included.
            while (end != nullptr && (*end == ' ' || *end == '\t'))
            {
                ++end;
            }
            // One number with nothing but blanks after it is accepted: "123  " is kept, while "123
            // x" stops at the x and becomes 0, as does a number out of range.
            if (end == text || errno == ERANGE || (end != nullptr && *end != '\0'))
            {
                m_lobby = 0;
                std::string given(text);
                // For text of blanks alone the search gives npos, npos + 1 wraps to 0, and the
                // whole string is erased.
                given.erase(given.find_last_not_of(" \t") + 1);
                LogNotice(kLogInit, "-connect_lobby \"%s\" is not a lobby id: no lobby is joined",
                          given.c_str());
            }
        }
    }
}

void InitialState::OnEnter(PooledRenderBuffer&)
{
    m_elapsed = 0.0f;
    if (m_loadingIcon != nullptr)
    {
        m_loadingIcon->SetVisible(false);
    }
    // Each entry runs the sequence from the start, both batches included. m_lobby is left alone,
    // since the constructor may have set it before the first entry.
    m_phase = 0;
}

void InitialState::OnExit(PooledRenderBuffer&)
{
    // The screen is first shown in phase 2, so an exit before that has nothing to hide.
    if (m_frontEnd->IsScreenShown(m_screen))
    {
        m_frontEnd->HideScreen(m_screen);
    }
}

void InitialState::OnPlatformEvent(const PlatformEvent& event)
{
    if (event.type == PlatformEventType::LobbyJoinRequested && IsValidPlatformId(event.data))
    {
        m_lobby = event.data;
        // An invitation replaces the lobby of the switch, so the switch must no longer be recorded
        // as the one used.
        m_lobbyFromSwitch = false;
    }
}

ObjectId InitialState::SendBatch(PooledRenderBuffer& buffer, bool full)
{
    const ObjectId batch = buffer.AllocateObjectId();
    m_frontEnd->CollectPreloads(batch, buffer);
    auto add = [&](const char* path, int32_t type)
    {
        uint32_t id = 0;
        buffer.PushPreloadResourceMessage(batch, GetFilenameId(id, path), type);
    };
    add("DATA:UI\\Textures\\loading_shield.png", PreloadResourceType::Texture);
    if (!full)
    {
        add("DATA:Puppets\\TitleScreen\\Torve.Puppet", PreloadResourceType::Puppet);
        add("DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_darkjarl02.png",
            PreloadResourceType::Texture);
        add("DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_cleffLEFT.png",
            PreloadResourceType::Texture);
        add("DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_cleffRIGHT.png",
            PreloadResourceType::Texture);
    }
    else if (ConsoleFileSystem* files = GetFileSystem())
    {
        // Requests go out in the order of these rows, shaders first and textures last.
        const std::pair<const char*, int32_t> groups[] = {
            {".SHADER", PreloadResourceType::Shader},
            {".COLORGRADINGLUT", PreloadResourceType::ColorGradingTable},
            {".PUPPET", PreloadResourceType::Puppet},
            {".VISFX", PreloadResourceType::VisualEffect},
            {".FONT", PreloadResourceType::Font},
            {".PNG", PreloadResourceType::Texture},
        };
        std::vector<uint32_t> ids;
        for (const auto& [suffix, type] : groups)
        {
            files->ListFiles(suffix, ids, false);
            for (uint32_t id : ids)
            {
                buffer.PushPreloadResourceMessage(batch, id, type);
            }
        }
    }
    buffer.PushEndPreloadBatchMessage(batch);
    return batch;
}

// Sees only the events of the current step, so a waiting phase has to call it in every Update or
// it could miss the one that reports 100 percent.
bool InitialState::IsFinished(const RenderThreadEventList& events, ObjectId batch)
{
    for (const auto& event : events)
    {
        const auto* progress = dynamic_cast<const RenderThreadPreloadProgressEvent*>(event.get());
        if (progress != nullptr && progress->batchId == batch && progress->percent >= 100)
        {
            return true;
        }
    }
    return false;
}

void InitialState::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    m_elapsed += FrontEnd::kStepTime;
    switch (m_phase)
    {
    case 0:
        m_titleBatch = SendBatch(buffer, false);
        m_phase = 1;
        break;
    case 1:
        if (IsFinished(events, m_titleBatch))
        {
            m_phase = 2;
        }
        break;
    case 2:
        m_fullBatch = SendBatch(buffer, true);
        // Restarts the clock, so the 7.5 s run from the moment the screen appears and the title
        // batch does not use them up.
        m_elapsed = 0.0f;
        m_frontEnd->ShowScreen(m_screen);
        m_phase = 3;
        break;
    case 3:
        if (m_loadingIcon != nullptr)
        {
            // The icon shows only when loading outlasts the intro.
            m_loadingIcon->SetVisible(m_elapsed > kIntroSeconds);
        }
        if (IsFinished(events, m_fullBatch))
        {
            buffer.PushPushResourceStackMessage();
            m_phase = 4;
            if (m_loadingIcon != nullptr)
            {
                m_loadingIcon->SetVisible(false);
            }
        }
        break;
    // Phase 4. If loading took 3 s, the state stays until 7.5 s; if it took 12 s, it leaves in the
    // next Update.
    default:
        if (m_elapsed >= kIntroSeconds)
        {
            auto* online = dynamic_cast<OnlineState*>(m_frontEnd->GetState(3));
            if (IsValidPlatformId(m_lobby) && online != nullptr)
            {
                if (m_lobbyFromSwitch)
                {
                    CensusRun(CensusCategory::CommandLineSwitch, -1, "connect_lobby");
                }
                online->RequestInviteSession(m_lobby);
                m_frontEnd->ChangeState(3, false);
                // Cleared so that a later visit to this state does not join the same lobby again.
                m_lobby = 0;
            }
            else
            {
                m_frontEnd->ChangeState(2, false);
            }
        }
        break;
    }
}
