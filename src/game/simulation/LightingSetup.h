#pragma once
// The look of a stretch of level: light colours, the directional light's
// angle and shadow volume, bloom, vignette and chromatic aberration, the
// colour-grading table and the omni-light multiplier. The template is the
// ".lightingsetup" file (template type 8); the destination owns one instance
// that eases every step toward the lighting of the chunk under the camera and
// turns black and white when the party is wiped out. Main thread only.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "game/objects/GameTemplate.h"
#include "render/ObjectId.h"

class Camera;
class RenderBuffer;

struct LightingValues
{
    float bloomThreshold = 0.5f;
    float bloomMixAmount = 1.5f;
    float bloomThird = 0.5f;
    Color bloomColor{1.0f, 1.0f, 1.0f, 1.0f};
    float vignetteRadius = 0.7f;
    float vignetteSoftness = 0.4f;
    float vignetteOpacity = 0.4f;
    // Read and blended, never sent.
    float lightingSpare = 0.06f;
    float aberrationInner = 0.0f;
    float aberrationOuter = 2.0f;
    float aberrationPower = 0.4f;
    uint32_t colorGradingTable = 0;
    Color ambientColor;
    Color directionalColor;
    // Degrees.
    float lightAngleX = 0.0f;
    float lightAngleZ = 0.0f;
    float shadowWidth = 0.0f;
    float shadowHeight = 0.0f;
    float lightOffset = 0.0f;
    float shadowDepth = 1.0f;
    float shadowBias = 0.0002f;
    float omniMultiplier = 0.1f;

    // Every field to its default.
    void Reset() { *this = LightingValues(); }
};

// from x (1 - t) + to x t for every float and colour; the table is to's.
// t is not clamped.
LightingValues LightingSetupBlend(const LightingValues& from, const LightingValues& to, float t);

class LightingSetupTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 6;
    static constexpr int32_t kMaxVersion = 10;
    static constexpr const char* kIdentityTable = "DATA:COLORGRADINGLUTS\\IDENTITY.COLORGRADINGLUT";

    LightingSetupTemplate();
    int32_t GetType() const override { return TemplateType::LightingSetup; }
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    // The base int32, a version byte (6 to 10; another keeps the defaults),
    // then the fields the version carries.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    const LightingValues& GetValues() const { return m_values; }

private:
    LightingValues m_values;
};

class LightingSetup
{
public:
    static constexpr float kBlendRate = 0.01f;
    static constexpr float kBlackAndWhiteRate = 0.005f;
    static constexpr const char* kBlackAndWhiteTable =
        "DATA:ColorGradingLUTs/BLACKANDWHITE.COLORGRADINGLUT";

    explicit LightingSetup(const LightingSetupTemplate* lightingTemplate);

    void Spawn(ObjectId scene, RenderBuffer& buffer, const Camera& camera);
    // Eases toward the target (the given template's values, or the last
    // target when null) and sends the commands.
    void Update(ObjectId scene, RenderBuffer& buffer, const Camera& camera,
                const LightingSetupTemplate* target);
    void Despawn(ObjectId scene, RenderBuffer& buffer);
    void SetBlackAndWhite() { m_blackAndWhite = true; }

    const LightingValues& GetCurrent() const { return m_current; }
    const LightingValues& GetTarget() const { return m_target; }
    bool IsBlackAndWhite() const { return m_blackAndWhite; }
    // The directional light's placement for the camera's target and skew.
    static Matrix LightTransform(const LightingValues& values, const Camera& camera);

private:
    void Step(ObjectId scene, RenderBuffer& buffer, const Camera& camera, bool first);

    const LightingSetupTemplate* m_template;
    ObjectId m_ambientLight;
    ObjectId m_directionalLight;
    LightingValues m_current;
    LightingValues m_target;
    bool m_blackAndWhite = false;
    uint32_t m_lastColorGradingTable = 0;
};

// Makes ".lightingsetup" and ".lane" files load; called at start-up.
void RegisterSimulationTemplateKinds();
