#pragma once
// What drawing code asks of a shader program and of the resource manager
// that provides shaders. The resource subsystem's shader resources and
// resource manager implement these; the renderer's own code depends only on
// this contract.
//
// Drawing with a shader: set the world matrix and the camera, Begin, set
// values by variable index, draw (each draw commits the constant buffers of
// the current shader), End. Indices come from GetVariableIndex once; -1 means
// the shader has no such variable, and every setter ignores it.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "platform/gpu/GpuObjects.h"

class Camera;
struct SceneLighting;

class RenderShader
{
public:
    virtual ~RenderShader() = default;

    // True once the program has loaded; asking may queue its load.
    virtual bool IsReady() = 0;
    virtual int32_t GetVariableIndex(const char* name) = 0;

    virtual void SetWorldMatrix(const Matrix& world) = 0;
    virtual void SetCamera(const Camera& camera) = 0;
    virtual void SetLighting(const SceneLighting& lighting) = 0;
    // Makes the shader current: binds it, applies its render state and
    // writes the engine variables that changed.
    virtual void Begin() = 0;
    virtual void End() = 0;

    virtual void SetTexture(int32_t index, gpu::SampledView* view) = 0;
    virtual void SetVariable(int32_t index, float value) = 0;
    virtual void SetVariable(int32_t index, const Color& value) = 0;
    // Uploads the constant buffers (under the device lock).
    virtual void CommitConstantBuffers() = 0;
};

class ShaderSource
{
public:
    virtual ~ShaderSource() = default;
    // The shader of a file, created and queued for loading as needed; null
    // when none can be provided. The source keeps ownership.
    virtual RenderShader* GetShader(uint32_t filenameId) = 0;
};
