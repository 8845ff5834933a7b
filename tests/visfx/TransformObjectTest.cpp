/*
 * Checks how transform records become trees of live instances, how placement passes from parent to
 * child, and how emitters launch flying objects into such a tree. Records are filled in by hand,
 * read into templates by ReadTransform and instantiated by CreateInstanceTree; the tests then
 * drive UpdateTree and PruneTree and look at positions, child counts and pool counts. Order
 * matters: a placement is set before the update that spreads it, and dead nodes leave the tree at
 * pruning, not when they die. Pools are reached through static accessors, so block counts are
 * compared with one taken beforehand. The last tests sample emitter shapes directly, without a
 * tree.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "visfx/EffectRng.h"
#include "visfx/EmitterShape.h"
#include "visfx/ObjectEmitter.h"
#include "visfx/ParticleTransform.h"
#include "visfx/PlacementTransforms.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

struct Tree
{
    // Must stay declared before the instance: the constructor reads it to create the instance, and
    // destruction in reverse order then removes the instance before its template.
    std::unique_ptr<TransformObjectBaseTemplate> root;
    std::unique_ptr<TransformObjectBase> instance;

    // A root left out by its content mask gives a null instance, which Update would dereference,
    // so such records are tested without this helper.
    Tree(const FxTransform& record, uint32_t contentLevel = 1)
        : root(ReadTransform(record, formats::kLatestEffectVersion)),
          instance(root->CreateInstanceTree(contentLevel))
    {
    }
    // Advances one frame with no parent above the root and does not prune, so a test can still
    // look at objects that died in this frame before it calls PruneTree itself.
    void Update(float dt, TransformObjectBase* other = nullptr)
    {
        instance->UpdateTree(dt, nullptr, other, 0.0f, nullptr);
    }
};

TEST(TransformTreeTest, ChildrenComposeWithTheirParentsAsEffectsUseThem)
{
    // Shape of the tree: ROOT holds offset, and offset holds turned (with child below it), NORO,
    // DROP and CONT, reached further down as children 0 to 3 in the order they are pushed. Four is
    // also the most children an instance keeps, so a fifth would be dropped.
    FxTransform root("ROOT");
    FxTransform offset("STAT");
    offset.localMatrix = MatrixTranslation(1, 0, 0);
    FxTransform turned("STAT");
    turned.localMatrix = MatrixRotationZ(kPi / 2);
    FxTransform child("STAT");
    child.localMatrix = MatrixTranslation(0, 2, 0);
    turned.children.push_back(child);
    offset.children.push_back(turned);
    offset.children.push_back(FxTransform("NORO"));
    offset.children.push_back(FxTransform("DROP"));
    offset.children.push_back(FxTransform("CONT"));
    root.children.push_back(offset);
    Tree tree(root);
    // The root keeps its placement: at (10, 0, 5), turned a quarter about Z,
    // moving along +X.
    tree.instance->SetPlacement(
        Matrix44Multiply(MatrixRotationZ(kPi / 2), MatrixTranslation(10, 0, 5)), Vector3(3, 0, 0));
    tree.Update(0.1f);
    ExpectNear(tree.instance->GetPosition(), Vector3(10, 0, 5));
    TransformObjectBase* o = tree.instance->GetChild(0);
    // world = local x parent: (1, 0, 0) turned a quarter lands on +Y.
    ExpectNear(o->GetPosition(), Vector3(10, 1, 5));
    // Velocity passes down unrotated: the root's quarter turn would otherwise have made it (0, 3,
    // 0).
    ExpectNear(o->GetVelocity(), Vector3(3, 0, 0));
    // (0, 2, 0) under two quarter turns points down -Y.
    ExpectNear(o->GetChild(0)->GetChild(0)->GetPosition(), Vector3(10, 1 - 2, 5));
    // NoRotation: the parent's position, no rotation.
    TransformObjectBase* noRotation = o->GetChild(1);
    ExpectNear(noRotation->GetPosition(), Vector3(10, 1, 5));
    // The first row of the matrix shows the rotation: an inherited quarter turn about Z would give
    // 0 and 1 here, not 1 and 0.
    EXPECT_FLOAT_EQ(noRotation->GetWorld().m[0], 1.0f);
    EXPECT_FLOAT_EQ(noRotation->GetWorld().m[1], 0.0f);
    // DropShadow: the parent's x and y at its own height, unrotated; the
    // vertical velocity dropped.
    TransformObjectBase* shadow = o->GetChild(2);
    ExpectNear(shadow->GetPosition(), Vector3(10, 1, 0.01f));
    EXPECT_FLOAT_EQ(shadow->GetWorld().m[0], 1.0f);
    // ContentFilter: the parent's world.
    EXPECT_TRUE(CompareTransforms(o->GetChild(3)->GetWorld(), o->GetWorld()));
}

TEST(TransformTreeTest, PlacementKindsWithoutAParent)
{
    FxTransform stat("STAT");
    stat.localMatrix = MatrixTranslation(4, 5, 6);
    Tree s(stat);
    s.instance->SetPlacement(MatrixTranslation(100, 0, 0), Vector3(1, 1, 1));
    s.Update(0.1f);
    // A static root replaces the placement with its own matrix.
    ExpectNear(s.instance->GetPosition(), Vector3(4, 5, 6));
    // With no parent to take x and y from, the shadow sits over the origin: the placement (3, 4,
    // 5) and its velocity are both discarded.
    Tree drop{FxTransform("DROP")};
    drop.instance->SetPlacement(MatrixTranslation(3, 4, 5), Vector3(1, 1, 1));
    drop.Update(0.1f);
    ExpectNear(drop.instance->GetPosition(), Vector3(0, 0, 0.01f));
    ExpectNear(drop.instance->GetVelocity(), Vector3());
}

TEST(TransformTreeTest, CameraAttachmentTakesTheEyeWhenDrawn)
{
    Tree tree{FxTransform("ATTA")};
    Batch batch;
    // No update comes first: the camera frame reaches the node through the draw call, so drawing
    // alone has to move it.
    tree.instance->DrawTree(batch.batch, FrontCameraFrame(), nullptr);
    ExpectNear(tree.instance->GetPosition(), Vector3(0, -10, 0));
    EXPECT_FLOAT_EQ(tree.instance->GetWorld().m[0], 1.0f);
}

TEST(TransformTreeTest, LimitsAndPruningKeepOrderAndReturnBlocks)
{
    FxTransform root("ROOT");
    for (int i = 0; i < 6; ++i)
    {
        FxTransform child("NORO");
        // The billboard is what keeps each child alive, so stopping it later is enough to make
        // that child die.
        child.renders.push_back(FxRender("BILL"));
        root.children.push_back(child);
    }
    for (int i = 0; i < 12; ++i)
    {
        root.renders.push_back(FxRender("BILL"));
    }
    auto rootTemplate = ReadTransform(root, 1028);
    const int noRotationBefore = NoRotation::Pool().InUse();
    // Held as a raw pointer and deleted by hand, so that the pool can be checked after the whole
    // tree is gone.
    auto* instance = rootTemplate->CreateInstanceTree(1);
    // The first 4 children and 10 render objects; the rest deleted at once.
    EXPECT_EQ(instance->GetChildCount(), 4);
    EXPECT_EQ(instance->GetRenderObjectCount(), 10);
    EXPECT_EQ(NoRotation::Pool().InUse(), noRotationBefore + 4);

    // Kill the second child's billboard: it dies at the next pruning, the
    // survivors keeping their order.
    TransformObjectBase* a = instance->GetChild(0);
    TransformObjectBase* c = instance->GetChild(2);
    // One pruning works from the bottom up: the stopped billboard goes, which leaves its node
    // empty, and the node goes too. Pointers to the second child are invalid from then on, which
    // is why just its neighbours were saved.
    instance->GetChild(1)->GetRenderObject(0)->Stop();
    instance->PruneTree();
    ASSERT_EQ(instance->GetChildCount(), 3);
    EXPECT_EQ(instance->GetChild(0), a);
    EXPECT_EQ(instance->GetChild(1), c);
    EXPECT_EQ(NoRotation::Pool().InUse(), noRotationBefore + 3);
    // Pruning removes what hangs below the root but not the root itself, which is dead yet still
    // belongs to the caller.
    instance->StopTree();
    instance->PruneTree();
    EXPECT_FALSE(instance->IsAlive());
    delete instance;
    EXPECT_EQ(NoRotation::Pool().InUse(), noRotationBefore);
}

TEST(TransformTreeTest, ContentFiltersLeaveTheirSubtreeOut)
{
    FxTransform root("ROOT");
    FxTransform filter("CONT");
    // Mask 2 shares no bit with level 1 but does share one with level 3, so the same template
    // gives a root without children at level 1 and the full subtree at level 3.
    filter.contentMask = 2;
    filter.children.push_back(FxTransform("NORO"));
    filter.renders.push_back(FxRender("BILL"));
    root.children.push_back(filter);
    root.renders.push_back(FxRender("BILL"));
    auto t = ReadTransform(root, 1028);
    const int before = NoRotation::Pool().InUse();
    std::unique_ptr<TransformObjectBase> level1(t->CreateInstanceTree(1));
    EXPECT_EQ(level1->GetChildCount(), 0);
    EXPECT_EQ(NoRotation::Pool().InUse(), before);
    std::unique_ptr<TransformObjectBase> level3(t->CreateInstanceTree(3));
    ASSERT_EQ(level3->GetChildCount(), 1);
    EXPECT_EQ(level3->GetChild(0)->GetChildCount(), 1);
    // The level given to CreateInstanceTree is handed on to the children.
    EXPECT_EQ(level3->GetChild(0)->GetContentLevel(), 3u);
    // A filter as the root leaves the whole tree out.
    FxTransform filteredRoot("CONT");
    filteredRoot.contentMask = 4;
    EXPECT_EQ(ReadTransform(filteredRoot, 1028)->CreateInstanceTree(1), nullptr);
}

// An emitter under a root, emitting billboards.
FxTransform EmitterTree(float rate, float delay = 0.0f, float duration = 4.0f)
{
    FxTransform root("ROOT");
    FxTransform emitter("OBJE");
    emitter.emitter.emitRate = FxFloatCurve::Constant(rate);
    emitter.emitter.startDelay = delay;
    emitter.emitter.emitDuration = duration;
    emitter.emitter.shape.shapeKind = 0; // a point
    // Without force or drag an object's path follows from its launch speed alone, which lets a
    // test compute exact positions.
    emitter.emitter.force = Vector3();
    emitter.emitter.drag = 0.0f;
    FxRender billboard("BILL");
    billboard.common.lifetimeMin = billboard.common.lifetimeMax = 0.05f;
    emitter.renders.push_back(billboard);
    // Instantiated under each object that is launched, not under the emitter itself.
    emitter.children.push_back(FxTransform("NORO"));
    root.children.push_back(emitter);
    return root;
}

TEST(ObjectEmitterTest, EmitsTheAreaUnderItsRateWithTheFractionCarried)
{
    Tree tree(EmitterTree(5.0f));
    auto* emitter = static_cast<ObjectEmitter*>(tree.instance->GetChild(0));
    // Its own children and render templates are made only for what it emits.
    EXPECT_EQ(emitter->GetChildCount(), 0);
    EXPECT_EQ(emitter->GetRenderObjectCount(), 0);
    std::vector<int> framesWithEmission;
    // 121 frames cover 5 * 121 / 60, about 10.08 objects: ten wholes, with the last frame making
    // up for rounding in the carried fraction.
    for (int frame = 0; frame < 121; ++frame)
    {
        // Counted around the update, with pruning left until afterwards, so blocks returned by
        // dying objects cannot hide a new one.
        const int before = ParticleTransform::Pool().InUse();
        tree.Update(1.0f / 60.0f);
        if (ParticleTransform::Pool().InUse() > before)
        {
            framesWithEmission.push_back(frame);
        }
        tree.instance->PruneTree();
    }
    // 5 a second at 60 frames a second: one every 12 frames.
    ASSERT_EQ(framesWithEmission.size(), 10u);
    for (size_t i = 1; i < framesWithEmission.size(); ++i)
    {
        EXPECT_NEAR(framesWithEmission[i] - framesWithEmission[i - 1], 12, 1); // float carry
    }
}

TEST(ObjectEmitterTest, ObjectsLaunchedEarlierInAFrameFlyLonger)
{
    FxTransform root = EmitterTree(180.0f);
    root.children[0].emitter.launchSpeed = FxFloatCurve::Constant(6.0f);
    root.children[0].emitter.shape.directionMode = 0; // along +Z
    // Spread bounds the direction's component along the axis from below, so 1 allows no deviation
    // and z alone measures the flight.
    root.children[0].emitter.shape.spread = 1.0f;
    Tree tree(root);
    tree.Update(1.0f / 60.0f); // 3 objects, at fractions 0, 1/3 and 2/3
    auto* emitter = tree.instance->GetChild(0);
    ASSERT_EQ(emitter->GetChildCount(), 3);
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 3; ++i)
    {
        auto* flying = static_cast<ParticleTransform*>(emitter->GetChild(i));
        // Launched at (1 - i/3) dt before the end of the frame, then moved by
        // its own update in the same frame.
        const float expected = 6.0f * ((1.0f - i / 3.0f) * dt + dt);
        // At 6 units a second this gives 0.2 for the first object, about 0.167 for the second and
        // 0.133 for the third.
        EXPECT_NEAR(flying->GetPosition().z, expected, 1e-4f) << i;
        EXPECT_EQ(flying->GetChildCount(), 1);
        EXPECT_EQ(flying->GetRenderObjectCount(), 1);
    }
}

TEST(ObjectEmitterTest, HoldsFourFlyingObjectsAtATime)
{
    FxTransform root = EmitterTree(600.0f); // 10 a frame
    root.children[0].children.clear();
    Tree tree(root);
    auto* emitter = tree.instance->GetChild(0);
    const int before = ParticleTransform::Pool().InUse();
    tree.Update(1.0f / 60.0f);
    EXPECT_EQ(emitter->GetChildCount(), 4);
    EXPECT_EQ(ParticleTransform::Pool().InUse(), before + 4); // the other 6 went at once
    // One frame is about 0.017 s, short of the billboards' 0.05 s, so no place is free yet and the
    // count of 4 below is the limit at work.
    tree.instance->PruneTree();
    tree.Update(1.0f / 60.0f);
    EXPECT_EQ(emitter->GetChildCount(), 4);
    // Their billboards live 0.05 s: once they have died and been pruned,
    // new objects fly again.
    for (int i = 0; i < 3; ++i)
    {
        tree.Update(1.0f / 60.0f);
        tree.instance->PruneTree();
    }
    tree.Update(1.0f / 60.0f);
    EXPECT_EQ(emitter->GetChildCount(), 4);
}

TEST(ObjectEmitterTest, EmitsOnlyInsideItsWindowAndLivesOnWhileObjectsFly)
{
    // The window runs from 1 s to 3 s. Steps of 0.5 s are exact in binary, so the start times can
    // be compared without tolerance; each step inside the window has 5 objects due, so something
    // is launched every time.
    FxTransform root = EmitterTree(10.0f, 1.0f, 2.0f);
    root.children[0].children.clear();
    Tree tree(root);
    auto* emitter = static_cast<ObjectEmitter*>(tree.instance->GetChild(0));
    std::vector<float> emittedAt;
    while (tree.instance->GetChildCount() == 1)
    {
        // Read before the update, so a launch is recorded under the time its frame began.
        const float elapsed = emitter->GetElapsed();
        const int before = ParticleTransform::Pool().InUse();
        tree.Update(0.5f);
        if (ParticleTransform::Pool().InUse() > before)
        {
            emittedAt.push_back(elapsed);
        }
        // Alive through its window, then while its objects fly (their
        // billboards live 0.05 s, so none outlives a frame here).
        EXPECT_EQ(emitter->IsAlive(), emitter->GetElapsed() < 3.0f || emitter->GetChildCount() > 0);
        // This may delete the emitter, so nothing after it in the loop touches that pointer: the
        // limit below uses the saved time, and the loop condition asks the root.
        tree.instance->PruneTree();
        ASSERT_LT(elapsed, 10.0f);
    }
    EXPECT_EQ(emittedAt, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f}));
}

TEST(ObjectEmitterTest, AnEmitterWithoutAParentEmitsNothing)
{
    FxTransform root = EmitterTree(600.0f);
    // Taken out of its parent record, the emitter becomes the root of its own tree and is updated
    // with a null parent. At ten objects a frame, any emission would show at once.
    FxTransform emitterAsRoot = root.children[0];
    Tree tree(emitterAsRoot);
    tree.instance->SetPlacement(MatrixTranslation(5, 5, 5), Vector3(1, 0, 0));
    const int before = ParticleTransform::Pool().InUse();
    for (int i = 0; i < 10; ++i)
    {
        tree.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(tree.instance->GetChildCount(), 0);
    EXPECT_EQ(ParticleTransform::Pool().InUse(), before);
    // The placement at (5, 5, 5) is not kept either: the world matrix ends up as identity.
    EXPECT_TRUE(CompareTransforms(tree.instance->GetWorld(), Matrix::Identity));
}

TEST(ObjectEmitterTest, EmitCountsSplitIntoWholesAndACarry)
{
    float carry = 0.0f;
    EXPECT_EQ(SplitEmitCount(2.75f, 1000, carry), 2);
    EXPECT_FLOAT_EQ(carry, 0.75f);
    // The carry is purely an output: the 0.75 left by the first call is not added here, so a
    // caller has to add the old remainder to the count beforehand. A negative count launches
    // nothing and stays in the carry as a debt.
    EXPECT_EQ(SplitEmitCount(-0.5f, 1000, carry), 0);
    EXPECT_FLOAT_EQ(carry, -0.5f);
    // Absurd rates neither loop for ever nor convert out of range.
    EXPECT_EQ(SplitEmitCount(1e30f, 1000, carry), 1000);
    // At the cap the excess is dropped, not carried, so one absurd frame does not spill into the
    // next ones.
    EXPECT_FLOAT_EQ(carry, 0.0f);
    EXPECT_EQ(SplitEmitCount(-1e30f, 1000, carry), 0);
    // A NaN must not reach the carry, or each later sum built on it would be NaN too.
    EXPECT_EQ(SplitEmitCount(std::nanf(""), 1000, carry), 0);
    EXPECT_FLOAT_EQ(carry, 0.0f);
}

TEST(ParticleTransformTest, FliesUnderItsEmittersForce)
{
    FxTransform emitter("OBJE");
    emitter.emitter.force = Vector3(0, 0, -3);
    emitter.emitter.drag = 0.5f;
    auto t = ReadTransform(emitter, 1028);
    // The object is built on the emitter's template, so the template is declared first and
    // outlives it.
    auto* flying = new ParticleTransform(static_cast<const ObjectEmitterTemplate*>(t.get()));
    std::unique_ptr<TransformObjectBase> owner(flying);
    flying->Init(Vector3(), Vector3());
    // The balance speed is force over drag, -3 / 0.5 = -6. The gap shrinks with a time constant of
    // 1 / 0.5 = 2 s, so after 2000 frames, about 33 s, it is far below the tolerance.
    for (int i = 0; i < 2000; ++i)
    {
        flying->Update(1.0f / 60.0f, nullptr, nullptr, 0.0f, nullptr);
    }
    // Falls along -Z towards the speed where drag balances the force.
    EXPECT_NEAR(flying->GetVelocity().z, -6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(flying->GetWorld().m[0], 1.0f);
    // Element 14 is the z translation: the update copies the flight position into the world
    // matrix.
    EXPECT_FLOAT_EQ(flying->GetWorld().m[14], flying->GetFlightPosition().z);
}

TEST(EmitterShapeTest, ShapesAndDirections)
{
    SeedEffectRng();
    EmitterShape circle;
    circle.shapeKind = EmitterShape::kCircle;
    circle.radius = 0.0f;
    EmitterShape rectangle;
    rectangle.shapeKind = EmitterShape::kRectangle;
    rectangle.onSurface = true;
    // Sizes are half extents: the outline lies at x = ±2 or y = ±3.
    rectangle.size = Vector3(2, 3, 1);
    // The kind is left at its default, which the checks below expect to be a sphere.
    EmitterShape sphere;
    sphere.radius = 2.0f;
    EmitterShape surface = sphere;
    surface.onSurface = true;
    EmitterShape box;
    box.shapeKind = EmitterShape::kBox;
    box.size = Vector3(1, 2, 3);
    EmitterShape pointInward;
    pointInward.shapeKind = EmitterShape::kPoint;
    pointInward.directionMode = EmitterShape::kInward;
    EmitterShape cone;
    cone.shapeKind = EmitterShape::kPoint;
    cone.directionMode = EmitterShape::kAlongX;
    // For a unit direction, a component of at least 0.5 along the axis means within 60 degrees of
    // it.
    cone.spread = 0.5f;
    for (int i = 0; i < 200; ++i)
    {
        Vector3 p;
        Vector3 d;
        circle.Sample(p, d);
        EXPECT_NEAR(Length3(p), 0.0001f, 1e-6f); // never exactly at the centre
        rectangle.Sample(p, d);
        EXPECT_TRUE(std::fabs(std::fabs(p.x) - 2.0f) < 1e-5f ||
                    std::fabs(std::fabs(p.y) - 3.0f) < 1e-5f)
            << p.x << " " << p.y; // on the outline
        sphere.Sample(p, d);
        EXPECT_LT(Length3(p), 2.0f);
        EXPECT_NEAR(Length3(d), 1.0f, 1e-4f);
        surface.Sample(p, d);
        EXPECT_NEAR(Length3(p), 2.0f, 1e-4f);
        box.Sample(p, d);
        EXPECT_LE(std::fabs(p.x), 1.0f);
        EXPECT_LE(std::fabs(p.z), 3.0f);
        pointInward.Sample(p, d);
        EXPECT_EQ(d, Vector3()); // nothing to be inward of
        cone.Sample(p, d);
        EXPECT_GE(d.x, 0.5f - 1e-5f); // within the cone around +X
    }
    EmitterShape unknown;
    unknown.shapeKind = 9;
    // Starts away from the origin to show that an unknown kind still writes both outputs: the
    // origin and +Z.
    Vector3 p(1, 1, 1);
    Vector3 d;
    unknown.Sample(p, d);
    EXPECT_EQ(p, Vector3());
    EXPECT_EQ(d, Vector3(0, 0, 1));
}

} // namespace
} // namespace fxtest
