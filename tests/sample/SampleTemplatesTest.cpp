// The sample data's templates as the game loads them at start-up: every
// template file of the archive beside this executable is read by its kind's
// reader to its last byte, with nothing logged (a reader that refuses a
// version or a record says so, or stops reading early and leaves bytes
// behind), and every kind holds as many as its table declares. What the
// templates name exists: the animations their moves play are in the puppet
// they show, the skins their equipment shows are skins of the warriors'
// puppets, and every file and item they refer to is in the archive.
#include "tools/data/SampleTemplates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/PickupExtension.h"
#include "game/enemies/StoreExtension.h"
#include "game/enemies/SwitchDestinationExtension.h"
#include "game/enemies/TreasureChestExtension.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GroupTemplate.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LightingSetup.h"
#include "sample/SampleWorld.h"
#include "session/players/OverworldMapState.h"
#include "support/LogCapture.h"
#include "tools/PuppetBuilder.h"
#include "tools/TextureGenerator.h"
#include "tools/data/SampleData.h"
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using sampletest::SampleData;

using SampleTemplatesTest = sampletest::SampleDataTest;

// The name hashes of every animation a tree's moves play.
void CollectAnimations(const ComboNode& node, std::set<uint32_t>& out)
{
    if (const auto* s = GetNodeSettings<AttackSettings>(&node))
    {
        out.insert(s->animation);
    }
    if (const auto* s = GetNodeSettings<BlockSettings>(&node))
    {
        out.insert(s->animation);
    }
    if (const auto* s = GetNodeSettings<SlamSettings>(&node))
    {
        out.insert(s->animation);
    }
    if (const auto* s = GetNodeSettings<ColumnSettings>(&node))
    {
        out.insert(s->animation);
    }
    if (const auto* s = GetNodeSettings<AreaAttackSettings>(&node))
    {
        out.insert(s->startAnimation);
        out.insert(s->attackAnimation);
    }
    if (const auto* s = GetNodeSettings<DrinkFlaskSettings>(&node))
    {
        out.insert(s->drinkAnimation);
        out.insert(s->emptyAnimation);
    }
    if (const auto* s = GetNodeSettings<TauntSettings>(&node))
    {
        out.insert(s->animation);
    }
    if (const auto* s = GetNodeSettings<AttackPatternSettings>(&node))
    {
        out.insert(s->animation);
    }
    for (const auto& child : node.children)
    {
        CollectAnimations(*child, out);
    }
}

// The entities that only mark a place for the level and show nothing.
bool IsMarker(const std::string& path)
{
    for (int32_t prompt = 0; prompt < sample::kTutorialPrompts; ++prompt)
    {
        if (path == sample::TutorialPromptPath(prompt))
        {
            return true;
        }
    }
    return path == sample::PlayerStartPath() || path == sample::BossTriggerPath() ||
           path == sample::BossTriggerSkipPath();
}

// The puppets of the tables by path, built as the data tool builds them.
const std::map<std::string, sample::PuppetEntry>& Puppets()
{
    static const std::map<std::string, sample::PuppetEntry> puppets = []
    {
        std::vector<sample::PuppetEntry> entries;
        EXPECT_EQ(tools::SamplePuppets(entries), "");
        std::map<std::string, sample::PuppetEntry> byPath;
        for (sample::PuppetEntry& entry : entries)
        {
            byPath[entry.path] = std::move(entry);
        }
        return byPath;
    }();
    return puppets;
}

