/*
 * Runs two panes in which a player picks a character class: SelectCharacterPane turns a picture
 * panel around, CharacterScreenSelectPane shows an animated puppet wearing its gear. In both, Next
 * moves the slot's displayed class on to a free one and loads its progress, RefreshCharacter draws
 * what the slot displays and notes it in m_shown, and Update compares the two to catch changes
 * made elsewhere. Choosing a class sends a request to the host; the second pane counts as
 * confirmed once SetConfirmed is called with a class. Widgets not found in the layout are null and
 * are skipped.
 */
#include "session/panes/CharacterSelectPanes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// Half a turn in radians; the flip in SelectCharacterPane::Update is measured against it.
constexpr float kHalfTurn = 3.14159265f;

UIElement* CharacterSelectPanesBelow(UIElement* parent, const char* name)
{
    return parent != nullptr ? parent->FindChild(name) : nullptr;
}

// A missing child, a child of another type and a null parent all give null, so one missing root
// makes the lookups below it null as well. The panes test their widgets for this reason.
template <class T> T* CharacterSelectPanesBelowAs(UIElement* parent, const char* name)
{
    return dynamic_cast<T*>(CharacterSelectPanesBelow(parent, name));
}

void CharacterSelectPanesSetVisible(UIElement* element, bool visible)
{
    if (element != nullptr)
    {
        element->SetVisible(visible);
    }
}

// The name is hashed on the first call and the result kept, as in the two cue functions that
// follow.
uint32_t SelectCue()
{
    static const uint32_t cue = HashNameNoCase("event:/ui/ui_main_select");
    return cue;
}

uint32_t BackCue()
{
    static const uint32_t cue = HashNameNoCase("event:/ui/ui_main_back");
    return cue;
}

uint32_t FlipCue()
{
    static const uint32_t cue = HashNameNoCase("event:/ui/player/ui_characterselect_flip");
    return cue;
}

void ShowLevelAndMoney(FrontEnd& frontEnd, const CharacterProgress& progress, Label* level,
                       Label* money)
{
    if (level != nullptr)
    {
        level->SetText(FormatNumbers(frontEnd.GetString(SelectCharacterPane::kTextLevel),
                                     progress.GetLevel()));
    }
    if (money != nullptr)
    {
        money->SetText(FormatCount(frontEnd.GetStrings(), SelectCharacterPane::kTextMoney,
                                   progress.GetCoins(), progress.GetTreasures()));
    }
}

// Gives null for a missing loader, an index outside the classes or a template that is not an
// entity. The range test comes first so that GetPlayerEntityFile is asked about real classes
// alone.
const EntityTemplate* CharacterTemplate(ITemplateLoader* loader, int32_t character)
{
    if (loader == nullptr || character < 0 || character >= CharacterClass::kCount)
    {
        return nullptr;
    }
    return dynamic_cast<const EntityTemplate*>(
        loader->GetTemplate(TemplateType::Entity, GetPlayerEntityFile(character)));
}

// Asks the host for the class on behalf of the pane's slot and changes nothing locally.
// CharacterClass::None is sent to give a class back. Without a network session nothing is sent.
void SendCharacterRequest(PlayerUIPane& pane, int32_t character)
{
    if (NetworkSession* session = pane.GetOnlineState().GetNetworkSession())
    {
        session->SendMessageToHost(
            std::make_shared<ClientCharacterSelect>(pane.GetSlot().GetIndex(), character), 0);
    }
}

} // namespace

// Returns 0 when the entity template or its playable-character extension is missing;
// SelectCharacterPane::RefreshCharacter then keeps the picture it has.
uint32_t GetCharacterPicture(ITemplateLoader* loader, int32_t character)
{
    const EntityTemplate* entity = CharacterTemplate(loader, character);
    if (entity == nullptr)
    {
        return 0;
    }
    const auto* playable = dynamic_cast<const PlayableCharacterExtensionTemplate*>(
        entity->GetExtensionTemplate(ExtensionType::PlayableCharacter));
    return playable != nullptr ? playable->resource : 0;
}

// ---- SelectCharacterPane ----

