/*
 * Runs the end-of-voyage screen as a chain of timed phases stepped by Update: results are
 * gathered, player panels raised, treasures landed one by one, coin and kill piles counted, and
 * confirms awaited. Machines send their local players' statistics to the host, which bounds them
 * and broadcasts one table. That table, arriving through OnNetEvent, is what moves a machine out
 * of phase 0, the host included. Confirms travel as ready messages, and the host alone starts the
 * return home. OnExit must run between two visits, because it removes the cloned panels and clears
 * the records that ShowResults checks before it builds new ones.
 */
#include "session/ingame/VoyageEndState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/PlatformServices.h"
#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/ingame/LocalConfirm.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Panel.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Scene.h"

namespace
{

// Indexed by character id, 0 to 3; ShowResults checks the range before it reads.
constexpr const char* kPortraits[] = {
    "DATA:UI\\Textures\\Portret_Shield.png",
    "DATA:UI\\Textures\\Portret_Axe.png",
    "DATA:UI\\Textures\\Portret_Hammer.png",
    "DATA:UI\\Textures\\Portret_Bow.png",
};

// Gives null for a null root or a child of another type, so lookups can be chained: LabelPressA is
// sought below a PanelRewards that may itself be missing.
template <class T> T* VoyageEndStateBelow(UIElement* root, const char* name)
{
    return root != nullptr ? dynamic_cast<T*>(root->FindChild(name)) : nullptr;
}

void VoyageEndStateSetVisible(UIElement* element, bool visible)
{
    if (element != nullptr)
    {
        element->SetVisible(visible);
    }
}

// The treasure's value when the table can show it (visuals, and treasure
// info or a pickup); -1 otherwise.
int32_t ShownTreasureValue(const EntityTemplate* treasure, uint32_t& puppet)
{
    if (treasure == nullptr)
    {
        return -1;
    }
    const auto* visuals = dynamic_cast<const VisualsExtensionTemplate*>(
        treasure->GetExtensionTemplate(ExtensionType::Visuals));
    const int32_t value = TreasureValueOf(*treasure);
    if (visuals == nullptr || value < 0)
    {
        return -1;
    }
    // The out parameter is written only on success. LandTreasure reads it only when the returned
    // value is 0 or more.
    puppet = visuals->puppet;
    return value;
}

// The words follow a number in the log lines, as in "50 kills shown as 40"; a statistic without a
// name of its own gets a phrase that still fits there.
const char* ResultName(int32_t statistic)
{
    switch (statistic)
    {
    case VoyageEndState::kKillsStatistic:
        return "kills";
    case VoyageEndState::kCoinsStatistic:
        return "coins";
    case VoyageEndState::kTreasuresStatistic:
        return "treasures";
    case ResultBounds::kDefeatsStatistic:
        return "defeats";
    case ResultBounds::kStepsStatistic:
        return "steps played";
    default:
        return "of statistic";
    }
}

} // namespace

VoyageEndState::VoyageEndState(OnlineState* owner) : OnlineSubState(owner)
{
    FrontEnd& frontEnd = *owner->GetFrontEnd();
    m_screen = frontEnd.FindRequiredScreen("VoyageEnd");
    m_treasures = frontEnd.FindRequiredElement<Panel>(m_screen, "PanelTreasures");
    m_treasureTemplate = frontEnd.FindRequiredElement<UIElement>(m_screen, "PanelTreasure");
    m_total = frontEnd.FindRequiredElement<Label>(m_screen, "LabelTotal");
    m_totalValue = frontEnd.FindRequiredElement<Label>(m_screen, "LabelTotalTreasuresValue");
    m_noTreasure = frontEnd.FindRequiredElement<Label>(m_screen, "LabelNoTreasure");
    m_playersPanel = frontEnd.FindRequiredElement<Panel>(m_screen, "PanelPlayers");
    m_playerTemplate = frontEnd.FindRequiredElement<UIElement>(m_screen, "PanelPlayer");
    if (m_playersPanel != nullptr)
    {
        m_playersPanel->SetY(kPlayersY);
    }
    // The templates are only cloned from, never shown themselves.
    VoyageEndStateSetVisible(m_treasureTemplate, false);
    VoyageEndStateSetVisible(m_playerTemplate, false);
    uint32_t table = 0;
    GetFilenameId(table, kTablePuppet);
    m_table = std::make_unique<PuppetSceneView>(
        frontEnd, frontEnd.FindRequiredElement<Scene>(m_screen, "Scene3D"), table);
}

