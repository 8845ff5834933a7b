// The animation presets at chosen times, played by an element: fades, a
// delayed slide, the slam's overshoot, a bounce, hides as mirrored shows,
// reversal, pivots and sets of several animations.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ByteBuilder.h"
#include "ui/widgets/Label.h"

namespace
{

using namespace uitest;

// A 200 x 100 label at (100, 50) playing a set of presets.
struct Animated
{
    // Starts the chosen set at once and leaves the label in its first pose. The label is given
    // pointers into the kit's library, so the kit must outlive this object.
    Animated(UIKit& kit, std::vector<std::string> presets,
             UIAnimationSet set = UIAnimationSet::Show, float delay = 0.0f,
             Vector2 pivot = Vector2())
    {
        std::vector<const UIAnimation*> animations;
        for (const std::string& name : presets)
        {
            animations.push_back(kit.library.Find(name));
            EXPECT_NE(animations.back(), nullptr) << name;
        }
        label.SetPlacement(UIAnchor::FromStart, 100, 200, UIAnchor::FromStart, 50, 100);
        label.SetAnimations(set, animations);
        label.SetAnimationDelay(set, delay);
        label.SetAnimationPivot(set, pivot);
        // The false keeps the play to this element. The pose is worked out in the hierarchy walk,
        // hence the step of zero seconds that follows.
        label.PlayAnimation(set, false);
        Advance(0.0f);
    }
    // Moves the clock by dt (in steps of at most 1/60 s).
    void Advance(float dt)
    {
        // The body runs once even for dt = 0, which refreshes the pose without moving time. The
        // 1e-6 limit drops what rounding leaves of dt, so 0.1 s does not end in an extra tiny
        // step.
        do
        {
            const float step = std::min(dt, kStep);
            float depth = 0.0f;
            label.UpdateHierarchy(step, kAspect, 1.0f, depth);
            dt -= step;
        } while (dt > 1e-6f);
    }
    float Alpha() const { return label.GetWorldColour().a; }
    // Takes the label's resting place (100, 50) away from its world translation, which leaves the
    // movement of the animation. With a pivot other than the origin, scaling would show up here
    // too.
    Vector3 Offset() const
    {
        return TranslationOf(label.GetWorldMatrix()) - Vector3(100.0f, 50.0f, 0.0f);
    }
    // The label is not rotated, so this entry of the matrix is the horizontal scale itself.
    float ScaleX() const { return At(label.GetWorldMatrix(), 0, 0); }

