/*
 * Builds small resource files in memory, packs them into an archive and brings up a render scene
 * that loads from it. The SceneWorld constructor does this in dependency order: archive, render
 * interface, resource manager, modules, scene. The scene gets its sprites and puppets from
 * FakeInstanceFactory, whose fakes write their calls to one shared log and draw a unit quad each.
 * Tests read that log, the fakes' public fields and the batch to see what the scene did.
 */
#include "SceneTestWorld.h"

#include "animation/AnimationResources.h"
#include "core/ConsoleFileSystem.h"
#include "formats/FontWriter.h"
#include "formats/ModelWriter.h"
#include "formats/PuppetWriter.h"
#include "formats/ShaderWriter.h"
#include "formats/SpriteWriter.h"
#include "formats/TextureWriter.h"
#include "render/QuadBatch.h"
#include "resources/TextureResource.h"

namespace scenetest
{

namespace
{

std::vector<uint8_t> TextureFile(uint16_t width, uint16_t height)
{
    formats::TextureWriter writer;
    // The unit square as the inner part of the split mesh.
    writer.innerVertices = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}};
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2 and cover the
    // square.
    writer.innerIndices = {0, 1, 2, 0, 2, 3};
    return writer.Build(TextureResource::kPayloadRaw,
                        formats::TextureWriter::RawRgba(width, height, 1));
}

std::vector<uint8_t> ModelFile()
{
    formats::ModelDesc recipe;
    recipe.radius = 1.0f;
    recipe.vertexCount = 3;
    // Two elements of three floats, position then normal, make six floats per vertex; the vertex
    // array below must keep that layout.
    recipe.declaration = {{3, 0, 0}, {3, 1, 0}};
    recipe.boneIndices = {0, 1, 7};
    formats::SubMeshDesc part;
    part.vertexCount = 3;
    part.triangleCount = 1;
    // Has to match the name under which the SceneWorld constructor adds ModelShaderFile's output,
    // apart from the DATA: prefix.
    part.shaderPath = "DATA:Shaders/Model.Shader";
    // Matches the "gloss" entry in ModelShaderFile's buffer; "tint" there gets no value from this
    // material.
    part.material.floats.push_back({"gloss", {0.5f}});
    recipe.subMeshes.push_back(part);
    formats::BoneDesc root;
    root.name = "Root";
    formats::BoneDesc arm;
    arm.name = "Arm";
    arm.matrix[12] = 2.0f; // bind: moved 2 along x
    // The order gives the bones their indices: Root is 0 and Arm is 1, as boneIndices uses them.
    recipe.bones = {root, arm};
    // One triangle: positions (1, 0, 0), (0, 1, 0), (2, 2, 2) with normals
    // +y, +x, +z; vertex 2 names bone 7, which the model lacks.
    const float vertices[18] = {1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 2, 2, 2, 0, 0, 1};
    const auto* bytes = reinterpret_cast<const uint8_t*>(vertices);
    recipe.geometry = true;
    // 18 floats make 72 bytes, 24 for each of the three vertices. They are copied, so the local
    // array can go out of scope.
    recipe.vertexBytes.assign(bytes, bytes + sizeof(vertices));
    recipe.indices = {0, 1, 2};
    return formats::WriteModelFile(recipe);
}

std::vector<uint8_t> ModelShaderFile()
{
    formats::ShaderProgramDesc program;
    // "gloss" takes bytes 0 to 3 and "tint" bytes 16 to 31, which ends exactly at 32; bytes 4 to
    // 15 stay unused.
    program.buffers.push_back({0, 32, 2, {{"gloss", 0, 4}, {"tint", 16, 16}}});
    return formats::WriteShaderFile({program});
}

std::vector<uint8_t> SpriteFile()
{
    // One empty node set that plays once over a second.
    formats::SpriteFileDesc file;
    file.sets.push_back(formats::MakeSpriteNodeSet("Idle", {}, {}, 1.0f, 1));
    return formats::SpriteWriter::File(file);
}

std::vector<uint8_t> PuppetFile()
{
    // A root with one bone, "Body", 2 long, and an empty folder, "Bag", which
    // has no pose of its own.
    formats::PuppetFileDesc file;
    file.root = formats::MakePuppetNode(1, "Root", 0);
    file.root.children = {
        formats::MakePuppetNode(2, "Body", 1, formats::PuppetKind::Bone(4, 2.0f, 1.0f, 0.0f)),
        formats::MakePuppetNode(9, "Bag", 2)};
    return formats::PuppetWriter::File(file);
}

// One unit quad at the world matrix's translation.
void AddUnitQuad(QuadBatch& batch, const Matrix& world, const Color& color)
{
    // Only the translation is used, so rotation and scale don't show in the quad. A world matrix
    // moved to x = 5 gives corners from x = 5 to 6, which lets a test tell instances apart by
    // position.
    const Vector3 p(world.m[12], world.m[13], world.m[14]);
    batch.AddQuad(nullptr, p, p + Vector3(1, 0, 0), p + Vector3(1, 1, 0), p + Vector3(0, 1, 0),
                  Vector3(0, 0, -1), Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1),
                  color, Color(), 0.0f, kBlendModeAlpha, 0.0f, 0.0f);
}

} // namespace

// Records dt as passed but moves time by the scaled step: at speed 2, a dt of 0.5 is logged in
// advances as 0.5 and adds 1 to time. The result is the flag a test sets; time running on never
// changes it.
bool FakeSprite::Advance(float dt)
{
    advances.push_back(dt);
    time += dt * speed;
    return finished;
}

