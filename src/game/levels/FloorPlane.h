#pragma once
// The animated water or lava surface under a destination's playing field: a
// flat grid mesh built once at spawn as a custom model with its own shader,
// which every step follows the camera in whole grid steps and hands the
// shader a clock, the horizontal offset and a texture offset. The surface's
// look is the shader's business; the plane only supplies these values and
// the fixed parameters of its background template. The water's wave height
// at an x is also a gameplay query (floating chunks bob on it).
//
// The clock depends only on the frame number last given to Update, so it is
// the same on every machine. The grid is kept within 65,536 vertices, and an
// extent that is not finite gives no rows. Main thread only.
#include <cstdint>

#include "render/ObjectId.h"

class BackgroundTemplate;
class CustomModelData;
class Camera;
class RenderBuffer;

class IFloorPlane
{
public:
    virtual ~IFloorPlane() = default;
    // Builds the mesh and spawns it.
    virtual void SpawnVisuals(ObjectId scene, RenderBuffer& buffer) = 0;
    virtual void RemoveVisuals(ObjectId scene, RenderBuffer& buffer) = 0;
    // Advances the clock (always) and follows the camera's look-at x (while
    // the mesh exists).
    virtual void Update(uint32_t frame, ObjectId scene, RenderBuffer& buffer,
                        const Camera& camera) = 0;
    // wave z amplitude x cos(wave speed x time + 2 pi / wave length x x +
    // phase), on the template's water fields for both kinds.
    virtual float GetWaveHeight(float x, float phase) const = 0;
};

// What the two kinds share; each kind supplies its shader, grid and
// parameters.
class FloorPlane : public IFloorPlane
{
public:
    static constexpr int32_t kMaxVertices = 65536;
    static constexpr float kNearEdge = -8.0f;
    // Seconds after which the clock starts again from 0.
    static constexpr float kClockWrap = 5000.0f;

    // What the kinds' grids differ in.
    struct Grid
    {
        const char* shader;
        float spacing;
        int32_t columns;
        float textureDivisor;
        uint32_t spawnFlags;
        // Subtracted from the fade length in "fadeDistance".
        float fadeMargin;
    };

    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer) override;
    void RemoveVisuals(ObjectId scene, RenderBuffer& buffer) override;
    void Update(uint32_t frame, ObjectId scene, RenderBuffer& buffer,
                const Camera& camera) override;
    float GetWaveHeight(float x, float phase) const override;

    // The grid's rows for the kind's extent (at most kMaxVertices / columns).
    int32_t GetRowCount() const;
    // The horizontal step for a look-at x, and the model's x for a step.
    virtual int32_t HorizontalStep(float lookAtX) const = 0;
    virtual float ModelX(int32_t step) const = 0;
    virtual float TextureOffset(int32_t step) const = 0;

    // The kind's grid: spacing and columns give the mesh's width.
    const Grid& GetGrid() const { return m_grid; }
    ObjectId GetModel() const { return m_model; }
    float GetTime() const { return m_time; }

protected:
    FloorPlane(const BackgroundTemplate* backgroundTemplate, const Grid& grid)
        : m_template(backgroundTemplate), m_grid(grid)
    {
    }
    virtual float Extent() const = 0;
    virtual float Height() const = 0;
    // (extent + 8) / spacing + 0.5, before it is truncated.
    virtual float RowsBeforeTruncation() const = 0;
    // The two texture parameters of the mesh part.
    virtual void SetTextures(CustomModelData& data, int32_t part) const = 0;
    // The parameters sent once after the three kept variables.
    virtual void SendParameters(ObjectId scene, RenderBuffer& buffer) const = 0;
    void SendFloat(ObjectId scene, RenderBuffer& buffer, const char* name, float value) const;
    float FadeDistance(float fadeStart) const;

    const BackgroundTemplate* m_template;

private:
    Grid m_grid;
    ObjectId m_model;
    ObjectId m_timeVariable;
    ObjectId m_offsetVariable;
    ObjectId m_textureOffsetVariable;
    float m_time = 0.0f;
};

class WaterPlane final : public FloorPlane
{
public:
    static constexpr const char* kShader = "DATA:Shaders\\Water.shader";

    explicit WaterPlane(const BackgroundTemplate* backgroundTemplate);

    int32_t HorizontalStep(float lookAtX) const override;
    float ModelX(int32_t step) const override;
    float TextureOffset(int32_t step) const override;

private:
    float Extent() const override;
    float Height() const override;
    float RowsBeforeTruncation() const override;
    void SetTextures(CustomModelData& data, int32_t part) const override;
    void SendParameters(ObjectId scene, RenderBuffer& buffer) const override;
};

class LavaPlane final : public FloorPlane
{
public:
    static constexpr const char* kShader = "DATA:Shaders\\Lava.shader";

    explicit LavaPlane(const BackgroundTemplate* backgroundTemplate);

    int32_t HorizontalStep(float lookAtX) const override;
    float ModelX(int32_t step) const override;
    float TextureOffset(int32_t step) const override;

private:
    float Extent() const override;
    float Height() const override;
    float RowsBeforeTruncation() const override;
    void SetTextures(CustomModelData& data, int32_t part) const override;
    void SendParameters(ObjectId scene, RenderBuffer& buffer) const override;
};

// 2 pi / wave length, with the length held at 0.01 or more.
float WaveNumber(float waveLength);