SelectCharacterPane::SelectCharacterPane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_root(CharacterSelectPanesBelow(panel, "PanelPlayerSelect")),
      m_leftArrow(CharacterSelectPanesBelow(m_root, "StaticArtLeftArrow")),
      m_rightArrow(CharacterSelectPanesBelow(m_root, "StaticArtRightArrow")),
      m_character(CharacterSelectPanesBelow(m_root, "PanelCharacter")),
      m_picture(CharacterSelectPanesBelowAs<StaticArt>(m_root, "StaticArtCharacter")),
      m_level(CharacterSelectPanesBelowAs<Label>(m_root, "LabelLVL")),
      m_name(CharacterSelectPanesBelowAs<Label>(m_root, "LabelPlayerName")),
      m_money(CharacterSelectPanesBelowAs<Label>(m_root, "LabelMoney")),
      m_confirm(CharacterSelectPanesBelow(m_root, "LabelConfirm"))
{
    PlaceRoot();
}

// Searches in the direction of the step for a free class and ends at the starting one when no
// other is free. Progress is loaded once, for the class the search ends on; the picture and labels
// follow halfway through the flip.
void SelectCharacterPane::Next(int32_t step)
{
    PlayerSlot& slot = GetSlot();
    PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    const int32_t start = slot.GetDisplayedCharacter();
    int32_t c = start;
    do
    {
        // Adding 3 steps back by one without going negative when there are four classes: from 0 it
        // gives 3 % 4 = 3, from 2 it gives 5 % 4 = 1.
        c = (c + (step > 0 ? 1 : 3)) % CharacterClass::kCount;
    } while (!slots.IsCharacterFree(c) && c != start);
    slot.LoadProgress(c);
    UIElement* arrow = step > 0 ? m_rightArrow : m_leftArrow;
    if (arrow != nullptr)
    {
        arrow->PlayAnimation(UIAnimationSet::Third, true);
    }
    m_direction = step > 0 ? 1.0f : -1.0f;
    if (!m_flipping)
    {
        m_flipping = true;
        m_flipTime = 0.0f;
    }
}

void SelectCharacterPane::RefreshCharacter()
{
    PlayerSlot& slot = GetSlot();
    m_shown = slot.GetDisplayedCharacter();
    const uint32_t picture = GetCharacterPicture(GetFrontEnd().GetTemplateLoader(), m_shown);
    if (m_picture != nullptr && picture != 0)
    {
        m_picture->SetTexture(picture);
    }
    ShowLevelAndMoney(GetFrontEnd(), slot.GetProgress(), m_level, m_money);
}

void SelectCharacterPane::OnShow()
{
    m_flipping = false;
    PlayerSlot& slot = GetSlot();
    // A local player whose displayed class is not free opens on the next free one; a remote slot's
    // class is left alone.
    if (slot.IsLocal() &&
        !GetOnlineState().GetPlayerSlots().IsCharacterFree(slot.GetDisplayedCharacter()))
    {
        Next(1);
        // Next has started a flip. Cancelling it lets the pane open on the new class at once,
        // drawn by the refresh below.
        m_flipping = false;
    }
    RefreshCharacter();
    Refresh();
    CharacterSelectPanesSetVisible(m_confirm, slot.IsLocal());
}

