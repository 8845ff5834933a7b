/*
 * Turns the bytes of a shader file into device objects plus a table of named parameters, and feeds
 * that table while drawing. Loading parses every program, builds from one of them and then looks
 * up the engine variables by name. Setters called before Begin only store matrices and camera
 * values; Begin binds the shader and copies the stored values into the table. Values set by index
 * go to the table's CPU copies, which reach the device when CommitConstantBuffers runs, so that
 * call has to come after the last setter and before the draw. Textures take a shorter path and are
 * bound on the context at once.
 */
#include "resources/ShaderResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "render/Camera.h"
#include "render/RenderInterface.h"
#include "render/SceneLighting.h"
#include "resources/ShaderProgram.h"

namespace
{

// Set by Begin and cleared by End or by the destructor, so it never points at a destroyed shader.
// There is one slot and no stack: a Begin inside another pair replaces the outer shader, and the
// inner End leaves none current.
ShaderResource* s_currentShader = nullptr;

// Frees the archive's buffer when the read is over, whatever the outcome.
struct OwnedFileData
{
    FileData data;
    ~OwnedFileData()
    {
        // Only a buffer flagged as owned is deleted; any other memory belongs to someone else.
        if (data.owned)
        {
            delete[] data.data;
        }
    }
};

// Null when there are no modules or no render interface. CreateFromPrograms checks the answer
// before it creates anything on the device.
gpu::Device* DeviceOf(EngineModules* modules)
{
    return modules && modules->renderInterface ? modules->renderInterface->GetDevice() : nullptr;
}

} // namespace

// The order must match EngineVariable entry by entry, because ReadFile uses one index for both:
// name 14, "nrOmnis", fills the slot that SetLighting reads as kNrOmnis.
const char* const ShaderResource::kEngineVariableNames[kEngineVariableCount] = {
    "wvp",
    "world",
    "worldNoTranslation",
    "cameraXAxis",
    "cameraYAxis",
    "cameraZAxis",
    "cameraPosition",
    "cameraZNearFarReproj",
    "ambientColor",
    "directionalTransform",
    "directionalDirection",
    "directionalColor",
    "directionalDepthTexture",
    "directionalShadowBias",
    "nrOmnis",
    "omniPositions",
    "omniColors",
    "omniFalloffs",
    "ShaderTime",
};

ShaderResource::ShaderResource(EngineModules* engineModules, uint32_t filenameId,
                               int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
    // The array has no initialiser of its own, so each slot starts as -1, the same answer
    // GetVariableIndex gives when there is no table.
    for (int32_t& index : m_engineIndices)
    {
        index = -1;
    }
}

ShaderResource::~ShaderResource()
{
    // Another shader may be current by now, so the pointer is cleared only if it is this one.
    if (s_currentShader == this)
    {
        s_currentShader = nullptr;
    }
    ReleaseDeviceObjects();
}

void ShaderResource::UnloadData()
{
    ReleaseDeviceObjects();
    // The next load builds a new table that holds none of the old values. With every bit set, the
    // next Begin writes the matrices again even if no setter has seen a change. The old engine
    // indices may stay, since without a table the setters ignore them.
    m_dirty = kShaderDirtyAll;
}

ReadFileResult ShaderResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    // Declared before the read so that every return below frees the buffer. The reader works
    // directly on these bytes, so they must live until the last program is parsed.
    OwnedFileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file.data))
    {
        return ReadFileResult::ReadFailed;
    }

    MemoryStream stream(static_cast<const uint8_t*>(file.data.data), file.data.size);
    BinaryReader reader(stream);
    const int32_t programCount = reader.ReadInt32();
    // Every program record takes more than one byte, so a count beyond the
    // bytes left cannot be real.
    if (reader.Failed() || programCount <= 0 || programCount > reader.BytesLeft())
    {
        return ReadFileResult::ReadFailed;
    }

    std::vector<ShaderProgram> programs(static_cast<size_t>(programCount));
    for (ShaderProgram& program : programs)
    {
        // One refused record fails the whole file, even if an earlier program could have been
        // used, and nothing has been created on the device at that point.
        if (!program.Read(reader))
        {
            return ReadFileResult::ReadFailed;
        }
    }
    if (!CreateFromPrograms(programs))
    {
        return ReadFileResult::ReadFailed;
    }

    // Indices belong to the table just built, so they are looked up again on each load. A name the
    // shader does not declare gives a negative index.
    for (int32_t i = 0; i < kEngineVariableCount; ++i)
    {
        m_engineIndices[i] = GetVariableIndex(kEngineVariableNames[i]);
    }
    return ReadFileResult::ReadDone;
}

