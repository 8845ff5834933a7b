/*
 * Draws placed models, with optional rigid skinning and per-model shader overrides, and a sky box
 * around the camera. A ModelInformation pairs a model, shared or owned, with instance data that
 * holds its world matrix and bone palette. SetBoneMatrix fills the palette, and both draw passes
 * skin the vertices on the CPU from it before drawing the parts. SkyBox builds its mesh on the
 * first draw that finds its texture and shader ready.
 */
#include "render/scene/ModelInformation.h"

#include <algorithm>
#include <cstring>

#include "core/ConsoleFileSystem.h"
#include "render/Camera.h"
#include "render/Frustum.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"
#include "resources/Material.h"
#include "resources/ModelInstance.h"
#include "resources/ModelResource.h"
#include "resources/ShaderResource.h"
#include "resources/TextureResource.h"

namespace
{

// Copies bytes instead of casting the pointer, since a vector inside a vertex need not be aligned
// for float. The caller must have checked that 12 bytes follow `at`.
Vector3 ReadVector(std::span<const uint8_t> bytes, size_t at)
{
    Vector3 v;
    std::memcpy(&v.x, bytes.data() + at, sizeof(float));
    std::memcpy(&v.y, bytes.data() + at + 4, sizeof(float));
    std::memcpy(&v.z, bytes.data() + at + 8, sizeof(float));
    return v;
}

void WriteVector(std::span<uint8_t> bytes, size_t at, const Vector3& v)
{
    std::memcpy(bytes.data() + at, &v.x, sizeof(float));
    std::memcpy(bytes.data() + at + 4, &v.y, sizeof(float));
    std::memcpy(bytes.data() + at + 8, &v.z, sizeof(float));
}

} // namespace

// Moves each vertex by exactly one bone, without weights. Positions and normals are the only bytes
// written, so the target must already hold the other vertex data. If a size check fails, nothing
// is written at all.
void SkinVertices(std::span<const uint8_t> source, std::span<uint8_t> target, size_t count,
                  size_t stride, int32_t positionOffset, int32_t normalOffset,
                  std::span<const uint8_t> boneIndices, std::span<const Matrix> palette)
{
    constexpr size_t kVectorBytes = 3 * sizeof(float);
    // A count of zero has to leave here, because count - 1 below would wrap around.
    if (positionOffset < 0 || count == 0)
    {
        return;
    }
    const size_t position = static_cast<size_t>(positionOffset);
    const bool hasNormal = normalOffset >= 0;
    const size_t normal = hasNormal ? static_cast<size_t>(normalOffset) : 0;
    // The last vertex counts just up to the end of its last vector, not a full stride. For 3
    // vertices of stride 32 with position at 0 and normal at 12, that is 2 * 32 + 12 + 12 = 88
    // bytes, not 96.
    const size_t needed = (count - 1) * stride + std::max(position, normal) + kVectorBytes;
    if (stride == 0 || source.size() < needed || target.size() < needed ||
        boneIndices.size() < count)
    {
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const size_t base = i * stride;
        const size_t bone = boneIndices[i];
        if (bone >= palette.size())
        {
            // A bone the palette does not have: leave the vertex as modelled.
            WriteVector(target, base + position, ReadVector(source, base + position));
            if (hasNormal)
            {
                WriteVector(target, base + normal, ReadVector(source, base + normal));
            }
            continue;
        }
        const Matrix& m = palette[bone];
        WriteVector(target, base + position,
                    TransformCoord(ReadVector(source, base + position), m));
        if (hasNormal)
        {
            WriteVector(target, base + normal,
                        TransformNormal(ReadVector(source, base + normal), m));
        }
    }
}

// `model` must not be null even when `owned` is given, since all access goes through m_model. The
// world matrix is set in the body because it is stored in the instance data, which has to exist
// first.
ModelInformation::ModelInformation(ModelResource* model, std::unique_ptr<ModelResource> owned,
                                   const Matrix& world, uint32_t renderFlags, ObjectId handle)
    : VisibleObjectBase(handle), m_model(model), m_owned(std::move(owned)),
      m_instance(model->CreateInstanceData()), m_renderFlags(renderFlags)
{
    SetWorldMatrix(world);
}

ModelInformation::~ModelInformation()
{
    // The instance data goes back while the model is still loaded; an owned model is unloaded
    // after that.
    m_model->DestroyInstanceData(m_instance);
    if (m_owned)
    {
        m_owned->Unload();
    }
}

const Matrix& ModelInformation::GetWorldMatrix() const
{
    return m_instance->m_world;
}

const std::vector<Matrix>& ModelInformation::GetBonePalette() const
{
    return m_instance->m_bonePalette;
}

