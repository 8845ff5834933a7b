#pragma once
// Shared pieces of the visual-effect tests: reading templates from records
// built with the effect writer, a resource manager whose textures can be
// marked ready by hand, a quad batch to draw into and read back, and a
// camera frame looking down a chosen axis.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/ArchiveWriter.h"
#include "formats/VisualEffectWriter.h"
#include "render/QuadBatch.h"
#include "resources/GameResourceManager.h"
#include "resources/TextureResource.h"
#include "resources/VisualEffectResource.h"
#include "support/TempDir.h"
#include "support/TextureRequester.h"
#include "visfx/EffectReadContext.h"
#include "visfx/RenderObjectBase.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/TransformObjectBaseTemplate.h"

namespace fxtest
{

using formats::FxFile;
using formats::FxRender;
using formats::FxTransform;

// Textures for templates read without an archive.
using TextureWorld = fjtest::TextureRequester;

// The record read back from a file of `version`; null when refused, with
// the reason in `error` when given.
std::unique_ptr<TransformObjectBaseTemplate> ReadTransform(const FxTransform& record,
                                                           int32_t version,
                                                           ResourceRequester* requester = nullptr,
                                                           std::string* error = nullptr);
std::unique_ptr<RenderObjectBaseTemplate> ReadRender(const FxRender& record, int32_t version,
                                                     ResourceRequester* requester = nullptr,
                                                     std::string* error = nullptr);
// The kind's template (asserting the kind).
template <class T>
std::unique_ptr<T> ReadRenderAs(const FxRender& record, int32_t version,
                                ResourceRequester* requester = nullptr)
{
    std::unique_ptr<RenderObjectBaseTemplate> read = ReadRender(record, version, requester);
    T* kind = dynamic_cast<T*>(read.get());
    if (kind == nullptr)
    {
        return nullptr;
    }
    read.release();
    return std::unique_ptr<T>(kind);
}

// A batch without device or shaders: quads can be added and read back.
struct Batch
{
    QuadBatch batch{nullptr, nullptr, false, false};

    // Quads of the transparent layer (blend types other than 3 and 5).
    size_t QuadCount() { return batch.GetTransparentList().GetVertices().size() / 4; }
    // Vertex `corner` of quad `quad` of the transparent layer.
    const QuadBatchVertex& Vertex(size_t quad, int corner)
    {
        return batch.GetTransparentList().GetVertices()[quad * 4 + static_cast<size_t>(corner)];
    }
    void Clear() { batch.Clear(); }
};

// A camera frame (rows right, forward, up, eye) for an eye at `eye`
// looking along -Y with Z up: right (1, 0, 0), forward (0, 1, 0)... as
// given.
Matrix CameraFrame(const Vector3& right, const Vector3& forward, const Vector3& up,
                   const Vector3& eye);
// The usual test view: eye at (0, -10, 0) looking along +Y, Z up.
Matrix FrontCameraFrame();

// The four corners of a quad as read back.
struct QuadCorners
{
    Vector3 p[4];
};
QuadCorners CornersOf(Batch& batch, size_t quad);

constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = kTolerance);

// The record with a texture, a long life and a constant alpha of 1, so that
// it draws from its first update on.
FxRender Textured(FxRender record);

// A root holding one render object of a record, its texture (if it names
// one) ready, and a second root standing for the effect's other tree.
struct RenderRig
{
    TextureWorld world;
    std::unique_ptr<TransformObjectBaseTemplate> rootTemplate;
    std::unique_ptr<TransformObjectBase> root;
    std::unique_ptr<TransformObjectBaseTemplate> otherTemplate;
    std::unique_ptr<TransformObjectBase> other;
    Batch batch;

    explicit RenderRig(const FxRender& record, int32_t version = formats::kLatestEffectVersion);
    // The render object, or null once pruned away.
    RenderObjectBase* Object()
    {
        return root->GetRenderObjectCount() > 0 ? root->GetRenderObject(0) : nullptr;
    }
    template <class T> T* As() { return static_cast<T*>(Object()); }
    void Update(float dt, VisFXCollisionRegistry* registry = nullptr, float parameter = 0.0f)
    {
        root->UpdateTree(dt, nullptr, other.get(), parameter, registry);
    }
    // Draws into an emptied batch; the number of quads added.
    size_t Draw(const Matrix& frame = FrontCameraFrame());
};

// A data archive of effect files and textures made the process's file
// system, and a resource manager (without device) whose factory builds
// visual-effect resources; the effect reader is registered.
struct EffectWorld
{
    fjtest::TempDir dir;
    formats::ArchiveWriter writer;
    EngineModules modules;
    std::unique_ptr<GameResourceManager> manager;
    RenderThreadEventList events;
    bool open = false;

    EffectWorld();
    ~EffectWorld();
    // Paths after "DATA:" ("Effects\\Spark.fx").
    void Add(const std::string& path, const std::vector<uint8_t>& bytes);
    // A raw texture of size x size texels (half texels 0.5 / size).
    void AddTexture(const std::string& path, uint16_t size = 4);
    // Writes the archive and starts the manager.
    void Open();
    static uint32_t IdOf(const std::string& path);
    // The resource of the path, loaded until it is Ready or Failed.
    VisualEffectResource* Load(const std::string& path);
    void Settle(ResourceObject* resource);
};

} // namespace fxtest
