/*
 * Exercises the platform services on top of a running online hub, with a recording achievement
 * manager in place of the real one except in the last test. Players are created by input events or
 * by AddPlayer, and they share the saved entry of the hub's single user. Saving and loading finish
 * in the background, and their answers are collected by calling Update repeatedly. The hub has to
 * be started before the services are created and stopped after they are destroyed.
 */
#include "app/PlatformServices.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/PlayerSlotsInterface.h"
#include "platform/online/Hub.h"
#include "saves/SaveStoreFixture.h"

namespace
{
constexpr uint64_t kPlatformServicesUser = 555;

// Stands in for the session flow's player slots: each slot with a chosen
// character stores its progress record as a blob.
class FakePlayerSlots : public PlayerSlotsInterface
{
public:
    // Players of one user share an entry, so each slot needs a key of its own: input 0 writes to
    // 1000 and input 1 to 1001.
    static constexpr int32_t kProgressKey = 1000;

    explicit FakePlayerSlots(PlatformServices& services) : m_services(services) {}
    void SaveProgress() override
    {
        for (const auto& [inputId, record] : slots)
        {
            m_services.SetBlob(inputId, kProgressKey + inputId, record);
        }
    }
    std::map<int32_t, std::vector<uint8_t>> slots;

private:
    // Bound once at construction, so an instance must not be used after Create has replaced the
    // services.
    PlatformServices& m_services;
};

// Records what the services pass to the achievements.
class RecordingAchievements : public AchievementManager
{
public:
    void Update() override { ++updates; }
    void StoreStats() override { ++stores; }
    void AddUser(int32_t inputId) override { added.push_back(inputId); }
    void ReportProgress(int32_t, int32_t achievementId, const char*, const char*, int32_t value,
                        int32_t) override
    {
        // Packs both numbers into one, so achievement 3 with value 1 becomes 301. This stays
        // unambiguous for values from 0 to 99.
        reported.push_back(achievementId * 100 + value);
    }
    int updates = 0;
    int stores = 0;
    std::vector<int32_t> added;
    std::vector<int32_t> reported;
};

InputEvent Event(int32_t kind, int32_t inputId, int32_t button = ControllerButton::ButtonNone)
{
    return InputEvent(kind, inputId, button);
}

class PlatformServicesTest : public fjtest::SaveStoreFixture
{
protected:
    PlatformServicesTest()
    {
        online::Settings settings;
        settings.userId = kPlatformServicesUser;
        // The user id must be known before Create runs, because the stores take it into their file
        // names.
        online::Hub::Start(settings);
        Create();
    }
    ~PlatformServicesTest() override
    {
        // Members would otherwise be destroyed after this body, when the hub has already stopped.
        m_services.reset();
        online::Hub::Stop();
    }

    void Create()
    {
        auto achievements = std::make_unique<RecordingAchievements>();
        // The plain pointer is taken before ownership moves to the services. It is valid as long
        // as they live, and each call to Create replaces it.
        m_achievements = achievements.get();
        // On a second call the new services are built before the assignment destroys the old ones,
        // so both exist for a moment.
        m_services = std::make_unique<PlatformServices>(PlatformHandle{}, std::move(achievements));
    }

    // Updates until the stores have answered `count` times.
    std::vector<PlayerStoreResult> UpdateUntil(size_t count)
    {
        std::vector<PlayerStoreResult> all;
        std::vector<PlayerStoreResult> some;
        // The limit on attempts turns a missing answer into a short result instead of a hang,
        // which is why callers check the size first.
        for (int attempt = 0; attempt < 5000 && all.size() < count; ++attempt)
        {
            m_services->Update(some);
            // Appending the whole vector each round relies on Update replacing its contents rather
            // than adding to them.
            all.insert(all.end(), some.begin(), some.end());
            if (all.size() < count)
            {
                Thread::Sleep(1);
            }
        }
        return all;
    }