TEST_F(SampleTemplatesTest, EveryTemplateFileIsReadToItsLastByteWithNothingLogged)
{
    // How many files of each kind the tables declare.
    std::map<int32_t, size_t> declared;
    declared[TemplateType::Entity] = sample::Fighters().size() + sample::EnemyEntities().size() +
                                     sample::PropEntities().size() +
                                     sample::ObjectEntities().size();
    declared[TemplateType::Group] = sample::Groups().size();
    declared[TemplateType::AttackPattern] = sample::AttackPatterns().size();
    declared[TemplateType::Procedural] = sample::Procedurals().size();
    declared[TemplateType::Background] = sample::Backgrounds().size();
    declared[TemplateType::Chunk] = sample::Chunks().size();
    declared[TemplateType::Destination] = sample::Destinations().size();
    declared[TemplateType::GlobalSettings] = 1;
    declared[TemplateType::Equipment] = sample::Equipment().size();
    declared[TemplateType::Consumable] = sample::Consumables().size();
    declared[TemplateType::Lane] = sample::Lanes().size();
    declared[TemplateType::LightingSetup] = sample::LightingSetups().size();

    fjtest::LogCapture log;
    // A second loader over the same archive, as the game builds it, under
    // the capture.
    GameTemplateLoader loader(GetFileSystem());
    for (int32_t type = 0; type < TemplateType::Count; ++type)
    {
        SCOPED_TRACE(GetTemplateExtension(type));
        std::vector<uint32_t> ids;
        GetFileSystem()->ListFiles(GetTemplateExtension(type), ids, false);
        EXPECT_EQ(ids.size(), declared[type]);
        std::vector<GameTemplate*> loaded;
        loader.GetAll(type, loaded);
        EXPECT_EQ(loaded.size(), ids.size()) << "a template was refused";
        for (uint32_t id : ids)
        {
            const char* name = ConsoleFileSystem::GetFilenameById(id);
            FileData file;
            ASSERT_TRUE(GetFileSystem()->ReadFile(id, file)) << name;
            const std::unique_ptr<uint8_t[]> owned(file.owned ? file.data : nullptr);
            std::unique_ptr<GameTemplate> again = CreateGameTemplate(type);
            ASSERT_NE(again, nullptr) << name << ": no reader for its kind is registered";
            MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
            BinaryReader reader(stream);
            again->Load(reader, loader);
            EXPECT_FALSE(reader.Failed()) << name;
            EXPECT_EQ(stream.GetPosition(), file.size)
                << name << ": the reader stopped early, so some record's version or kind was "
                << "not accepted";
        }
    }
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SampleTemplatesTest, TheWarriorsAreTheFilesTheSessionPicksWithEverythingAPlayerNeeds)
{
    const std::map<int32_t, std::string> sessionFiles = {
        {0, "DATA:Entities\\Players\\Rundak01_Shield.Entity"},
        {1, "DATA:Entities\\Players\\Rundak01_Axe.Entity"},
        {2, "DATA:Entities\\Players\\Rundak01_Hammer.Entity"},
        {3, "DATA:Entities\\Players\\Rundak01_Bow.Entity"},
    };
    const std::vector<sample::FighterEntry> fighters = sample::Fighters();
    ASSERT_EQ(fighters.size(), 4u);
    std::set<int32_t> classes;
    for (const sample::FighterEntry& fighter : fighters)
    {
        SCOPED_TRACE(fighter.entity.path);
        classes.insert(fighter.characterClass);
        EXPECT_EQ(SampleData::IdOf(fighter.entity.path),
                  SampleData::IdOf(sessionFiles.at(fighter.characterClass)));
        const EntityTemplate* loaded = SampleData::EntityTemplateOf(fighter.entity.path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetKind(), EntityKind::Player);
        for (int32_t type :
             {ExtensionType::Visuals, ExtensionType::Physics, ExtensionType::CharacterController,
              ExtensionType::Health, ExtensionType::Revive, ExtensionType::Inventory,
              ExtensionType::ContextAction, ExtensionType::Combo, ExtensionType::MeleeTarget,
              ExtensionType::PlayableCharacter})
        {
            EXPECT_NE(loaded->GetExtensionTemplate(type), nullptr) << "extension " << type;
        }
        // Every node kept its move's settings, and the tree holds every kind
        // of move a warrior has.
        const auto* combo = static_cast<const ComboExtensionTemplate*>(
            loaded->GetExtensionTemplate(ExtensionType::Combo));
        ASSERT_NE(combo, nullptr);
        std::set<int32_t> moves;
        std::function<void(const ComboNode&)> visit = [&](const ComboNode& node)
        {
            EXPECT_NE(node.settings, nullptr) << "a node of move " << node.stateKind;
            moves.insert(node.stateKind);
            for (const auto& child : node.children)
            {
                visit(*child);
            }
        };
        for (const auto& root : combo->GetRoots())
        {
            visit(*root);
        }
        const std::set<int32_t> everyMove = {
            int32_t(ComboStateKind::Attack),       int32_t(ComboStateKind::Block),
            int32_t(ComboStateKind::Slam),         int32_t(ComboStateKind::Column),
            int32_t(ComboStateKind::AreaAttack),   int32_t(ComboStateKind::DrinkFlask),
            int32_t(ComboStateKind::Jump),         int32_t(ComboStateKind::Taunt),
            int32_t(ComboStateKind::AttackPattern)};
        EXPECT_EQ(moves, everyMove);
    }
    EXPECT_EQ(classes, (std::set<int32_t>{0, 1, 2, 3}));
}

