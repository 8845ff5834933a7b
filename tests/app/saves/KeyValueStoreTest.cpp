#include "app/saves/KeyValueStore.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "SaveStoreFixture.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "formats/SaveStoreWriter.h"

using formats::SaveStoreWriter;
using Statuses = std::vector<int32_t>;

namespace
{
constexpr uint64_t kUser = 76561;
const std::string kFile = "76561/settings.dat";

KeyValueData Decode(const std::vector<uint8_t>& file, int32_t& status)
{
    std::vector<uint8_t> bytes = file;
    KeyValueData data;
    status = KeyValueStore::DecodeFile(kFile, bytes, data);
    return data;
}

class KeyValueStoreTest : public fjtest::SaveStoreFixture
{
protected:
    // A store whose user has finished loading.
    std::unique_ptr<KeyValueStore> OpenLoaded(int32_t expectedStatus)
    {
        auto store = std::make_unique<KeyValueStore>(PlatformHandle{}, kFile);
        store->EnsureUserLoaded(kUser);
        EXPECT_EQ(StatusesOf(WaitForResults(*store, 1)), Statuses{expectedStatus});
        return store;
    }

    KeyValueData OnDisk()
    {
        int32_t status = 0;
        KeyValueData data = Decode(formats::ReadFile(SavePath(kFile)), status);
        EXPECT_EQ(status, KeyValueStore::kStatusLoaded);
        return data;
    }
};

// --- The file format -----------------------------------------------------------

TEST(KeyValueFileTest, WriterBuiltFilesDecodeAndStoreBuiltFilesMatchTheWriter)
{
    const std::vector<uint8_t> blob = {1, 2, 3, 250};
    SaveStoreWriter writer(kFile);
    writer.SetInt(-4, 9).SetInt(7, -1).SetBlob(3, blob).SetBlob(-2, {});
    int32_t status = 0;
    const KeyValueData data = Decode(writer.Build(), status);
    ASSERT_EQ(status, KeyValueStore::kStatusLoaded);
    EXPECT_EQ(data.ints, (std::map<int32_t, int32_t>{{-4, 9}, {7, -1}}));
    EXPECT_EQ(data.blobs.at(3), blob);
    EXPECT_TRUE(data.blobs.at(-2).empty());

    // The store writes the same body the writer builds.
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(KeyValueStore::EncodeFile(kFile, data, encoded));
    SaveStoreWriter::Scramble(kFile, encoded);
    const std::vector<uint8_t> body = writer.BuildBody();
    std::vector<uint8_t> inflated(body.size());
    uLongf length = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &length, encoded.data() + 4,
                         static_cast<uLong>(encoded.size() - 4)),
              Z_OK);
    EXPECT_EQ(inflated, body);
}

TEST(KeyValueFileTest, AnEmptyStoreIsThirteenBytesOfBody)
{
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(KeyValueStore::EncodeFile(kFile, KeyValueData(), encoded));
    SaveStoreWriter::Scramble(kFile, encoded);
    EXPECT_EQ(encoded[0], 13);
    EXPECT_EQ(encoded[1] | encoded[2] | encoded[3], 0);
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin() + 4, encoded.end()),
              formats::ZlibCompress(SaveStoreWriter(kFile).BuildBody()));
}

TEST(KeyValueFileTest, ABodyAboveTheCapIsNotWritten)
{
    // A file the reader would refuse is never written over a good one. The
    // body adds 13 bytes of counts and 8 of blob header to the blob: one
    // byte more than the cap.
    KeyValueData data;
    data.blobs[1].assign(KeyValueStore::kMaxBodySize - 20, 0);
    std::vector<uint8_t> encoded;
    EXPECT_FALSE(KeyValueStore::EncodeFile(kFile, data, encoded));
}

TEST(KeyValueFileTest, VersionZeroReadsLikeOneAndTwoIsRefused)
{
    int32_t status = 0;
    Decode(SaveStoreWriter(kFile).SetVersion(0).SetInt(1, 2).Build(), status);
    EXPECT_EQ(status, KeyValueStore::kStatusLoaded);
    Decode(SaveStoreWriter(kFile).SetVersion(2).Build(), status);
    EXPECT_EQ(status, KeyValueStore::kStatusLoadFailed);
}

