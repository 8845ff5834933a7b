/*
 * Implements the test doubles and helpers that the renderer tests share. FakeShader keeps the last
 * values it was given and logs its calls as text, which tests count by prefix. FakeShaderSource
 * creates and owns those shaders by file id, and DeviceFixture builds a render interface on the
 * recording backend. The table helpers build colour-grading files in memory and load them through
 * the real reader.
 */
#include "RenderTestSupport.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"

namespace rendertest
{

namespace
{

std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

} // namespace

int32_t FakeShader::GetVariableIndex(const char* name)
{
    // Logged before the search, so names that are not in the table show up too; those return -1.
    lookups.push_back(name);
    auto found = variables.find(name);
    return found == variables.end() ? -1 : found->second;
}

void FakeShader::SetWorldMatrix(const Matrix& world)
{
    lastWorld = world;
    calls.push_back("SetWorldMatrix");
}

void FakeShader::SetCamera(const Camera& /*camera*/)
{
    calls.push_back("SetCamera");
}

void FakeShader::SetLighting(const SceneLighting& lighting)
{
    lastLighting = lighting;
    calls.push_back("SetLighting");
}

void FakeShader::SetTexture(int32_t index, gpu::SampledView* view)
{
    // A negative index, such as a failed lookup's -1, is logged but not stored.
    if (index >= 0)
    {
        textures[index] = view;
    }
    calls.push_back("SetTexture " + std::to_string(index) + " " + Pointer(view));
}

void FakeShader::SetVariable(int32_t index, float value)
{
    floats[index] = value;
    // std::to_string prints six decimals, so 1 at index 2 logs "SetFloat 2 1.000000".
    calls.push_back("SetFloat " + std::to_string(index) + " " + std::to_string(value));
}

void FakeShader::SetVariable(int32_t index, const Color& value)
{
    colors[index] = value;
    // Only red reaches the log; the whole colour is kept in `colors`.
    calls.push_back("SetColor " + std::to_string(index) + " " + std::to_string(value.r));
}

int FakeShader::CountCalls(const std::string& prefix) const
{
    int count = 0;
    for (const std::string& call : calls)
    {
        // This is a plain text prefix: "SetTexture 1" also counts calls for index 10, and an empty
        // prefix counts everything.
        if (call.compare(0, prefix.size(), prefix) == 0)
        {
            ++count;
        }
    }
    return count;
}

RenderShader* FakeShaderSource::GetShader(uint32_t filenameId)
{
    if (!provide)
    {
        return nullptr;
    }
    // Looking up a new id inserts an empty slot, filled just below. The map keeps ownership, so
    // the returned pointer lasts as long as the entry.
    std::unique_ptr<FakeShader>& shader = shaders[filenameId];
    if (!shader)
    {
        shader = std::make_unique<FakeShader>(std::to_string(filenameId));
    }
    return shader.get();
}

FakeShader* FakeShaderSource::Find(const char* path)
{
    uint32_t id = 0;
    GetFilenameId(id, path);
    // Uses find and not [], so that asking about a path does not add an entry for it.
    auto found = shaders.find(id);
    return found == shaders.end() ? nullptr : found->second.get();
}

RenderInterface& DeviceFixture::Create()
{
    // The interface is given the fixture's own members, so it must not outlive the fixture.
    // Backend settings made before this call stay in force.
    device = std::make_unique<RenderInterface>(&platform, &window, backend);
    backend.ClearCalls();
    return *device;
}

std::vector<uint8_t> LutFile(uint8_t version, int32_t size, uint32_t word, int64_t count)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteByte(version);
    writer.WriteInt32(size);
    // Size 16 gives 4096 words, a file of 1+4+16384 bytes. The product is taken in 64 bits;
    // passing a smaller count makes a truncated file.
    if (count < 0)
    {
        count = int64_t{size} * size * size;
    }
    for (int64_t i = 0; i < count; ++i)
    {
        writer.WriteUInt32(word);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

bool ReadLut(const std::vector<uint8_t>& bytes, ColorGradingLUT& lut)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    return lut.Read(reader);
}

ColorGradingLUT IdentityLut()
{
    ColorGradingLUT lut(16);
    lut.SetIdentity();
    return lut;
}

ColorGradingLUT UniformLut(const Color& color)
{
    ColorGradingLUT lut(16);
    std::vector<uint8_t> bytes = LutFile(1, 16, color.ToArgbWord());
    EXPECT_TRUE(ReadLut(bytes, lut));
    return lut;
}

} // namespace rendertest
