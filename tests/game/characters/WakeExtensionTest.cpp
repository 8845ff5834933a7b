/*
 * Checks how wake templates are decoded from bytes and how a wake-type list resolves entity paths
 * into variants. The plain tests feed a built body straight to a template and compare the stream
 * position and fields. The fixture tests go further: they write entity files into an in-memory
 * archive, open it through a real loader and follow the list to the entities it names. In the
 * fixture, wakes must be added before the archive is opened, and entities can be looked up only
 * afterwards.
 */
#include "game/characters/WakeExtension.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "formats/ArchiveWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/InteractionWriters.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Returns the stream position after loading, which lets a test tell a fully read body from one
// abandoned after its version byte. Reader failure is reported only to callers that pass a
// pointer.
template <class Template> int32_t Load(Template& loaded, const Bytes& bytes, bool* failed = nullptr)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    loaded.Load(reader, loader);
    if (failed != nullptr)
    {
        *failed = reader.Failed();
    }
    return stream.GetPosition();
}

TEST(WakeExtensionTest, WakeRecordVersions)
{
    WakeRecord record;
    record.duration = 0.5f;
    record.animation = "Burrow";
    record.facingMode = 2;
    record.offsetZ = -2.0f;
    record.offsetX = 1.0f;
    record.heightOffset = 0.25f;
    record.wakeType = 3;
    const Bytes bytes = BuildWakeBody(record);
    WakeExtensionTemplate wake;
    // A position equal to the body size shows that no trailing field was left unread.
    EXPECT_EQ(Load(wake, bytes), static_cast<int32_t>(bytes.size()));
    EXPECT_FLOAT_EQ(wake.duration, 0.5f);
    EXPECT_EQ(wake.animation, HashName("Burrow"));
    EXPECT_EQ(wake.facingMode, 2);
    // The two horizontal offsets land in x and z while y stays 0; the height is kept in its own
    // field.
    EXPECT_EQ(wake.offset, Vector3(1.0f, 0.0f, -2.0f));
    EXPECT_FLOAT_EQ(wake.heightOffset, 0.25f);
    EXPECT_EQ(wake.wakeType, 3);

    for (const uint8_t version : {5, 7})
    {
        record.version = version;
        WakeExtensionTemplate old;
        // For these versions only the version byte is consumed. The record still carries duration
        // 0.5 and type 3, so the values checked below are the template's defaults.
        EXPECT_EQ(Load(old, BuildWakeBody(record)), 1);
        EXPECT_FLOAT_EQ(old.duration, 1.0f);
        EXPECT_EQ(old.wakeType, 1);
        EXPECT_EQ(old.facingMode, WakeFacingMode::Right);
    }
    StartpointExtensionTemplate startpoint;
    EXPECT_EQ(Load(startpoint, Bytes{9}), 1);
}

class WakeTypeTest : public ::testing::Test
{
protected:
    // The loader holds a raw pointer to the archive, so it is dropped first, while the archive
    // still exists.
    void TearDown() override
    {
        loader.reset();
        ShutdownFileSystem();
    }
    void AddWake(const char* name, int32_t wakeType)
    {
        WakeRecord wake;
        wake.wakeType = wakeType;
        EntityRecord record;
        record.extensions = {{ExtensionType::Wake, BuildWakeBody(wake)}};
        writer.AddStored(std::string("Entities/") + name + ".entity", BuildEntityFile(record));
    }
    // Builds the archive from everything added so far, so a later AddWake would not reach it.
    // Plain has no extensions and serves as the entity without a wake. The result is null if the
    // spawner fails to load or lacks this extension.
    const WakeTypeExtensionTemplate* Open(const Bytes& body)
    {
        EntityRecord plain;
        writer.AddStored("Entities/Plain.entity", BuildEntityFile(plain));
        EntityRecord spawner;
        spawner.extensions = {{ExtensionType::WakeType, body}};
        writer.AddStored("Entities/Spawner.entity", BuildEntityFile(spawner));
        archive = std::make_unique<MemoryArchive>(writer.Build());
        EXPECT_TRUE(archive->Init());
        loader = std::make_unique<GameTemplateLoader>(archive.get());
        const EntityTemplate* entity =
            GetEntityTemplate(*loader, FileIdOf("DATA:Entities\\Spawner.entity"));
        return entity == nullptr ? nullptr
                                 : dynamic_cast<const WakeTypeExtensionTemplate*>(
                                       entity->GetExtensionTemplate(ExtensionType::WakeType));
    }
    // Needs the loader that Open creates. Tests compare the returned pointers directly, relying on
    // repeated lookups of one path giving the same template.
    const EntityTemplate* Entity(const char* name) const
    {
        return GetEntityTemplate(
            *loader, FileIdOf((std::string("DATA:Entities\\") + name + ".entity").c_str()));
    }

