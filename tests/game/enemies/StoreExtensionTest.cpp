// Stores: a use opens the pane of the store's kind for that player with the
// right arguments; a store without a context target is not usable; the
// new-items puppet follows the test only on frames divisible by 30, never for
// the achievements store or an empty indicator path.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

// Spawns stores from records of kinds 0 to 4 and reads the results from two places: the object
// listener for opened panes, and the command buffer for indicator puppets. The constructor
// registers every template before loading the kit, so each test only opens a simulation and spawns
// from the stored paths. Two extra templates cover a store with an empty indicator path and one
// without a context target. The indicator test depends on the frame counter, so it first steps to
// a known remainder of 30.
class StoreTest : public ::testing::Test
{
protected:
    StoreTest()
    {
        // Templates are added in order of kind, so paths[kind] is the store of that kind; the
        // tests index it that way.
        for (uint8_t kind = 0; kind <= 4; ++kind)
        {
            formats::StoreRecord store;
            store.kind = kind;
            store.indicatorPuppet = "DATA:Puppets\\UI\\New.puppet";
            paths.push_back(
                kit.AddObject("Store" + std::to_string(kind),
                              {ObjectKit::Target(), {109, formats::BuildStoreRecord(store)}}));
        }
        formats::StoreRecord bare;
        bare.indicatorPuppet = "";
        noIndicator = kit.AddObject("BareStore",
                                    {ObjectKit::Target(), {109, formats::BuildStoreRecord(bare)}});
        // This record keeps its defaults; what sets the store apart is that its extension list
        // lacks ObjectKit::Target.
        formats::StoreRecord plain;
        untargeted = kit.AddObject("UntargetedStore", {{109, formats::BuildStoreRecord(plain)}});
        kit.Load();
    }

    // Filters the puppet spawns by the indicator's file id, because other puppets can be spawned
    // into the same buffer.
    std::vector<RecordedCommand> Indicators(const ObjectSimulation& sim) const
    {
        std::vector<RecordedCommand> out;
        for (const RecordedCommand& command : sim.buffer.Named("SpawnPuppetMessage"))
        {
            if (command.resource == FileIdOfPath("DATA:Puppets\\UI\\New.puppet"))
            {
                out.push_back(command);
            }
        }
        return out;
    }

    ObjectKit kit;
    std::vector<std::string> paths;
    std::string noIndicator;
    std::string untargeted;
};

TEST_F(StoreTest, AUseOpensThePaneOfTheStoresKindForThatPlayer)
{
    struct Case
    {
        int32_t kind;
        const char* pane;
        bool passesTemplate;
    };
    // Kinds 0 and 2 hand their own store template to the listener, the others pass null. Kind 4
    // has no pane, so using it must open nothing.
    const Case cases[] = {{0, "Equipment", true},
                          {1, "Upgrades", false},
                          {2, "Consumables", true},
                          {3, "Achievements", false},
                          {4, nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ObjectSimulation sim(kit);
        Entity* store =
            sim.SpawnObject(paths[static_cast<size_t>(c.kind)], Vector3(24.0f, 0.0f, 0.0f));
        // The target is enabled for kind 4 too, so its missing pane does not come from a disabled
        // target.
        EXPECT_TRUE(TargetOf(store)->enabled);
        ObjectSimulation::Use(*store, 77);
        sim.Step();
        if (c.pane == nullptr)
        {
            EXPECT_TRUE(sim.objects.stores.empty());
            continue;
        }
        ASSERT_EQ(sim.objects.stores.size(), 1u);
        const ObjectListener::StoreOpened& opened = sim.objects.stores[0];
        EXPECT_EQ(opened.pane, c.pane);
        EXPECT_EQ(opened.player, 77);
        EXPECT_EQ(opened.store, store->GetId());
        EXPECT_EQ(opened.storeTemplate,
                  c.passesTemplate ? store->GetTemplate()->GetExtensionTemplate(109) : nullptr);
    }
}

TEST_F(StoreTest, AStoreWithoutAContextTargetCannotBeUsed)
{
    ObjectSimulation sim(kit);
    Entity* store = sim.SpawnObject(untargeted, Vector3(24.0f, 0.0f, 0.0f));
    ASSERT_NE(store, nullptr);
    ObjectSimulation::Use(*store, 5);
    sim.Step(2);
    EXPECT_TRUE(sim.objects.stores.empty());
}

TEST_F(StoreTest, TheIndicatorFollowsTheTestOnEveryThirtiethFrameOnly)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity* equipment = sim.SpawnObject(paths[0], Vector3(24.0f, 0.0f, 0.0f));
    Entity* upgrades = sim.SpawnObject(paths[1], Vector3(26.0f, 0.0f, 0.0f));
    sim.SpawnObject(paths[3], Vector3(28.0f, 0.0f, 0.0f));
    sim.SpawnObject(noIndicator, Vector3(30.0f, 0.0f, 0.0f));
    // The listener reports new items for this player from here on; the buffer is cleared next so
    // that only later commands count.
    sim.objects.newItemPlayers.insert(player.GetId());
    sim.buffer.Clear();
    // Until the next multiple of 30 nothing shows.
    while (sim->GetFrame() % 30 != 29)
    {
        // The loop stops at remainder 29. Starting from frame 5, for example, it steps to 29 and
        // the single step after it lands on 30.
        sim.Step();
        EXPECT_TRUE(Indicators(sim).empty());
    }
    sim.Step();
    ASSERT_EQ(sim->GetFrame() % 30, 0u);
    // The equipment and upgrade stores show it; achievements and the store
    // without a puppet never do.
    const auto shown = Indicators(sim);
    ASSERT_EQ(shown.size(), 2u);
    // Element 14 of the matrix is the z translation: the puppet hangs 2 above the store's
    // position.
    EXPECT_NEAR(shown[0].transform.m[14], equipment->GetPosition().z + 2.0f, 0.01f);
    EXPECT_FLOAT_EQ(shown[0].values[0], 0.5f);
    EXPECT_EQ(sim.buffer.Count("SetPuppetAnimationMessage") >= 2, true);
    // The store keeps the id of the puppet it spawned. Spawns come in the order the stores were
    // created, so equipment is first and upgrades second.
    EXPECT_EQ(ExtensionOf<StoreExtension>(upgrades)->GetIndicator(), shown[1].id);

    // The news are seen: they go 30 frames later, not before.
    sim.objects.newItemPlayers.clear();
    sim.buffer.Clear();
    // The frame is a multiple of 30 here, so 29 steps end just short of the next test and both
    // puppets must still stand.
    sim.Step(29);
    EXPECT_EQ(sim.buffer.Count("RemovePuppetMessage"), 0);
    sim.Step();
    EXPECT_EQ(sim.buffer.Count("RemovePuppetMessage"), 2);
    // Removing the puppet also resets the stored id to the empty one.
    EXPECT_EQ(ExtensionOf<StoreExtension>(equipment)->GetIndicator(), ObjectId());
}

} // namespace
