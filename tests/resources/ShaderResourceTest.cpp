/*
 * Tests shader resources from file to device. Shader files are written in memory, loaded through a
 * real manager, and then observed through the recording backend: which calls were made, how often
 * a constant buffer was mapped and which bytes it holds. The usual path is to set matrices, camera
 * or variables, call Begin to write the engine's own variables and make the shader current, and
 * then draw, which uploads the constant buffers that changed. Later tests cover texture bindings,
 * lighting, files that must fail to load, and the shader clock.
 */
#include "resources/ShaderResource.h"

#include <cstring>

#include <gtest/gtest.h>

#include "ResourceTestWorld.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ShaderWriter.h"
#include "render/Camera.h"
#include "render/SceneLighting.h"
#include "resources/ModelResource.h"
#include "resources/ShaderProgram.h"
#include "support/TestClock.h"

namespace restest
{
namespace
{

using formats::ShaderBufferDesc;
using formats::ShaderProgramDesc;

const char* const kShaderPath = "DATA:Shaders/Test.Shader";

// A vertex buffer with the matrix variables and the time, and a pixel
// buffer that shares "tint" with the vertex buffer.
ShaderProgramDesc ModelProgram()
{
    ShaderProgramDesc p;
    // "outside" starts at 280 and needs 16 bytes, so it would end at 296, past the 288 bytes of
    // the buffer; the load has to drop it and keep the rest.
    p.buffers.push_back(ShaderBufferDesc{0,
                                         288,
                                         1,
                                         {{"wvp", 0, 64},
                                          {"world", 64, 64},
                                          {"worldNoTranslation", 128, 64},
                                          {"cameraPosition", 192, 12},
                                          {"ShaderTime", 208, 4},
                                          {"tint", 256, 16},
                                          {"outside", 280, 16}}});
    p.buffers.push_back(ShaderBufferDesc{1, 32, 2, {{"tint", 0, 16}, {"scale", 16, 8}}});
    // Register 3, pixel stage, tag 7: the values the texture test reads back.
    p.textures.push_back({"diffuse", 3, 2, 7});
    return p;
}

// A world holding one shader file, already loaded as far as it will go when the constructor
// returns. A failed load is not reported here, so tests check the state themselves. `count` goes
// to the file writer, which lets a test claim more programs than it supplies.
struct ShaderWorld
{
    explicit ShaderWorld(const std::vector<ShaderProgramDesc>& programs, int32_t count = -1)
        : world({{"Shaders/Test.Shader", formats::WriteShaderFile(programs, count)}})
    {
        shader = static_cast<ShaderResource*>(
            world.manager->GetResource(ResourceType::Shader, ResourceTestWorld::IdOf(kShaderPath)));
        world.LoadUntilSettled(shader);
    }

    // The bytes the device buffer of table buffer `i` holds after a draw.
    std::vector<uint8_t> DrawnBytes(size_t i)
    {
        // The model is empty and is never told about the shader; the draw finds it as the current
        // one, so Begin must have run before. Each call is a real draw and can add uploads to the
        // map counts.
        ModelResource model(&world.modules, 0, 0);
        model.DrawIndexed(1, 0);
        const auto& buffers = shader->GetParameterTable()->GetBuffers();
        // Table buffers name their device buffer by index, so the two lists need not share an
        // order.
        const auto* bytes = gpu::RecordingBackend::ContentsOf(
            shader->GetDeviceBuffers()[buffers[i]->GetDeviceBufferIndex()].get());
        return bytes ? *bytes : std::vector<uint8_t>();
    }