TEST_F(SampleTemplatesTest, EveryAnimationAMoveNamesIsInThePuppetItsEntityShows)
{
    std::vector<std::string> paths;
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        paths.push_back(fighter.entity.path);
    }
    for (const sample::EntityEntry& entity : sample::PropEntities())
    {
        // The player start, the boss triggers and the tutorial's prompts
        // are markers and show nothing.
        if (!IsMarker(entity.path))
        {
            paths.push_back(entity.path);
        }
    }
    for (const sample::EntityEntry& entity : sample::EnemyEntities())
    {
        // The bosses show their own puppets (the crab's below); the level's
        // markers and pattern runners show none.
        const std::set<std::string> unseen = {
            sample::CrabBossPath(), sample::LittleKingPath(), sample::kYetiPath,
            sample::kSentinelPath,  sample::kLavaWarningPath, sample::kFireVentRunnerPath};
        if (unseen.count(entity.path) == 0)
        {
            paths.push_back(entity.path);
        }
    }
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        const EntityTemplate* loaded = SampleData::EntityTemplateOf(path);
        ASSERT_NE(loaded, nullptr);
        const auto* visuals = static_cast<const VisualsExtensionTemplate*>(
            loaded->GetExtensionTemplate(ExtensionType::Visuals));
        ASSERT_NE(visuals, nullptr);
        const char* puppetPath = ConsoleFileSystem::GetFilenameById(visuals->puppet);
        ASSERT_NE(puppetPath, nullptr);
        const sample::PuppetEntry* puppet = nullptr;
        for (const auto& [entryPath, entry] : Puppets())
        {
            if (SampleData::IdOf(entryPath) == visuals->puppet)
            {
                puppet = &entry;
            }
        }
        ASSERT_NE(puppet, nullptr) << puppetPath << " is not a puppet of the tables";
        std::map<uint32_t, std::string> has;
        for (const sample::AnimationEntry& animation : puppet->animations)
        {
            has[HashName(animation.name.c_str())] = animation.name;
        }
        const auto* combo = static_cast<const ComboExtensionTemplate*>(
            loaded->GetExtensionTemplate(ExtensionType::Combo));
        if (combo == nullptr)
        {
            continue;
        }
        std::set<uint32_t> played;
        for (const auto& root : combo->GetRoots())
        {
            CollectAnimations(*root, played);
        }
        EXPECT_FALSE(played.empty());
        for (uint32_t hash : played)
        {
            EXPECT_EQ(has.count(hash), 1u)
                << puppetPath << " lacks an animation (hash " << hash << ") its moves play";
        }
    }
}

TEST_F(SampleTemplatesTest, EquipmentShowsSkinsTheWarriorsHaveAndEveryReferenceResolves)
{
    GameTemplateLoader& loader = SampleData::Loader();
    // Every warrior's puppet has the skins an item it may wear shows.
    std::map<int32_t, const sample::PuppetEntry*> puppetOfClass;
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        puppetOfClass[fighter.characterClass] = &Puppets().at(fighter.puppet);
    }
    auto hasSkin = [](const sample::PuppetEntry& puppet, uint32_t selector, uint32_t skin)
    {
        for (const sample::SkinSelectorEntry& entry : puppet.skins)
        {
            if (HashName(entry.selector.c_str()) != selector)
            {
                continue;
            }
            for (const std::string& name : entry.skins)
            {
                if (HashName(name.c_str()) == skin)
                {
                    return true;
                }
            }
        }
        return false;
    };
    for (const sample::EquipmentEntry& entry : sample::Equipment())
    {
        SCOPED_TRACE(entry.path);
        const auto* item = static_cast<const EquipmentTemplate*>(
            loader.GetTemplate(TemplateType::Equipment, SampleData::IdOf(entry.path)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->requiredItem != nullptr, !entry.record.requiredItem.empty());
        EXPECT_TRUE(GetFileSystem()->Exists(item->icon)) << "icon " << entry.record.icon;
        EXPECT_EQ(item->stats.size(), entry.record.stats.size());
        for (const auto& [characterClass, puppet] : puppetOfClass)
        {
            if (!item->FitsClass(characterClass))
            {
                continue;
            }
            for (const NameHashPair& skin : item->skins)
            {
                EXPECT_TRUE(hasSkin(*puppet, skin.first, skin.second)) << puppet->path;
            }
        }
    }
    for (const sample::ConsumableEntry& entry : sample::Consumables())
    {
        SCOPED_TRACE(entry.path);
        const auto* item = static_cast<const ConsumableTemplate*>(
            loader.GetTemplate(TemplateType::Consumable, SampleData::IdOf(entry.path)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->requiredItems.size(), entry.record.requiredItems.size());
        EXPECT_TRUE(GetFileSystem()->Exists(item->icon)) << "icon " << entry.record.icon;
    }
    // The consumables the game looks up by name.
    for (const char* fixed :
         {"DATA:CONSUMABLES\\FLASK.CONSUMABLE", "DATA:CONSUMABLES\\REVIVE.CONSUMABLE",
          "DATA:CONSUMABLES\\KEY.CONSUMABLE", "DATA:CONSUMABLES\\SUPER.CONSUMABLE"})
    {
        EXPECT_NE(loader.GetTemplate(TemplateType::Consumable, SampleData::IdOf(fixed)), nullptr)
            << fixed;
    }
    EXPECT_NE(loader.GetTemplate(
                  TemplateType::Equipment,
                  SampleData::IdOf("DATA:Equipment\\Blueprints\\BP_HELM_HARDMODE.EQUIPMENT")),
              nullptr);
    // The files the warriors and the props show.
    std::vector<std::string> entities;
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        entities.push_back(fighter.entity.path);
    }
    for (const sample::EntityEntry& entity : sample::PropEntities())
    {
        if (!IsMarker(entity.path))
        {
            entities.push_back(entity.path);
        }
    }
    for (const std::string& path : entities)
    {
        SCOPED_TRACE(path);
        const EntityTemplate* loaded = SampleData::EntityTemplateOf(path);
        ASSERT_NE(loaded, nullptr);
        const auto* visuals = static_cast<const VisualsExtensionTemplate*>(
            loaded->GetExtensionTemplate(ExtensionType::Visuals));
        ASSERT_NE(visuals, nullptr);
        EXPECT_TRUE(GetFileSystem()->Exists(visuals->puppet));
        EXPECT_TRUE(GetFileSystem()->Exists(visuals->shadowSprite));
        if (const auto* player = static_cast<const PlayableCharacterExtensionTemplate*>(
                loaded->GetExtensionTemplate(ExtensionType::PlayableCharacter)))
        {
            EXPECT_TRUE(GetFileSystem()->Exists(player->markerSprite));
            EXPECT_TRUE(GetFileSystem()->Exists(player->resource));
        }
    }
    for (const sample::LightingEntry& entry : sample::LightingSetups())
    {
        const auto* setup = static_cast<const LightingSetupTemplate*>(
            loader.GetTemplate(TemplateType::LightingSetup, SampleData::IdOf(entry.path)));
        ASSERT_NE(setup, nullptr) << entry.path;
        EXPECT_TRUE(GetFileSystem()->Exists(setup->GetValues().colorGradingTable)) << entry.path;
    }
}

