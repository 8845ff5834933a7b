/*
 * Runs the credits in three phases driven by Update: an intro countdown that starts the music, the
 * scroll, and an outro countdown that begins once no line is left to show. Finish then moves on to
 * the VoyageEnd sub-state; on the host, holding the skip button long enough gets there early. A
 * fixed set of labels is reused for the whole text: m_scroll shifts them and m_firstLine picks the
 * string of the top one.
 */
#include "session/ingame/CreditsState.h"

#include <algorithm>

#include "app/loc/StringPool.h"
#include "core/Color.h"
#include "core/ConsoleFileSystem.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/HashedNames.h"
#include "net/NetworkSession.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionText.h"
#include "ui/elements/Puppet.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Scene.h"

CreditsState::CreditsState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("Credits");
    m_skip = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetSkip");
    for (int32_t i = 0; i < kLines; ++i)
    {
        m_lines[static_cast<size_t>(i)] =
            frontEnd.FindRequiredElement<Label>(m_screen, FormatString<32>("LabelCredits%d", i));
    }
    uint32_t puppet = 0;
    GetFilenameId(puppet, kPuppet);
    m_view = std::make_unique<PuppetSceneView>(
        frontEnd, frontEnd.FindRequiredElement<Scene>(m_screen, "Scene3D"), puppet);
}

void CreditsState::OnEnter(PooledRenderBuffer& buffer)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    frontEnd.GetDialogs().CloseAll();
    m_owner->GetPlayerSlots().SetInGame(true);
    frontEnd.ShowScreen(m_screen);
    frontEnd.SetMusic(0);
    for (Label* line : m_lines)
    {
        if (line != nullptr)
        {
            line->SetText("");
        }
    }
    // Starting at 0 makes the first scroll step wrap at once, so the labels are first filled from
    // kFirstLine + 1 on.
    m_scroll = 0.0f;
    m_firstLine = kFirstLine;
    m_ended = false;
    m_musicPending = true;
    m_skipHeld = 0.0f;
    if (m_skip != nullptr)
    {
        m_skip->SetVisible(false);
    }
    m_view->SetAnimation(kAnimIdle, 1, 0.0f);
    m_view->Show(buffer);
    m_introTime = kIntroSeconds;
    m_outroTime = kOutroSeconds;
}

void CreditsState::Update(const RenderThreadEventList&, PooledRenderBuffer& buffer)
{
    if (m_ended)
    {
        m_outroTime -= FrontEnd::kStepTime;
        if (m_outroTime <= 0.0f)
        {
            Finish();
        }
    }
    else if (m_introTime > 0.0f)
    {
        m_introTime -= FrontEnd::kStepTime;
        // The flag keeps the music from being started again on each later step of the intro.
        if (m_introTime < kMusicBelow && m_musicPending)
        {
            GetFrontEnd()->SetMusic(static_cast<int32_t>(kSoundEventMusCREDITS));
            m_musicPending = false;
        }
    }
    else
    {
        Scroll();
    }
    m_view->Update(buffer);
    if (m_skip != nullptr)
    {
        // Set before the buttons are read below, so the puppet shows the hold time of the previous
        // step.
        m_skip->SetAnimationTime(std::clamp(m_skipHeld, 0.0f, 1.0f));
        m_skip->SetVisible(m_skipHeld > 0.0f);
    }
    NetworkSession* session = GetNetworkSession();
    if (session == nullptr || !session->IsHost())
    {
        return;
    }
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    bool holding = false;
    // One local player with a character is enough, so the hold goes on if one lets go while
    // another still presses. With nobody holding, the time restarts from 0.
    for (uint32_t i = 0; i < PlayerSlots::kSlotCount && !holding; ++i)
    {
        holding = slots.IsLocal(i) && slots.HasCharacter(i) &&
                  slots.GetSlot(i)->GetPanel().GetOwnInput().IsDown(ControllerButton::FaceDown);
    }
    if (!holding)
    {
        m_skipHeld = 0.0f;
        return;
    }
    m_skipHeld += FrontEnd::kStepTime;
    if (m_skipHeld > kSkipHoldSeconds)
    {
        Finish();
    }
}

void CreditsState::Scroll()
{
    m_scroll -= kScrollStep;
    if (m_scroll < 0.0f)
    {
        // Each label takes over the text of the one below it. Adding a line height to m_scroll in
        // the same step hides the swap: a text that label 1 would show at kLineHeight + m_scroll
        // appears in label 0 at that same height.
        ++m_firstLine;
        RefreshLines();
        while (m_scroll < 0.0f)
        {
            m_scroll += kLineHeight;
        }
    }
    for (int32_t i = 0; i < kLines; ++i)
    {
        Label* line = m_lines[static_cast<size_t>(i)];
        if (line == nullptr)
        {
            continue;
        }
        line->SetY(static_cast<float>(i) * kLineHeight + m_scroll);
        float alpha = 1.0f;
        // The top label fades out while the bottom one fades in: with m_scroll at a quarter of the
        // line height they get 0.25 and 0.75.
        if (i == 0)
        {
            alpha = m_scroll / kLineHeight;
        }
        else if (i == kLines - 1)
        {
            alpha = 1.0f - m_scroll / kLineHeight;
        }
        line->SetColour(Color(1.0f, 1.0f, 1.0f, alpha));
    }
}

void CreditsState::RefreshLines()
{
    const StringPool& strings = GetFrontEnd()->GetStrings();
    int32_t empty = 0;
    for (int32_t i = 0; i < kLines; ++i)
    {
        const int32_t id = m_firstLine + i;
        const bool shown = id >= kCreditsFirst && id <= kCreditsLast && strings.HasString(id);
        Label* line = m_lines[static_cast<size_t>(i)];
        if (line != nullptr)
        {
            // SetText marks the label changed only when the text differs.
            line->SetText(shown ? strings.GetString(id) : "");
        }
        // Counted for a missing label too, so the end depends on the strings alone.
        empty += shown ? 0 : 1;
    }
    // The labels are also all empty while their ids lie before the first credit; the test of
    // m_firstLine keeps that from counting as the end.
    if (m_firstLine > kCreditsFirst && empty == kLines && !m_ended)
    {
        m_view->SetAnimation(kAnimAfterCredits, 1, 0.0f);
        m_ended = true;
    }
}

void CreditsState::Finish()
{
    FrontEnd& frontEnd = *GetFrontEnd();
    NetworkSession* session = GetNetworkSession();
    uint32_t home = 0;
    GetFilenameId(home, kHome);
    if (const GameTemplate* destination =
            FindLoadedTemplate(frontEnd.GetTemplateLoader(), TemplateType::Destination, home))
    {
        // Only the host sets the destination; the save and the change of sub-state below happen in
        // any case, even when the template is not loaded.
        if (session != nullptr && session->IsHost())
        {
            m_owner->SetNextDestination(destination);
        }
    }
    frontEnd.SaveUserData(true);
    m_owner->ChangeSubState(SessionSubState::VoyageEnd);
}

void CreditsState::OnExit(PooledRenderBuffer& buffer)
{
    m_view->Hide(buffer);
    GetFrontEnd()->HideScreen(m_screen);
    m_owner->GetPlayerSlots().SetInGame(false);
}
