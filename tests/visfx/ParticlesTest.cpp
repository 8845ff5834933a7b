/*
 * Runs particle emitters in a small rig and checks how they launch, move, collide and draw. Most
 * tests switch emission off, launch particles by hand, step the rig in fixed frames, then read
 * back particle records or the quads in the batch. Two plain re-implementations, one of a
 * particle's update and one of its quad layout, serve as models that the emitter has to match bit
 * for bit. Emitters share one particle pool and one random generator, so both are reset before
 * each test. A particle needs an update after its launch before it has a colour and can be drawn.
 */
#include "visfx/Particles.h"

#include <bit>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectRng.h"
#include "visfx/ParticlePool.h"
#include "visfx/VisFXCollisionRegistry.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

// A particle record that lives long, never moves by itself and launches at
// rest from a point.
FxRender StillParticles(float rate)
{
    FxRender record("PART");
    // A reference into the record, so the settings below change the record that is returned.
    formats::FxParticles& p = record.particles;
    p.shape.shapeKind = 0;
    p.emissionRate = FxFloatCurve::Constant(rate);
    p.launchSpeed = FxFloatCurve::Constant(0.0f);
    p.speedVariance = 0.0f;
    p.force = Vector3();
    p.drag = 0.0f;
    // At 100 seconds the particles outlast the emitter's 2 second life set below, and outlast the
    // 20 seconds of the longest run in these tests. A test that wants deaths has to shorten this.
    p.minLifetime = p.maxLifetime = 100.0f;
    p.alphaOverLife = FxFloatCurve::Constant(1.0f);
    // This is a full edge length. The update halves it, so at scale 1 with no variance the half
    // size is 0.1, the number the corner checks build on.
    p.sizeOverLife = FxFloatCurve::Constant(0.2f);
    record.common.lifetimeMin = record.common.lifetimeMax = 2.0f;
    // The emitter's own alpha has to be above zero too: at zero it launches nothing, and particles
    // whose alpha is zero are not drawn.
    record.common.alpha = FxFloatCurve::Constant(1.0f);
    // The draw test looks this texture up by the same path to change its load state, so the two
    // strings have to stay equal.
    record.common.texture = "DATA:Textures\\Particle.tex";
    return record;
}

// The rig with the particle emitter as its render object.
struct ParticlesRig : RenderRig
{
    using RenderRig::RenderRig;
    Particles* Emitter() { return As<Particles>(); }
    // Index 0 is the newest particle, so a launch between two calls makes this return a different
    // one. The emitter must hold at least one particle.
    ParticleRecord First() { return Emitter()->GetParticle(0); }
    // Changes the newest particle's fields.
    template <class Change> void ChangeFirst(Change change)
    {
        // Works on a copy and writes it back whole. Values that an update derives, such as the
        // stretch or the half size, keep their old numbers until the next update.
        ParticleRecord r = First();
        change(r);
        Emitter()->SetParticle(0, r);
    }
};

// Gives each test a known start in the two pieces of state that emitters share. The check after
// the test works because the rigs are locals of the test body: they are destroyed before TearDown
// runs, and by then their particles must be back in the pool. A rig stored in the fixture would
// still hold its particles at that point and fail the check.
class ParticlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedEffectRng();
        ParticlePool::Initialize();
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // pool that is already partly used.
        ASSERT_EQ(ParticlePool::CountFree(), ParticlePool::kCapacity);
    }
    void TearDown() override { EXPECT_EQ(ParticlePool::CountFree(), ParticlePool::kCapacity); }
};

// At 100 a second a 1/60 s frame is due 1.67 particles. The fraction has to carry over from frame
// to frame, which shows as frames of one and two launches. Over the emitter's 2 seconds, or 120
// frames, that adds up to about 200.
TEST_F(ParticlesTest, EmissionFollowsTheRateAndRepeatsFromTheSameSeed)
{
    FxRender record = StillParticles(100.0f);
    ParticlesRig rig(record);
    std::vector<int> perFrame;
    for (int frame = 0; frame < 130; ++frame)
    {
        const int32_t before = rig.Emitter()->CountParticles();
        rig.Update(1.0f / 60.0f);
        perFrame.push_back(rig.Emitter()->CountParticles() - before);
    }
    int total = 0;
    for (int frame = 0; frame < 130; ++frame)
    {
        total += perFrame[frame];
        // Index 119 is the 120th update, where the summed frame times reach 2 seconds give or take
        // rounding. That frame's count is left unchecked; the ones before it must launch and the
        // ones after it must not.
        if (frame < 119)
        {
            EXPECT_TRUE(perFrame[frame] == 1 || perFrame[frame] == 2) << frame;
        }
        else if (frame > 119) // the 120th update ends its life, up to float rounding
        {
            EXPECT_EQ(perFrame[frame], 0) << frame;
        }
    }
    EXPECT_NEAR(total, 200, 2);
    // Done emitting, it lives on while its particles do.
    EXPECT_TRUE(rig.Emitter()->IsAlive(rig.root.get()));

    // From the same seed, the same particles in the same places.
    auto positions = [](uint32_t seed)
    {
        // Seeding comes before the rig is built and updated, because launches and turbulence draw
        // from the shared generator. Seeding later would let earlier draws leak into the result.
        SeedEffectRng(seed);
        // The still record launches at rest from a point, which would give the same places for any
        // seed. The shape, the speed and above all the turbulence, a random push in each update,
        // make the positions depend on the draws.
        FxRender flying = StillParticles(100.0f);
        flying.particles.shape.shapeKind = 3;
        flying.particles.shape.radius = 1.0f;
        flying.particles.launchSpeed = FxFloatCurve::Constant(2.0f);
        flying.particles.turbulence = Vector3(1, 1, 1);
        ParticlesRig r(flying);
        std::vector<int> counts;
        for (int i = 0; i < 30; ++i)
        {
            r.Update(1.0f / 60.0f);
            counts.push_back(r.Emitter()->CountParticles());
        }
        std::vector<float> coordinates;
        for (int32_t i = 0; i < r.Emitter()->CountParticles(); ++i)
        {
            coordinates.push_back(r.Emitter()->GetParticle(i).position.x);
        }
        return std::make_pair(counts, coordinates);
    };
    EXPECT_EQ(positions(kEffectRngSeed), positions(kEffectRngSeed));
    // With another seed just the coordinates have to differ; the counts may well come out the
    // same.
    EXPECT_NE(positions(kEffectRngSeed).second, positions(99).second);
}