void ModelInformation::SetWorldMatrix(const Matrix& world)
{
    m_instance->m_world = world;
    // The inverse is refreshed together with the matrix, so changes must come through here and not
    // be written into the instance directly.
    m_inverseWorld = MatrixInverse(world);
}

Vector3 ModelInformation::GetBoundsCentre() const
{
    return TransformCoord(m_model->GetBoundingCenter(), m_instance->m_world);
}

bool ModelInformation::IsVisible(const Frustum& frustum) const
{
    return frustum.ContainsSphere(GetBoundsCentre(), m_model->GetBoundingRadius());
}

void ModelInformation::EnsurePalette()
{
    std::vector<Matrix>& palette = m_instance->m_bonePalette;
    if (palette.empty())
    {
        // Identity leaves a vertex where it was modelled, so bones that never receive a matrix
        // stay at rest. The palette is sized once, while it is still empty.
        palette.assign(m_model->GetBoneCount(), Matrix::Identity);
    }
}

void ModelInformation::SetBoneMatrix(uint32_t boneNameHash, const Matrix& m)
{
    // The bone count and names come from the loaded model, so a matrix sent earlier is dropped,
    // not queued.
    if (!IsModelReady())
    {
        return;
    }
    EnsurePalette();
    const int32_t bone = m_model->FindBone(boneNameHash);
    std::vector<Matrix>& palette = m_instance->m_bonePalette;
    if (bone >= 0 && static_cast<size_t>(bone) < palette.size())
    {
        // The model's own matrix for the bone applies first and `m` after it. An unknown name
        // gives a negative index and changes nothing.
        palette[static_cast<size_t>(bone)] = Matrix44Multiply(m_model->GetBoneMatrix(bone), m);
    }
}

// The skinned vertices belong to the model, not to this instance. Instances sharing a model
// overwrite each other's result, so skinning has to be repeated right before each draw, as Draw
// and DrawDepth do.
void ModelInformation::ApplySkinning()
{
    EnsurePalette();
    const std::vector<uint8_t>& source = m_model->GetSourceVertices();
    std::vector<uint8_t>& skinned = m_model->GetSkinnedVertices();
    if (source.empty() || skinned.size() != source.size())
    {
        return; // no geometry to move (a model file without it, a run-time model)
    }
    SkinVertices(source, skinned, m_model->GetVertexCount(),
                 static_cast<size_t>(m_model->GetVertexStride()), m_model->GetPositionOffset(),
                 m_model->GetNormalOffset(), m_model->GetBoneIndices(), m_instance->m_bonePalette);
    m_model->UploadSkinnedVertices();
}

void ModelInformation::RegisterShaderVariable(uint32_t id, const std::string& name)
{
    m_overrides.Register(id, name);
}

bool ModelInformation::IsModelReady()
{
    // A shared model that was released comes back by being asked; a custom
    // one is built again by PrepareCustomModel instead.
    return m_owned ? m_model->IsInLoadState(ResourceLoadState::Ready) : m_model->IsReady();
}

void ModelInformation::PrepareCustomModel()
{
    // Does nothing for a shared model. An owned one waits for its materials before its sub meshes
    // are prepared, and goes through this again after ReleaseDeviceObjects has unloaded it.
    if (m_owned && !m_model->IsInLoadState(ResourceLoadState::Ready) &&
        m_model->AreMaterialsReady())
    {
        m_model->PrepareSubMeshes();
    }
}

void ModelInformation::Draw(RenderInterface& /*device*/, const Camera& camera,
                            const SceneLighting& lighting)
{
    PrepareCustomModel();
    if (!IsModelReady())
    {
        return;
    }
    m_model->BindBuffers();
    if (!m_model->GetBoneIndices().empty())
    {
        ApplySkinning();
    }
    for (ModelSubMesh& part : m_model->GetSubMeshes())
    {
        // A part whose shader or material is not there yet is left out while the others still
        // draw, so a model can appear piece by piece.
        if (part.shader == nullptr || !part.shader->IsReady() || !part.material)
        {
            continue;
        }
        ShaderResource& shader = *part.shader;
        shader.SetWorldMatrix(m_instance->m_world);
        shader.SetCamera(camera);
        shader.Begin();
        // The material must come before the overrides, or it would write its own values back over
        // them.
        part.material->Apply();
        if (!m_overrides.Empty())
        {
            m_overrides.Apply(shader);
        }
        shader.SetLighting(lighting);
        m_model->DrawIndexed(part.triangleCount, part.firstIndex);
        shader.End();
    }
}

