#pragma once
// A render scene over real resources from fixture files: an archive, a
// resource manager with the real resource classes, a render interface on the
// recording backend, and (unless a test puts the modules' own factory back)
// fake sprite and puppet instances that log what the scene asks of them and
// emit one quad per draw.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ResourceTestSupport.h"
#include "render/scene/AnimatedInstances.h"
#include "render/scene/RenderModules.h"
#include "render/scene/RenderScene.h"

namespace scenetest
{

// One shared log of what the fakes were asked, in order.
using CallLog = std::vector<std::string>;

class FakeSprite : public SceneSpriteInstance
{
public:
    explicit FakeSprite(CallLog* log) : log(log) {}

    bool Advance(float dt) override;
    void Update(QuadBatch& batch) override;
    void SetAnimation(uint32_t nameHash, float startTime) override;
    void SetTime(float t) override;
    void SetSpeedMultiplier(float s) override { speed = s; }
    void SetWorldMatrix(const Matrix& m) override { world = m; }
    void SetColor(const Color& c) override { color = c; }
    void SetGroupVisible(uint32_t group, bool visible) override;
    void SetNodeTransform(uint32_t, const Transform2D&) override { ++nodeTransforms; }
    void SetNodeTransforms(const std::vector<Transform2D>& t) override
    {
        nodeTransforms += static_cast<int>(t.size());
    }
    const Matrix& GetWorldMatrix() const override { return world; }

    CallLog* log;
    Matrix world;
    Color color;
    float time = 0.0f;
    float speed = 1.0f;
    bool finished = false;
    std::vector<float> advances;
    std::map<uint32_t, bool> groups;
    int nodeTransforms = 0;
    std::string name = "sprite";
};

class FakePuppet : public ScenePuppetInstance
{
public:
    explicit FakePuppet(CallLog* log) : log(log) {}

    bool Update(float dt, bool removeWhenFinished) override;
    void UpdatePose(QuadBatch& batch) override;
    BoundingBox GetWorldBounds() const override;
    Node FindNodeByNameHash(uint32_t nameHash) const override;
    Matrix GetNodeWorldMatrix(Node node) const override;
    void SetAnimation(uint32_t nameHash, int32_t, float, int32_t) override { animation = nameHash; }
    void SetAnimationSpeedMultiplier(float, int32_t) override {}
    void SetTargetTime(float, int32_t) override {}
    void SetTime(float, int32_t) override {}
    void SetSkin(uint32_t, uint32_t) override {}
    void SetNodeLocalTransform(uint32_t, const PuppetTransform2D&) override {}
    void SetPassMask(uint32_t mask) override { passMask = mask; }
    void SetWorldMatrix(const Matrix& m) override { world = m; }
    const Matrix& GetWorldMatrix() const override { return world; }
    void SetColors(const Color& c, const Color& overlay, float v) override
    {
        color = c;
        overlayColor = overlay;
        value = v;
    }
    const Color& GetColor() const override { return color; }
    const Color& GetOverlayColor() const override { return overlayColor; }
    float GetValue() const override { return value; }

    CallLog* log;
    std::string name = "puppet";
    Matrix world;
    Color color;
    Color overlayColor;
    float value = 0.0f;
    uint32_t passMask = 1;
    uint32_t animation = 0;
    bool finished = false;
    std::vector<float> updates;
    // Nodes by name hash: their puppet-space matrices.
    std::map<uint32_t, Matrix> nodes;
};

class FakeInstanceFactory : public SceneInstanceFactory
{
public:
    std::unique_ptr<SceneSpriteInstance>
    CreateSprite(ResourceObject& resource, VisualEffectList& effects, RenderScene& scene) override;
    std::unique_ptr<ScenePuppetInstance>
    CreatePuppet(ResourceObject& resource, VisualEffectList& effects, RenderScene& scene) override;

    CallLog log;
    FakeSprite* lastSprite = nullptr;
    FakePuppet* lastPuppet = nullptr;
};

// Archive names of the fixture files every world holds.
inline constexpr const char* kTexture = "DATA:Textures/Marker.tex"; // 64 x 64
inline constexpr const char* kTexture2 = "DATA:Textures/Arrow.tex"; // 128 x 64
inline constexpr const char* kFont = "DATA:Fonts/Small.font";
inline constexpr const char* kModel = "DATA:Models/Box.Model"; // radius 1, two bones, a triangle
inline constexpr const char* kSprite = "DATA:Sprites/Hero.sprite";   // stand-in
inline constexpr const char* kPuppet = "DATA:Puppets/Hero.puppet";   // stand-in
inline constexpr const char* kMissing = "DATA:Textures/Missing.tex"; // not in the archive

uint32_t IdOf(const char* path);

class SceneWorld
{
public:
    explicit SceneWorld(uint32_t sceneFlags = 0);
    ~SceneWorld();

    // Gets the resource of the path and loads it until it settles.
    ResourceObject* Load(ResourceType type, const char* path);
    // A camera at (0, 0, -10) looking at the origin with y up, current.
    void AddCamera(ObjectId handle = ObjectId(1));

    restest::ArchiveFixture archive;
    restest::ResourceWorld resources;
    std::unique_ptr<RenderModules> modules;
    FakeInstanceFactory factory;
    std::unique_ptr<RenderScene> scene;
};

} // namespace scenetest
