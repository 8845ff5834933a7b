/*
 * Shows the destination's name and one dressed puppet per player for a short time, then moves the
 * session on to the level. The constructor looks the screen's elements up once, and everything
 * later works on those pointers. Entering fills the screen, dresses the puppets and takes an input
 * block; each update reads the destination afresh and adds to the time shown; leaving gives the
 * block back and hides the screen. The skins are drawn at random once per entry, so they stay the
 * same while the screen is up.
 */
#include "session/ingame/DestinationAnnounceState.h"

#include "game/characters/VisualsExtension.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/HashedNames.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionText.h"
#include "ui/elements/Puppet.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

DestinationAnnounceState::DestinationAnnounceState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("DestinationAnnounce");
    frontEnd.SetScreenListener(m_screen, this);
    m_name = frontEnd.FindRequiredElement<Label>(m_screen, "LabelDestinationName");
    m_destination = frontEnd.FindRequiredElement<Puppet>(m_screen, "PuppetDestination");
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        // Element names count from one while the array counts from zero: index 0 finds "Puppet1"
        // and index 2 finds "Puppet3".
        m_players[i] = frontEnd.FindRequiredElement<Puppet>(
            m_screen, FormatString<16>("Puppet%d", static_cast<int>(i) + 1));
    }
}

void DestinationAnnounceState::RefreshName()
{
    const auto* destination =
        dynamic_cast<const DestinationTemplate*>(m_owner->GetCurrentDestination());
    // Also taken when the current destination is a template of another type, since the cast then
    // gives null. Only the name is cleared; the destination puppet keeps what it last showed.
    if (destination == nullptr)
    {
        if (m_name != nullptr)
        {
            m_name->SetText("");
        }
        return;
    }
    if (m_name != nullptr)
    {
        m_name->SetText(
            destination->nameText < 0 ? "" : GetFrontEnd()->GetString(destination->nameText));
    }
    if (m_destination != nullptr)
    {
        // Update comes through here each step, so puppet and animation are set only when they
        // differ from what is shown. This leaves a running animation alone instead of setting it
        // again every step.
        if (m_destination->GetPuppet() != destination->announcePuppet)
        {
            m_destination->SetPuppet(destination->announcePuppet);
        }
        if (m_destination->GetAnimation() != destination->announceAnimation)
        {
            m_destination->SetAnimation(destination->announceAnimation, 0, 0.0f);
        }
    }
}

// Later skins are set over earlier ones, so the order matters: the puppet first, then the random
// skins, then the skins of the equipment. A slot whose template has no visuals still gets its
// equipment skins.
void DestinationAnnounceState::DressPuppet(uint32_t slot, Puppet& puppet)
{
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    const EntityTemplate* entity = slots.GetEntityTemplate(slot);
    const auto* visuals = entity != nullptr
                              ? dynamic_cast<const VisualsExtensionTemplate*>(
                                    entity->GetExtensionTemplate(ExtensionType::Visuals))
                              : nullptr;
    if (visuals != nullptr)
    {
        puppet.SetPuppet(visuals->puppet);
        puppet.SetAnimation(kAnimRun, 0, 0.0f);
        for (const RandomSkinSelection& group : visuals->randomSkins)
        {
            // A chance of 1 or more is picked without drawing a number. A chance of 0.25 is picked
            // when the draw is 0.25 or less.
            const bool picked = group.chance >= 1.0f || group.chance >= m_rng.NextFloat();
            if (picked && !group.skins.empty())
            {
                // The remainder keeps the index within the group: a draw of 7 with three skins
                // gives index 1. The test for an empty group above prevents a division by zero.
                const size_t index = static_cast<size_t>(m_rng.Next()) % group.skins.size();
                puppet.SetSkin(group.selector, group.skins[index]);
            }
        }
    }
    for (int32_t piece = 0; piece < 2; ++piece)
    {
        if (const EquipmentTemplate* item = slots.GetEquipped(slot, piece))
        {
            for (const NameHashPair& skin : item->skins)
            {
                puppet.SetSkin(skin.first, skin.second);
            }
        }
    }
}

void DestinationAnnounceState::OnEnter(PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    // The flag pairs each push with one pop: entering twice pushes once, and leaving without
    // having entered pops nothing.
    if (!m_blockHeld)
    {
        slots.PushInputBlock();
        m_blockHeld = true;
    }
    RefreshName();
    frontEnd.ShowScreen(m_screen);
    m_timeShown = 0.0f;
    frontEnd.SetMusic(0);
    // Must come before the puppets are dressed, as DressPuppet draws from this generator.
    m_rng.SeedFromTime();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        Puppet* puppet = m_players[slot];
        if (puppet == nullptr)
        {
            continue;
        }
        puppet->SetVisible(slots.HasCharacter(slot));
        if (slots.HasCharacter(slot))
        {
            DressPuppet(slot, *puppet);
        }
    }
}

void DestinationAnnounceState::Update(const RenderThreadEventList&, PooledRenderBuffer&)
{
    // Read again each step, so that a destination that changes while the screen is up is shown
    // too.
    RefreshName();
    m_timeShown += FrontEnd::kStepTime;
    if (m_timeShown > kShowSeconds)
    {
        m_owner->ChangeSubState(SessionSubState::InGame);
    }
}

void DestinationAnnounceState::OnExit(PooledRenderBuffer&)
{
    if (m_blockHeld)
    {
        m_owner->GetPlayerSlots().PopInputBlock();
        m_blockHeld = false;
    }
    GetFrontEnd()->HideScreen(m_screen);
}
