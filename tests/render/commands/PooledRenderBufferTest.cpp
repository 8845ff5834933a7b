#include "render/commands/PooledRenderBuffer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MemoryPool.h"
#include "render/RenderObjectId.h"

namespace
{

std::vector<std::string> g_executed;

void Note(EngineModules&, const CommandText& text)
{
    g_executed.push_back(text.str());
}

void NoteWithId(EngineModules&, const ObjectId& id, const CommandText& text)
{
    g_executed.push_back(std::to_string(id.GetValue()) + text.str());
}

// A text command of the test's own, sent through the same machinery.
FJ_DEFINE_RENDER_COMMAND(NoteMessage, Send, CallFunction<&Note>, CommandText)
FJ_DEFINE_RENDER_COMMAND(SpawnNoteMessage, Spawn0, CallFunction<&NoteWithId>, ObjectId, CommandText)

class PooledRenderBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_executed.clear();
        SetRenderObjectIdCounterForTesting(1);
    }
    void TearDown() override { SetRenderObjectIdCounterForTesting(1); }
};

TEST_F(PooledRenderBufferTest, ExecutesInSendOrderAndKeepsCommandsUntilCleared)
{
    PooledRenderBuffer buffer;
    const int inUseBefore = RenderMessagePool().InUse();
    buffer.Send<NoteMessage>("a");
    buffer.Send<NoteMessage>("b");
    buffer.Send<NoteMessage>("c");
    EXPECT_EQ(RenderMessagePool().InUse(), inUseBefore + 3);

    EngineModules modules;
    buffer.Execute(modules);
    buffer.Execute(modules);
    EXPECT_EQ(g_executed, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));

    buffer.MarkSubmitted();
    const size_t capacity = buffer.GetCapacity();
    buffer.Clear();
    EXPECT_EQ(buffer.GetMessageCount(), 0u);
    EXPECT_FALSE(buffer.IsSubmitted());
    EXPECT_EQ(buffer.GetCapacity(), capacity);
    EXPECT_GE(capacity, PooledRenderBuffer::kInitialCapacity);
    EXPECT_EQ(RenderMessagePool().InUse(), inUseBefore);
}

TEST_F(PooledRenderBufferTest, CopiedTextOutlivesTheSender)
{
    PooledRenderBuffer buffer;
    {
        std::string text = "first";
        buffer.Send<NoteMessage>(text.c_str());
        text.assign("overwritten with something long enough to move the heap block");
        text.clear();
        text.shrink_to_fit();
    }
    buffer.Send<NoteMessage>(static_cast<const char*>(nullptr));
    EngineModules modules;
    buffer.Execute(modules);
    EXPECT_EQ(g_executed, (std::vector<std::string>{"first", ""}));
}

TEST_F(PooledRenderBufferTest, SpawnsTakeConsecutiveIdsFromOneAndPutThemInPlace)
{
    PooledRenderBuffer buffer;
    EXPECT_EQ(buffer.Send<SpawnNoteMessage>("x").GetValue(), 1u);
    EXPECT_EQ(buffer.AllocateObjectId().GetValue(), 2u);
    EXPECT_EQ(buffer.Send<SpawnNoteMessage>("y").GetValue(), 3u);
    const auto& payload = static_cast<SpawnNoteMessage*>(buffer.GetMessage(1))->GetPayload();
    EXPECT_EQ(std::get<0>(payload).GetValue(), 3u);
    EXPECT_EQ(std::get<1>(payload).str(), "y");
}

TEST_F(PooledRenderBufferTest, DestroyingAnUnexecutedBufferReturnsEveryBlock)
{
    const int inUseBefore = RenderMessagePool().InUse();
    PooledRenderBuffer* buffer = CreateRenderBuffer();
    for (int i = 0; i < 300; ++i)
    {
        buffer->Send<NoteMessage>(std::string(100, 'x'));
    }
    DestroyRenderBuffer(buffer);
    EXPECT_EQ(RenderMessagePool().InUse(), inUseBefore);
    EXPECT_TRUE(g_executed.empty());
}

TEST(RenderMessageBlockTest, TheBlockHoldsTheLargestCommandAndIsAligned)
{
    EXPECT_EQ(RenderMessagePool().GetBlockSize(), kRenderMessageBlockSize);
    EXPECT_EQ(kRenderMessageBlockSize % MemoryPool::kBlockAlignment, 0u);
    EXPECT_GE(kRenderMessageBlockSize, sizeof(SetCameraParametersMessage));
}

} // namespace