    Label label;
};

TEST(UIAnimation, FadeInFastFadesInAsShowAndOutAsHide)
{
    UIKit kit;
    // The fade lasts 0.2 s, so alpha is time / 0.2 and 0.1 s gives 0.5.
    Animated show(kit, {"FadeInFast"});
    EXPECT_FLOAT_EQ(show.Alpha(), 0.0f);
    show.Advance(0.1f);
    EXPECT_NEAR(show.Alpha(), 0.5f, 1e-3);
    show.Advance(0.1f);
    EXPECT_NEAR(show.Alpha(), 1.0f, 1e-5);
    EXPECT_FALSE(show.label.IsAnimating());

    // As a hide the same preset is mirrored: alpha is 1 - time / 0.2, so 0.05 s gives 0.75.
    Animated hide(kit, {"FadeInFast"}, UIAnimationSet::Hide);
    EXPECT_NEAR(hide.Alpha(), 1.0f, 1e-5);
    hide.Advance(0.05f);
    EXPECT_NEAR(hide.Alpha(), 0.75f, 1e-3);
    hide.Advance(0.15f);
    EXPECT_NEAR(hide.Alpha(), 0.0f, 1e-5);
}

TEST(UIAnimation, ADelayedSlideHoldsItsFirstPoseUntilTheDelayHasPassed)
{
    UIKit kit;
    Animated slide(kit, {"SlideInFromLeft"}, UIAnimationSet::Show, 0.25f);
    EXPECT_NEAR(slide.Offset().x, -2500.0f, 1e-2);
    slide.Advance(0.25f);
    // The slide is fastest at its start, about 2500 x (pi / 2) / 0.2 = 19600 units a second. A
    // clock only 0.00001 s past the delay already moves it 0.2 units, hence the wider tolerance.
    EXPECT_NEAR(slide.Offset().x, -2500.0f, 1.0f);
    EXPECT_TRUE(slide.label.IsAnimating());
    // Half-way (u = 0.5): 2500 x (1 - sin(pi / 4)).
    slide.Advance(0.1f);
    EXPECT_NEAR(slide.Offset().x, -2500.0f * (1.0f - std::sin(kPi / 4.0f)), 1.0f);
    // The extra 0.001 s carries the summed steps past the end. With exactly 0.1 s, rounding could
    // leave the player just short of it and still animating.
    slide.Advance(0.101f);
    EXPECT_NEAR(slide.Offset().x, 0.0f, 1e-2);
    EXPECT_FLOAT_EQ(slide.Offset().y, 0.0f);
    EXPECT_FALSE(slide.label.IsAnimating());
}

TEST(UIAnimation, PresetsAtChosenTimes)
{
    struct Case
    {
        const char* preset;
        float time;
        float alpha;
        float scale;
        Vector3 offset;
    };
    // Times are in seconds from the start. The slam lasts 0.2 s, so u = 0.95 is 0.19 s, and it
    // grows evenly up to there: at 0.06 s the scale is 0.06 / 0.19 x 1.1, about 0.35. The bounce
    // lasts 0.3 s, so u = 0.8 is 0.24 s and the overshoot is 0.08 x 2500 = 200.
    const Case cases[] = {
        // Grows from nothing and overshoots to 1.1 at u = 0.95.
        {"SlamOnScreen", 0.0f, 0.0f, 0.0f, {}},
        {"SlamOnScreen", 0.06f, 1.0f, 0.06f / 0.19f * 1.1f, {}},
        {"SlamOnScreen", 0.19f, 1.0f, 1.1f, {}},
        {"SlamOnScreen", 0.2f, 1.0f, 1.0f, {}},
        {"SlamOffScreen", 0.0f, 0.0f, 10.0f, {}},
        {"SlamOffMedium", 0.15f, 0.5f, 2.5f, {}},
        {"ZoomFade", 0.5f, 1.0f, 1.0f, {}},
        {"SizeBump", 0.06f, 1.0f, 1.3f, {}},
        // Starts 1.2 x 2500 away, passes the target by 0.08 x 2500 at
        // u = 0.8 and settles.
        {"BounceInFromLeft", 0.0f, 1.0f, 1.0f, {-3000.0f, 0.0f, 0.0f}},
        {"BounceInFromLeft", 0.24f, 1.0f, 1.0f, {200.0f, 0.0f, 0.0f}},
        {"BounceInFromLeft", 0.3f, 1.0f, 1.0f, {}},
        {"BounceInFromBottom", 0.0f, 1.0f, 1.0f, {0.0f, 3000.0f, 0.0f}},
        {"SlideInFromFront", 0.0f, 1.0f, 1.0f, {0.0f, 0.0f, -500.0f}},
        {"HelpBarTransitionIn", 0.0f, 1.0f, 1.0f, {0.0f, 120.0f, 0.0f}},
        {"FJSlideInFromLeft", 0.0f, 1.0f, 1.0f, {-2400.0f, 0.0f, 0.0f}},
        // Out of sight for the whole preset.
        {"Immediate", 0.05f, 0.0f, 1.0f, {0.0f, 2000.0f, 0.0f}},
        {"FadeAndBlink", 0.6f, 1.0f, 1.0f, {}},
        {"FadeAndBlink", 0.675f, 0.2f, 1.0f, {}},
        {"BannerTransitionIn", 0.4f, 1.0f, 1.0f, {}},
        {"FadeInSlow", 1.5f, 0.5f, 1.0f, {}},
    };
    UIKit kit;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.preset << " at " << c.time);
        // A new label for each row starts the preset at time zero, so rows with the same preset do
        // not depend on their order.
        Animated a(kit, {c.preset});
        a.Advance(c.time);
        EXPECT_NEAR(a.Alpha(), c.alpha, 2e-3);
        EXPECT_NEAR(a.ScaleX(), c.scale, 2e-3);
        EXPECT_NEAR(a.Offset().x, c.offset.x, 0.5);
        EXPECT_NEAR(a.Offset().y, c.offset.y, 0.5);
        EXPECT_NEAR(a.Offset().z, c.offset.z, 0.5);
    }
}

TEST(UIAnimation, ScalingGrowsAboutThePivotAndSetsMultiply)
{
    UIKit kit;
    // Size bump at its peak about the box's centre: the centre stays put.
    Animated bump(kit, {"SizeBump"}, UIAnimationSet::Show, 0.0f, Vector2(100.0f, 50.0f));
    bump.Advance(0.06f);
    // The pivot is in the label's own units, so it stands at (200, 100) on the screen. At scale
    // 1.3 the origin must move to (70, 35) for that: 70 + 1.3 x 100 = 200 and 35 + 1.3 x 50 = 100.
    const Vector3 centre =
        TransformCoord(Vector3(100.0f, 50.0f, 0.0f), bump.label.GetWorldMatrix());
    EXPECT_NEAR(centre.x, 200.0f, 1e-2);
    EXPECT_NEAR(centre.y, 100.0f, 1e-2);
    EXPECT_NEAR(bump.ScaleX(), 1.3f, 1e-3);

    // A fade and a slide together: both apply.
    Animated both(kit, {"FadeInFast", "SlideInFromTop"});
    both.Advance(0.1f);
    EXPECT_NEAR(both.Alpha(), 0.5f, 1e-3);
    // The bound is loose on purpose: it is enough that the label is still well above its place
    // while the fade is half done.
    EXPECT_LT(both.Offset().y, -100.0f);
}