// Draws every part with the model's single depth shader. Materials and overrides play no role, so
// a part that Draw skips for want of its own shader still appears in the depth pass.
void ModelInformation::DrawDepth(RenderInterface& /*device*/, const Camera& camera)
{
    PrepareCustomModel();
    ShaderResource* depth = m_model->GetDepthShader();
    if (!IsModelReady() || depth == nullptr || !depth->IsReady())
    {
        return;
    }
    m_model->BindBuffers();
    if (!m_model->GetBoneIndices().empty())
    {
        ApplySkinning();
    }
    for (const ModelSubMesh& part : m_model->GetSubMeshes())
    {
        depth->SetWorldMatrix(m_instance->m_world);
        depth->SetCamera(camera);
        depth->Begin();
        m_model->DrawIndexed(part.triangleCount, part.firstIndex);
        depth->End();
    }
}

void ModelInformation::ReleaseDeviceObjects()
{
    // Affects owned models alone; a shared one may be in use by other instances and is left as it
    // is.
    if (m_owned)
    {
        m_owned->Unload();
    }
}

SkyBox::SkyBox(const RenderModules& modules, uint32_t textureId, int32_t flag)
    : m_texture(RequestResourceOf<TextureResource>(modules, ResourceType::Texture, textureId)),
      m_flag(flag)
{
    uint32_t shaderId = 0;
    GetFilenameId(shaderId, kShaderPath);
    m_shader = RequestResourceOf<ShaderResource>(modules, ResourceType::Shader, shaderId);
}

// Fills the vertex array with five faces of six vertices, 30 in all; there is no face at z = 0.
// Texture and shader must be ready, because the uv transform and the variable index are read here
// once and kept.
void SkyBox::BuildMesh()
{
    // Column and row borders of the cross, moved inwards so that filtering
    // does not bleed across faces.
    constexpr float kColumns[4] = {0.0f, 0.33333f, 0.66667f, 1.0f};
    constexpr float kRows[3] = {0.0f, 0.5f, 1.0f};
    constexpr float kInsetU = 0.0009765625f;
    constexpr float kInsetV = 0.0014641288f;
    struct Face
    {
        Vector3 corner[4]; // the corners taking uv (0,0), (1,0), (1,1), (0,1)
        int column;
        int rowFirst;
        int rowLast;
    };
    // The picture is a grid of three columns and two rows. The outer columns hold two side faces
    // each, and the middle column holds the top face over both rows.
    const Face faces[5] = {
        {{{-1, -1, 1}, {1, -1, 1}, {1, -1, 0}, {-1, -1, 0}}, 0, 0, 1},
        {{{1, 1, 1}, {-1, 1, 1}, {-1, 1, 0}, {1, 1, 0}}, 0, 1, 2},
        {{{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, 1, 0, 2},
        {{{-1, 1, 1}, {-1, -1, 1}, {-1, -1, 0}, {-1, 1, 0}}, 2, 0, 1},
        {{{1, -1, 1}, {1, 1, 1}, {1, 1, 0}, {1, -1, 0}}, 2, 1, 2},
    };
    const Matrix& uvTransform = m_texture->GetUVTransform();
    int out = 0;
    for (const Face& face : faces)
    {
        // For the first face, u runs from 0.00098 to 0.33333 - 0.00098 = 0.33235 and v from
        // 0.00146 to 0.5 - 0.00146 = 0.49854.
        const float u0 = kColumns[face.column] + kInsetU;
        const float u1 = kColumns[face.column + 1] - kInsetU;
        const float v0 = kRows[face.rowFirst] + kInsetV;
        const float v1 = kRows[face.rowLast] - kInsetV;
        const Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order)
        {
            const Vector2 t = TransformCoord2D(uv[k], uvTransform);
            const Vector3& p = face.corner[k];
            m_vertices[out++] = Vertex{p.x, p.y, p.z, t.x, t.y};
        }
    }
    m_textureVariable = m_shader->GetVariableIndex("TextureMap");
    m_meshBuilt = true;
}

void SkyBox::Draw(RenderInterface& device, const Camera& camera)
{
    if (m_texture == nullptr || m_shader == nullptr || !m_texture->IsReady() ||
        !m_shader->IsReady())
    {
        return;
    }
    if (!m_meshBuilt)
    {
        BuildMesh();
    }
    const Vector3& eye = camera.GetPosition();
    m_shader->SetCamera(camera);
    // Scaling comes first, so the eye position itself is not tripled. The box follows the camera
    // and can never be approached: it reaches 3 units to each side in x and y, and from eye height
    // to 3 above it in z.
    m_shader->SetWorldMatrix(
        Matrix44Multiply(MatrixScaling(3.0f, 3.0f, 3.0f), MatrixTranslation(eye.x, eye.y, eye.z)));
    if (m_textureVariable >= 0)
    {
        m_shader->SetTexture(m_textureVariable, m_texture->GetShaderResourceView());
    }
    device.SetDepthStencilState(2, 2, kStencilKeep);
}
