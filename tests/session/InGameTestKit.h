#pragma once
// What the tests of the level's overlays and the voyage's states share:
// templates read from records that the format writers build (as the
// template loader would read them from files), and a stand-in for the
// in-game state that owns the three overlays and steps them in its own
// update.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SessionTestKit.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "formats/EquipmentWriter.h"
#include "formats/ObjectWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CharacterRegistration.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "session/ingame/InGameOverlays.h"
#include "session/states/StateManagerNet.h"

namespace sessiontest
{

inline uint32_t PathId(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

// The extension templates that entity records in these tests carry.
inline void RegisterExtensions()
{
    static const bool registered = []
    {
        RegisterCharacterExtensions();
        RegisterEnemyExtensions();
        return true;
    }();
    (void)registered;
}

// Reads `bytes` into a new T of that file id and hands it to the loader.
template <class T> T* LoadRecord(TestLoader& loader, uint32_t id, const std::vector<uint8_t>& bytes)
{
    RegisterExtensions();
    auto loaded = std::make_unique<T>();
    loaded->SetFilenameId(id);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    loaded->Load(reader, loader);
    EXPECT_FALSE(reader.Failed()) << id;
    return static_cast<T*>(loader.Add(std::move(loaded)));
}

template <class T>
T* LoadRecord(TestLoader& loader, const std::string& path, const std::vector<uint8_t>& bytes)
{
    return LoadRecord<T>(loader, PathId(path), bytes);
}

// An item with the given text ids and icon.
inline EquipmentTemplate* LoadItem(TestLoader& loader, const std::string& path, int32_t name,
                                   int32_t award)
{
    formats::EquipmentRecord record;
    record.icon = "DATA:Puppets\\Items\\Sword.puppet";
    record.textIds = {name, 101, 102, 103, 104, award};
    return LoadRecord<EquipmentTemplate>(loader, path, formats::BuildEquipmentFile(record));
}

// What a treasure entity carries.
struct TreasureShape
{
    bool visuals = true;
    // Treasure info (type 107) with this value and show flag; or none.
    bool info = true;
    int32_t value = 5;
    bool showAward = true;
    int32_t name = -1;
    // A pickup (type 22) with this treasure value instead; 0: none.
    int32_t pickupValue = 0;
};

inline EntityTemplate* LoadTreasure(TestLoader& loader, const std::string& path,
                                    const TreasureShape& shape)
{
    formats::EntityRecord entity;
    if (shape.visuals)
    {
        formats::VisualsTemplateRecord visuals;
        visuals.puppet = "DATA:Puppets\\Items\\Treasure.puppet";
        entity.extensions.push_back(
            {ExtensionType::Visuals, formats::BuildVisualsTemplate(visuals)});
    }
    if (shape.info)
    {
        formats::TreasureInfoRecord info;
        info.value = shape.value;
        info.showInfo = shape.showAward;
        info.name = shape.name;
        entity.extensions.push_back({107, formats::BuildTreasureInfoRecord(info)});
    }
    if (shape.pickupValue != 0)
    {
        formats::PickupRecord pickup;
        pickup.treasureValue = shape.pickupValue;
        entity.extensions.push_back({22, formats::BuildPickupRecord(pickup)});
    }
    return LoadRecord<EntityTemplate>(loader, path, formats::BuildEntityFile(entity));
}

// Stands where the in-game state will: owns the overlays, enters, steps and
// exits them in their order, and records the animations they ask for.
class OverlayStage : public OnlineSubState, public OverlayHost
{
public:
    static constexpr int32_t kId = 50;

    explicit OverlayStage(OnlineState* owner)
        : OnlineSubState(owner), item(*owner, *this), boss(*owner, *this), treasure(*owner, *this)
    {
    }
    void OnEnter(PooledRenderBuffer& buffer) override
    {
        item.OnEnter(buffer);
        boss.OnEnter(buffer);
        treasure.OnEnter(buffer);
    }
    void OnExit(PooledRenderBuffer& buffer) override
    {
        item.OnExit(buffer);
        boss.OnExit(buffer);
        treasure.OnExit(buffer);
    }
    void Update(const RenderThreadEventList&, PooledRenderBuffer& buffer) override
    {
        item.Update(buffer);
        boss.Update(buffer);
        treasure.Update(buffer);
    }
    bool IsBusy() const override { return false; }
    bool AllowsInGameMenu() override { return false; }
    bool IsAnyOverlayShowing() const override
    {
        return item.IsShowing() || boss.IsShowing() || treasure.IsShowing();
    }
    bool IsBossIntroShowing() const override { return boss.IsShowing(); }
    void PlayEntityAnimation(int32_t entityId, uint32_t animation) override
    {
        played.emplace_back(entityId, animation);
    }

    AwardItemOverlay item;
    BossIntroOverlay boss;
    AwardTreasureOverlay treasure;
    std::vector<std::pair<int32_t, uint32_t>> played;
};

} // namespace sessiontest