void SelectCharacterPane::Update(bool, ControllerInput& input, PooledRenderBuffer& buffer)
{
    m_flipTime += FrontEnd::kStepTime;
    // The first half turns the panel edge-on with the old class still on it. In the second half a
    // half turn is taken off the angle, so the new class swings in from the other side and ends
    // facing front: with direction 1, t = 0.75 gives 135 - 180 = -45 degrees, and t = 1 gives 0.
    if (m_flipping)
    {
        const float t = std::clamp(m_flipTime / kFlipSeconds, 0.0f, 1.0f);
        float angle = t * kHalfTurn * m_direction;
        if (angle <= -kHalfTurn / 2.0f)
        {
            // Runs on each step of the second half, so a class that changes again during that time
            // is still picked up.
            RefreshCharacter();
            angle += kHalfTurn;
        }
        else if (angle >= kHalfTurn / 2.0f)
        {
            RefreshCharacter();
            angle -= kHalfTurn;
        }
        if (m_character != nullptr)
        {
            m_character->SetRotation(Vector3(0.0f, angle, 0.0f));
        }
        if (t >= 1.0f)
        {
            m_flipping = false;
            m_flipTime = 0.0f;
        }
        // Buttons are not read during a flip, so a press cannot start another change before this
        // one ends.
        return;
    }
    PlayerSlot& slot = GetSlot();
    if (slot.IsLocal())
    {
        if (input.IsPressedEdge(ControllerButton::LeftStickLeft) ||
            input.IsPressedEdge(ControllerButton::DPadLeft))
        {
            Next(-1);
        }
        else if (input.IsPressedEdge(ControllerButton::LeftStickRight) ||
                 input.IsPressedEdge(ControllerButton::DPadRight))
        {
            Next(1);
        }
        else if (input.IsPressedEdge(ControllerButton::FaceDown))
        {
            SendCharacterRequest(*this, slot.GetDisplayedCharacter());
            buffer.PushSpawnOneOff2DCueMessage(SelectCue(), static_cast<float>(slot.GetIndex()));
        }
    }
    else if (slot.GetDisplayedCharacter() != m_shown)
    {
        // A remote slot changed its class. Whether its player went left or right is not known
        // here, so the flip runs forward. The refresh at the halfway point brings m_shown up to
        // date, which keeps the same change from starting a second flip.
        m_direction = 1.0f;
        m_flipping = true;
        m_flipTime = 0.0f;
    }
}

// ---- CharacterScreenSelectPane ----

CharacterScreenSelectPane::CharacterScreenSelectPane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_root(CharacterSelectPanesBelow(panel, "PanelCharacterScreenSelect")),
      m_leftArrow(CharacterSelectPanesBelow(m_root, "StaticArtLeftArrow")),
      m_rightArrow(CharacterSelectPanesBelow(m_root, "StaticArtRightArrow")),
      m_levelPanel(CharacterSelectPanesBelow(m_root, "PanelLevel")),
      m_puppet(CharacterSelectPanesBelowAs<Puppet>(m_root, "PuppetCharacter")),
      m_ready(CharacterSelectPanesBelow(m_root, "PanelReady")),
      m_name(CharacterSelectPanesBelowAs<Label>(m_root, "LabelPlayerName")),
      m_level(CharacterSelectPanesBelowAs<Label>(m_root, "LabelLVL")),
      m_money(CharacterSelectPanesBelowAs<Label>(m_root, "LabelMoney")),
      m_className(CharacterSelectPanesBelowAs<Label>(m_root, "LabelClassName")),
      m_classLine(CharacterSelectPanesBelowAs<Label>(m_root, "LabelClassLine")),
      m_confirmLabel(CharacterSelectPanesBelow(panel, "LabelConfirmCharacter")), m_rng(0)
{
    // Seeding from the time makes the random skins and idle pauses differ from one run to the
    // next.
    m_rng.SeedFromTime();
    PlaceRoot();
}

bool CharacterScreenSelectPane::AllowsGameInput()
{
    // A remote player's pane does not let game input through, and a local one does so only after
    // the class is confirmed.
    return IsLocal() && m_confirmed;
}

// Applies a decision about the slot's class: a class locks the pane, None unlocks it. Confirm and
// Withdraw merely ask the host, so m_confirmed changes here and in OnShow, not there.
void CharacterScreenSelectPane::SetConfirmed(int32_t character)
{
    m_confirmed = character != CharacterClass::None;
    RefreshCharacter();
    // Has to follow RefreshCharacter, which puts the puppet back into its Idle animation.
    if (m_confirmed && m_puppet != nullptr)
    {
        m_puppet->SetAnimation(HashName("Selected"), 0, 0.05f);
    }
    m_flipping = false;
}

// Each try loads its class into the slot, because the following try starts from the displayed
// class. If no try finds a free class, the last one tried stays displayed. A confirmed pane keeps
// its class.
void CharacterScreenSelectPane::Next(int32_t step)
{
    if (m_confirmed)
    {
        return;
    }
    PlayerSlot& slot = GetSlot();
    PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    // Bounded: with inconsistent reservations (every class taken) the search
    // would otherwise never end.
    for (int32_t tries = 0; tries < kMaxSearch; ++tries)
    {
        const int32_t c =
            (slot.GetDisplayedCharacter() + (step > 0 ? 1 : 3)) % CharacterClass::kCount;
        slot.LoadProgress(c);
        if (slots.IsCharacterFree(slot.GetDisplayedCharacter()))
        {
            break;
        }
    }
    UIElement* arrow = step > 0 ? m_rightArrow : m_leftArrow;
    if (arrow != nullptr)
    {
        arrow->PlayAnimation(UIAnimationSet::Third, true);
    }
    m_direction = step > 0 ? 1.0f : -1.0f;
    // For a local player this makes the next Update redraw the fighter instead of reading the
    // direction and confirm buttons.
    m_flipping = true;
}

