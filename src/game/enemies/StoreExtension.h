#pragma once
// A store (extension type 109): using it opens one of the player's store
// panes through the listener (equipment, upgrades, consumables or
// achievements), on the machine where that player is local. The store keeps
// no stock. A new-items puppet shows above it while at least one player has
// something new there, checked every 30th frame on every peer.
//
// Record after the extension-template header: version byte (8 only; any
// other keeps the defaults), int32 equipment count and that many paths
// (kind 7), int32 name string id, uint8 category count and that many uint8
// categories, int32 consumable count and that many paths (kind 11), uint8
// store kind, the indicator puppet path. Counts are checked against the
// bytes left; paths that do not resolve are left out. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"

class ContextTargetExtension;
class GameTemplate;

class StoreExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 109;
    static constexpr int32_t kVersion = 8;

    enum Kind : int32_t
    {
        Equipment = 0,
        Upgrades = 1,
        Consumables = 2,
        Achievements = 3,
    };

    StoreExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    std::vector<const GameTemplate*> equipment;
    std::vector<int32_t> categories;
    std::vector<const GameTemplate*> consumables;
    int32_t nameStringId = -1;
    int32_t kind = Equipment;
    // 0 shows no indicator.
    uint32_t indicatorPuppet = 0;
};

class StoreExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = StoreExtensionTemplate::kType;
    // The indicator follows the new-items test on frames divisible by this.
    static constexpr uint32_t kIndicatorFrames = 30;
    // Where the new-items puppet stands, from the store's position (along,
    // depth, height).
    static constexpr float kIndicatorDepth = -0.2f;
    static constexpr float kIndicatorHeight = 2.0f;

    StoreExtension(Entity* entity, const StoreExtensionTemplate* storeTemplate);

    // Enables the context target for the whole level.
    void OnActivate() override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // An activation opens the pane of the store's kind for that player. A
    // store without a context target cannot be used.
    void HandleEvent(const EntityEvent& event) override;

    // Whether at least one player has something new here.
    bool HasNewItems() const;
    ObjectId GetIndicator() const { return m_indicator; }

private:
    const StoreExtensionTemplate* m_template;
    ContextTargetExtension* m_contextTarget = nullptr;
    ObjectId m_indicator;
};

ExtensionTemplateCreator GetStoreExtensionTemplateCreator();
