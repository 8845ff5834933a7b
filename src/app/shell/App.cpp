/*
 * Connects the game's life cycle to the front end, the language and the render modules. Start-up
 * opens the archive and picks a language, then StartGameThread builds the front end and submits
 * its first commands. In each step PreStep borrows a render buffer, Update passes render events
 * on, and PostStep submits that same buffer, so the two outer calls must be paired. The front end
 * is absent before StartGameThread and after Shutdown, which is why the event, step and query
 * methods test for it.
 */
#include "app/shell/App.h"

#include "animation/AnimationResources.h"
#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/LogNotice.h"
#include "game/objects/GameTemplate.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/commands/SystemModules.h"
#include "render/ui/RenderUIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

// Empty means the default archive; InitializeFileSystem reads it, so a test must set it before
// that call.
std::string& ArchivePathForTesting()
{
    static std::string path;
    return path;
}

// The platform's language codes, in the order they are compared, with the
// index each selects.
struct CodeEntry
{
    const char* code;
    int32_t index;
};
// Whole strings are compared, so regional forms such as "zh-Hans" need rows of their own. A code
// without a row, "en" for example, gives index 0.
constexpr CodeEntry kCodes[] = {
    {"fr", 1}, {"de", 3}, {"it", 2}, {"es", 4},      {"pt", 5},      {"pt-PT", 5},
    {"ja", 6}, {"ko", 8}, {"zh", 7}, {"zh-Hans", 7}, {"zh-Hant", 7}, {"ru", 9},
};

// The switch pairs, in the order they are tested; the first present wins.
struct SwitchEntry
{
    const char* name;
    const char* code;
    int32_t index;
};
constexpr SwitchEntry kAppSwitches[] = {
    {"spanish", "es", 4}, {"french", "fr", 1},     {"italian", "it", 2},
    {"german", "de", 3},  {"japanese", "ja", 6},   {"korean", "ko", 8},
    {"chinese", "zh", 7}, {"portuguese", "pt", 5}, {"russian", "ru", 9},
};

// The first pair with either switch present, and the name given; null
// without any.
const SwitchEntry* FirstLanguageSwitch(const char*& given)
{
    // The table's order decides, not the command line's: with both "french" and "es" given, the
    // Spanish row is met first and index 4 wins.
    for (const SwitchEntry& entry : kAppSwitches)
    {
        for (const char* name : {entry.name, entry.code})
        {
            if (CommandLine::HasArgument(name))
            {
                // Points at a string literal in the table, so it stays valid after the return.
                given = name;
                return &entry;
            }
        }
    }
    return nullptr;
}

} // namespace

App::App(PlatformHandle platform, const Settings& settings) : Game(platform, settings) {}

App::~App() = default;

void App::SetArchivePathForTesting(const std::string& path)
{
    ArchivePathForTesting() = path;
}

bool App::InitializeFileSystem()
{
    const std::string& testArchive = ArchivePathForTesting();
    const bool opened =
        testArchive.empty() ? InitFileSystem() : InitFileSystemAt(testArchive.c_str());
    if (!opened)
    {
        Log(kLogAlways, kLogInit, "Can't initialize Console File System!");
        return false;
    }
    // Runs after the archive is open because the language data is read from it.
    return SelectLanguage();
}

int32_t App::LanguageOfCode(const std::string& code)
{
    for (const CodeEntry& entry : kCodes)
    {
        if (code == entry.code)
        {
            return entry.index;
        }
    }
    return 0;
}

int32_t App::LanguageOfSwitches()
{
    const char* given = nullptr;
    const SwitchEntry* entry = FirstLanguageSwitch(given);
    // -1 stands for no switch, since 0 is already the index used as the fallback.
    return entry ? entry->index : -1;
}

bool App::SelectLanguage()
{
    // The platform's language is the starting point and a switch overrides it: code "de" gives 3,
    // and a "french" switch turns that into 1. If the result is not supported, it becomes 0.
    int32_t index = LanguageOfCode(GetLanguageCode());
    const int32_t fromSwitches = LanguageOfSwitches();
    if (fromSwitches >= 0)
    {
        CensusRun(CensusCategory::CommandLineSwitch, -1, "language");
        index = fromSwitches;
    }
    if (!IsLanguageSupported(index))
    {
        const char* given = nullptr;
        // Searches again just to learn which spelling was given, for the message. An unsupported
        // platform language falls back without a notice.
        if (fromSwitches >= 0 && FirstLanguageSwitch(given) != nullptr)
        {
            LogNotice(kLogLoc, "The language -%s asks for is not supported: English is used",
                      given);
        }
        index = 0;
    }
    // Stored after the fallback, so it matches the language that is really loaded.
    m_languageIndex = index;
    return Localization::Create(index);
}

// Gives null while no language is loaded, unlike the const overload below, which returns a
// reference and needs a substitute.
StringPool* App::GetStringPool()
{
    Localization* localization = Localization::Instance();
    return localization ? localization->GetStringPool() : nullptr;
}

