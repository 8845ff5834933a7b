/*
 * Ties the screens, states, dialogs and debug console together and drives them once per step.
 * Input passes the platform filter first, then the console key, and reaches the screens last. An
 * update takes in storage results, sends settings, steps states, dialogs and screens in that
 * order, and then carries out a requested state change. Showing a screen writes to the current
 * render buffer, so that buffer must be set beforehand; without it the call is logged and dropped.
 * Start comes before the first update, and Shutdown takes everything down and clears the buffer.
 */
#include "ui/frontend/FrontEnd.h"

#include <algorithm>

#include "app/PlatformEvent.h"
#include "app/PlatformServices.h"
#include "app/loc/StringPool.h"
#include "app/saves/KeyValueStore.h"
#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/objects/GameTemplate.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/ui/RenderUIElement.h"
#include "ui/elements/UIElement.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/ConsoleVariable.h"
#include "ui/frontend/DebugConsoleScreen.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/LoadingState.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/frontend/StateManager.h"

// The screens are loaded before the console, the loading state and the lookups below, because the
// console binds its elements by name as it is built. The string pool is borrowed from the
// application, which must therefore outlive this object.
FrontEnd::FrontEnd(FrontEndApplication* app, std::unique_ptr<UISkin> skin,
                   std::unique_ptr<ITemplateLoader> templateLoader)
    : m_app(app), m_strings(&app->GetStringPool()), m_skin(std::move(skin)),
      m_templateLoader(std::move(templateLoader))
{
    m_consoleKeyEnabled = CommandLine::HasArgument("console");
    m_showFps = CommandLine::HasArgument("showfps");

    m_screenManager = std::make_unique<ScreenManager>(m_strings, m_skin, m_app->GetAspectRatioMin(),
                                                      m_app->GetAspectRatioMax());
    m_screenManager->LoadAll(kScreenFolder, GetFileSystem());

    m_stateManager = std::make_unique<StateManager>();
    m_stateManager->SetCensusCategory(CensusCategory::FrontEndState);
    m_dialogs = std::make_unique<DialogManager>();
    m_console = std::make_unique<DebugConsoleScreen>(this);
    m_stateManager->AddState(kLoadingStateId, std::make_unique<LoadingState>(this));

    // The render settings wait for the user's store; the options do not.
    LoadUserOptions();

    // A missing screen or element does not stop the start: it is reported, and the element
    // pointers are tested for null before use.
    m_savingScreen = FindRequiredScreen("Saving");
    SetScreenLayer(m_savingScreen, kSavingLayer);
    m_savingPuppet = FindRequiredElement<UIElement>(m_savingScreen, "PuppetSaving");
    if (m_savingPuppet != nullptr)
    {
        // Start shows the whole screen, so the puppet is hidden here to keep it from appearing
        // before there is a save to indicate.
        m_savingPuppet->SetVisible(false);
    }
    m_debugScreen = FindRequiredScreen("Debug");
    SetScreenLayer(m_debugScreen, kDebugLayer);
    m_debugLabel = FindRequiredElement<UIElement>(m_debugScreen, "LabelDebug");
}

FrontEnd::~FrontEnd()
{
    // Dialogs and states first: they point into the screens.
    m_dialogs.reset();
    m_stateManager.reset();
    // The console holds pointers to labels of its screen, so it too goes before the screens.
    m_console.reset();
    m_screenManager.reset();
}

// ---- Life cycle ----

void FrontEnd::Start(PooledRenderBuffer& buffer, int32_t initialState)
{
    // ShowScreen and the initial state need a current buffer. The earlier one is put back at the
    // end, so Start may be called inside a step or outside one.
    PooledRenderBuffer* previous = m_renderBuffer;
    m_renderBuffer = &buffer;

    m_screenManager->SendLimits(buffer);
    buffer.PushRequestViewModesMessage();

    m_screenManager->AddListenerToAll(this);
    m_stateManager->SetNextState(initialState);
    // Applied at once instead of at the end of the first update, so the initial state is already
    // current when Start returns.
    m_stateManager->ApplyPendingState(buffer);

    if (m_showFps)
    {
        CensusRun(CensusCategory::CommandLineSwitch, -1, "showfps");
        SpawnStatisticsLabel(buffer);
    }
    buffer.PushResendAspectRatioEventMessage();
    ShowScreen(m_savingScreen);
    if (m_console)
    {
        // Starts from the level in force, because every update copies the variable back into the
        // log.
        m_logLevelVariable = std::make_shared<ConsoleVariable<int>>("LogLevel", GetLogLevel());
        m_console->RegisterVariable(m_logLevelVariable);
    }
    ShowScreen(m_debugScreen);

    m_renderBuffer = previous;
}

