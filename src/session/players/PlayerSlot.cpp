/*
 * Keeps one player's place in the session: who holds it, which character they chose, the progress
 * record behind it and the current pools. Occupying a slot or confirming a character loads the
 * record, tops up consumables and fills the pools, while the panel is told which pane to show.
 * Stats are not stored but rebuilt from template, equipment, consumables and upgrades whenever a
 * maximum or bonus is needed. Many changes to the record apply only to a local player; a remote
 * player's record arrives whole through SetRemoteState.
 */
#include "session/players/PlayerSlot.h"

#include <algorithm>
#include <vector>

#include "app/PlatformServices.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/Stats.h"
#include "resources/FontResource.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/VoyageRecord.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

// Pool ids and stat ids are separate number ranges: the 1 that keys health in m_pools is unrelated
// to the 1 that asks StatMap for maximum health.
constexpr int32_t kPlayerSlotHealthPool = 1;
constexpr int32_t kStaminaPool = 2;
constexpr int32_t kPlayerSlotMaxHealthStat = 1;
constexpr int32_t kMaxStaminaStat = 2;
constexpr int32_t kCoinBonusStat = 50;

// The file id is worked out once and kept, with 0 meaning not yet known. The result is null
// without a loader or when the template is not of this type, so callers must test it.
const GlobalSettingsTemplate* GlobalSettings(ITemplateLoader* loader)
{
    if (loader == nullptr)
    {
        return nullptr;
    }
    static uint32_t id = 0;
    if (id == 0)
    {
        GetFilenameId(id, GlobalSettingsTemplate::kDefaultPath);
    }
    return dynamic_cast<const GlobalSettingsTemplate*>(
        loader->GetTemplate(TemplateType::GlobalSettings, id));
}

} // namespace

// Returns the first of the character's five poses, in static storage that stays valid. Numbers out
// of range are clamped: -1 gets the first row and 7 the last.
const IdlePose* GetIdlePoses(int32_t character)
{
    static const IdlePose kPoses[4][5] = {
        {{HashName("Action01"), 0.6f, 1},
         {HashName("Attack01"), 0.4f, 1},
         {HashName("Attack04"), 0.5f, 1},
         {HashName("Block"), 1.5f, 0},
         {HashName("Run"), 1.0f, 0}},
        {{HashName("Attack04"), 0.5f, 1},
         {HashName("Attack01"), 0.4f, 1},
         {HashName("MadGrinder"), 0.5f, 0},
         {HashName("Block"), 1.0f, 0},
         {HashName("Run"), 1.0f, 0}},
        {{HashName("Attack_JumpX"), 0.5f, 1},
         {HashName("Attack03"), 0.7f, 1},
         {HashName("Attack01"), 0.5f, 1},
         {HashName("Block"), 1.0f, 1},
         {HashName("Run"), 1.0f, 0}},
        {{HashName("Action01"), 0.5f, 1},
         {HashName("Attack02"), 0.3f, 1},
         {HashName("Bow_Aim"), 1.3f, 1},
         {HashName("Block"), 1.0f, 0},
         {HashName("Run"), 1.0f, 0}},
    };
    return kPoses[std::clamp(character, 0, 3)];
}

PlayerSlot::PlayerSlot(OnlineState& owner, int32_t screen, int32_t slotIndex)
    : m_index(slotIndex), m_owner(owner), m_progress(CharacterClass::Shield)
{
    // Built in the body, once the slot's own members are set, because the panel's constructor
    // calls back into the slot for its owner, index and controller.
    m_panel = std::make_unique<PlayerPanel>(*this, screen);
}

// Defaulted here, where PlayerPanel is a complete type, as deleting it requires.
PlayerSlot::~PlayerSlot() = default;

ITemplateLoader* PlayerSlot::Loader() const
{
    return m_owner.GetFrontEnd()->GetTemplateLoader();
}