const StringPool& App::GetStringPool() const
{
    // The front end exists only after the language was loaded; the empty
    // pool covers a call outside that span.
    static const StringPool empty;
    Localization* localization = Localization::Instance();
    return localization ? *localization->GetStringPool() : empty;
}

void App::GetLoadingValue(float& value, int32_t /*state*/)
{
    value = 0.0f;
}

bool App::StartGameThread()
{
    Log(kLogInfo, kLogInit, "Initializing the GameThread");
    Log(kLogAlways, kLogInit, "Starting Loading Sequence");

    // Puppets, sprites and effects are read by subsystems above the
    // resources; they must be known before the first state preloads any.
    RegisterAnimationResources();
    InitializeVisualEffects();

    std::unique_ptr<ITemplateLoader> loader = CreateTemplateLoader();
    // The const reference selects the GetStringPool overload that returns a reference; a plain
    // call in this non-const method would pick the pointer one.
    const App& self = *this;
    std::unique_ptr<UISkin> skin = CreateSkin(self.GetStringPool());
    m_frontEnd = std::make_unique<FrontEnd>(this, std::move(skin), std::move(loader));
    // Needs the front end made just above, and its result is the state that Start opens.
    const int32_t firstState = RegisterStatesAndDialogs();
    Log(kLogAlways, kLogInit, "Finishing Loading Sequence");

    SystemModules* modules = GetSystemModules();
    // Start gets a buffer of its own, taken and submitted here, because no PreStep has supplied
    // one yet. The time passed with it is 0, as no step has run.
    PooledRenderBuffer* buffer = modules->GetRenderBuffer();
    m_frontEnd->Start(*buffer, firstState);
    modules->SubmitRenderBuffer(buffer, 0.0f);
    return true;
}

void App::PreStep()
{
    m_renderBuffer = GetSystemModules()->GetRenderBuffer();
    if (m_frontEnd)
    {
        m_frontEnd->SetRenderBuffer(m_renderBuffer);
    }
}

void App::OnPlatformEvent(const PlatformEvent& event)
{
    Game::OnPlatformEvent(event);
    if (m_frontEnd)
    {
        m_frontEnd->OnPlatformEvent(event);
    }
}

void App::OnInputEvent(InputEvent& event)
{
    if (m_frontEnd)
    {
        m_frontEnd->OnInputEvent(event);
    }
}

void App::Update()
{
    // Events are taken even without a front end; the clear below then drops them, so none is left
    // over for a later step.
    GetSystemModules()->TakeEvents(m_renderEvents);
    if (m_frontEnd)
    {
        m_frontEnd->Update(m_renderEvents);
    }
    m_renderEvents.clear();
}

void App::PostStep()
{
    GetSystemModules()->SubmitRenderBuffer(m_renderBuffer, GetFixedStep());
    // The buffer now belongs to the modules, so both pointers to it are cleared and nothing can
    // record into it before the next PreStep.
    m_renderBuffer = nullptr;
    if (m_frontEnd)
    {
        m_frontEnd->SetRenderBuffer(nullptr);
    }
}

bool App::Shutdown()
{
    if (m_frontEnd)
    {
        SystemModules* modules = GetSystemModules();
        PooledRenderBuffer* buffer = modules->GetRenderBuffer();
        m_frontEnd->Shutdown(*buffer);
        // The modules go right after this, so these commands never run.
        modules->SubmitRenderBuffer(buffer, 0.0f);
        // The loader is taken back before the front end is destroyed, because it has to go through
        // DestroyTemplateLoader, the counterpart of CreateTemplateLoader.
        DestroyTemplateLoader(m_frontEnd->ReleaseTemplateLoader());
        m_frontEnd.reset();
    }
    Log(kLogAlways, kLogShutdown, "Shutting down app.");
    // Comes after the front end is gone, since its skin was created from this language's string
    // pool. The result of this call is the result of the whole shutdown.
    return Localization::Destroy();
}

bool App::ShutdownFileSystem()
{
    // After a start-up that stopped before the front end, the language is
    // still loaded; it reads from the archive, so it goes first.
    if (Localization::Instance() != nullptr)
    {
        Localization::Destroy();
    }
    ::ShutdownFileSystem();
    return true;
}

const char* App::GetOptionalText()
{
    // Callers can tell the two cases apart: an empty string with a front end, null without one.
    return m_frontEnd ? "" : nullptr;
}

float App::GetMusicVolume()
{
    return m_frontEnd ? m_frontEnd->GetMusicVolume() : 1.0f;
}

FrameTimings App::GetFrameTimings() const
{
    FrameTimings timings;
    timings.simulation = GetStepsTime();
    timings.render = GetRenderTime();
    // No GPU time is measured here, so this field is a constant 0.
    timings.gpu = 0.0f;
    timings.frame = GetLastFrameTime();
    return timings;
}