void FrontEnd::OnInputEvent(const InputEvent& event)
{
    if (PlatformServices* services = GetPlatformServices())
    {
        // Tested before the filter, so dialogs close even when the event that lost their owner is
        // then swallowed.
        if (services->IsDialogOwnerLost(event))
        {
            m_dialogs->CloseAll();
        }
        if (!services->FilterInputEvent(event))
        {
            return;
        }
    }
    // The opening key press is consumed here and does not reach the screens. Once the console is
    // open the same key takes the normal path below.
    if (m_console && m_consoleKeyEnabled && !m_console->IsOpen() &&
        event.kind == InputEventType::KeyDown && event.key == kConsoleKey)
    {
        CensusRun(CensusCategory::CommandLineSwitch, -1, "console");
        m_console->Open();
        return;
    }
    // Input that arrives during a change of state is dropped, not kept for later.
    if (!m_stateManager->IsBusy())
    {
        m_screenManager->HandleInput(event);
    }
}

void FrontEnd::OnPlatformEvent(const PlatformEvent& event)
{
    // The states hear of the event before the options are reloaded for the user who is active
    // after the sign-in or sign-out.
    m_stateManager->OnPlatformEvent(event);
    if (event.type == PlatformEventType::UserSignedIn ||
        event.type == PlatformEventType::UserSignedOut)
    {
        LoadUserOptions();
    }
}

void FrontEnd::Update(const RenderThreadEventList& events)
{
    PooledRenderBuffer* buffer = m_renderBuffer;
    if (buffer == nullptr)
    {
        ReportOutsideStep("Update");
        return;
    }

    if (m_logLevelVariable)
    {
        // Only the level used is clamped: typing LogLevel = 7 sets level 2, while the variable
        // still reads 7.
        SetLogLevel(std::clamp(m_logLevelVariable->value, 0, 2));
    }

    if (PlatformServices* services = GetPlatformServices())
    {
        if (services->IsSaving())
        {
            ShowSavingIndicator();
        }
        services->Update(m_storeResults);
        for (const PlayerStoreResult& result : m_storeResults)
        {
            // Every status is noted for the notices, but only 1 and 2 go on to reload settings and
            // tell the states.
            NoteStoreResult(result.status);
            if (result.status != 1 && result.status != 2)
            {
                continue;
            }
            // Another player's store must not replace the settings of the active user, though the
            // states are told about it all the same.
            if (result.inputId == services->GetActiveUser())
            {
                LoadRenderSettings();
                LoadUserOptions();
            }
            PlatformEvent loaded;
            loaded.type = PlatformEventType::SaveStoreLoaded;
            // The id is widened with its sign, so -1 becomes all one bits and a cast back to
            // int32_t gives -1 again.
            loaded.data = static_cast<uint64_t>(static_cast<int64_t>(result.inputId));
            OnPlatformEvent(loaded);
        }
    }

    // Comes after the results above, so a failure reported in this step can be shown in this step.
    ShowStoreNotices();

    ApplyRenderSettings(*buffer);
    ButtonGlyphSetSender::KeyGlyphs keys{};
    m_glyphSet.Update(*buffer, GetUserSetting(SettingKey::GlyphSet, 0),
                      KeyboardGlyphs(keys) ? &keys : nullptr);
    SendKeyCharacters(*buffer);
    ApplyBlends(*buffer);
    ReadRenderEvents(events);

    // States and dialogs run before the screens, so the screens' update already works with what
    // they changed.
    m_stateManager->Update(events, *buffer);
    m_dialogs->Update(*buffer, events);
    m_screenManager->Update(kStepTime, m_aspectRatio, m_uiScale, *buffer);
    UpdateMusic(*buffer);
    FadeSavingIndicator();
    // Requests made during the updates above wait until here, so a state is not replaced while its
    // own update is running.
    m_stateManager->ApplyPendingState(*buffer);
    if (m_showFps)
    {
        UpdateStatisticsLabel(*buffer);
    }
    if (m_debugLabel != nullptr)
    {
        m_debugLabel->SetVisible(false);
    }
    if (m_console && m_console->IsOpen())
    {
        m_console->RefreshLines(false);
    }
}

