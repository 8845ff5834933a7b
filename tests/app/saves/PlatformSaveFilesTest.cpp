/*
 * Checks whole-file loading, saving and setting aside of save files against a real temporary
 * directory. Files are planted and inspected with the formats helpers on paths from SavePath,
 * while the Platform calls under test take names relative to the save folder, so the disk state is
 * judged separately from the returned status. The fixture creates the source registry and mounts
 * the directory before a test body runs, and tears the registry down afterwards. Tests that need
 * another mount replace the registry themselves.
 */
#include "app/saves/PlatformSaveFiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SaveStoreFixture.h"
#include "app/saves/SaveFolderSource.h"

namespace
{

class PlatformSaveFilesTest : public fjtest::SaveStoreFixture
{
};

TEST_F(PlatformSaveFilesTest, WholeFileLoadsReportTheirStatus)
{
    // Starts non-empty so that the emptiness check further down shows old content does not survive
    // the loads.
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/missing.dat", bytes), Platform::kLoadNotOpened);

    // An empty file does open, but it counts as a short load rather than a complete one, which
    // sets it apart from a missing file.
    ASSERT_TRUE(formats::WriteFile(SavePath("1/empty.dat"), {}));
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/empty.dat", bytes), Platform::kLoadShort);
    EXPECT_TRUE(bytes.empty());

    ASSERT_TRUE(formats::WriteFile(SavePath("1/full.dat"), {5, 6, 7}));
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/full.dat", bytes), Platform::kLoadComplete);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 6, 7}));
}

TEST_F(PlatformSaveFilesTest, SavesReplaceTheFileWholeAndCreateTheUsersFolder)
{
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "42/a.dat", {1, 2}), Platform::kSaveComplete);
    // The second content is shorter on purpose: writing {3} over {1, 2} in place without
    // truncating would leave {3, 2}.
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "42/a.dat", {3}), Platform::kSaveComplete);
    EXPECT_EQ(formats::ReadFile(SavePath("42/a.dat")), std::vector<uint8_t>{3});
    EXPECT_FALSE(formats::FileExists(SavePath("42/a.dat.tmp")));
    // Saving no bytes succeeds and creates the file, although loading an empty file reports
    // kLoadShort.
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "42/empty.dat", {}), Platform::kSaveComplete);
    EXPECT_TRUE(formats::FileExists(SavePath("42/empty.dat")));
}

TEST_F(PlatformSaveFilesTest, NamesThatLeaveTheSaveFolderAreRefused)
{
    // The last name enters a user's folder first and then climbs two levels, so looking only at
    // the start of a name would not catch it.
    for (const char* name : {"../outside.dat", "/abs.dat", "42/../../outside.dat"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Platform::SaveSaveFile({}, 0, name, {1}), Platform::kSaveNotOpened);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(Platform::LoadSaveFile({}, 0, name, bytes), Platform::kLoadNotOpened);
        EXPECT_FALSE(Platform::MoveSaveFileAside(name));
    }
}

TEST_F(PlatformSaveFilesTest, WithoutASaveFolderNothingIsReadOrWritten)
{
    // With no registry at all, each call must still report failure through its normal return
    // value.
    DestroyFileSourceRegistry();
    std::vector<uint8_t> bytes;
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/a.dat", bytes), Platform::kLoadNotOpened);
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "1/a.dat", {1}), Platform::kSaveNotOpened);
    EXPECT_FALSE(Platform::MoveSaveFileAside("1/a.dat"));
    CreateFileSourceRegistry();
    // A plain disk source can be read, but saves need the save folder.
    GetFileSourceRegistry()->Mount(Platform::kSaveGamePrefix,
                                   new HarddiskFileSource(m_prefs.Path()));
    ASSERT_TRUE(formats::WriteFile(SavePath("1/a.dat"), {4}));
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/a.dat", bytes), Platform::kLoadComplete);
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "1/a.dat", {1}), Platform::kSaveNotOpened);
    EXPECT_EQ(formats::ReadFile(SavePath("1/a.dat")), std::vector<uint8_t>{4});
}