VoyageEndState::~VoyageEndState() = default;

// A machine without a session does not count as host, so it neither broadcasts results nor starts
// the return.
bool VoyageEndState::IsHost() const
{
    NetworkSession* session = GetNetworkSession();
    return session != nullptr && session->IsHost();
}

// A row of count treasures has count - 1 gaps, so five treasures divide kTreasureRow by four. The
// cap keeps a few treasures from being spread over the whole row, and below two there is no gap to
// divide by.
float VoyageEndState::TreasureSpacing(size_t count)
{
    if (count < 2)
    {
        return kMaxSpacing;
    }
    return std::min(kTreasureRow / static_cast<float>(count - 1), kMaxSpacing);
}

bool VoyageEndState::IsResultReceived(int32_t slot) const
{
    return slot >= 0 && slot < kSlots && m_resultsReceived[static_cast<size_t>(slot)];
}

// Statistics are numbered from 1 but stored from 0: statistic 1 sits at index 0 and statistic
// kResultValues in the last place. A slot or statistic out of range reads as 0.
int32_t VoyageEndState::GetResult(int32_t slot, int32_t statistic) const
{
    if (slot < 0 || slot >= kSlots || statistic < 1 || statistic > kResultValues)
    {
        return 0;
    }
    return m_results[static_cast<size_t>(slot)][static_cast<size_t>(statistic - 1)];
}

bool VoyageEndState::IsReadySent(int32_t slot) const
{
    return slot >= 0 && slot < kSlots && m_readySent[static_cast<size_t>(slot)];
}

void VoyageEndState::OnEnter(PooledRenderBuffer& buffer)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    frontEnd.GetDialogs().CloseAll();
    frontEnd.ShowScreen(m_screen);
    frontEnd.SetMusic(static_cast<int32_t>(kSoundEventVoyageOver));
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    slots.SetInGame(true);
    // Worked out once from the full count, so treasures already on the table need not move when
    // later ones land.
    m_treasureSpacing = TreasureSpacing(m_owner->GetCollectedTreasures().size());
    m_table->SetAnimation(kAnimIdle, 0, 0.0f);
    m_table->SetFilmGrain(0.03f);
    m_table->Show(buffer);
    // NextTreasure increments before it reads, so -1 makes the first treasure index 0.
    m_shownTreasures = -1;
    m_treasureTotal = 0;
    // Lower limits for the pile scales. ShowResults only raises them, so when every player
    // gathered little, the best pile still stays short of full.
    m_maxCoins = kStartMaxCoins;
    m_maxKills = kStartMaxKills;
    VoyageEndStateSetVisible(m_total, false);
    VoyageEndStateSetVisible(m_totalValue, false);
    VoyageEndStateSetVisible(m_noTreasure, false);
    m_skip = false;
    if (m_totalValue != nullptr)
    {
        m_totalValue->SetText(FormatCount(frontEnd.GetStrings(), kTextTreasureTotal, 0));
    }
    m_readySent = {};
    m_resultsReceived = {};
    m_results = {};
    m_broadcast = false;
    m_blinkShown = false;
    m_returning = false;
    // Sent after the receipt flags are cleared, so the clearing cannot wipe out the record of a
    // report.
    SendOwnResults();
    SetPhase(0);
}

// Sends one message for each local slot that has a character, with statistics 1 to kResultValues
// of its current row. OnEnter calls it once and a waiting client calls it again; a repeat simply
// overwrites that slot's values on the host. The repeat clock restarts first, even without a
// session, so the next attempt is a full interval away.
void VoyageEndState::SendOwnResults()
{
    m_sinceReport = 0.0f;
    NetworkSession* session = GetNetworkSession();
    if (session == nullptr)
    {
        return;
    }
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.IsLocal(slot) || !slots.HasCharacter(slot))
        {
            continue;
        }
        auto message = std::make_shared<ClientGameResults>(static_cast<int32_t>(slot));
        for (int32_t statistic = 1; statistic <= kResultValues; ++statistic)
        {
            message->SetValue(statistic,
                              slots.GetStat(slot, statistic, CharacterProgress::kCurrentRow));
        }
        session->SendMessageToHost(message, 0);
    }
}