    ResourceTestWorld world;
    ShaderResource* shader = nullptr;
};

Matrix MatrixAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    Matrix m;
    // Copied rather than cast, since a byte vector holds no Matrix object. The caller makes sure
    // that a whole matrix follows the offset.
    std::memcpy(m.m, bytes.data() + offset, sizeof(m.m));
    return m;
}

TEST(ShaderResource, BeginWritesEngineVariablesThatTheDrawUploads)
{
    ShaderWorld s({ModelProgram()});
    ASSERT_EQ(s.shader->GetLoadState(), ResourceLoadState::Ready);
    Camera camera;
    const Matrix world = MatrixTranslation(1, 2, 3);
    s.shader->SetWorldMatrix(world);
    s.shader->SetCamera(camera);
    s.shader->Begin();
    EXPECT_EQ(ShaderResource::GetCurrent(), s.shader);
    // Begin has written every pending matrix and cleared its bit.
    EXPECT_EQ(s.shader->GetDirtyFlags(), 0u);

    const std::vector<uint8_t> bytes = s.DrawnBytes(0);
    ASSERT_EQ(bytes.size(), 288u);
    // World comes first, then view, then projection; matrix products depend on this order.
    const Matrix wvp =
        Matrix44Multiply(world, Matrix44Multiply(camera.GetView(), camera.GetProjection()));
    EXPECT_TRUE(CompareTransforms(MatrixAt(bytes, 0), wvp));
    EXPECT_TRUE(CompareTransforms(MatrixAt(bytes, 64), world));
    // The world matrix is a pure translation, so identity is what remains without it.
    EXPECT_TRUE(CompareTransforms(MatrixAt(bytes, 128), Matrix::Identity));
    Vector3 position;
    std::memcpy(&position, bytes.data() + 192, sizeof(position));
    EXPECT_EQ(position, camera.GetPosition());
    s.shader->End();
    EXPECT_EQ(ShaderResource::GetCurrent(), nullptr);
}

TEST(ShaderResource, OnlyChangedMatricesAreRewrittenAtBegin)
{
    ShaderWorld s({ModelProgram()});
    const int32_t world = s.shader->GetVariableIndex("world");
    s.shader->Begin();
    // Scribble over "world"; a Begin with nothing dirty must leave it.
    const Matrix marker = MatrixScalingUniform(7);
    // Writes the bytes directly and sets no dirty bit, so the marker survives unless Begin
    // rewrites "world".
    s.shader->SetVariable(world, marker);
    s.shader->SetWorldMatrix(Matrix::Identity); // equal to the stored one
    EXPECT_EQ(s.shader->GetDirtyFlags(), 0u);
    s.shader->Begin();
    EXPECT_TRUE(CompareTransforms(MatrixAt(s.DrawnBytes(0), 64), marker));

    const Matrix moved = MatrixTranslation(4, 5, 6);
    s.shader->SetWorldMatrix(moved);
    // Setting an equal matrix again must not clear the bit that the first call set.
    s.shader->SetWorldMatrix(moved);
    EXPECT_EQ(s.shader->GetDirtyFlags(), static_cast<uint32_t>(kShaderDirtyWorld));
    s.shader->Begin();
    EXPECT_TRUE(CompareTransforms(MatrixAt(s.DrawnBytes(0), 64), moved));

    // Unloading sets every bit again, so the next Begin writes everything.
    s.shader->UnloadData();
    EXPECT_EQ(s.shader->GetDirtyFlags(), static_cast<uint32_t>(kShaderDirtyAll));
}

// A buffer reaches the device when its bytes changed since it was last
// uploaded; values written again unchanged, and draws with nothing new, map
// nothing, and the device keeps what was uploaded.
TEST(ShaderResource, OnlyChangedConstantBuffersAreUploaded)
{
    // Freezes the time. "ShaderTime" lies in the vertex buffer, and a running clock would change
    // its bytes from one Begin to the next and spoil the expected counts of zero.
    fjtest::TestClock clock(0);
    ShaderWorld s({ModelProgram()});
    ASSERT_EQ(s.shader->GetLoadState(), ResourceLoadState::Ready);
    const auto& buffers = s.shader->GetParameterTable()->GetBuffers();
    // Counts all maps of a buffer so far, so the cases below compare differences.
    auto maps = [&](size_t i)
    {
        return gpu::RecordingBackend::MapCountOf(
            s.shader->GetDeviceBuffers()[buffers[i]->GetDeviceBufferIndex()].get());
    };
    const int32_t scale = s.shader->GetVariableIndex("scale");
    s.shader->Begin();
    // One draw uploads both buffers, whichever one is read back.
    s.DrawnBytes(0);
    EXPECT_EQ(maps(0), 1) << "the first draw uploads every buffer";
    EXPECT_EQ(maps(1), 1);

    struct Case
    {
        const char* what;
        Vector2 scale;
        int vertexMaps;
        int pixelMaps;
    };
    // The order matters, as each case starts from the value the previous one left. The first
    // writes the zeros the buffer already holds; the third repeats (2, 3) and must map nothing.
    const Case cases[] = {
        {"nothing new", Vector2(0, 0), 0, 0},
        {"a new value", Vector2(2, 3), 0, 1},
        {"the same value again", Vector2(2, 3), 0, 0},
        {"another value", Vector2(4, 3), 0, 1},
    };
    for (const Case& c : cases)
    {
        const int vertexBefore = maps(0);
        const int pixelBefore = maps(1);
        s.shader->SetVariable(scale, c.scale);
        s.shader->Begin();
        const std::vector<uint8_t> pixel = s.DrawnBytes(1);
        EXPECT_EQ(maps(0) - vertexBefore, c.vertexMaps) << c.what;
        EXPECT_EQ(maps(1) - pixelBefore, c.pixelMaps) << c.what;
        Vector2 drawn;
        ASSERT_EQ(pixel.size(), 32u);
        // "scale" sits at byte 16 of the pixel buffer.
        std::memcpy(&drawn, pixel.data() + 16, sizeof(drawn));
        EXPECT_EQ(drawn, c.scale) << c.what;
    }

    // A failed map leaves the buffer to be uploaded at the next draw.
    s.shader->SetVariable(scale, Vector2(5, 5));
    s.world.backend.FailNext(gpu::Op::Map);
    s.DrawnBytes(1);
    // Taken after the failed draw, so the check holds whether or not a failed map is counted. No
    // value changes in between: the next upload can only come from the buffer still being marked
    // as changed.
    const int afterFailure = maps(1);
    s.DrawnBytes(1);
    EXPECT_EQ(maps(1), afterFailure + 1);
}

TEST(ShaderResource, ShaderWithoutWvpNeverReceivesCameraVariables)
{
    ShaderProgramDesc p;
    p.buffers.push_back(ShaderBufferDesc{0, 32, 1, {{"cameraPosition", 0, 12}}});
    ShaderWorld s({p});
    Camera camera;
    s.shader->SetCamera(camera);
    s.shader->Begin();
    // The buffer declares "cameraPosition" but no "wvp", and is expected to keep its initial
    // zeros.
    EXPECT_EQ(s.DrawnBytes(0), std::vector<uint8_t>(32, 0));
}

TEST(ShaderResource, OneValueReachesEveryBindingAndCopiesNoMoreThanEitherSide)
{
    ShaderWorld s({ModelProgram()});
    const int32_t tint = s.shader->GetVariableIndex("tint");
    const int32_t scale = s.shader->GetVariableIndex("scale");
    ASSERT_GE(tint, 0);
    s.shader->Begin();
    // "tint" is one variable bound in two buffers, at byte 256 of the vertex buffer and byte 0 of
    // the pixel buffer, so one call must reach both.
    s.shader->SetVariable(tint, Color(0.25f, 0.5f, 0.75f, 1.0f));
    // The binding holds 8 bytes: a Vector4 writes two floats only.
    s.shader->SetVariable(scale, Vector4(1, 2, 3, 4));
    // The binding holds 16 bytes: a float writes four and leaves the rest.
    s.shader->SetVariable(tint, 9.0f);

    const std::vector<uint8_t> vertexBytes = s.DrawnBytes(0);
    const std::vector<uint8_t> pixelBytes = s.DrawnBytes(1);
    float v[4];
    std::memcpy(v, vertexBytes.data() + 256, sizeof(v));
    // Only the first float became 9; the others are still those of the colour set before.
    EXPECT_EQ(v[0], 9.0f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[3], 1.0f);
    std::memcpy(v, pixelBytes.data(), sizeof(v));
    EXPECT_EQ(v[0], 9.0f);
    EXPECT_EQ(v[2], 0.75f);
    float s2[4];
    std::memcpy(s2, pixelBytes.data() + 16, sizeof(s2));
    EXPECT_EQ(s2[0], 1.0f);
    EXPECT_EQ(s2[1], 2.0f);
    EXPECT_EQ(s2[2], 0.0f); // past the binding: untouched
}

TEST(ShaderResource, VariableOutsideItsBufferIsDroppedAtLoad)
{
    ShaderWorld s({ModelProgram()});
    EXPECT_EQ(s.shader->GetVariableIndex("outside"), -1);
    EXPECT_GE(s.shader->GetVariableIndex("tint"), 0);
}

TEST(ShaderResource, TexturesBindAtTheirStageAndRegister)
{
    ShaderWorld s({ModelProgram()});
    const int32_t diffuse = s.shader->GetVariableIndex("diffuse");
    // Texture indices carry the resource bit on top of their position, so the first texture is the
    // bit alone and cannot be mistaken for value 0.
    EXPECT_EQ(diffuse, ShaderParameterTable::kResourceBit);
    s.world.backend.ClearCalls();
    // Even a null texture is bound, which is what makes the call visible here.
    s.shader->SetTexture(diffuse, nullptr);
    const auto calls = s.world.backend.CallsOf(gpu::Op::BindSampledViews);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 2.0); // pixel stage
    EXPECT_EQ(calls[0].args[1], 3.0); // register