TEST_F(SampleTemplatesTest, EnemiesLineUpsAndSceneryNameWhatTheArchiveHolds)
{
    GameTemplateLoader& loader = SampleData::Loader();
    // The crab's body and limbs, and the blockers it asks for by name.
    const EntityTemplate* crab = SampleData::EntityTemplateOf(sample::CrabBossPath());
    ASSERT_NE(crab, nullptr);
    const auto* boss = static_cast<const CrabBossExtensionTemplate*>(
        crab->GetExtensionTemplate(CrabBossExtensionTemplate::kType));
    ASSERT_NE(boss, nullptr);
    for (const char* part : {"DATA:Puppets\\Enemies\\CrabBoss\\CrabBoss.puppet",
                             "DATA:Puppets\\Enemies\\CrabBoss\\CrabLimb.puppet"})
    {
        EXPECT_TRUE(Puppets().count(part)) << part;
        EXPECT_TRUE(GetFileSystem()->Exists(SampleData::IdOf(part))) << part;
    }
    EXPECT_EQ(boss->bodyPuppet,
              SampleData::IdOf("DATA:Puppets\\Enemies\\CrabBoss\\CrabBoss.puppet"));
    EXPECT_EQ(boss->limbPuppet,
              SampleData::IdOf("DATA:Puppets\\Enemies\\CrabBoss\\CrabLimb.puppet"));
    EXPECT_NE(SampleData::EntityTemplateOf("DATA:Entities\\Containers\\BLOCKER_CRAB_BOSS.ENTITY"),
              nullptr);

    // Every move that plays a pattern finds it.
    for (const sample::EntityEntry& entry : sample::EnemyEntities())
    {
        const auto* combo = static_cast<const ComboExtensionTemplate*>(
            SampleData::EntityTemplateOf(entry.path)->GetExtensionTemplate(ExtensionType::Combo));
        if (combo == nullptr)
        {
            continue;
        }
        for (const auto& root : combo->GetRoots())
        {
            if (const auto* s = GetNodeSettings<AttackPatternSettings>(root.get()))
            {
                EXPECT_NE(s->pattern, nullptr) << entry.path;
            }
        }
    }

    // Every line-up, at every difficulty a voyage has and for one to three
    // players, names enemies only, more of them for more players.
    for (const sample::GroupEntry& entry : sample::Groups())
    {
        SCOPED_TRACE(entry.path);
        const auto* group = static_cast<const GroupTemplate*>(
            loader.GetTemplate(TemplateType::Group, SampleData::IdOf(entry.path)));
        ASSERT_NE(group, nullptr);
        for (int32_t difficulty = 1; difficulty <= 4; ++difficulty)
        {
            size_t previous = 0;
            for (int32_t players = 1; players <= 3; ++players)
            {
                Rng rng(7);
                std::vector<const EntityTemplate*> spawns;
                group->CollectSpawns(difficulty, 0, players, rng, spawns);
                EXPECT_GT(spawns.size(), previous) << difficulty << " / " << players;
                previous = spawns.size();
                for (const EntityTemplate* spawn : spawns)
                {
                    ASSERT_NE(spawn, nullptr);
                    EXPECT_EQ(spawn->GetKind(), EntityKind::Enemy);
                }
            }
        }
    }

    // Every lane piece with a floor is dressed.
    for (const sample::LaneEntry& entry : sample::Lanes())
    {
        const auto* lane = static_cast<const LaneTemplate*>(
            loader.GetTemplate(TemplateType::Lane, SampleData::IdOf(entry.path)));
        ASSERT_NE(lane, nullptr) << entry.path;
        EXPECT_EQ(lane->procedural != nullptr, !entry.record.procedural.empty()) << entry.path;
    }
    // Backgrounds: their layers, their light and the sea's textures.
    for (const sample::BackgroundEntry& entry : sample::Backgrounds())
    {
        SCOPED_TRACE(entry.path);
        const auto* background = static_cast<const BackgroundTemplate*>(
            loader.GetTemplate(TemplateType::Background, SampleData::IdOf(entry.path)));
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->GetLayers().size(), entry.record.layers.size());
        EXPECT_NE(background->lightingSetup, nullptr);
        EXPECT_EQ(background->floorPlaneKind, entry.record.floorPlaneKind);
        if (background->floorPlaneKind == FloorPlaneKind::Water)
        {
            EXPECT_TRUE(GetFileSystem()->Exists(background->waterTexture));
            EXPECT_TRUE(GetFileSystem()->Exists(background->foamTexture));
        }
    }
}

