/*
 * Builds small texture files in memory, loads them through the resource manager and checks the GPU
 * texture, load state and view that result. Each fixture test adds its files to the archive, calls
 * Start, then usually Load, which runs the loader until the resource settles. The cases cover raw
 * and DDS payloads, damaged files, atlas entries that borrow another texture's view, and release
 * followed by a reload. Others drive the file reader directly to see when it uses a thread, and
 * the last checks the mip size arithmetic alone.
 */
#include "resources/TextureResource.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "core/Log.h"
#include "formats/TextureWriter.h"
#include "resources/GameResourceAsyncLoader.h"

namespace restest
{
namespace
{

using formats::TextureWriter;
using TextureResourceState = ResourceLoadState;

// Files must be added before Start, which opens the archive and then creates the world. The writer
// carries the mesh set in SetUp into each file it builds, so a test that wants a different header
// works on a copy.
struct TextureFixture : ::testing::Test
{
    ArchiveFixture archive;
    ResourceWorld world;
    TextureWriter writer;

    void SetUp() override
    {
        // Three indices make one triangle, which the raw image test later counts in the split
        // mesh.
        writer.innerVertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}};
        writer.innerIndices = {0, 1, 2};
    }
    void Start()
    {
        archive.Open();
        world.Create();
    }
    // Returns once the resource has settled, whether Ready or Failed, so callers must check the
    // state themselves. A test that needs to see a state in between cannot use this.
    TextureResource* Load(const std::string& path)
    {
        auto* texture = static_cast<TextureResource*>(
            world.manager->GetResource(ResourceType::Texture, ArchiveFixture::IdOf(path)));
        EXPECT_NE(texture, nullptr);
        world.LoadUntilSettled(texture);
        return texture;
    }
};

TEST_F(TextureFixture, RawImageBecomesAnImmutableTextureWithEveryLevel)
{
    archive.Add("a.tex", writer.Build(1, TextureWriter::RawRgba(2, 2, 2, 10)));
    Start();
    TextureResource* texture = Load("a.tex");
    ASSERT_EQ(texture->GetLoadState(), TextureResourceState::Ready);
    EXPECT_EQ(texture->GetWidth(), 2);
    // Half a texel is 0.5 divided by the width: 0.5 / 2 = 0.25.
    EXPECT_FLOAT_EQ(texture->GetHalfTexelU(), 0.25f);
    EXPECT_EQ(texture->GetSplitMesh().innerTriangles.size(), 1u);
    EXPECT_FALSE(texture->HasFileReader()); // the file's bytes are gone
    ASSERT_NE(texture->GetShaderResourceView(), nullptr);
    const gpu::TextureDesc& desc = texture->GetTexture()->GetDesc();
    EXPECT_EQ(desc.format, gpu::Format::Rgba8Unorm);
    EXPECT_EQ(desc.usage, gpu::Usage::Immutable);
    EXPECT_EQ(desc.mipLevels, 2u);
    EXPECT_EQ(desc.bindFlags, uint32_t{gpu::kBindShaderResource});
    // Level 1 is the 4 bytes after level 0's 16.
    const auto* level1 = gpu::RecordingBackend::ContentsOf(texture->GetTexture().get(), 1);
    ASSERT_NE(level1, nullptr);
    // The fill starts at 10 and rises by one per byte, so level 0 holds 10 to 25 and level 1
    // starts at 26.
    EXPECT_EQ(*level1, (std::vector<uint8_t>{26, 27, 28, 29}));
}