// The first program of kind 1 wins: with kinds 0, 1, 1 the second record is used and the third
// ignored. The records are needed only during this call; later work uses the table, the render
// state and the device objects.
bool ShaderResource::CreateFromPrograms(const std::vector<ShaderProgram>& programs)
{
    const ShaderProgram* program = nullptr;
    for (const ShaderProgram& candidate : programs)
    {
        if (candidate.kind == 1)
        {
            program = &candidate;
            break;
        }
    }
    if (program == nullptr)
    {
        return false;
    }

    m_table = std::make_unique<ShaderParameterTable>();
    m_renderState = program->renderState;

    gpu::Device* device = DeviceOf(GetEngineModules());
    if (device == nullptr)
    {
        return false;
    }

    // Empty byte code means the program has no such stage. Its pointer stays null and Bind passes
    // over it, so a compute-only program is accepted.
    if (!program->vertexCode.empty())
    {
        m_vertexShader =
            device->NewVertexShader(program->vertexCode.data(), program->vertexCode.size());
        // The layout is created from the vertex byte code as well as the input elements, so it is
        // built only together with a vertex shader.
        if (!m_vertexShader || !CreateInputLayout(*program))
        {
            return false;
        }
    }
    if (!program->pixelCode.empty())
    {
        m_pixelShader =
            device->NewPixelShader(program->pixelCode.data(), program->pixelCode.size());
        if (!m_pixelShader)
        {
            return false;
        }
    }
    if (!program->computeCode.empty())
    {
        m_computeShader =
            device->NewComputeShader(program->computeCode.data(), program->computeCode.size());
        if (!m_computeShader)
        {
            return false;
        }
    }

    for (const ShaderConstantBufferDesc& record : program->constantBuffers)
    {
        gpu::BufferDesc desc;
        desc.byteWidth = static_cast<uint32_t>(record.size);
        desc.usage = gpu::Usage::Dynamic;
        desc.bindFlags = gpu::kBindConstantBuffer;
        desc.cpuAccess = gpu::kCpuWrite;
        // A refused buffer leaves its slot empty; its uploads are skipped.
        m_deviceBuffers.push_back(device->NewBuffer(desc, nullptr));
        // The index of the slot just pushed, so the third buffer gets 2. A slot is pushed even
        // when the device refuses the buffer, which keeps the indices stored in the table in step
        // with m_deviceBuffers.
        const int32_t deviceIndex = static_cast<int32_t>(m_deviceBuffers.size()) - 1;
        for (const ShaderVariableDesc& variable : record.variables)
        {
            // A variable that does not fit its buffer is dropped.
            m_table->Add(record.stage, record.registerIndex, record.size, deviceIndex,
                         variable.nameHash, variable.offset, variable.size);
        }
    }
    for (const ShaderResourceBinding& binding : program->textureBindings)
    {
        m_table->AddResource(binding.nameHash, binding.tag, binding.stage, binding.registerIndex);
    }
    return true;
}