// Hides the fighter, level and money first and shows them again further down, so a class without a
// template leaves them hidden. The puppet is dressed in a fixed order: base puppet, random skins,
// worn equipment. A redraw rolls the random skins anew and restarts the idle cycle.
void CharacterScreenSelectPane::RefreshCharacter()
{
    PlayerSlot& slot = GetSlot();
    m_shown = slot.GetDisplayedCharacter();
    CharacterSelectPanesSetVisible(m_puppet, false);
    CharacterSelectPanesSetVisible(m_level, false);
    CharacterSelectPanesSetVisible(m_money, false);
    const bool aClass = m_shown >= 0 && m_shown < CharacterClass::kCount;
    // The texts of the classes have consecutive ids: class 2 reads kTextClassName + 2 and
    // kTextClassLine + 2. Outside the classes both labels are hidden and emptied.
    for (auto [label, text] :
         {std::pair{m_className, kTextClassName}, std::pair{m_classLine, kTextClassLine}})
    {
        if (label != nullptr)
        {
            label->SetVisible(aClass);
            label->SetText(aClass ? GetFrontEnd().GetString(text + m_shown) : "");
        }
    }
    ITemplateLoader* loader = GetFrontEnd().GetTemplateLoader();
    const EntityTemplate* entity = CharacterTemplate(loader, m_shown);
    if (entity == nullptr)
    {
        return;
    }
    const auto* visuals = dynamic_cast<const VisualsExtensionTemplate*>(
        entity->GetExtensionTemplate(ExtensionType::Visuals));
    if (visuals != nullptr && m_puppet != nullptr)
    {
        m_puppet->SetVisible(true);
        m_puppet->SetPuppet(visuals->puppet);
        for (const RandomSkinSelection& group : visuals->randomSkins)
        {
            // An empty group has nothing to pick from, and its size of 0 would be the divisor in
            // the modulo below.
            if (group.skins.empty())
            {
                continue;
            }
            // A chance of 1 or more applies the group without a roll; any other group rolls for
            // itself. With a chance of 0.25, a roll of 0.2 applies a skin and a roll of 0.6 leaves
            // the group out.
            if (group.chance >= 1.0f || m_rng.NextFloat() <= group.chance)
            {
                m_puppet->SetSkin(
                    group.selector,
                    group.skins[static_cast<size_t>(m_rng.Next()) % group.skins.size()]);
            }
        }
        // The first pause before an idle pose is 0.5 s plus up to 2.5 s: a roll of 0.4 gives 1.5
        // s.
        m_idleTimer = m_rng.NextFloat() * 2.5f + 0.5f;
        m_idlePlaying = true;
        m_puppet->SetAnimation(HashName("Idle"), 0, 0.0f);
    }
    // Gear comes after the random skins, so for a selector that both name, the gear's skin is the
    // one set last.
    if (m_puppet != nullptr && loader != nullptr)
    {
        for (int32_t piece = 0; piece < CharacterProgress::kEquipSlots; ++piece)
        {
            const auto* item = dynamic_cast<const EquipmentTemplate*>(loader->GetTemplate(
                TemplateType::Equipment, slot.GetProgress().GetEquipped(piece)));
            // An equipment slot whose template cannot be found gives null and leaves the puppet as
            // it is.
            if (item != nullptr)
            {
                for (const NameHashPair& skin : item->skins)
                {
                    m_puppet->SetSkin(skin.first, skin.second);
                }
            }
        }
    }
    CharacterSelectPanesSetVisible(m_level, true);
    CharacterSelectPanesSetVisible(m_money, true);
    ShowLevelAndMoney(GetFrontEnd(), slot.GetProgress(), m_level, m_money);
}