    // Indices that name no texture binding bind nothing: above all a value
    // variable's, which a material texture gets when its name is one ("wvp"
    // is value 0, the position of "diffuse" among the bindings).
    const ShaderParameterTable& table = *s.shader->GetParameterTable();
    const int32_t wvp = s.shader->GetVariableIndex("wvp");
    ASSERT_EQ(wvp, 0);
    uint32_t tag = 0;
    ShaderStage stage = kShaderStageVertex;
    // Returns the register and fills in tag and stage; for an index that is no texture it returns
    // -1, as checked below.
    EXPECT_EQ(table.GetInfo(diffuse, tag, stage), 3);
    EXPECT_EQ(stage, kShaderStagePixel);
    EXPECT_EQ(tag, 7u);
    for (int32_t index : {wvp, -1, diffuse + 1})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(table.GetInfo(index, tag, stage), -1);
        s.world.backend.ClearCalls();
        s.shader->SetTexture(index, nullptr);
        EXPECT_EQ(s.world.backend.CallsOf(gpu::Op::BindSampledViews).size(), 0u);
    }
}

TEST(ShaderResource, LightingWritesOnlyWhatTheShaderDeclares)
{
    ShaderProgramDesc p;
    // Room for two omni positions only.
    p.buffers.push_back(ShaderBufferDesc{0, 48, 1, {{"nrOmnis", 0, 4}, {"omniPositions", 16, 32}}});
    ShaderWorld s({p});
    SceneLighting lighting;
    lighting.omniCount = 3;
    for (int i = 0; i < SceneLighting::kMaxOmnis; ++i)
    {
        lighting.omniPositions[i] = Vector4(float(i), 0, 0, 1);
    }
    s.shader->Begin();
    s.shader->SetLighting(lighting);
    const std::vector<uint8_t> bytes = s.DrawnBytes(0);
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    // The count is written as given, 3, although only two positions fit.
    EXPECT_EQ(count, 3);
    Vector4 second;
    std::memcpy(&second, bytes.data() + 32, sizeof(second));
    EXPECT_EQ(second, Vector4(1, 0, 0, 1));
}