TEST_F(ParticlesTest, AFullPoolStarvesEveryEmitterUntilParticlesDie)
{
    // Asks for about 166,667 particles in a 1/60 s frame, more than the pool can give, so the
    // first update takes all of it.
    FxRender flood = StillParticles(1e7f);
    // A life of 0.05 s is three frames of 1/60 s, so the flood's first particles are gone by the
    // fourth update after their launch.
    flood.particles.minLifetime = flood.particles.maxLifetime = 0.05f;
    ParticlesRig first(flood);
    ParticlesRig second(StillParticles(100.0f));
    first.Update(1.0f / 60.0f);
    EXPECT_EQ(first.Emitter()->CountParticles(), ParticlePool::kCapacity);
    EXPECT_EQ(ParticlePool::CountFree(), 0);
    // The first emitter is not updated in this loop, so none of its particles age or die and the
    // pool stays empty. The second must cope with getting nothing for three frames.
    for (int i = 0; i < 3; ++i)
    {
        second.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(second.Emitter()->CountParticles(), 0);
    // The flood's particles die after 0.05 s; the pool fills again at once,
    // but the second emitter, next in line, gets what the flood left.
    for (int i = 0; i < 4; ++i)
    {
        first.Update(1.0f / 60.0f);
    }
    EXPECT_LE(first.Emitter()->CountParticles(), ParticlePool::kCapacity);
    // Destroying an emitter hands all its particles back.
    first.root.reset();
    EXPECT_EQ(ParticlePool::CountFree(), ParticlePool::kCapacity);
    second.Update(1.0f / 60.0f);
    EXPECT_GE(second.Emitter()->CountParticles(), 1);
    second.root.reset();
}

TEST_F(ParticlesTest, NoLaunchesWhileTheEmittersAlphaIsZero)
{
    FxRender record = StillParticles(100.0f);
    // The keys run over the emitter's life fraction. With a life of 2 s, alpha falls from 1 at 1.0
    // s to 0 at 1.02 s, so the 62 updates below, 1.033 s, end just after the last possible launch.
    record.common.alpha =
        FxFloatCurve::Keys({{0.0f, 1.0f}, {0.5f, 1.0f}, {0.51f, 0.0f}, {1.0f, 0.0f}});
    ParticlesRig rig(record);
    for (int i = 0; i < 62; ++i)
    {
        rig.Update(1.0f / 60.0f);
    }
    const int32_t launched = rig.Emitter()->CountParticles();
    // A full second at 100 a second gives about 100 launches; the bound leaves room for the fading
    // frames and for rounding.
    EXPECT_GT(launched, 90);
    const float age = rig.First().age;
    // These frames bring the emitter to 100 updates, or 1.67 s. That is still inside its 2 s life,
    // so it is the zero alpha that stops the launches and not the end of its life.
    for (int i = 0; i < 38; ++i)
    {
        rig.Update(1.0f / 60.0f);
    }
    // Its alpha is 0 from just after half its life: it only ages what it has.
    EXPECT_EQ(rig.Emitter()->CountParticles(), launched);
    // With no launches in between, index 0 is still the same particle, so its age must have grown
    // by exactly the time that passed, 38/60 or 0.633 s.
    EXPECT_NEAR(rig.First().age, age + 38.0f / 60.0f, 1e-3f);
}

TEST_F(ParticlesTest, LoopingEmittersRestartTheirIntegrationEachCycle)
{
    FxRender record = StillParticles(100.0f);
    record.common.looping = true;
    record.common.cycleDuration = 0.5f;
    // The rate climbs from 0 to 100 over one cycle, so a cycle averages 50 a second. If the
    // integration did not go back to the start at a wrap, the counts per cycle would drift apart.
    record.particles.emissionRate = FxFloatCurve::Keys({{0.0f, 0.0f}, {1.0f, 100.0f}});
    record.particles.minLifetime = record.particles.maxLifetime = 100.0f;
    ParticlesRig rig(record);
    std::vector<int32_t> perCycle;
    int32_t last = 0;
    for (int frame = 1; frame <= 120; ++frame)
    {
        rig.Update(1.0f / 60.0f);
        // Thirty frames of 1/60 s make one cycle of 0.5 s. The allowed range sits slightly below
        // the ideal 25, because what is left of a cycle in the frame that wraps is not launched.
        if (frame % 30 == 0)
        {
            perCycle.push_back(rig.Emitter()->CountParticles() - last);
            last = rig.Emitter()->CountParticles();
        }
    }
    // Each half-second cycle launches about 0.5 x 50 = 25, without end.
    ASSERT_EQ(perCycle.size(), 4u);
    for (int32_t n : perCycle)
    {
        EXPECT_NEAR(n, 24, 2);
    }
    EXPECT_TRUE(rig.Emitter()->IsAlive(rig.root.get()));
}

TEST_F(ParticlesTest, AFrameAcrossTheWrapEmitsTheNewCycleFromItsStart)
{
    // A rate that is highest at the start of each 0.5 s cycle (200 falling
    // to 0 per unit of life fraction), updated in 0.3 s frames: the life
    // fraction runs 0.6, 0.2 (wrapped), 0.8, 0.4 (wrapped). A frame that
    // wraps integrates from 0; the rest of the old cycle is dropped.
    FxRender record = StillParticles(0.0f);
    record.common.looping = true;
    record.common.cycleDuration = 0.5f;
    record.particles.emissionRate = FxFloatCurve::Keys({{0.0f, 200.0f}, {1.0f, 0.0f}});
    ParticlesRig rig(record);
    // 0.5 x the integral over [0, 0.6], [0, 0.2], [0.2, 0.8], [0, 0.4].
    const int32_t expected[] = {42, 18, 30, 32};
    int32_t last = 0;
    // The rate at life fraction x is 200 - 200x, so a stretch from a to b holds 200 x ((b - a) -
    // (b x b - a x a) / 2). For 0.2 to 0.8 that is 200 x (0.6 - 0.3) = 60, and half of it, for the
    // half-second cycle, gives 30. The tolerance of one covers the fraction carried between
    // frames.
    for (int32_t n : expected)
    {
        rig.Update(0.3f);
        EXPECT_NEAR(rig.Emitter()->CountParticles() - last, n, 1);
        last = rig.Emitter()->CountParticles();
    }
}

TEST_F(ParticlesTest, ParticlesAreDrawnFromTheirFirstUpdateOn)
{
    ParticlesRig rig(StillParticles(60.0f));
    rig.Update(1.0f / 60.0f);
    // Sixty a second in frames of 1/60 s is one launch per update, which keeps the counts in this
    // test easy to follow.
    EXPECT_EQ(rig.Emitter()->CountParticles(), 1);
    EXPECT_EQ(rig.Draw(), 0u); // launched this frame: colour still zero
    rig.Update(1.0f / 60.0f);
    // There are two particles by now. The older one has had its first update and is drawn, while
    // the one launched in this update still has an alpha of zero.
    EXPECT_EQ(rig.Draw(), 1u);
    // Without a ready texture, nothing is drawn, but particles still move.
    rig.world.Texture("DATA:Textures\\Particle.tex")->SetLoadState(ResourceLoadState::Queued);
    rig.Update(1.0f / 60.0f);
    EXPECT_EQ(rig.Draw(), 0u);
    EXPECT_EQ(rig.Emitter()->CountParticles(), 3);
}

TEST_F(ParticlesTest, ForcesDragAndTheDefaultFall)
{
    FxRender record = StillParticles(0.0f);
    record.particles.force = Vector3(0, 0, -3);
    record.particles.drag = 0.5f;
    ParticlesRig rig(record);
    rig.Emitter()->EmitParticle(Matrix::Identity, Vector3(), 0.0f, 1.0f);
    // Twenty seconds at a drag of 0.5 shrink the gap to the final speed by e to the -10, leaving
    // about 0.0003 of the original 6, well within the tolerance. The particle's 100 s life covers
    // the run.
    for (int i = 0; i < 1200; ++i)
    {
        rig.Update(1.0f / 60.0f);
    }
    // Drag balances the force at 3 / 0.5.
    EXPECT_NEAR(rig.First().velocity.z, -6.0f, 1e-2f);
    EXPECT_NEAR(rig.First().velocity.x, 0.0f, 1e-6f);

    // Attraction to the other end, repulsion from the emitter.
    for (int32_t mode : {1, 2})
    {
        FxRender pulled = StillParticles(0.0f);
        pulled.particles.forceMode = mode;
        pulled.particles.forceStrength = 4.0f;
        ParticlesRig r(pulled);
        r.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
        r.root->SetPlacement(MatrixTranslation(0, 0, 0), Vector3());
        // The particle sits between the emitter at 0 and the other end at 10, so being pulled to
        // the far end and being pushed from the emitter both point along +X. The strength does not
        // depend on distance: 4 x 0.1 s gives 0.4 for both.
        r.Emitter()->EmitParticle(MatrixTranslation(5, 0, 0), Vector3(), 0.0f, 1.0f);
        r.Update(0.1f);
        EXPECT_NEAR(r.First().velocity.x, 0.4f, 1e-5f) << mode; // +X in both modes
    }
}

// One particle's step written out the plain way, field by field, for the
// emitter's update to be held to: same random draws, same lookups, same
// arithmetic in the same order. False when the particle has died.
bool ReferenceStep(ParticleRecord& r, const ParticlesSettings& s, float dt,
                   const Vector3& emitterAt, const Vector3& otherAt, float sizeFactorNow,
                   float alphaFactor, Rng& rng)
{
    // Ageing comes first, and a particle that dies leaves before the random draws below, so it
    // uses up no numbers. The comparison is strict: a particle exactly as old as its lifetime gets
    // one more update, at life fraction 1.
    r.age += dt;
    if (r.age > r.lifetime)
    {
        return false;
    }
    // The pull or push replaces the constant force and is not added to it. When the particle sits
    // exactly on the point there is no direction to take, and the constant force stays.
    Vector3 a = s.force;
    if (s.forceMode == 1 || s.forceMode == 2)
    {
        const Vector3 d = s.forceMode == 1 ? otherAt - r.position : r.position - emitterAt;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length != 0.0f)
        {
            a = Vector3(d.x * s.forceStrength / length, d.y * s.forceStrength / length,
                        d.z * s.forceStrength / length);
        }
    }
    // Drag works on the velocity from before this step, and it also applies to a pulled or pushed
    // particle.
    a = Vector3(a.x - r.velocity.x * s.drag, a.y - r.velocity.y * s.drag,
                a.z - r.velocity.z * s.drag);
    // Three draws are made for each surviving particle, in the order x, y, z, even where the
    // turbulence is zero. Skipping them would shift the numbers that later particles get. Each
    // draw from 0 to 1 is then mapped to -1 to 1.
    const float r1 = rng.NextFloat();
    const float r2 = rng.NextFloat();
    const float r3 = rng.NextFloat();
    a.x += (2.0f * r1 - 1.0f) * s.turbulence.x;
    a.y += (2.0f * r2 - 1.0f) * s.turbulence.y;
    a.z += (2.0f * r3 - 1.0f) * s.turbulence.z;
    // Velocity is stepped first and the position then uses the new velocity. From rest, an
    // acceleration of -3 over 0.1 s gives -0.3 and moves the particle by -0.03 in the same step;
    // with the old velocity it would not move yet.
    r.velocity = Vector3(r.velocity.x + a.x * dt, r.velocity.y + a.y * dt, r.velocity.z + a.z * dt);
    r.position = Vector3(r.position.x + r.velocity.x * dt, r.position.y + r.velocity.y * dt,
                         r.position.z + r.velocity.z * dt);
    r.rotation += r.rotationSpeed * dt;
    const float life = r.age / r.lifetime;
    r.lifeFraction = life;
    const Vector3 rgb = s.colourOverLife.Sample(life);
    // Multiplies the colour kept from the launch, not last frame's colour, so fading does not
    // build up from frame to frame.
    r.color = Color(r.launchColor.r * rgb.x, r.launchColor.g * rgb.y, r.launchColor.b * rgb.z,
                    r.launchColor.a * s.alphaOverLife.Sample(life) * alphaFactor);
    r.quadValue = s.valueOverLife.Sample(life) * r.launchValue;
    // The curve gives the full size, hence the 0.5. A size of 0.2 with the other factors at 1
    // gives 0.1, and an emitter scale of 2 gives 0.2. The order of the factors matters, since
    // results are compared bit for bit.
    r.halfSize = s.sizeOverLife.Sample(life) * 0.5f * sizeFactorNow * r.sizeFactor * r.emitterScale;
    r.width = s.widthOverLife.Sample(life);
    // The two branches fill different fields, and those of the other branch keep what the record
    // held before. Since all of them are compared later, the emitter has to leave them alone as
    // well.
    if (s.orientation == 0)
    {
        const float speed = std::sqrt(r.velocity.x * r.velocity.x + r.velocity.y * r.velocity.y +
                                      r.velocity.z * r.velocity.z);
        r.direction =
            speed > 0.0f ? Vector3(r.velocity.x / speed, r.velocity.y / speed, r.velocity.z / speed)
                         : Vector3(1.0f, 0.0f, 0.0f);
        // For a stretch of 50, a speed of 4 and a scale of 1 this is 50 x 4 / 100 + 1 = 3. At rest
        // it is 1, which leaves the quad unstretched.
        r.stretch = s.stretch * speed / (r.emitterScale * 100.0f) + 1.0f;
    }
    else
    {
        r.cosineTerm = std::cos(r.rotation) * r.halfSize;
        r.sineTerm = std::sin(r.rotation) * r.halfSize;
    }
    return true;
}

