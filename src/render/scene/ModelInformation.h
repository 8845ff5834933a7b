#pragma once
// A model shown in a scene: a model resource paired with one instance of it
// (world matrix, its inverse, a bone palette) and the model's per-instance
// shader variable overrides. Drawing goes mesh part by mesh part: the part's
// shader, its material, then the overrides, so an override of a variable
// the material also sets wins.
//
// Skinning is rigid, one bone per vertex, on the processor, and is redone on
// every draw and depth draw of a model that has geometry and bone indices:
// the model's source vertices are moved by the palette into its skinned
// copy, which the model hands to its dynamic vertex buffer before the draw
// (instances share the model's buffer, so each skins for itself). A vertex
// whose bone index lies past the palette is left as it is rather than read
// out of bounds.
//
// Also here: the scene's sky box object, which builds its mesh and sets its
// shader up but is not drawn by any scene pass.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Matrix.h"
#include "render/scene/MaterialOverrides.h"
#include "render/scene/VisibleObjectBase.h"

class ModelInstance;
class ModelResource;
class RenderInterface;
class ShaderResource;
class TextureResource;
struct RenderModules;

// Writes the skinned copy of `source` into `target` (both `count` vertices
// of `stride` bytes): the position at `positionOffset` moved by the
// palette matrix of the vertex's bone, and, when `normalOffset` is not
// negative, the normal turned by it. A vertex whose bone index is past the
// palette is copied unchanged. Nothing when the position offset is negative
// or the buffers are smaller than the counts say.
void SkinVertices(std::span<const uint8_t> source, std::span<uint8_t> target, size_t count,
                  size_t stride, int32_t positionOffset, int32_t normalOffset,
                  std::span<const uint8_t> boneIndices, std::span<const Matrix> palette);

class ModelInformation : public VisibleObjectBase
{
public:
    // A shared model is the resource manager's; an owned one (a custom
    // model) is kept alive by `owned`, which must hold `model` itself.
    ModelInformation(ModelResource* model, std::unique_ptr<ModelResource> owned,
                     const Matrix& world, uint32_t renderFlags, ObjectId handle);
    ~ModelInformation() override;

    // The bounding sphere (centre moved by the world, radius as stored).
    bool IsVisible(const Frustum& frustum) const override;
    void Draw(RenderInterface& device, const Camera& camera,
              const SceneLighting& lighting) override;
    void DrawDepth(RenderInterface& device, const Camera& camera) override;
    uint32_t GetRenderFlags() const override { return m_renderFlags; }
    bool IsBatched() const override { return false; }
    const Matrix& GetWorldMatrix() const override;

    void SetWorldMatrix(const Matrix& world);
    // Sets the palette entry of the named bone to its bind matrix x `m`.
    // Dropped while the model is not ready and for a name the model lacks.
    void SetBoneMatrix(uint32_t boneNameHash, const Matrix& m);
    void RegisterShaderVariable(uint32_t id, const std::string& name);
    // The entry of a registered id, or null (setting a value then does
    // nothing).
    MaterialOverride* FindOverride(uint32_t id) { return m_overrides.Find(id); }
    // Lets go of a custom model's built device data; the next draw builds it
    // again.
    void ReleaseDeviceObjects();

    Vector3 GetBoundsCentre() const;
    const Matrix& GetInverseWorldMatrix() const { return m_inverseWorld; }
    const std::vector<Matrix>& GetBonePalette() const;
    ModelResource& GetModel() const { return *m_model; }
    bool IsCustom() const { return m_owned != nullptr; }
    MaterialOverrides& GetOverrides() { return m_overrides; }

private:
    bool IsModelReady();
    void PrepareCustomModel();
    void EnsurePalette();
    void ApplySkinning();

    ModelResource* m_model;
    std::unique_ptr<ModelResource> m_owned;
    ModelInstance* m_instance;
    Matrix m_inverseWorld;
    uint32_t m_renderFlags;
    MaterialOverrides m_overrides;
};

// The sky box: an open box of five faces around the camera, textured from a
// cross of three columns by two rows.
class SkyBox
{
public:
    static constexpr int kVertexCount = 30;
    static constexpr const char* kShaderPath = "DATA:Shaders\\AlbedoTexture.shader";

    struct Vertex
    {
        float x, y, z, u, v;
    };

    // Asks the modules' resource manager for the texture and the shader.
    SkyBox(const RenderModules& modules, uint32_t textureId, int32_t flag);

    // Once the texture and shader are ready: builds the mesh (first time)
    // and sets the shader up around the camera. Issues no draw.
    void Draw(RenderInterface& device, const Camera& camera);

    int32_t GetFlag() const { return m_flag; }
    bool IsMeshBuilt() const { return m_meshBuilt; }
    const Vertex* GetVertices() const { return m_vertices; }

private:
    void BuildMesh();

    TextureResource* m_texture;
    int32_t m_flag;
    ShaderResource* m_shader;
    int32_t m_textureVariable = -1;
    Vertex m_vertices[kVertexCount] = {};
    bool m_meshBuilt = false;
};