void FrontEnd::Shutdown(PooledRenderBuffer& buffer)
{
    if (m_console && m_logLevelVariable)
    {
        m_console->UnregisterVariable(m_logLevelVariable);
    }
    if (m_fpsLabel.IsValid())
    {
        // Clearing the id after the removal keeps a second Shutdown from removing the same label
        // twice; the music cue below is treated alike.
        buffer.PushRemoveLabelMessage(m_fpsLabel);
        m_fpsLabel = ObjectId();
    }
    if (m_musicCue.IsValid())
    {
        buffer.PushRemove3DCueMessage(m_musicCue);
        m_musicCue = ObjectId();
    }
    // Closing dialogs and leaving the state may still send commands, so the buffer stays current
    // until the last screen is removed.
    m_renderBuffer = &buffer;
    // Requests no successor. The current state is left further down, after the dialogs have
    // closed, and the screens still visible then are removed last.
    m_stateManager->SetNextState(kNoStateId);
    HideScreen(m_debugScreen);
    HideScreen(m_savingScreen);
    m_dialogs->CloseAll();
    m_stateManager->ApplyPendingState(buffer);
    m_screenManager->RemoveAllVisible(buffer);
    m_renderBuffer = nullptr;
}

// Turns a result into a pending flag, since the general dialog may be taken just now. Failures
// that arrive before the notice opens merge: three failed loads give one notice. Save failures are
// told once in the life of this object.
void FrontEnd::NoteStoreResult(int32_t status)
{
    if (status == KeyValueStore::kStatusLoadFailed)
    {
        m_loadNoticePending = true;
    }
    else if ((status == KeyValueStore::kStatusSaveFailed ||
              status == KeyValueStore::kStatusShortWrite) &&
             !m_saveFailureTold)
    {
        // Every later save of a session whose saves fail fails the same way.
        m_saveFailureTold = true;
        m_saveNoticePending = true;
    }
}

void FrontEnd::ShowStoreNotices()
{
    if (!m_loadNoticePending && !m_saveNoticePending)
    {
        return;
    }
    // A notice never takes the general dialog from a state or dialog that
    // waits for its answer, and does not open into a change of state.
    if (!m_dialogs->AreAllClosed() || m_stateManager->IsBusy() ||
        m_stateManager->IsCurrentState(kLoadingStateId))
    {
        return;
    }
    Dialog* general = m_dialogs->GetDialog(DialogId::General);
    if (general == nullptr)
    {
        return;
    }
    // An unreadable save goes first. If both flags are set, this notice clears only the load flag,
    // and the save notice follows on a later step when all dialogs are closed again.
    const int32_t text = m_loadNoticePending ? kTextSaveUnreadable : kTextSaveFailed;
    // The flag is cleared only when the notice opened; otherwise the next step tries again.
    if (general->OpenNotice(GetString(text)))
    {
        (m_loadNoticePending ? m_loadNoticePending : m_saveNoticePending) = false;
    }
}

// ---- States ----

void FrontEnd::AddState(int32_t id, std::unique_ptr<FrontEndState> state)
{
    m_stateManager->AddState(id, std::move(state));
}

// Only requests the change; it happens when the pending state is applied. Going through loading
// also closes all dialogs, which the direct way leaves open.
void FrontEnd::ChangeState(int32_t id, bool throughLoading)
{
    if (!throughLoading)
    {
        m_stateManager->SetNextState(id);
        return;
    }
    m_dialogs->CloseAll();
    if (auto* loading = dynamic_cast<LoadingState*>(m_stateManager->GetState(kLoadingStateId)))
    {
        // The state queued below is the loading state, not id, so the destination has to be handed
        // over separately.
        loading->SetTarget(id);
    }
    m_stateManager->SetNextState(kLoadingStateId);
}

State* FrontEnd::GetState(int32_t id) const
{
    return m_stateManager->GetState(id);
}

State* FrontEnd::GetCurrentState() const
{
    return m_stateManager->GetCurrentState();
}

bool FrontEnd::IsCurrentState(int32_t id) const
{
    return m_stateManager->IsCurrentState(id);
}

// ---- Screens ----

int32_t FrontEnd::GetScreenIndex(const std::string& name) const
{
    return m_screenManager->FindByName(name);
}

// Returns the negative index of a missing screen to the caller. The set of reported names limits
// the log to one line per name, however often it is looked up.
int32_t FrontEnd::FindRequiredScreen(const char* name)
{
    const int32_t index = m_screenManager->FindByName(name);
    if (index < 0 && m_reported.insert(name).second)
    {
        Log(kLogAlways, kLogUI, "The screen \"%s\" is missing; what needs it stays off", name);
    }
    return index;
}