// Compares two records field by field, so that a mismatch names the field and shows both values.
// The fields at the end of the table are ones an update must not change; they show that both
// records describe the same particle.
void ExpectSameRecord(const ParticleRecord& got, const ParticleRecord& want)
{
    auto same = [](const char* name, float a, float b)
    {
        // Comparing the bit patterns is stricter than comparing floats: 0 and -0 count as
        // different, while identical not-a-number values count as equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b))
            << name << " " << a << " " << b;
    };
    const std::pair<const char*, std::pair<float, float>> fields[] = {
        {"position.x", {got.position.x, want.position.x}},
        {"position.y", {got.position.y, want.position.y}},
        {"position.z", {got.position.z, want.position.z}},
        {"velocity.x", {got.velocity.x, want.velocity.x}},
        {"velocity.y", {got.velocity.y, want.velocity.y}},
        {"velocity.z", {got.velocity.z, want.velocity.z}},
        {"rotation", {got.rotation, want.rotation}},
        {"rotationSpeed", {got.rotationSpeed, want.rotationSpeed}},
        {"age", {got.age, want.age}},
        {"lifeFraction", {got.lifeFraction, want.lifeFraction}},
        {"color.r", {got.color.r, want.color.r}},
        {"color.g", {got.color.g, want.color.g}},
        {"color.b", {got.color.b, want.color.b}},
        {"color.a", {got.color.a, want.color.a}},
        {"quadValue", {got.quadValue, want.quadValue}},
        {"halfSize", {got.halfSize, want.halfSize}},
        {"width", {got.width, want.width}},
        {"cosineTerm", {got.cosineTerm, want.cosineTerm}},
        {"sineTerm", {got.sineTerm, want.sineTerm}},
        {"direction.x", {got.direction.x, want.direction.x}},
        {"direction.y", {got.direction.y, want.direction.y}},
        {"direction.z", {got.direction.z, want.direction.z}},
        {"stretch", {got.stretch, want.stretch}},
        // What the update carries unchanged: the particle is the same one.
        {"lifetime", {got.lifetime, want.lifetime}},
        {"seed", {static_cast<float>(got.seed), static_cast<float>(want.seed)}},
        {"sizeFactor", {got.sizeFactor, want.sizeFactor}},
        {"emitterScale", {got.emitterScale, want.emitterScale}},
        {"bounce", {got.bounce, want.bounce}},
        {"launchColor.a", {got.launchColor.a, want.launchColor.a}},
        {"launchValue", {got.launchValue, want.launchValue}},
    };
    for (const auto& [name, values] : fields)
    {
        same(name, values.first, values.second);
    }
}