// The kind and controller are stored first because LoadProgress asks IsLocal() and fetches the
// saved record by m_controller. No character is confirmed yet; the record of the first free one is
// loaded so that there is something to display.
void PlayerSlot::Occupy(int32_t kind, uint8_t client, int32_t controller, const std::string& name)
{
    m_kind = kind;
    m_clientId = client;
    m_controller = controller;
    m_spawned = false;
    m_remoteReady = false;
    m_name = PlainText(name);
    m_panel->Refresh();
    m_character = CharacterClass::None;
    LoadProgress(m_owner.GetPlayerSlots().FirstFreeCharacter());
    AfterProgress();
    SetHealthFraction(1.0f);
    m_panel->ResetInput(true);
    m_panel->SetPane(m_characterScreen ? PaneId::CharacterScreenSelect : PaneId::SelectCharacter);
}

void PlayerSlot::Clear()
{
    m_kind = kEmpty;
    m_controller = -1;
    m_clientId = kNoClient;
    m_name.clear();
    m_spawned = false;
    m_character = CharacterClass::None;
    LoadProgress(CharacterClass::None);
    m_panel->SetPane(PaneId::PressToJoin);
}

// Clear only requests the join pane. Hiding the panes here empties the strip at once, and the join
// pane slides in from the panel's next Update.
void PlayerSlot::Reset()
{
    Clear();
    m_panel->HidePanes();
}

void PlayerSlot::SetName(const std::string& name)
{
    m_name = PlainText(name);
    m_panel->Refresh();
}

// Until a character is confirmed, the one being previewed stands in.
int32_t PlayerSlot::GetDisplayedCharacter() const
{
    return m_character != CharacterClass::None ? m_character : m_displayed;
}

// Handles three changes: confirming from none, which also prepares the record, resets the input
// and tells the owner; giving the character up; and swapping one for another, which only loads the
// other record.
void PlayerSlot::SetCharacter(int32_t character)
{
    if (character == m_character)
    {
        return;
    }
    if (m_character == CharacterClass::None)
    {
        Log(kLogInfo, kLogGame, "Player Slot %d, character confirmed: %d", m_index, character);
        m_character = character;
        LoadProgress(character);
        AfterProgress();
        RefreshHealth();
        m_panel->ResetInput(true);
        m_owner.OnCharacterConfirmed(m_index);
    }
    else if (character == CharacterClass::None)
    {
        // Must run while m_character still holds the old value: given None, LoadProgress would
        // jump to the first free character instead of keeping this one on display. For a local
        // player the reload also drops changes that were not saved.
        LoadProgress(m_character);
        m_character = CharacterClass::None;
    }
    else
    {
        m_character = character;
        LoadProgress(character);
    }
    if (m_characterScreen)
    {
        // With the character screen in use the pane stays and just shows the choice. Otherwise the
        // IsPane test below keeps a health bar already showing from being left and entered again.
        m_panel->ShowCharacter(m_character);
    }
    else if (m_character != CharacterClass::None && !m_panel->IsPane(PaneId::HealthBar))
    {
        m_panel->SetPane(PaneId::HealthBar);
    }
}

// For a remote player only the displayed character changes, since the record comes from its own
// machine.
void PlayerSlot::LoadProgress(int32_t character)
{
    if (character == CharacterClass::None)
    {
        character = m_owner.GetPlayerSlots().FirstFreeCharacter();
    }
    m_displayed = character;
    if (!IsLocal())
    {
        return;
    }
    // Starts from a fresh record, which is what remains when there is no saved one or it cannot be
    // read.
    m_progress.Reset(character);
    PlatformServices* services = m_owner.GetFrontEnd()->GetPlatformServices();
    std::vector<uint8_t> bytes;
    if (services != nullptr && services->GetBlob(m_controller, ProgressKeyOf(character), bytes))
    {
        // Read into a separate object so that a failed load cannot leave m_progress half filled.
        CharacterProgress loaded(CharacterClass::Shield);
        if (loaded.LoadFromBuffer(bytes))
        {
            m_progress = loaded;
        }
    }
}

// Consumables come before the pools because ApplyStats counts them, so they can alter the maxima
// the pools are filled to.
void PlayerSlot::AfterProgress()
{
    m_progress.ClearStatistics(CharacterProgress::kCurrentRow);
    TopUpConsumables(true);
    SetHealthFraction(1.0f);
    FillPool2();
    RefreshHealth();
}

