#include <cmath>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "render/Camera.h"
#include "visfx/EffectRng.h"
#include "visfx/MovingTransforms.h"
#include "visfx/VisFXCollisionRegistry.h"

namespace fxtest
{
namespace
{

Vector3 Row(const Matrix& m, int row)
{
    return Vector3(m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]);
}

void ExpectOrthonormal(const Matrix& m)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Length3(Row(m, i)), 1.0f, 1e-4f) << "row " << i;
        for (int j = i + 1; j < 3; ++j)
        {
            EXPECT_NEAR(Dot3(Row(m, i), Row(m, j)), 0.0f, 1e-4f) << i << " " << j;
        }
    }
}

// A parent root at a placement, with one node of the kind under it.
struct Rig
{
    std::unique_ptr<TransformObjectBaseTemplate> rootTemplate;
    std::unique_ptr<TransformObjectBase> root;
    std::unique_ptr<TransformObjectBaseTemplate> otherTemplate;
    std::unique_ptr<TransformObjectBase> other;
    VisFXCollisionRegistry* registry = nullptr;

    explicit Rig(const FxTransform& node)
    {
        FxTransform record("ROOT");
        record.children.push_back(node);
        rootTemplate = ReadTransform(record, formats::kLatestEffectVersion);
        root.reset(rootTemplate->CreateInstanceTree(1));
        otherTemplate = ReadTransform(FxTransform("ROOT"), formats::kLatestEffectVersion);
        other.reset(otherTemplate->CreateInstanceTree(1));
    }
    TransformObjectBase& Node() { return *root->GetChild(0); }
    void Update(float dt) { root->UpdateTree(dt, nullptr, other.get(), 0.0f, registry); }
};

TEST(CircularMovementTest, CirclesItsParent)
{
    FxTransform forward("CIRC");
    forward.radius = 1.0f;
    forward.period = 4.0f;
    FxTransform reverse = forward;
    reverse.reverse = true;
    FxTransform unturned = forward;
    unturned.faceDirection = false;
    Rig a(forward);
    Rig b(reverse);
    Rig c(unturned);
    for (Rig* rig : {&a, &b, &c})
    {
        rig->root->SetPlacement(MatrixTranslation(5, 0, 0), Vector3(2, 0, 0));
    }
    a.Update(0.0f);
    ExpectNear(a.Node().GetPosition(), Vector3(6, 0, 0));
    a.Update(1.0f);
    b.Update(1.0f);
    c.Update(1.0f);
    ExpectNear(a.Node().GetPosition(), Vector3(5, 1, 0));
    ExpectNear(b.Node().GetPosition(), Vector3(5, -1, 0));
    // Facing outward, its X axis points away from the centre; otherwise it
    // keeps the parent's orientation.
    ExpectNear(Row(a.Node().GetWorld(), 0), Vector3(0, 1, 0));
    ExpectNear(Row(c.Node().GetWorld(), 0), Vector3(1, 0, 0));
    ExpectOrthonormal(a.Node().GetWorld());
    // It takes its parent's velocity, frame after frame, without growing.
    for (int i = 0; i < 10; ++i)
    {
        a.Update(0.1f);
    }
    ExpectNear(a.Node().GetVelocity(), Vector3(2, 0, 0));
}

TEST(CircularMovementTest, NoPeriodMeansNoMovementAndLongFramesStayCheap)
{
    for (float period : {0.0f, -2.0f})
    {
        FxTransform still("CIRC");
        still.period = period;
        still.radius = 2.0f;
        Rig rig(still);
        for (int i = 0; i < 5; ++i)
        {
            rig.Update(0.7f);
        }
        ExpectNear(rig.Node().GetPosition(), Vector3(2, 0, 0));
        ExpectOrthonormal(rig.Node().GetWorld());
    }
    // A tiny period and a huge frame: one fmod, and the phase stays inside
    // one turn.
    FxTransform fast("CIRC");
    fast.period = 1e-6f;
    Rig rig(fast);
    rig.Update(1e9f);
    auto& node = static_cast<CircularMovement&>(rig.Node());
    EXPECT_GE(node.GetPhase(), 0.0f);
    EXPECT_LT(node.GetPhase(), 1e-6f);
    // A radius of 0 facing outward still has an orthonormal frame.
    FxTransform centre("CIRC");
    centre.radius = 0.0f;
    Rig centred(centre);
    centred.Update(0.5f);
    ExpectOrthonormal(centred.Node().GetWorld());
}