TEST_F(TextureFixture, DdsLevelsAreLaidOutInBlocks)
{
    // 64 x 32, 3 levels of BC1: 1024 + 256 + 64 bytes.
    archive.Add("bc1.tex", writer.Build(5, TextureWriter::Dds("DXT1", 64, 32, 3, 3)));
    // A header count of 0 is one level; a 2 x 2 image still takes one block.
    archive.Add("bc3.tex", writer.Build(5, TextureWriter::Dds("DXT5", 2, 2, 0, 1)));
    Start();
    TextureResource* bc1 = Load("bc1.tex");
    ASSERT_EQ(bc1->GetLoadState(), TextureResourceState::Ready);
    ASSERT_TRUE(bc1->GetTexture());
    EXPECT_EQ(bc1->GetTexture()->GetDesc().format, gpu::Format::Bc1Unorm);
    // The DDS path makes its texture with default usage, unlike the raw path, which makes an
    // immutable one.
    EXPECT_EQ(bc1->GetTexture()->GetDesc().usage, gpu::Usage::Default);
    EXPECT_EQ(bc1->GetWidth(), 64);
    EXPECT_EQ(bc1->GetHeight(), 32);
    const auto* level2 = gpu::RecordingBackend::ContentsOf(bc1->GetTexture().get(), 2);
    ASSERT_NE(level2, nullptr);
    // Level 2 is 16 x 8 texels, so 4 x 2 blocks of 8 bytes: 64.
    EXPECT_EQ(level2->size(), 64u);
    EXPECT_EQ((*level2)[0], static_cast<uint8_t>((1024 + 256) * 7));

    TextureResource* bc3 = Load("bc3.tex");
    ASSERT_TRUE(bc3->GetTexture());
    EXPECT_EQ(bc3->GetTexture()->GetDesc().format, gpu::Format::Bc3Unorm);
    EXPECT_EQ(bc3->GetTexture()->GetDesc().mipLevels, 1u);
}

// Files that fail, and files that load but draw as nothing.
TEST_F(TextureFixture, DamagedFilesAreRefusedOrDrawNothing)
{
    struct Row
    {
        const char* path;
        std::vector<uint8_t> bytes;
        // Ready here means only that loading finished; the rows that expect it still end up
        // without a texture.
        TextureResourceState expected;
    };
    // A copy, so that the changed magic does not reach the files built from the shared writer
    // below.
    TextureWriter badMagic = writer;
    badMagic.magic = "STEY";
    // A 4 x 4 RGBA level needs 64 bytes. With one removed the payload is too short, yet the file
    // still loads as Ready and draws nothing.
    std::vector<uint8_t> shortRaw = writer.Build(1, TextureWriter::RawRgba(4, 4, 1));
    shortRaw.pop_back();
    std::vector<uint8_t> cutMesh = writer.Build(1, {});
    cutMesh.resize(10);
    // Bad magic, a cut mesh, 17 levels or an oversized image fail the load. An unsupported format,
    // an unknown payload kind or a payload that is too short leaves the resource Ready but blank.
    const std::vector<Row> rows = {
        {"magic.tex", badMagic.Build(1, TextureWriter::RawRgba(1, 1, 1)),
         TextureResourceState::Failed},
        {"mesh.tex", cutMesh, TextureResourceState::Failed},
        {"mips17.tex", writer.Build(1, TextureWriter::RawRgba(2, 2, 2, 0, 17)),
         TextureResourceState::Failed},
        {"ddsmips.tex", writer.Build(5, TextureWriter::Dds("DXT5", 4, 4, 17, 1)),
         TextureResourceState::Failed},
        // Sizes whose byte counts do not fit: refused, never wrapped.
        {"huge.tex", writer.Build(5, TextureWriter::Dds("DXT5", 0x7ffffff0u, 0x7ffffff0u, 1, 0)),
         TextureResourceState::Failed},
        {"wide.tex", writer.Build(5, TextureWriter::Dds("DXT1", 0xfffffff0u, 4, 1, 0)),
         TextureResourceState::Failed},
        {"dxt3.tex", writer.Build(5, TextureWriter::Dds("DXT3", 4, 4, 1, 1)),
         TextureResourceState::Ready},
        {"argb.tex", writer.Build(5, TextureWriter::Dds("ARGB", 4, 4, 1, 1)),
         TextureResourceState::Ready},
        {"short.tex", shortRaw, TextureResourceState::Ready},
        {"kind7.tex", writer.Build(7, {1, 2, 3}), TextureResourceState::Ready},
        {"ddsshort.tex", writer.Build(5, {'D', 'D', 'S', ' ', 0}), TextureResourceState::Ready},
    };
    for (const Row& row : rows)
    {
        archive.Add(row.path, row.bytes);
    }
    Start();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        TextureResource* texture = Load(row.path);
        EXPECT_EQ(texture->GetLoadState(), row.expected);
        // These checks are the same for both outcomes: neither leaves a texture, a view or an open
        // reader behind.
        EXPECT_FALSE(texture->GetTexture());
        EXPECT_EQ(texture->GetShaderResourceView(), nullptr);
        EXPECT_FALSE(texture->HasFileReader());
    }
    // A file absent from the archive still yields a resource object, which then settles as Failed.
    EXPECT_EQ(Load("missing.tex")->GetLoadState(), TextureResourceState::Failed);
}