// Before the first spawn the floor is full health; afterwards it is the destination's minimum,
// limited to 0..1. With a minimum of 0.25 and a maximum of 200, health of 30 rises to 50 and
// health of 80 stays.
void PlayerSlot::RefreshHealth()
{
    float floor = 1.0f;
    if (m_spawned)
    {
        floor = 0.0f;
        if (const GameTemplate* destination = m_owner.GetCurrentDestination())
        {
            floor = std::min(std::max(floor, GetDestinationFacts(destination).minimumHealth), 1.0f);
        }
    }
    SetHealthFraction(floor);
}

// Sets a lower bound, not the value: health is raised to the fraction if below it and otherwise
// kept, up to the maximum. With a maximum of 200 and a fraction of 0.5, 30 becomes 100, 150 stays
// and 260 becomes 200.
void PlayerSlot::SetHealthFraction(float fraction)
{
    if (m_character > 3)
    {
        m_pools[kPlayerSlotHealthPool] = 0.0f;
        return;
    }
    StatMap stats;
    BuildStats(stats, nullptr, nullptr);
    const float maximum = stats.Get(kPlayerSlotMaxHealthStat, kDefaultPoolMax);
    const float current = GetPool(kPlayerSlotHealthPool);
    m_pools[kPlayerSlotHealthPool] =
        std::min(std::max(current, std::clamp(fraction, 0.0f, 1.0f) * maximum), maximum);
}

// Unlike health, this pool ignores its current value and goes straight to the maximum.
void PlayerSlot::FillPool2()
{
    if (m_character > 3)
    {
        m_pools[kStaminaPool] = 0.0f;
        return;
    }
    StatMap stats;
    BuildStats(stats, nullptr, nullptr);
    m_pools[kStaminaPool] = stats.Get(kMaxStaminaStat, kDefaultPoolMax);
}

// Ignored for a local player, whose own record is the one that counts. m_character is left alone,
// so GetDisplayedCharacter still prefers a confirmed character.
void PlayerSlot::SetRemoteState(int32_t character, const CharacterProgress& progress)
{
    if (IsLocal())
    {
        return;
    }
    m_displayed = character;
    m_progress = progress;
}

void PlayerSlot::SetRemoteReady(bool ready)
{
    if (!IsLocal())
    {
        m_remoteReady = ready;
    }
}

bool PlayerSlot::IsReady()
{
    return IsLocal() ? m_panel->IsReady() : m_remoteReady;
}

uint16_t PlayerSlot::GetEntityId() const
{
    return HasCharacter() ? m_progress.GetEntityId() : 0;
}

// An id of 0 means no entity. It does not undo m_spawned, so a player whose entity is gone still
// counts as having spawned and RefreshHealth does not refill them; Occupy and Clear reset the
// flag.
void PlayerSlot::SetEntityId(uint16_t id)
{
    if (!IsLocal() || !HasCharacter())
    {
        return;
    }
    if (id != 0)
    {
        m_spawned = true;
    }
    if (m_progress.GetEntityId() != id)
    {
        m_progress.SetEntityId(id);
    }
}

float PlayerSlot::GetPool(int32_t pool) const
{
    // Looked up with find, since operator[] would add an entry; a pool never set reads as 0.
    auto found = m_pools.find(pool);
    return found != m_pools.end() ? found->second : 0.0f;
}

void PlayerSlot::SetPool(int32_t pool, float value)
{
    m_pools[pool] = value;
}

const EntityTemplate* PlayerSlot::GetEntityTemplate() const
{
    ITemplateLoader* loader = Loader();
    const int32_t character = GetDisplayedCharacter();
    if (loader == nullptr || character < 0 || character >= CharacterClass::kCount)
    {
        return nullptr;
    }
    return dynamic_cast<const EntityTemplate*>(
        loader->GetTemplate(TemplateType::Entity, GetPlayerEntityFile(character)));
}

