#include "RenderTestSupport.h"

#include <cstdio>

#include "core/ConsoleFileSystem.h"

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
    if (index >= 0)
    {
        textures[index] = view;
    }
    calls.push_back("SetTexture " + std::to_string(index) + " " + Pointer(view));
}

void FakeShader::SetVariable(int32_t index, float value)
{
    floats[index] = value;
    calls.push_back("SetFloat " + std::to_string(index) + " " + std::to_string(value));
}

void FakeShader::SetVariable(int32_t index, const Color& value)
{
    colors[index] = value;
    calls.push_back("SetColor " + std::to_string(index) + " " + std::to_string(value.r));
}

int FakeShader::CountCalls(const std::string& prefix) const
{
    int count = 0;
    for (const std::string& call : calls)
    {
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
    auto found = shaders.find(id);
    return found == shaders.end() ? nullptr : found->second.get();
}

RenderInterface& DeviceFixture::Create()
{
    device = std::make_unique<RenderInterface>(&platform, &window, backend);
    backend.ClearCalls();
    return *device;
}

} // namespace rendertest