TEST_F(TextureFixture, AtlasEntriesWaitForTheirAtlasAndDrawWithItsView)
{
    archive.Add("atlas.tex", writer.Build(1, TextureWriter::RawRgba(4, 4, 1)));
    archive.Add("entry.tex", writer.Build(0, TextureWriter::AtlasEntry("DATA:atlas.tex", 0.25f,
                                                                       0.5f, 0.5f, 0.25f, 2, 1)));
    archive.Add("chain.tex",
                writer.Build(0, TextureWriter::AtlasEntry("DATA:entry.tex", 0, 0, 1, 1, 2, 1)));
    archive.Add("alone.tex", writer.Build(0, TextureWriter::AtlasEntry("", 0, 0, 1, 1, 8, 8)));
    Start();
    TextureResource* alone = Load("alone.tex");
    EXPECT_EQ(alone->GetLoadState(), TextureResourceState::Ready);
    EXPECT_EQ(alone->GetShaderResourceView(), nullptr);

    // Requested directly because Load would run until settled and skip past the waiting state
    // checked below.
    auto* chain = static_cast<TextureResource*>(
        world.manager->GetResource(ResourceType::Texture, ArchiveFixture::IdOf("chain.tex")));
    world.manager->LoadPending(GameResourceManager::kFrameBudgetSeconds, world.events);
    EXPECT_EQ(chain->GetLoadState(), TextureResourceState::WaitingForDependencies);
    EXPECT_EQ(chain->GetShaderResourceView(), nullptr);
    world.LoadUntilSettled(chain);
    ASSERT_EQ(chain->GetLoadState(), TextureResourceState::Ready);
    auto* entry = chain->GetLinkedTexture();
    ASSERT_NE(entry, nullptr);
    auto* atlas = entry->GetLinkedTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetLinkedTexture(), nullptr);
    ASSERT_NE(atlas->GetShaderResourceView(), nullptr);
    // The view is found through two links, from chain to entry to atlas.
    EXPECT_EQ(chain->GetShaderResourceView(), atlas->GetShaderResourceView());
    const Matrix& uv = entry->GetUVTransform();
    // Elements 0 and 5 scale and 12 and 13 move, so u from 0 to 1 becomes 0.25 to 0.75 and v
    // becomes 0.5 to 0.75.
    EXPECT_FLOAT_EQ(uv.m[0], 0.5f);
    EXPECT_FLOAT_EQ(uv.m[5], 0.25f);
    EXPECT_FLOAT_EQ(uv.m[12], 0.25f);
    EXPECT_FLOAT_EQ(uv.m[13], 0.5f);
    EXPECT_EQ(entry->GetWidth(), 2);

    // Released, the atlas takes its view away from its entries until it is
    // loaded again.
    world.manager->UnloadResource(ArchiveFixture::IdOf("atlas.tex"));
    EXPECT_EQ(chain->GetShaderResourceView(), nullptr);
}