// The slot number comes out of the message, so its range is checked before it indexes anything.
// The slot must also be occupied by the client that sent the event; otherwise one client could
// report or confirm for another's player.
bool VoyageEndState::SenderOwnsSlot(const NetEvent& event, int32_t slot) const
{
    if (slot < 0 || slot >= kSlots)
    {
        return false;
    }
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    const auto index = static_cast<uint32_t>(slot);
    return slots.IsOccupied(index) && slots.GetClientId(index) == event.clientId;
}

void VoyageEndState::OnNetEvent(const NetEvent& event)
{
    if (event.type == NetEventType::ClientNameChanged)
    {
        RefreshNames();
        return;
    }
    if (event.type != NetEventType::MessageReceived || !event.message)
    {
        return;
    }
    const NetMessage* message = event.message.get();
    if (const auto* results = dynamic_cast<const ClientGameResults*>(message))
    {
        const int32_t slot = results->GetPlayerIndex();
        if (!IsHost() || !SenderOwnsSlot(event, slot))
        {
            return;
        }
        CensusActedOn(event);
        m_resultsReceived[static_cast<size_t>(slot)] = true;
        // A peer's results are its word alone: each is shown no higher than
        // what this machine saw the player could have gathered.
        NetworkSession* session = GetNetworkSession();
        // The host's own reports come back under its local client id and are kept as they are.
        // With no session to compare against, the sender is treated as remote and its values are
        // bounded.
        const bool remote = session == nullptr || event.clientId != session->GetLocalClientId();
        std::string cut;
        for (int32_t statistic = 1; statistic <= kResultValues; ++statistic)
        {
            const int32_t reported = results->GetValue(statistic);
            const int32_t shown = remote ? BoundResult(slot, statistic, reported) : reported;
            m_results[static_cast<size_t>(slot)][static_cast<size_t>(statistic - 1)] = shown;
            // Counted per statistic, not per message. A report of 50 kills against a bound of 40
            // stores 40, adds one refusal and puts "50 kills shown as 40" into the line; two
            // statistics cut in one report add two.
            if (shown != reported)
            {
                ++m_owner->GetPeerRefusals().results;
                cut += (cut.empty() ? "" : ", ") + std::to_string(reported) + " " +
                       ResultName(statistic) + " shown as " + std::to_string(shown);
            }
        }
        // A peer may send its report at will: one line a while at most.
        uint32_t heldBack = 0;
        // The order of the tests matters: PassPeerLine is asked only about a report that was
        // really cut.
        if (!cut.empty() &&
            m_owner->PassPeerLine(OnlineState::PeerLine::Results, event.clientId, heldBack))
        {
            Log(kLogAlways, kLogNetwork,
                "Disagreement: client %u reports for slot %d more than this machine saw it could "
                "have gathered: %s (%u such reports not logged)",
                static_cast<unsigned>(event.clientId), slot, cut.c_str(), heldBack);
        }
    }
    else if (const auto* table = dynamic_cast<const HostGameResults*>(message))
    {
        // Only the host's table counts, and only once: a second copy would
        // clone the player panels again.
        if (event.clientId == 0 && m_phase == 0)
        {
            CensusActedOn(event);
            CompareOwnResults(*table);
            // Moves the phase on to 1, and that is what makes the test above turn away a second
            // table.
            ShowResults(*table);
        }
    }
    else if (const auto* ready = dynamic_cast<const ClientGameResultsReady*>(message))
    {
        const int32_t slot = ready->GetPlayerIndex();
        if (SenderOwnsSlot(event, slot))
        {
            CensusActedOn(event);
            // Taken in whatever phase this machine is in. A player who skipped ahead may confirm
            // while the host is still counting piles; the flag waits until the host's own
            // UpdateConfirm looks at it.
            m_readySent[static_cast<size_t>(slot)] = true;
        }
    }
}

// Adds up the collected treasures, counting a negative value as 0 so that it cannot lower the sum,
// and hands the total to the recorded bounds. The report is then held between 0 and the bound,
// where a negative bound means no upper limit. With a bound of 55, a report of 70 becomes 55 and
// -5 becomes 0; with a bound of -1, 70 stays 70.
int32_t VoyageEndState::BoundResult(int32_t slot, int32_t statistic, int32_t reported) const
{
    int32_t treasures = 0;
    for (const EntityTemplate* treasure : m_owner->GetCollectedTreasures())
    {
        treasures += treasure != nullptr ? std::max(0, TreasureValueOf(*treasure)) : 0;
    }
    const int32_t bound =
        m_owner->GetResultBounds().Bound(static_cast<uint32_t>(slot), statistic, treasures);
    int32_t shown = std::max(0, reported);
    if (bound >= 0)
    {
        shown = std::min(shown, bound);
    }
    return shown;
}