// Adds the modifiers of weapon and hat, owned permanent items, consumables and upgrades to
// `stats`. The two overrides let a caller see the result of a change without touching the record:
// `override` stands in for the equipped piece of its own kind, and a level override replaces the
// stored level rather than adding to it.
void PlayerSlot::ApplyStats(StatMap& stats, const EquipmentTemplate* override,
                            const std::map<int32_t, int32_t>* levelOverrides)
{
    ITemplateLoader* loader = Loader();
    // The order must match the record's equipment places, where Equip puts a weapon at 0 and a hat
    // at 1.
    const int32_t pieceKinds[2] = {EquipmentItemType::Weapon, EquipmentItemType::Hat};
    for (int32_t piece = 0; piece < 2; ++piece)
    {
        const EquipmentTemplate* item = nullptr;
        if (override != nullptr && override->itemType == pieceKinds[piece])
        {
            item = override;
        }
        else if (HasCharacter() && loader != nullptr)
        {
            item = dynamic_cast<const EquipmentTemplate*>(
                loader->GetTemplate(TemplateType::Equipment, m_progress.GetEquipped(piece)));
        }
        if (item != nullptr)
        {
            CensusRun(CensusCategory::TemplateKind, TemplateType::Equipment);
            stats.ApplyModifiers(item->stats);
        }
    }
    if (loader != nullptr)
    {
        const IdList& owned = m_progress.GetOwned();
        for (int32_t i = 0; i < owned.count; ++i)
        {
            const auto* item = dynamic_cast<const EquipmentTemplate*>(
                loader->GetTemplate(TemplateType::Equipment, owned.Get(i)));
            if (item != nullptr && item->itemType == EquipmentItemType::Permanent)
            {
                CensusRun(CensusCategory::TemplateKind, TemplateType::Equipment);
                stats.ApplyModifiers(item->stats);
            }
        }
        for (int32_t i = 0; i < m_progress.GetConsumableTypeCount(); ++i)
        {
            uint32_t id = 0;
            int32_t count = 0;
            m_progress.GetConsumableAt(i, id, count);
            const auto* consumable = dynamic_cast<const ConsumableTemplate*>(
                loader->GetTemplate(TemplateType::Consumable, id));
            // A consumable adds nothing while equipment it requires is not owned, however many the
            // player carries.
            if (consumable != nullptr && RequirementsOwned(*consumable))
            {
                std::vector<StatModifier> modifiers;
                consumable->CollectStats(count, modifiers);
                stats.ApplyModifiers(modifiers);
            }
        }
    }
    const GlobalSettingsTemplate* settings = GlobalSettings(loader);
    for (int32_t stat = 0; stat < CharacterProgress::kStatCount; ++stat)
    {
        int32_t level = HasCharacter() ? m_progress.GetUpgradeLevel(stat) : 0;
        if (levelOverrides != nullptr)
        {
            auto found = levelOverrides->find(stat);
            if (found != levelOverrides->end())
            {
                level = found->second;
            }
        }
        if (settings != nullptr)
        {
            std::vector<StatModifier> modifiers;
            settings->GetUpgradeTrack(stat).CollectModifiers(level, modifiers);
            stats.ApplyModifiers(modifiers);
        }
    }
}

// Discards what `stats` held, then lays the modifiers over the character's base values. Without an
// entity template only the modifiers remain.
void PlayerSlot::BuildStats(StatMap& stats, const EquipmentTemplate* override,
                            const std::map<int32_t, int32_t>* levelOverrides)
{
    stats = StatMap();
    if (const EntityTemplate* entity = GetEntityTemplate())
    {
        entity->BuildBaseStats(stats, 1.0f);
    }
    ApplyStats(stats, override, levelOverrides);
}

bool PlayerSlot::RequirementsOwned(const ConsumableTemplate& consumable) const
{
    // A requirement whose item is null counts as not owned.
    return consumable.RequirementsMet(
        [&](const EquipmentTemplate* item)
        { return item != nullptr && m_progress.IsOwned(item->GetFilenameId()); });
}

int32_t PlayerSlot::ConsumableMaximum(uint32_t id) const
{
    ITemplateLoader* loader = Loader();
    const auto* consumable = loader != nullptr
                                 ? dynamic_cast<const ConsumableTemplate*>(
                                       loader->GetTemplate(TemplateType::Consumable, id))
                                 : nullptr;
    // An id with no consumable template falls back to the record's own limit.
    return consumable != nullptr ? consumable->maxCount : CharacterProgress::kMaxConsumableCount;
}

