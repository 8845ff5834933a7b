#include "game/objects/GameTemplateLoader.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "formats/ArchiveWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/GlobalSettingsWriter.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "support/GameTestKit.h"
#include "support/LogCapture.h"
#include "support/MemoryArchive.h"

namespace
{

using namespace fjtest;
using namespace formats;

// An entity file whose one extension (type 5) refers to another template.
Bytes EntityReferring(const std::string& reference, int32_t value = 0)
{
    EntityRecord record;
    record.extensions = {{5, TestExtensionBody(value, reference)}};
    return BuildEntityFile(record);
}

const TestExtensionTemplate& ReferrerOf(const GameTemplate* entity)
{
    return *static_cast<const TestExtensionTemplate*>(
        static_cast<const EntityTemplate*>(entity)->GetExtensionTemplate(5));
}

// A small kind of its own (template type 7), to stand for the kinds that
// later subsystems add: a record of one int32.
class CountTemplate : public GameTemplate
{
public:
    int32_t GetType() const override { return TemplateType::Equipment; }
    void Load(BinaryReader& reader, ITemplateLoader&) override { count = reader.ReadInt32(); }
    int32_t count = -1;
};

std::unique_ptr<GameTemplate> CreateCountTemplate()
{
    return std::make_unique<CountTemplate>();
}

class GameTemplateLoaderTest : public ::testing::Test
{
protected:
    void TearDown() override { ShutdownFileSystem(); }

    std::unique_ptr<MemoryArchive> Open()
    {
        auto archive = std::make_unique<MemoryArchive>(writer.Build());
        EXPECT_TRUE(archive->Init());
        return archive;
    }

