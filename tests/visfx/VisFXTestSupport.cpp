/*
 * Turns effect records into engine templates by writing them to memory and reading them back,
 * builds small drawable trees from the result, and runs a resource manager over a temporary
 * archive. The two record readers share one helper, and RenderRig uses the transform reader to
 * make a root with one render object plus a bare second root that is passed to its updates and
 * draws. EffectWorld needs its calls in order: add files, open, then load, because Open writes the
 * archive and creates the manager. Loading runs the manager from the calling thread until the
 * resource settles.
 */
#include "VisFXTestSupport.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "core/Thread.h"
#include "formats/TextureWriter.h"
#include "resources/ResourceFactory.h"
#include "resources/VisualEffectResource.h"
#include "visfx/VisualEffectTemplates.h"

namespace fxtest
{

namespace
{

// Result occurs only in the return type, so callers must name it; the other types are deduced from
// the arguments. The writer puts out big-endian bytes and the reader swaps them back. A given
// error string is overwritten on success too.
template <class Result, class Record, class Writer, class Reader>
std::unique_ptr<Result> ReadRecord(const Record& record, int32_t version,
                                   ResourceRequester* requester, std::string* error, Writer write,
                                   Reader read)
{
    formats::BigEndianWriter out;
    write(out, record, version);
    // The stream reads the writer's bytes, so the writer is declared first and outlives both
    // stream and reader.
    MemoryStream stream(out.Bytes().data(), static_cast<int32_t>(out.Size()));
    BinaryReaderEndianSwapped reader(stream);
    EffectReadContext context;
    context.version = version;
    context.requester = requester;
    std::unique_ptr<Result> result = read(reader, context);
    if (error != nullptr)
    {
        *error = context.error;
    }
    return result;
}

} // namespace

std::unique_ptr<TransformObjectBaseTemplate> ReadTransform(const FxTransform& record,
                                                           int32_t version,
                                                           ResourceRequester* requester,
                                                           std::string* error)
{
    return ReadRecord<TransformObjectBaseTemplate>(record, version, requester, error,
                                                   &formats::WriteFxTransform,
                                                   &CreateTransformObjectTemplate);
}

std::unique_ptr<RenderObjectBaseTemplate> ReadRender(const FxRender& record, int32_t version,
                                                     ResourceRequester* requester,
                                                     std::string* error)
{
    return ReadRecord<RenderObjectBaseTemplate>(
        record, version, requester, error, &formats::WriteFxRender, &CreateRenderObjectTemplate);
}

Matrix CameraFrame(const Vector3& right, const Vector3& forward, const Vector3& up,
                   const Vector3& eye)
{
    // Each axis fills a row and the eye the last one, so a row vector goes from camera space to
    // world space. With the front frame, (0, 5, 0) becomes (0, -5, 0), 5 units ahead of the eye.
    return Matrix(right.x, right.y, right.z, 0, forward.x, forward.y, forward.z, 0, up.x, up.y,
                  up.z, 0, eye.x, eye.y, eye.z, 1);
}

Matrix FrontCameraFrame()
{
    return CameraFrame(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0, -10, 0));
}

QuadCorners CornersOf(Batch& batch, size_t quad)
{
    QuadCorners c;
    for (int i = 0; i < 4; ++i)
    {
        c.p[i] = batch.Vertex(quad, i).position;
    }
    return c;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

FxRender Textured(FxRender record)
{
    record.common.lifetimeMin = record.common.lifetimeMax = 100.0f;
    record.common.alpha = formats::FxFloatCurve::Constant(1.0f);
    record.common.texture = "DATA:Textures\\Quad.tex";
    return record;
}

RenderRig::RenderRig(const FxRender& record, int32_t version)
{
    FxTransform tree("ROOT");
    tree.renders.push_back(record);
    // The requester learns of the texture during this read, so marking everything ready has to
    // follow it.
    rootTemplate = ReadTransform(tree, version, &world);
    world.MarkAllReady();
    root.reset(rootTemplate->CreateInstanceTree(1));
    otherTemplate = ReadTransform(FxTransform("ROOT"), version);
    other.reset(otherTemplate->CreateInstanceTree(1));
}

size_t RenderRig::Draw(const Matrix& frame)
{
    batch.Clear();
    root->DrawTree(batch.batch, frame, other.get());
    return batch.QuadCount();
}

namespace
{

std::unique_ptr<ResourceObject> CreateEffectWorldResource(ResourceType type, EngineModules* modules,
                                                          uint32_t id, int32_t level)
{
    if (type == ResourceType::VisualEffect)
    {
        return std::make_unique<VisualEffectResource>(modules, id, level);
    }
    return CreateResourceObject(type, modules, id, level);
}

} // namespace

EffectWorld::EffectWorld()
{
    InitializeVisualEffects();
}

EffectWorld::~EffectWorld()
{
    // The manager must go while the file system it loads from is still up. Left to member
    // destruction, it would go only after this body had shut the file system down.
    manager.reset();
    if (open)
    {
        ShutdownFileSystem();
    }
}

void EffectWorld::Add(const std::string& path, const std::vector<uint8_t>& bytes)
{
    writer.AddStored(path, bytes);
}

void EffectWorld::AddTexture(const std::string& path, uint16_t size)
{
    formats::TextureWriter texture;
    texture.innerVertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}};
    texture.innerIndices = {0, 1, 2};
    Add(path, texture.Build(1, formats::TextureWriter::RawRgba(size, size, 1)));
}

void EffectWorld::Open()
{
    const std::string path = dir.File("data.torve");
    writer.WriteTo(path);
    open = InitFileSystemAt(path.c_str());
    manager = std::make_unique<GameResourceManager>(modules, &CreateEffectWorldResource);
}

uint32_t EffectWorld::IdOf(const std::string& path)
{
    uint32_t id = 0;
    // The prefix makes the id match the full names that records use, such as
    // "DATA:Textures\\Quad.tex".
    return GetFilenameId(id, ("DATA:" + path).c_str());
}

// Gives up silently after 4000 passes, at least about 4 seconds of sleeping, so callers still have
// to check the load state. One loading pass runs even if the resource is already settled.
void EffectWorld::Settle(ResourceObject* resource)
{
    for (int i = 0; i < 4000; ++i)
    {
        manager->LoadPending(GameResourceManager::kFrameBudgetSeconds, events);
        const ResourceLoadState state = resource->GetLoadState();
        if (state == ResourceLoadState::Ready || state == ResourceLoadState::Failed)
        {
            return;
        }
        Thread::Sleep(1); // the loader thread may hold a texture
    }
}

VisualEffectResource* EffectWorld::Load(const std::string& path)
{
    auto* resource = static_cast<VisualEffectResource*>(
        manager->GetResource(ResourceType::VisualEffect, IdOf(path)));
    if (resource != nullptr)
    {
        Settle(resource);
    }
    return resource;
}

} // namespace fxtest