// Only logs differences. The table is shown as the host sent it, even where this machine counted
// otherwise for its own players.
void VoyageEndState::CompareOwnResults(const HostGameResults& results) const
{
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (!slots.IsLocal(slot) || !slots.HasCharacter(slot))
        {
            continue;
        }
        for (int32_t statistic : {kKillsStatistic, kCoinsStatistic, kTreasuresStatistic})
        {
            const int32_t own = slots.GetStat(slot, statistic, CharacterProgress::kCurrentRow);
            const int32_t shown = results.GetValue(static_cast<int32_t>(slot), statistic);
            if (own != shown)
            {
                Log(kLogAlways, kLogNetwork,
                    "Disagreement: the host's results show %d %s for slot %u; this machine "
                    "counted %d",
                    shown, ResultName(statistic), slot, own);
            }
        }
    }
}

void VoyageEndState::BroadcastResults()
{
    NetworkSession* session = GetNetworkSession();
    if (session == nullptr)
    {
        return;
    }
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    auto message = std::make_shared<HostGameResults>();
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        // A player whose report did not arrive in time is left unset in the table, but still gets
        // a panel in ShowResults, which asks only for a character.
        if (!slots.HasCharacter(static_cast<uint32_t>(slot)) || !IsResultReceived(slot))
        {
            continue;
        }
        for (int32_t statistic = 1; statistic <= kResultValues; ++statistic)
        {
            message->SetValue(slot, statistic, GetResult(slot, statistic));
        }
    }
    session->BroadcastMessage(message, 0);
    // Stops Update from sending a second table in the steps before this one comes back to the host
    // as a message.
    m_broadcast = true;
}

// Builds a hidden panel for each slot with a character, fills in its texts and settles the scales
// the piles are later counted against. Phase 2 makes the panels visible. A slot whose record
// already holds a panel is skipped, so no slot gets two.
void VoyageEndState::ShowResults(const HostGameResults& results)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        const auto index = static_cast<uint32_t>(slot);
        PlayerPanelRecord& record = m_players[index];
        if (!slots.HasCharacter(index) || m_playerTemplate == nullptr ||
            m_playersPanel == nullptr || record.panel != nullptr)
        {
            continue;
        }
        std::unique_ptr<UIElement> clone = m_playerTemplate->Clone();
        // Kept because the clone is moved into the players panel below. The record's pointers stay
        // usable until OnExit removes the panel from there.
        UIElement* panel = clone.get();
        panel->SetHorizontalMode(UIAnchor::FromStart);
        panel->SetVerticalMode(UIAnchor::FromStart);
        // Placed by slot number, not by how many panels exist: slots 0 and 2 leave a gap where
        // slot 1 would stand.
        panel->SetX(static_cast<float>(slot) * kPanelSpacing);
        panel->SetY(0.0f);
        panel->SetAnimationDelay(UIAnimationSet::Third, static_cast<float>(slot) * kPanelDelay);
        // The panel's prompt is its player's: it names that player's own
        // controls (a remote player's keeps the shared map).
        panel->SetButtonGlyphs(slots.IsLocal(index) ? GlyphsOfInput(slots.GetController(index))
                                                    : ButtonGlyphs::Shared);
        const int32_t character = slots.GetCharacter(index);
        if (auto* portrait = VoyageEndStateBelow<StaticArt>(panel, "StaticArtPlayerPortrait");
            portrait != nullptr && character >= 0 && character < 4)
        {
            uint32_t texture = 0;
            portrait->SetTexture(GetFilenameId(texture, kPortraits[character]));
        }
        record.panel = panel;
        // Must be found before the prompt, which is looked up below it.
        record.rewards = VoyageEndStateBelow<UIElement>(panel, "PanelRewards");
        record.pressA = VoyageEndStateBelow<Label>(record.rewards, "LabelPressA");
        record.level = VoyageEndStateBelow<Label>(panel, "LabelPlayerLevel");
        record.coinsLabel = VoyageEndStateBelow<Label>(panel, "LabelCoins");
        record.killsLabel = VoyageEndStateBelow<Label>(panel, "LabelKills");
        record.killPile = VoyageEndStateBelow<Puppet>(panel, "PuppetKillPile");
        record.coinPile = VoyageEndStateBelow<Puppet>(panel, "PuppetCoinPile");
        if (record.level != nullptr)
        {
            record.level->SetText(
                FormatNumbers(frontEnd.GetString(kTextLevel), slots.GetLevel(index)));
        }
        VoyageEndStateSetVisible(record.rewards, false);
        VoyageEndStateSetVisible(record.pressA, false);
        // Pending means that the pile has not yet reached its height. CountPiles clears each flag
        // once, together with the closing sound.
        record.coinsPending = true;
        record.killsPending = true;
        record.coins = results.GetValue(slot, kCoinsStatistic);
        record.kills = results.GetValue(slot, kKillsStatistic);
        VoyageEndStateSetVisible(record.coinsLabel, false);
        if (record.coinsLabel != nullptr)
        {
            record.coinsLabel->SetText(
                FormatCount(frontEnd.GetStrings(), kTextCoins, record.coins));
        }
        // One scale serves all the panels, so the piles can be compared. Had the maximum started
        // at 100, counts of 40 and 200 would raise it to 200 and the piles would end at 0.2 and 1.
        m_maxCoins = std::max(m_maxCoins, record.coins);
        VoyageEndStateSetVisible(record.killsLabel, false);
        if (record.killsLabel != nullptr)
        {
            record.killsLabel->SetText(FormatNumbers(frontEnd.GetString(kTextKills), record.kills));
        }
        m_maxKills = std::max(m_maxKills, record.kills);
        panel->SetVisible(false);
        m_playersPanel->AddChild(std::move(clone));
    }
    RefreshNames();
    SetPhase(1);
}