TEST_F(TextureFixture, AFileOverOneMebibyteIsReadOnItsOwnThread)
{
    // 512 x 512 RGBA is exactly 1 MiB of texels, plus the headers.
    archive.Add("big.tex", writer.Build(1, TextureWriter::RawRgba(512, 512, 1)));
    std::vector<uint8_t> exact(TextureResource::kAsyncReadThreshold, 1);
    archive.Add("exact.bin", exact);
    exact.push_back(2);
    archive.Add("over.bin", exact);
    Start();

    GameResourceAsyncLoader atThreshold(ArchiveFixture::IdOf("exact.bin"),
                                        TextureResource::kAsyncReadThreshold);
    // A file of exactly the threshold size is read in the constructor; it takes one byte more to
    // start a thread.
    EXPECT_FALSE(atThreshold.UsedThread());
    EXPECT_EQ(atThreshold.GetState(), AsyncReadState::Read);
    {
        GameResourceAsyncLoader over(ArchiveFixture::IdOf("over.bin"),
                                     TextureResource::kAsyncReadThreshold);
        // The state is not checked here, since the read may still be running.
        EXPECT_TRUE(over.UsedThread());
    } // deleting waits for the read
    GameResourceAsyncLoader missing(ArchiveFixture::IdOf("none.bin"),
                                    TextureResource::kAsyncReadThreshold);
    EXPECT_FALSE(missing.UsedThread());
    EXPECT_EQ(missing.GetState(), AsyncReadState::Failed);

    TextureResource* big = Load("big.tex");
    ASSERT_EQ(big->GetLoadState(), TextureResourceState::Ready);
    EXPECT_EQ(big->GetTexture()->GetDesc().width, 512u);
}

TEST_F(TextureFixture, WithoutAReaderThreadTheFileIsReadAtOnce)
{
    std::vector<uint8_t> over(TextureResource::kAsyncReadThreshold + 1, 3);
    archive.Add("over.bin", over);
    Start();
    // Set just before the reader is built so that the creation that fails is the reader's own. The
    // file is one byte over the threshold, so a thread would otherwise be used.
    Thread::FailNextCreateForTesting();
    GameResourceAsyncLoader reader(ArchiveFixture::IdOf("over.bin"),
                                   TextureResource::kAsyncReadThreshold);
    EXPECT_FALSE(reader.UsedThread());
    EXPECT_EQ(reader.GetState(), AsyncReadState::Read);
    EXPECT_EQ(reader.GetBuffer().size, static_cast<int32_t>(over.size()));
}

TEST_F(TextureFixture, ReleasedAndRequestedAgainTheTextureReadsItsFileAgain)
{
    archive.Add("a.tex", writer.Build(1, TextureWriter::RawRgba(2, 2, 1)));
    Start();
    TextureResource* texture = Load("a.tex");
    ASSERT_TRUE(texture->GetTexture());
    world.manager->UnloadResource(ArchiveFixture::IdOf("a.tex"));
    // Unloading drops the texture but keeps the resource object, so the same pointer can be loaded
    // again below.
    EXPECT_FALSE(texture->GetTexture());
    EXPECT_FALSE(texture->IsReady());
    world.LoadUntilSettled(texture);
    EXPECT_EQ(texture->GetLoadState(), TextureResourceState::Ready);
    EXPECT_TRUE(texture->GetTexture());
}

TEST(MipChainTest, SizesAreComputedWithoutWrapping)
{
    // Room for 16 levels, one pitch and one size each.
    uint32_t pitches[16];
    int64_t sizes[16];
    int64_t total = 0;
    ASSERT_TRUE(ComputeMipChainSize(64, 32, 3, 4, 8, total, pitches, sizes));
    EXPECT_EQ(total, 1024 + 256 + 64);
    // With a block size of 0 the image is counted by texel at 4 bytes each: 16 for level 0 and 4
    // for level 1.
    ASSERT_TRUE(ComputeMipChainSize(2, 2, 2, 4, 0, total, pitches, sizes));
    EXPECT_EQ(total, 20);
    EXPECT_EQ(pitches[1], 4u);
    // About 2^30 x 2^30 blocks of 16 bytes come to 2^64, more than the 64-bit total can hold.
    EXPECT_FALSE(ComputeMipChainSize(0xffffffffu, 0xffffffffu, 1, 4, 16, total, pitches, sizes));
    // The total of about 2^34 bytes would fit in 64 bits, but the row pitch does not fit in 32, so
    // this is refused too.
    EXPECT_FALSE(ComputeMipChainSize(0xffffffffu, 1, 1, 4, 0, total, pitches, sizes));
}

} // namespace
} // namespace restest