    ArchiveWriter writer;
    ScopedExtensionTemplate referrer{5, &CreateTestExtensionTemplate<5>};
};

TEST_F(GameTemplateLoaderTest, EveryFileIsReadOnceAndAnsweredFromTheCache)
{
    writer.AddStored("Entities/A.entity", EntityReferring("DATA:Entities\\B.entity", 1));
    writer.AddStored("Entities/B.entity", EntityReferring("", 2));
    writer.AddStored("Entities/C.ENTITY", EntityReferring("DATA:Entities\\B.entity", 3));
    writer.AddStored("GlobalSettings/Default.globalsettings",
                     BuildGlobalSettingsFile(GlobalSettingsRecord{}));
    auto archive = Open();
    GameTemplateLoader loader(archive.get());

    const uint32_t a = FileIdOf("DATA:Entities\\A.entity");
    const uint32_t b = FileIdOf("DATA:Entities\\B.entity");
    const uint32_t c = FileIdOf("DATA:Entities\\C.entity");
    for (uint32_t id : {a, b, c})
    {
        EXPECT_EQ(archive->GetReadCount(id), 1) << id;
    }
    GameTemplate* first = loader.GetTemplate(TemplateType::Entity, a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFilenameId(), a);
    EXPECT_EQ(loader.GetTemplate(TemplateType::Entity, a), first);
    EXPECT_EQ(archive->GetReadCount(a), 1);
    // References resolve to the one cached template, whichever loaded first.
    GameTemplate* target = loader.GetTemplate(TemplateType::Entity, b);
    EXPECT_EQ(ReferrerOf(first).reference, target);
    EXPECT_EQ(ReferrerOf(loader.GetTemplate(TemplateType::Entity, c)).reference, target);
    EXPECT_EQ(ReferrerOf(target).reference, nullptr); // an empty path is no template

    ASSERT_NE(loader.GetGlobalSettings(), nullptr);
    EXPECT_FLOAT_EQ(loader.GetGlobalSettings()->viewWidth, 6.0f);
}

TEST_F(GameTemplateLoaderTest, GetAllKeepsAscendingFilenameIdOrderAndAppends)
{
    for (const char* name : {"Z.entity", "M.entity", "A.entity", "Q.entity"})
    {
        writer.AddStored(std::string("Entities/") + name, EntityReferring(""));
    }
    auto archive = Open();
    GameTemplateLoader loader(archive.get());
    std::vector<GameTemplate*> all;
    loader.GetAll(TemplateType::Entity, all);
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 1; i < all.size(); ++i)
    {
        EXPECT_LT(all[i - 1]->GetFilenameId(), all[i]->GetFilenameId());
    }
    loader.GetAll(TemplateType::Entity, all);
    EXPECT_EQ(all.size(), 8u);
    std::vector<GameTemplate*> none;
    loader.GetAll(TemplateType::Consumable, none);
    loader.GetAll(99, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(loader.GetGlobalSettings(), nullptr);
}

TEST_F(GameTemplateLoaderTest, ReferenceCyclesAreRefusedNotRecursed)
{
    writer.AddStored("Entities/Self.entity", EntityReferring("DATA:Entities\\Self.entity"));
    writer.AddStored("Entities/Ping.entity", EntityReferring("DATA:Entities\\Pong.entity"));
    writer.AddStored("Entities/Pong.entity", EntityReferring("DATA:Entities\\Ping.entity"));
    auto archive = Open();
    GameTemplateLoader loader(archive.get());
    GameTemplate* self =
        loader.GetTemplate(TemplateType::Entity, FileIdOf("DATA:Entities\\Self.entity"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(ReferrerOf(self).reference, nullptr);

    GameTemplate* ping =
        loader.GetTemplate(TemplateType::Entity, FileIdOf("DATA:Entities\\Ping.entity"));
    GameTemplate* pong =
        loader.GetTemplate(TemplateType::Entity, FileIdOf("DATA:Entities\\Pong.entity"));
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(pong, nullptr);
    // One of the two links closes the cycle and is dropped; the other holds.
    const bool pingToPong = ReferrerOf(ping).reference == pong;
    const bool pongToPing = ReferrerOf(pong).reference == ping;
    EXPECT_NE(pingToPong, pongToPing);
    EXPECT_EQ(archive->GetTotalReads(), 3);
}

TEST_F(GameTemplateLoaderTest, ReferenceChainsHaveADepthLimit)
{
    const int32_t length = GameTemplateLoader::kMaxReferenceDepth + 8;
    auto name = [](int32_t i) { return "Entities/Chain" + std::to_string(i) + ".entity"; };
    for (int32_t i = 0; i < length; ++i)
    {
        writer.AddStored(name(i), EntityReferring(i + 1 < length ? "DATA:" + name(i + 1) : ""));
    }
    auto archive = Open();
    GameTemplateLoader loader(archive.get());
    // Every file still loads, the long chain is merely cut somewhere.
    std::vector<GameTemplate*> all;
    loader.GetAll(TemplateType::Entity, all);
    EXPECT_EQ(all.size(), static_cast<size_t>(length));
}

TEST_F(GameTemplateLoaderTest, KindsNotYetBuiltLoadAsNothing)
{
    writer.AddStored("Chunks/Start.chunk", {1, 2, 3});
    writer.AddStored("Levels/Cave.procedural", {7, 0, 0, 0});
    const uint32_t chunk = FileIdOf("DATA:Chunks\\Start.chunk");
    const uint32_t cave = FileIdOf("DATA:Levels\\Cave.procedural");
    {
        auto archive = Open();
        GameTemplateLoader loader(archive.get());
        EXPECT_EQ(loader.GetTemplate(TemplateType::Chunk, chunk), nullptr);
        EXPECT_EQ(loader.GetTemplate(TemplateType::Procedural, cave), nullptr);
        EXPECT_EQ(archive->GetTotalReads(), 0); // not even read
        EXPECT_EQ(CreateGameTemplate(TemplateType::Destination), nullptr);
    }
    // A kind that registers is read through the same loader.
    ScopedTemplateKind procedural(TemplateType::Procedural, &CreateCountTemplate);
    EXPECT_FALSE(RegisterGameTemplateKind(TemplateType::Entity, &CreateCountTemplate));
    EXPECT_FALSE(RegisterGameTemplateKind(12, &CreateCountTemplate));
    auto archive = Open();
    GameTemplateLoader loader(archive.get());
    auto* loaded = static_cast<CountTemplate*>(loader.GetTemplate(TemplateType::Procedural, cave));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->count, 7);
}

TEST_F(GameTemplateLoaderTest, BrokenAndMissingFiles)
{
    Bytes truncated = EntityReferring("");
    truncated.resize(truncated.size() - 3);
    writer.AddStored("Entities/Cut.entity", truncated);
    EntityRecord oldVersion;
    oldVersion.version = 5;
    oldVersion.kind = 2;
    writer.AddStored("Entities/Old.entity", BuildEntityFile(oldVersion));
    writer.AddStored("Entities/Other.txt", EntityReferring(""));
    auto archive = Open();
    GameTemplateLoader loader(archive.get());

    // Refused with one read, never read again.
    const uint32_t cut = FileIdOf("DATA:Entities\\Cut.entity");
    EXPECT_EQ(loader.GetTemplate(TemplateType::Entity, cut), nullptr);
    EXPECT_EQ(loader.GetTemplate(TemplateType::Entity, cut), nullptr);
    EXPECT_EQ(archive->GetReadCount(cut), 1);

    // A version the kind does not read still gives a cached template with
    // its defaults.
    const auto* old = static_cast<const EntityTemplate*>(
        loader.GetTemplate(TemplateType::Entity, FileIdOf("DATA:Entities\\Old.entity")));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetKind(), 0);

    EXPECT_EQ(loader.GetTemplate(TemplateType::Entity, 0), nullptr);
    EXPECT_EQ(loader.GetTemplate(-1, cut), nullptr);
    EXPECT_EQ(loader.GetTemplate(TemplateType::Entity, FileIdOf("DATA:Entities\\Nowhere.entity")),
              nullptr);

    // A file LoadAll did not list is found by FindTemplate only once loaded.
    const uint32_t other = FileIdOf("DATA:Entities\\Other.txt");
    EXPECT_EQ(loader.FindTemplate(TemplateType::Entity, other), nullptr);
    EXPECT_EQ(archive->GetReadCount(other), 0);
    GameTemplate* loaded = loader.GetTemplate(TemplateType::Entity, other);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loader.FindTemplate(TemplateType::Entity, other), loaded);
}