TEST(KeyValueFileTest, DeclaredSizeMayBeFiftyTimesTheCompressedSizeButNoMore)
{
    // Pad the body with zeros until it is exactly 50 times its compressed
    // size; zeros after the last entry are ignored by the reader.
    size_t padding = 0;
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        SaveStoreWriter writer(kFile);
        writer.SetInt(1, 1).AppendToBody(std::vector<uint8_t>(padding, 0));
        const int64_t compressed = static_cast<int64_t>(writer.BuildUnscrambled().size()) - 4;
        const int64_t body = static_cast<int64_t>(writer.BuildBody().size());
        if (body != 50 * compressed)
        {
            // Zeros barely grow the stream: jump most of the way at once.
            padding += body < 50 * compressed ? static_cast<size_t>(50 * compressed - body) : 1;
            continue;
        }
        int32_t status = 0;
        Decode(writer.Build(), status);
        EXPECT_EQ(status, KeyValueStore::kStatusLoaded);
        writer.SetDeclaredSize(static_cast<int32_t>(body + 1));
        Decode(writer.Build(), status);
        EXPECT_EQ(status, KeyValueStore::kStatusLoadFailed);
        return;
    }
    FAIL() << "no padding gives a 50:1 body";
}

TEST(KeyValueFileTest, TheSizeCheckDoesNotWrapForLargeFiles)
{
    struct Case
    {
        int32_t declared;
        int32_t compressed;
        bool plausible;
    };
    const Case cases[] = {
        {13, 1, true},
        {50, 1, true},
        {51, 1, false},
        {12, 100, false},
        {-1, 100, false},
        {13, 0, false},
        // 50 times these sizes passes 2^32: a 32-bit product would wrap to 4
        // and refuse a good file, or to a small number and pass a bad one.
        {1000, 85899346, true},
        {2147483647, 42949673, false},
        {2147483647, 42949672, false},
        // No body is inflated beyond the cap, however large the file.
        {KeyValueStore::kMaxBodySize, KeyValueStore::kMaxBodySize / 50 + 1, true},
        {KeyValueStore::kMaxBodySize + 1, KeyValueStore::kMaxBodySize, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.declared << " from " << c.compressed);
        EXPECT_EQ(KeyValueStore::IsDeclaredSizePlausible(c.declared, c.compressed), c.plausible);
    }
}

// --- Values in memory ----------------------------------------------------------