// Also called on a name change at any time. Slots without a panel are passed over, so a change
// that comes before the table has no effect here; ShowResults calls this again once the panels
// exist.
void VoyageEndState::RefreshNames()
{
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (auto* name = VoyageEndStateBelow<Label>(m_players[slot].panel, "LabelPlayerName"))
        {
            name->SetText(slots.GetPlayerName(slot));
        }
    }
}

// Restarts the phase clock but leaves m_skip alone. Callers that want a press to stop counting
// clear it themselves. A press in phase 4 therefore also hurries phases 5 and 6, landing one
// treasure a step, until ShowRewards clears it.
void VoyageEndState::SetPhase(int32_t phase)
{
    m_phase = phase;
    m_phaseTime = 0.0f;
}

// Steps to the next treasure and picks the phase that follows. With two treasures, the calls land
// index 0, land index 1, and then go to phase 6 on the third. With none, the first call plays the
// empty-table animation and goes to phase 7, which has a longer wait.
void VoyageEndState::NextTreasure()
{
    const std::vector<const EntityTemplate*>& collected = m_owner->GetCollectedTreasures();
    const auto count = static_cast<int32_t>(collected.size());
    ++m_shownTreasures;
    if (m_shownTreasures < count)
    {
        LandTreasure(collected[static_cast<size_t>(m_shownTreasures)], count);
        SetPhase(5);
        return;
    }
    if (count == 0)
    {
        m_table->SetAnimation(kAnimNoTreasure, 0, 0.2f);
        SetPhase(7);
        return;
    }
    SetPhase(6);
}

void VoyageEndState::LandTreasure(const EntityTemplate* treasure, int32_t count)
{
    if (m_treasureTemplate == nullptr || m_treasures == nullptr)
    {
        return;
    }
    FrontEnd& frontEnd = *GetFrontEnd();
    std::unique_ptr<UIElement> clone = m_treasureTemplate->Clone();
    UIElement* element = clone.get();
    // Starts half the row's width left of the centre and moves one spacing right per treasure.
    // Four treasures 100 apart get the offsets -200, -100, 0 and 100 from kTreasureCentre.
    element->SetX(kTreasureCentre - static_cast<float>(count) * m_treasureSpacing * 0.5f +
                  static_cast<float>(m_shownTreasures) * m_treasureSpacing);
    element->SetY(0.0f);
    element->SetVisible(true);
    element->StopAnimations();
    uint32_t puppet = 0;
    const int32_t value = ShownTreasureValue(treasure, puppet);
    // A treasure that cannot be shown still takes its place in the row, but adds nothing to the
    // total and sets no puppet.
    if (value >= 0)
    {
        m_treasureTotal += value;
        if (m_totalValue != nullptr)
        {
            m_totalValue->SetText(
                FormatCount(frontEnd.GetStrings(), kTextTreasureTotal, m_treasureTotal));
        }
        if (auto* shown = VoyageEndStateBelow<Puppet>(element, "PuppetTreasure"))
        {
            shown->SetPuppet(puppet);
            shown->SetAnimation(kAnimLandTable, 1, 0.0f);
        }
    }
    // Remembered so that OnExit can take the clones out again.
    m_treasureClones.push_back(element);
    m_treasures->AddChild(std::move(clone));
}