// Holds the emitter to ReferenceStep over whole lifetimes. In each frame the expected records are
// worked out from the current ones, then the emitter is updated and the particles, their order and
// the generator's state must agree. The cases vary how the curves' keys line up, the force mode
// and the orientation.
TEST_F(ParticlesTest, EveryUpdateMatchesTheStepByStepRule)
{
    using Keys = std::vector<std::pair<float, float>>;
    struct Case
    {
        const char* name;
        int32_t orientation;
        int32_t forceMode;
        Vector3 turbulence;
        FxFloatCurve alphaOverLife;
        FxFloatCurve sizeOverLife;
        FxFloatCurve widthOverLife;
        formats::FxVector3Curve colourOverLife;
        FxFloatCurve sizeByParameter;
        // This and the two rotation fields have defaults, so a case that ends early gets a value
        // running from 1 to 3 and a varied spin. The last case sets all three, because both
        // rotation numbers must be zero for its particles not to spin.
        FxFloatCurve valueOverLife = FxFloatCurve::Line(1.0f, 3.0f);
        float rotationSpeed = 2.0f;
        float rotationSpeedVariance = 1.5f;
    };
    const Case cases[] = {
        // Every curve over the life on the same keys; the default fall.
        {"lines", 0, 0, Vector3(0.5f, 0.5f, 0.5f), FxFloatCurve::Line(1.0f, 0.5f),
         FxFloatCurve::Line(0.1f, 0.3f), FxFloatCurve::Constant(1.0f),
         formats::FxVector3Curve::Constant(Vector3(1, 1, 1)), FxFloatCurve::Constant(1.0f)},
        // Curves over different stretches of the life, one of them a spline
        // with a key far outside it; pulled to the other end, no turbulence.
        {"ranges", 1, 1, Vector3(), FxFloatCurve::Keys(Keys{{0.2f, 1.0f}, {0.7f, 0.0f}}),
         FxFloatCurve::Keys(Keys{{-1.0f, 0.5f}, {0.5f, 0.1f}, {3.0f, 2.0f}}),
         FxFloatCurve::Line(2.0f, 0.5f),
         formats::FxVector3Curve::Keys({{0.0f, Vector3(1, 0, 0)}, {0.4f, Vector3(0, 1, 0.5f)}}),
         FxFloatCurve::Line(0.5f, 2.0f)},
        // Pushed from the emitter, laid in its plane, a one-key curve and
        // one whose keys share a time.
        {"points", 5, 2, Vector3(0, 2.0f, 0), FxFloatCurve::Keys(Keys{{0.5f, 0.25f}}),
         FxFloatCurve::Constant(0.2f), FxFloatCurve::Keys(Keys{{0.3f, 1.5f}, {0.3f, 3.0f}}),
         formats::FxVector3Curve::Constant(Vector3(0.5f, 0.25f, 2)), FxFloatCurve::Constant(3.0f)},
        // Every curve over the life on the same keys, the colour too; pulled
        // to the other end, facing the camera, no turbulence.
        {"pulled", 1, 1, Vector3(), FxFloatCurve::Line(0.5f, 1.0f), FxFloatCurve::Constant(0.3f),
         FxFloatCurve::Line(1.0f, 2.0f),
         formats::FxVector3Curve::Line(Vector3(1, 0.5f, 0), Vector3(0, 0.5f, 1)),
         FxFloatCurve::Constant(1.0f)},
        // Every curve on the same keys, from some way into the life on;
        // pushed from the emitter, laid in its plane, with turbulence.
        {"pushed", 5, 2, Vector3(0, 2.0f, 1.0f),
         FxFloatCurve::Keys(Keys{{0.3f, 0.5f}, {0.8f, 1.0f}}),
         FxFloatCurve::Keys(Keys{{0.3f, 0.3f}, {0.8f, 0.1f}}), FxFloatCurve::Constant(1.5f),
         formats::FxVector3Curve::Keys({{0.3f, Vector3(1, 0.5f, 0)}, {0.8f, Vector3(0, 0.5f, 1)}}),
         FxFloatCurve::Line(2.0f, 1.0f), FxFloatCurve::Keys(Keys{{0.3f, 1.0f}, {0.8f, 3.0f}})},
        // Turned but not spinning: each keeps the rotation it was launched
        // with.
        {"still", 7, 0, Vector3(1.0f, 0, 0), FxFloatCurve::Line(1.0f, 0.2f),
         FxFloatCurve::Line(0.3f, 0.1f), FxFloatCurve::Constant(1.0f),
         formats::FxVector3Curve::Constant(Vector3(1, 1, 1)), FxFloatCurve::Constant(1.0f),
         FxFloatCurve::Constant(1.0f), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FxRender record = StillParticles(0.0f);
        formats::FxParticles& p = record.particles;
        p.orientation = c.orientation;
        p.forceMode = c.forceMode;
        p.forceStrength = 3.0f;
        p.turbulence = c.turbulence;
        p.alphaOverLife = c.alphaOverLife;
        p.sizeOverLife = c.sizeOverLife;
        p.widthOverLife = c.widthOverLife;
        p.colourOverLife = c.colourOverLife;
        p.sizeByParameter = c.sizeByParameter;
        // Has to follow the assignment of the curve above, which overwrites the mode along with
        // the keys. Of the key lists written out in the table, the three-key one in the second
        // case is the one this turns into a spline.
        p.sizeOverLife.mode = c.sizeOverLife.keys.size() > 2 ? 1 : 0; // a spline
        p.alphaByParameter = FxFloatCurve::Line(1.0f, 0.5f);
        p.valueOverLife = c.valueOverLife;
        p.drag = 0.7f;
        p.rotationSpeed = c.rotationSpeed;
        p.rotationSpeedVariance = c.rotationSpeedVariance;
        p.rotation = 0.7f;
        p.rotationVariance = 0.5f;
        p.sizeVariance = 0.3f;
        // Lifetimes from 0.1 to 0.4 s: particles die all along the run,
        // some at the head of the list, some in its middle.
        p.minLifetime = 0.1f;
        p.maxLifetime = 0.4f;
        p.shape.shapeKind = 3;
        p.shape.radius = 1.0f;
        record.common.colour = formats::FxVector3Curve::Constant(Vector3(0.8f, 0.6f, 0.4f));
        record.common.value = FxFloatCurve::Constant(2.0f);
        ParticlesRig rig(record);
        rig.root->SetPlacement(MatrixTranslation(1, 2, 3), Vector3());
        rig.other->SetPlacement(MatrixTranslation(-4, 5, 6), Vector3());
        const float parameter = 0.25f;
        // Run before the launches so that the emitter has its own colour and alpha for the
        // particles to start from. With a rate of 0 it launches nothing itself.
        rig.Update(1.0f / 60.0f, nullptr, parameter);
        for (int i = 0; i < 40; ++i)
        {
            rig.Emitter()->EmitParticle(rig.root->GetWorld(), Vector3(), 3.0f, 1.5f);
        }
        // One right at the point it is pulled to or pushed from: the
        // constant force instead.
        rig.ChangeFirst(
            [&](ParticleRecord& centred)
            {
                centred.position = c.forceMode == 1 ? Vector3(-4, 5, 6) : Vector3(1, 2, 3);
                centred.velocity = Vector3();
            });

        const auto& settings =
            static_cast<const ParticlesTemplate*>(rig.Emitter()->GetTemplate())->GetSettings();
        // Both factors depend on the parameter alone, which stays at 0.25, so sampling them once
        // covers the whole run.
        const float sizeFactorNow = settings.sizeByParameter.Sample(parameter);
        const float alphaFactor = settings.alphaByParameter.Sample(parameter);
        for (int frame = 0; frame < 30 && rig.Emitter()->CountParticles() > 0; ++frame)
        {
            // Alternating frame lengths show up anything that wrongly keeps the previous one.
            // Thirty of them add up to 15/60 + 15/45 = 0.58 s, longer than the longest life of 0.4
            // s, which is why no particle may be left after the loop.
            const float dt = frame % 2 == 0 ? 1.0f / 60.0f : 1.0f / 45.0f;
            std::vector<ParticleRecord> expected;
            // A copy, so the model's draws leave the shared generator untouched and the emitter's
            // update starts from the same state. The expected records must likewise be built
            // before the update, while GetParticle still returns the old values.
            Rng rng = GetEffectRng();
            // Goes from the newest particle to the oldest. The model takes its random numbers in
            // this order, so the emitter has to visit its particles the same way to match.
            for (int32_t i = 0; i < rig.Emitter()->CountParticles(); ++i)
            {
                ParticleRecord r = rig.Emitter()->GetParticle(i);
                if (ReferenceStep(r, settings, dt, Vector3(1, 2, 3), Vector3(-4, 5, 6),
                                  sizeFactorNow, alphaFactor, rng))
                {
                    expected.push_back(r);
                }
            }
            rig.Update(dt, nullptr, parameter);
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            // Equal states also mean an equal number of draws: three for each survivor and none
            // for a particle that died in this frame.
            EXPECT_EQ(GetEffectRng().GetState(), rng.GetState());
            // The survivors, newest first, each the record the rule made.
            ASSERT_EQ(rig.Emitter()->CountParticles(), static_cast<int32_t>(expected.size()));
            for (size_t k = 0; k < expected.size(); ++k)
            {
                SCOPED_TRACE(testing::Message() << "particle " << k);
                ExpectSameRecord(rig.Emitter()->GetParticle(static_cast<int32_t>(k)), expected[k]);
            }
        }
        EXPECT_EQ(rig.Emitter()->CountParticles(), 0);
    }
}

TEST_F(ParticlesTest, TurbulenceDrawsThreeNumbersPerParticleEvenWhenZero)
{
    ParticlesRig rig(StillParticles(0.0f));
    for (int i = 0; i < 3; ++i)
    {
        rig.Emitter()->EmitParticle(Matrix::Identity, Vector3(), 0.0f, 1.0f);
    }
    // Copied after the launches, so whatever a launch draws is not counted. Three live particles
    // with three draws each make the nine steps below.
    Rng expected = GetEffectRng();
    for (int i = 0; i < 9; ++i)
    {
        expected.Next();
    }
    rig.Update(1.0f / 60.0f);
    EXPECT_EQ(GetEffectRng().GetState(), expected.GetState());
}

TEST_F(ParticlesTest, BouncingOffCollisionObjects)
{
    const struct
    {
        float bounce;
        Vector3 expectedVelocity;
    } cases[] = {
        {1.0f, Vector3(0, 0, 2)}, // fully reflected, the object's velocity ignored
        {0.0f, Vector3(3, 0, 0)}, // moves with the object
    };
    for (const auto& c : cases)
    {
        VisFXCollisionRegistry registry;
        auto box = std::make_unique<VisFXBoxShape>();
        // The box is 2 high and centred at z = -1, so its top lies at z = 0. It moves along X at 3
        // a second, which tells the two bounce cases apart.
        box->SetHalfExtents(Vector3(5, 5, 1));
        registry.Add(ObjectId(1), std::move(box), MatrixTranslation(0, 0, -1), Vector3(3, 0, 0),
                     Vector3());
        // The camera looks at the origin, where the box is. UpdateVisible comes after Add so that
        // the box is part of that pass.
        Camera camera;
        camera.SetPosition(Vector3(0, -30, 5));
        camera.SetTarget(Vector3());
        registry.UpdateVisible(camera);

        FxRender record = StillParticles(0.0f);
        record.particles.collide = true;
        record.particles.bounce = c.bounce;
        ParticlesRig rig(record);
        // Falling at 2 a second from just above the box's top.
        rig.Emitter()->EmitParticle(MatrixTranslation(0, 0, 0.01f), Vector3(), 0.0f, 1.0f);
        // In 0.1 s the particle would fall from 0.01 to -0.19, which is inside the box, so the
        // update has to push it back up to 0.
        rig.ChangeFirst([](ParticleRecord& r) { r.velocity = Vector3(0, 0, -2); });
        rig.Update(0.1f, &registry);
        ExpectNear(rig.First().velocity, c.expectedVelocity);
        EXPECT_NEAR(rig.First().position.z, 0.0f, 1e-6f); // moved out onto the top
    }
    // Without the collide flag the box is ignored.
    VisFXCollisionRegistry registry;
    ParticlesRig ghost(StillParticles(0.0f));
    ghost.Emitter()->EmitParticle(MatrixTranslation(0, 0, 0.01f), Vector3(), 0.0f, 1.0f);
    ghost.ChangeFirst([](ParticleRecord& r) { r.velocity = Vector3(0, 0, -2); });
    ghost.Update(0.1f, &registry);
    EXPECT_NEAR(ghost.First().position.z, 0.01f - 0.2f, 1e-5f);
}

TEST_F(ParticlesTest, LocalSpaceParticlesFollowTheirEmitter)
{
    for (bool local : {true, false})
    {
        FxRender record = StillParticles(0.0f);
        record.particles.localSpace = local;
        ParticlesRig rig(record);
        // A velocity of 50 would shift the particle by 0.5 in a single 0.01 s frame. The positions
        // expected below leave no room for that.
        rig.root->SetPlacement(MatrixTranslation(1, 0, 0), Vector3(50, 0, 0));
        rig.Update(0.01f); // the emitter takes its colour and alpha
        // A local particle is launched in the emitter's own space, at its origin; the other one in
        // world space, at x = 1. After the emitter moves to x = 4, the first must be drawn at 4
        // and the second must stay at 1.
        rig.Emitter()->EmitParticle(local ? Matrix::Identity : rig.root->GetWorld(), Vector3(),
                                    0.0f, 1.0f);
        rig.Update(0.01f);
        rig.root->SetPlacement(MatrixTranslation(4, 0, 0), Vector3());
        rig.Update(0.01f);
        ASSERT_EQ(rig.Draw(), 1u);
        const QuadCorners q = CornersOf(rig.batch, 0);
        // Corners 0 and 2 lie opposite each other, so their midpoint is the centre of the quad.
        const float centreX = (q.p[0].x + q.p[2].x) * 0.5f;
        EXPECT_NEAR(centreX, local ? 4.0f : 1.0f, 1e-4f) << local;
    }
}

TEST_F(ParticlesTest, EveryOrientationLaysItsQuadOut)
{
    // The emitter's X axis is twice as long (which also doubles the particle's
    // half size to 0.2); the eye is off to the side, the camera's right and
    // up axes are X and Z.
    const Matrix frame =
        CameraFrame(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(10, -10, 0));
    // The half size of 0.2 laid along a diagonal in the XY plane: 0.2 x 0.707 = 0.141 on each
    // axis. It appears where the quad turns to the eye, which is at 45 degrees between +X and -Y.
    const float d = 0.2f * std::sqrt(0.5f);
    const struct
    {
        int32_t orientation;
        Vector3 corners[4];
    } cases[] = {
        {0, {{d, d, 0.2f}, {d, d, -0.2f}, {-d, -d, -0.2f}, {-d, -d, 0.2f}}},
        {1, {{-0.2f, 0, 0.2f}, {0.2f, 0, 0.2f}, {0.2f, 0, -0.2f}, {-0.2f, 0, -0.2f}}},
        {2, {{-0.4f, 0, -0.2f}, {0.4f, 0, -0.2f}, {0.4f, 0, 0.2f}, {-0.4f, 0, 0.2f}}},
        {3, {{0, -0.2f, -0.2f}, {0, 0.2f, -0.2f}, {0, 0.2f, 0.2f}, {0, -0.2f, 0.2f}}},
        {4, {{-d, -d, -0.2f}, {d, d, -0.2f}, {d, d, 0.2f}, {-d, -d, 0.2f}}},
        {5, {{-0.4f, 0.2f, 0}, {0.4f, 0.2f, 0}, {0.4f, -0.2f, 0}, {-0.4f, -0.2f, 0}}},
        {6, {{0, -0.2f, 0.2f}, {0, 0.2f, 0.2f}, {0, 0.2f, -0.2f}, {0, -0.2f, -0.2f}}},
        {7, {{-0.4f, 0, 0.2f}, {0.4f, 0, 0.2f}, {0.4f, 0, -0.2f}, {-0.4f, 0, -0.2f}}},
        {12, {{0.2f, -0.2f, 0}, {0.2f, 0.2f, 0}, {-0.2f, 0.2f, 0}, {-0.2f, -0.2f, 0}}},
    };
    // Axes taken from the emitter keep their length, so a quad laid along this X axis reaches 0.2
    // x 2 = 0.4 to each side, while the orientations that take normalised or camera axes stay at
    // 0.2.
    const Matrix emitter = MatrixScaling(2, 1, 1);
    for (const auto& c : cases)
    {
        FxRender record = StillParticles(0.0f);
        record.particles.orientation = c.orientation;
        ParticlesRig rig(record);
        rig.root->SetPlacement(emitter, Vector3());
        rig.Update(0.01f);
        // The last argument is the scale that goes into the half size: 0.2 x 0.5 x 2 = 0.2. The
        // update that follows gives the particle its colour, without which it would not be drawn.
        rig.Emitter()->EmitParticle(emitter, Vector3(), 0.0f, 2.0f);
        rig.Update(0.01f);
        ASSERT_EQ(rig.Draw(frame), 1u) << c.orientation;
        const QuadCorners q = CornersOf(rig.batch, 0);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " corner " << i);
            ExpectNear(q.p[i], c.corners[i]);
        }
        // The whole texture, upright: c0, c1, c3, c2 on corners 0 to 3.
        EXPECT_EQ(rig.batch.Vertex(0, 0).uv, Vector2(0, 1));
        EXPECT_EQ(rig.batch.Vertex(0, 1).uv, Vector2(1, 1));
        EXPECT_EQ(rig.batch.Vertex(0, 2).uv, Vector2(1, 0));
        EXPECT_EQ(rig.batch.Vertex(0, 3).uv, Vector2(0, 0));
    }
}