TEST_F(PlatformSaveFilesTest, MovingAsideNeverReplacesAKeptCopy)
{
    // Round 1 takes the plain ".damaged" name, round 2 ".damaged.2" and round 3 ".damaged.3";
    // there is no ".damaged.1".
    for (uint8_t content = 1; content <= 3; ++content)
    {
        ASSERT_TRUE(formats::WriteFile(SavePath("7/p.save"), {content}));
        EXPECT_TRUE(Platform::MoveSaveFileAside("7/p.save"));
        EXPECT_FALSE(formats::FileExists(SavePath("7/p.save")));
    }
    EXPECT_EQ(formats::ReadFile(SavePath("7/p.save.damaged")), std::vector<uint8_t>{1});
    EXPECT_EQ(formats::ReadFile(SavePath("7/p.save.damaged.2")), std::vector<uint8_t>{2});
    EXPECT_EQ(formats::ReadFile(SavePath("7/p.save.damaged.3")), std::vector<uint8_t>{3});

    // A freed name is used again before a new number.
    std::remove(SavePath("7/p.save.damaged").c_str());
    // Copies 2 and 3 still exist, so content 4 lands in the freed plain name. The suffix therefore
    // does not tell the age of a copy.
    ASSERT_TRUE(formats::WriteFile(SavePath("7/p.save"), {4}));
    EXPECT_TRUE(Platform::MoveSaveFileAside("7/p.save"));
    EXPECT_EQ(formats::ReadFile(SavePath("7/p.save.damaged")), std::vector<uint8_t>{4});

    EXPECT_FALSE(Platform::MoveSaveFileAside("7/none.save"));
    EXPECT_FALSE(formats::FileExists(SavePath("7/none.save.damaged")));
}

TEST_F(PlatformSaveFilesTest, WithEveryKeptNameTakenTheDamagedFileStaysPut)
{
    ASSERT_TRUE(formats::WriteFile(SavePath("7/p.save.damaged"), {0}));
    // Counting starts at 2 because the unnumbered name is the first copy, which makes
    // kMaxDamagedCopies taken names in total.
    for (int copy = 2; copy <= Platform::kMaxDamagedCopies; ++copy)
    {
        ASSERT_TRUE(formats::WriteFile(SavePath("7/p.save.damaged." + std::to_string(copy)), {0}));
    }
    ASSERT_TRUE(formats::WriteFile(SavePath("7/p.save"), {9}));
    // The move fails instead of overwriting: the 9 stays under its own name, and the first and
    // last copies keep their 0.
    EXPECT_FALSE(Platform::MoveSaveFileAside("7/p.save"));
    EXPECT_EQ(formats::ReadFile(SavePath("7/p.save")), std::vector<uint8_t>{9});
    EXPECT_EQ(formats::ReadFile(SavePath("7/p.save.damaged")), std::vector<uint8_t>{0});
    const std::string last = "7/p.save.damaged." + std::to_string(Platform::kMaxDamagedCopies);
    EXPECT_EQ(formats::ReadFile(SavePath(last)), std::vector<uint8_t>{0});
}

TEST_F(PlatformSaveFilesTest, FilesAboveTheSizeCapAreNeitherReadNorWritten)
{
    // Sparse files: the sizes are real, the disk space is not.
    const auto cap = static_cast<uintmax_t>(Platform::kMaxSaveFileSize);
    // The file must exist before resize_file can extend it.
    ASSERT_TRUE(formats::WriteFile(SavePath("1/at.dat"), {}));
    std::filesystem::resize_file(SavePath("1/at.dat"), cap);
    ASSERT_TRUE(formats::WriteFile(SavePath("1/over.dat"), {}));
    std::filesystem::resize_file(SavePath("1/over.dat"), cap + 1);

    std::vector<uint8_t> bytes;
    // The cap is inclusive: exactly cap bytes load, and one more is refused.
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/at.dat", bytes), Platform::kLoadComplete);
    EXPECT_EQ(bytes.size(), cap);
    // Refused as a read error, before a byte of it is held in memory.
    EXPECT_EQ(Platform::LoadSaveFile({}, 0, "1/over.dat", bytes), Platform::kLoadShort);
    EXPECT_TRUE(bytes.empty());
    // Equality needs the earlier load to have sized the buffer exactly and the refused one to
    // clear it without releasing or growing it. Reading in growing chunks could break this check
    // even with correct contents.
    EXPECT_EQ(bytes.capacity(), cap); // what the earlier read left, nothing more

    ASSERT_TRUE(formats::WriteFile(SavePath("1/kept.dat"), {7}));
    // The oversized save is refused before the existing file changes, so {7} survives and no
    // temporary file remains.
    EXPECT_EQ(Platform::SaveSaveFile({}, 0, "1/kept.dat", std::vector<uint8_t>(cap + 1)),
              Platform::kSaveNotOpened);
    EXPECT_EQ(formats::ReadFile(SavePath("1/kept.dat")), std::vector<uint8_t>{7});
    EXPECT_FALSE(formats::FileExists(SavePath("1/kept.dat.tmp")));
}

} // namespace