    std::unique_ptr<PlatformServices> m_services;
    RecordingAchievements* m_achievements = nullptr;
};

TEST_F(PlatformServicesTest, StoresAreNamedAfterTheLoggedOnUser)
{
    EXPECT_EQ(m_services->GetSettingsStore().GetFileName(), "555/settings.dat");
    EXPECT_EQ(m_services->GetProgressStore().GetFileName(), "555/progress.save");
}

TEST_F(PlatformServicesTest, TheFirstEventOfADeviceAddsItsPlayer)
{
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::ButtonPressed, 2, 3)));
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::DeviceAdded, 8)));
    // Even a removal from an unknown device adds its player, who then starts out disconnected. The
    // key event after it carries no input id and adds nobody.
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::DeviceRemoved, 0)));
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::KeyDown, kNoInputId)));
    EXPECT_EQ(m_services->GetInputIds(), (std::vector<int32_t>{2, 8, 0}));
    EXPECT_EQ(m_services->GetActiveUser(), 2);
    EXPECT_TRUE(m_services->IsPlayerConnected(8));
    EXPECT_FALSE(m_services->IsPlayerConnected(0));
    // A button press adds a player but does not mark the device as connected, unlike DeviceAdded
    // for 8.
    EXPECT_FALSE(m_services->IsPlayerConnected(2));
    EXPECT_EQ(m_services->GetUserId(8), kPlatformServicesUser);
    EXPECT_EQ(m_services->GetUserId(5), 0u);
    EXPECT_EQ(m_achievements->added, (std::vector<int32_t>{2, 8, 0}));
    // Three players carry this user id; the answer is the one that is both first in the list and
    // active.
    EXPECT_EQ(m_services->FindUser(kPlatformServicesUser), 2);
    EXPECT_EQ(m_services->FindUser(1), kNoInputId);

    // The lowest remaining InputID becomes active, not the next one added.
    m_services->RemovePlayer(2);
    EXPECT_EQ(m_services->GetActiveUser(), 0);
    EXPECT_EQ(m_services->GetInputIds(), (std::vector<int32_t>{8, 0}));
    m_services->OnPlatformEvent(PlatformEvent{PlatformEventType::UserSignedOut, 0});
    // The repeated sign-out finds no player 0 any more and must leave 8 in place.
    m_services->OnPlatformEvent(PlatformEvent{PlatformEventType::UserSignedOut, 0});
    EXPECT_EQ(m_services->GetActiveUser(), 8);
    m_services->OnPlatformEvent(PlatformEvent{PlatformEventType::UserSignedIn, 4});
    EXPECT_EQ(m_services->GetInputIds(), (std::vector<int32_t>{8, 4}));
}

TEST_F(PlatformServicesTest, ADialogOwnerKeepsOtherDevicesOut)
{
    m_services->AddPlayer(0);
    m_services->AddPlayer(1);
    m_services->SetDialogOwner(0);
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::ButtonPressed, 0, 3)));
    EXPECT_FALSE(m_services->FilterInputEvent(Event(InputEventType::ButtonPressed, 1, 3)));
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::KeyDown, kNoInputId)));
    // Device changes pass even when they come from a device that does not own the dialog; the
    // button press from the same device was held back.
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::DeviceAdded, 1)));
    EXPECT_FALSE(m_services->IsDialogOwnerLost(Event(InputEventType::DeviceRemoved, 1)));
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::DeviceRemoved, 0)));
    // Both conditions are needed: the event must be a removal and it must come from the owner.
    EXPECT_TRUE(m_services->IsDialogOwnerLost(Event(InputEventType::DeviceRemoved, 0)));
    EXPECT_FALSE(m_services->IsDialogOwnerLost(Event(InputEventType::ButtonPressed, 0)));
    m_services->RemovePlayer(0);
    // Removing the owner releases the dialog, otherwise the other devices would stay locked out.
    EXPECT_EQ(m_services->GetDialogOwner(), kNoInputId);
    EXPECT_TRUE(m_services->FilterInputEvent(Event(InputEventType::ButtonPressed, 1, 3)));
}

TEST_F(PlatformServicesTest, ButtonEventsResetIdlenessButSticksDoNot)
{
    m_services->AddPlayer(0);
    m_services->AddPlayer(1);
    std::vector<PlayerStoreResult> results;
    // Exactly kIdleUpdates updates are still not idle. The one further update below crosses the
    // limit for player 0, while the button repeat has restarted the count for player 1.
    for (int update = 0; update < LocalPlayer::kIdleUpdates; ++update)
    {
        m_services->Update(results);
    }
    EXPECT_FALSE(m_services->IsPlayerIdle(0));
    // A dropped event (another device owns the dialog) still counts.
    m_services->SetDialogOwner(0);
    EXPECT_FALSE(m_services->FilterInputEvent(Event(InputEventType::ButtonRepeat, 1, 3)));
    m_services->FilterInputEvent(InputEvent::Analog(0, 1.0f, 0, 0, 0, 0, 0, 0));
    m_services->Update(results);
    EXPECT_TRUE(m_services->IsPlayerIdle(0));
    EXPECT_FALSE(m_services->IsPlayerIdle(1));
    // An unknown player is reported as not idle.
    EXPECT_FALSE(m_services->IsPlayerIdle(7));
}