TEST_F(KeyValueStoreTest, OnlyEffectiveChangesMarkTheStore)
{
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    int32_t value = 5;
    EXPECT_FALSE(store->GetInt(kUser, 1, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(store->GetInt(kUser + 1, 1, value));
    store->SetInt(kUser + 1, 1, 1); // no entry: nothing
    EXPECT_FALSE(store->HasUnsavedChanges());

    store->SetInt(kUser, 1, 10);
    store->SetBlob(kUser, 2, {});
    EXPECT_TRUE(store->HasUnsavedChanges());
    store->SaveChanges();
    EXPECT_FALSE(store->HasUnsavedChanges());
    store->SetInt(kUser, 1, 10);
    store->SetBlob(kUser, 2, {});
    EXPECT_FALSE(store->HasUnsavedChanges());
    store->SetBlob(kUser, 2, {0});
    EXPECT_TRUE(store->HasUnsavedChanges());
    std::vector<uint8_t> blob = {9};
    EXPECT_TRUE(store->GetBlob(kUser, 2, blob));
    EXPECT_EQ(blob, std::vector<uint8_t>{0});
    EXPECT_FALSE(store->GetBlob(kUser, 3, blob));
    EXPECT_TRUE(blob.empty());
}

TEST_F(KeyValueStoreTest, ASecondEnsureQueuesNoSecondLoad)
{
    KeyValueStore store(PlatformHandle{}, kFile);
    store.EnsureUserLoaded(kUser);
    store.EnsureUserLoaded(kUser);
    EXPECT_EQ(Settle(store), Statuses{KeyValueStore::kStatusNoFile});
    EXPECT_FALSE(store.IsLoading());
}

// --- Saving and loading --------------------------------------------------------

TEST_F(KeyValueStoreTest, ValuesSurviveARestart)
{
    {
        auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
        store->SetInt(kUser, 100, 1920);
        store->SetInt(kUser, -3, -7);
        store->SetBlob(kUser, 5, {4, 5, 6});
        store->SaveChanges();
        EXPECT_TRUE(store->IsSaving());
        EXPECT_EQ(StatusesOf(WaitForResults(*store, 1)), Statuses{KeyValueStore::kStatusSaved});
        EXPECT_FALSE(store->IsSaving());
    }
    EXPECT_FALSE(formats::FileExists(SavePath(kFile + ".tmp")));
    auto store = OpenLoaded(KeyValueStore::kStatusLoaded);
    int32_t value = 0;
    EXPECT_TRUE(store->GetInt(kUser, 100, value));
    EXPECT_EQ(value, 1920);
    EXPECT_TRUE(store->GetInt(kUser, -3, value));
    EXPECT_EQ(value, -7);
    std::vector<uint8_t> blob;
    EXPECT_TRUE(store->GetBlob(kUser, 5, blob));
    EXPECT_EQ(blob, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_FALSE(store->HasUnsavedChanges());
}

TEST_F(KeyValueStoreTest, DamagedFilesFailToLoadAndAreKeptAside)
{
    const SaveStoreWriter good = SaveStoreWriter(kFile).SetInt(1, 100).SetBlob(2, {7, 7, 7});
    std::vector<uint8_t> brokenStream = good.BuildUnscrambled();
    for (size_t i = 6; i < brokenStream.size(); ++i)
    {
        brokenStream[i] ^= 0x5A;
    }
    SaveStoreWriter::Scramble(kFile, brokenStream);

    // Each failure names the file and why in every log, not only a verbose
    // one.
    ResetLogForTesting();
    OpenLogFile(m_prefs.File("Log.txt").c_str(), kLogAlways, kLogAll);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "is empty or could not be read whole"},
        {"shorter than the size field", formats::Truncated(good.Build(), 3), "cannot be a save"},
        {"truncated stream", formats::Truncated(good.Build(), 12), "declared body size"},
        {"damaged stream", brokenStream, "CRC failed!"},
        {"bad checksum", SaveStoreWriter(good).SetCrc(0x12345678).Build(), "CRC failed!"},
        {"wrong scrambler", SaveStoreWriter(good).SetScramblerName("other.dat").Build(),
         "declared body size"},
        {"declared size huge", SaveStoreWriter(good).SetDeclaredSize(0x7FFFFFFF).Build(),
         "above the"},
        {"declared size negative", SaveStoreWriter(good).SetDeclaredSize(-1).Build(),
         "is impossible"},
        {"declared size below a body", SaveStoreWriter(good).SetDeclaredSize(4).Build(),
         "is impossible"},
        {"declared size too large for the stream",
         SaveStoreWriter(good).SetDeclaredSize(5000).Build(), "Reading very large"},
        {"declared size short of the body", SaveStoreWriter(good).SetDeclaredSize(20).Build(),
         "Unable to decompress"},
        {"integer count inflated", SaveStoreWriter(good).SetIntCount(0x20000000).Build(),
         "the stored entries are damaged"},
        {"blob count inflated", SaveStoreWriter(good).SetBlobCount(0xFFFFFFFF).Build(),
         "the stored entries are damaged"},
        {"blob length inflated", SaveStoreWriter(good).SetBlobLength(0x40000000).Build(),
         "the stored entries are damaged"},
        {"newer version", SaveStoreWriter(good).SetVersion(7).Build(),
         "was written by a newer version of the game (store version 7)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove(SavePath(kFile + ".damaged").c_str());
        ASSERT_TRUE(formats::WriteFile(SavePath(kFile), c.file));
        const int firstLine = GetLogLineCount();

        auto store = OpenLoaded(KeyValueStore::kStatusLoadFailed);
        int32_t value = -1;
        EXPECT_FALSE(store->GetInt(kUser, 1, value));
        std::vector<std::string> lines;
        GetLogLines(GetLogLineCount(), GetLogLineCount() - firstLine, lines);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.find(kFile) != std::string::npos &&
                                           line.find(c.reason) != std::string::npos;
                                }))
            << ::testing::PrintToString(lines);
        // The original is kept aside, and the first save cannot destroy it.
        EXPECT_FALSE(formats::FileExists(SavePath(kFile)));
        EXPECT_EQ(formats::ReadFile(SavePath(kFile + ".damaged")), c.file);
        store->SetInt(kUser, 9, 9);
        store->SaveChanges();
        EXPECT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaved});
        EXPECT_EQ(formats::ReadFile(SavePath(kFile + ".damaged")), c.file);
        EXPECT_EQ(OnDisk().ints, (std::map<int32_t, int32_t>{{9, 9}}));
    }
    ResetLogForTesting();
}