TEST_F(ParticlesTest, EachParticleDrawsItsOwnFrame)
{
    // Frames over each particle's own life, by each particle's seed, and the
    // whole texture (the same corners for every particle).
    for (int32_t mode : {1, 2, 0})
    {
        FxRender record = StillParticles(0.0f);
        record.common.frameMode = mode;
        record.common.frameColumns = 2;
        record.common.frameRows = 2;
        // After the single 0.04 s update the life fractions lie between 0.04 / 0.5 = 0.08 and 0.04
        // / 0.05 = 0.8. The particles are therefore spread over several frames, yet none has died,
        // so all 12 are drawn.
        record.particles.minLifetime = 0.05f;
        record.particles.maxLifetime = 0.5f;
        ParticlesRig rig(record);
        rig.Update(0.01f);
        for (int i = 0; i < 12; ++i)
        {
            rig.Emitter()->EmitParticle(Matrix::Identity, Vector3(), 0.0f, 1.0f);
        }
        rig.Update(0.04f);
        ASSERT_EQ(rig.Draw(), 12u) << mode;
        const RenderObjectBaseTemplate& t = *rig.Emitter()->GetTemplate();
        std::set<std::pair<float, float>> firstCorners;
        for (int32_t i = 0; i < rig.Emitter()->CountParticles(); ++i)
        {
            // Quads are added in particle order, so a quad's index is the particle's index. This
            // holds because no particle is skipped here.
            const auto quad = static_cast<size_t>(i);
            const ParticleRecord r = rig.Emitter()->GetParticle(i);
            FrameUVs uvs[2];
            const int sets = t.GetBlendedFrameUVs(r.lifeFraction, r.seed, uvs);
            // When there is no second frame to blend with, the second set of coordinates must
            // repeat the first.
            const FrameUVs& second = sets == 2 ? uvs[1] : uvs[0];
            // Frame corners are numbered row by row and quad corners go around the edge, so the
            // last two change places.
            const int order[4] = {0, 1, 3, 2};
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(rig.batch.Vertex(quad, k).uv, uvs[0].corner[order[k]]) << mode;
                EXPECT_EQ(rig.batch.Vertex(quad, k).uv1, second.corner[order[k]]) << mode;
            }
            firstCorners.emplace(uvs[0].corner[0].x, uvs[0].corner[0].y);
        }
        // Several frames among the particles, except for the whole texture.
        if (mode == 0)
        {
            EXPECT_EQ(firstCorners.size(), 1u);
        }
        else
        {
            EXPECT_GT(firstCorners.size(), 1u) << mode;
        }
    }
}