TEST_F(PlatformServicesTest, PlayersShareTheUsersEntry)
{
    m_services->AddPlayer(0);
    m_services->AddPlayer(8);
    m_services->SetInt(0, 42, 7);
    EXPECT_EQ(m_services->GetIntOr(8, 42, -1), 7);
    EXPECT_EQ(m_services->GetIntOr(3, 42, -1), -1); // no such player
    int32_t value = 5;
    EXPECT_FALSE(m_services->GetInt(3, 42, value));
    // A failed read overwrites the output with 0, so the earlier 5 does not survive.
    EXPECT_EQ(value, 0);
    m_services->SetInt(3, 43, 1); // user id 0 has no entry: nothing stored
    EXPECT_EQ(m_services->GetIntOr(0, 43, -1), -1);
    m_services->SetBlob(8, 1, {1, 2});
    std::vector<uint8_t> blob;
    EXPECT_TRUE(m_services->GetBlob(0, 1, blob));
    EXPECT_EQ(blob, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(m_services->HasUnsavedChanges());
}

TEST_F(PlatformServicesTest, ProgressSurvivesARestart)
{
    m_services->AddPlayer(0);
    m_services->AddPlayer(1);
    // Each store answers once for the shared user, reported for the active
    // player.
    const std::vector<PlayerStoreResult> loaded = UpdateUntil(2);
    // There are two stores and one shared user, so two players still lead to two answers, not
    // four.
    ASSERT_EQ(loaded.size(), 2u);
    for (const PlayerStoreResult& result : loaded)
    {
        EXPECT_EQ(result.status, KeyValueStore::kStatusNoFile);
        EXPECT_EQ(result.inputId, 0);
    }

    FakePlayerSlots slots(*m_services);
    slots.slots[0] = {1, 2, 3};
    slots.slots[1] = {4, 5};
    // Writes both records into the shared entry in memory; nothing goes to disk until SaveChanges.
    slots.SaveProgress();
    m_services->SetInt(0, 7, 1280);
    ASSERT_TRUE(m_services->HasUnsavedChanges());
    m_services->SaveChanges();
    // Saving also passes the request on to the achievement statistics.
    EXPECT_EQ(m_achievements->stores, 1);
    EXPECT_TRUE(m_services->IsSaving());
    const std::vector<PlayerStoreResult> saved = UpdateUntil(2);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].status, KeyValueStore::kStatusSaved);
    EXPECT_EQ(saved[1].status, KeyValueStore::kStatusSaved);
    EXPECT_FALSE(m_services->IsSaving());

    // The next run of the game.
    Create();
    // Joining as input 1 shows that the records belong to the user: the record written for input 0
    // is readable from here as well.
    m_services->AddPlayer(1);
    EXPECT_TRUE(m_services->IsLoading());
    const std::vector<PlayerStoreResult> reloaded = UpdateUntil(2);
    ASSERT_EQ(reloaded.size(), 2u);
    EXPECT_EQ(reloaded[0].status, KeyValueStore::kStatusLoaded);
    // Player 1 is now the active one, so the answers are reported under its id.
    EXPECT_EQ(reloaded[0].inputId, 1);
    std::vector<uint8_t> blob;
    EXPECT_TRUE(m_services->GetBlob(1, FakePlayerSlots::kProgressKey, blob));
    EXPECT_EQ(blob, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(m_services->GetBlob(1, FakePlayerSlots::kProgressKey + 1, blob));
    EXPECT_EQ(blob, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(m_services->GetIntOr(1, 7, 0), 1280);
    EXPECT_FALSE(m_services->HasPendingRequests());
}

TEST_F(PlatformServicesTest, AchievementsAreForwardedWithTheReportingFlag)
{
    m_services->RegisterAchievement(3, "ACH", nullptr, 2, 1, 2, 3, 4, 5);
    EXPECT_EQ(m_services->GetAchievementCount(), 1);
    m_services->SetAchievementProgress(0, 3, 1);
    m_services->SetAchievementReporting(false);
    // With reporting off the manager hears nothing of this value, but the services still count it:
    // 2 of 2 gives 100 percent.
    m_services->SetAchievementProgress(0, 3, 2);
    EXPECT_EQ(m_achievements->reported, std::vector<int32_t>{301});
    EXPECT_FLOAT_EQ(m_services->GetAchievementPercent(0, 3), 100.0f);
    int32_t id = 0, title = 0, locked = 0, unlocked = 0;
    uint32_t socket = 0, icon = 0;
    m_services->GetAchievementInfo(0, id, title, locked, unlocked, socket, icon);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(icon, 5u);
    std::vector<PlayerStoreResult> results;
    m_services->Update(results);
    EXPECT_EQ(m_achievements->updates, 1);
}

TEST(PlatformServicesOnlineTest, TheRealAchievementManagerServesTheHubsUser)
{
    online::Settings settings;
    settings.userId = 31;
    online::Hub::Start(settings);
    {
        // Without a manager passed in, the services bring their own. The inner block destroys them
        // before the hub stops.
        PlatformServices services(PlatformHandle{});
        services.RegisterAchievement(1, "ACH_A", nullptr, 1, 0, 0, 0, 0, 0);
        services.AddPlayer(0);
        services.SetAchievementProgress(0, 1, 1);
        std::vector<PlayerStoreResult> results;
        services.Update(results);
        // The achievement is read back from the hub after an update and a round of callbacks, so
        // the test covers the whole path.
        online::Hub::RunCallbacks();
        bool achieved = false;
        EXPECT_TRUE(online::Hub::Get()->GetStats().GetAchievement("ACH_A", achieved));
        EXPECT_TRUE(achieved);
        EXPECT_EQ(services.GetSettingsStore().GetFileName(), "31/settings.dat");
    }
    online::Hub::Stop();
}

} // namespace
