// How a stretch of level is lit: ambient and sun colours, the sun's angle
// and its shadow volume, bloom, vignette, chromatic aberration and the
// colour grading. A destination names one as its default, and each chunk
// may name its own; the game eases from one to the next.
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

LightingEntry Setup(const char* path, const char* grading, uint32_t ambient, uint32_t sun,
                    float sunAngleX, float sunAngleZ, float bloomThreshold, float bloomMix,
                    float vignette)
{
    formats::LightingRecord r;
    r.base = 0;
    r.version = 10;
    r.bloomThreshold = bloomThreshold;
    r.bloomThird = 0.5f;
    r.bloomMixAmount = bloomMix;
    r.bloomColor = 0xFFFFFFFF;
    r.vignetteRadius = 0.75f;
    r.vignetteSoftness = 0.45f;
    r.vignetteOpacity = vignette;
    r.lightingSpare = 0.06f;
    r.aberrationInner = 0.0f;
    r.aberrationOuter = 2.0f;
    r.aberrationPower = 0.3f;
    r.colorGradingTable = grading;
    r.ambientColor = ambient;
    r.directionalColor = sun;
    r.lightAngleX = sunAngleX;
    r.lightAngleZ = sunAngleZ;
    r.shadowWidth = 20.0f;
    r.shadowHeight = 15.0f;
    r.lightOffset = -9.0f;
    r.shadowDepth = 10.0f;
    r.omniMultiplier = 1.0f;
    r.shadowBias = 0.0002f;
    return {path, r};
}

} // namespace

std::vector<LightingEntry> LightingSetups()
{
    const char* neutral = "DATA:ColorGradingLUTs\\Identity.colorgradinglut";
    const char* dusk = "DATA:ColorGradingLUTs\\Dusk.colorgradinglut";
    const char* frost = "DATA:ColorGradingLUTs\\Frost.colorgradinglut";
    const char* ember = "DATA:ColorGradingLUTs\\Ember.colorgradinglut";
    return {
        // path, grading, ambient ARGB, sun ARGB, sun angles x and z, bloom threshold and
        // mix, vignette opacity
        Setup("DATA:LightingSetups\\Day.lightingsetup", neutral, 0x00283040, 0x80F0E8D0, 150.0f,
              -5.0f, 0.6f, 1.2f, 0.3f),
        // The shore at dusk: a violet sky light and a low orange sun.
        Setup("DATA:LightingSetups\\Dusk.lightingsetup", dusk, 0x00402A48, 0x80FF9858, 168.0f,
              -15.0f, 0.5f, 1.5f, 0.5f),
        Setup("DATA:LightingSetups\\Home.lightingsetup", neutral, 0x00383028, 0x80FFE0B0, 145.0f,
              5.0f, 0.55f, 1.3f, 0.35f),
        // The fjord: a cold blue sky light and a pale low sun, graded toward
        // blue; the bloom starts higher, so that the snow does not glare.
        Setup("DATA:LightingSetups\\Fjord.lightingsetup", frost, 0x00344A64, 0x78DCEAFF, 160.0f,
              -10.0f, 0.7f, 1.2f, 0.3f),
        // The yeti's cave: dimmer and bluer still, the edges darker.
        Setup("DATA:LightingSetups\\IceCave.lightingsetup", frost, 0x00243650, 0x5898B8E8, 125.0f,
              -20.0f, 0.5f, 1.5f, 0.5f),
        // The ruin: the lava's red glow from all sides, a hot orange sun low
        // through the smoke, strong bloom, graded toward ember.
        Setup("DATA:LightingSetups\\Ruin.lightingsetup", ember, 0x00482418, 0x70FF9048, 140.0f,
              -20.0f, 0.45f, 1.7f, 0.5f),
    };
}

} // namespace tools::sample
