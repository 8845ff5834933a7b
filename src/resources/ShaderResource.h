#pragma once
// A shader file turned into device shaders, an input layout and constant
// buffers, with the parameter table through which every value reaches them.
//
// Drawing with a shader: SetWorldMatrix / SetCamera, Begin (makes it current,
// binds it, applies its render state and writes the engine variables that
// changed), set parameters by variable index, draw (ModelResource and the
// renderer commit the constant buffers of the current shader before each
// draw), End.
//
// Engine variables ("wvp", "world", camera vectors, lighting, "ShaderTime")
// are looked up once after each successful load. The matrices are written
// only when they changed (dirty bits), so a shader keeps its CPU copies
// between draws.
//
// A shader that has not loaded (or failed to) has no table: GetVariableIndex
// then answers -1 and every setter does nothing.
//
// Main thread only; every immediate-context call is made under the device
// lock; device objects are created without it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Timer.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
#include "render/RenderShader.h"
#include "render/RenderStateDesc.h"
#include "resources/ResourceObject.h"
#include "resources/ShaderParameterTable.h"

class ShaderProgram;

enum ShaderDirtyFlags : uint32_t
{
    kShaderDirtyWorld = 1,
    kShaderDirtyView = 2,
    kShaderDirtyProjection = 4,
    kShaderDirtyAll = 0xFFFFFFFFu,
};

class ShaderResource : public ResourceObject, public RenderShader
{
public:
    // The engine variables, in lookup order.
    enum EngineVariable : int32_t
    {
        kWvp,
        kWorld,
        kWorldNoTranslation,
        kCameraXAxis,
        kCameraYAxis,
        kCameraZAxis,
        kCameraPosition,
        kCameraZNearFarReproj,
        kAmbientColor,
        kDirectionalTransform,
        kDirectionalDirection,
        kDirectionalColor,
        kDirectionalDepthTexture,
        kDirectionalShadowBias,
        kNrOmnis,
        kOmniPositions,
        kOmniColors,
        kOmniFalloffs,
        kShaderTime,
        kEngineVariableCount
    };
    static const char* const kEngineVariableNames[kEngineVariableCount];
    // The shader timer starts again once it has run this long.
    static constexpr float kShaderTimeWrap = 1000.0f;

    ShaderResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    ~ShaderResource() override;

    ResourceType GetType() const override { return ResourceType::Shader; }
    bool AreDependenciesReady() override { return true; }
    void UnloadData() override;
    ReadFileResult ReadFile() override;

    // RenderShader.
    bool IsReady() override { return ResourceObject::IsReady(); }
    int32_t GetVariableIndex(const char* name) override;
    void SetWorldMatrix(const Matrix& world) override;
    void SetCamera(const Camera& camera) override;
    void SetLighting(const SceneLighting& lighting) override;
    void Begin() override;
    void End() override;
    void SetTexture(int32_t index, gpu::SampledView* view) override;
    void SetVariable(int32_t index, float value) override { SetValue(index, value); }
    void SetVariable(int32_t index, const Color& value) override { SetValue(index, value); }
    void CommitConstantBuffers() override;

    void SetViewMatrix(const Matrix& view);
    void SetProjectionMatrix(const Matrix& projection);
    // Binds `count` views from the binding's register on.
    void SetTextures(int32_t index, gpu::SampledView* const* views, uint32_t count);
    void SetVariable(int32_t index, const Vector2& value) { SetValue(index, value); }
    void SetVariable(int32_t index, const Vector3& value) { SetValue(index, value); }
    void SetVariable(int32_t index, const Vector4& value) { SetValue(index, value); }
    void SetVariable(int32_t index, const Matrix& value) { SetValue(index, value); }
    void SetVariable(int32_t index, int32_t value) { SetValue(index, value); }
    // An array variable: as many of the `count` values as the shader declares.
    void SetVariableArray(int32_t index, const Vector4* values, int32_t count)
    {
        SetRawValue(index, values, count > 0 ? count * static_cast<int32_t>(sizeof(Vector4)) : 0);
    }

    // Builds the device objects and the table from the first program of kind
    // 1. False when there is none or the device refuses a shader or the
    // input layout; what was created stays until ReleaseDeviceObjects.
    bool CreateFromPrograms(const std::vector<ShaderProgram>& programs);
    void ReleaseDeviceObjects();

    // The shader between its Begin and End, or null.
    static ShaderResource* GetCurrent();

    // Inspection.
    uint32_t GetDirtyFlags() const { return m_dirty; }
    int32_t GetEngineVariableIndex(EngineVariable variable) const
    {
        return m_engineIndices[variable];
    }
    const ShaderParameterTable* GetParameterTable() const { return m_table.get(); }
    const std::vector<gpu::Ref<gpu::Buffer>>& GetDeviceBuffers() const { return m_deviceBuffers; }
    const RenderStateDesc& GetRenderState() const { return m_renderState; }
    float GetShaderTime() const { return m_shaderTime; }

private:
    template <class T> void SetValue(int32_t index, const T& value)
    {
        if (m_table)
        {
            m_table->SetValue(index, value);
        }
    }
    void SetRawValue(int32_t index, const void* source, int32_t size)
    {
        if (m_table)
        {
            m_table->SetValue(index, source, size);
        }
    }
    void Bind();
    void BindViews(int32_t index, gpu::SampledView* const* views, uint32_t count);
    bool CreateInputLayout(const ShaderProgram& program);

    uint32_t m_dirty = kShaderDirtyAll;
    Matrix m_world;
    Matrix m_view;
    Matrix m_projection;
    Vector3 m_cameraXAxis;
    Vector3 m_cameraYAxis;
    Vector3 m_cameraZAxis;
    Vector3 m_cameraPosition;
    Vector4 m_cameraNearFarReproj;
    RenderStateDesc m_renderState;
    int32_t m_engineIndices[kEngineVariableCount];
    float m_shaderTime = 0.0f;
    Timer m_shaderTimer;

    gpu::Ref<gpu::VertexShader> m_vertexShader;
    gpu::Ref<gpu::PixelShader> m_pixelShader;
    gpu::Ref<gpu::ComputeShader> m_computeShader;
    gpu::Ref<gpu::VertexLayout> m_inputLayout;
    std::vector<gpu::Ref<gpu::Buffer>> m_deviceBuffers;
    std::unique_ptr<ShaderParameterTable> m_table;
};
