/*
 * Checks a registry that maps path prefixes such as "SAVEGAME:" to mounted file sources and passes
 * them the rest of the path. A recording source shows what the registry hands on, while sources
 * over temporary folders show the behavior on real files: mount order, missing files, folder
 * creation and paths that step out of the root. The registry owns its sources, but a stream it
 * opens belongs to the caller. The last test covers the one registry shared by the process, which
 * exists only between its create and destroy calls.
 */
#include "core/FileSourceRegistry.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/FileStream.h"
#include "support/TempDir.h"

namespace
{

std::vector<uint8_t> FileSourceRegistryBytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Takes ownership of the stream and closes it on return, so the caller must not use the pointer
// again. The stream must not be null.
std::string ReadAll(FileStream* stream)
{
    std::unique_ptr<FileStream> owned(stream);
    std::string text(static_cast<size_t>(owned->GetLength()), '\0');
    owned->Read(reinterpret_cast<uint8_t*>(text.data()), 0, static_cast<int32_t>(text.size()));
    return text;
}

// A source that records what it was asked and counts its deletion.
class RecordingSource : public FileSource
{
public:
    explicit RecordingSource(int* deleted) : m_deleted(deleted) {}
    // The counter belongs to the test and has to outlive the registry, which deletes the source.
    ~RecordingSource() override { ++*m_deleted; }
    bool Exists(const std::string& relativePath) override
    {
        lastPath = relativePath;
        return false;
    }
    FileStream* OpenRead(const std::string& relativePath) override
    {
        lastPath = relativePath;
        return nullptr;
    }
    FileStream* OpenWrite(const std::string& relativePath) override
    {
        lastPath = relativePath;
        return nullptr;
    }

