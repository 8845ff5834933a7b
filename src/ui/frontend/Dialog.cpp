/*
 * Gives the modal windows their shared behaviour and keeps them in a map by id. A dialog first
 * binds its screen by name, which makes it the listener on a common layer, and passes the index it
 * got to ShowFor each time it opens. The manager owns the dialogs and walks them on every step,
 * going by what each says of its own visibility.
 */
#include "ui/frontend/Dialog.h"

#include <typeinfo>

#include "app/PlatformServices.h"
#include "app/input/InputEvent.h"
#include "core/Census.h"
#include "ui/elements/ButtonGlyphs.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/ScreenManager.h"

namespace
{
constexpr int32_t kEscapeKey = 27;
}

// Presses count and releases do not, so one push of a button backs out once.
bool Dialog::IsBackInput(const UIEvent& event)
{
    if (event.type != UIEventType::InputReceived)
    {
        return false;
    }
    const InputEvent& input = event.input;
    if (input.kind == InputEventType::ButtonPressed)
    {
        return input.button == ControllerButton::FaceRight ||
               input.button == ControllerButton::Back;
    }
    return input.kind == InputEventType::KeyDown && input.key == kEscapeKey;
}

int32_t Dialog::BindScreen(const char* name)
{
    const int32_t screen = m_frontEnd->FindRequiredScreen(name);
    m_frontEnd->SetScreenListener(screen, this);
    m_frontEnd->SetScreenLayer(screen, kScreenLayer);
    return screen;
}

void Dialog::ShowFor(int32_t screen, int32_t inputId)
{
    const PlatformServices* services = m_frontEnd->GetPlatformServices();
    // A device given by the caller wins: with inputId 1 the owner is never asked, while kNoInputId
    // with owner 2 shows the glyphs of device 2.
    if (inputId == kNoInputId && services != nullptr)
    {
        inputId = services->GetDialogOwner();
    }
    UIScreen* shown = m_frontEnd->GetScreenManager().GetScreen(screen);
    // Set on every showing, because the same screen may be opened next by a player with another
    // device.
    if (shown != nullptr && shown->GetRoot() != nullptr)
    {
        shown->GetRoot()->SetButtonGlyphs(GlyphsOfInput(inputId));
    }
    m_frontEnd->ShowScreen(screen);
}

DialogManager::~DialogManager() = default;

void DialogManager::AddDialog(int32_t id, std::unique_ptr<Dialog> dialog)
{
    if (dialog)
    {
        if (CensusActive())
        {
            // typeid names the derived class only through a reference to the object, and this must
            // happen before the move below empties the pointer.
            const Dialog& added = *dialog;
            CensusRegister(CensusCategory::Dialog, id, typeid(added).name());
        }
        m_dialogs[id] = std::move(dialog);
    }
}

Dialog* DialogManager::GetDialog(int32_t id) const
{
    auto found = m_dialogs.find(id);
    return found != m_dialogs.end() ? found->second.get() : nullptr;
}

void DialogManager::CloseAll()
{
    for (auto& [id, dialog] : m_dialogs)
    {
        if (dialog->IsShown())
        {
            dialog->Close();
        }
    }
}

bool DialogManager::AreAllClosed() const
{
    for (const auto& [id, dialog] : m_dialogs)
    {
        if (dialog->IsShown())
        {
            return false;
        }
    }
    return true;
}

void DialogManager::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    // Hidden dialogs are included, so that their resources are collected before the first showing.
    for (auto& [id, dialog] : m_dialogs)
    {
        dialog->CollectPreloads(batch, buffer);
    }
}

void DialogManager::Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events)
{
    for (auto& [id, dialog] : m_dialogs)
    {
        if (dialog->IsShown())
        {
            CensusRun(CensusCategory::Dialog, id);
            dialog->Update(buffer, events);
        }
        // Visibility is asked again because Update may have closed the dialog. Up for 100 updates
        // counts once; hidden at one update and up at a later one counts again.
        if (CensusActive())
        {
            // Each showing counts once, on the first update that finds it up.
            if (!dialog->IsShown())
            {
                m_censusShown.erase(id);
            }
            else if (m_censusShown.insert(id).second)
            {
                CensusCount(CensusCategory::Dialog, id);
            }
        }
    }
}