void VoyageEndState::ShowRewards()
{
    for (PlayerPanelRecord& record : m_players)
    {
        VoyageEndStateSetVisible(record.rewards, true);
    }
    // A press that hurried the treasures must not also cut short the wait before the coins are
    // counted.
    m_skip = false;
    SetPhase(8);
}

// Raises one kind of pile on all panels and returns true once none is pending. The piles grow at
// the same rate, so smaller ones stop earlier: 50 coins on a scale of 200 give a share of 0.25,
// reached after a quarter of kPileSeconds. No share exceeds 1, because the scale is at least the
// largest count, so a growth of 1 finishes every pile.
bool VoyageEndState::CountPiles(bool coins, PooledRenderBuffer& buffer)
{
    const float growth = m_phaseTime / kPileSeconds;
    bool pending = false;
    for (size_t slot = 0; slot < m_players.size(); ++slot)
    {
        PlayerPanelRecord& record = m_players[slot];
        if (record.panel == nullptr)
        {
            continue;
        }
        const int32_t value = coins ? record.coins : record.kills;
        const int32_t scale = coins ? m_maxCoins : m_maxKills;
        // A count of 0 gives a share of 0, so its label appears on the first call.
        const float share =
            value <= 0 || scale <= 0 ? 0.0f : static_cast<float>(value) / static_cast<float>(scale);
        Puppet* pile = coins ? record.coinPile : record.killPile;
        if (pile != nullptr)
        {
            pile->SetAnimationTime(std::min(share, growth));
        }
        bool& stillPending = coins ? record.coinsPending : record.killsPending;
        if (growth >= share)
        {
            Label* label = coins ? record.coinsLabel : record.killsLabel;
            VoyageEndStateSetVisible(label, true);
            // The label stays visible from here on, but its animation and the closing sound must
            // come only once for each pile.
            if (stillPending)
            {
                if (label != nullptr)
                {
                    label->PlayAnimation(UIAnimationSet::Third, true);
                }
                buffer.PushSpawnOneOff2DCueMessage(coins ? kSoundEventUiCounterCoinsEnd
                                                         : kSoundEventUiCounterKillsEnd,
                                                   static_cast<float>(slot));
                stillPending = false;
            }
        }
        pending = pending || stillPending;
    }
    return !pending;
}

// Does nothing when no cue is held and forgets the id after a removal. Phase starts, phase ends
// and OnExit can therefore all call it without removing a cue twice.
void VoyageEndState::RemoveCountCue(PooledRenderBuffer& buffer)
{
    if (m_countCue.IsValid())
    {
        buffer.PushRemove2DCueMessage(m_countCue);
        m_countCue = ObjectId();
    }
}