TEST(ShaderResource, KindOneProgramIsUsedWhateverItsPosition)
{
    // The unusable program comes first in the file, and the differing cull modes show which one
    // was taken.
    ShaderProgramDesc other;
    other.kind = 0;
    other.cullMode = 2;
    ShaderProgramDesc chosen;
    chosen.cullMode = 3;
    ShaderWorld s({other, chosen});
    ASSERT_EQ(s.shader->GetLoadState(), ResourceLoadState::Ready);
    EXPECT_EQ(s.shader->GetRenderState().cullMode, 3);
}

TEST(ShaderResource, DamagedOrUnusableFilesFailToLoad)
{
    ShaderProgramDesc onlyKindZero;
    onlyKindZero.kind = 0;
    ShaderProgramDesc negativeCode;
    negativeCode.overrideVertexLength = true;
    negativeCode.vertexLength = -4;
    ShaderProgramDesc longCode;
    longCode.overrideVertexLength = true;
    // About a billion bytes, far more than the file has, so the length must be checked against the
    // data that is left.
    longCode.vertexLength = 1 << 30;
    ShaderProgramDesc negativeBuffer;
    negativeBuffer.buffers.push_back(ShaderBufferDesc{0, -16, 1, {}});

    struct Case
    {
        const char* name;
        std::vector<ShaderProgramDesc> programs;
        int32_t count;
    };
    const Case cases[] = {
        {"no programs", {}, 0},
        {"only kind 0", {onlyKindZero}, -1},
        {"negative byte-code length", {negativeCode}, -1},
        {"byte code longer than the file", {longCode}, -1},
        {"negative buffer size", {negativeBuffer}, -1},
        {"more programs than the file holds", {ShaderProgramDesc()}, 1000},
    };
    for (const Case& c : cases)
    {
        ShaderWorld s(c.programs, c.count);
        EXPECT_EQ(s.shader->GetLoadState(), ResourceLoadState::Failed) << c.name;
        // A failed load leaves no variables to find, so lookups answer as for a shader that never
        // loaded.
        EXPECT_EQ(s.shader->GetVariableIndex("wvp"), -1) << c.name;
    }
}