TEST(AimAtTargetTest, AxesPointAtTheOtherTreeAndStayOrthonormal)
{
    const struct
    {
        int32_t axis;
        Vector3 target;
        int row;
    } cases[] = {
        {0, Vector3(0, 0, 10), 0}, // straight up: the reference axis switches
        {0, Vector3(3, 4, 0), 0},  {1, Vector3(1, 0, 1), 1}, // 45 degrees above the horizon
        {2, Vector3(10, 0, 0), 2}, {2, Vector3(0, 5, 5), 2},
    };
    for (const auto& c : cases)
    {
        FxTransform aim("AIMA");
        aim.aimAxis = c.axis;
        Rig rig(aim);
        rig.other->SetPlacement(MatrixTranslationVector(c.target), Vector3());
        rig.Update(0.1f);
        const Matrix& world = rig.Node().GetWorld();
        ExpectOrthonormal(world);
        ExpectNear(Row(world, c.row), c.target / Length3(c.target));
    }
    // Coinciding ends, and an axis value outside 0-2.
    FxTransform aim("AIMA");
    Rig same(aim);
    same.Update(0.1f);
    ExpectOrthonormal(same.Node().GetWorld());
    aim.aimAxis = 5;
    Rig collapsed(aim);
    collapsed.other->SetPlacement(MatrixTranslation(1, 0, 0), Vector3());
    collapsed.Update(0.1f);
    EXPECT_EQ(Row(collapsed.Node().GetWorld(), 0), Vector3());
}

TEST(RandomTransformTest, DrawsItsPlacementOnceFromTheEffectGenerator)
{
    FxTransform random("RNDT");
    random.offsetRange = Vector3(2, 4, 6);
    random.rotationRange = Vector3(1, 1, 1);
    SeedEffectRng();
    Rig a(random);
    SeedEffectRng();
    Rig b(random);
    a.Update(0.1f);
    const Matrix first = a.Node().GetWorld();
    a.Update(0.1f);
    EXPECT_TRUE(CompareTransforms(first, a.Node().GetWorld()));
    b.Update(0.1f);
    EXPECT_TRUE(CompareTransforms(first, b.Node().GetWorld()));
    const Vector3 p = a.Node().GetPosition();
    EXPECT_LE(std::fabs(p.x), 1.0f);
    EXPECT_LE(std::fabs(p.y), 2.0f);
    EXPECT_LE(std::fabs(p.z), 3.0f);
}

TEST(SourceToTargetTest, TravelsFromTheParentToTheOtherRoot)
{
    FxTransform move("SR2T");
    move.duration = 1.0f;
    FxTransform looping = move;
    looping.looping = true;
    FxTransform curved = move;
    curved.straightLine = false;
    Rig once(move);
    Rig again(looping);
    Rig bent(curved);
    for (Rig* rig : {&once, &again, &bent})
    {
        rig->other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    }
    // Placed by the time before the frame: 0, then 0.5, 1, 1 ...
    std::vector<float> xs;
    std::vector<float> loopXs;
    std::vector<float> bentYs;
    for (int i = 0; i < 5; ++i)
    {
        once.Update(0.5f);
        again.Update(0.5f);
        bent.Update(0.5f);
        xs.push_back(once.Node().GetPosition().x);
        loopXs.push_back(again.Node().GetPosition().x);
        bentYs.push_back(bent.Node().GetPosition().x);
    }
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 5.0f, 10.0f, 10.0f, 10.0f}));
    EXPECT_EQ(loopXs, (std::vector<float>{0.0f, 5.0f, 0.0f, 5.0f, 0.0f}));
    // The curved path starts and ends at the same points.
    EXPECT_NEAR(bentYs[0], 0.0f, 1e-4f);
    EXPECT_NEAR(bentYs[4], 10.0f, 1e-4f);
    // A run of no length is over at once; nothing turns into not-a-number.
    move.duration = 0.0f;
    Rig instant(move);
    instant.other->SetPlacement(MatrixTranslation(10, 0, 0), Vector3());
    instant.Update(0.5f);
    EXPECT_FLOAT_EQ(instant.Node().GetPosition().x, 10.0f);
}