// Every object of the tables loads with every record it declares, counted
// per kind of record (a record the loader refused would be missing), and
// what the records name is loaded: the key the key pickup gives, the coins
// the chest spills, the wares of the stores and where the door leads.
TEST_F(SampleTemplatesTest, EveryObjectHasTheRecordsItsTableDeclaresAndTheirReferencesResolve)
{
    GameTemplateLoader& loader = SampleData::Loader();
    std::map<int32_t, int32_t> declared;
    std::map<int32_t, int32_t> loaded;
    for (const sample::EntityEntry& entry : sample::ObjectEntities())
    {
        SCOPED_TRACE(entry.path);
        const EntityTemplate* object = SampleData::EntityTemplateOf(entry.path);
        ASSERT_NE(object, nullptr);
        for (const formats::ExtensionRecord& extension : entry.record.extensions)
        {
            ++declared[extension.type];
            loaded[extension.type] += object->GetExtensionTemplate(extension.type) != nullptr;
        }
    }
    EXPECT_EQ(loaded, declared);
    // The kinds the levels need: pickups, grab, chest, context target,
    // reactive prop, treasure info, treasure display, store, door, goblin.
    for (int32_t kind : {22, 17, 101, 103, 106, 107, 108, 109, 111, 214})
    {
        EXPECT_GE(loaded[kind], 1) << "no object carries a record of kind " << kind;
    }

    const auto* key = static_cast<const PickupExtensionTemplate*>(
        SampleData::EntityTemplateOf(sample::KeyPickupPath())
            ->GetExtensionTemplate(PickupExtensionTemplate::kType));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->consumable,
              loader.GetTemplate(TemplateType::Consumable,
                                 SampleData::IdOf("DATA:CONSUMABLES\\KEY.CONSUMABLE")));
    EXPECT_EQ(key->consumableCount, 1);
    const auto* chest = static_cast<const TreasureChestExtensionTemplate*>(
        SampleData::EntityTemplateOf(sample::ChestPath())
            ->GetExtensionTemplate(TreasureChestExtensionTemplate::kType));
    ASSERT_NE(chest, nullptr);
    EXPECT_FALSE(chest->dropGroup.IsEmpty()) << "the chest spills nothing";
    // The goblin spills the coin the game code names.
    EXPECT_NE(SampleData::EntityTemplateOf("DATA:Entities\\Items\\COIN_SMALL.ENTITY"), nullptr);

    size_t equipmentSold = 0;
    size_t consumablesSold = 0;
    for (const sample::EquipmentEntry& item : sample::Equipment())
    {
        equipmentSold += item.record.storeFlag != 0 ? 1 : 0;
    }
    for (const sample::ConsumableEntry& item : sample::Consumables())
    {
        consumablesSold += item.record.storeFlag != 0 ? 1 : 0;
    }
    const auto* smith = static_cast<const StoreExtensionTemplate*>(
        SampleData::EntityTemplateOf(sample::SmithPath())
            ->GetExtensionTemplate(StoreExtensionTemplate::kType));
    const auto* brewer = static_cast<const StoreExtensionTemplate*>(
        SampleData::EntityTemplateOf(sample::BrewerPath())
            ->GetExtensionTemplate(StoreExtensionTemplate::kType));
    ASSERT_NE(smith, nullptr);
    ASSERT_NE(brewer, nullptr);
    EXPECT_GT(equipmentSold, 0u);
    EXPECT_GT(consumablesSold, 0u);
    EXPECT_EQ(smith->equipment.size(), equipmentSold);
    EXPECT_EQ(brewer->consumables.size(), consumablesSold);

    const auto* door = static_cast<const SwitchDestinationExtensionTemplate*>(
        SampleData::EntityTemplateOf(sample::KeyDoorPath())
            ->GetExtensionTemplate(SwitchDestinationExtensionTemplate::kType));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->destinations.size(), 1u);
    EXPECT_NE(loader.GetTemplate(TemplateType::Destination, door->destinations[0].destinationId),
              nullptr);
}

// How far above its puppet's origin a part stands: its own offset and its
// parents' (no part on the way is turned).
float RestHeight(const sample::PuppetEntry& puppet, const sample::PartEntry& part)
{
    float y = part.y;
    for (std::string parent = part.parent; !parent.empty();)
    {
        const auto up = std::find_if(puppet.parts.begin(), puppet.parts.end(),
                                     [&](const sample::PartEntry& p) { return p.name == parent; });
        if (up == puppet.parts.end())
        {
            ADD_FAILURE() << puppet.path << ": no part " << parent;
            break;
        }
        y += up->y;
        parent = up->parent;
    }
    return y;
}