// Uses the same "batch " prefix as FakePuppet::UpdatePose, so the shared log shows the draw order
// across both kinds.
void FakeSprite::Update(QuadBatch& batch)
{
    log->push_back("batch " + name);
    AddUnitQuad(batch, world, color);
}

// The entry holds the hash in decimal and not the sprite's name. The hash isn't stored, so the log
// is the only trace of it.
void FakeSprite::SetAnimation(uint32_t nameHash, float startTime)
{
    log->push_back("animation " + std::to_string(nameHash));
    time = startTime;
}

void FakeSprite::SetTime(float t)
{
    time = t;
}

void FakeSprite::SetGroupVisible(uint32_t group, bool visible)
{
    // The last call for a group wins; a group that was never set is absent from the map, not
    // false.
    groups[group] = visible;
}

// Logs the step and keeps dt, but moves nothing. The finished flag is returned whatever the second
// argument says.
bool FakePuppet::Update(float dt, bool /*removeWhenFinished*/)
{
    log->push_back("update " + name);
    updates.push_back(dt);
    return finished;
}

void FakePuppet::UpdatePose(QuadBatch& batch)
{
    log->push_back("batch " + name);
    AddUnitQuad(batch, world, color);
}

BoundingBox FakePuppet::GetWorldBounds() const
{
    BoundingBox box;
    const Vector3 p(world.m[12], world.m[13], world.m[14]);
    box.AddPoint(p - Vector3(0.5f, 0.5f, 0.5f));
    box.AddPoint(p + Vector3(0.5f, 0.5f, 0.5f));
    return box;
}

// The handle is the address of the matrix inside the map. It survives later insertions but not the
// erasing of its entry, and is null for an unknown hash.
ScenePuppetInstance::Node FakePuppet::FindNodeByNameHash(uint32_t nameHash) const
{
    auto it = nodes.find(nameHash);
    return it != nodes.end() ? &it->second : nullptr;
}

// Takes only a non-null handle from FindNodeByNameHash, and returns the matrix as stored, without
// applying the puppet's own world matrix.
Matrix FakePuppet::GetNodeWorldMatrix(Node node) const
{
    return *static_cast<const Matrix*>(node);
}

// Ownership goes to the caller; lastSprite is only a view of the newest sprite and dangles once
// the owner destroys it. The arguments play no part in what is made.
std::unique_ptr<SceneSpriteInstance>
FakeInstanceFactory::CreateSprite(ResourceObject& /*resource*/, VisualEffectList& /*effects*/,
                                  RenderScene& /*scene*/)
{
    auto sprite = std::make_unique<FakeSprite>(&log);
    lastSprite = sprite.get();
    return sprite;
}

// Works as CreateSprite does, with lastPuppet under the same lifetime limit and the same log
// behind it.
std::unique_ptr<ScenePuppetInstance>
FakeInstanceFactory::CreatePuppet(ResourceObject& /*resource*/, VisualEffectList& /*effects*/,
                                  RenderScene& /*scene*/)
{
    auto puppet = std::make_unique<FakePuppet>(&log);
    lastPuppet = puppet.get();
    return puppet;
}

uint32_t IdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

SceneWorld::SceneWorld(uint32_t sceneFlags)
{
    RegisterAnimationResources();
    archive.Add("Textures/Marker.tex", TextureFile(64, 64));
    archive.Add("Textures/Arrow.tex", TextureFile(128, 64));
    formats::FontWriter font;
    font.pages = {"DATA:Textures/Marker.tex"};
    font.Glyph('A').Glyph('B');
    archive.Add("Fonts/Small.font", font.Build());
    archive.Add("Models/Box.Model", ModelFile());
    archive.Add("Shaders/Model.Shader", ModelShaderFile());
    archive.Add("Shaders/ModelDepthShader.Shader", formats::WriteShaderFile({{}}));
    archive.Add("Sprites/Hero.sprite", SpriteFile());
    archive.Add("Puppets/Hero.puppet", PuppetFile());
    archive.Open();
    resources.renderInterface = std::make_unique<RenderInterface>(
        &resources.platform, &resources.window, resources.backend);
    // Must be set before the next line, which builds the manager from these modules.
    resources.modules.renderInterface = resources.renderInterface.get();
    resources.manager = std::make_unique<GameResourceManager>(resources.modules);
    modules = std::make_unique<RenderModules>(&resources.modules);
    // Installed before the scene is built on the modules; a test that wants another factory
    // replaces this pointer.
    modules->instances = &factory;
    scene = std::make_unique<RenderScene>(*modules, sceneFlags);
}

SceneWorld::~SceneWorld()
{
    // The scene goes first, then the manager, while the modules and the factory still exist. Left
    // to member order, the manager would go with resources, after both of them.
    scene.reset();
    resources.manager.reset();
}

ResourceObject* SceneWorld::Load(ResourceType type, const char* path)
{
    ResourceObject* resource = resources.manager->GetResource(type, IdOf(path));
    // A null from the manager is handed back as it is. For anything else, callers that need a
    // usable resource still check IsReady, as IndicatorTest does.
    if (resource != nullptr)
    {
        resources.LoadUntilSettled(resource);
    }
    return resource;
}

void SceneWorld::AddCamera(ObjectId handle)
{
    scene->SpawnCamera(handle, Vector3(0, 0, -10), Vector3(0, 0, 0), Vector3(0, 1, 0));
}

} // namespace scenetest
