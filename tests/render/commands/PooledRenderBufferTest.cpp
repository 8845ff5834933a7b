/*
 * Checks the buffer that carries commands to the render side: send order, repeated execution,
 * ownership of pooled blocks, copied text and id numbering. The first tests use two small commands
 * defined here, whose functions write to a shared log. The later ones send through the
 * RenderBuffer interface, by way of a game camera, lane pieces and direct calls, and compare what
 * arrives in a CommandTestWorld. State that outlives a single test, such as the log and the id
 * counter, is reset by the fixture.
 */
#include "render/commands/PooledRenderBuffer.h"

#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "core/MemoryPool.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LaneGeometry.h"
#include "render/RenderObjectId.h"

namespace
{

// Both note functions append to this log. It outlives the tests, so SetUp has to empty it.
std::vector<std::string> g_pooledRenderBufferExecuted;

// Runs when a NoteMessage executes. The order of the log is therefore the order of execution, not
// of sending.
void PooledRenderBufferNote(EngineModules&, const CommandText& text)
{
    g_pooledRenderBufferExecuted.push_back(text.str());
}

// Writes the id in front of the text, so id 3 with text y would be logged as 3y.
void NoteWithId(EngineModules&, const ObjectId& id, const CommandText& text)
{
    g_pooledRenderBufferExecuted.push_back(std::to_string(id.GetValue()) + text.str());
}

// A text command of the test's own, sent through the same machinery.
FJ_DEFINE_RENDER_COMMAND(NoteMessage, Send, CallFunction<&PooledRenderBufferNote>, CommandText)
FJ_DEFINE_RENDER_COMMAND(SpawnNoteMessage, Spawn0, CallFunction<&NoteWithId>, ObjectId, CommandText)

class PooledRenderBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pooledRenderBufferExecuted.clear();
        // The next id drawn is 1, which lets the tests expect literal id values.
        SetRenderObjectIdCounterForTesting(1);
    }
    // Puts the counter back, so that the ids drawn by one test do not carry over into the next.
    void TearDown() override { SetRenderObjectIdCounterForTesting(1); }
};

TEST_F(PooledRenderBufferTest, ExecutesInSendOrderAndKeepsCommandsUntilCleared)
{
    PooledRenderBuffer buffer;
    // The pool is shared by all buffers, so the test compares against the count at its start and
    // not against zero.
    const int inUseBefore = RenderMessagePool().InUse();
    buffer.Send<NoteMessage>("a");
    buffer.Send<NoteMessage>("b");
    buffer.Send<NoteMessage>("c");
    // Each sent command occupies one block of the pool.
    EXPECT_EQ(RenderMessagePool().InUse(), inUseBefore + 3);

    EngineModules modules;
    buffer.Execute(modules);
    // Executing does not consume the commands, so a second run repeats all three in the same
    // order.
    buffer.Execute(modules);
    EXPECT_EQ(g_pooledRenderBufferExecuted,
              (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));

    // The flag is set here so that the check after Clear can see it go back to false.
    buffer.MarkSubmitted();
    const size_t capacity = buffer.GetCapacity();
    buffer.Clear();
    EXPECT_EQ(buffer.GetMessageCount(), 0u);
    EXPECT_FALSE(buffer.IsSubmitted());
    // Clear gives the message blocks back but keeps the capacity, so the buffer can be filled
    // again without growing first.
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
        // Overwriting, emptying and shrinking the string changes or frees the memory it used. A
        // command that had kept the sender's pointer would no longer read first.
        text.assign("overwritten with something long enough to move the heap block");
        text.clear();
        text.shrink_to_fit();
    }
    // A null pointer is accepted and arrives as empty text.
    buffer.Send<NoteMessage>(static_cast<const char*>(nullptr));
    EngineModules modules;
    buffer.Execute(modules);
    EXPECT_EQ(g_pooledRenderBufferExecuted, (std::vector<std::string>{"first", ""}));
}

TEST_F(PooledRenderBufferTest, SpawnsTakeConsecutiveIdsFromOneAndPutThemInPlace)
{
    PooledRenderBuffer buffer;
    // Spawns and AllocateObjectId draw from the same counter: x gets 1, the bare allocation 2 and
    // y 3.
    EXPECT_EQ(buffer.Send<SpawnNoteMessage>("x").GetValue(), 1u);
    EXPECT_EQ(buffer.AllocateObjectId().GetValue(), 2u);
    EXPECT_EQ(buffer.Send<SpawnNoteMessage>("y").GetValue(), 3u);
    // The bare allocation queued no message, so y sits at index 1 although its id is 3.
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
    // Destroying the buffer has to destroy its 300 commands without running them. The block count
    // falls back to its start value and the log stays empty.
    DestroyRenderBuffer(buffer);
    EXPECT_EQ(RenderMessagePool().InUse(), inUseBefore);
    EXPECT_TRUE(g_pooledRenderBufferExecuted.empty());
}

// Every operation of the game's interface has its command: an operation left
// pure would make the buffer abstract.
static_assert(!std::is_abstract_v<PooledRenderBuffer>);

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