// The game asks for some templates every frame (the flask a health bar
// shows, say): one that is missing, or whose entry cannot be read, is looked
// for once and logged once, however often it is asked for.
TEST_F(GameTemplateLoaderTest, MissingAndUnreadableFilesAreLookedForOnce)
{
    ArchiveWriter::RawRecord junk;
    junk.name = "Items/Junk.bin";
    junk.payload = {1, 2, 3, 4, 5, 6};
    junk.compression = ArchiveWriter::kZlib;
    junk.uncompressedSize = 64;
    writer.AddRaw(junk);
    auto archive = Open();
    GameTemplateLoader loader(archive.get());
    const uint32_t unreadable = FileIdOf("DATA:Items\\Junk.bin");
    const uint32_t missing = FileIdOf("DATA:Items\\Nowhere.bin");

    LogCapture log;
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(loader.GetTemplate(TemplateType::Equipment, unreadable), nullptr);
        EXPECT_EQ(loader.GetTemplate(TemplateType::Equipment, missing), nullptr);
    }
    EXPECT_EQ(archive->GetReadCount(unreadable), 1);
    // The loader's lines: the file system names a damaged entry once on its
    // own account, as the archive's fault.
    std::string text;
    std::istringstream lines(log.Text());
    int32_t archiveLines = 0;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("-FileSystem:") != std::string::npos)
        {
            archiveLines += line.find("ITEMS/JUNK.BIN") != std::string::npos ? 1 : 0;
            continue;
        }
        text += line + "\n";
    }
    EXPECT_EQ(archiveLines, 1) << log.Text();
    for (const char* name : {"ITEMS/JUNK.BIN", "ITEMS/NOWHERE.BIN"})
    {
        const size_t first = text.find(name);
        ASSERT_NE(first, std::string::npos) << name << " in:\n" << text;
        EXPECT_EQ(text.find(name, first + 1), std::string::npos) << text;
    }
    // A damaged entry is a fault every log shows; an absent one is news for
    // the most verbose log only, since data sets may leave such templates out.
    auto lineOf = [&](const char* name)
    {
        const size_t at = text.find(name);
        const size_t start =
            text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        return text.substr(start, text.find('\n', at) - start);
    };
    EXPECT_NE(lineOf("ITEMS/JUNK.BIN").find("-L0-"), std::string::npos) << text;
    EXPECT_NE(lineOf("ITEMS/JUNK.BIN").find("cannot be read"), std::string::npos) << text;
    EXPECT_NE(lineOf("ITEMS/NOWHERE.BIN").find("-L2-"), std::string::npos) << text;
}

} // namespace