TEST_F(ParticlesTest, RotationWidthAndStretchShapeTheQuad)
{
    // Facing the camera, turned a quarter: corner 0 goes from the top left
    // to the bottom left; the width then doubles the horizontal extents.
    FxRender turned = StillParticles(0.0f);
    turned.particles.orientation = 1;
    turned.particles.rotation = kPi / 2;
    turned.particles.widthOverLife = FxFloatCurve::Constant(2.0f);
    ParticlesRig rig(turned);
    rig.Update(0.01f);
    rig.Emitter()->EmitParticle(Matrix::Identity, Vector3(), 0.0f, 1.0f);
    rig.Update(0.01f);
    ASSERT_EQ(rig.Draw(), 1u);
    // With a half size of 0.1 a quarter turn makes the cosine term 0 and the sine term 0.1. Corner
    // 0 is then 0.1 to the left and 0.1 down, and the width of 2 doubles the left part to 0.2.
    ExpectNear(CornersOf(rig.batch, 0).p[0], Vector3(-0.2f, 0, -0.1f));

    // Along the velocity: stretched by Stretch x speed / (scale x 100) + 1.
    FxRender moving = StillParticles(0.0f);
    moving.particles.orientation = 0;
    moving.particles.stretch = 50.0f;
    ParticlesRig fast(moving);
    fast.Update(0.01f);
    fast.Emitter()->EmitParticle(Matrix::Identity, Vector3(), 0.0f, 1.0f);
    // Set before the update because the stretch is worked out there from the speed. Without force
    // or drag the speed is still 4 afterwards.
    fast.ChangeFirst([](ParticleRecord& r) { r.velocity = Vector3(0, 0, 4); });
    fast.Update(0.01f);
    EXPECT_FLOAT_EQ(fast.First().stretch, 50.0f * 4.0f / 100.0f + 1.0f);
    ASSERT_EQ(fast.Draw(), 1u);
    const QuadCorners q = CornersOf(fast.batch, 0);
    // Corners 0 and 3 are the two ends of one long side: twice the half size of 0.1 times the
    // stretch of 3, or 0.6 along Z.
    EXPECT_NEAR(q.p[0].z - q.p[3].z, 2.0f * 0.1f * 3.0f, 1e-4f);
}