// Needs a device, which the caller has already checked, and a program that outlives the call.
bool ShaderResource::CreateInputLayout(const ShaderProgram& program)
{
    std::vector<gpu::VertexElement> elements(program.inputElements.size());
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const ShaderInputElement& input = program.inputElements[i];
        // Borrows the string's characters, so program.inputElements must stay unchanged until the
        // layout is created.
        elements[i].semantic = input.semanticName.c_str();
        elements[i].semanticIndex = static_cast<uint32_t>(input.semanticIndex);
        elements[i].format = static_cast<gpu::Format>(input.format);
        // All elements come from slot 0 and are appended one after another, so their order in the
        // file sets their offsets within one interleaved vertex.
        elements[i].slot = 0;
        elements[i].appendAligned = true;
        elements[i].perInstance = false;
        elements[i].instanceStepRate = 0;
    }
    gpu::Device* device = DeviceOf(GetEngineModules());
    m_inputLayout = device->NewVertexLayout(elements.data(), static_cast<uint32_t>(elements.size()),
                                            program.vertexCode.data(), program.vertexCode.size());
    return m_inputLayout != nullptr;
}

void ShaderResource::ReleaseDeviceObjects()
{
    m_vertexShader.reset();
    m_pixelShader.reset();
    m_computeShader.reset();
    m_inputLayout.reset();
    m_deviceBuffers.clear();
    // The table refers to device buffers by position in the list cleared above, so it must go too.
    // Calling this again, or before any load, does nothing.
    if (m_table)
    {
        m_table->Clear();
        m_table.reset();
    }
}

// An index is good only for the table it came from; after a reload, look the name up again.
int32_t ShaderResource::GetVariableIndex(const char* name)
{
    return m_table ? m_table->Find(name) : -1;
}

// Only stores the matrix and raises its bit; the table gets it in the next Begin. Calling this
// between Begin and End therefore does not affect the draws of that pair.
void ShaderResource::SetWorldMatrix(const Matrix& world)
{
    if (!CompareTransforms(world, m_world))
    {
        m_world = world;
        m_dirty |= kShaderDirtyWorld;
    }
}

void ShaderResource::SetViewMatrix(const Matrix& view)
{
    if (!CompareTransforms(view, m_view))
    {
        m_view = view;
        m_dirty |= kShaderDirtyView;
    }
}

void ShaderResource::SetProjectionMatrix(const Matrix& projection)
{
    if (!CompareTransforms(projection, m_projection))
    {
        m_projection = projection;
        m_dirty |= kShaderDirtyProjection;
    }
}

void ShaderResource::SetCamera(const Camera& camera)
{
    // The camera's getters bring a pending update up to date first.
    SetViewMatrix(camera.GetView());
    // Must come before the reprojection vector below, which reads m_projection.
    SetProjectionMatrix(camera.GetProjection());
    const float t =
        static_cast<float>(std::tan(static_cast<double>(camera.GetFieldOfView()) * 0.5));
    // Scales the axes to the half extents of the view at distance 1. With a field of view of pi/2,
    // t is 1, and an aspect of 1.5 gives a right vector of length 1.5 and an up vector of length 1
    // from unit axes, so forward plus or minus both reaches the corners.
    m_cameraXAxis = camera.GetRight() * (camera.GetProjectionAspect() * t);
    m_cameraYAxis = camera.GetUpAxis() * t;
    m_cameraZAxis = camera.GetForward();
    m_cameraPosition = camera.GetPosition();
    m_cameraNearFarReproj =
        Vector4(camera.GetNear(), camera.GetFar(), m_projection.m[14], 1.0f / m_projection.m[10]);
}

// Has no dirty bits: each call writes straight to the table, so the shader must be loaded first.
// The depth texture is bound on the context immediately, while the other values wait for the next
// commit.
void ShaderResource::SetLighting(const SceneLighting& lighting)
{
    SetValue(m_engineIndices[kAmbientColor], lighting.ambientColor);
    SetValue(m_engineIndices[kDirectionalTransform], lighting.directionalTransform);
    SetValue(m_engineIndices[kDirectionalDirection], lighting.directionalDirection);
    SetValue(m_engineIndices[kDirectionalColor], lighting.directionalColor);
    if (m_engineIndices[kDirectionalDepthTexture] >= 0)
    {
        SetTexture(m_engineIndices[kDirectionalDepthTexture], lighting.directionalDepthTexture);
    }
    SetValue(m_engineIndices[kDirectionalShadowBias], lighting.directionalShadowBias);
    SetValue(m_engineIndices[kNrOmnis], lighting.omniCount);
    // The size passed does not depend on omniCount, so entries past the count are handed over as
    // well.
    SetRawValue(m_engineIndices[kOmniPositions], lighting.omniPositions,
                sizeof(lighting.omniPositions));
    SetRawValue(m_engineIndices[kOmniColors], lighting.omniColors, sizeof(lighting.omniColors));
    SetRawValue(m_engineIndices[kOmniFalloffs], lighting.omniFalloffs,
                sizeof(lighting.omniFalloffs));
}