    // Declared ahead of the loader, these two are constructed before it and destroyed after it.
    ScopedExtensionTemplate wakeKind{ExtensionType::Wake, &CreateWakeExtensionTemplate};
    ScopedExtensionTemplate wakeTypeKind{ExtensionType::WakeType, &CreateWakeTypeExtensionTemplate};
    ArchiveWriter writer;
    std::unique_ptr<MemoryArchive> archive;
    std::unique_ptr<GameTemplateLoader> loader;
};

TEST_F(WakeTypeTest, VariantsArePickedByWakeType)
{
    AddWake("Hole", 1);
    AddWake("Pit", 1);
    AddWake("Portal", 2);
    const WakeTypeExtensionTemplate* list = Open(BuildWakeTypeBody(
        {"DATA:Entities\\Hole.entity", "DATA:Entities\\Plain.entity", "DATA:Entities\\Pit.entity",
         "DATA:Entities\\Missing.entity", "DATA:Entities\\Portal.entity"}));
    ASSERT_NE(list, nullptr);
    // Entities without a wake, and paths that load nothing, are left out.
    EXPECT_EQ(list->variants, (std::vector<const EntityTemplate*>{Entity("Hole"), Entity("Pit"),
                                                                  Entity("Portal")}));
    EXPECT_TRUE(list->HasVariant(1));
    EXPECT_TRUE(list->HasVariant(2));
    EXPECT_FALSE(list->HasVariant(3));

    Rng rng(77);
    // Seeded alike, this generator mirrors the draws PickVariant should make, so both must advance
    // in step.
    Rng expected(77);
    for (int32_t i = 0; i < 10; ++i)
    {
        // With two candidates the draw modulo 2 is the index in list order: even gives Hole, odd
        // gives Pit.
        EXPECT_EQ(list->PickVariant(1, rng),
                  expected.Next() % 2 == 0 ? Entity("Hole") : Entity("Pit"));
        EXPECT_EQ(list->PickVariant(2, rng), Entity("Portal"));
        // A single candidate still costs one draw, so each pass uses two.
        expected.Next();
    }
    // No candidate draws nothing.
    Rng untouched(5);
    Rng reference(5);
    EXPECT_EQ(list->PickVariant(3, untouched), nullptr);
    EXPECT_EQ(untouched.Next(), reference.Next());
}

TEST_F(WakeTypeTest, LaterVersionsAndOversizedCountsReadNoVariants)
{
    AddWake("Hole", 1);
    WakeTypeExtensionTemplate later;
    // Version 2 stops after the version byte, leaving the listed path unread.
    EXPECT_EQ(Load(later, BuildWakeTypeBody({"DATA:Entities\\Hole.entity"}, 2)), 1);
    EXPECT_TRUE(later.variants.empty());

    Bytes oversized = BuildWakeTypeBody({"DATA:Entities\\Hole.entity"});
    // The count follows the one-byte version, low byte first, so a count of 1 becomes 0x40000001,
    // far more entries than the body holds.
    oversized[4] = 0x40; // the count's high byte
    WakeTypeExtensionTemplate refused;
    bool failed = false;
    Load(refused, oversized, &failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(refused.variants.empty());
}

} // namespace