// Today's layout of one particle's quad, step by step, added quad by quad
// through the batch's general path: what the emitter's draw must match byte
// for byte.
void ReferenceDraw(QuadBatch& batch, const Particles& emitter, const Matrix& frame, const Matrix& m)
{
    const auto& t = *static_cast<const ParticlesTemplate*>(emitter.GetTemplate());
    const ParticlesSettings& s = t.GetSettings();
    const Vector3 eye = MatrixRow(frame, 3);
    for (int32_t i = 0; i < emitter.CountParticles(); ++i)
    {
        const ParticleRecord r = emitter.GetParticle(i);
        // Leaves out particles that have not had their first update or have faded completely.
        // Written as a negation, it also skips an alpha that is not a number.
        if (!(r.color.a > 0.0f))
        {
            continue;
        }
        const Vector3 p = s.localSpace ? TransformCoord(r.position, m) : r.position;
        const Vector3 d = eye - p;
        Vector3 c[4];
        if (s.orientation == 0)
        {
            const float h = r.halfSize;
            // Taken from the velocity as it is now and not from the stored direction, so a
            // particle whose velocity was set by hand after the update is drawn along the new one.
            // The stretch still comes from the last update.
            const float speed =
                std::sqrt(r.velocity.x * r.velocity.x + r.velocity.y * r.velocity.y +
                          r.velocity.z * r.velocity.z);
            // At rest there is no direction of travel, so the quad is laid across the view, at
            // right angles to the camera's up axis and the line to the eye.
            const Vector3 along =
                speed > 0.0f ? r.velocity / speed : NormaliseOrZero(Cross3(MatrixRow(frame, 2), d));
            const Vector3 hw = NormaliseOrZero(Cross3(along, d)) * h;
            const Vector3 ha = along * (h * r.stretch);
            c[0] = p - hw + ha;
            c[1] = p + hw + ha;
            c[2] = p + hw - ha;
            c[3] = p - hw - ha;
        }
        else
        {
            // The emitter's axes are used without normalising them, so its scale widens or
            // flattens the quads laid along them.
            const Vector3 x = MatrixRow(m, 0);
            const Vector3 y = MatrixRow(m, 1);
            const Vector3 z = MatrixRow(m, 2);
            Vector3 right(0, 1, 0);
            Vector3 up(1, 0, 0);
            switch (s.orientation)
            {
            case 1:
                right = MatrixRow(frame, 0);
                up = MatrixRow(frame, 2);
                break;
            case 2:
            case 3:
                right = s.orientation == 2 ? x : y;
                // Keeps the quad along the emitter's axis and turns it about that axis to face the
                // eye. If the eye lies on the axis the cross product is zero, and the quad
                // collapses to a line.
                up = NormaliseOrZero(Cross3(right, d));
                break;
            case 4:
                up = -z;
                right = NormaliseOrZero(Cross3(d, up));
                break;
            case 5:
                right = x;
                up = y;
                break;
            case 6:
                right = y;
                up = z;
                break;
            case 7:
                right = x;
                up = z;
                break;
            // Values not listed keep the fixed axes set above, right along Y and up along X,
            // whatever the emitter or the camera does.
            default:
                break;
            }
            const Vector3 wr = right * r.width;
            // The cosine and sine terms already contain the half size, so no further scaling
            // follows. At rotation 0 corner 0 is one half size to the left and one up; after a
            // quarter turn it is to the left and down. The width stretches the right axis alone.
            c[0] = p - wr * (r.cosineTerm + r.sineTerm) + up * (r.cosineTerm - r.sineTerm);
            c[1] = p + wr * (r.cosineTerm - r.sineTerm) + up * (r.cosineTerm + r.sineTerm);
            c[2] = p + wr * (r.cosineTerm + r.sineTerm) + up * (r.sineTerm - r.cosineTerm);
            c[3] = p + wr * (r.sineTerm - r.cosineTerm) - up * (r.cosineTerm + r.sineTerm);
        }
        FrameUVs uvs[2];
        const int sets = t.GetBlendedFrameUVs(r.lifeFraction, r.seed, uvs);
        const FrameUVs& second = sets == 2 ? uvs[1] : uvs[0];
        batch.AddQuadWithSecondUV(
            TextureViewOf(t), c[0], c[1], c[2], c[3], Vector3::Zero, uvs[0].corner[0],
            uvs[0].corner[1], uvs[0].corner[3], uvs[0].corner[2], second.corner[0],
            second.corner[1], second.corner[3], second.corner[2], sets == 2 ? uvs[1].weight : 0.0f,
            r.color, kNoColor, r.quadValue, t.GetBlendType(), 0.5f, 0.0f);
    }
}