void FrontEnd::ReportMissing(int32_t screen, const char* element)
{
    const UIScreen* owner = m_screenManager->GetScreen(screen);
    const std::string screenName = owner != nullptr ? owner->GetName() : std::string("?");
    // Screen and element form one key, such as "Debug/LabelDebug", so the same element name
    // missing on two screens is reported for each. An unknown screen goes by "?".
    if (m_reported.insert(screenName + "/" + element).second)
    {
        Log(kLogAlways, kLogUI,
            "The element \"%s\" of the screen \"%s\" is missing; what needs it stays off", element,
            screenName.c_str());
    }
}

void FrontEnd::ReportOutsideStep(const char* operation)
{
    // One flag serves all operations: after the first report, later calls outside a step are
    // dropped silently, whichever function they come from.
    if (!m_reportedOutsideStep)
    {
        m_reportedOutsideStep = true;
        Log(kLogAlways, kLogUI, "Front end: %s called outside a step; nothing was sent", operation);
    }
}

void FrontEnd::ShowScreen(int32_t index)
{
    // A missing screen was already reported when it was looked up, so its index is ignored
    // quietly, and before the buffer test, to avoid a misleading second report.
    if (m_screenManager->GetScreen(index) == nullptr)
    {
        return;
    }
    if (m_renderBuffer == nullptr)
    {
        ReportOutsideStep("ShowScreen");
        return;
    }
    m_screenManager->Show(*m_renderBuffer, index);
}

void FrontEnd::HideScreen(int32_t index)
{
    m_screenManager->Hide(index);
}

bool FrontEnd::IsScreenShown(int32_t index) const
{
    return m_screenManager->IsShown(index);
}

UIElement* FrontEnd::FindScreenElement(int32_t index, const char* name) const
{
    return m_screenManager->FindElement(index, name);
}

void FrontEnd::SetScreenListener(int32_t index, UIEventListener* listener)
{
    m_screenManager->AddListener(index, listener);
}

void FrontEnd::SetScreenLayer(int32_t index, int32_t layer)
{
    m_screenManager->SetLayer(index, layer);
}

void FrontEnd::SetScreenFocus(int32_t index, UIElement* element)
{
    m_screenManager->SetFocus(index, element);
}

int32_t FrontEnd::GetScreenNextElementId(int32_t index) const
{
    return m_screenManager->GetNextElementId(index);
}

void FrontEnd::CollectScreenPreloads(int32_t index, ObjectId batch, PooledRenderBuffer& buffer)
{
    m_screenManager->CollectScreenPreloads(index, batch, buffer);
}

void FrontEnd::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    // Covers the skin and the dialogs; the preloads of a single screen are collected through
    // CollectScreenPreloads.
    m_screenManager->CollectSkinPreloads(batch, buffer);
    m_dialogs->CollectPreloads(batch, buffer);
}

// ---- Saving and the application ----

bool FrontEnd::SaveUserData(bool storeProgress)
{
    // Progress is stored before the test for unsaved changes, so that the test can take it into
    // account.
    if (storeProgress)
    {
        m_app->StorePlayerProgress();
    }
    PlatformServices* services = GetPlatformServices();
    if (services == nullptr || !services->HasUnsavedChanges())
    {
        return false;
    }
    // True tells the caller that a save was requested, not that it succeeded.
    services->SaveChanges();
    return true;
}

int32_t FrontEnd::GetActiveUser() const
{
    const PlatformServices* services = m_app->GetPlatformServices();
    return services != nullptr ? services->GetActiveUser() : kNoInputId;
}

int32_t FrontEnd::GetUserSetting(int32_t key, int32_t defaultValue) const
{
    const PlatformServices* services = m_app->GetPlatformServices();
    // Without platform services each setting falls back to the caller's default, as kNoInputId
    // stands in for the active user above.
    return services != nullptr ? services->GetIntOr(services->GetActiveUser(), key, defaultValue)
                               : defaultValue;
}

const char* FrontEnd::GetString(int32_t id) const
{
    return m_strings->GetString(id);
}

std::unique_ptr<ITemplateLoader> FrontEnd::ReleaseTemplateLoader()
{
    // Ownership passes to the caller, so a second call returns null.
    return std::move(m_templateLoader);
}