// Every test comes before the first change, so a refused purchase costs nothing. The price is read
// from consumableSpare3.
bool PlayerSlot::BuyConsumable(const ConsumableTemplate& consumable)
{
    if (!IsLocal() || !HasCharacter() || !RequirementsOwned(consumable))
    {
        return false;
    }
    const int32_t price = consumable.consumableSpare3;
    const uint32_t id = consumable.GetFilenameId();
    // The record holds at most 127 of anything: a maximum above that must
    // not take the coins for a unit that cannot be added.
    if (m_progress.GetCoins() < price ||
        m_progress.GetConsumableCount(id) >= consumable.GetCountLimit())
    {
        return false;
    }
    m_progress.SetCoins(std::max(0, m_progress.GetCoins() - price));
    m_progress.AddConsumable(id, 1, consumable.maxCount);
    return true;
}

// The item may cost both currencies, and both must suffice: at 3 treasures and 500 coins, a player
// with 3 and 499 keeps everything. Buying adds the item to the owned list but does not equip it.
bool PlayerSlot::BuyEquipment(const EquipmentTemplate& item)
{
    const uint32_t id = item.GetFilenameId();
    if (!IsLocal() || !HasCharacter() || m_progress.IsOwned(id) ||
        m_progress.GetTreasures() < item.price || m_progress.GetCoins() < item.secondPrice)
    {
        return false;
    }
    m_progress.SetTreasures(std::max(0, m_progress.GetTreasures() - item.price));
    m_progress.SetCoins(std::max(0, m_progress.GetCoins() - item.secondPrice));
    m_progress.AddOwned(id);
    return true;
}

// Buys the next level only, at that level's cost: from level 2 the player pays the cost of level
// 3.
bool PlayerSlot::BuyUpgrade(int32_t stat)
{
    if (!IsLocal() || !HasCharacter() || stat < 0 || stat >= CharacterProgress::kStatCount)
    {
        return false;
    }
    const int32_t level = m_progress.GetUpgradeLevel(stat) + 1;
    const int32_t cost = GetUpgradeCost(level);
    if (level > CharacterProgress::kMaxUpgradeLevel || m_progress.GetTreasures() < cost)
    {
        return false;
    }
    m_progress.SetTreasures(m_progress.GetTreasures() - cost);
    m_progress.SetUpgradeLevel(stat, level);
    return true;
}

// Does nothing unless the item is owned and fits the confirmed character's class; kinds other than
// weapon and hat are ignored.
void PlayerSlot::Equip(const EquipmentTemplate& item)
{
    if (!IsLocal() || !HasCharacter() || !m_progress.IsOwned(item.GetFilenameId()) ||
        !item.FitsClass(m_character))
    {
        return;
    }
    if (item.itemType == EquipmentItemType::Weapon)
    {
        m_progress.Equip(0, item.GetFilenameId());
    }
    else if (item.itemType == EquipmentItemType::Hat)
    {
        m_progress.Equip(1, item.GetFilenameId());
    }
}

int32_t PlayerSlot::CoinsWithBonus(int32_t amount)
{
    StatMap stats;
    BuildStats(stats, nullptr, nullptr);
    const float percent = stats.Get(kCoinBonusStat, 0.0f);
    // The cast drops the fraction of the bonus: 15 coins at 10 percent give 1.5, so the result is
    // 16.
    return amount + static_cast<int32_t>(static_cast<float>(amount) * percent / 100.0f);
}

// Returns what was really added, bonus included, and counts that same total in the statistics. A
// remote player or one without a character gets 0.
int32_t PlayerSlot::AwardCoins(int32_t amount)
{
    if (!IsLocal() || !HasCharacter())
    {
        return 0;
    }
    const int32_t total = CoinsWithBonus(amount);
    m_progress.SetCoins(m_progress.GetCoins() + total);
    m_progress.AddStatistic(CharacterProgress::Statistic::CoinsCollected, total);
    return total;
}

void PlayerSlot::AddTreasures(int32_t count)
{
    if (!IsLocal() || !HasCharacter())
    {
        return;
    }
    m_progress.SetTreasures(m_progress.GetTreasures() + count);
    m_progress.AddStatistic(CharacterProgress::Statistic::TreasuresCollected, count);
}

// True means the exchange is possible. For a remote player nothing changes here, because the
// record is kept on their machine. The coins get no bonus and are not counted as collected.
bool PlayerSlot::ExchangeTreasure(int32_t coins)
{
    if (!HasCharacter() || m_progress.GetTreasures() <= 0)
    {
        return false;
    }
    if (IsLocal())
    {
        m_progress.SetTreasures(m_progress.GetTreasures() - 1);
        m_progress.SetCoins(m_progress.GetCoins() + coins);
    }
    return true;
}