// Marks the shown class as taken when another slot holds it, with that player's name in the class
// line and a darkened fighter, and undoes both when it is free again. Pass true for `refreshed`
// when RefreshCharacter has just rewritten the class line.
void CharacterScreenSelectPane::ShowTaken(bool refreshed)
{
    int32_t holder = -1;
    PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    const int32_t own = static_cast<int32_t>(GetSlot().GetIndex());
    const bool aClass = m_shown >= 0 && m_shown < CharacterClass::kCount;
    // Once this slot is confirmed, or when no real class is shown, the loop does not run and the
    // holder stays -1, which means not taken.
    for (int32_t other = 0; other < PlayerSlots::kSlotCount && !m_confirmed && aClass; ++other)
    {
        if (other != own && slots.HasCharacter(static_cast<uint32_t>(other)) &&
            slots.GetCharacter(static_cast<uint32_t>(other)) == m_shown)
        {
            holder = other;
            break;
        }
    }
    // The texts are set only on a change of holder, except after a redraw, which has put the plain
    // class line back even though the holder may be the same.
    if (holder == m_takenBy && !refreshed)
    {
        return;
    }
    m_takenBy = holder;
    if (m_classLine != nullptr && aClass)
    {
        const std::string name =
            holder >= 0 ? slots.GetPlayerName(static_cast<uint32_t>(holder)) : std::string();
        m_classLine->SetText(
            holder >= 0 ? FormatTextInsert(GetFrontEnd().GetString(kTextTakenBy), name.c_str())
                        : std::string(GetFrontEnd().GetString(kTextClassLine + m_shown)));
    }
    if (m_puppet != nullptr)
    {
        const float shade = holder >= 0 ? kTakenShade : 1.0f;
        m_puppet->SetColour(Color(shade, shade, shade, 1.0f));
    }
}

void CharacterScreenSelectPane::OnShow()
{
    // Has to be cleared before the call to Next below, which does nothing while the pane is
    // confirmed.
    m_confirmed = false;
    m_flash = 0.0f;
    // The level panel starts hidden; Update counts this delay down and then brings the panel in.
    m_levelDelay = kLevelPanelDelay;
    CharacterSelectPanesSetVisible(m_levelPanel, false);
    PlayerSlot& slot = GetSlot();
    if (slot.IsLocal() &&
        !GetOnlineState().GetPlayerSlots().IsCharacterFree(slot.GetDisplayedCharacter()))
    {
        Next(1);
    }
    RefreshCharacter();
    Refresh();
}

void CharacterScreenSelectPane::OnHide()
{
    CharacterSelectPanesSetVisible(m_levelPanel, false);
}

void CharacterScreenSelectPane::SendRequest(int32_t character)
{
    SendCharacterRequest(*this, character);
}

// The cue, animation and flash answer the press at once, but the class is only requested: the pane
// stays unconfirmed until SetConfirmed is called.
void CharacterScreenSelectPane::Confirm(PooledRenderBuffer& buffer)
{
    if (m_confirmed)
    {
        return;
    }
    SendRequest(GetSlot().GetDisplayedCharacter());
    buffer.PushSpawnOneOff2DCueMessage(SelectCue(), static_cast<float>(GetSlot().GetIndex()));
    if (m_puppet != nullptr)
    {
        m_puppet->SetAnimation(HashName("Selected"), 0, 0.05f);
    }
    m_flash = kFlashSeconds;
}

// Asks the host to release the class. The pane stays locked and looks the same until SetConfirmed
// is called with None.
void CharacterScreenSelectPane::Withdraw(PooledRenderBuffer& buffer)
{
    if (!m_confirmed)
    {
        return;
    }
    SendRequest(CharacterClass::None);
    buffer.PushSpawnOneOff2DCueMessage(BackCue(), static_cast<float>(GetSlot().GetIndex()));
}