void VoyageEndState::UpdateConfirm(PooledRenderBuffer& buffer)
{
    // Presses in the first half second are not read, which keeps one meant to hurry the last pile
    // from confirming as well. The host's own check for the return waits too.
    if (m_phaseTime <= 0.5f)
    {
        return;
    }
    FrontEnd& frontEnd = *GetFrontEnd();
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    PlatformServices* services = frontEnd.GetPlatformServices();
    NetworkSession* session = GetNetworkSession();
    // Shown for 0.4 of every 0.6 seconds: at 1.3 the remainder is 0.1 and the prompt shows, at 1.1
    // it is 0.5 and the prompt is hidden.
    const bool blink = std::fmod(m_phaseTime, 0.6f) < 0.4f;
    bool anyBlinking = false;
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        PlayerPanelRecord& record = m_players[slot];
        if (record.panel == nullptr)
        {
            continue;
        }
        if (m_readySent[slot] || !slots.IsLocal(slot))
        {
            if (record.pressA != nullptr)
            {
                record.pressA->SetVisible(true);
                record.pressA->SetText(frontEnd.GetString(kTextReady));
            }
            continue;
        }
        anyBlinking = true;
        VoyageEndStateSetVisible(record.pressA, blink);
        if (!slots.HasCharacter(slot))
        {
            continue;
        }
        const int32_t controller = slots.GetController(slot);
        // A player whose controller is gone counts as having confirmed, so that the party does not
        // wait for a press that cannot come. The same holds when there are no platform services to
        // ask.
        const bool disconnected = services == nullptr || !services->IsPlayerConnected(controller);
        if (LocalConfirmPressed(slots, slot) || disconnected)
        {
            buffer.PushSpawnOneOff2DCueMessage(kSoundEventUiVoyageoverReturn2, 0.0f);
            // Set at once rather than when the message is handled, so the next step does not send
            // it again.
            m_readySent[slot] = true;
            if (session != nullptr)
            {
                session->SendMessageToHost(
                    std::make_shared<ClientGameResultsReady>(static_cast<int32_t>(slot)), 0);
            }
        }
    }
    // Sounds only on the step where the prompt turns visible, once per blink however many players
    // are still to confirm. m_blinkShown holds the previous step's state.
    if (anyBlinking && blink && !m_blinkShown)
    {
        buffer.PushSpawnOneOff2DCueMessage(kSoundEventUiVoyageoverPressA, 0.0f);
    }
    m_blinkShown = anyBlinking && blink;
    // From here on only the host acts, and m_returning keeps it from starting the return twice.
    if (!IsHost() || m_returning)
    {
        return;
    }
    bool allReady = true;
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        // A character whose results never arrived is not waited for. If slots 0 and 1 reported and
        // slot 2 did not, the confirms of 0 and 1 are enough.
        if (slots.HasCharacter(slot) && m_resultsReceived[slot] && !m_readySent[slot])
        {
            allReady = false;
        }
    }
    // The time limit lets the party leave even if a player who reported never confirms.
    if (allReady || m_phaseTime > kConfirmWait)
    {
        buffer.PushSpawnOneOff2DCueMessage(kSoundEventUiVoyageoverReturn1, 0.0f);
        ReturnHome(buffer);
    }
}

void VoyageEndState::ReturnHome(PooledRenderBuffer&)
{
    FrontEnd& frontEnd = *GetFrontEnd();
    m_returning = true;
    // The reset comes before the new destination is chosen, so it cannot undo that choice.
    m_owner->ResetVoyage();
    uint32_t home = 0;
    GetFilenameId(home, kHome);
    if (const GameTemplate* destination =
            FindLoadedTemplate(frontEnd.GetTemplateLoader(), TemplateType::Destination, home))
    {
        m_owner->SetNextDestination(destination);
    }
    frontEnd.SaveUserData(true);
    m_owner->ChangeSubState(SessionSubState::InGame);
}