TEST(UIAnimation, AReversedShowRunsBackToItsStartAndStops)
{
    UIKit kit;
    Animated a(kit, {"FadeInFast"});
    a.Advance(0.1f);
    // Reversal keeps the time reached, 0.1 s, and runs down from it. After 0.05 s the time is 0.05
    // s and alpha is 0.05 / 0.2 = 0.25.
    a.label.ReverseAnimation();
    EXPECT_TRUE(a.label.IsAnimating());
    a.Advance(0.05f);
    EXPECT_NEAR(a.Alpha(), 0.25f, 1e-3);
    a.Advance(0.051f);
    EXPECT_NEAR(a.Alpha(), 0.0f, 1e-5);
    EXPECT_FALSE(a.label.IsAnimating());
    // A finished player keeps its last pose until stopped.
    a.Advance(0.5f);
    EXPECT_NEAR(a.Alpha(), 0.0f, 1e-5);
    // Stopping removes the player, but the colour keeps the old pose until the next walk, so a
    // step of zero seconds is needed before reading it.
    a.label.StopAnimations();
    a.Advance(0.0f);
    EXPECT_FLOAT_EQ(a.Alpha(), 1.0f);
}

TEST(UIAnimation, HideDoesNotRestartARunningHideButShowReplacesIt)
{
    UIKit kit;
    Animated a(kit, {"FadeInFast"}, UIAnimationSet::Hide);
    a.label.SetAnimations(UIAnimationSet::Show, {kit.library.Find("FadeInFast")});
    a.Advance(0.1f);
    const UIAnimationPlayer* hide = a.label.GetPlayer();
    a.label.PlayAnimation(UIAnimationSet::Hide, false);
    EXPECT_EQ(a.label.GetPlayer(), hide);
    // The same address alone would not rule out a player restarted in place. The time still at 0.1
    // s does.
    EXPECT_NEAR(a.label.GetPlayer()->GetTime(), 0.1f, 1e-5);

    // The running hide gives way at once: the new player is not mirrored and starts at zero,
    // without carrying over the hide's progress.
    a.label.PlayAnimation(UIAnimationSet::Show, false);
    ASSERT_NE(a.label.GetPlayer(), nullptr);
    EXPECT_FALSE(a.label.GetPlayer()->IsMirrored());
    EXPECT_FLOAT_EQ(a.label.GetPlayer()->GetTime(), 0.0f);

    // A set of only "None" has no player at all.
    a.label.SetAnimations(UIAnimationSet::Third, {});
    // Playing an empty set still ends the running show. It does not leave the old player in place.
    a.label.PlayAnimation(UIAnimationSet::Third, false);
    EXPECT_EQ(a.label.GetPlayer(), nullptr);
    EXPECT_FALSE(a.label.IsAnimating());
}

TEST(UIAnimationLibraryTest, NamesMatchByteForByteInTheirFixedOrder)
{
    UIAnimationLibrary library;
    // The positions are part of what is tested, so a preset inserted in the middle would fail
    // here. The first index past the list gives null.
    EXPECT_STREQ(UIAnimationLibrary::GetName(0), "None");
    EXPECT_STREQ(UIAnimationLibrary::GetName(14), "SlamOnScreen");
    EXPECT_STREQ(UIAnimationLibrary::GetName(24), "FJSlideInFromLeft");
    EXPECT_EQ(UIAnimationLibrary::GetName(25), nullptr);
    // Index 0 has a name but no animation, which is why the loop below starts at 1.
    EXPECT_EQ(library.Get(0), nullptr);
    for (int i = 1; i < UIAnimationLibrary::kPresetCount; ++i)
    {
        SCOPED_TRACE(UIAnimationLibrary::GetName(i));
        ASSERT_NE(library.Get(i), nullptr);
        EXPECT_EQ(library.Find(UIAnimationLibrary::GetName(i)), library.Get(i));
        EXPECT_GT(library.Get(i)->GetDuration(), 0.0f);
    }

    formats::ByteBuilder names;
    // Only the first string names a preset exactly. "None" stands for no animation, and the other
    // three differ in case, are empty or are unknown. All four give null.
    names.String("ZoomFade").String("None").String("zoomfade").String("").String("Nope");
    MemoryStream stream(names.Get().data(), static_cast<int32_t>(names.Get().size()));
    BinaryReader reader(stream);
    EXPECT_EQ(library.GetByName(reader), library.Get(19));
    EXPECT_EQ(library.GetByName(reader), nullptr);
    EXPECT_EQ(library.GetByName(reader), nullptr);
    EXPECT_EQ(library.GetByName(reader), nullptr);
    EXPECT_EQ(library.GetByName(reader), nullptr);
    // A name that finds nothing is still read in full. Otherwise the reader would stand inside the
    // string and later fields would be read from the wrong place.
    EXPECT_TRUE(reader.AtEnd());
}

} // namespace