// Compares each component with a tolerance of 1e-4, which leaves room for floating point rounding.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The game camera sends through the interface: the scene gets a camera at the
// record's eye, with the record's projection, moved and removed with it.
TEST(PooledRenderBufferAsGameBufferTest, TheGameCameraSpawnsMovesAndRemovesTheSceneCamera)
{
    CommandTestWorld w;
    // The calls go through a reference to the interface, as the game makes them, while the checks
    // use the concrete world.
    RenderBuffer& buffer = w.buffer;
    GameCamera camera;
    camera.SetDesiredTarget(Vector3(4.0f, 2.0f, 1.0f));
    camera.SetFieldOfView(0.5f);
    camera.SetProjection(true);
    camera.Activate(kScene, buffer);
    w.Run();
    // Activate only queues commands, so the camera can be found in the scene only after Run.
    Camera* spawned = w.Scene().FindCamera(camera.GetRenderId());
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(w.Scene().GetCurrentCameraHandle(), camera.GetRenderId());
    ExpectNear(spawned->GetPosition(), camera.GetRecord().GetPosition());
    ExpectNear(spawned->GetTarget(), Vector3(4.0f, 2.0f, 1.0f));
    ExpectNear(spawned->GetUp(), Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(spawned->GetFieldOfView(), 0.5f, 1e-5f);
    EXPECT_TRUE(spawned->IsPerspective());
    EXPECT_FLOAT_EQ(spawned->GetNear(), camera.GetRecord().GetNear());
    EXPECT_FLOAT_EQ(spawned->GetFar(), camera.GetRecord().GetFar());

    // Without smoothing, a single Update is expected to bring the target all the way from x 4 to x
    // 40.
    camera.SetPositionSmoothing(0.0f);
    camera.SetDesiredTarget(Vector3(40.0f, 2.0f, 1.0f));
    camera.Update(kScene, buffer);
    w.Run();
    // The pointer from the first lookup is still used here, so the update must change the camera
    // in place.
    ExpectNear(spawned->GetTarget(), Vector3(40.0f, 2.0f, 1.0f));
    ExpectNear(spawned->GetPosition(), camera.GetRecord().GetPosition());

    camera.Remove(kScene, buffer);
    w.Run();
    // The old pointer must not be used after the removal, so the camera is looked up again by its
    // id.
    EXPECT_EQ(w.Scene().FindCamera(camera.GetRenderId()), nullptr);
}

// A lane piece's effect box reaches the collision registry of the scene it
// was built in, as a box of the piece's half extents, and follows the piece
// until it is removed; a piece built for another scene leaves this one alone.
TEST(PooledRenderBufferAsGameBufferTest, ALanePieceBoxLivesInTheSceneItWasBuiltIn)
{
    CommandTestWorld w;
    RenderBuffer& buffer = w.buffer;
    LaneFloor floor;
    LaneTemplate lane;
    LaneGeometry piece;
    LaneGeometry elsewhere;
    piece.Build(nullptr, nullptr, 3, 1, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    elsewhere.Build(nullptr, nullptr, 3, 2, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    piece.BuildMesh(kScene, buffer);
    elsewhere.BuildMesh(kMissingScene, buffer);
    // The first command that BuildMesh queues must be the box spawn, and the dynamic cast confirms
    // its type. The shape has to be read now, while the command still exists.
    const auto* spawn = dynamic_cast<SpawnVisFXCollisionObjectMessage*>(w.buffer.GetMessage(0));
    ASSERT_NE(spawn, nullptr);
    ASSERT_NE(spawn->GetShape(), nullptr);
    // The shape is centred on its own origin and measures 4 by 2 by 2. Its place in the scene
    // comes from the object's matrix, which is checked after Run.
    ExpectNear(spawn->GetShape()->GetBounds().min, Vector3(-2.0f, -1.0f, -1.0f));
    ExpectNear(spawn->GetShape()->GetBounds().max, Vector3(2.0f, 1.0f, 1.0f));
    w.Run();
    VisFXCollisionRegistry& registry = w.Scene().GetEffectList().GetCollisionRegistry();
    const ObjectId box = piece.GetEffectCollider();
    // Two boxes were sent, but the one for the missing scene is not counted here.
    EXPECT_EQ(registry.GetObjectCount(), 1u);
    EXPECT_FLOAT_EQ(registry.GetObjectMatrix(box).m[12], piece.GetEffectColliderLocal().m[12]);

    // Both pieces move by 2 along z, and UpdateMoving then sends the new place. Elements 12 to 14
    // of the matrix hold the translation, so element 14 grows by 2.
    piece.SetTransform(MatrixTranslation(0.0f, 0.0f, 2.0f));
    elsewhere.SetTransform(MatrixTranslation(0.0f, 0.0f, 2.0f));
    piece.UpdateMoving(buffer, 0);
    elsewhere.UpdateMoving(buffer, 0);
    w.Run();
    EXPECT_FLOAT_EQ(registry.GetObjectMatrix(box).m[14],
                    piece.GetEffectColliderLocal().m[14] + 2.0f);

    // The other piece is removed first. The count staying at 1 shows that its removal does not
    // take this scene's box with it.
    elsewhere.RemoveMesh(buffer);
    w.Run();
    EXPECT_EQ(registry.GetObjectCount(), 1u);
    piece.RemoveMesh(buffer);
    w.Run();
    EXPECT_EQ(registry.GetObjectCount(), 0u);
}

// Operations with several values of one type: each value lands in its own
// field, through the interface as through the generated operation.
TEST(PooledRenderBufferAsGameBufferTest, ValuesOfOneTypeKeepTheirPlaces)
{
    CommandTestWorld w;
    RenderBuffer& buffer = w.buffer;
    // Neighbouring values of one type differ in every call below, so two swapped arguments would
    // show up in a check.
    const Color color{0.1f, 0.2f, 0.3f, 0.4f};
    const ObjectId omni = buffer.PushSpawnOmniLightMessage(kScene, Vector3(1.0f, 2.0f, 3.0f), color,
                                                           4.0f, 5.0f, 6.0f);
    const ObjectId directional =
        buffer.PushSpawnDirectionalLightMessage(kScene, MatrixTranslation(1.0f, 0.0f, 0.0f), color,
                                                2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 512, 0.5f);
    const ObjectId shake =
        buffer.PushSpawnCameraShakeMessage(kScene, Vector3(1.0f, 0.0f, 0.0f), 7.0f, 0.25f);
    const ObjectId aberration =
        buffer.PushSpawnChromaticAberrationMessage(kScene, Vector3(0.0f, 1.0f, 0.0f), 8.0f, 0.75f);
    // A cue takes no scene id. It reaches the sound manager, which is why it is looked up there
    // and not in the scene.
    const ObjectId cue = buffer.PushSpawn3DCueMessage(0x1234ABCDu, Vector3(1.0f, 2.0f, 0.0f),
                                                      Vector3(0.0f, 0.0f, 0.0f), 0.5f);
    w.Run();
    const RenderScene& scene = w.Scene();
    // This reference is read again after the second Run, so the omni update must write into the
    // existing light and not replace it.
    const OmniLight& light = *scene.GetOmniLights().at(omni);
    ExpectNear(light.position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(light.intensity, 4.0f);
    EXPECT_FLOAT_EQ(light.radius, 5.0f);
    EXPECT_FLOAT_EQ(light.falloff, 6.0f);
    const SceneLight& sun = *scene.GetDirectionalLights().at(directional);
    EXPECT_FLOAT_EQ(sun.intensity, 2.0f);
    EXPECT_FLOAT_EQ(sun.width, 3.0f);
    EXPECT_FLOAT_EQ(sun.height, 4.0f);
    EXPECT_FLOAT_EQ(sun.depthA, 5.0f);
    EXPECT_FLOAT_EQ(sun.depthB, 6.0f);
    EXPECT_EQ(sun.shadowMapSize, 512);
    EXPECT_FLOAT_EQ(sun.shadowBias, 0.5f);
    EXPECT_FLOAT_EQ(scene.GetCameraShakes().at(shake).radius, 7.0f);
    EXPECT_FLOAT_EQ(scene.GetCameraShakes().at(shake).strength, 0.25f);
    EXPECT_FLOAT_EQ(scene.GetAberrations().at(aberration).radius, 8.0f);
    EXPECT_FLOAT_EQ(scene.GetAberrations().at(aberration).strength, 0.75f);
    EXPECT_EQ(w.sound.playing.count(cue.GetValue()), 1u);

    // The new values differ from those of the spawn, so a field that was not updated would fail
    // its check.
    buffer.PushUpdateOmniLightMessage(kScene, omni, Vector3{}, color, 7.0f, 8.0f, 9.0f);
    buffer.PushUpdateCameraShakeMessage(kScene, shake, Vector3{}, 1.0f, 0.5f);
    buffer.PushRemoveChromaticAberrationMessage(kScene, aberration);
    buffer.PushRemove3DCueMessage(cue);
    w.Run();
    EXPECT_FLOAT_EQ(light.intensity, 7.0f);
    EXPECT_FLOAT_EQ(light.radius, 8.0f);
    EXPECT_FLOAT_EQ(light.falloff, 9.0f);
    EXPECT_FLOAT_EQ(scene.GetCameraShakes().at(shake).radius, 1.0f);
    EXPECT_FLOAT_EQ(scene.GetCameraShakes().at(shake).strength, 0.5f);
    EXPECT_TRUE(scene.GetAberrations().empty());
    EXPECT_TRUE(w.sound.playing.empty());
}

// Ties the pool's block size to the shared constant. A size that is a multiple of the alignment
// keeps blocks laid end to end aligned, and a block must be large enough to hold the camera
// parameters command.
TEST(RenderMessageBlockTest, TheBlockHoldsTheLargestCommandAndIsAligned)
{
    EXPECT_EQ(RenderMessagePool().GetBlockSize(), kRenderMessageBlockSize);
    EXPECT_EQ(kRenderMessageBlockSize % MemoryPool::kBlockAlignment, 0u);
    EXPECT_GE(kRenderMessageBlockSize, sizeof(SetCameraParametersMessage));
}

} // namespace