bool PlayerSlot::AddConsumable(uint32_t id, int32_t delta)
{
    return IsLocal() && m_progress.AddConsumable(id, delta, ConsumableMaximum(id));
}

// Also answers for a remote player, from the copy of the record held here, whereas AddConsumable
// refuses one.
bool PlayerSlot::CanAddConsumable(uint32_t id, int32_t delta) const
{
    return m_progress.WouldChangeConsumable(id, delta, ConsumableMaximum(id));
}

void PlayerSlot::UseConsumable(uint32_t id, int32_t count)
{
    m_progress.UseConsumable(id, count);
}

// Hands each consumable's starting count to the record with a cap, which at a voyage's start is
// the smaller of the two limits: maxCount 10 and setupCap 3 give 3. Consumables with unmet
// requirements are passed over.
void PlayerSlot::TopUpConsumables(bool atVoyageStart)
{
    ITemplateLoader* loader = Loader();
    if (loader == nullptr)
    {
        return;
    }
    // A member reused as scratch space to keep its capacity between calls, so it must be cleared
    // first.
    std::vector<GameTemplate*>& all = m_consumableScratch;
    all.clear();
    loader->GetAll(TemplateType::Consumable, all);
    for (GameTemplate* entry : all)
    {
        const auto* consumable = dynamic_cast<const ConsumableTemplate*>(entry);
        if (consumable == nullptr || !RequirementsOwned(*consumable))
        {
            continue;
        }
        const int32_t cap = atVoyageStart ? std::min(consumable->maxCount, consumable->setupCap)
                                          : consumable->maxCount;
        m_progress.EnsureConsumableCount(consumable->GetFilenameId(), consumable->startCount, cap);
    }
}

// Sets the level without charge and clamps it to the allowed range; `stat` is passed on unchecked,
// unlike in BuyUpgrade.
void PlayerSlot::SetUpgradeLevel(int32_t stat, int32_t level)
{
    m_progress.SetUpgradeLevel(stat, std::clamp(level, 0, CharacterProgress::kMaxUpgradeLevel));
}

void PlayerSlot::UnlockDestinations(uint32_t low, uint32_t high, int32_t tier)
{
    if (HasCharacter())
    {
        m_progress.AddUnlocks(low, high, tier);
    }
}

// Adds the item free of charge and, unlike BuyEquipment, without needing a confirmed character.
void PlayerSlot::GrantItem(uint32_t id)
{
    if (IsLocal())
    {
        m_progress.AddOwned(id);
    }
}

void PlayerSlot::MarkItemSeen(uint32_t id)
{
    if (IsLocal())
    {
        m_progress.MarkSeen(id);
    }
}

void PlayerSlot::ClearCoins()
{
    m_progress.SetCoins(0);
}

void PlayerSlot::ClearTreasures()
{
    m_progress.SetTreasures(0);
}

// Differs from ClearTreasures in leaving a remote player's copy untouched.
void PlayerSlot::ResetTreasures()
{
    if (IsLocal())
    {
        m_progress.SetTreasures(0);
    }
}

void PlayerSlot::CountKills(int32_t count)
{
    if (IsLocal())
    {
        m_progress.AddStatistic(CharacterProgress::Statistic::Kills, count);
    }
}

// Adds one step per call, so it has to be called exactly once per step for the count to be right.
void PlayerSlot::CountFrame()
{
    if (IsLocal())
    {
        m_progress.AddStatistic(CharacterProgress::Statistic::StepsPlayed, 1);
    }
}

void PlayerSlot::CountDeath()
{
    if (IsLocal())
    {
        m_progress.AddStatistic(CharacterProgress::Statistic::Defeats, 1);
    }
}

// Dropped for a remote player, who has no controller here, and while the game is paused.
void PlayerSlot::Rumble(float a, float b)
{
    if (IsLocal() && !m_owner.IsPaused())
    {
        m_owner.GetFrontEnd()->SetRumble(m_controller, a, b);
    }
}

// Goes through the panel's gate, so it may be the idle input shared by all panels; do not keep the
// reference from one step to the next.
ControllerInput& PlayerSlot::GetInput()
{
    return m_panel->GetInput();
}