void CharacterScreenSelectPane::Update(bool, ControllerInput& input, PooledRenderBuffer& buffer)
{
    m_flipTime += FrontEnd::kStepTime;
    // The show animation starts once per OnShow, on the step in which the delay reaches zero; from
    // then on this test fails.
    if (m_levelDelay > 0.0f)
    {
        m_levelDelay -= FrontEnd::kStepTime;
        if (m_levelDelay <= 0.0f && m_levelPanel != nullptr)
        {
            m_levelPanel->SetVisible(true);
            m_levelPanel->StopAnimations();
            m_levelPanel->PlayAnimation(UIAnimationSet::Show, true);
        }
    }
    // The overlay's alpha is twice the time left, capped at 1: full white while 0.5 s or more
    // remains, half at 0.25 s and none at 0.
    m_flash = std::max(0.0f, m_flash - FrontEnd::kStepTime);
    if (m_puppet != nullptr)
    {
        // A white flash over the fighter, fading after a confirmation; the
        // fighter itself stays opaque.
        m_puppet->SetOverlayColour(Color(1.0f, 1.0f, 1.0f, std::clamp(2.0f * m_flash, 0.0f, 1.0f)));
    }
    PlayerSlot& slot = GetSlot();
    const bool local = slot.IsLocal();
    CharacterSelectPanesSetVisible(m_ready, m_confirmed);
    CharacterSelectPanesSetVisible(m_leftArrow, local && !m_confirmed);
    CharacterSelectPanesSetVisible(m_rightArrow, local && !m_confirmed);
    CharacterSelectPanesSetVisible(m_confirmLabel, local && !m_confirmed);
    if (local)
    {
        // Repeats count as well as fresh presses, so holding a direction keeps moving through the
        // classes.
        auto any = [&](std::initializer_list<int32_t> buttons)
        {
            for (int32_t b : buttons)
            {
                if (input.IsPressedEdge(b) || input.IsRepeating(b))
                {
                    return true;
                }
            }
            return false;
        };
        // The branches exclude each other, so one step does at most one thing: withdraw, finish a
        // change, move to another class or confirm.
        if (m_confirmed)
        {
            if (input.IsPressedEdge(ControllerButton::FaceRight) ||
                input.IsPressedEdge(ControllerButton::Back))
            {
                Withdraw(buffer);
            }
        }
        else if (m_flipping)
        {
            RefreshCharacter();
            m_flipping = false;
        }
        else if (any({ControllerButton::LeftStickLeft, ControllerButton::DPadLeft,
                      ControllerButton::LeftTrigger, ControllerButton::LeftShoulder}))
        {
            Next(-1);
            buffer.PushSpawn2DCueMessage(FlipCue(), static_cast<float>(slot.GetIndex()));
        }
        else if (any({ControllerButton::LeftStickRight, ControllerButton::DPadRight,
                      ControllerButton::RightTrigger, ControllerButton::RightShoulder}))
        {
            Next(1);
            buffer.PushSpawn2DCueMessage(FlipCue(), static_cast<float>(slot.GetIndex()));
        }
        else if (input.WasReleased(ControllerButton::FaceDown))
        {
            // Taken when the button is released, whereas SelectCharacterPane acts on the press.
            Confirm(buffer);
        }
    }
    // Catches a class that Next changed earlier in this step as well as one changed from
    // elsewhere, so local and remote slots are redrawn the same way.
    const bool refresh = slot.GetDisplayedCharacter() != m_shown;
    if (refresh)
    {
        RefreshCharacter();
    }
    // Runs on every step, because another player can take or release the shown class while this
    // slot stays the same.
    ShowTaken(refresh);
    // The idle cycle stops once confirmed; otherwise its timer would replace the Selected
    // animation.
    if (!m_confirmed && m_puppet != nullptr)
    {
        m_idleTimer -= FrontEnd::kStepTime;
        if (m_idleTimer < 0.0f)
        {
            // Idle and special poses take turns: when the Idle pause runs out, one of the class's
            // five poses is picked and kept for its own time, then Idle returns for another random
            // pause.
            if (m_idlePlaying)
            {
                const IdlePose& pose = GetIdlePoses(m_shown)[m_rng.Next() % 5];
                m_puppet->SetAnimation(pose.animation, pose.flag, 0.05f);
                m_idleTimer = pose.value;
                m_idlePlaying = false;
            }
            else
            {
                m_idleTimer = m_rng.NextFloat() * 2.5f + 0.5f;
                m_puppet->SetAnimation(HashName("Idle"), 0, 0.1f);
                m_idlePlaying = true;
            }
        }
    }
}