// Turns an array into its raw bytes, so a comparison covers all that sits in memory, including the
// sign of a zero. Padding inside T would be compared too, so it suits types whose bytes are all
// written.
template <class T> std::vector<uint8_t> BytesOf(const T* data, size_t count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + count * sizeof(T));
}

TEST_F(ParticlesTest, DrawingWritesTheBytesOfTheQuadByQuadPath)
{
    const Matrix frame =
        CameraFrame(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(3, -10, 2));
    // Scales first and then moves, so the position stays at (1, 2, 3). The uneven scale makes a
    // mix-up of axes, or a normalised one, show in the corners.
    const Matrix emitterAt =
        Matrix44Multiply(MatrixScaling(2, 1, 0.5f), MatrixTranslation(1, 2, 3));
    for (int32_t orientation : {0, 1, 2, 3, 4, 5, 6, 7, 12})
    {
        for (int32_t frameMode : {0, 1})
        {
            SCOPED_TRACE(testing::Message()
                         << "orientation " << orientation << ", frames " << frameMode);
            FxRender record = StillParticles(0.0f);
            record.particles.orientation = orientation;
            // Tied to the frame mode so that two runs per orientation cover both world and local
            // space, and both a whole texture and animated frames.
            record.particles.localSpace = frameMode == 1;
            record.particles.shape.shapeKind = 3;
            record.particles.shape.radius = 1.5f;
            record.particles.rotationVariance = 3.0f;
            record.particles.rotationSpeed = 1.0f;
            record.particles.sizeVariance = 0.4f;
            // The two updates below add up to 0.06 s, so particles with the shortest lives are
            // already gone and the list being drawn may have lost some from its middle.
            record.particles.minLifetime = 0.05f;
            record.particles.maxLifetime = 2.0f;
            record.particles.widthOverLife = FxFloatCurve::Line(1.0f, 2.0f);
            record.common.frameMode = frameMode;
            record.common.frameColumns = 2;
            record.common.frameRows = 2;
            ParticlesRig rig(record);
            rig.root->SetPlacement(emitterAt, Vector3());
            rig.Update(0.01f);
            for (int i = 0; i < 23; ++i)
            {
                rig.Emitter()->EmitParticle(rig.root->GetWorld(), Vector3(), 2.0f, 1.0f);
            }
            // One at rest, one not yet updated (not drawn).
            rig.ChangeFirst([](ParticleRecord& r) { r.velocity = Vector3(); });
            rig.Update(0.03f);
            rig.Update(0.03f);
            // Launched after the last update, so its colour is still zero. It takes index 0 and
            // must be skipped by both ways of drawing.
            rig.Emitter()->EmitParticle(rig.root->GetWorld(), Vector3(), 2.0f, 1.0f);
            // As updated, then with a particle placed by hand since.
            for (const bool placed : {false, true})
            {
                SCOPED_TRACE(placed ? "placed" : "updated");
                if (placed)
                {
                    // The newest is not drawn yet: the one before it.
                    ParticleRecord r = rig.Emitter()->GetParticle(1);
                    ASSERT_GT(r.color.a, 0.0f);
                    // Changes the velocity without an update in between, so the drawing cannot
                    // rely on a direction kept from the last update. The other values that the
                    // update derived stay as they were.
                    r.velocity = Vector3(0.5f, -2, 1);
                    rig.Emitter()->SetParticle(1, r);
                }
                ASSERT_GT(rig.Draw(frame), 10u);
                // A fresh batch on each pass, so the reference holds the quads of this draw alone
                // and can be compared with the emitter's list from the first byte.
                Batch reference;
                ReferenceDraw(reference.batch, *rig.Emitter(), frame, rig.root->GetWorld());
                const QuadBatchVertexList& got = rig.batch.batch.GetTransparentList();
                const QuadBatchVertexList& want = reference.batch.GetTransparentList();
                ASSERT_EQ(got.GetVertices().size(), want.GetVertices().size());
                EXPECT_EQ(BytesOf(got.GetVertices().data(), got.GetVertices().size()),
                          BytesOf(want.GetVertices().data(), want.GetVertices().size()));
                EXPECT_EQ(BytesOf(got.GetIndices().data(), got.GetIndices().size()),
                          BytesOf(want.GetIndices().data(), want.GetIndices().size()));
                // Ranges are compared by member, not as bytes. The sizes have to match first,
                // because the loop indexes both lists with the same counter.
                ASSERT_EQ(got.GetRanges().size(), want.GetRanges().size());
                for (size_t k = 0; k < got.GetRanges().size(); ++k)
                {
                    EXPECT_EQ(got.GetRanges()[k].first, want.GetRanges()[k].first);
                    EXPECT_EQ(got.GetRanges()[k].end, want.GetRanges()[k].end);
                    EXPECT_EQ(got.GetRanges()[k].texture, want.GetRanges()[k].texture);
                    EXPECT_EQ(got.GetRanges()[k].blendMode, want.GetRanges()[k].blendMode);
                }
            }
        }
    }
}

} // namespace
} // namespace fxtest