TEST_F(KeyValueStoreTest, EveryDamagedFileIsKeptUnderItsOwnName)
{
    // The player's file is damaged twice before anything repairs it: both
    // originals must survive, the first is not replaced by the second.
    const std::vector<uint8_t> first = SaveStoreWriter(kFile).SetInt(1, 1).SetCrc(1).Build();
    const std::vector<uint8_t> second = SaveStoreWriter(kFile).SetInt(1, 2).SetCrc(2).Build();
    const std::vector<uint8_t> third = {1, 2, 3};
    for (const std::vector<uint8_t>* file : {&first, &second, &third})
    {
        ASSERT_TRUE(formats::WriteFile(SavePath(kFile), *file));
        OpenLoaded(KeyValueStore::kStatusLoadFailed);
    }
    EXPECT_EQ(formats::ReadFile(SavePath(kFile + ".damaged")), first);
    EXPECT_EQ(formats::ReadFile(SavePath(kFile + ".damaged.2")), second);
    EXPECT_EQ(formats::ReadFile(SavePath(kFile + ".damaged.3")), third);
}

TEST_F(KeyValueStoreTest, AnOversizedFileFailsToLoadWithoutBeingRead)
{
    // Sparse: the size is real, the disk space is not.
    ASSERT_TRUE(formats::WriteFile(SavePath(kFile), {}));
    std::filesystem::resize_file(SavePath(kFile),
                                 static_cast<uintmax_t>(Platform::kMaxSaveFileSize) + 1);
    auto store = OpenLoaded(KeyValueStore::kStatusLoadFailed);
    EXPECT_EQ(std::filesystem::file_size(SavePath(kFile + ".damaged")),
              static_cast<uintmax_t>(Platform::kMaxSaveFileSize) + 1);
    // The player carries on with an empty entry, which saves normally.
    store->SetInt(kUser, 1, 1);
    store->SaveChanges();
    EXPECT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaved});
}

TEST_F(KeyValueStoreTest, ASaveInterruptedBeforeTheRenameLeavesTheOldFile)
{
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    store->SetInt(kUser, 1, 1);
    store->SaveChanges();
    ASSERT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaved});
    const std::vector<uint8_t> before = formats::ReadFile(SavePath(kFile));

    Platform::InterruptSavesForTesting(true);
    store->SetInt(kUser, 1, 2);
    store->SaveChanges();
    EXPECT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaveFailed});
    EXPECT_TRUE(store->HasUnsavedChanges()); // a failed save is changed again
    EXPECT_TRUE(formats::FileExists(SavePath(kFile + ".tmp")));
    EXPECT_EQ(formats::ReadFile(SavePath(kFile)), before);
    Platform::InterruptSavesForTesting(false);
    store.reset();

    // After the "crash": the old contents load, and the next save replaces
    // the leftover temporary file.
    store = OpenLoaded(KeyValueStore::kStatusLoaded);
    int32_t value = 0;
    EXPECT_TRUE(store->GetInt(kUser, 1, value));
    EXPECT_EQ(value, 1);
    store->SetInt(kUser, 1, 3);
    store->SaveChanges();
    EXPECT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaved});
    EXPECT_EQ(OnDisk().ints.at(1), 3);
}

