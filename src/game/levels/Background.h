#pragma once
// The running scenery of one destination, made from its background template:
// one layer per layer record, each spawning its scene tree once into its own
// result object and then moving as a whole with the camera (parallax), and
// at most one floor plane (water or lava) that follows the camera itself.
//
// Every layer's random choices depend only on the background's seed, the
// layer's place in the list and its own tree: the layers' seeds are drawn in
// order from a generator seeded with the background's seed, and each scene
// spawns with a fresh context seeded with its layer's seed.
//
// Spawn, Update (every simulation step, with or without visuals) and Remove
// are forwarded by the destination. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class BackgroundLayerTemplate;
class BackgroundTemplate;
class Camera;
class IFloorPlane;
class ProceduralResultObject;
class RenderBuffer;

class BackgroundLayer
{
public:
    // Its result object covers -10 to 10 in columns 10 wide.
    static constexpr float kOrigin = -10.0f;
    static constexpr float kEnd = 10.0f;
    static constexpr float kColumnWidth = 10.0f;

    BackgroundLayer(const BackgroundLayerTemplate* record, uint32_t seed, uint32_t difficulty,
                    uint32_t progress, uint64_t progressMask0, uint64_t progressMask1);
    ~BackgroundLayer();
    BackgroundLayer(const BackgroundLayer&) = delete;
    BackgroundLayer& operator=(const BackgroundLayer&) = delete;

    // The record's transform, then moved by the parallax times the look-at
    // point: x by the look-at x, y by the look-at height (z), z by the
    // look-at depth (y).
    Matrix ComputeTransform(const Vector3& lookAt) const;
    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Vector3& lookAt);
    void Update(ObjectId scene, RenderBuffer& buffer, const Vector3& lookAt);
    void RemoveVisuals(ObjectId scene, RenderBuffer& buffer);

    const BackgroundLayerTemplate* GetRecord() const { return m_record; }
    ProceduralResultObject& GetResultObject() const { return *m_resultObject; }
    uint32_t GetSeed() const { return m_seed; }

private:
    std::unique_ptr<ProceduralResultObject> m_resultObject;
    const BackgroundLayerTemplate* m_record;
    uint32_t m_seed;
    uint32_t m_difficulty;
    uint32_t m_progress;
    uint64_t m_progressMask0;
    uint64_t m_progressMask1;
};

class Background
{
public:
    // The template must outlive the background; null gives an empty one.
    Background(const BackgroundTemplate* backgroundTemplate, uint32_t seed, uint32_t difficulty,
               uint32_t progress, uint64_t progressMask0, uint64_t progressMask1);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Every layer's scene, then the floor plane, then the blur command.
    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& camera);
    // Once a simulation step, with the simulation's frame number.
    void Update(uint32_t frame, ObjectId scene, RenderBuffer& buffer, const Camera& camera);
    void RemoveVisuals(ObjectId scene, RenderBuffer& buffer);
    // The level's progress fraction, given every step; nothing uses it.
    void SetLevelProgress(float fraction);

    const BackgroundTemplate* GetTemplate() const { return m_template; }
    // Null without a floor plane.
    IFloorPlane* GetFloorPlane() const { return m_floorPlane.get(); }
    const std::vector<std::unique_ptr<BackgroundLayer>>& GetLayers() const { return m_layers; }

private:
    const BackgroundTemplate* m_template;
    std::unique_ptr<IFloorPlane> m_floorPlane;
    std::vector<std::unique_ptr<BackgroundLayer>> m_layers;
};