TEST(ShaderResource, DeviceRefusalFailsTheLoad)
{
    for (gpu::Op op : {gpu::Op::NewVertexShader, gpu::Op::NewVertexLayout, gpu::Op::NewPixelShader})
    {
        ResourceTestWorld world(
            {{"Shaders/Test.Shader", formats::WriteShaderFile({ModelProgram()})}});
        // Armed after the render interface is up and before the shader loads. ShaderWorld loads in
        // its constructor, which would be too late, so the plain world is used.
        world.backend.FailNext(op);
        auto* shader =
            world.manager->GetResource(ResourceType::Shader, ResourceTestWorld::IdOf(kShaderPath));
        world.LoadUntilSettled(shader);
        EXPECT_EQ(shader->GetLoadState(), ResourceLoadState::Failed) << gpu::OpName(op);
    }
}

TEST(ShaderResource, ShaderThatNeverLoadedAnswersMinusOneAndIgnoresSetters)
{
    // No modules and no load, so there is neither a device nor a parameter table. Apart from the
    // lookup, the test passes by getting through every call without a crash.
    ShaderResource shader(nullptr, 1, 0);
    EXPECT_EQ(shader.GetVariableIndex("wvp"), -1);
    shader.SetVariable(0, 1.0f);
    shader.SetTexture(ShaderParameterTable::kResourceBit, nullptr);
    shader.Begin();
    shader.CommitConstantBuffers();
    shader.End();
}

TEST(ShaderResource, ShaderWithoutPixelStageKeepsThePreviousPixelShader)
{
    ShaderProgramDesc p;
    p.pixelCode.clear();
    ShaderWorld s({p});
    ASSERT_EQ(s.shader->GetLoadState(), ResourceLoadState::Ready);
    // Forgets the calls of the load, so that only those of Begin are counted.
    s.world.backend.ClearCalls();
    s.shader->Begin();
    // With no pixel code there is nothing to bind, and whatever pixel shader was bound before
    // stays in place.
    EXPECT_EQ(s.world.backend.CallsOf(gpu::Op::BindPixelShader).size(), 0u);
    EXPECT_EQ(s.world.backend.CallsOf(gpu::Op::BindVertexShader).size(), 1u);
}

TEST(ShaderResource, ShaderTimeWrapsAfterAThousandSeconds)
{
    ShaderWorld s({ModelProgram()});
    fjtest::TestClock clock(0);
    // Built under the test clock at 0, so its time counts from there. It is never loaded, yet
    // Begin still advances the time.
    ShaderResource shader(&s.world.modules, 1, 0);
    // The clock takes microseconds, so this is 500 seconds.
    clock.Set(500'000'000);
    shader.Begin();
    EXPECT_FLOAT_EQ(shader.GetShaderTime(), 500.0f);
    clock.Set(1001'000'000);
    shader.Begin();
    // Past a thousand, but this Begin still reports the full value; the count restarts from here.
    EXPECT_FLOAT_EQ(shader.GetShaderTime(), 1001.0f);
    clock.Set(1003'000'000);
    shader.Begin();
    // Counted from the restart at 1001 seconds: 1003 - 1001 = 2.
    EXPECT_FLOAT_EQ(shader.GetShaderTime(), 2.0f);
}

} // namespace
} // namespace restest