// A store's stall names it on its awning, and what shows over the stall
// leaves the name readable: the glowing "New!" mark of a store with
// something new for a warrior keeps below the prompt ("Use") that shows
// under the awning, which keeps below the name, and the wares hung from the
// awning keep below the prompt.
TEST_F(SampleTemplatesTest, AStallsNameThePromptAndTheNewItemsMarkKeepClearOfEachOther)
{
    const auto mark = Puppets().find("DATA:PUPPETS\\UI\\STORENEWITEMS.PUPPET");
    ASSERT_NE(mark, Puppets().end());
    // How far above its origin the mark reaches, pulsing up to an eighth
    // larger.
    float markTop = -1e9f;
    for (const sample::PartEntry& part : mark->second.parts)
    {
        if (part.kind == sample::PartKind::Image || part.kind == sample::PartKind::Text)
        {
            const float half =
                0.5f * (part.kind == sample::PartKind::Text ? part.boxHeight : part.height);
            markTop = std::max(markTop, RestHeight(mark->second, part) + 1.125f * half);
        }
    }
    const struct
    {
        const char* entity;
        const char* puppet;
        int32_t name;
    } stores[] = {
        {sample::SmithPath(), "DATA:Puppets\\Props\\Smith.puppet", sample::kSmithNameText},
        {sample::BrewerPath(), "DATA:Puppets\\Props\\Brewer.puppet", sample::kBrewerNameText},
    };
    for (const auto& store : stores)
    {
        SCOPED_TRACE(store.entity);
        const auto* target = dynamic_cast<const ContextTargetExtensionTemplate*>(
            SampleData::EntityTemplateOf(store.entity)
                ->GetExtensionTemplate(ExtensionType::ContextTarget));
        ASSERT_NE(target, nullptr);
        const float promptFoot = target->promptHeight + ContextTargetExtension::kPromptLift -
                                 ContextTargetExtension::kPromptBoxHeight;
        const float promptTop = promptFoot + ContextTargetExtension::kPromptSize;
        EXPECT_LT(StoreExtension::kIndicatorHeight + markTop, promptFoot);

        const auto stall = Puppets().find(store.puppet);
        ASSERT_NE(stall, Puppets().end());
        const auto& parts = stall->second.parts;
        const auto name = std::find_if(parts.begin(), parts.end(),
                                       [&](const sample::PartEntry& p)
                                       { return p.kind == sample::PartKind::Text && p.visible; });
        ASSERT_NE(name, parts.end()) << "the stall shows no name";
        EXPECT_EQ(name->textId, store.name);
        EXPECT_LE(promptTop, RestHeight(stall->second, *name) - 0.5f * name->boxHeight);
        const auto wares =
            std::find_if(parts.begin(), parts.end(),
                         [](const sample::PartEntry& p) { return p.name == "Wares"; });
        ASSERT_NE(wares, parts.end());
        EXPECT_LT(RestHeight(stall->second, *wares) + 0.5f * wares->height, promptFoot);
    }
}

// The playable-character record of the warrior of the data at `path`; null
// when the warrior or its record is missing.
const PlayableCharacterExtensionTemplate* PlayerRecordOf(const std::string& path)
{
    const EntityTemplate* loaded = SampleData::EntityTemplateOf(path);
    return loaded != nullptr ? static_cast<const PlayableCharacterExtensionTemplate*>(
                                   loaded->GetExtensionTemplate(ExtensionType::PlayableCharacter))
                             : nullptr;
}

// The texture of the data whose file is `id`; null when none is.
const sample::TextureEntry* TextureOfId(const std::vector<sample::TextureEntry>& textures,
                                        uint32_t id)
{
    const auto found = std::find_if(textures.begin(), textures.end(),
                                    [&](const sample::TextureEntry& entry)
                                    { return SampleData::IdOf(entry.path) == id; });
    return found != textures.end() ? &*found : nullptr;
}