TEST(AnimatedTransformTest, PlayModesRunOverTheDuration)
{
    FxTransform animated("ANIT");
    animated.positionCurve = formats::FxVector3Curve::Line(Vector3(0, 0, 0), Vector3(10, 0, 0));
    animated.animationDuration = 2.0f;
    animated.playMode = 1; // back and forth
    Rig rig(animated);
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i)
    {
        rig.Update(1.0f);
        xs.push_back(rig.Node().GetPosition().x);
    }
    // u = 0.5 at 1 and 3, 1 at 2, 0 at 4.
    EXPECT_NEAR(xs[0], 5.0f, 1e-4f);
    EXPECT_NEAR(xs[1], 10.0f, 1e-4f);
    EXPECT_NEAR(xs[2], 5.0f, 1e-4f);
    EXPECT_NEAR(xs[3], 0.0f, 1e-4f);

    animated.playMode = 2; // once
    animated.rotationCurve = formats::FxVector3Curve::Constant(Vector3(0, 0, 90));
    Rig once(animated);
    for (int i = 0; i < 5; ++i)
    {
        once.Update(1.0f);
    }
    ExpectNear(once.Node().GetPosition(), Vector3(10, 0, 0));
    // A roll of 90 degrees turns X onto Y.
    ExpectNear(Row(once.Node().GetWorld(), 0), Vector3(0, 1, 0));

    // A duration of 0 holds the node at time 0 in every mode, for good.
    animated.animationDuration = 0.0f;
    animated.positionCurve = formats::FxVector3Curve::Line(Vector3(1, 2, 3), Vector3(10, 0, 0));
    for (int32_t mode : {0, 1, 2})
    {
        animated.playMode = mode;
        Rig held(animated);
        for (int i = 0; i < 3; ++i)
        {
            held.Update(0.5f);
        }
        EXPECT_EQ(static_cast<AnimatedTransform&>(held.Node()).GetTime(), 0.0f) << mode;
        ExpectNear(held.Node().GetPosition(), Vector3(1, 2, 3));
    }
}

struct AttachRig
{
    VisFXCollisionRegistry registry;
    Rig rig;
    Camera camera;

    AttachRig(bool snap, float boxTop) : rig(Attach(snap))
    {
        auto box = std::make_unique<VisFXBoxShape>();
        box->SetHalfExtents(Vector3(5, 5, 1));
        registry.Add(ObjectId(7), std::move(box), MatrixTranslation(0, 0, boxTop - 1.0f), Vector3(),
                     Vector3());
        camera.SetPosition(Vector3(0, -30, 5));
        camera.SetTarget(Vector3(0, 0, 0));
        registry.UpdateVisible(camera);
        rig.registry = &registry;
    }
    static FxTransform Attach(bool snap)
    {
        FxTransform attach("ATCO");
        attach.snapToSurface = snap;
        return attach;
    }
};

TEST(AttachToCollisionObjectTest, DropsOntoTheObjectBelowAndRidesIt)
{
    // The ray starts 0.5 above the parent: a box top 3 below gives d = 3.5.
    AttachRig snapped(true, 7.0f);
    snapped.rig.root->SetPlacement(MatrixTranslation(1, 2, 10), Vector3());
    snapped.rig.Update(0.1f);
    auto& node = static_cast<AttachToCollisionObject&>(snapped.rig.Node());
    EXPECT_EQ(node.GetAttachedObject(), ObjectId(7));
    ExpectNear(node.GetPosition(), Vector3(1, 2, 7));
    // It follows the object it landed on, not its parent.
    snapped.registry.Move(ObjectId(7), MatrixTranslation(3, 0, 6), Vector3(), Vector3());
    snapped.rig.root->SetPlacement(MatrixTranslation(50, 50, 50), Vector3());
    snapped.rig.Update(0.1f);
    ExpectNear(node.GetPosition(), Vector3(4, 2, 7 + 6 - 6));
    // Once the object is gone only its own offset is left.
    snapped.registry.Remove(ObjectId(7));
    snapped.rig.Update(0.1f);
    ExpectNear(node.GetPosition(), Vector3(1, 2, 7 - 6));

    // Too far below (d = 4.5), or not snapping: the height is kept.
    AttachRig far(true, 6.0f);
    far.rig.root->SetPlacement(MatrixTranslation(1, 2, 10), Vector3());
    far.rig.Update(0.1f);
    ExpectNear(far.rig.Node().GetPosition(), Vector3(1, 2, 10));
    AttachRig unsnapped(false, 7.0f);
    unsnapped.rig.root->SetPlacement(MatrixTranslation(1, 2, 10), Vector3());
    unsnapped.rig.Update(0.1f);
    ExpectNear(unsnapped.rig.Node().GetPosition(), Vector3(1, 2, 10));

    // Nothing below: it stays where it was at its first update, and a later
    // object does not attach it.
    AttachRig missed(true, 7.0f);
    missed.rig.root->SetPlacement(MatrixTranslation(40, 0, 10), Vector3());
    missed.rig.Update(0.1f);
    missed.rig.root->SetPlacement(MatrixTranslation(0, 0, 10), Vector3());
    missed.rig.Update(0.1f);
    EXPECT_FALSE(
        static_cast<AttachToCollisionObject&>(missed.rig.Node()).GetAttachedObject().IsValid());
    ExpectNear(missed.rig.Node().GetPosition(), Vector3(40, 0, 10));
}

} // namespace
} // namespace fxtest