TEST_F(KeyValueStoreTest, ASaveQueuedBehindAnotherKeepsTheNewestContents)
{
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    {
        // With the disk held, the first save cannot finish while the later
        // ones are queued behind it.
        std::lock_guard<std::mutex> hold(Platform::GetSaveFileMutex());
        for (int32_t value = 1; value <= 3; ++value)
        {
            store->SetInt(kUser, 1, value);
            store->SaveChanges();
            EXPECT_FALSE(store->HasUnsavedChanges());
        }
    }
    const Statuses statuses = Settle(*store);
    EXPECT_GE(statuses.size(), 1u);
    EXPECT_LE(statuses.size(), 2u);
    for (int32_t status : statuses)
    {
        EXPECT_EQ(status, KeyValueStore::kStatusSaved);
    }
    EXPECT_EQ(OnDisk().ints.at(1), 3);
}

TEST_F(KeyValueStoreTest, NoSaveIsQueuedWhileTheUsersLoadIsRunningOrUncollected)
{
    // A save queued before the load's result is applied would write the
    // almost empty entry over the file the load is reading.
    enum class LoadState
    {
        Running,
        FinishedNotCollected,
    };
    for (LoadState state : {LoadState::Running, LoadState::FinishedNotCollected})
    {
        SCOPED_TRACE(state == LoadState::Running ? "running" : "finished, not collected");
        ASSERT_TRUE(
            formats::WriteFile(SavePath(kFile), SaveStoreWriter(kFile).SetInt(1, 100).Build()));
        fjtest::DiskGate& gate = MountGate();
        KeyValueStore store(PlatformHandle{}, kFile);
        if (state == LoadState::Running)
        {
            gate.Arm(fjtest::DiskGate::Direction::Read);
        }
        store.EnsureUserLoaded(kUser);
        if (state == LoadState::Running)
        {
            // The worker has taken the load off the queue: only the store's
            // own bookkeeping still knows it is outstanding.
            ASSERT_TRUE(gate.WaitUntilHeld());
        }
        else
        {
            for (int attempt = 0; attempt < 5000 && store.HasPendingRequests(); ++attempt)
            {
                Thread::Sleep(1);
            }
            ASSERT_FALSE(store.HasPendingRequests());
            EXPECT_TRUE(store.IsLoading());
        }
        store.SetInt(kUser, 2, 5);
        store.SaveChanges();
        EXPECT_FALSE(store.IsSaving());
        EXPECT_TRUE(store.HasUnsavedChanges());
        gate.Release();

        EXPECT_EQ(Settle(store), Statuses{KeyValueStore::kStatusLoaded});
        EXPECT_EQ(OnDisk().ints, (std::map<int32_t, int32_t>{{1, 100}}));
        // The load replaced the early value wholesale, as loads do.
        int32_t value = 0;
        EXPECT_TRUE(store.GetInt(kUser, 1, value));
        EXPECT_FALSE(store.GetInt(kUser, 2, value));
        EXPECT_FALSE(store.HasUnsavedChanges());

        // Once the load is collected, saving works again.
        store.SetInt(kUser, 3, 3);
        store.SaveChanges();
        EXPECT_EQ(Settle(store), Statuses{KeyValueStore::kStatusSaved});
        EXPECT_EQ(OnDisk().ints, (std::map<int32_t, int32_t>{{1, 100}, {3, 3}}));
    }
}

TEST_F(KeyValueStoreTest, ASaveTheWorkerIsRunningStillCountsAsSaving)
{
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    store->SetInt(kUser, 1, 5);
    {
        std::lock_guard<std::mutex> hold(Platform::GetSaveFileMutex());
        store->SaveChanges();
        // The worker takes the request off the queue and waits for the disk;
        // the saving indicator must stay on all the while.
        for (int check = 0; check < 10; ++check)
        {
            EXPECT_TRUE(store->IsSaving());
            EXPECT_TRUE(store->HasPendingRequests());
            Thread::Sleep(1);
        }
        EXPECT_FALSE(store->IsLoading());
    }
    EXPECT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaved});
    EXPECT_FALSE(store->IsSaving());
}