// Each class's warrior stands on a ring of its own: a band of a strong
// colour, no two classes' alike, edged dark so that it reads on snow, sand
// and flagstones in any light, and clear inside, where the warrior's feet
// show; drawn square, it lies round on the floor. The game draws it
// untinted, so the picture's colours are what the player sees.
TEST_F(SampleTemplatesTest, EachClassStandsOnARingOfItsOwnColour)
{
    std::vector<std::array<int32_t, 3>> bands;
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        SCOPED_TRACE(fighter.entity.path);
        const PlayableCharacterExtensionTemplate* player = PlayerRecordOf(fighter.entity.path);
        ASSERT_NE(player, nullptr);
        EXPECT_FLOAT_EQ(player->MarkerHeight(), player->markerSize) << "not drawn square";
        const std::vector<sample::TextureEntry> textures = sample::Textures();
        const sample::TextureEntry* texture = TextureOfId(textures, player->markerSprite);
        ASSERT_NE(texture, nullptr) << "its marker is no picture of the data";
        const tools::RgbaImage ring = tools::PaintTexture(*texture);
        ASSERT_GT(ring.width, 16u);
        // From the middle out along the row through it.
        const uint32_t y = ring.height / 2;
        EXPECT_EQ(ring.At(ring.width / 2, y)[3], 0) << "not clear inside";
        const auto lightness = [](const uint8_t* c) { return (c[0] + c[1] + c[2]) / 3; };
        const auto strength = [](const uint8_t* c) {
            return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
        };
        const uint8_t* band = nullptr;
        const uint8_t* inner = nullptr;
        const uint8_t* outer = nullptr;
        for (uint32_t x = ring.width / 2; x < ring.width; ++x)
        {
            const uint8_t* c = ring.At(x, y);
            if (c[3] < 250)
            {
                continue;
            }
            inner = inner != nullptr ? inner : c;
            outer = c;
            band = band == nullptr || strength(c) > strength(band) ? c : band;
        }
        ASSERT_NE(band, nullptr) << "no ring";
        EXPECT_GE(strength(band), 150) << "the band's colour is weak";
        EXPECT_LT(lightness(inner), 60) << "not edged dark inside";
        EXPECT_LT(lightness(outer), 60) << "not edged dark outside";
        const std::array<int32_t, 3> colour = {band[0], band[1], band[2]};
        for (const std::array<int32_t, 3>& other : bands)
        {
            EXPECT_GE(std::abs(colour[0] - other[0]) + std::abs(colour[1] - other[1]) +
                          std::abs(colour[2] - other[2]),
                      100)
                << "two classes' rings alike";
        }
        bands.push_back(colour);
    }
    EXPECT_EQ(bands.size(), 4u);
}

// Each class's portrait (the HUD's, the stores') is a picture of its own,
// not one silhouette in four colours: of the places where one class's
// picture changes sharply in lightness (its outlines), at least one in
// twenty lies away from every outline of any other class's (one silhouette
// in four colours shares them all).
TEST_F(SampleTemplatesTest, EachClassHasAPortraitOfItsOwnShape)
{
    const std::vector<sample::TextureEntry> textures = sample::Textures();
    std::vector<std::vector<bool>> outlines;
    for (const sample::FighterEntry& fighter : sample::Fighters())
    {
        SCOPED_TRACE(fighter.entity.path);
        const PlayableCharacterExtensionTemplate* player = PlayerRecordOf(fighter.entity.path);
        ASSERT_NE(player, nullptr);
        const sample::TextureEntry* texture = TextureOfId(textures, player->resource);
        ASSERT_NE(texture, nullptr) << "its portrait is no picture of the data";
        const tools::RgbaImage image = tools::PaintTexture(*texture);
        ASSERT_EQ(image.width, 128u);
        ASSERT_EQ(image.height, 128u);
        const auto lightness = [&](uint32_t x, uint32_t y)
        {
            const uint8_t* c = image.At(x, y);
            return (0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]) * c[3] / 255.0f;
        };
        std::vector<bool> outline(size_t(image.width) * image.height, false);
        for (uint32_t y = 1; y + 1 < image.height; ++y)
        {
            for (uint32_t x = 1; x + 1 < image.width; ++x)
            {
                const float dx = lightness(x + 1, y) - lightness(x - 1, y);
                const float dy = lightness(x, y + 1) - lightness(x, y - 1);
                outline[size_t(y) * image.width + x] = std::sqrt(dx * dx + dy * dy) > 40.0f;
            }
        }
        outlines.push_back(std::move(outline));
    }
    ASSERT_EQ(outlines.size(), 4u);
    for (size_t a = 0; a < outlines.size(); ++a)
    {
        for (size_t b = a + 1; b < outlines.size(); ++b)
        {
            // The outline points of a that no outline of b lies near (within
            // two texels), against all of a's.
            int32_t alone = 0;
            int32_t all = 0;
            for (int32_t y = 2; y < 126; ++y)
            {
                for (int32_t x = 2; x < 126; ++x)
                {
                    if (!outlines[a][size_t(y) * 128 + size_t(x)])
                    {
                        continue;
                    }
                    ++all;
                    bool near = false;
                    for (int32_t oy = -2; oy <= 2 && !near; ++oy)
                    {
                        for (int32_t ox = -2; ox <= 2 && !near; ++ox)
                        {
                            near = outlines[b][size_t(y + oy) * 128 + size_t(x + ox)];
                        }
                    }
                    alone += near ? 0 : 1;
                }
            }
            ASSERT_GT(all, 0);
            EXPECT_GE(float(alone) / float(all), 0.05f)
                << "the portraits of classes " << a << " and " << b << " share their outlines";
        }
    }
}

