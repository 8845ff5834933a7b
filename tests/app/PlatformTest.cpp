/*
 * Checks how whole save files are loaded, saved and set aside, using real files in a temporary
 * folder. Names are relative to the save folder, and the results are compared with what is on
 * disk, not only with the returned status. The fixture mounts the folder before a test and
 * destroys the registry after it, so the test that takes the registry down creates another before
 * it ends.
 */
#include "app/Platform.h"

#include "SaveStoreFixture.h"
#include "app/SaveFolderSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class PlatformTest : public fjtest::SaveStoreFixture
{
};

TEST_F(PlatformTest, WholeFileLoadsReportTheirStatus)
{
    // The buffer starts with one byte so that the empty-file load below can show that old contents
    // are cleared.
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/missing.dat", bytes), Platform::kLoadNotOpened);

    ASSERT_TRUE(fjtest::WriteFile(SavePath("1/empty.dat"), {}));
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/empty.dat", bytes), Platform::kLoadShort);
    EXPECT_TRUE(bytes.empty());

    ASSERT_TRUE(fjtest::WriteFile(SavePath("1/full.dat"), {5, 6, 7}));
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/full.dat", bytes), Platform::kLoadComplete);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 6, 7}));
}

TEST_F(PlatformTest, SavesReplaceTheFileWholeAndCreateTheUsersFolder)
{
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "42/a.dat", {1, 2}), Platform::kSaveComplete);
    // The second save is shorter on purpose: overwriting {1, 2} in place without truncating would
    // leave {3, 2}.
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "42/a.dat", {3}), Platform::kSaveComplete);
    EXPECT_EQ(fjtest::ReadFile(SavePath("42/a.dat")), std::vector<uint8_t>{3});
    EXPECT_FALSE(fjtest::FileExists(SavePath("42/a.dat.tmp")));
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "42/empty.dat", {}), Platform::kSaveComplete);
    EXPECT_TRUE(fjtest::FileExists(SavePath("42/empty.dat")));
}

TEST_F(PlatformTest, NamesThatLeaveTheSaveFolderAreRefused)
{
    // The last name starts inside a user's folder, but its two parent steps cancel 42 and then
    // leave the save folder, so looking only at the start of a name would not catch it.
    for (const char* name : {"../outside.dat", "/abs.dat", "42/../../outside.dat"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Platform::SaveSaveFile({}, 0, name, {1}), Platform::kSaveNotOpened);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(Platform::LoadSaveFile({}, 0, name, bytes), Platform::kLoadNotOpened);
        EXPECT_FALSE(Platform::MoveSaveFileAside(name));
    }
}

TEST_F(PlatformTest, WithoutASaveFolderNothingIsReadOrWritten)
{
    DestroyFileSourceRegistry();
    std::vector<uint8_t> bytes;
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/a.dat", bytes), Platform::kLoadNotOpened);
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "1/a.dat", {1}), Platform::kSaveNotOpened);
    EXPECT_FALSE(Platform::MoveSaveFileAside("1/a.dat"));
    CreateFileSourceRegistry();
    // A plain disk source can be read, but saves need the save folder.
    GetFileSourceRegistry()->Mount(Platform::kSaveGamePrefix,
                                   new HarddiskFileSource(m_prefs.Path()));
    ASSERT_TRUE(fjtest::WriteFile(SavePath("1/a.dat"), {4}));
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/a.dat", bytes), Platform::kLoadComplete);
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "1/a.dat", {1}), Platform::kSaveNotOpened);
    EXPECT_EQ(fjtest::ReadFile(SavePath("1/a.dat")), std::vector<uint8_t>{4});
}

TEST_F(PlatformTest, MovingAsideReplacesAnOlderDamagedCopy)
{
    ASSERT_TRUE(fjtest::WriteFile(SavePath("7/p.save"), {1}));
    EXPECT_TRUE(Platform::MoveSaveFileAside("7/p.save"));
    // The first copy already sits at 7/p.save.damaged, so this move has to replace it; finding {2}
    // there shows that the newer copy won.
    ASSERT_TRUE(fjtest::WriteFile(SavePath("7/p.save"), {2}));
    EXPECT_TRUE(Platform::MoveSaveFileAside("7/p.save"));
    EXPECT_FALSE(fjtest::FileExists(SavePath("7/p.save")));
    EXPECT_EQ(fjtest::ReadFile(SavePath("7/p.save.damaged")), std::vector<uint8_t>{2});
    EXPECT_FALSE(Platform::MoveSaveFileAside("7/none.save"));
}

} // namespace