    std::string lastPath;

private:
    int* m_deleted;
};

// The prefix keeps its colon, and only the first colon splits: "A:b:c" gives "A:" and "b:c".
// Either side may be empty apart from that colon. Backslashes in the relative part come out as
// slashes.
TEST(FileSourceRegistryTest, SplitPathAtTheFirstColon)
{
    struct Case
    {
        const char* path;
        bool split;
        const char* prefix;
        const char* relative;
    };
    const Case cases[] = {
        {"SAVEGAME:1234/settings.dat", true, "SAVEGAME:", "1234/settings.dat"},
        {"SAVEGAME:1234\\settings.dat", true, "SAVEGAME:", "1234/settings.dat"},
        {"A:b:c", true, "A:", "b:c"},
        {"X:", true, "X:", ""},
        {":rest", true, ":", "rest"},
        {"no colon here", false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string prefix, relative;
        EXPECT_EQ(FileSourceRegistry::SplitPath(c.path, prefix, relative), c.split);
        // Without a colon only the false result is checked, not what the two strings hold.
        if (c.split)
        {
            EXPECT_EQ(prefix, c.prefix);
            EXPECT_EQ(relative, c.relative);
        }
    }
}

TEST(FileSourceRegistryTest, SourcesGetTheRelativePathWithSlashes)
{
    int deleted = 0;
    {
        FileSourceRegistry registry;
        // The raw pointer is kept to read lastPath after each call. It is valid only inside this
        // block, as the registry deletes the source at its end.
        auto* source = new RecordingSource(&deleted);
        registry.Mount("SAVEGAME:", source);
        EXPECT_FALSE(registry.Exists("SAVEGAME:user\\sub\\file.dat"));
        EXPECT_EQ(source->lastPath, "user/sub/file.dat");
        EXPECT_EQ(registry.OpenRead("SAVEGAME:a:b"), nullptr);
        EXPECT_EQ(source->lastPath, "a:b");
    }
    EXPECT_EQ(deleted, 1); // the registry owns what was mounted
}

TEST(FileSourceRegistryTest, PrefixesMatchExactlyAndCaseSensitively)
{
    fjtest::TempDir dir;
    formats::WriteFile(dir.File("f.dat"), FileSourceRegistryBytesOf("x"));
    FileSourceRegistry registry;
    registry.Mount("SAVEGAME:", new HarddiskFileSource(dir.Path()));
    // Only the prefix counts here, so the answer is true though no file named "anything" exists.
    EXPECT_TRUE(registry.IsMounted("SAVEGAME:anything"));
    EXPECT_TRUE(registry.Exists("SAVEGAME:f.dat"));
    EXPECT_FALSE(registry.IsMounted("savegame:f.dat"));
    EXPECT_FALSE(registry.Exists("savegame:f.dat"));
    EXPECT_EQ(registry.OpenRead("Savegame:f.dat"), nullptr);
    // "SAVE:" is the beginning of the mounted name but not equal to it, so no source is found.
    EXPECT_EQ(registry.OpenWrite("SAVE:f.dat"), nullptr);
    EXPECT_FALSE(registry.IsMounted("f.dat"));
    EXPECT_FALSE(registry.Exists("f.dat"));
    EXPECT_EQ(registry.OpenRead("f.dat"), nullptr);
}

// Two sources may share one prefix. The first one that has the file serves it, and a source
// without it is passed over: "user/only.dat" comes from the second folder, "both.dat" from the
// first.
TEST(FileSourceRegistryTest, SourcesAreAskedInMountOrder)
{
    fjtest::TempDir first, second;
    formats::WriteFile(first.File("both.dat"), FileSourceRegistryBytesOf("from first"));
    formats::WriteFile(second.File("both.dat"), FileSourceRegistryBytesOf("from second"));
    formats::WriteFile(second.File("user/only.dat"), FileSourceRegistryBytesOf("only second"));
    FileSourceRegistry registry;
    registry.Mount("SAVEGAME:", new HarddiskFileSource(first.Path()));
    registry.Mount("SAVEGAME:", new HarddiskFileSource(second.Path()));

    ASSERT_TRUE(registry.Exists("SAVEGAME:user\\only.dat"));
    FileStream* only = registry.OpenRead("SAVEGAME:user\\only.dat");
    // ReadAll uses the stream at once, so a null has to end the test here.
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(ReadAll(only), "only second");
    FileStream* both = registry.OpenRead("SAVEGAME:both.dat");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(ReadAll(both), "from first");
}

TEST(FileSourceRegistryTest, MissingFilesAndFoldersGiveNothing)
{
    fjtest::TempDir dir;
    std::filesystem::create_directories(dir.File("folder"));
    FileSourceRegistry registry;
    registry.Mount("SAVEGAME:", new HarddiskFileSource(dir.Path()));
    EXPECT_FALSE(registry.Exists("SAVEGAME:missing.dat"));
    EXPECT_EQ(registry.OpenRead("SAVEGAME:missing.dat"), nullptr);
    // A folder is not a file, even where fopen would open it.
    EXPECT_FALSE(registry.Exists("SAVEGAME:folder"));
    EXPECT_EQ(registry.OpenRead("SAVEGAME:folder"), nullptr);
    // An empty relative path names the root folder itself, which is no file either.
    EXPECT_FALSE(registry.Exists("SAVEGAME:"));
    EXPECT_EQ(registry.OpenWrite("SAVEGAME:folder"), nullptr);
}

TEST(FileSourceRegistryTest, OpenWriteCreatesTheMissingUserFolderOnly)
{
    fjtest::TempDir dir;
    FileSourceRegistry registry;
    registry.Mount("SAVEGAME:", new HarddiskFileSource(dir.Path()));
    {
        // The block closes the stream before the file is read back, so that buffered bytes are on
        // disk.
        std::unique_ptr<FileStream> out(registry.OpenWrite("SAVEGAME:76561198\\settings.dat"));
        ASSERT_NE(out, nullptr);
        const uint8_t bytes[] = {'o', 'k'};
        EXPECT_EQ(out->Write(bytes, 0, 2), 2);
    }
    EXPECT_EQ(formats::ReadFile(dir.File("76561198/settings.dat")),
              FileSourceRegistryBytesOf("ok"));

    // Only the last level is created: a missing parent makes the open fail.
    EXPECT_EQ(registry.OpenWrite("SAVEGAME:a/b/settings.dat"), nullptr);
    // The failed open must not leave part of the path behind, not even the first folder.
    EXPECT_FALSE(std::filesystem::exists(dir.File("a")));

    // Writing again empties the file.
    delete registry.OpenWrite("SAVEGAME:76561198/settings.dat");
    EXPECT_TRUE(formats::ReadFile(dir.File("76561198/settings.dat")).empty());
}

TEST(FileSourceRegistryTest, PathsThatLeaveTheRootAreRefused)
{
    fjtest::TempDir outer;
    // The root lies one level below the temporary folder, so "../secret.dat" names a file that
    // really exists. Its refusal can't be explained by a missing file.
    std::string root = outer.File("root/");
    std::filesystem::create_directories(root);
    formats::WriteFile(outer.File("secret.dat"), FileSourceRegistryBytesOf("secret"));
    formats::WriteFile(root + "a..b/c.dat", FileSourceRegistryBytesOf("fine"));
    FileSourceRegistry registry;
    registry.Mount("SAVEGAME:", new HarddiskFileSource(root));

    // Covers steps up with both kinds of slash, a step hidden behind a folder, paths that end in
    // "..", and paths that start at the file system root. "x/.." never leaves the root, yet it is
    // refused as well.
    const char* escapes[] = {
        "SAVEGAME:../secret.dat",
        "SAVEGAME:..\\secret.dat",
        "SAVEGAME:x/../../secret.dat",
        "SAVEGAME:..",
        "SAVEGAME:x/..",
        "SAVEGAME:/tmp/anything.dat",
        "SAVEGAME:\\tmp\\x.dat",
    };
    for (const char* path : escapes)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(registry.Exists(path));
        EXPECT_EQ(registry.OpenRead(path), nullptr);
        EXPECT_EQ(registry.OpenWrite(path), nullptr);
    }
    // The write attempts above must not have emptied the file outside the root.
    EXPECT_EQ(formats::ReadFile(outer.File("secret.dat")), FileSourceRegistryBytesOf("secret"));

    // Dots inside a name are not a step up.
    EXPECT_TRUE(registry.Exists("SAVEGAME:a..b/c.dat"));
}

// This call takes a real folder path, not a mounted prefix. The extension matches in either case,
// but a file named just "bank" has none, and a folder with a fitting name is left out.
TEST(FileSourceRegistryTest, ListFilesFindsFilesByExtension)
{
    fjtest::TempDir dir;
    formats::WriteFile(dir.File("Master.bank"), FileSourceRegistryBytesOf("1"));
    formats::WriteFile(dir.File("Music.BANK"), FileSourceRegistryBytesOf("2"));
    formats::WriteFile(dir.File("notes.txt"), FileSourceRegistryBytesOf("3"));
    formats::WriteFile(dir.File("bank"), FileSourceRegistryBytesOf("4"));
    std::filesystem::create_directories(dir.File("folder.bank"));

    FileSourceRegistry registry;
    // The entry already in the list has to survive, since results are appended. The comparison
    // also fixes their order and their full paths.
    std::vector<std::string> out = {"kept"};
    registry.ListFiles(dir.Path(), "bank", 0, out);
    std::vector<std::string> expected = {"kept", dir.File("Master.bank"), dir.File("Music.BANK")};
    EXPECT_EQ(out, expected);

    std::vector<std::string> none;
    // A missing folder adds nothing and is no error.
    registry.ListFiles(dir.File("missing/"), "bank", 0, none);
    EXPECT_TRUE(none.empty());
}

TEST(FileSourceRegistryTest, TheProcessRegistryLivesBetweenCreateAndDestroy)
{
    // This holds only if no earlier test in the same process left a registry behind.
    EXPECT_EQ(GetFileSourceRegistry(), nullptr);
    EXPECT_TRUE(CreateFileSourceRegistry());
    ASSERT_NE(GetFileSourceRegistry(), nullptr);
    int deleted = 0;
    GetFileSourceRegistry()->Mount("SAVEGAME:", new RecordingSource(&deleted));
    GetFileSourceRegistry()->Mount("OTHER:", new RecordingSource(&deleted));
    EXPECT_TRUE(DestroyFileSourceRegistry());
    EXPECT_EQ(GetFileSourceRegistry(), nullptr);
    // Destroying the registry deletes the sources under both prefixes.
    EXPECT_EQ(deleted, 2);
}

} // namespace
