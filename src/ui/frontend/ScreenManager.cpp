/*
 * Owns the loaded screens in m_screens, where a screen's position is its index, and keeps raw
 * pointers to those on display in m_visible. Show enters a screen into that list and spawns its
 * render objects, Hide only starts the transition, and Update walks the list from the bottom,
 * dropping each screen that has finished hiding. Update also stores the aspect ratio and scale
 * that a later Show reads, and the aspect ratio that HandleInput passes on.
 */
#include "ui/frontend/ScreenManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/SharedSkin.h"

namespace
{

std::string UpperCase(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
    {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char above 127 can be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

} // namespace

ScreenManager::ScreenManager(const StringPool* strings, std::weak_ptr<UISkin> skin,
                             float aspectRatioMin, float aspectRatioMax)
    : m_skin(std::move(skin)), m_aspectRatioMin(aspectRatioMin), m_aspectRatioMax(aspectRatioMax),
      m_strings(strings), m_animations(std::make_unique<UIAnimationLibrary>())
{
}

ScreenManager::~ScreenManager()
{
    // The screens name the library's presets: they go first.
    m_visible.clear();
    // Members are destroyed in reverse order of declaration, so without this explicit clear
    // m_animations, declared last, would go before the screens.
    m_screens.clear();
}

// Cuts between the last slash of either kind and the last dot: "ui/Main.v2.scr" has start 3 and
// end 10, which gives "Main.v2".
std::string ScreenManager::ScreenNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t end = path.find_last_of('.');
    // A dot before the start belongs to a folder, not to an extension: "ui.d/Main" has its dot at
    // 2 and start 5, so the name runs to the end of the path.
    if (end == std::string::npos || end < start)
    {
        end = path.size();
    }
    return path.substr(start, std::min(end - start, kMaxNameLength));
}

void ScreenManager::LoadAll(const char* folder, ConsoleFileSystem* fileSystem)
{
    if (fileSystem == nullptr || folder == nullptr)
    {
        return;
    }
    std::vector<uint32_t> ids;
    fileSystem->ListFilesWithPrefix(folder, ids, false);
    for (uint32_t id : ids)
    {
        const char* registered = ConsoleFileSystem::GetFilenameById(id);
        if (registered == nullptr)
        {
            continue;
        }
        FileData file;
        if (!fileSystem->ReadFile(id, file))
        {
            continue;
        }
        const int32_t index = LoadScreen(file.data, file.size, ScreenNameOf(registered));
        if (index >= 0)
        {
            // Keeps the ids parallel to m_screens. If two screens came from memory before this
            // one, the list grows to three entries, the first two 0.
            m_fileIds.resize(m_screens.size(), 0);
            m_fileIds[static_cast<size_t>(index)] = id;
        }
        // Runs for refused files as well, and only after LoadScreen has read the bytes. A buffer
        // not marked as owned is left alone.
        if (file.owned)
        {
            delete[] file.data;
        }
    }
}

int32_t ScreenManager::LoadScreen(const uint8_t* data, int32_t size, const std::string& name)
{
    if (data == nullptr || size < 4)
    {
        return -1;
    }
    uint32_t magic = 0;
    // Copying avoids a misaligned read, as data may start at any address.
    std::memcpy(&magic, data, sizeof(magic));
    if (magic != kScreenMagic)
    {
        return -1;
    }
    MemoryStream stream(data + 4, size - 4);
    BinaryReader reader(stream);
    auto screen = std::make_unique<UIScreen>();
    // A refused file leaves a screen without elements: its name still
    // answers lookups, and showing it shows nothing.
    screen->Load(reader, *m_animations, *m_strings, name);
    screen->SetName(name);
    // The count before the append is the position the screen is about to take. Nothing removes a
    // screen before the destructor, so indices held elsewhere stay valid, and so do the pointers
    // in m_visible when the vector grows.
    const int32_t index = GetScreenCount();
    screen->SetIndex(index);
    m_screens.push_back(std::move(screen));
    return index;
}

UIScreen* ScreenManager::GetScreen(int32_t index) const
{
    if (index < 0 || index >= GetScreenCount())
    {
        return nullptr;
    }
    return m_screens[static_cast<size_t>(index)].get();
}

int32_t ScreenManager::FindByName(const std::string& name) const
{
    const std::string wanted = UpperCase(name);
    for (const auto& screen : m_screens)
    {
        if (UpperCase(screen->GetName()) == wanted)
        {
            return screen->GetIndex();
        }
    }
    return -1;
}

UIElement* ScreenManager::FindElement(int32_t index, const char* name) const
{
    UIScreen* screen = GetScreen(index);
    if (screen == nullptr || name == nullptr)
    {
        return nullptr;
    }
    // The search goes by the hash of the name, not by its text.
    return screen->FindByNameHash(HashName(name));
}

int32_t ScreenManager::GetNextElementId(int32_t index) const
{
    UIScreen* screen = GetScreen(index);
    return screen != nullptr ? screen->NextFreeId() : -1;
}

void ScreenManager::AddListener(int32_t index, UIEventListener* listener)
{
    if (UIScreen* screen = GetScreen(index))
    {
        screen->AddListener(listener);
    }
}

// Reaches only the screens loaded so far; one loaded later has to be given the listener
// separately.
void ScreenManager::AddListenerToAll(UIEventListener* listener)
{
    for (auto& screen : m_screens)
    {
        screen->AddListener(listener);
    }
}

void ScreenManager::SetLayer(int32_t index, int32_t layer)
{
    if (UIScreen* screen = GetScreen(index))
    {
        screen->SetLayer(layer);
    }
}

void ScreenManager::SetFocus(int32_t index, UIElement* element)
{
    if (UIScreen* screen = GetScreen(index))
    {
        screen->SetFocus(element);
    }
}

bool ScreenManager::IsVisible(const UIScreen* screen) const
{
    return std::find(m_visible.begin(), m_visible.end(), screen) != m_visible.end();
}

// Does nothing when the screen is not in the list, so Show can call it unconditionally.
void ScreenManager::Unlink(const UIScreen* screen)
{
    m_visible.erase(std::remove(m_visible.begin(), m_visible.end(), screen), m_visible.end());
}

void ScreenManager::Show(PooledRenderBuffer& buffer, int32_t index)
{
    UIScreen* screen = GetScreen(index);
    if (screen == nullptr)
    {
        return;
    }
    // Every screen file is loaded up front; the one shown is put to use.
    if (static_cast<size_t>(index) < m_fileIds.size())
    {
        // The bounds check above matters because only LoadAll grows m_fileIds: a screen added
        // later through LoadScreen alone has no entry.
        CensusRun(CensusCategory::DataFile, m_fileIds[static_cast<size_t>(index)]);
    }
    // Must be read before Unlink, which would make the answer false every time.
    const bool wasVisible = IsVisible(screen);
    Unlink(screen);
    // Finds the first screen on a strictly higher layer. With layers 0, 5, 5, 9 in the list, a
    // screen of layer 5 goes in just before the 9, above both of its equals.
    auto above = std::find_if(m_visible.begin(), m_visible.end(),
                              [screen](const UIScreen* other)
                              { return other->GetLayer() > screen->GetLayer(); });
    m_visible.insert(above, screen);
    screen->Show(m_aspectRatio, m_uiScale);
    if (!wasVisible)
    {
        // A screen shown again while still hiding is in the list and has its render objects, so
        // spawning here would create them twice.
        screen->SpawnIfVisible(buffer);
    }
}

void ScreenManager::Hide(int32_t index)
{
    if (UIScreen* screen = GetScreen(index))
    {
        screen->Hide();
    }
}

bool ScreenManager::IsShown(int32_t index) const
{
    const UIScreen* screen = GetScreen(index);
    // A screen that is hiding is still in m_visible but answers false here.
    return screen != nullptr && screen->IsShownOrShowing();
}

bool ScreenManager::HandleInput(const InputEvent& event)
{
    // Listeners may show and hide screens while they handle the event: walk
    // a copy, so that a screen shown by this very input does not get it.
    const std::vector<UIScreen*> visible = m_visible;
    for (auto it = visible.rbegin(); it != visible.rend(); ++it)
    {
        // The copy can hold screens that a listener has since taken off the list, so each is
        // checked again before it gets the event. The pointers themselves stay valid because
        // m_screens owns the screens.
        if (IsVisible(*it) && (*it)->HandleInput(event, m_aspectRatio))
        {
            return true;
        }
    }
    return false;
}

void ScreenManager::Update(float dt, float aspectRatio, float uiScale, PooledRenderBuffer& buffer)
{
    m_aspectRatio = aspectRatio;
    m_uiScale = uiScale;
    if (m_skinPending)
    {
        // The handle is sent once. An empty or expired skin sends nothing and leaves the flag set.
        if (std::shared_ptr<UISkin> skin = m_skin.lock())
        {
            buffer.PushSetSkinMessage(std::make_unique<SharedSkin>(std::move(skin)));
            m_skinPending = false;
        }
    }
    // Every help bar shows what the buttons do on the screen that takes
    // the input now.
    const HelpButtonLabels labels = CurrentHelpLabels();
    float depthCounter = 0.0f;
    // Elements pre-increment it: the first render object draws at 1.
    int32_t priorityCounter = 0;
    // The index advances only when a screen stays. If the second of three is erased at i = 1, the
    // third moves to position 1 and is handled next instead of being skipped.
    for (size_t i = 0; i < m_visible.size();)
    {
        UIScreen* screen = m_visible[i];
        screen->Update(dt, aspectRatio, uiScale, depthCounter);
        if (screen->IsHidden())
        {
            // Removes what Show spawned. It has to happen before the screen leaves the list, as
            // later updates no longer reach it.
            screen->Despawn(buffer);
            m_visible.erase(m_visible.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Set before the sync, so that this same update works with the new labels.
        screen->SetHelpBarLabels(labels);
        screen->SyncRenderObjects(buffer, *m_strings, priorityCounter);
        ++i;
    }
}

HelpButtonLabels ScreenManager::CurrentHelpLabels() const
{
    // From the top: a hiding screen takes no more input, and a screen with
    // nothing to say (an overlay such as the saving notice) leaves the word
    // to the one below it.
    for (auto it = m_visible.rbegin(); it != m_visible.rend(); ++it)
    {
        if (!(*it)->IsShownOrShowing())
        {
            continue;
        }
        const HelpButtonLabels& labels = (*it)->GetShownHelpLabels();
        if (!labels.IsEmpty())
        {
            return labels;
        }
    }
    return HelpButtonLabels();
}

void ScreenManager::SendLimits(PooledRenderBuffer& buffer)
{
    buffer.PushSetAspectRatioLimitsMessage(m_aspectRatioMin, m_aspectRatioMax);
    buffer.PushSetRenderUITargetSizeLimitMessage(kTargetSizeLimit, kTargetSizeLimit);
}

void ScreenManager::CollectSkinPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    // The locked pointer keeps the skin alive until the call returns.
    if (std::shared_ptr<UISkin> skin = m_skin.lock())
    {
        skin->CollectPreloads(batch, buffer);
    }
}

void ScreenManager::CollectScreenPreloads(int32_t index, ObjectId batch, PooledRenderBuffer& buffer)
{
    // Does not look at m_visible, so a screen can be preloaded before it is shown.
    if (UIScreen* screen = GetScreen(index))
    {
        screen->CollectPreloads(batch, buffer);
    }
}

// Acts at once, without a hide transition. Since the list ends up empty, a later Show counts the
// screen as new and spawns its objects again.
void ScreenManager::RemoveAllVisible(PooledRenderBuffer& buffer)
{
    for (UIScreen* screen : m_visible)
    {
        screen->Despawn(buffer);
    }
    m_visible.clear();
}