TEST_F(KeyValueStoreTest, ALoadQueuedBehindASaveReadsWhatTheSaveWrote)
{
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    store->SetInt(kUser, 1, 5);
    {
        std::lock_guard<std::mutex> hold(Platform::GetSaveFileMutex());
        store->SaveChanges();
        // The player leaves and comes back while the save still waits.
        store->RemoveUser(kUser);
        store->EnsureUserLoaded(kUser);
    }
    EXPECT_EQ(Settle(*store),
              (Statuses{KeyValueStore::kStatusSaved, KeyValueStore::kStatusLoaded}));
    int32_t value = 0;
    EXPECT_TRUE(store->GetInt(kUser, 1, value));
    EXPECT_EQ(value, 5);
}

TEST_F(KeyValueStoreTest, DestructionWritesTheSavesStillQueued)
{
    ResetLogForTesting();
    OpenLogFile(m_prefs.File("Log.txt").c_str(), kLogInfo, kLogAll);
    fjtest::DiskGate& gate = MountGate();
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    store->EnsureUserLoaded(kUser + 1);
    ASSERT_EQ(StatusesOf(WaitForResults(*store, 1)), Statuses{KeyValueStore::kStatusNoFile});

    gate.Arm(fjtest::DiskGate::Direction::Write);
    store->SetInt(kUser, 1, 1);
    store->SaveChanges();
    ASSERT_TRUE(gate.WaitUntilHeld());
    // The first save is running; the second waits behind it in the queue.
    store->SetInt(kUser + 1, 2, 2);
    store->SaveChanges();

    // The disk is let go only once destruction has begun, so the worker
    // finishes the first save after the store has been told to stop. Only
    // the drain at destruction writes the second.
    std::thread releaser(
        [&gate]
        {
            std::vector<std::string> lines;
            for (int attempt = 0; attempt < 5000; ++attempt)
            {
                GetLogLines(GetLogLineCount(), 20, lines);
                if (std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("queued saves before stopping") !=
                                           std::string::npos;
                                }))
                {
                    break;
                }
                Thread::Sleep(1);
            }
            gate.Release();
        });
    store.reset();
    releaser.join();
    ResetLogForTesting();
    // Both users share the file; the later save is the one on disk.
    EXPECT_EQ(OnDisk().ints, (std::map<int32_t, int32_t>{{2, 2}}));
}

TEST_F(KeyValueStoreTest, FailedSavesAreMarkedChangedAgain)
{
    DestroyFileSourceRegistry();
    CreateFileSourceRegistry(); // nothing mounted: saves cannot open
    auto store = OpenLoaded(KeyValueStore::kStatusNoFile);
    store->SetInt(kUser, 1, 1);
    store->SaveChanges();
    EXPECT_FALSE(store->HasUnsavedChanges());
    EXPECT_EQ(Settle(*store), Statuses{KeyValueStore::kStatusSaveFailed});
    EXPECT_TRUE(store->HasUnsavedChanges());
}

TEST_F(KeyValueStoreTest, ResultsForRemovedUsersAreDropped)
{
    KeyValueStore store(PlatformHandle{}, kFile);
    {
        std::lock_guard<std::mutex> hold(Platform::GetSaveFileMutex());
        store.EnsureUserLoaded(kUser);
        store.RemoveUser(kUser);
        EXPECT_FALSE(store.HasUser(kUser));
    }
    EXPECT_TRUE(Settle(store).empty());
}

TEST_F(KeyValueStoreTest, AStoreWithoutAWorkerStillShutsDown)
{
    Thread::FailNextCreateForTesting();
    KeyValueStore store(PlatformHandle{}, kFile);
    store.EnsureUserLoaded(kUser);
    store.SetInt(kUser, 1, 1);
    store.SaveChanges();
    EXPECT_TRUE(store.HasPendingRequests());
    EXPECT_TRUE(store.HasUnsavedChanges());
}

} // namespace