void ShaderResource::Begin()
{
    s_currentShader = this;
    Bind();
    if (RenderInterface* renderInterface =
            GetEngineModules() ? GetEngineModules()->renderInterface : nullptr)
    {
        m_renderState.Apply(*renderInterface);
    }

    const uint32_t matrixBits = kShaderDirtyWorld | kShaderDirtyView | kShaderDirtyProjection;
    // The camera values share this test because they derive from the same camera as the view and
    // projection. If only the view changed, m_dirty is 2: 2 & 7 is not zero, so this block runs,
    // while 2 & 1 is zero and the world block below is skipped.
    if ((m_dirty & matrixBits) != 0 && m_engineIndices[kWvp] >= 0)
    {
        const Matrix wvp = Matrix44Multiply(m_world, Matrix44Multiply(m_view, m_projection));
        SetValue(m_engineIndices[kWvp], wvp);
        SetValue(m_engineIndices[kCameraXAxis], m_cameraXAxis);
        SetValue(m_engineIndices[kCameraYAxis], m_cameraYAxis);
        SetValue(m_engineIndices[kCameraZAxis], m_cameraZAxis);
        SetValue(m_engineIndices[kCameraPosition], m_cameraPosition);
        SetValue(m_engineIndices[kCameraZNearFarReproj], m_cameraNearFarReproj);
    }
    if ((m_dirty & kShaderDirtyWorld) != 0 && m_engineIndices[kWorld] >= 0)
    {
        SetValue(m_engineIndices[kWorld], m_world);
        Matrix noTranslation = m_world;
        // Elements 12 to 14 hold the translation; clearing them leaves rotation and scale, which
        // is what direction vectors need.
        noTranslation.m[12] = 0.0f;
        noTranslation.m[13] = 0.0f;
        noTranslation.m[14] = 0.0f;
        SetValue(m_engineIndices[kWorldNoTranslation], noTranslation);
    }
    m_shaderTime = m_shaderTimer.Elapsed();
    // The reading that passes the limit is still written below; only the next Begin sees the
    // restarted timer. The shader can thus receive a value slightly above kShaderTimeWrap once per
    // cycle.
    if (m_shaderTime > kShaderTimeWrap)
    {
        m_shaderTimer.Reset();
    }
    SetValue(m_engineIndices[kShaderTime], m_shaderTime);
    // Cleared only after both blocks have tested the bits; a later setter raises its bit again for
    // the next Begin.
    m_dirty = 0;
}

void ShaderResource::End()
{
    s_currentShader = nullptr;
}

ShaderResource* ShaderResource::GetCurrent()
{
    return s_currentShader;
}