void VoyageEndState::Update(const RenderThreadEventList&, PooledRenderBuffer& buffer)
{
    m_table->Update(buffer);
    PlayerSlots& slots = m_owner->GetPlayerSlots();
    // A press while the results are awaited is not remembered; otherwise it would cut short the
    // first waits as soon as the table came.
    if (m_phase != 0 && AnyLocalConfirmPressed(slots))
    {
        m_skip = true;
    }
    m_phaseTime += FrontEnd::kStepTime;
    // A wait of `seconds`, ended at once by a confirm press.
    const auto waited = [&](float seconds) { return m_skip || m_phaseTime > seconds; };
    // The numbers do not give the order. After 0 to 5 comes 6, or 7 instead of both 5 and 6 when
    // there are no treasures, then 8, 11, 10, 9 and 12: coins are counted before kills.
    switch (m_phase)
    {
    case 0:
    {
        if (!IsHost())
        {
            // Each machine ends the credits on its own clock: a client that
            // got here before the host did reported to a host that was not
            // yet listening, so the report goes again until the table comes.
            m_sinceReport += FrontEnd::kStepTime;
            if (m_sinceReport >= kReportRepeat)
            {
                SendOwnResults();
            }
            break;
        }
        // The host has sent its table and now waits for it to arrive like any other machine.
        if (m_broadcast)
        {
            break;
        }
        bool all = true;
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            // Slots without a character have nothing to report and do not hold up the table.
            all = all && (!slots.HasCharacter(slot) || m_resultsReceived[slot]);
        }
        // After kResultsWait the table goes out with whatever has arrived, so one silent client
        // cannot hold the others here.
        if (all || m_phaseTime > kResultsWait)
        {
            BroadcastResults();
        }
        break;
    }
    case 1:
        if (waited(1.0f))
        {
            SetPhase(2);
        }
        break;
    case 2:
        for (PlayerPanelRecord& record : m_players)
        {
            if (record.panel != nullptr)
            {
                // The card comes in whole, its level and its piles with it
                // (the piles empty, their counts hidden until counted), so
                // that it never shows bare while the treasures land.
                record.panel->SetVisible(true);
                record.panel->PlayAnimation(UIAnimationSet::Third, false);
                VoyageEndStateSetVisible(record.rewards, true);
            }
        }
        // Phase 2 lasts a single step, so the panels' entry animation is started once.
        SetPhase(3);
        break;
    case 3:
        if (waited(2.0f))
        {
            if (m_owner->GetCollectedTreasures().empty())
            {
                VoyageEndStateSetVisible(m_noTreasure, true);
                if (m_noTreasure != nullptr)
                {
                    m_noTreasure->PlayAnimation(UIAnimationSet::Show, true);
                }
            }
            else
            {
                VoyageEndStateSetVisible(m_total, true);
                VoyageEndStateSetVisible(m_totalValue, true);
            }
            // A press that shortened the opening waits ends here; hurrying the treasures takes a
            // new one.
            m_skip = false;
            SetPhase(4);
        }
        break;
    case 4:
        if (waited(1.5f))
        {
            NextTreasure();
        }
        break;
    case 5:
        if (waited(0.25f))
        {
            NextTreasure();
        }
        break;
    case 6:
        if (waited(0.75f))
        {
            ShowRewards();
        }
        break;
    case 7:
        if (waited(2.3f))
        {
            ShowRewards();
        }
        break;
    case 8:
        if (waited(0.5f))
        {
            RemoveCountCue(buffer);
            // Unlike the one-off sounds, this cue is kept by its id, because it has to be removed
            // when the count ends or the screen is left.
            m_countCue = buffer.PushSpawn2DCueMessage(kSoundEventUiCounterCoins, 0.0f);
            m_skip = false;
            SetPhase(11);
        }
        break;
    case 11:
        if (m_skip)
        {
            // A skip moves the clock to the end instead of leaving the phase, so CountPiles still
            // runs with a growth of at least 1 and sets the final heights, labels and closing
            // sounds.
            m_phaseTime = std::max(m_phaseTime, kPileSeconds);
        }
        if (CountPiles(true, buffer))
        {
            RemoveCountCue(buffer);
            // m_skip stays set here, so a press during the coins also cuts the pause in phase 10.
            // It is cleared there, before the kills are counted.
            SetPhase(10);
        }
        break;
    case 10:
        if (waited(0.3f))
        {
            RemoveCountCue(buffer);
            m_countCue = buffer.PushSpawn2DCueMessage(kSoundEventUiCounterKills, 0.0f);
            m_skip = false;
            SetPhase(9);
        }
        break;
    case 9:
        if (m_skip)
        {
            m_phaseTime = std::max(m_phaseTime, kPileSeconds);
        }
        if (CountPiles(false, buffer))
        {
            RemoveCountCue(buffer);
            // Phase 12 reads the confirm buttons itself and does not look at m_skip.
            m_skip = false;
            SetPhase(12);
        }
        break;
    case 12:
        UpdateConfirm(buffer);
        break;
    default:
        break;
    }
}

void VoyageEndState::OnExit(PooledRenderBuffer& buffer)
{
    m_table->Hide(buffer);
    // The screen may be left in the middle of a count, with the cue still held.
    RemoveCountCue(buffer);
    for (UIElement* clone : m_treasureClones)
    {
        // Despawned while the panel still owns the clone. After RemoveChild the raw pointer must
        // not be used, which is why the list is emptied below.
        clone->Despawn(buffer);
        if (m_treasures != nullptr)
        {
            m_treasures->RemoveChild(clone);
        }
    }
    m_treasureClones.clear();
    for (PlayerPanelRecord& record : m_players)
    {
        if (record.panel != nullptr)
        {
            record.panel->Despawn(buffer);
            if (m_playersPanel != nullptr)
            {
                m_playersPanel->RemoveChild(record.panel);
            }
        }
        // Resets the panel pointer to null, the condition on which ShowResults builds a panel at
        // the next visit, and drops the pointers to elements inside the removed one.
        record = PlayerPanelRecord();
    }
    GetFrontEnd()->HideScreen(m_screen);
    // Undoes the SetInGame(true) of OnEnter.
    m_owner->GetPlayerSlots().SetInGame(false);
}