// Every item the stores sell shows a picture of what it is: no plain shape
// standing in for it (a brown disc at the smith's), and a horn that flasks
// are drunk from looks like a horn, not a flask.
TEST_F(SampleTemplatesTest, EveryItemOnSaleShowsAPictureOfWhatItIs)
{
    std::map<std::string, sample::TexturePattern> patterns;
    for (const sample::TextureEntry& texture : sample::Textures())
    {
        patterns[texture.path] = texture.pattern;
    }
    // The pattern of the picture an item's icon puppet shows.
    const auto iconPattern = [&](const std::string& icon) -> sample::TexturePattern
    {
        const auto puppet = Puppets().find(icon);
        EXPECT_NE(puppet, Puppets().end()) << icon;
        if (puppet == Puppets().end())
        {
            return sample::TexturePattern::Solid;
        }
        for (const sample::PartEntry& part : puppet->second.parts)
        {
            if (part.kind == sample::PartKind::Image && part.visible)
            {
                const auto pattern = patterns.find(part.resource);
                EXPECT_NE(pattern, patterns.end()) << icon << ": " << part.resource;
                return pattern == patterns.end() ? sample::TexturePattern::Solid : pattern->second;
            }
        }
        ADD_FAILURE() << icon << " shows no picture";
        return sample::TexturePattern::Solid;
    };
    const auto isPlain = [](sample::TexturePattern pattern)
    {
        return pattern == sample::TexturePattern::Solid ||
               pattern == sample::TexturePattern::Disc || pattern == sample::TexturePattern::Bar;
    };
    for (const sample::EquipmentEntry& item : sample::Equipment())
    {
        if (item.record.storeFlag == 0)
        {
            continue;
        }
        SCOPED_TRACE(item.text.name);
        const sample::TexturePattern pattern = iconPattern(item.record.icon);
        EXPECT_FALSE(isPlain(pattern));
        const bool forFlasks = std::any_of(item.record.stats.begin(), item.record.stats.end(),
                                           [](const formats::StatModifierRecord& stat)
                                           { return stat.stat == sample::kStatFlaskHealth; });
        if (forFlasks)
        {
            EXPECT_EQ(pattern, sample::TexturePattern::Horn);
        }
    }
    for (const sample::ConsumableEntry& item : sample::Consumables())
    {
        if (item.record.storeFlag != 0)
        {
            SCOPED_TRACE(item.text.name);
            EXPECT_FALSE(isPlain(iconPattern(item.record.icon)));
        }
    }
}

// The voyage's links as the session follows them: home's door leads to the
// shore, its landing to the overworld map; the tutorial starts the voyage
// and opens, among the map's destinations, only ones the archive holds,
// with the titles the map shows: the shore; the shore ends the voyage.
TEST_F(SampleTemplatesTest, TheVoyageLinksHomeTheTutorialTheMapAndTheShore)
{
    GameTemplateLoader& loader = SampleData::Loader();
    auto destination = [&](const char* path)
    {
        return static_cast<const DestinationTemplate*>(
            loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(path)));
    };
    const DestinationTemplate* home = destination("DATA:Destinations\\Start.Destination");
    const DestinationTemplate* tutorial =
        destination("DATA:Destinations\\Start_Tutorial.Destination");
    const DestinationTemplate* shore = destination(sample::kShoreDestination);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(shore, nullptr);
    // Exit kinds: 1 ends the voyage; 2 starts it; 3 follows a door, else
    // the map.
    EXPECT_EQ(home->endAction, DestinationEndAction::SwitchOrMap);
    EXPECT_EQ(tutorial->endAction, DestinationEndAction::StartDestination);
    EXPECT_EQ(shore->endAction, 1);
    EXPECT_NE(shore->nameText, -1);
    const auto* door = static_cast<const SwitchDestinationExtensionTemplate*>(
        SampleData::EntityTemplateOf(sample::KeyDoorPath())
            ->GetExtensionTemplate(SwitchDestinationExtensionTemplate::kType));
    ASSERT_NE(door, nullptr);
    ASSERT_FALSE(door->destinations.empty());
    EXPECT_EQ(door->destinations[0].destinationId, shore->GetFilenameId());

    // What the map offers once the tutorial is done (the tutorial's
    // completion mask is what the players' progress then holds).
    std::map<int32_t, std::string> texts;
    for (const sample::StringEntry& text : sample::EnglishStrings())
    {
        texts[text.id] = text.text;
    }
    std::vector<const GameTemplate*> open;
    for (int32_t i = 0; i < OverworldMapState::kDestinationCount; ++i)
    {
        const OverworldMapState::MapDestination& entry = OverworldMapState::Destinations()[i];
        if (!OverworldMapState::IsAvailable(i, tutorial->progressBits))
        {
            continue;
        }
        SCOPED_TRACE(entry.file);
        const GameTemplate* loaded =
            loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(entry.file));
        EXPECT_NE(loaded, nullptr) << "the map offers a destination the archive lacks";
        EXPECT_FALSE(texts[entry.title].empty()) << "no title " << entry.title;
        open.push_back(loaded);
    }
    EXPECT_EQ(open, std::vector<const GameTemplate*>{shore});
}

} // namespace