// Binds the buffers themselves, not their contents. CommitConstantBuffers later refills the same
// buffers, so no second bind is needed after an upload.
void ShaderResource::Bind()
{
    RenderInterface* renderInterface =
        GetEngineModules() ? GetEngineModules()->renderInterface : nullptr;
    if (renderInterface == nullptr)
    {
        return;
    }
    ContextLock lock;
    renderInterface->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (context == nullptr)
    {
        return;
    }
    // A stage this shader lacks is not unbound; the context keeps what it had there.
    if (m_inputLayout)
    {
        context->BindVertexLayout(m_inputLayout.get());
    }
    if (m_pixelShader)
    {
        context->BindPixelShader(m_pixelShader.get());
    }
    if (m_vertexShader)
    {
        context->BindVertexShader(m_vertexShader.get());
    }
    if (m_computeShader)
    {
        context->BindComputeShader(m_computeShader.get());
    }
    if (!m_table)
    {
        return;
    }
    for (const auto& buffer : m_table->GetBuffers())
    {
        const ShaderStage stage = buffer->GetStage();
        // A negative index becomes a huge unsigned number, so the single size comparison below
        // rejects it too.
        const size_t deviceIndex = static_cast<size_t>(buffer->GetDeviceBufferIndex());
        if (stage < kShaderStageVertex || stage > kShaderStageCompute ||
            deviceIndex >= m_deviceBuffers.size())
        {
            continue;
        }
        gpu::Buffer* device = m_deviceBuffers[deviceIndex].get();
        // The cast relies on gpu::Stage numbering its stages as ShaderStage does, 1 to 3.
        context->BindConstantBuffers(static_cast<gpu::Stage>(stage),
                                     static_cast<uint32_t>(buffer->GetRegister()), 1, &device);
    }
}

void ShaderResource::CommitConstantBuffers()
{
    RenderInterface* renderInterface =
        GetEngineModules() ? GetEngineModules()->renderInterface : nullptr;
    if (renderInterface == nullptr || !m_table)
    {
        return;
    }
    ContextLock lock;
    renderInterface->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (context == nullptr)
    {
        return;
    }
    for (const auto& buffer : m_table->GetBuffers())
    {
        // The device buffer keeps what was uploaded last.
        if (!buffer->IsChanged())
        {
            continue;
        }
        const size_t deviceIndex = static_cast<size_t>(buffer->GetDeviceBufferIndex());
        gpu::Buffer* device =
            deviceIndex < m_deviceBuffers.size() ? m_deviceBuffers[deviceIndex].get() : nullptr;
        gpu::MappedData mapped;
        if (device == nullptr || !context->Map(device, 0, gpu::MapKind::WriteDiscard, mapped) ||
            mapped.data == nullptr)
        {
            return;
        }
        // Never more than the device buffer holds: two records of one
        // register can declare different sizes.
        const size_t size =
            std::min<size_t>(static_cast<size_t>(buffer->GetSize()), device->GetDesc().byteWidth);
        // WriteDiscard gives up the old contents, so the whole CPU copy is written and not just
        // the variables that changed. If the table holds 256 bytes and the device buffer 128, 128
        // are copied.
        std::memcpy(mapped.data, buffer->GetBytes(), size);
        context->Unmap(device, 0);
        // Marked only after the copy, so a buffer that could not be mapped still counts as changed
        // at the next commit.
        buffer->MarkUploaded();
    }
}

void ShaderResource::SetTexture(int32_t index, gpu::SampledView* view)
{
    // The address of the parameter serves as an array of one view; it has to be valid only during
    // the call.
    BindViews(index, &view, 1);
}

void ShaderResource::SetTextures(int32_t index, gpu::SampledView* const* views, uint32_t count)
{
    BindViews(index, views, count);
}

void ShaderResource::BindViews(int32_t index, gpu::SampledView* const* views, uint32_t count)
{
    if (!m_table)
    {
        return;
    }
    uint32_t tag = 0;
    ShaderStage stage = kShaderStageVertex;
    // Turns the index into a register and stage; a negative register ends the call. The tag is
    // fetched because GetInfo returns it, but it is not used.
    const int32_t registerIndex = m_table->GetInfo(index, tag, stage);
    if (registerIndex < 0 || stage < kShaderStageVertex || stage > kShaderStageCompute)
    {
        return;
    }
    RenderInterface* renderInterface =
        GetEngineModules() ? GetEngineModules()->renderInterface : nullptr;
    if (renderInterface == nullptr)
    {
        return;
    }
    ContextLock lock;
    renderInterface->LockContext(lock);
    if (gpu::Context* context = lock.GetContext())
    {
        // Consecutive registers are filled: three views on a binding at register 2 take registers
        // 2, 3 and 4.
        context->BindSampledViews(static_cast<gpu::Stage>(stage),
                                  static_cast<uint32_t>(registerIndex), count, views);
    }
}
